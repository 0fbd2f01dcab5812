// What the command line says of a file or directory that must be there and
// is not: the DOS path and the host path it was looked for at, and the drive
// variable when the drive has none. A missing board directory or KZ.BIN is
// never an empty board: the command is refused (list marks the board).
//
//   if (auto missing = missing_board_directory(store::message_board_path(board, "")))
//     out.message("missing_directory", {...}, *missing);
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace maint::commands {

// "A:\BBS\KZ.BIN (/srv/pc98/BBS/KZ.BIN)", or the DOS path alone when it names
// no place on the host.
std::string dos_and_host(std::string_view dos_path);

// "A:\MESS\MESS003 (/MESS/MESS003) がありません (KZ_DRIVE_A が設定されていません)".
std::string missing_text(std::string_view dos_path);

// The text for a board directory that is not there, or nothing.
std::optional<std::string> missing_board_directory(std::string_view dos_directory);

}  // namespace maint::commands
