// The words a generated home is made of: board names, titles, message lines,
// user names, file names and comments. Every text is Shift-JIS in the program
// and fits the field it is meant for (board names 32 bytes, titles 60, file
// comments 40, names 18 or 34), so no copier ever has to cut one.
#pragma once

#include <span>

namespace kzgen::texts {

using Pool = std::span<const char* const>;

extern const Pool message_board_names;  // at most 26 bytes, so a number still fits
extern const Pool file_board_names;
extern const Pool tree_names;
extern const Pool one_line_board_names;
extern const Pool net_names;
extern const Pool titles;           // at most 40 bytes
extern const Pool message_lines;    // one line of a message body, at most 60 bytes
extern const Pool one_line_texts;   // at most 60 bytes
extern const Pool handles;          // at most 12 bytes
extern const Pool family_names;     // at most 8 bytes
extern const Pool given_names;      // at most 8 bytes
extern const Pool file_bases;       // ASCII, at most 6 characters
extern const Pool file_extensions;  // ASCII, 3 characters
extern const Pool file_comments;    // at most 40 bytes
extern const Pool comment_lines;    // lines of a comment text, at most 60 bytes
extern const Pool sysop_memos;      // at most 34 bytes

}  // namespace kzgen::texts
