/*
 * Picks one of four template conversions from the converter's options and hands it the fixed texts
 * for that kind of board. The mode chooses the tree type and its texts together, and the direction
 * chooses text or binary.
 */
#include "defcv/board_conversion.h"

#include "defcv/board_definition.h"
#include "store/board_file.h"
#include "store/board_message.h"

namespace defcv {

// The progress texts end in "\r" so that each number overwrites the last on one line; the chain
// line starts with "\n" to leave that line standing.
const BoardDefinitionTexts kMessageDefinitionTexts = {
    "ＫＺメッセージボードデータ",
    "メッセージトップ",
    "Converting 'MESS.DEF' to 'MBOARD.BIN','MCHANIN.BIN'\n",
    "Converting 'MBOARD.BIN','MCHAIN.BIN' to 'MESS.DEF'\n",
    "Phase 1 : Read MBOARD.BIN #%d\r",
    "\nPhase 2 : Read MCHAIN.BIN\n",
    "Phase 3 : Write MESS.DEF #%d\r",
    false,
};

const BoardDefinitionTexts kFileDefinitionTexts = {
    "ＫＺファイルボードデータ",
    "ファイルトップ",
    "Converting 'FILE.DEF' to 'FBOARD.BIN','FCHANIN.BIN'\n",
    "Converting 'FBOARD.BIN','FCHAIN.BIN' to 'FILE.DEF'\n",
    "Phase 1 : Read FBOARD.BIN #%d\r",
    "\nPhase 2 : Read FCHAIN.BIN\n",
    "Phase 3 : Write FILE.DEF #%d\r",
    true,
};

int run_board_conversion(Converter& converter) {
  bool to_text = converter.options().direction == Direction::to_text;
  // Any mode other than message_boards falls through to the file board conversion.
  if (converter.options().mode == Mode::message_boards)
    return to_text ? boards_to_text<store::MessageBoardTree>(converter, kMessageDefinitionTexts)
                   : boards_to_binary<store::MessageBoardTree>(converter, kMessageDefinitionTexts);
  return to_text ? boards_to_text<store::FileBoardTree>(converter, kFileDefinitionTexts)
                 : boards_to_binary<store::FileBoardTree>(converter, kFileDefinitionTexts);
}

}  // namespace defcv
