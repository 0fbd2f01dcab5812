/*
 * Drives the setup editors from a prepared key script and lets a test look back at the screens
 * they showed. keys(), type() and mark() fill the script before run() starts; a mark stores how
 * many events were queued so far. While the body runs, the backend files a snapshot under the
 * number of events consumed, so screen_at() finds a screen by matching the two counts. The match
 * holds because begin() takes the script's length just before the body starts: marks belong to the
 * script of the next run.
 */
#include "setup_fixture.h"

#include "platform/encoding.h"
#include "toolkit/key_names.h"

namespace setup_testing {

bool Snapshot::shows(std::string_view sjis) const {
  for (const std::string& r : rows)
    if (r.find(sjis) != std::string::npos) return true;
  return false;
}

std::string Snapshot::utf8() const {
  std::string text = "\n";
  for (const std::string& r : rows) text += platform::sjis_to_utf8(r) + "\n";
  return text;
}

void RecordingBackend::render(platform::Screen& screen) {
  TestBackend::render(screen);
  Snapshot snapshot;
  for (int r = 1; r <= screen.rows(); ++r) {
    snapshot.rows.push_back(screen.row_text(r));
    // Kept apart from the snapshots, where a later render at the same count replaces an earlier
    // one; ever_showed() searches these rows and so still finds a screen that was overwritten.
    all_rows_.push_back(snapshot.rows.back());
    for (int c = 1; c <= platform::Screen::columns; ++c)
      snapshot.cells.push_back(screen.cell(c, r));
  }
  snapshots_[total_ - pending()] = std::move(snapshot);
}

const Snapshot* RecordingBackend::at(std::size_t consumed) const {
  auto found = snapshots_.find(consumed);
  return found == snapshots_.end() ? nullptr : &found->second;
}

bool RecordingBackend::ever_showed(std::string_view sjis) const {
  for (const std::string& r : all_rows_)
    if (r.find(sjis) != std::string::npos) return true;
  return false;
}

SetupTest::SetupTest(bool started) {
  tree_.make_directory("KZ");
  drives_ = std::make_unique<testing_support::ScopedDrives>(
      std::vector<std::pair<char, std::string>>{{'A', tree_.root()}});
  home_ = std::make_unique<testing_support::ScopedEnv>("KZ_HOME", tree_.path("KZ").c_str());
  clock_ = std::make_unique<testing_support::ScopedEnv>("KZ_SERIAL_CLOCK", nullptr);
  current_ = std::make_unique<testing_support::ScopedCurrentDirectory>(tree_.path("KZ"));
  auto backend = std::make_unique<RecordingBackend>(25);
  // The console takes ownership below, so the raw pointer has to be taken before the move.
  backend_ = backend.get();
  console_ = std::make_unique<platform::Console>(std::move(backend));
  toolkit_ = std::make_unique<toolkit::Toolkit>(*console_, [] { return std::time_t{837464709}; });
  if (started) toolkit_->start_up();
}

SetupTest::~SetupTest() = default;

void SetupTest::keys(std::string_view names) {
  const toolkit::KeyNameResult parsed = toolkit::parse_key_names(names);
  ASSERT_TRUE(parsed.ok) << names;
  for (toolkit::KeyCode code : parsed.codes)
    backend_->push_key(static_cast<std::uint8_t>(code >> 8),
                       static_cast<std::uint8_t>(code & 0xFF));
}

void SetupTest::retype(std::size_t old_length, std::string_view sjis) {
  for (std::size_t i = 0; i < old_length; ++i) keys("[BS]");
  type(sjis);
  keys("[RET]");
}

void SetupTest::run(const std::function<void()>& body) {
  backend_->begin();
  body();
  EXPECT_EQ(backend_->pending(), 0u) << "keys left over";
}

const Snapshot& SetupTest::screen_at(const std::string& name) const {
  // Returned for an unknown mark or a count without a render: rows of '?' fail a comparison, while
  // cell() throws because the cell list is empty.
  static const Snapshot none{std::vector<std::string>(25, std::string(80, '?')), {}};
  auto mark = marks_.find(name);
  if (mark == marks_.end()) return none;
  const Snapshot* snapshot = backend_->at(mark->second);
  return snapshot ? *snapshot : none;
}

ScreenText SetupTest::row(int r, int from, int to) const {
  return toolkit_testing::screen_row(console_->screen(), r, from, to);
}

unsigned u16_at(const std::string& bytes, std::size_t offset) {
  // More than two bytes can hold, so an offset past the end matches no 16-bit value.
  if (offset + 2 > bytes.size()) return 0xFFFFFFFF;
  return static_cast<unsigned char>(bytes[offset]) | static_cast<unsigned char>(bytes[offset + 1])
                                                         << 8;
}

unsigned long u32_at(const std::string& bytes, std::size_t offset) {
  if (offset + 4 > bytes.size()) return 0xFFFFFFFFFFul;
  // Low word first: the bytes 0F 00 60 00 give 0x000F | 0x0060 << 16 = 0x0060000F.
  return u16_at(bytes, offset) | static_cast<unsigned long>(u16_at(bytes, offset + 2)) << 16;
}

std::string text_at(const std::string& bytes, std::size_t offset) {
  if (offset >= bytes.size()) return "<outside>";
  return std::string(bytes.c_str() + offset);
}

}  // namespace setup_testing
