// Where a board's data lives: <drive>:\MESS\<label>\ for message boards and
// <drive>:\FILE\<label>\ for file boards. A label read from a file may hold
// anything, so a label that is empty, "." or "..", that holds "\", "/" or
// ":", or that ends in half a double-byte character (which would take the
// backslash after it as its second byte), or a drive that is no letter, names
// no directory: the path is empty and every open of that board fails. So no
// label reaches outside the board directories.
#pragma once

#include <string>
#include <string_view>

#include "store/board_record.h"

namespace store {

bool board_has_directory(const BoardRecord& board);
// "%c:\MESS\%s\%s" with the drive, the label and the file name; "" when the
// board names no directory.
std::string message_board_path(const BoardRecord& board, std::string_view file_name);
// "%c:\FILE\%s\%s", likewise.
std::string file_board_path(const BoardRecord& board, std::string_view file_name);
// The paths as a message names them: the same text whether or not the board
// names a directory (its bytes drawable), so that a message about a board
// without one still says which file it means. Never opened.
std::string message_board_path_shown(const BoardRecord& board, std::string_view file_name);
std::string file_board_path_shown(const BoardRecord& board, std::string_view file_name);
// Whether the board names a directory and that directory is there.
bool board_directory_exists(const BoardRecord& board, bool message_board);

}  // namespace store
