#include "store/board_directory.h"

#include "platform/file_state.h"
#include "platform/sjis_bytes.h"
#include "store/format.h"
#include "store/sjis.h"

namespace store {

namespace {

std::string board_path(const char* area, const BoardRecord& board, std::string_view file_name) {
  if (!board_has_directory(board)) return "";
  return format("%c:\\%s\\%s\\%.*s", board.drive, area, board.label.str().c_str(),
                static_cast<int>(file_name.size()), file_name.data());
}

}  // namespace

bool board_has_directory(const BoardRecord& board) {
  bool drive_is_letter =
      (board.drive >= 'A' && board.drive <= 'Z') || (board.drive >= 'a' && board.drive <= 'z');
  std::string_view label = board.label.view();
  if (!drive_is_letter || label.empty() || label == "." || label == "..") return false;
  // A separator is a character of its own: the second byte of ソ (0x83 0x5C)
  // is none. A lead byte at the end would take the joined backslash.
  return platform::find_single_byte(label, "\\/:") == std::string_view::npos &&
         !platform::ends_in_lone_lead_byte(label);
}

std::string message_board_path(const BoardRecord& board, std::string_view file_name) {
  return board_path("MESS", board, file_name);
}

std::string file_board_path(const BoardRecord& board, std::string_view file_name) {
  return board_path("FILE", board, file_name);
}

std::string board_path_shown(const char* area, const BoardRecord& board,
                             std::string_view file_name) {
  const char drive = static_cast<char>(board.drive);
  return format("%s:\\%s\\%s\\%.*s", drawable(std::string_view(&drive, 1)).c_str(), area,
                drawable(board.label.view()).c_str(), static_cast<int>(file_name.size()),
                file_name.data());
}

std::string message_board_path_shown(const BoardRecord& board, std::string_view file_name) {
  return board_path_shown("MESS", board, file_name);
}

std::string file_board_path_shown(const BoardRecord& board, std::string_view file_name) {
  return board_path_shown("FILE", board, file_name);
}

bool board_directory_exists(const BoardRecord& board, bool message_board) {
  if (!board_has_directory(board)) return false;
  const std::string directory =
      message_board ? message_board_path(board, "") : file_board_path(board, "");
  return platform::entry_kind(directory.substr(0, directory.size() - 1)) ==
         platform::EntryKind::directory;
}

}  // namespace store
