// A whole session of the file board editor, from a missing FBOARD.BIN to a
// saved tree: every place, attribute and level set through the keys, and the
// files compared byte for byte with those the converter makes from the same
// tree written as FILE.DEF (tests/fixtures/file_tree.DEF).
#include <gtest/gtest.h>

#include <string>

#include "board_test_fixture.h"

namespace {

using board_testing::BoardEditorTest;
using testing_support::read_fixture;

std::string repeat(const char* key, int n) {
  std::string keys;
  for (int i = 0; i < n; ++i) keys += std::string(key) + " ";
  return keys;
}

// Equal files of 128-byte records; else the first record and byte that differ.
::testing::AssertionResult same_records(const std::string& got, const std::string& expected) {
  if (got == expected) return ::testing::AssertionSuccess();
  std::size_t i = 0;
  while (i < got.size() && i < expected.size() && got[i] == expected[i]) ++i;
  return ::testing::AssertionFailure()
         << "sizes " << got.size() << " and " << expected.size() << ", first difference in record "
         << i / 128 << " at byte " << i % 128;
}

class FileTreeSession : public BoardEditorTest {
 protected:
  // Item `downs` lines further down: a text field preset with the old text,
  // emptied and typed anew.
  void retype(int downs, int width, const char* text) {
    keys(repeat("[DOWN]", downs) + "[RET] [DEL] " + repeat("[BS]", width));
    type(text);
    keys("[RET]");
  }
};

TEST_F(FileTreeSession, SavedFilesEqualTheConvertersOfTheSameTree) {
  keys("X");        // "ファイルボードコンフィグが無いので、新しく作ります"
  keys("K [RET]");  // free record 1, first under the top

  // *1 SOFT: a tree on D, read 1, write 3, entry on, patrol off, download 2.
  keys("[DOWN] [RET] [DOWN] [RET]");
  retype(2, 8, "SOFT");
  retype(1, 32, "ソフトウェア");
  keys("[DOWN] [RET] D");
  keys("[DOWN] [RET] [F02] [RET]");
  keys("[DOWN] [RET] [UP] [UP] [UP] [UP] [RET]");
  keys("[DOWN] [RET] [DOWN] [RET]");
  keys("[DOWN] [RET] [DOWN] [RET] [ESC]");

  // #2 GAME under SOFT: D, read 2, write 4, download 3, upload confirmed.
  keys("K [RET] [RET] [DOWN] [RET]");
  retype(3, 8, "GAME");
  retype(1, 32, "ゲーム");
  keys("[DOWN] [RET] D");
  keys("[DOWN] [RET] [F02] [DOWN] [RET]");
  keys("[DOWN] [RET] [UP] [UP] [UP] [RET]");
  keys("[DOWN] [DOWN] [DOWN] [RET] [DOWN] [DOWN] [RET]");
  keys("[DOWN] [RET] [ESC]");

  // #3 TOOL right after GAME: E, read 1, write 1, entry on.
  keys("K [RET] [DOWN] [RET]");
  retype(3, 8, "TOOL");
  retype(1, 32, "ツール; 便利");
  keys("[DOWN] [RET] E");
  keys("[DOWN] [RET] [F02] [RET]");
  keys("[DOWN] [RET] [F02] [RET]");
  keys("[DOWN] [RET] [ESC]");

  // #200 DOCS after SOFT (the 197th free record): not in use, download 7,
  // upload confirmed.
  keys("[UP] [UP] K [F03] " + repeat("[UP]", 55) + "[RET] [DOWN] [RET]");
  keys("[DOWN] [DOWN] [DOWN] [RET] [DOWN] [DOWN] [RET]");
  retype(1, 8, "DOCS");
  retype(1, 32, "文書");
  keys(repeat("[DOWN]", 6) + "[RET] [F03] [RET]");
  keys("[DOWN] [RET] [ESC]");

  run(store::BoardKind::file, "[ESC] Y");
  EXPECT_TRUE(same_records(home_file("FBOARD.BIN"), read_fixture("file_FBOARD.BIN")));
  EXPECT_EQ(home_file("FCHAIN.BIN"), read_fixture("file_FCHAIN.BIN"));
}

}  // namespace
