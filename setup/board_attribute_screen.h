// The attribute screen of one board record, message or file board: a menu at
// column 10, line 5 with one line per setting showing its value; choosing a
// line flips the value or opens a field, a level menu, the drive chooser or a
// list screen. Every change goes straight into the record in memory; the tree
// editor writes it when it saves.
//
//   setup::open_attribute_screen(editor, editor.record_under_cursor());
#pragma once

#include <string_view>

namespace setup {

class BoardTreeEditor;

// Runs the screen of record `number` until the cancel key. Renumbering
// (item 1) carries on with the record at its new number.
void open_attribute_screen(BoardTreeEditor& editor, int number);

// A label names the board's data directory: 1 to 8 bytes, each a letter, a
// digit or one of ! # $ % & ' ( ) - @ ^ _ { } ~ and the grave accent.
bool is_valid_label(std::string_view label);

}  // namespace setup
