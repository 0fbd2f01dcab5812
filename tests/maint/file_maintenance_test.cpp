// Compacting a file board: dropped entries, renumbered files, alias links in
// both directions and the index files, on generated homes.
#include "maint/file_maintenance.h"

#include <gtest/gtest.h>

#include "maint/board_list.h"
#include "maint_fixture.h"
#include "store/format.h"

namespace maint_testing {
namespace {

// The place of ARCH in the board tree, and also the alias_board value for links to its entries;
// OTHER1 and OTHER2 stand at 3 and 4.
constexpr int kBoard = 2;

// Each test writes entry headers, bodies and alias lists to the disk, calls start(), queues the
// keys for the boxes it expects, and only then calls maintain(), which runs to its end on those
// keys. The results are read back from the disk and from the screens shown. The order matters: a
// box that comes up during the run can only be answered by a key queued before it.
class Compaction : public MaintTest {
 protected:
  Compaction() {
    add_file_board(0, kBoard, "ARCH");
    add_file_board(0, 3, "OTHER1");
    add_file_board(0, 4, "OTHER2");
    save_boards();
  }
  // Loads the whole file board tree first, so the boards that alias links lead to have their
  // records too. A failed load ends only this helper; the calling test goes on to its own checks.
  void maintain() {
    maint::MaintenanceContext c = context();
    ASSERT_TRUE(maint::load_board_tree(c, store::BoardKind::file));
    maint::maintain_file_board(c, kBoard);
  }
  // A body with its own bytes, so that a test sees which file went where.
  void body(std::string_view label, int number, const char* extension = "BIN") {
    // The contents name the number at the time of writing: body("ARCH", 3, "TXT") gives
    // FILE0003.TXT holding "TXT 3 of ARCH", and the text still says 3 after a rename. A
    // string_view need not end in a null, hence the length passed to %.*s.
    write(store::format("FILE/%.*s/FILE%04d.%s", static_cast<int>(label.size()), label.data(),
                        number, extension),
          store::format("%s %d of %.*s", extension, number, static_cast<int>(label.size()),
                        label.data()));
  }
  std::string file(std::string_view name) { return read("FILE/ARCH/" + std::string(name)); }
  bool has(std::string_view name) { return exists("FILE/ARCH/" + std::string(name)); }
  void index_files() {
    for (const char* name : {"FILENAME.FDR", "ID.FDR", "COMMENT.FDR"})
      write("FILE/ARCH/" + std::string(name), "index");
  }
  static store::FileEntry with_comment(store::FileEntry e) {
    e.has_comment_file = 1;
    return e;
  }
  // Sets only the flag, leaving other flags as they are; the .ALS file that goes with it has to be
  // written by the test.
  static store::FileEntry with_aliases(store::FileEntry e) {
    e.entry_flags |= store::entry_flags::has_aliases;
    return e;
  }
  // Makes the alias side of a link only. The target needs with_aliases and a line in its .ALS file
  // for the link to hold in both directions.
  static store::FileEntry alias_of(store::FileEntry e, int board, int number) {
    e.alias_board = static_cast<std::int16_t>(board);
    e.alias_number = static_cast<std::int16_t>(number);
    return e;
  }
  // One 15-byte record of an .ALS file: the label padded to 8, a space, the number padded to 4, CR
  // and LF. The padding counts, since the tests compare whole files.
  static std::string alias_line(const char* label, int number) {
    return store::format("%-8s %-4d\r\n", label, number);
  }
};

// Entry 2 is erased and entry 4 has no body, so old 1, 3 and 5 become 1, 2 and 3. The stale body
// of 2 must give way to that of 3.
TEST_F(Compaction, FiveEntriesBecomeThreeWithTheirFiles) {
  const std::vector<store::FileEntry> entries = {entry("ONE.LZH"), entry("TWO.LZH", 1),
                                                 with_comment(entry("THREE.LZH")),
                                                 entry("LOST.LZH"), entry("FIVE.LZH")};
  write_entries("ARCH", entries);
  body("ARCH", 1);
  body("ARCH", 2);  // the erased entry's body, stale
  body("ARCH", 3);
  body("ARCH", 3, "TXT");
  body("ARCH", 5);
  index_files();
  const Files before = snapshot();
  start();
  keys("[RET] [RET]");  // the missing body, then 終了しました
  maintain();

  // The search for the closing message starts at the screen with the error, so the error has to
  // come first.
  int error = screen_showing("LOST.LZH     : 実体がありません");
  ASSERT_GE(error, 0);
  EXPECT_GE(screen_showing("終了しました", error), 0);
  int progress = screen_showing("ファイルヘッダ最適化");
  ASSERT_GE(progress, 0);
  EXPECT_EQ(kept_row(progress, 18, 12, 34), "+- ファイルヘッダ最適化"_sjis);

  EXPECT_EQ(entries_of("ARCH"),
            (std::vector<store::FileEntry>{entries[0], entries[2], entries[4]}));
  EXPECT_EQ(file("FHEADER.BAK"), before.at("FILE/ARCH/FHEADER.DAT"));
  EXPECT_EQ(file("FILE0001.BIN"), "BIN 1 of ARCH");
  EXPECT_EQ(file("FILE0002.BIN"), "BIN 3 of ARCH");
  EXPECT_EQ(file("FILE0002.TXT"), "TXT 3 of ARCH");
  EXPECT_EQ(file("FILE0003.BIN"), "BIN 5 of ARCH");
  // THREE's comment text went to number 2 with it; one left at 3 would now sit beside FIVE, which
  // has no comment.
  for (const char* gone : {"FILE0003.TXT", "FILE0005.BIN", "FILENAME.FDR", "ID.FDR", "COMMENT.FDR"})
    EXPECT_FALSE(has(gone)) << gone;
  EXPECT_EQ(records_->file_boards[kBoard].file_count, 3);
}

TEST_F(Compaction, CleanBoardKeepsItsFilesAndLosesTheIndexFiles) {
  const std::vector<store::FileEntry> entries = {entry("A.LZH"), with_comment(entry("B.LZH")),
                                                 with_comment(entry("C.LZH"))};
  write_entries("ARCH", entries);
  for (int n = 1; n <= 3; ++n) body("ARCH", n);
  body("ARCH", 3, "TXT");  // B.LZH's comment text is missing
  index_files();
  Files before = snapshot();
  start();
  keys("[RET] [RET]");
  maintain();
  EXPECT_TRUE(shown("B.LZH        : コメントファイルがありません"));
  EXPECT_TRUE(shown("終了しました"));
  std::vector<store::FileEntry> expected = entries;
  // A missing comment text clears the flag but keeps the entry, whereas a missing body drops it.
  expected[1].has_comment_file = 0;
  EXPECT_EQ(entries_of("ARCH"), expected);
  // Nothing renamed: only the header file and its backup differ.
  Files after = snapshot();
  EXPECT_EQ(after.at("FILE/ARCH/FHEADER.BAK"), before.at("FILE/ARCH/FHEADER.DAT"));
  for (const char* name : {"FILE/ARCH/FHEADER.DAT", "FILE/ARCH/FHEADER.BAK"}) {
    after.erase(name);
    before.erase(name);
  }
  // Taken out of the expected state only: an index file that survived the run would show up as a
  // difference.
  for (const char* name : {"FILENAME.FDR", "ID.FDR", "COMMENT.FDR"})
    before.erase("FILE/ARCH/" + std::string(name));
  EXPECT_EQ(differences(after, before), std::vector<std::string>{});
}

TEST_F(Compaction, EmptyHeaderFileIsNotFinished) {
  write_entries("ARCH", {});
  index_files();
  start();
  keys("[RET]");
  maintain();
  EXPECT_TRUE(shown("ファイルは一つも登録されていません"));
  EXPECT_FALSE(shown("終了しました"));
  EXPECT_EQ(file("FHEADER.DAT"), "");
  // The header is backed up even though the run then finds no entries.
  EXPECT_TRUE(has("FHEADER.BAK"));
  EXPECT_TRUE(has("ID.FDR"));  // the run failed: the index files stay
  EXPECT_EQ(backend_->pending(), 0u);
}

TEST_F(Compaction, AliasLinksToOtherBoardsFollowTheNewNumbers) {
  // 3, 6 and 8 are erased, so 7 becomes 5 and 9 becomes 6. Entry 7 has
  // aliases on OTHER1 and OTHER2; entry 9 is an alias of OTHER1's entry 1.
  std::vector<store::FileEntry> entries;
  for (int n = 1; n <= 9; ++n)
    entries.push_back(entry(store::format("F%d.LZH", n), n == 3 || n == 6 || n == 8));
  entries[6] = with_aliases(entries[6]);
  entries[8] = with_comment(alias_of(entries[8], 3, 1));
  write_entries("ARCH", entries);
  // Entry 9 gets no body: as an alias it stays without one, and no box reports it, so a single key
  // is enough.
  for (int n : {1, 2, 4, 5, 7}) body("ARCH", n);
  write("FILE/ARCH/FILE0007.ALS", alias_line("OTHER1", 4) + alias_line("OTHER2", 2));
  body("ARCH", 9, "TXT");
  write_entries("OTHER1", {with_aliases(entry("T.LZH")), entry("X"), entry("Y"),
                           alias_of(entry("F7.LZH"), kBoard, 7)});
  body("OTHER1", 1);
  // The OTHER2 line names an entry 5 that board does not have; it must come through unchanged.
  write("FILE/OTHER1/FILE0001.ALS", alias_line("ARCH", 9) + alias_line("OTHER2", 5));
  write_entries("OTHER2", {entry("Z"), alias_of(entry("F7.LZH"), kBoard, 7)});
  start();
  keys("[RET]");
  maintain();
  ASSERT_TRUE(shown("終了しました"));

  const std::vector<store::FileEntry> now = entries_of("ARCH");
  ASSERT_EQ(now.size(), 6u);
  EXPECT_EQ(now[4].file_name.view(), "F7.LZH");
  // The list moves with its entry, but its lines name places on other boards, so its bytes stay
  // the same.
  EXPECT_EQ(file("FILE0005.ALS"), alias_line("OTHER1", 4) + alias_line("OTHER2", 2));
  EXPECT_FALSE(has("FILE0007.ALS"));
  EXPECT_EQ(entries_of("OTHER1")[3].alias_number, 5);
  EXPECT_EQ(entries_of("OTHER2")[1].alias_number, 5);
  EXPECT_EQ(entries_of("OTHER1")[3].alias_board, kBoard);
  // The alias entry: its target lists it under 6, its comment text moved along.
  EXPECT_EQ(now[5], entries[8]);
  // The line for 9 is gone and the one for 6 stands last, so the order of the lines is checked
  // too.
  EXPECT_EQ(read("FILE/OTHER1/FILE0001.ALS"), alias_line("OTHER2", 5) + alias_line("ARCH", 6));
  EXPECT_EQ(file("FILE0006.TXT"), "TXT 9 of ARCH");
  EXPECT_FALSE(has("FILE0009.TXT"));
}

TEST_F(Compaction, AliasesWithinTheBoardAreSettledThroughTheNewNumbers) {
  // 1 and 3 are erased. 4 is an alias of 6, which comes after it; 5 is an
  // alias of 2, which comes before it. New numbers: 2 -> 1, 4 -> 2, 5 -> 3, 6 -> 4.
  std::vector<store::FileEntry> entries = {entry("GONE1", 1),
                                           with_aliases(entry("T2.LZH")),
                                           entry("GONE3", 1),
                                           alias_of(entry("A4.LZH"), kBoard, 6),
                                           alias_of(entry("A5.LZH"), kBoard, 2),
                                           with_aliases(entry("T6.LZH"))};
  write_entries("ARCH", entries);
  body("ARCH", 2);
  body("ARCH", 6);
  write("FILE/ARCH/FILE0002.ALS", alias_line("ARCH", 5));
  write("FILE/ARCH/FILE0006.ALS", alias_line("ARCH", 4));
  start();
  keys("[RET]");
  maintain();
  ASSERT_TRUE(shown("終了しました"));
  const std::vector<store::FileEntry> now = entries_of("ARCH");
  ASSERT_EQ(now.size(), 4u);
  EXPECT_EQ(now[0].file_name.view(), "T2.LZH");
  EXPECT_EQ(now[1].alias_number, 4);  // A4 stands for T6, now 4
  EXPECT_EQ(now[2].alias_number, 1);  // A5 stands for T2, now 1
  // The list moved from 2 to 1 and its line changed from 5 to 3, the new number of A5.
  EXPECT_EQ(file("FILE0001.ALS"), alias_line("ARCH", 3));
  EXPECT_EQ(file("FILE0004.ALS"), alias_line("ARCH", 2));
  EXPECT_EQ(file("FILE0001.BIN"), "BIN 2 of ARCH");
  EXPECT_EQ(file("FILE0004.BIN"), "BIN 6 of ARCH");
}

// Alias links that cannot be followed all the way: none of them is a reason to
// stop, so the run finishes and the index files go.
TEST_F(Compaction, AliasLinksThatLeadNowhereDoNotStopTheRun) {
  struct Case {
    const char* what;
    std::vector<store::FileEntry> entries;
    std::vector<int> kept;  // old numbers, in the new order
  };
  const std::vector<Case> cases = {
      {"an alias keeping its number, its target on this board erased",
       {alias_of(entry("A1.LZH"), kBoard, 2), entry("T2.LZH", 1)},
       {1}},
      {"an alias moving to 1, the alias list of its target a directory",
       {entry("GONE", 1), alias_of(entry("A2.LZH"), 3, 3)},
       {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both cases share one drive, so the headers and index files are written anew for each; the
    // run before has removed the index files.
    write_entries("ARCH", c.entries);
    write_entries("OTHER1", {entry("X"), entry("Y"), with_aliases(entry("T3.LZH"))});
    // A directory under the list's name cannot be opened as a file for writing, so the second case
    // cannot update its target's list.
    tree_.make_directory("A/FILE/OTHER1/FILE0003.ALS");
    index_files();
    start();
    keys("[RET]");
    maintain();
    EXPECT_TRUE(shown("終了しました"));
    EXPECT_FALSE(shown("エイリアス関連"));
    std::vector<store::FileEntry> expected;
    // Old numbers count from 1: kept {2} picks entries[1]. The entries are expected unchanged, so
    // A1 still points at 2 although its target is gone.
    for (int old : c.kept) expected.push_back(c.entries[old - 1]);
    EXPECT_EQ(entries_of("ARCH"), expected);
    EXPECT_FALSE(has("ID.FDR"));
  }
}

}  // namespace
}  // namespace maint_testing
