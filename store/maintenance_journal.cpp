/*
 * Turns a maintenance journal into bytes and back, and answers from it whether board files may be
 * saved. Encoding and decoding share the record layouts, with the two variable-length paths placed
 * directly after each fixed step head. Reading goes through the open, a size check and one whole
 * read to the decoder, and hands a journal over only when all of them succeed. The blocked checks
 * rest on that result and refuse saving when the journal is damaged.
 */
#include "store/maintenance_journal.h"

#include <array>

#include "platform/file.h"
#include "store/board_message.h"
#include "store/path_join.h"

namespace store {

namespace {

constexpr std::array<std::uint8_t, 8> kMagic = {'K', 'Z', 'M', 'J', 'N', 'L', 0x1A, 1};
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
  head.finished = journal.finished ? 1 : 0;
  head.board_kind = static_cast<std::uint8_t>(journal.board_kind);
  head.board_number = static_cast<std::uint16_t>(journal.board_number);
  head.operation = static_cast<std::uint8_t>(journal.operation);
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
    // The offset is taken before the buffer grows and the span made after it, because the resize
    // may move the bytes.
    const std::size_t at = bytes.size();
    bytes.resize(at + kJournalStepHeadSize);
    encode_record(s, std::span(bytes).subspan(at));
    append(bytes, step.path);
    append(bytes, step.other);
  }
  return bytes;
}

std::optional<Journal> decode_journal(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kJournalHeadSize) return std::nullopt;
  JournalHead head;
  decode_record(bytes, head);
  // The last magic byte is the version, so a journal of another version fails here too. The ranges
  // are tested before the casts below, which keeps the enums to their named values.
  if (head.magic.bytes != kMagic || head.finished > 1 || head.board_kind < 1 ||
      head.board_kind > 2 || head.operation < 1 || head.operation > 2)
    return std::nullopt;
  Journal journal;
  journal.finished = head.finished == 1;
  journal.board_kind = static_cast<JournalBoardKind>(head.board_kind);
  journal.board_number = head.board_number;
  journal.operation = static_cast<JournalOperation>(head.operation);
  journal.started = head.started;
  std::size_t at = kJournalHeadSize;
  for (std::uint32_t n = 0; n < head.step_count; ++n) {
    // Here at never exceeds the size, so the subtraction cannot wrap. A step count larger than the
    // bytes can hold ends the decoding at this test.
    if (bytes.size() - at < kJournalStepHeadSize) return std::nullopt;
    JournalStepHead s;
    decode_record(bytes.subspan(at), s);
    at += kJournalStepHeadSize;
    // Both lengths must fit in what is left before either path is read: lengths 10 and 12 need 22
    // more bytes.
    if (s.action < 1 || s.action > 3 ||
        bytes.size() - at < std::size_t{s.path_length} + s.other_length)
      return std::nullopt;
    JournalStep step;
    step.action = static_cast<StepAction>(s.action);
    step.path.assign(reinterpret_cast<const char*>(bytes.data() + at), s.path_length);
    at += s.path_length;
    step.other.assign(reinterpret_cast<const char*>(bytes.data() + at), s.other_length);
    at += s.other_length;
    // Without the flag the end state keeps its default, whatever the three end fields hold.
    if (s.end_present != 0)
      step.end = platform::FileState{true, s.end_inode, s.end_size, s.end_modified_ns};
    journal.steps.push_back(std::move(step));
  }
  // Bytes left after the last step mean that count and content disagree, so the whole journal is
  // refused.
  if (at != bytes.size()) return std::nullopt;
  return journal;
}

std::string journal_path(std::string_view home) {
  return path_join(home, kJournalFile);
}

std::string kept_directory_path(std::string_view home) {
  return path_join(home, kKeptDirectory);
}

JournalRead read_journal(std::string_view home, Journal& journal) {
  const std::string path = journal_path(home);
  auto file = platform::File::open(path, platform::Intent::read);
  if (!file) {
    // Nothing there, a link or no regular file: no journal, as the open says
    // already. Otherwise a journal that is there but cannot be read.
    switch (platform::last_save_problem().problem) {
      case platform::FileProblem::missing:
      case platform::FileProblem::link:
      case platform::FileProblem::not_regular:
        return JournalRead::none;
      default:
        return platform::file_state(path).present ? JournalRead::damaged : JournalRead::none;
    }
  }
  const long size = file->size();
  // The bound is tested before the buffer is allocated. A file shorter than the head passes here
  // and is refused by the decoder.
  if (size < 0 || size > kLargestJournal) return JournalRead::damaged;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (file->read(bytes.data(), bytes.size()) != bytes.size()) return JournalRead::damaged;
  std::optional<Journal> decoded = decode_journal(bytes);
  if (!decoded) return JournalRead::damaged;
  // Assigned last, so the caller's journal is unchanged when the result is none or damaged.
  journal = std::move(*decoded);
  return JournalRead::ok;
}

bool board_files_blocked(std::string_view home, JournalBoardKind kind) {
  Journal journal;
  switch (read_journal(home, journal)) {
    case JournalRead::none:
      return false;
    // The board kind of a damaged journal is unknown, so both kinds are blocked.
    case JournalRead::damaged:
      return true;
    case JournalRead::ok:
      break;
  }
  // An unfinished run on a file board leaves the message boards free, and the other way round.
  return !journal.finished && journal.board_kind == kind;
}

bool board_tree_blocked(std::string_view home, const BoardTree& tree) {
  // Any tree that is not a message board tree counts as a file board tree.
  return board_files_blocked(home, dynamic_cast<const MessageBoardTree*>(&tree) != nullptr
                                       ? JournalBoardKind::message
                                       : JournalBoardKind::file);
}

}  // namespace store
