#include "store/maintenance_journal.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/ascii.h"
#include "platform/dos_path.h"
#include "platform/file.h"
#include "platform/sjis_bytes.h"
#include "store/board_message.h"
#include "store/path_join.h"

namespace store {

namespace {

constexpr std::array<std::uint8_t, 8> kMagic = {'K', 'Z', 'M', 'J', 'N', 'L', 0x1A, 2};
// Version 1 had no checksums; its journals are still read (an unfinished run
// of an earlier version is put back all the same).
constexpr std::uint8_t kFirstVersion = 1;
constexpr std::size_t kChecksumAt = 28;

// CRC-32 (the polynomial of zip), carried on from `crc` over more bytes.
// Eight bytes a step through eight tables (a journal of a command over many
// boards is checked and saved again for each board), the rest byte by byte.
std::uint32_t crc32_more(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  using Tables = std::array<std::array<std::uint32_t, 256>, 8>;
  static const Tables tables = [] {
    Tables t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][n] = c;
    }
    for (std::uint32_t n = 0; n < 256; ++n)
      for (std::size_t k = 1; k < t.size(); ++k)
        t[k][n] = t[0][t[k - 1][n] & 0xFF] ^ (t[k - 1][n] >> 8);
    return t;
  }();
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    const std::uint32_t low =
        crc ^ (std::uint32_t{bytes[i]} | std::uint32_t{bytes[i + 1]} << 8 |
               std::uint32_t{bytes[i + 2]} << 16 | std::uint32_t{bytes[i + 3]} << 24);
    crc = tables[7][low & 0xFF] ^ tables[6][(low >> 8) & 0xFF] ^ tables[5][(low >> 16) & 0xFF] ^
          tables[4][low >> 24] ^ tables[3][bytes[i + 4]] ^ tables[2][bytes[i + 5]] ^
          tables[1][bytes[i + 6]] ^ tables[0][bytes[i + 7]];
  }
  for (; i < bytes.size(); ++i) crc = tables[0][(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

// The checksum of a journal's bytes (a whole head at least), its own field
// counted as 0.
std::uint32_t journal_checksum(std::span<const std::uint8_t> bytes) {
  constexpr std::array<std::uint8_t, 4> kZero{};
  std::uint32_t crc = 0xFFFFFFFFu;
  crc = crc32_more(crc, bytes.first(kChecksumAt));
  crc = crc32_more(crc, kZero);
  crc = crc32_more(crc, bytes.subspan(kChecksumAt + kZero.size()));
  return crc ^ 0xFFFFFFFFu;
}

// A journal names a few thousand files at most; anything far larger is no
// journal of ours.
constexpr long kLargestJournal = 64L * 1024 * 1024;

void append(std::vector<std::uint8_t>& bytes, std::string_view text) {
  bytes.insert(bytes.end(), text.begin(), text.end());
}

}  // namespace

std::vector<std::uint8_t> encode_journal(const Journal& journal) {
  JournalHead head;
  head.magic.bytes = kMagic;
  head.finished = journal.finished ? 1 : journal.undoing ? 2 : 0;
  head.board_kind = static_cast<std::uint8_t>(journal.board_kind);
  head.board_number = static_cast<std::uint16_t>(journal.board_number);
  head.operation = static_cast<std::uint8_t>(journal.operation);
  head.several_boards = journal.several_boards ? 1 : 0;
  head.started = journal.started;
  head.step_count = static_cast<std::uint32_t>(journal.steps.size());
  std::vector<std::uint8_t> bytes(kJournalHeadSize);
  encode_record(head, bytes);
  for (const JournalStep& step : journal.steps) {
    JournalStepHead s;
    s.action = static_cast<std::uint8_t>(step.action);
    s.end_present = step.end.present ? 1 : 0;
    s.path_length = static_cast<std::uint16_t>(step.path.size());
    s.other_length = static_cast<std::uint16_t>(step.other.size());
    s.end_inode = step.end.inode;
    s.end_size = step.end.size;
    s.end_modified_ns = step.end.modified_ns;
    s.end_checksum = step.end_checksum;
    const std::size_t at = bytes.size();
    bytes.resize(at + kJournalStepHeadSize);
    encode_record(s, std::span(bytes).subspan(at));
    append(bytes, step.path);
    append(bytes, step.other);
  }
  const std::uint32_t checksum = journal_checksum(bytes);
  for (int i = 0; i < 4; ++i)
    bytes[kChecksumAt + static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(checksum >> (8 * i));
  return bytes;
}

std::optional<Journal> decode_journal(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kJournalHeadSize) return std::nullopt;
  JournalHead head;
  decode_record(bytes, head);
  std::array<std::uint8_t, 8> first = kMagic;
  first[7] = kFirstVersion;
  const bool current = head.magic.bytes == kMagic;
  if ((!current && head.magic.bytes != first) || head.finished > (current ? 2 : 1) ||
      head.board_kind < 1 || head.board_kind > 3 || head.operation < 1 || head.operation > 3 ||
      head.board_number >= kBoardCount || head.several_boards > 1 ||
      (current && head.checksum != journal_checksum(bytes)))
    return std::nullopt;
  Journal journal;
  journal.finished = head.finished == 1;
  journal.undoing = head.finished == 2;
  journal.board_kind = static_cast<JournalBoardKind>(head.board_kind);
  journal.board_number = head.board_number;
  journal.operation = static_cast<JournalOperation>(head.operation);
  journal.several_boards = head.several_boards == 1;
  journal.started = head.started;
  std::size_t at = kJournalHeadSize;
  for (std::uint32_t n = 0; n < head.step_count; ++n) {
    if (bytes.size() - at < kJournalStepHeadSize) return std::nullopt;
    JournalStepHead s;
    decode_record(bytes.subspan(at), s);
    at += kJournalStepHeadSize;
    if (s.action < 1 || s.action > 3 ||
        bytes.size() - at < std::size_t{s.path_length} + s.other_length)
      return std::nullopt;
    JournalStep step;
    step.action = static_cast<StepAction>(s.action);
    step.path.assign(reinterpret_cast<const char*>(bytes.data() + at), s.path_length);
    at += s.path_length;
    step.other.assign(reinterpret_cast<const char*>(bytes.data() + at), s.other_length);
    at += s.other_length;
    if (s.end_present != 0)
      step.end = platform::FileState{true, s.end_inode, s.end_size, s.end_modified_ns};
    if (current) step.end_checksum = s.end_checksum;
    journal.steps.push_back(std::move(step));
  }
  if (at != bytes.size()) return std::nullopt;
  return journal;
}

std::string journal_path(std::string_view home) {
  return path_join(home, kJournalFile);
}

std::string kept_directory_path(std::string_view home) {
  return path_join(home, kKeptDirectory);
}

namespace {

// The components of a DOS path after its drive ("A:\\X\\Y" gives X, Y), or
// nothing when it has no drive, is not absolute or a component is empty.
std::optional<std::vector<std::string_view>> components(std::string_view path) {
  if (path.size() < 3 || path[1] != ':' || path[2] != '\\' ||
      !((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
    return std::nullopt;
  std::vector<std::string_view> parts;
  std::size_t start = 3;
  for (std::size_t i = 3; i <= path.size(); ++i) {
    if (i < path.size()) {
      const auto c = static_cast<unsigned char>(path[i]);
      if (platform::character_length(path, i) == 2) {
        ++i;
        continue;
      }
      if (c != '\\') continue;
    }
    if (i == start) return std::nullopt;
    parts.push_back(path.substr(start, i - start));
    start = i + 1;
  }
  return parts;
}

bool in_directory(std::string_view path, std::string_view directory) {
  return path.size() > directory.size() + 1 &&
         platform::equals_ignoring_ascii_case(path.substr(0, directory.size()), directory) &&
         path[directory.size()] == '\\';
}

// A file of the home, or of a board directory of the journal's kind.
bool run_file(std::string_view path, std::string_view home, JournalBoardKind kind) {
  const auto parts = components(path);
  if (!parts || parts->empty() || !platform::is_plain_dos_name(parts->back())) return false;
  if (in_directory(path, home) && path.find('\\', home.size() + 1) == std::string_view::npos)
    return true;
  if (parts->size() != 3 || !platform::is_plain_dos_name((*parts)[1])) return false;
  const bool messages = platform::equals_ignoring_ascii_case((*parts)[0], "MESS");
  const bool files = platform::equals_ignoring_ascii_case((*parts)[0], "FILE");
  switch (kind) {
    case JournalBoardKind::message:
      return messages;
    case JournalBoardKind::file:
      return files;
    case JournalBoardKind::both:
      return messages || files;
  }
  return false;
}

bool kept_copy(std::string_view path, std::string_view home) {
  const std::string kept = kept_directory_path(home);
  if (!in_directory(path, kept)) return false;
  const std::string_view name = path.substr(kept.size() + 1);
  if (name.size() != 12 || !platform::equals_ignoring_ascii_case(name.substr(8), ".KPT"))
    return false;
  for (char c : name.substr(0, 8))
    if (c < '0' || c > '9') return false;
  return true;
}

std::string_view directory_part(std::string_view path) {
  const auto parts = components(path);
  return parts ? path.substr(0, path.size() - parts->back().size() - 1) : std::string_view();
}

}  // namespace

std::optional<std::string> journal_path_problem(const Journal& journal, std::string_view home) {
  // A prune of one board writes in that board's directory only; a compaction
  // also in those of the boards whose aliases it re-points.
  std::string_view board_directory;
  for (const JournalStep& step : journal.steps) {
    if (!run_file(step.path, home, journal.board_kind)) return step.path;
    const std::string_view directory = directory_part(step.path);
    if (journal.board_kind == JournalBoardKind::message && !journal.several_boards &&
        !platform::equals_ignoring_ascii_case(directory, home)) {
      if (board_directory.empty()) board_directory = directory;
      if (!platform::equals_ignoring_ascii_case(directory, board_directory)) return step.path;
    }
    switch (step.action) {
      case StepAction::restore:
        if (!kept_copy(step.other, home)) return step.other;
        break;
      case StepAction::rename:
        if (!run_file(step.other, home, journal.board_kind) ||
            !platform::equals_ignoring_ascii_case(directory_part(step.other),
                                                  directory_part(step.path)))
          return step.other;
        break;
      case StepAction::absent:
        if (!step.other.empty()) return step.other;
        break;
    }
  }
  return std::nullopt;
}

std::string history_journal_path(std::string_view home, int n) {
  char name[16];
  std::snprintf(name, sizeof name, "KZMH%02d.JNL", n);
  return path_join(home, name);
}

JournalRead read_journal(std::string_view home, Journal& journal) {
  return read_journal_file(journal_path(home), home, journal);
}

JournalRead read_journal_file(std::string_view path, std::string_view home, Journal& journal) {
  auto file = platform::File::open(path, platform::Intent::read);
  if (!file) {
    // Nothing there: no journal. A link or no regular file is never
    // followed, and a journal that is there but cannot be read is not one
    // to trust.
    if (platform::last_save_problem().problem == platform::FileProblem::missing)
      return JournalRead::none;
    return JournalRead::damaged;
  }
  const long size = file->size();
  if (size < 0 || size > kLargestJournal) return JournalRead::damaged;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (file->read(bytes.data(), bytes.size()) != bytes.size()) return JournalRead::damaged;
  std::optional<Journal> decoded = decode_journal(bytes);
  if (!decoded || journal_path_problem(*decoded, home)) return JournalRead::damaged;
  journal = std::move(*decoded);
  return JournalRead::ok;
}

bool board_files_blocked(std::string_view home, JournalBoardKind kind) {
  Journal journal;
  switch (read_journal(home, journal)) {
    case JournalRead::none:
      return false;
    case JournalRead::damaged:
      return true;
    case JournalRead::ok:
      break;
  }
  return !journal.finished &&
         (journal.board_kind == kind || journal.board_kind == JournalBoardKind::both);
}

bool board_tree_blocked(std::string_view home, const BoardTree& tree) {
  // Any tree that is not a message board tree counts as a file board tree.
  return board_files_blocked(home, dynamic_cast<const MessageBoardTree*>(&tree) != nullptr
                                       ? JournalBoardKind::message
                                       : JournalBoardKind::file);
}

}  // namespace store
