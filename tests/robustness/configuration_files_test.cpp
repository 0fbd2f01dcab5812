// Bad configuration files: KZ.BIN, CHANNEL.BIN and the board record and chain
// files, each empty, one byte short, one record too long, garbage, and (for
// the chains) looping or naming places twice. Each gives the program's own
// result or message for it and changes nothing but the files its operation
// owns.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/file.h"
#include "robustness_fixture.h"
#include "store/board_directory.h"
#include "store/board_file.h"
#include "store/board_message.h"
#include "store/channel_record.h"
#include "store/message_board_store.h"
#include "store/system_record.h"

namespace robustness {
namespace {

const std::string kKzBinUnreadable = "KZ.BIN が読めません。異常終了します。";
const std::string kChannelUnreadable = "CHANNEL.BIN が読めません。異常終了します。";

// Builds the image in memory without touching KZ.BIN. The string gets its full size first, because
// encode_record() writes into the span laid over it.
std::string fresh_system_image() {
  store::SystemRecord record("A:\\BBS");
  record.fill_fresh_defaults();
  std::string bytes(store::kSystemRecordSize, '\0');
  store::encode_record(static_cast<const store::SystemImage&>(record),
                       std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
  return bytes;
}

TEST_F(Robustness, SystemRecordFileLoadsOnlyWhenWholeAndNeverChangesOnRead) {
  const std::string whole = fresh_system_image();
  struct Case {
    const char* name;
    std::string bytes;
    // Only the length decides: a short file gives -1, while bytes after the first record are
    // ignored and a full-sized record of garbage still loads.
    int load;
  } cases[] = {
      {"empty", "", -1},
      {"one byte short", whole.substr(0, whole.size() - 1), -1},
      {"one record too long", whole + whole, 0},
      {"garbage", garbage(store::kSystemRecordSize), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    workspace().write("a/BBS/KZ.BIN", c.bytes);
    remember();
    store::SystemRecord record;
    EXPECT_EQ(record.load(), c.load);
    DefcvRun run = defcv({"-c", "-t", "s"});
    if (c.load == 0) {
      EXPECT_EQ(run.exit_code, 0);
      EXPECT_TRUE(workspace().exists("a/BBS/KZ.DEF"));
    } else {
      EXPECT_EQ(run.exit_code, 255);
      EXPECT_NE(run.output.find(kKzBinUnreadable), std::string::npos) << run.output;
      EXPECT_FALSE(workspace().exists("a/BBS/KZ.DEF"));
    }
    EXPECT_EQ(workspace().read("a/BBS/KZ.BIN"), c.bytes);
    EXPECT_EQ(changes_outside({"a/BBS/KZ.DEF"}), std::vector<std::string>{});
    // Without this, the garbage case could pass its check for KZ.DEF on the file left by the case
    // before it.
    platform::remove_file("KZ.DEF");
  }
}

// Returns the records for channels 1 to `records`, back to back. Both markers are set by hand
// because a record with a wrong marker is refused when loaded.
std::string channel_file(int records) {
  std::string bytes;
  for (int n = 1; n <= records; ++n) {
    std::string record(store::kChannelRecordSize, '\0');
    store::ChannelRecord channel(static_cast<std::uint16_t>(n));
    channel.marker1 = store::kChannelMarker1;
    channel.marker2 = store::kChannelMarker2;
    store::encode_record(static_cast<const store::ChannelImage&>(channel),
                         std::span(reinterpret_cast<std::uint8_t*>(record.data()), record.size()));
    bytes += record;
  }
  return bytes;
}

TEST_F(Robustness, ChannelFileLoadsUpToTheFirstBadRecord) {
  const std::string whole = channel_file(store::kChannelCount);
  std::string bad_markers = whole;
  // Skipping two whole records lands in the third, so channels 1 and 2 still load and load_all()
  // returns 3.
  put16(bad_markers, 2 * store::kChannelRecordSize + 252, 295);  // channel 3
  struct Case {
    const char* name;
    std::string bytes;
    // The number of the first channel that fails, counted from 1, or 11 when all ten load. Cutting
    // one byte off the file spoils only the last record, hence 10; an extra record at the end is
    // never reached, hence 11.
    int first_failed;
  } cases[] = {
      {"empty", "", 1},
      {"one byte short", whole.substr(0, whole.size() - 1), 10},
      {"one record too long", whole + channel_file(1), 11},
      {"wrong markers in channel 3", bad_markers, 3},
      {"garbage", garbage(whole.size()), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    workspace().write("a/BBS/CHANNEL.BIN", c.bytes);
    remember();
    store::ChannelRecords channels;
    channels.name_file();
    EXPECT_EQ(channels.load_all(), c.first_failed);
    DefcvRun run = defcv({"-c", "-t", "c"});
    // The converter accepts no partial file: even when nine channels load, it exits with 255.
    EXPECT_EQ(run.exit_code, c.first_failed == 11 ? 0 : 255);
    if (c.first_failed != 11) {
      EXPECT_NE(run.output.find(kChannelUnreadable), std::string::npos) << run.output;
    }
    EXPECT_EQ(workspace().read("a/BBS/CHANNEL.BIN"), c.bytes);
    EXPECT_EQ(changes_outside({"a/BBS/CHANNEL.DEF"}), std::vector<std::string>{});
    platform::remove_file("CHANNEL.DEF");
  }
}

// A record file of 256 message board records: place 0 the top tree, places
// 1-3 trees and 4 a board, all placed, labels MESS%03d.
std::string message_records() {
  auto tree = std::make_unique<store::MessageBoardTree>();
  // Place 4 is left out here but gets a parent below, which makes it a board and not a tree.
  for (int n : {0, 1, 2, 3}) (*tree)[n].is_tree = 1;
  for (int n : {1, 2, 3, 4}) (*tree)[n].parent = 0;
  // Separate file names keep this build away from the MBOARD.BIN and MCHAIN.BIN that the cases
  // write.
  tree->set_file_names("A:\\BBS\\BUILD.BIN", "A:\\BBS\\BUILD.CHN", true);
  tree->save();
  // The bare name works because the current directory is the one behind A:\BBS, where save() has
  // just put the file.
  std::string bytes = testing_support::read_host_file("BUILD.BIN");
  platform::remove_file("BUILD.BIN");
  return bytes;
}

TEST_F(Robustness, BoardRecordAndChainFilesLoadAsFarAsTheyGoAndLoopsAreCut) {
  const std::string records = message_records();
  const std::string record = records.substr(0, store::kBoardRecordSize);
  struct Case {
    const char* name;
    std::string records;
    // Words of 16 bits: a tree, the places under it, then a 0 that ends the list. The looping row
    // puts 1 under 0, 2 under 1, 3 under 2, and then 1 again under 3. Cutting {0, 1, 0} to 5 bytes
    // splits the closing 0.
    std::string chain;
    bool ok;
    std::string message;  // of the whole-tree load
    // Where ｴﾗｰ5 is expected, the tree and the refused place come first: for {0, 1, 1, 0} the
    // second 1 is refused and "0 1" is printed. An empty string here means that the output is not
    // compared.
    std::string printed;  // by the chain read
  } cases[] = {
      {"empty", "", "", true, "メッセージボードコンフィグが無いので、新しく作ります", ""},
      {"one byte short", records.substr(0, records.size() - 1), words({0, 1, 0}), false,
       "255 番以降のメッセージボードコンフィグが読めません\n", ""},
      {"one record too long", records + record, words({0, 1, 0}), true, "", ""},
      {"garbage records", garbage(records.size()), "", true, "", ""},
      {"chain one byte short", records, words({0, 1, 0}).substr(0, 5), true, "", "ｴﾗｰ3"},
      {"chain place 300", records, words({0, 300, 0}), true, "", "ｴﾗｰ4"},
      {"chain tree 300", records, words({300, 1, 0}), true, "", "ｴﾗｰ2"},
      {"chain place under itself", records, words({1, 1, 0}), true, "", "1 1\nｴﾗｰ5"},
      {"chain place twice", records, words({0, 1, 1, 0}), true, "", "0 1\nｴﾗｰ5"},
      {"chain that loops", records, words({0, 1, 0, 1, 2, 0, 2, 3, 0, 3, 1, 0}), true, "", ""},
      {"garbage chain", records, garbage(600), true, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    workspace().write("a/BBS/MBOARD.BIN", c.records);
    workspace().write("a/BBS/MCHAIN.BIN", c.chain);
    remember();
    auto tree = std::make_unique<store::MessageBoardTree>();
    std::string printed;
    // Installed before load(), since the chain messages are printed while it runs.
    tree->set_print([&printed](std::string_view text) { printed += text; });
    const store::BoardTreeResult loaded = tree->load();
    EXPECT_EQ(loaded.ok, c.ok);
    EXPECT_EQ(loaded.message, c.message);
    if (c.ok && !c.printed.empty()) {
      EXPECT_EQ(printed, c.printed);
    }
    // Whatever the chain held, no child may lie outside the board numbers, because children are
    // used as indexes into the tree; a place such as 300 must not be stored.
    for (int t = 0; t < store::kBoardCount; ++t)
      for (int child : (*tree)[t].children) EXPECT_TRUE(store::is_board_number(child));

    // The definition writer walks the tree depth first; a loop is cut after
    // as many blocks as there are places.
    DefcvRun run = defcv({"-c", "-t", "m"});
    // Holds for the empty file and the one cut short. The empty one counts as a new configuration
    // for load(), which returns ok, yet the converter still exits with 255.
    if (c.records.size() < records.size()) {
      EXPECT_EQ(run.exit_code, 255);
    } else if (run.exit_code == 0) {
      const std::string text = workspace().read("a/BBS/MESS.DEF");
      std::size_t blocks = 0;
      // Each search resumes one byte after the last match, or it would find the same block
      // forever.
      for (std::size_t at = 0; (at = text.find("ボード番号", at)) != std::string::npos; ++at)
        ++blocks;
      EXPECT_LE(blocks, static_cast<std::size_t>(store::kBoardCount));
    }
    // The records are only read; the load creates MHEADER.DAT in the board
    // directories that exist (here none).
    EXPECT_EQ(workspace().read("a/BBS/MBOARD.BIN"), c.records);
    EXPECT_EQ(changes_outside({"a/BBS/MESS.DEF"}), std::vector<std::string>{});
    platform::remove_file("MESS.DEF");
  }
}

TEST_F(Robustness, LabelsThatWouldLeaveTheBoardDirectoriesNameNone) {
  workspace().make_directory("a/MESS/MESS001");
  workspace().make_directory("a/FILE/FILE001");
  // Parent and current directory names, an empty label, path and drive separators, and a label
  // ending in the first half of a double-byte character.
  const char* labels[] = {"..", ".", "", "..\\BBS", "a\\b", "a/b", "a:b", "C:", "X\x83"};
  for (const char* label : labels) {
    SCOPED_TRACE(label);
    auto messages = std::make_unique<store::MessageBoardTree>();
    auto files = std::make_unique<store::FileBoardTree>();
    (*messages)[1].label.assign(label);
    (*files)[1].label.assign(label);
    EXPECT_FALSE(store::board_has_directory((*messages)[1]));
    EXPECT_EQ(store::message_header_path((*messages)[1]), "");
    EXPECT_EQ(store::file_board_path((*files)[1], "FHEADER.DAT"), "");

    // Written to the record file and loaded with the header scans on, such a
    // board opens nothing anywhere.
    messages->set_file_names("A:\\BBS\\MBOARD.BIN", "A:\\BBS\\MCHAIN.BIN", true);
    ASSERT_TRUE(messages->save().ok);
    // Taken after save(), so the record files just written do not count as changes.
    remember();
    auto loaded = std::make_unique<store::MessageBoardTree>();
    loaded->set_file_names("A:\\BBS\\MBOARD.BIN", "A:\\BBS\\MCHAIN.BIN", false);
    ASSERT_EQ(loaded->read_all_records(), store::kBoardCount);
    // The label comes back from the file as it was stored, not cleaned up; the refusal happens
    // where a path is built from it. The longest label here has 6 bytes, so the cut at 8 removes
    // nothing.
    EXPECT_EQ((*loaded)[1].label.view(), std::string_view(label).substr(0, 8));
    // The same value an empty header file gives: position 0 would mean that one record was found.
    EXPECT_EQ((*loaded)[1].last_position, -1);
    EXPECT_EQ(changes_outside({}), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace robustness
