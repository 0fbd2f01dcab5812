// The files of a file board: FHEADER.DAT (the 128-byte entries of
// store/file_entry.h) and, per entry n, "FILE%04d.BIN" (the body), ".TXT"
// (the comment text) and ".ALS" (the alias list: one "%-8s %-4d" line with the
// board label and entry number of every alias entry standing for entry n).
//
//   store::EntryHandle entry(file_boards);
//   if (entry.load(3, 12, /*follow=*/true) == 0) entry.entry().file_name.view();
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/text_file.h"
#include "platform/transaction.h"
#include "store/board_file.h"
#include "store/file_entry.h"

namespace store {

std::string file_header_path(const FileBoardRecord& board);
// "FILE%04d.BIN", ".TXT" or ".ALS" (extension without the point) of entry n.
std::string numbered_file_name(int number, const char* extension);

// FHEADER.DAT for update, created empty when it is missing.
platform::File* open_header_file(FileBoardRecord& board);
void close_header_file(FileBoardRecord& board);
// file_count becomes the number of whole entries in the header file. Read
// only, the file is opened for reading and never created.
void scan_file_entries(FileBoardRecord& board);
void scan_file_entries_read_only(FileBoardRecord& board);

// One file entry with where it lies, and where it was reached from when an
// alias was followed. A handle holds the header stream of its board while it
// has one selected.
class EntryHandle {
 public:
  explicit EntryHandle(FileBoardTree& boards);
  ~EntryHandle();
  EntryHandle(const EntryHandle&) = delete;
  EntryHandle& operator=(const EntryHandle&) = delete;

  // Holds board b's header stream; for b outside 1-255 only releases.
  void select_board(int b);
  void release();
  // Entry n of board b. With follow, the entry itself is recorded in the
  // reached-from fields and an alias is followed one step to the entry it
  // stands for. On failure the stream is released.
  int load(int b, int n, bool follow);
  // Writes the entry back at its number; fails without a held stream.
  int write();
  void set_identity(int b, int n);
  void make_blank();

  FileEntry& entry() { return entry_; }
  const FileEntry& entry() const { return entry_; }
  int board() const { return board_; }
  int number() const { return number_; }
  int reached_from_board() const { return reached_from_board_; }
  int reached_from_number() const { return reached_from_number_; }
  std::uint8_t reached_from_erased() const { return reached_from_erased_; }
  bool holds_stream() const { return holds_stream_; }

  // "FILE%04d.ALS" of this entry in its board's directory.
  std::string alias_list_path() const;
  // "%-8s %-4d": the label of the handle's board and its number.
  std::string alias_line() const;

 private:
  const FileBoardRecord* board_record() const;

  FileBoardTree& boards_;
  FileEntry entry_;
  int board_ = -1;
  int number_ = 0;
  int reached_from_board_ = 0;
  int reached_from_number_ = 0;
  std::uint8_t reached_from_erased_ = 0;
  bool holds_stream_ = false;
};

// Appends the alias line of `alias` to the alias list of `target` (created
// when missing). -1 only when the list cannot be opened.
int add_alias_line(const EntryHandle& target, const EntryHandle& alias);
// Removes every line equal to the alias line of `alias` from the alias list of
// `target`: the list is read whole and replaced whole by its rewrite. A
// rewrite that fails leaves the list as it was and its lines also in a
// scratch copy with the extension ".$$$"; a leftover of that name goes first.
// `run`: the maintenance run's transaction that the save is a part of.
int remove_alias_line(const EntryHandle& target, const EntryHandle& alias,
                      platform::Transaction* run = nullptr);
// The lines of the alias list at `path`, as AliasListReader gives them;
// false when it cannot be opened.
bool read_alias_list(std::string_view path, std::vector<std::string>& lines);
// Replaces the alias list at `path` whole by `lines`, as remove_alias_line
// rewrites one (the same scratch copy when the rewrite fails). -1 when it
// could not be written.
int write_alias_list(const std::string& path, const std::vector<std::string>& lines,
                     platform::Transaction* run = nullptr);

// The alias entry that a line of an alias list names: `board` is the first
// file board, counting from 0, whose label equals the line's first 8
// characters up to a blank (ASCII case ignored), -1 when none does; `number`
// the decimal value from column 10, as atoi reads it (0 without one).
struct AliasLineTarget {
  int board = -1;
  int number = 0;
};
AliasLineTarget alias_line_target(const FileBoardTree& boards, std::string_view line);

// Reads an alias list: the next non-empty line, at most 79 characters of it.
class AliasListReader {
 public:
  static std::unique_ptr<AliasListReader> open(std::string_view path);
  bool next(std::string& line);

 private:
  explicit AliasListReader(std::unique_ptr<platform::TextReader> file) : file_(std::move(file)) {}
  std::unique_ptr<platform::TextReader> file_;
};

}  // namespace store
