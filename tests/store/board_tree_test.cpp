// The whole-tree load and save: their messages, the fresh top tree, the
// forced top values and the progress callback.
#include <gtest/gtest.h>

#include "store/board_file.h"
#include "store/board_message.h"
#include "support/temp_tree.h"

namespace {

using store::FileBoardTree;
using store::MessageBoardTree;
using testing_support::ScopedCurrentDirectory;
using testing_support::TempTree;
using Children = std::vector<std::int16_t>;

// Holds both kinds of tree in a temporary current directory and collects in printed what the
// message tree prints while loading, so that chain errors can be compared as text.
class BoardTreeFiles : public ::testing::Test {
 protected:
  BoardTreeFiles() {
    messages.set_print([this](std::string_view text) { printed += text; });
    without_scan(messages);
    without_scan(files);
  }
  // The header scans would look for the boards' directories outside the test's tree.
  static void without_scan(store::BoardTree& boards) {
    boards.set_file_names(boards.kind().record_file_name, boards.kind().chain_file_name, true);
  }
  TempTree tree;
  ScopedCurrentDirectory in_tree{tree.root()};
  MessageBoardTree messages;
  FileBoardTree files;
  std::string printed;
};

TEST_F(BoardTreeFiles, MissingRecordFileGivesAFreshTopTree) {
  std::vector<int> progress;
  store::BoardTreeResult result = messages.load([&](int n) { progress.push_back(n); });
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.message, "メッセージボードコンフィグが無いので、新しく作ります");
  // Progress is reported once, for board 0, as there are no records to go through.
  EXPECT_EQ(progress, std::vector<int>{0});
  EXPECT_EQ(messages[0].label.view(), "TOP");
  EXPECT_EQ(messages[0].name.view(), "メッセージトップ");
  // The top tree is its own parent; the other boards start with -1, no parent.
  EXPECT_EQ(messages[0].parent, 0);
  EXPECT_EQ(messages[0].is_tree, 1);
  EXPECT_EQ(messages[0].in_use, 1);
  EXPECT_EQ(messages[1].parent, -1);

  store::BoardTreeResult files_result = files.load();
  EXPECT_TRUE(files_result.ok);
  EXPECT_EQ(files_result.message, "ファイルボードコンフィグが無いので、新しく作ります");
  EXPECT_EQ(files[0].name.view(), "ファイルトップ");
}

TEST_F(BoardTreeFiles, SaveThenLoadGivesBackTheTree) {
  messages[0].read_level = 5;  // forced back to the top's values by the save
  messages[0].one_line = 1;
  messages[0].default_jump = 9;
  messages[12].is_tree = 1;
  messages[12].parent = 0;
  messages[12].name.assign("ツリー");
  messages[30].parent = 12;
  // A board's place is kept twice: parent goes into its record, children into the chain file. Both
  // sides are set here so that they agree, 0 to 12 to 30.
  messages[0].children = {12};
  messages[12].children = {30};
  std::vector<int> progress;
  store::BoardTreeResult saved = messages.save([&](int n) { progress.push_back(n); });
  ASSERT_TRUE(saved.ok);
  EXPECT_EQ(saved.message, "");
  // One call for each of the 256 records.
  EXPECT_EQ(progress.size(), 256u);
  // Writes the child lists by a call of its own, so that the load below finds them next to the
  // records.
  ASSERT_EQ(messages.write_chain_file(), 0);
  // 256 records of 128 bytes.
  EXPECT_EQ(tree.read_file("MBOARD.BIN").size(), 32768u);

  MessageBoardTree loaded;
  without_scan(loaded);
  loaded[5].children = {1};  // cleared by the load
  store::BoardTreeResult result = loaded.load();
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.message, "");
  EXPECT_EQ(loaded[0].read_level, 0);
  EXPECT_EQ(loaded[0].in_use, 1);
  EXPECT_EQ(loaded[0].default_entry, 1);
  EXPECT_EQ(loaded[0].one_line, 0);
  EXPECT_EQ(loaded[0].default_jump, 0);
  EXPECT_EQ(loaded[0].children, Children{12});
  EXPECT_EQ(loaded[12].children, Children{30});
  EXPECT_EQ(loaded[12].name.view(), "ツリー");
  EXPECT_EQ(loaded[30].parent, 12);
  EXPECT_TRUE(loaded[5].children.empty());
}

TEST_F(BoardTreeFiles, ShortRecordFileFailsAtTheFirstMissingRecord) {
  files[0].is_tree = 1;
  files[2].label.assign("SHORT");
  files[2].download_level = 0;
  files[3].label.assign("GONE");
  ASSERT_TRUE(files.save().ok);
  std::string records = tree.read_file("FBOARD.BIN");
  // 389 bytes: records 0 to 2 are whole and record 3 has only five bytes.
  tree.write_file("FBOARD.BIN", records.substr(0, 3 * 128 + 5));
  // Three little-endian values, 0, 1, 0: board 0, its child 1, and the end of the list. If the
  // chain file were read, board 0 would have a child, so the empty list below proves that it was
  // not.
  tree.write_file("FCHAIN.BIN", std::string("\0\0\1\0\0\0", 6));

  FileBoardTree loaded;
  without_scan(loaded);
  store::BoardTreeResult result = loaded.load();
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message, "3 番以降のファイルボードコンフィグが読めません\n");
  EXPECT_EQ(loaded[2].label.view(), "SHORT");
  EXPECT_EQ(loaded[2].download_level, 7);  // raised to its read level
  // The default label, not GONE, so nothing of the incomplete record was taken over.
  EXPECT_EQ(loaded[3].label.view(), "FILE003");
  EXPECT_TRUE(loaded[0].children.empty());  // the chain file is not read
  // The result is the number of the first record that could not be read, the same 3 the message
  // names.
  EXPECT_EQ(loaded.read_all_records(), 3);
}

TEST_F(BoardTreeFiles, SaveFailureNamesTheFirstRecordThatFailed) {
  // A directory with the record file's name cannot be opened for writing, so the save already
  // fails at record 0.
  tree.make_directory("MBOARD.BIN");
  store::BoardTreeResult result = messages.save();
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message, "0 番以降のメッセージボードコンフィグが書けません\n");

  // This device can be opened but refuses the data, so the failure comes from writing and not from
  // opening.
  files.set_file_names("/dev/full", "FCHAIN.BIN", true);
  store::BoardTreeResult full = files.save();
  EXPECT_FALSE(full.ok);
  EXPECT_EQ(full.message, "0 番以降のファイルボードコンフィグが書けません\n");
}

TEST_F(BoardTreeFiles, ChainErrorsDoNotFailTheLoad) {
  ASSERT_TRUE(messages.save().ok);
  // The values 0, 5, 5, 0 name board 5 twice under board 0. The list keeps it once, and the
  // complaint goes to the print callback while the result stays ok.
  tree.write_file("MCHAIN.BIN", std::string("\0\0\5\0\5\0\0\0", 8));
  store::BoardTreeResult result = messages.load();
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(printed, "0 5\nｴﾗｰ5");
  EXPECT_EQ(messages[0].children, Children{5});
}

}  // namespace
