// The parts of the integrity check (maint/engine/check.h), one per kind of
// file, and what they share: making a finding, reading a file whole, and the
// file boards' entries, read once for all the alias links that name them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "maint/engine/check.h"
#include "store/board_file.h"
#include "store/board_message.h"
#include "store/file_entry.h"

namespace maint::engine::check_parts {

Finding make_finding(FindingKind kind, Area area, const store::BoardRecord* board, int record,
                     std::string file, std::string field, std::string found, std::string expected);
std::string number_text(long long value);

// The whole file, or nothing when it cannot be opened for reading.
std::optional<std::string> read_whole_file(const std::string& dos_path);

// The boards in scope of one tree: named ones, or all.
struct TreeScope {
  bool all = true;
  std::array<bool, store::kBoardCount> named{};
  bool has(int place) const { return all || (store::is_board_number(place) && named[place]); }
};

// The tree files of one kind: record file (already loaded into `tree`) and chain file.
void check_tree_files(const store::BoardTree& tree, Area area, const std::string& chain_path,
                      const TreeScope& scope, std::vector<Finding>& findings);

// The board's data directory as a DOS path without the closing backslash;
// "" when its label names no directory.
std::string board_directory_path(const store::BoardRecord& board, store::BoardKind kind);

// Label and directory of one board; false when its files cannot be looked at.
bool check_board_directory(const store::BoardRecord& board, store::BoardKind kind,
                           std::vector<Finding>& findings);

// One message board; returns its message count (for the read pointers), or
// -1 when its directory could not be looked at.
int check_message_board(const store::MessageBoardRecord& board, std::vector<Finding>& findings);

// The entries of every file board, read when first asked for.
class FileBoardEntries {
 public:
  explicit FileBoardEntries(const store::FileBoardTree& tree) : tree_(tree) {}
  const store::FileBoardTree& tree() const { return tree_; }
  // Null when the place holds no readable header file (a tree, a board
  // without a directory or without FHEADER.DAT).
  const std::vector<store::FileEntry>* entries(int board);
  // The size of FHEADER.DAT in bytes, -1 when missing.
  long header_size(int board);
  // The lines of an alias list (at most 79 characters each), nothing when it
  // cannot be read.
  const std::optional<std::vector<std::string>>& alias_lines(int board, int number);

 private:
  struct Board {
    bool read = false;
    long size = -1;
    std::optional<std::vector<store::FileEntry>> entries;
  };
  const store::FileBoardTree& tree_;
  std::array<Board, store::kBoardCount> boards_{};
  std::map<std::pair<int, int>, std::optional<std::vector<std::string>>> alias_lists_;
};

void check_file_board(FileBoardEntries& boards, int board, std::vector<Finding>& findings);

// ID.DAT: record numbers, and the read pointers of the boards whose count is
// given (counts[b] -1: board b is not checked).
int check_user_file(const std::string& path, const std::array<int, store::kBoardCount>& counts,
                    bool whole_file, std::vector<Finding>& findings);

}  // namespace maint::engine::check_parts
