#include "maint_fixture.h"

#include <cstring>
#include <filesystem>

#include "store/byte_codec.h"
#include "store/format.h"
#include "store/system_record.h"
#include "toolkit/key_names.h"

namespace maint_testing {

namespace fs = std::filesystem;

void RecordingBackend::render(platform::Screen& screen) {
  std::vector<std::string> rows;
  for (int r = 1; r <= screen.rows(); ++r) rows.push_back(screen.row_text(r));
  // A screen equal to the one before it is kept once, so a redraw without a change adds no entry.
  // The same screen may still come again later, after a different one. The on_render hook runs for
  // repeats too.
  if (screens.empty() || screens.back() != rows) screens.push_back(std::move(rows));
  if (on_render) on_render(screen);
  platform::TestBackend::render(screen);
}

MaintTest::MaintTest() {
  tree_.make_directory("A/BBS");
  // The mapping has to stand before the system record is saved below, because that record is
  // addressed as A:\BBS.
  drives_ = std::make_unique<testing_support::ScopedDrives>(
      std::vector<std::pair<char, std::string>>{{'A', tree_.path("A")}});
  home_ = std::make_unique<testing_support::ScopedEnv>("KZ_HOME", tree_.path("A/BBS").c_str());
  store::SystemRecord system("A:\\BBS");
  system.fill_fresh_defaults();
  system.id_header.assign("ZOAN");
  system.id_guest.assign("GUEST");
  system.id_sysop.assign("SYSOP");
  EXPECT_EQ(system.save(), 0);

  for (store::BoardTree* t : {static_cast<store::BoardTree*>(&message_tree_),
                              static_cast<store::BoardTree*>(&file_tree_)}) {
    store::BoardRecord& top = t->record(0);
    top.label.assign("TOP");
    top.set_name_with_full_capacity(t->kind().top_name);
    // The top tree is its own parent: place 0 points to place 0.
    top.parent = 0;
    top.in_use = 1;
    top.is_tree = 1;
  }
}

std::map<std::string, std::string> MaintTest::snapshot(bool with_journal) const {
  std::map<std::string, std::string> files;
  for (const auto& item : fs::recursive_directory_iterator(tree_.path("A"))) {
    const std::string path = fs::relative(item.path(), tree_.path("A")).string();
    if (!with_journal && (path == "BBS/KZM.JNL" || path.starts_with("BBS/KZMKEEP/") ||
                          (path.starts_with("BBS/KZMH") && path.ends_with(".JNL"))))
      continue;
    if (item.is_regular_file()) files[path] = testing_support::read_host_file(item.path().string());
  }
  return files;
}

std::vector<std::string> MaintTest::differences(const Files& a, const Files& b) {
  std::vector<std::string> paths;
  // The first pass finds changed paths and those only in `a`, the second those only in `b`, so no
  // path is listed twice. With a = {x:1, y:2} and b = {y:3, z:4} the result is x, y, z.
  for (const auto& [path, bytes] : a)
    if (!b.contains(path) || b.at(path) != bytes) paths.push_back(path);
  for (const auto& [path, bytes] : b)
    if (!a.contains(path)) paths.push_back(path);
  return paths;
}

namespace {

// `record` must be place `n` of `tree`; it is passed separately to keep its concrete type. The
// caller gets the reference back and can still change fields until save_boards writes them.
template <class Record>
Record& placed(store::BoardTree& tree, Record& record, int parent, int n, std::string_view label,
               bool is_tree) {
  record.label.assign(label);
  record.set_name_with_full_capacity(store::format("ボード%s", record.label.str().c_str()));
  record.in_use = 1;
  record.is_tree = is_tree ? 1 : 0;
  record.parent = static_cast<std::int16_t>(parent);
  EXPECT_EQ(tree.append_child(parent, n), 0) << n;
  return record;
}

}  // namespace

store::MessageBoardRecord& MaintTest::add_message_board(int parent, int n, std::string_view label,
                                                        bool tree) {
  return placed(message_tree_, message_tree_[n], parent, n, label, tree);
}

store::FileBoardRecord& MaintTest::add_file_board(int parent, int n, std::string_view label,
                                                  bool tree) {
  return placed(file_tree_, file_tree_[n], parent, n, label, tree);
}

void MaintTest::save_boards() {
  const std::pair<store::BoardTree*, const char*> trees[] = {{&message_tree_, "M"},
                                                             {&file_tree_, "F"}};
  for (const auto& [t, kind] : trees) {
    t->set_file_names(store::format("A:\\BBS\\%sBOARD.BIN", kind),
                      store::format("A:\\BBS\\%sCHAIN.BIN", kind), true);
    // Every place is written, used or not, so the record file has its full length. A failed ASSERT
    // leaves only this function, and the caller goes on.
    for (int n = 0; n < store::kBoardCount; ++n) ASSERT_EQ(t->write_record(n), 0);
    ASSERT_EQ(t->close_record_file(), 0);
    ASSERT_EQ(t->write_chain_file(), 0);
  }
}

std::string MaintTest::body_of(int number) {
  // The precision cuts the alphabet to number % 23 letters, so neighbouring bodies differ in
  // length: message 30 gets "abcdefg" and message 23 an empty second line.
  return store::format("Message %d\r\n%.*s\r\n", number, number % 23, "abcdefghijklmnopqrstuvw");
}

store::MessageHeader MaintTest::header_of(const Message& m, std::int32_t text_offset) {
  store::MessageHeader h;
  h.erased = m.erased;
  h.message_number = m.number;
  h.time_stamp = 800000000 + m.number;
  h.text_offset = text_offset;
  // Zero stands for the message's own number here, so a test that needs a stored root of 0 has to
  // patch the file bytes.
  h.thread_root = m.thread_root != 0 ? m.thread_root : m.number;
  h.thread_next = m.thread_next;
  // Ten messages can't hold 77 live ones, so a live_10 that was not recounted stands out.
  h.live_1000 = h.live_100 = h.live_10 = 77;  // stale counts
  // Host bytes the tools must carry along.
  for (std::size_t i = 0; i < h.host_text_26.bytes.size(); ++i)
    h.host_text_26.bytes[i] = static_cast<std::uint8_t>(m.number + i);
  h.host_191.bytes = {1, 2, 3, 4, 5, static_cast<std::uint8_t>(m.number)};
  h.host_text_207.bytes[0] = 'X';
  return h;
}

std::vector<Message> MaintTest::numbered(int first, int count) {
  std::vector<Message> messages;
  // Numbers run from 1 to 9999 and wrap past 0: from 9995, p = 4 gives 9999 and p = 5 gives 1.
  for (int p = 0; p < count; ++p)
    messages.push_back({static_cast<std::int16_t>((first - 1 + p) % 9999 + 1)});
  return messages;
}

void MaintTest::write_messages(std::string_view label, const std::vector<Message>& messages) {
  // The preamble takes 27 bytes, so the first offset is 27 and not 0. Each header is encoded
  // before its body is appended, while text.size() is still the start of that body; after message
  // 1 with its 14 bytes the next offset is 41.
  std::string headers, text = "preamble of the text file\r\n";
  for (const Message& m : messages) {
    std::array<std::uint8_t, store::kMessageHeaderSize> bytes{};
    store::encode_record(header_of(m, static_cast<std::int32_t>(text.size())), bytes);
    headers.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    text += body_of(m.number);
  }
  const std::string directory = "MESS/" + std::string(label) + "/";
  write(directory + "MHEADER.DAT", headers);
  write(directory + "MTEXT.DAT", text);
}

std::vector<store::MessageHeader> MaintTest::headers_of(std::string_view label) const {
  const std::string bytes = read("MESS/" + std::string(label) + "/MHEADER.DAT");
  std::vector<store::MessageHeader> headers;
  // A short record at the end of the file is dropped, so tests check the count as well as the
  // contents.
  for (std::size_t at = 0; at + store::kMessageHeaderSize <= bytes.size();
       at += store::kMessageHeaderSize) {
    store::MessageHeader h;
    store::decode_record(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at,
                                   store::kMessageHeaderSize),
                         h);
    headers.push_back(h);
  }
  return headers;
}

std::string MaintTest::user_record(const User& user) {
  std::string record(2048, '\0');
  // A pattern fills the whole record first, so that a byte changed by mistake shows; the fields
  // are then laid over it.
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<char>((i * 7 + 3) % 251);
  std::memcpy(&record[0], &user.number, 4);
  for (int board = 0; board < 256; ++board) {
    // Every other board's pointer is its own board number, which reveals a change made to the
    // wrong board. Board 3's pointer lies at 289 + 6 = 295.
    std::int16_t pointer = board == user.board ? user.pointer : static_cast<std::int16_t>(board);
    std::memcpy(&record[289 + 2 * board], &pointer, 2);
  }
  // The flag lies beyond the 1024 scrambled bytes and stays readable. Scrambling comes last
  // because the number and the pointers are inside that range: a pointer of 40, bytes 28 00, is
  // stored as 72 5A.
  record[1078] = user.scrambled ? 1 : 0;
  if (user.scrambled)
    for (std::size_t i = 0; i < 1024; ++i) record[i] = static_cast<char>(record[i] ^ 0x5A);
  return record;
}

void MaintTest::write_users(const std::vector<User>& users) {
  std::string file;
  for (const User& user : users) file += user_record(user);
  write("BBS/ID.DAT", file);
}

store::FileEntry MaintTest::entry(std::string_view file_name, std::uint8_t erased) {
  store::FileEntry e;
  e.erased = erased;
  e.uploader = 5;
  e.file_name.assign(file_name);
  e.comment.assign("comment of " + std::string(file_name));
  e.file_size = 1000;
  e.registered_time = 810000000;
  // One host byte is set so that a tool which fails to carry it along is noticed.
  e.host_92.bytes[3] = 0x42;
  return e;
}

void MaintTest::write_entries(std::string_view label,
                              const std::vector<store::FileEntry>& entries) {
  std::string bytes;
  for (const store::FileEntry& e : entries) {
    std::array<std::uint8_t, store::kFileEntrySize> record{};
    store::encode_record(e, record);
    bytes.append(reinterpret_cast<const char*>(record.data()), record.size());
  }
  write("FILE/" + std::string(label) + "/FHEADER.DAT", bytes);
}

std::vector<store::FileEntry> MaintTest::entries_of(std::string_view label) const {
  const std::string bytes = read("FILE/" + std::string(label) + "/FHEADER.DAT");
  std::vector<store::FileEntry> entries;
  for (std::size_t at = 0; at + store::kFileEntrySize <= bytes.size();
       at += store::kFileEntrySize) {
    store::FileEntry e;
    store::decode_record(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, store::kFileEntrySize),
        e);
    entries.push_back(e);
  }
  return entries;
}

void MaintTest::start() {
  auto backend = std::make_unique<RecordingBackend>(25);
  // The console takes ownership of the backend, so the plain pointer is fetched before the move.
  // It is null until start(), which therefore comes before any keys; a second start() begins with
  // an empty list of screens.
  backend_ = backend.get();
  console_ = std::make_unique<platform::Console>(std::move(backend));
  // The clock reads now_ at each call, so a test can move the time after start-up.
  toolkit_ = std::make_unique<toolkit::Toolkit>(*console_, [this] { return now_; });
  toolkit_->start_up(maint::maintenance_key_sets());
  records_ = std::make_unique<maint::MaintenanceRecords>();
  ASSERT_TRUE(maint::load_configuration(*records_));
  records_->users.set_clock([this] { return now_; });
}

maint::MaintenanceContext MaintTest::context() {
  return {*toolkit_, records_->system, records_->message_boards, records_->file_boards,
          records_->users};
}

void MaintTest::keys(std::string_view names) {
  // All names are parsed before the first key is queued, so a misspelt name queues nothing.
  const toolkit::KeyNameResult parsed = toolkit::parse_key_names(names);
  ASSERT_TRUE(parsed.ok) << names;
  for (toolkit::KeyCode code : parsed.codes) {
    // The high byte of a code is the key number, the low byte its shift bits.
    std::uint8_t number = code >> 8;
    const std::uint8_t bits = code & 0xFF;
    // The keyboard reports function keys with CTRL in their own range.
    if (number >= platform::key::f1 && (bits & toolkit::ctrl_bit))
      number = static_cast<std::uint8_t>(number + 0x30);
    backend_->push_key(number, bits);
  }
}

void MaintTest::enter(std::string_view text) {
  type(text);
  keys("[RET]");
}

ScreenText MaintTest::row(int r, int from, int to) const {
  return toolkit_testing::screen_row(console_->screen(), r, from, to);
}

std::string MaintTest::dump() const {
  // The leading line break keeps row 1 aligned with the others when the dump follows a failure
  // message.
  std::string text = "\n";
  for (int r = 1; r <= console_->screen().rows(); ++r)
    text += platform::row_utf8(console_->screen(), r) + "\n";
  return text;
}

int MaintTest::screen_showing(std::string_view sjis, int from) const {
  // The search includes screen `from` itself and looks at one row at a time, so text broken across
  // two rows is not found.
  for (int s = from; s < static_cast<int>(backend_->screens.size()); ++s)
    for (const std::string& r : backend_->screens[s])
      if (r.find(sjis) != std::string::npos) return s;
  return -1;
}

ScreenText MaintTest::kept_row(int screen, int r, int from, int to) const {
  // A -1 from screen_showing may be passed straight in and gives an empty text.
  if (screen < 0 || screen >= static_cast<int>(backend_->screens.size())) return {};
  // Rows and columns count from 1 and `to` is included: columns 47 to 51 become substr(46, 5).
  // Columns are Shift-JIS bytes, two for a double-byte character.
  return {backend_->screens[screen][r - 1].substr(from - 1, to - from + 1)};
}

}  // namespace maint_testing
