// What the parts of the generator share while they write one home: the
// settings, the two board trees in memory with their shapes, the seed's
// time base, and where drive A: lies on the host.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/board_file.h"
#include "store/board_message.h"
#include "store/byte_codec.h"
#include "store/fixed_text.h"
#include "store/user_records.h"
#include "tools/kzgen/generator.h"
#include "tools/kzgen/random.h"
#include "tools/kzgen/tree_shape.h"

namespace kzgen {

inline constexpr const char* kHomeDirectory = "A:\\BBS";

// What a board is there for. Message boards: the main board holds the
// --messages count; then a one-line board, an empty board and a board whose
// numbers wrap past 9999, as far as there are boards enough; with six or more
// the last one is free. File boards have the main, empty and free roles alike.
enum class BoardRole { main, one_line, empty, wrapped, regular, free_board };

BoardRole message_board_role(int index, int board_count);
BoardRole file_board_role(int index, int board_count);
bool has_free_board(int board_count);

struct Home {
  explicit Home(const Settings& settings, std::string drive_root);

  // A directory below drive A's root, e.g. "MESS/MESS007", with its parents.
  void make_directory(std::string_view relative) const;
  // A DOS path below the home directory.
  static std::string home_path(std::string_view name);

  // The user ID and the handle of user n, as messages and files name them.
  // IDs are unique at every size: the host's rule (the ID header and the
  // number) while the number fits, then a letter and base-36 digits, which
  // no number gives.
  std::string user_id(int n) const;
  static std::string handle_of(int n);

  const Settings& settings;
  std::string drive_root;   // host path of drive A:
  std::uint32_t base_time;  // the first time stamp of the home
  TreeShape message_shape, file_shape;
  store::MessageBoardTree message_boards;
  store::FileBoardTree file_boards;
  // Only its ID rule is used: configured with the system record's IDs.
  store::UserRecordStore user_ids;
  std::string id_header;  // the system record's, set with user_ids
};

// A text in one of the host's text fields of N bytes: the fixed-width copier
// of N - 1 bytes, so that the field always ends in NUL.
template <std::size_t N>
void put_text(store::Bytes<N>& field, std::string_view text) {
  store::FixedText<N - 1> fixed(text);
  std::copy(fixed.bytes.begin(), fixed.bytes.end(), field.bytes.begin());
}

[[noreturn]] void cannot_write(std::string_view path);

// The parts, in the order generate_home runs them.
void write_configuration(Home& home);
void write_board_trees(Home& home);
void write_message_boards(Home& home, HomeSummary& summary);
void write_file_boards(Home& home, HomeSummary& summary);
void write_user_file(Home& home, HomeSummary& summary);

}  // namespace kzgen
