#include "store/file_board_store.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/ascii.h"
#include "platform/safe_save.h"
#include "platform/sjis_bytes.h"
#include "store/board_directory.h"
#include "store/format.h"

namespace store {

namespace {

constexpr std::size_t kAliasLineLength = 79;
constexpr long kEntrySize = static_cast<long>(kFileEntrySize);

// The same name with the extension ".$$$".
std::string scratch_path(const std::string& path) {
  std::size_t point = path.rfind('.');
  std::size_t separator = platform::find_last_single_byte(path, "\\");
  if (point == std::string::npos || (separator != std::string::npos && point < separator))
    point = path.size();
  return path.substr(0, point) + ".$$$";
}

}  // namespace

std::string file_header_path(const FileBoardRecord& board) {
  return file_board_path(board, kFileHeaderFile);
}

std::string numbered_file_name(int number, const char* extension) {
  return format("FILE%04d.%s", number, extension);
}

// The returned pointer is borrowed: the stream stays in the board record until close_header_file.
platform::File* open_header_file(FileBoardRecord& board) {
  return board.header_stream.open(file_header_path(board), platform::Intent::create_when_missing);
}

void close_header_file(FileBoardRecord& board) {
  board.header_stream.close();
}

namespace {

// The count stays 0 when the file cannot be opened.
void scan_file_entries_opened(FileBoardRecord& board, bool read_only) {
  board.file_count = 0;
  std::unique_ptr<platform::File> own;
  platform::File* headers = nullptr;
  if (read_only) {
    own = platform::File::open(file_header_path(board), platform::Intent::read);
    headers = own.get();
  } else {
    headers = open_header_file(board);
  }
  if (!headers) return;
  long size = headers->size();
  // Division drops a partial entry at the end: 300 bytes hold two entries of 128. The cap keeps
  // the count within its 16-bit field.
  if (size > 0) board.file_count = static_cast<std::int16_t>(std::min(size / kEntrySize, 32767L));
  // The read-only file closes itself when `own` goes out of scope; the board's stream needs this
  // call.
  if (!read_only) close_header_file(board);
}

}  // namespace

void scan_file_entries(FileBoardRecord& board) {
  scan_file_entries_opened(board, false);
}

void scan_file_entries_read_only(FileBoardRecord& board) {
  scan_file_entries_opened(board, true);
}

EntryHandle::EntryHandle(FileBoardTree& boards) : boards_(boards) {}

// The destructor reaches into the board tree, so the tree must outlive the handle.
EntryHandle::~EntryHandle() {
  release();
}

void EntryHandle::make_blank() {
  entry_ = FileEntry{};
}

void EntryHandle::select_board(int b) {
  // board_ keeps its earlier value here; holds_stream_ alone tells that nothing is open.
  if (b <= 0 || b >= kBoardCount) {
    release();
    return;
  }
  // Loading several entries of one board in a row reuses the open stream.
  if (holds_stream_ && board_ == b) return;
  release();
  board_ = b;
  holds_stream_ = open_header_file(boards_[b]) != nullptr;
}

void EntryHandle::release() {
  if (!holds_stream_) return;
  close_header_file(boards_[board_]);
  holds_stream_ = false;
}

int EntryHandle::load(int b, int n, bool follow) {
  select_board(b);
  std::array<std::uint8_t, kFileEntrySize> bytes{};
  platform::File* headers = holds_stream_ ? boards_[board_].header_stream.file() : nullptr;
  if (!headers || board_ != b || n <= 0 || !headers->seek((n - 1) * kEntrySize) ||
      headers->read(bytes.data(), bytes.size()) != bytes.size()) {
    release();
    return -1;
  }
  // Reached only after a full read, so a failed load leaves entry_ and number_ as they were,
  // though board_ may already have changed.
  decode_record(bytes, entry_);
  number_ = n;
  if (!follow) return 0;
  // Recorded before the alias is followed, because the second load overwrites board_, number_ and
  // entry_. If entry 12 of board 3 stands for entry 7 of board 5, the handle ends at 5 and 7 with
  // 3 and 12 kept here.
  reached_from_board_ = board_;
  reached_from_number_ = number_;
  reached_from_erased_ = entry_.erased;
  if (entry_.alias_board == 0) return 0;
  // Passing false stops after one step, so aliases that point at each other cannot recurse
  // endlessly, and the reached-from fields survive.
  return load(entry_.alias_board, entry_.alias_number, false);
}

int EntryHandle::write() {
  if (board_ == -1 || !holds_stream_) return -1;
  platform::File* headers = boards_[board_].header_stream.file();
  std::array<std::uint8_t, kFileEntrySize> bytes{};
  encode_record(entry_, bytes);
  if (!headers || number_ <= 0 || !headers->seek((number_ - 1) * kEntrySize) ||
      headers->write(bytes.data(), bytes.size()) != bytes.size())
    return -1;
  return 0;
}

// Changes the address only; no stream is opened or closed and entry_ stays as it is.
void EntryHandle::set_identity(int b, int n) {
  board_ = b;
  number_ = n;
}

// A null result gives an empty list path, which the alias functions below answer with -1, and a
// blank label in alias_line.
const FileBoardRecord* EntryHandle::board_record() const {
  return is_board_number(board_) ? &boards_[board_] : nullptr;
}

std::string EntryHandle::alias_list_path() const {
  const FileBoardRecord* board = board_record();
  return board ? file_board_path(*board, numbered_file_name(number_, "ALS")) : "";
}

// Label "NEWS" and number 12 give "NEWS", five blanks, then "12" and two blanks. The padding
// counts, since remove_alias_line compares whole lines.
std::string EntryHandle::alias_line() const {
  const FileBoardRecord* board = board_record();
  return format("%-8s %-4d", board ? board->label.str().c_str() : "", number_);
}

int add_alias_line(const EntryHandle& target, const EntryHandle& alias) {
  std::string path = target.alias_list_path();
  // Appending does not look for an equal line, so adding twice leaves two lines; one removal drops
  // both.
  auto list = path.empty() ? nullptr : platform::File::open(path, platform::Intent::append);
  if (!list) return -1;
  std::string line = alias.alias_line() + "\r\n";
  bool written = list->write(line.data(), line.size()) == line.size();
  return list->close() && written ? 0 : -1;
}

int remove_alias_line(const EntryHandle& target, const EntryHandle& alias,
                      platform::Transaction* run) {
  std::string path = target.alias_list_path();
  if (path.empty()) return -1;
  // A leftover of an earlier rewrite goes first.
  const std::string scratch = scratch_path(path);
  if (platform::file_present(scratch)) platform::remove_file(scratch);
  std::vector<std::string> kept;
  if (!read_alias_list(path, kept)) return -1;
  std::erase(kept, alias.alias_line());
  return write_alias_list(path, kept, run);
}

bool read_alias_list(std::string_view path, std::vector<std::string>& lines) {
  auto list = AliasListReader::open(path);
  if (!list) return false;
  std::string line;
  while (list->next(line)) lines.push_back(line);
  return true;
}

int write_alias_list(const std::string& path, const std::vector<std::string>& lines,
                     platform::Transaction* run) {
  const std::string scratch = scratch_path(path);
  // A leftover of an earlier rewrite goes first.
  if (platform::file_present(scratch)) platform::remove_file(scratch);
  // A maintenance run checks for other processes holding its board's files
  // before it begins; a look per list would cost more than the rewrite.
  auto list =
      platform::TextWriter::create(path, platform::Access::normal, platform::Holders::ignore, run);
  if (!list) return -1;
  for (const std::string& line : lines) list->write(line + "\n");
  if (list->close()) return 0;
  // The list is as it was; its lines are kept in the scratch copy as well.
  platform::keep_copy(path, scratch, platform::Keep::link_when_possible, run);
  return -1;
}

AliasLineTarget alias_line_target(const FileBoardTree& boards, std::string_view line) {
  constexpr std::size_t kLabelWidth = 8;
  constexpr std::size_t kNumberColumn = 9;
  AliasLineTarget target;
  std::string_view label = line.substr(0, std::min(kLabelWidth, line.size()));
  label = label.substr(0, std::min(label.find(' '), label.size()));
  for (int b = 0; b < kBoardCount && target.board < 0; ++b)
    if (platform::equals_ignoring_single_byte_case(boards[b].label.view(), label)) target.board = b;
  // Bounded, so that a long run of digits never wraps into a real number.
  std::size_t i = kNumberColumn;
  while (i < line.size() && platform::is_c_space(line[i])) ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '-' || line[i] == '+')) negative = line[i++] == '-';
  long value = 0;
  while (i < line.size() && platform::is_ascii_digit(line[i]) && value < 100000)
    value = value * 10 + (line[i++] - '0');
  target.number = static_cast<int>(negative ? -value : value);
  return target;
}

std::unique_ptr<AliasListReader> AliasListReader::open(std::string_view path) {
  auto file = platform::TextReader::open(path);
  if (!file) return nullptr;
  // The constructor is private, which rules out make_unique.
  return std::unique_ptr<AliasListReader>(new AliasListReader(std::move(file)));
}

bool AliasListReader::next(std::string& line) {
  std::string piece;
  for (;;) {
    if (!file_->read_line(piece, kAliasLineLength + 1)) return false;
    bool complete = !piece.empty() && piece.back() == '\n';
    if (complete) piece.pop_back();
    // Besides a long line, this can be a last line without a newline; that one has no rest to skip
    // and still counts.
    if (!complete) {
      // Skip the rest of a long line.
      std::string rest;
      while (file_->read_line(rest, 256) && rest.back() != '\n') {
      }
    }
    if (piece.size() > kAliasLineLength) piece.resize(kAliasLineLength);
    // Empty lines are passed over, so false from next() means that reading has ended, not that a
    // line was blank.
    if (!piece.empty()) {
      line = piece;
      return true;
    }
  }
}

}  // namespace store
