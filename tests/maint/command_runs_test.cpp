// KZM prune and KZM compact on the command line, on a generated home: a dry
// run changes no byte and no time stamp, and what it reports is what the real
// run then does, down to thread links, live counts, renames and re-pointed
// aliases. A locked home and an unfinished run are refused with exit code 3,
// a run that fails part-way ends with 4.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>

#include "maint/engine/maintenance_journal.h"
#include "maint/kzm_process.h"
#include "maint_fixture.h"
#include "platform/encoding.h"
#include "platform/home_lock.h"
#include "platform/open_watch.h"
#include "store/file_entry.h"
#include "store/format.h"
#include "store/message_header.h"
#include "store/user_records.h"
#include "support/temp_tree.h"
#include "tools/kzgen/generator.h"

namespace {

namespace fs = std::filesystem;
using maint_testing::MaintTest;
using testing_support::KzmRun;
using testing_support::read_host_file;
using testing_support::run_kzm;

// Decodes consecutive records of Size bytes. An incomplete record at the end is left out, and a
// text shorter than one record gives an empty vector.
template <class Record, std::size_t Size>
std::vector<Record> records_of(const std::string& bytes) {
  std::vector<Record> records;
  // Adding Size on the left, not subtracting it from the unsigned size, keeps a short text from
  // wrapping round to a huge bound.
  for (std::size_t at = 0; at + Size <= bytes.size(); at += Size)
    store::decode_record(std::span<const std::uint8_t>(
                             reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, Size),
                         records.emplace_back());
  return records;
}

std::vector<store::MessageHeader> headers_in(const std::string& bytes) {
  return records_of<store::MessageHeader, store::kMessageHeaderSize>(bytes);
}

std::vector<store::FileEntry> entries_in(const std::string& bytes) {
  return records_of<store::FileEntry, store::kFileEntrySize>(bytes);
}

// The integers of every match of the pattern's groups, match by match.
std::vector<std::vector<int>> numbers_matching(const std::string& text,
                                               const std::string& pattern) {
  std::vector<std::vector<int>> found;
  // The pattern needs a named object because a regex iterator keeps a pointer to it; a temporary
  // would be gone while the loop still runs.
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
       ++it) {
    std::vector<int>& row = found.emplace_back();
    // Group 0 is the whole match and is skipped. The groups must capture integers, as std::stoi
    // throws on other text.
    for (std::size_t g = 1; g < it->size(); ++g) row.push_back(std::stoi((*it)[g].str()));
  }
  return found;
}

// Returns the first value under the key. The closing quote in the pattern keeps "removed" from
// matching "removed_first". An absent key gives -999, which fails the comparisons made here
// instead of passing as 0.
int number_after(const std::string& json, const std::string& key) {
  const auto found = numbers_matching(json, "\"" + key + "\":(-?\\d+)");
  return found.empty() ? -999 : found.front().front();
}

class CommandRuns : public MaintTest {
 protected:
  CommandRuns() {
    kzgen::Settings settings;
    settings.output_directory = tree_.path("gen");
    settings.messages = 40;
    settings.text_bytes = 30000;
    settings.users = 12;
    settings.files = 12;
    summary_ = kzgen::generate_home(settings);
    restore();
  }

  // Drive A as kzgen made it.
  void restore() {
    // Removing A first matters: a recursive copy onto an existing directory would merge with it
    // and leave files that the generator did not make.
    fs::remove_all(tree_.path("A"));
    fs::copy(tree_.path("gen/A"), tree_.path("A"), fs::copy_options::recursive);
  }

  // Turns a DOS path into the host's. The first three characters, drive and root, are dropped, so
  // A:\FILE\FILE003\FHEADER.DAT becomes FILE/FILE003/FHEADER.DAT under the tree's A directory. It
  // suits absolute paths on drive A.
  std::string host_path(const std::string& dos) const {
    std::string path = tree_.path("A") + "/" + dos.substr(3);
    for (char& c : path)
      if (c == '\\') c = '/';
    return path;
  }

  KzmRun kzm(const std::string& arguments) const {
    return run_kzm(arguments, tree_.path("A/BBS"), tree_.path("A"), tree_.root());
  }

  // Picks the first placed board of the wanted kind with more than 10 messages, so that removing 9
  // leaves some to compare. A board counts as wrapped when its last number is below its first.
  const kzgen::MessageBoardSummary& message_board(bool one_line, bool wrapped) const {
    for (const auto& board : summary_.message_boards)
      if (board.placed && board.count > 10 && board.one_line == one_line &&
          (board.last_number < board.first_number) == wrapped)
        return board;
    // Records the failure without ending the test, since a function that returns a reference
    // cannot use ASSERT; the first board is returned to keep the reference valid.
    ADD_FAILURE() << "no such board in the generated home";
    return summary_.message_boards.front();
  }

  std::string header_file(int board) const {
    return read(store::format("MESS/MESS%03d/MHEADER.DAT", board));
  }

  // Every file of drive A with its bytes and modification time, and the
  // directories with theirs.
  std::map<std::string, std::string> stamped() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(tree_.path("A"))) {
      const std::string path = entry.path().string();
      struct stat st {};
      stat(path.c_str(), &st);
      // Directories are entered with their time alone, which shows a temporary file that was made
      // and deleted during a run.
      files[path] = (entry.is_regular_file() ? read_host_file(path) : "<dir>") +
                    std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    }
    return files;
  }

  std::vector<int> file_boards() const {
    std::vector<int> boards;
    for (const auto& board : summary_.file_boards)
      if (board.placed) boards.push_back(board.place);
    return boards;
  }

  // The last entry of the last of the boards that renumbers claims an alias
  // list it has not, so that its compaction fails at its rename: the label
  // of that board, or "" when none of them renumbers.
  std::string fail_part_way(const std::vector<int>& boards) {
    std::string board;
    std::vector<store::FileEntry> entries;
    for (auto place = boards.rbegin(); place != boards.rend() && board.empty(); ++place) {
      const std::string dir = store::format("FILE/FILE%03d/", *place);
      entries = entries_in(read(dir + "FHEADER.DAT"));
      bool renumbers = false;
      for (const store::FileEntry& e : entries) renumbers = renumbers || e.erased != 0;
      if (renumbers && entries.back().alias_board == 0 && entries.back().erased == 0 &&
          !exists(dir + store::format("FILE%04d.ALS", static_cast<int>(entries.size()))))
        board = store::format("FILE%03d", *place);
    }
    if (board.empty()) return board;
    entries.back().entry_flags |= store::entry_flags::has_aliases;
    std::string bytes;
    for (const store::FileEntry& e : entries) {
      std::array<std::uint8_t, store::kFileEntrySize> record{};
      store::encode_record(e, record);
      bytes.append(reinterpret_cast<const char*>(record.data()), record.size());
    }
    write("FILE/" + board + "/FHEADER.DAT", bytes);
    return board;
  }

  kzgen::HomeSummary summary_;
};

TEST_F(CommandRuns, ADryRunOnAReadOnlyHomeChangesNothingAndForetellsTheRun) {
  const kzgen::MessageBoardSummary& board = message_board(false, false);
  const std::string prune = store::format("prune %d --remove 9", board.place);
  // Read-only for every user but the superuser; the bytes and times are
  // compared either way.
  const auto read_only = [&](bool on) {
    // Takes away or gives back the owner's and group's write bits on what lies below A. This
    // leaves the modification times alone, so it does not blur the comparison.
    for (const auto& entry : fs::recursive_directory_iterator(tree_.path("A")))
      fs::permissions(entry.path(), fs::perms::owner_write | fs::perms::group_write,
                      on ? fs::perm_options::remove : fs::perm_options::add);
  };
  read_only(true);
  const auto before = stamped();
  const KzmRun dry_prune = kzm(prune + " --dry-run --json");
  const KzmRun dry_compact = kzm("compact --all --dry-run --json");
  const KzmRun dry_text = kzm("compact --all --dry-run");
  EXPECT_EQ(stamped(), before);
  // The real prune and compaction below need to write, so the bits are given back once the dry
  // runs have been compared.
  read_only(false);
  ASSERT_EQ(dry_prune.code, 0) << dry_prune.err;
  ASSERT_EQ(dry_compact.code, 0) << dry_compact.err;
  EXPECT_EQ(dry_text.code, 0) << dry_text.err;

  // The prune as it was foretold.
  const Files old = snapshot();
  const std::string users_path = "BBS/ID.DAT";
  ASSERT_EQ(kzm(prune).code, 0);
  const std::string header_dir = store::format("MESS/MESS%03d/", board.place);
  const auto was = headers_in(old.at(header_dir + "MHEADER.DAT"));
  const auto now = headers_in(header_file(board.place));
  const int removed = number_after(dry_prune.out, "removed");
  ASSERT_EQ(removed, 9);
  ASSERT_EQ(was.size(), now.size() + removed);
  EXPECT_EQ(number_after(dry_prune.out, "new_first_number"), now.front().message_number);
  EXPECT_EQ(number_after(dry_prune.out, "new_last_number"), now.back().message_number);
  // Index 9 of the old headers is the tenth message, the first one kept after removing nine. The
  // text is cut where its body began.
  EXPECT_EQ(number_after(dry_prune.out, "cut_offset"), was[removed].text_offset);
  int links = 0, counts = 0;
  for (std::size_t p = 0; p < now.size(); ++p) {
    // Pairs a kept message with its old self: the header now at 0 was at 9 before, the one at 1
    // was at 10.
    const store::MessageHeader& a = was[p + removed];
    const store::MessageHeader& b = now[p];
    // Adds one per message, not per field, so a header whose root and back link both changed
    // counts once. The live counts below are tallied the same way.
    links += a.thread_root != b.thread_root || a.back_link != b.back_link;
    counts += a.live_10 != b.live_10 || a.live_100 != b.live_100 || a.live_1000 != b.live_1000;
  }
  EXPECT_EQ(number_after(dry_prune.out, "thread_links_changed"), links);
  EXPECT_EQ(number_after(dry_prune.out, "live_counts_changed"), counts);
  // Every user whose pointer changed, with the pointer before and after.
  start();
  std::vector<std::vector<int>> changed;
  {
    store::UserRecordStore& users = records_->users;
    const std::string old_users = old.at(users_path);
    // Writes the old user file beside the live one under another name, so that both can be read
    // through the same record class and the pointers compared as the program understands them.
    tree_.write_file("A/BBS/OLDID.DAT", old_users);
    store::UserRecordStore then;
    then.configure("A:\\BBS\\OLDID.DAT", "ZOAN", "GUEST", "SYSOP");
    store::UserRecord a(then), b(users);
    for (int u = 0; u < a.count(); ++u) {
      // A record that cannot be read in either file has no pair of pointers to compare and is
      // passed over.
      if (a.read(u) != 0 || b.read(u) != 0) continue;
      if (a.read_pointer(board.place) != b.read_pointer(board.place))
        changed.push_back({u, a.read_pointer(board.place), b.read_pointer(board.place)});
    }
  }
  EXPECT_FALSE(changed.empty());
  EXPECT_EQ(numbers_matching(dry_prune.out,
                             "\\{\"user\":(\\d+),\"before\":(-?\\d+),\"after\":(-?\\d+),"
                             "\"id\":\"ZOAN\\d{4}\"\\}"),
            changed);

  // The compaction as it was foretold: renames, new numbers, re-pointed aliases.
  const Files unchanged = snapshot();
  ASSERT_EQ(kzm("compact --all").code, 0);
  // Both values must be quoted strings, which keeps the alias objects out, as their "from" and
  // "to" are numbers.
  const std::regex rename("\\{\"from\":\"([^\"]+)\",\"to\":\"([^\"]+)\"\\}");
  int renames = 0;
  for (auto it = std::sregex_iterator(dry_compact.out.begin(), dry_compact.out.end(), rename);
       it != std::sregex_iterator(); ++it, ++renames) {
    std::string from = (*it)[1].str(), to = (*it)[2].str();
    // Undoes the JSON escaping: the pattern matches two backslashes and puts one in their place.
    // Without it the path would match no key of the snapshot.
    from = std::regex_replace(from, std::regex("\\\\\\\\"), "\\");
    to = std::regex_replace(to, std::regex("\\\\\\\\"), "\\");
    const std::string relative_from = fs::relative(host_path(from), tree_.path("A")).string();
    ASSERT_TRUE(unchanged.contains(relative_from)) << from;
    // The new name is compared with the old bytes from the snapshot, so the check still holds when
    // one rename's source is another's target.
    EXPECT_EQ(read_host_file(host_path(to)), unchanged.at(relative_from)) << from << " -> " << to;
  }
  EXPECT_GT(renames, 0);
  int alias_lines = 0;
  for (int place : file_boards()) {
    const std::string dir = store::format("FILE/FILE%03d/", place);
    if (!unchanged.contains(dir + "FHEADER.DAT")) continue;
    const auto old_entries = entries_in(unchanged.at(dir + "FHEADER.DAT"));
    const auto new_entries = entries_in(read(dir + "FHEADER.DAT"));
    const std::string board_json =
        store::format("{\"board\":%d,\"label\":\"FILE%03d\"", place, place);
    const std::size_t at = dry_compact.out.find(board_json);
    ASSERT_NE(at, std::string::npos) << board_json;
    // Cuts the report down to this board's part, which ends at its "messages" key, so that the
    // entries of other boards are not matched against these headers.
    const std::string part =
        dry_compact.out.substr(at, dry_compact.out.find("\"messages\"", at) - at);
    for (const auto& row :
         numbers_matching(part, "\\{\"old\":(\\d+),\"file_name\":\"[^\"]*\",\"new\":(\\d+)")) {
      ASSERT_LE(row[1], static_cast<int>(new_entries.size()));
      // Entry numbers start at 1 and the vectors at 0: a report of old 5 and new 4 compares
      // old_entries[4] with new_entries[3]. The file name shows that it is the same entry.
      EXPECT_EQ(new_entries[row[1] - 1].file_name, old_entries[row[0] - 1].file_name)
          << place << ": " << row[0] << " -> " << row[1];
    }
    // Each moved alias line names the alias's new number in the list it is in.
    const std::regex line("\\{\"list\":\"([^\"]+)\",\"from\":(\\d+),\"to\":(\\d+)\\}");
    for (auto it = std::sregex_iterator(part.begin(), part.end(), line);
         it != std::sregex_iterator(); ++it, ++alias_lines) {
      const std::string list = std::regex_replace((*it)[1].str(), std::regex("\\\\\\\\"), "\\");
      // An alias line pads the number to four columns and ends with CR LF. Board 3 with number 7
      // gives "FILE003", two blanks, "7" and three blanks, so the padding keeps 7 from matching
      // 71.
      const std::string moved =
          store::format("FILE%03d  %-4d\r\n", place, std::stoi((*it)[3].str()));
      EXPECT_NE(read_host_file(host_path(list)).find(moved), std::string::npos)
          << list << " lacks " << moved;
    }
  }
  // Ensures that the generated home really had alias lines to move; otherwise the loop could pass
  // without checking one.
  EXPECT_GT(alias_lines, 0);
  // These objects name their own board, so the whole report is searched at once. The row holds
  // board, entry number, old and new target, and the entry on disk must now carry the new target.
  for (const auto& row : numbers_matching(dry_compact.out,
                                          "\\{\"board\":(\\d+),\"label\":\"[^\"]*\",\"number\":("
                                          "\\d+),\"from\":(\\d+),\"to\":(\\d+)\\}")) {
    const auto entries = entries_in(read(store::format("FILE/FILE%03d/FHEADER.DAT", row[0])));
    ASSERT_LE(row[1], static_cast<int>(entries.size()));
    EXPECT_EQ(entries[row[1] - 1].alias_number, row[3]) << row[0] << "/" << row[1];
  }
}

TEST_F(CommandRuns, ALockedHomeOrAnUnfinishedRunIsRefusedWithExitCodeThree) {
  const Files before = snapshot();
  {
    // The inner block releases the lock before the second half, where a refusal has to come from
    // the journal and not from the lock.
    auto lock = platform::lock_home(tree_.path("A/BBS"));
    ASSERT_TRUE(std::holds_alternative<platform::HomeLock>(lock));
    for (const char* arguments :
         {"prune 3 --keep 1", "compact --all", "prune 3 --keep 1 --dry-run"})
      EXPECT_EQ(kzm(arguments).code, 3) << arguments;
  }
  // A run that never finished.
  maint::RunJournal journal("A:\\BBS");
  // The file is put on the journal's list before begin writes the journal. No step follows, which
  // leaves the home as an interrupted run would.
  journal.keep("A:\\FILE\\FILE003\\FHEADER.DAT", maint::KeepAs::copy);
  ASSERT_TRUE(journal.begin(store::JournalBoardKind::file, 3, store::JournalOperation::compaction));
  const Files journaled = snapshot(true);
  // The journal belongs to a compaction of file board 3, yet pruning a message board and a dry run
  // over all boards are refused as well.
  for (const char* arguments :
       {"prune 3 --keep 1", "compact 3", "compact --all --dry-run --json"}) {
    const KzmRun run = kzm(arguments);
    EXPECT_EQ(run.code, 3) << arguments;
    EXPECT_NE(run.err.find("KZM: "), std::string::npos) << run.err;
  }
  // With true the snapshot includes the journal's own files, which the refused runs must leave as
  // they are. Without it they are left out, so the second comparison can use the state from before
  // the journal began.
  EXPECT_EQ(snapshot(true), journaled);
  EXPECT_EQ(snapshot(), before);
}

// Another process that opens one of the run's files while it runs (after the
// look for holders at its start) stops the run before it commits, naming the
// process; the run is then taken back.
TEST_F(CommandRuns, AFileOpenedByAnotherProcessDuringTheRunStopsIt) {
  if (!platform::OpenWatch().active()) GTEST_SKIP() << "the kernel grants no watch of opens here";
  const Files before = snapshot();
  const std::string header =
      store::format("A:\\FILE\\FILE%03d\\FHEADER.DAT", file_boards().front());
  maint::RunJournal journal("A:\\BBS");
  journal.keep(header, maint::KeepAs::copy);
  ASSERT_TRUE(journal.begin(store::JournalBoardKind::file, file_boards().front(),
                            store::JournalOperation::compaction));
  std::ofstream(host_path(header), std::ios::binary | std::ios::trunc) << "half written";
  int reader_pid = 0;
  {
    const testing_support::FileHolder reader(host_path(header));
    reader_pid = reader.pid();
    EXPECT_FALSE(journal.finish());
  }
  EXPECT_NE(
      journal.problem().find(store::format("を実行中に maint_tests (%d) が開きました", reader_pid)),
      std::string::npos)
      << journal.problem();
  EXPECT_TRUE(journal.take_back()) << journal.problem();
  EXPECT_EQ(differences(snapshot(), before), std::vector<std::string>{});
}

// A run that fails after its first change ends with exit code 4 and leaves
// its journal, which refuses the next run with 3 until the files are put
// back; the dry run foresees the failure and is refused with 3.
// A run that fails part-way takes itself back and ends with exit code 4.
TEST_F(CommandRuns, ARunThatFailsPartWayEndsWithExitCodeFour) {
  const std::string board = fail_part_way(file_boards());
  ASSERT_FALSE(board.empty());

  const Files before = snapshot(true), unjournaled = snapshot();
  const KzmRun dry = kzm("compact " + board + " --dry-run");
  EXPECT_EQ(dry.code, 3) << dry.err;
  EXPECT_EQ(snapshot(true), before);
  const KzmRun run = kzm("compact " + board + " --json");
  EXPECT_EQ(run.code, 4) << run.err;
  EXPECT_NE(run.out.find("\"result\":\"failed\""), std::string::npos) << run.out;
  EXPECT_NE(run.err.find(".ALS"), std::string::npos) << run.err;
  // The run took itself back: the home is as it was, and no journal stands.
  EXPECT_NE(run.err.find(platform::sjis_to_utf8("を実行前の状態に戻しました")), std::string::npos)
      << run.err;
  EXPECT_EQ(snapshot(true), unjournaled);
  EXPECT_EQ(kzm("compact " + board).code, 4);
  EXPECT_EQ(snapshot(true), unjournaled);
}

// "compact --all" is one run: one undo gives back every board it changed,
// and the undo record of the run before it is gone only once it changed one.
// Boards whose aliases cross: a later board's compaction rewrites alias
// lists that an earlier board of the same command renamed, and re-points
// entries of boards compacted before it or after it. The command leaves what
// the boards' compactions one by one leave, the one undo still gives every
// file back, and so does a failure of its last board.
TEST_F(CommandRuns, CompactAllWithCrossingAliasesIsUndoneWhole) {
  kzgen::Settings settings;
  settings.output_directory = tree_.path("crossing");
  settings.boards = 6;
  settings.files = 100;
  settings.messages = 10;
  settings.text_bytes = 10000;
  settings.users = 10;
  const kzgen::HomeSummary crossing = kzgen::generate_home(settings);
  auto start_over = [&] {
    fs::remove_all(tree_.path("A"));
    fs::copy(tree_.path("crossing/A"), tree_.path("A"), fs::copy_options::recursive);
  };
  start_over();
  // The boards in the order of the list, which --all takes.
  std::vector<int> boards;
  for (const std::vector<int>& board : numbers_matching(kzm("list").out, "\\[FILE(\\d+)\\]"))
    boards.push_back(board.front());
  ASSERT_GE(boards.size(), 4u);
  const Files before = snapshot();
  for (int board : boards) ASSERT_EQ(kzm(store::format("compact %d", board)).code, 0);
  const Files one_by_one = snapshot();
  start_over();
  ASSERT_EQ(kzm("compact --all").code, 0);
  EXPECT_EQ(differences(snapshot(), one_by_one), std::vector<std::string>{});
  ASSERT_EQ(kzm("undo").code, 0);
  EXPECT_EQ(differences(snapshot(), before), std::vector<std::string>{});

  ASSERT_FALSE(fail_part_way(boards).empty());
  const Files failing = snapshot(true);
  EXPECT_EQ(kzm("compact --all").code, 4);
  EXPECT_EQ(differences(snapshot(true), failing), std::vector<std::string>{});
}

TEST_F(CommandRuns, CompactAllIsOneRunThatOneUndoGivesBack) {
  const Files before = snapshot();
  const KzmRun run = kzm("compact --all");
  ASSERT_EQ(run.code, 0) << run.err;
  ASSERT_NE(snapshot(), before);
  const KzmRun undo = kzm("undo");
  EXPECT_EQ(undo.code, 0) << undo.err;
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(kzm("undo").code, 3);  // nothing left to undo
}

// "prune --all" leaves what one prune per board leaves, skips a board it
// must refuse while the others are pruned, ends with the worst code, and is
// one run that one undo gives back.
TEST_F(CommandRuns, PruneAllIsEveryBoardsPruneInOneRun) {
  std::vector<std::string> boards;
  for (const auto& board : summary_.message_boards)
    if (board.placed && board.count > 5) boards.push_back(store::format("MESS%03d", board.place));
  ASSERT_GE(boards.size(), 3u);
  const Files before = snapshot();
  auto one_by_one = [&](const std::string& skipped) {
    for (const std::string& board : boards) {
      if (board == skipped) continue;
      EXPECT_EQ(kzm("prune " + board + " --keep 5").code, 0) << board;
    }
    const Files after = snapshot();
    restore();
    return after;
  };
  const Files every_board = one_by_one(""), but_one = one_by_one(boards[1]);

  const KzmRun run = kzm("prune --all --keep 5 --json");
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(number_after(run.out, "boards_pruned"), static_cast<int>(boards.size())) << run.out;
  EXPECT_EQ(differences(snapshot(), every_board), std::vector<std::string>{});
  EXPECT_EQ(kzm("undo").code, 0);
  EXPECT_EQ(snapshot(), before);

  // A board whose header file cannot be read is refused; the others are done.
  const std::string headers = tree_.path("A/MESS/" + boards[1] + "/MHEADER.DAT");
  fs::rename(headers, headers + ".away");
  fs::create_directory(headers);
  const KzmRun partly = kzm("prune --all --keep 5");
  EXPECT_EQ(partly.code, 3) << partly.err;
  EXPECT_NE(partly.err.find(boards[1]), std::string::npos) << partly.err;
  fs::remove(headers);
  fs::rename(headers + ".away", headers);
  EXPECT_EQ(differences(snapshot(), but_one), std::vector<std::string>{});
  EXPECT_EQ(kzm("undo").code, 0);
  EXPECT_EQ(snapshot(), before);
}

// "KZM run" with a policy leaves the bytes of the same single commands, in
// one run that one undo gives back; its dry run changes nothing; a policy
// with a wrong line does nothing.
TEST_F(CommandRuns, APolicyRunIsItsCommandsInOneRun) {
  ASSERT_EQ(kzm("prune --all --keep 5").code, 0);
  ASSERT_EQ(kzm("compact --all").code, 0);
  const Files by_commands = snapshot();
  restore();

  write("BBS/KZM.INI", "[default]\nkeep = 5\ncompact = yes\n");
  const Files with_policy = snapshot(true);
  const KzmRun dry = kzm("run --dry-run");
  EXPECT_EQ(dry.code, 0) << dry.err;
  EXPECT_EQ(snapshot(true), with_policy);
  const KzmRun run = kzm("run --json");
  ASSERT_EQ(run.code, 0) << run.err;
  Files expected = by_commands;
  expected["BBS/KZM.INI"] = read("BBS/KZM.INI");
  EXPECT_EQ(differences(snapshot(), expected), std::vector<std::string>{});
  EXPECT_EQ(kzm("undo").code, 0);
  EXPECT_EQ(snapshot(), with_policy);

  write("BBS/KZM.INI", "[default]\nkeep = 5\n[board NOSUCH]\ncompact = maybe\n");
  const Files refused = snapshot(true);
  const KzmRun wrong = kzm("run");
  EXPECT_EQ(wrong.code, 2);
  EXPECT_NE(wrong.err.find(platform::sjis_to_utf8("3 行目")), std::string::npos) << wrong.err;
  EXPECT_NE(wrong.err.find(platform::sjis_to_utf8("4 行目")), std::string::npos) << wrong.err;
  EXPECT_EQ(snapshot(true), refused);
}

// The undo history: each undo gives back one command more, newest first,
// while no file it would put back has changed since; "KZM history" lists
// them; the home's setting bounds how many stand.
TEST_F(CommandRuns, UndoGoesBackOneCommandAtATime) {
  const Files before = snapshot();
  ASSERT_EQ(kzm("prune --all --keep 5").code, 0);
  const Files pruned = snapshot();
  ASSERT_EQ(kzm("compact --all").code, 0);
  const KzmRun history = kzm("history --json");
  EXPECT_EQ(history.code, 0);
  EXPECT_EQ(numbers_matching(history.out, "\"position\":(\\d+)").size(), 2u) << history.out;

  // A file of the older run changed after it: the newer undo goes, the
  // older one names the file and does nothing.
  ASSERT_EQ(kzm("undo").code, 0);
  EXPECT_EQ(snapshot(), pruned);
  const std::string id_dat = read("BBS/ID.DAT");
  const fs::file_time_type id_time = fs::last_write_time(tree_.path("A/BBS/ID.DAT"));
  write("BBS/ID.DAT", id_dat + std::string(store::kUserRecordSize, '\0'));
  const Files changed = snapshot(true);
  const KzmRun refused = kzm("undo");
  EXPECT_EQ(refused.code, 3);
  EXPECT_NE(refused.err.find("ID.DAT"), std::string::npos) << refused.err;
  EXPECT_EQ(snapshot(true), changed);
  write("BBS/ID.DAT", id_dat);
  fs::last_write_time(tree_.path("A/BBS/ID.DAT"), id_time);
  ASSERT_EQ(kzm("undo").code, 0);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(kzm("undo").code, 3);  // nothing older

  // A last journal that cannot be trusted goes aside with its own kept
  // copies only: the run before it can still be given back.
  ASSERT_EQ(kzm("prune --all --keep 5").code, 0);
  ASSERT_EQ(kzm("compact --all").code, 0);
  write("BBS/KZM.JNL", "not a journal");
  EXPECT_EQ(kzm("compact --all").code, 3);
  EXPECT_TRUE(exists("BBS/KZMKEEP.BAD"));
  ASSERT_EQ(kzm("undo").code, 0);
  for (const auto& [path, bytes] : before) {
    if (!path.starts_with("MESS/") && path != "BBS/ID.DAT") continue;
    EXPECT_EQ(read(path), bytes) << path;
  }
  restore();

  // One record only: the run before the last is gone.
  write("BBS/KZM.INI", "[history]\nrecords = 1\n");
  ASSERT_EQ(kzm("prune --all --keep 5").code, 0);
  ASSERT_EQ(kzm("compact --all").code, 0);
  ASSERT_EQ(kzm("undo").code, 0);
  EXPECT_EQ(kzm("undo").code, 3);
  EXPECT_FALSE(exists("BBS/KZMH01.JNL"));
}

}  // namespace
