// The two directions of the board definition conversion, written once for
// both kinds of board tree (store::MessageBoardTree, store::FileBoardTree).
// A board definition file holds the top section (place 0's name, label and
// drive) and then one block per placed board or tree, each followed by the
// blocks of its subtree.
#pragma once

#include "defcv/converter.h"

namespace defcv {

// The texts of one kind's conversion that the record and chain file names
// (store::BoardKindTexts) do not give.
struct BoardDefinitionTexts {
  const char* title;                 // of the file's header
  const char* top_title;             // of the top section
  const char* converting_to_binary;  // the line printed after the banner
  const char* converting_to_text;
  const char* record_progress;  // "%d" is the record number
  const char* chain_line;
  const char* write_progress;   // "%d" counts the places written
  bool complete_after_writing;  // "Complete convert" after the files (and after an error summary)
};

extern const BoardDefinitionTexts kMessageDefinitionTexts;
extern const BoardDefinitionTexts kFileDefinitionTexts;

// Phase 1 (labels), Phase 2 (records and children lists), then the record and
// chain files. Returns the exit code.
template <class Tree>
int boards_to_binary(Converter& converter, const BoardDefinitionTexts& texts);
// The record and chain files, then the definition file in tree order.
template <class Tree>
int boards_to_text(Converter& converter, const BoardDefinitionTexts& texts);

}  // namespace defcv
