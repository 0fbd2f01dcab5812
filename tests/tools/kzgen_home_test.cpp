// Homes written by kzgen, read back with the store's own code: the scans give
// the generated ranges and counts, every link between records holds, and the
// same settings always give the same bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "platform/file.h"
#include "platform/pc98_disk.h"
#include "store/board_directory.h"
#include "store/channel_record.h"
#include "store/file_board_store.h"
#include "store/message_board_store.h"
#include "store/system_record.h"
#include "store/user_records.h"
#include "support/pc98_image.h"
#include "support/temp_tree.h"
#include "tools/kzgen/generator.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScopedDrives;
using testing_support::TempTree;

// Generates homes in temporary directories and compares what the store's code reads from them with
// the summary that the generator returns. check_home() is the centre: it maps drive A to the
// generated root, loads the records and both trees, and passes them to the helpers for links,
// messages, file entries and users. The mapping has to come first, because the store is given DOS
// paths on A:. Other tests look for special cases in the summary, compare whole directory trees
// byte by byte, and make sure that existing files are left alone.
bool exists(const std::string& dos_path) {
  return platform::modification_time(dos_path).has_value();
}

// Both trees as the maintenance program loads them, header scans on.
struct LoadedTrees {
  // File names and scan functions must be in place before load(), which uses both. The results are
  // kept so that the caller can check them.
  LoadedTrees() {
    messages.set_file_names("A:\\BBS\\MBOARD.BIN", "A:\\BBS\\MCHAIN.BIN", false);
    messages.set_scan(store::scan_message_headers);
    files.set_file_names("A:\\BBS\\FBOARD.BIN", "A:\\BBS\\FCHAIN.BIN", false);
    files.set_scan(store::scan_file_entries);
    message_result = messages.load();
    file_result = files.load();
  }
  store::MessageBoardTree messages;
  store::FileBoardTree files;
  store::BoardTreeResult message_result, file_result;
};

// The order of the list matters: the second tree is expected to lie inside the first. A positive
// child position shows that the parent also lists the tree, so the link holds in both directions.
void check_tree_links(const store::BoardTree& tree, const std::vector<int>& trees) {
  for (int t : trees) {
    EXPECT_TRUE(tree.record(t).is_tree) << t;
    EXPECT_GT(tree.child_position(tree.record(t).parent, t), 0) << t;
  }
  if (trees.size() >= 2) {
    EXPECT_EQ(tree.record(trees[1]).parent, trees[0]);  // nested
  }
}

// A failed ASSERT leaves only this helper, not the test, so check_home() still goes on to the next
// board. The trace names the board in every failure message.
void check_message_board(store::MessageBoardRecord& board,
                         const kzgen::MessageBoardSummary& summary) {
  SCOPED_TRACE("message board " + std::to_string(summary.place));
  EXPECT_EQ(board.first_number, summary.first_number);
  EXPECT_EQ(board.last_number, summary.last_number);
  EXPECT_EQ(board.message_count(), summary.count);
  // Positions count from 0, so an empty board has -1 here.
  EXPECT_EQ(board.last_position, summary.count - 1);
  EXPECT_EQ(board.one_line != 0, summary.one_line);

  platform::File* headers = store::open_header_file(board);
  ASSERT_NE(headers, nullptr);
  std::vector<store::MessageHeader> h(static_cast<std::size_t>(summary.count));
  for (std::size_t p = 0; p < h.size(); ++p)
    ASSERT_EQ(store::read_message_header(*headers, static_cast<long>(p), h[p]), 0);
  // All headers are in h by now, so the checks below no longer need the file.
  store::close_header_file(board);
  auto text = platform::File::open(store::message_text_path(board), platform::Intent::read);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->size(), summary.text_bytes);

  int erased = 0;
  for (std::size_t p = 0; p < h.size(); ++p) {
    const store::MessageHeader& header = h[p];
    const int position = static_cast<int>(p);
    erased += header.erased != 0;
    EXPECT_EQ(header.message_number, board.number_at_position(position)) << p;
    EXPECT_LE(header.text_offset, summary.text_bytes);
    if (p > 0) {
      // Offsets may stay equal but never go back, so each message's text begins at or after the
      // start of the one before.
      EXPECT_GE(header.text_offset, h[p - 1].text_offset) << p;
    }
    // Live counts: every tenth, hundredth and thousandth record, others 0.
    auto live = [&](std::size_t from, std::size_t to) {
      // Counts the records in [from, to) that are not erased, with the end cut to the number of
      // headers. On a board of 25 messages, live(20, 30) looks at positions 20-24.
      return std::count_if(h.begin() + static_cast<long>(from),
                           h.begin() + static_cast<long>(std::min(to, h.size())),
                           [](const auto& x) { return x.erased == 0; });
    };
    // Position 20 must hold the live count of 20-29 and position 21 must hold 0. Position 0
    // carries all three counts, as it starts a ten, a hundred and a thousand.
    EXPECT_EQ(header.live_10, p % 10 == 0 ? live(p, p + 10) : 0) << p;
    EXPECT_EQ(header.live_100, p % 100 == 0 ? live(p, p + 100) : 0) << p;
    EXPECT_EQ(header.live_1000, p % 1000 == 0 ? live(p, p + 1000) : 0) << p;
    // Threads: the root holds its own number; the next one lies later and in
    // the same thread, and links back.
    const int root = board.position_of_number(header.thread_root);
    // The position becomes an unsigned index below, so a negative one has to stop the check here.
    ASSERT_GE(root, 0) << p;
    ASSERT_LE(root, position);
    EXPECT_EQ(h[static_cast<std::size_t>(root)].thread_root, header.thread_root);
    // Holds in both directions: a root has no back link, and every other message has one.
    EXPECT_EQ(header.back_link == 0, root == position) << p;
    if (header.thread_next != 0) {
      const int next = board.position_of_number(header.thread_next);
      // Since each link leads to a later position, a thread cannot run in a circle. This also
      // keeps a negative position from being used as an index.
      ASSERT_GT(next, position) << p;
      EXPECT_EQ(h[static_cast<std::size_t>(next)].thread_root, header.thread_root);
      EXPECT_EQ(h[static_cast<std::size_t>(next)].back_link, header.message_number);
    }
  }
  EXPECT_EQ(erased, summary.erased);
  if (!summary.one_line && summary.count >= 3) {
    // The first thread runs from the first message to the last, so that
    // removing any number of the oldest cuts it.
    EXPECT_EQ(h.back().thread_root, h.front().message_number);
  }
}

// Gives an empty list when the reader cannot be opened, so callers can loop over the result of an
// entry without aliases.
std::vector<std::string> alias_lines(const store::EntryHandle& entry) {
  std::vector<std::string> lines;
  auto reader = store::AliasListReader::open(entry.alias_list_path());
  std::string line;
  while (reader && reader->next(line)) lines.push_back(line);
  return lines;
}

void check_file_board(store::FileBoardTree& tree, const kzgen::FileBoardSummary& summary) {
  SCOPED_TRACE("file board " + std::to_string(summary.place));
  const store::FileBoardRecord& board = tree[summary.place];
  EXPECT_EQ(board.file_count, summary.entries);
  auto named = [&](int n, const char* extension) {
    return exists(store::file_board_path(board, store::numbered_file_name(n, extension)));
  };
  auto listed = [](const std::vector<int>& list, int n) {
    return std::find(list.begin(), list.end(), n) != list.end();
  };
  int erased = 0, aliases = 0;
  for (int n = 1; n <= summary.entries; ++n) {
    store::EntryHandle entry(tree);
    // Each entry is loaded twice: here following an alias to its target, and below as it is
    // stored. For an entry that is no alias, both are the same record.
    ASSERT_EQ(entry.load(summary.place, n, /*follow=*/true), 0) << n;
    const store::FileEntry own = [&] {
      store::EntryHandle plain(tree);
      // EXPECT is needed inside this lambda, because ASSERT returns without a value and cannot
      // stand in a function that returns one.
      EXPECT_EQ(plain.load(summary.place, n, false), 0);
      return plain.entry();
    }();
    // Erased entries are only counted; their files and links are not checked.
    if (own.erased) {
      ++erased;
      continue;
    }
    if (own.alias_board != 0) {
      // It stands for a live entry with a body whose list names it.
      ++aliases;
      EXPECT_EQ(entry.board(), own.alias_board);
      EXPECT_EQ(entry.entry().erased, 0);
      EXPECT_EQ(entry.entry().alias_board, 0);
      EXPECT_TRUE(entry.entry().has_aliases());
      EXPECT_FALSE(named(n, "BIN"));
      store::EntryHandle self(tree);
      // The alias's own board and number are enough to build the line that the target's list has
      // to contain, so nothing is loaded into this handle.
      self.set_identity(summary.place, n);
      auto lines = alias_lines(entry);
      EXPECT_NE(std::find(lines.begin(), lines.end(), self.alias_line()), lines.end()) << n;
      continue;
    }
    // A body must exist unless the summary lists it as missing, and a listed one must really be
    // absent. The comment file below follows the same rule, but only where the entry claims to
    // have one.
    EXPECT_EQ(named(n, "BIN"), !listed(summary.missing_bodies, n)) << n;
    EXPECT_EQ(named(n, "TXT"), own.has_comment_file && !listed(summary.missing_comments, n)) << n;
    EXPECT_EQ(named(n, "ALS"), own.has_aliases()) << n;
    for (const std::string& line : alias_lines(entry)) {
      // Every line names an alias entry that stands for this one.
      int alias_board = -1;
      // The blank after the label keeps a short label from matching a longer one that begins with
      // it. The search ends at the first match, and the assertion below refuses both no match and
      // board 0.
      for (int b = 0; b < store::kBoardCount && alias_board < 0; ++b)
        if (line.substr(0, 8).starts_with(tree[b].label.str() + " ")) alias_board = b;
      ASSERT_GT(alias_board, 0) << line;
      store::EntryHandle alias(tree);
      // The entry number is read from the tenth character of the line onward.
      ASSERT_EQ(alias.load(alias_board, std::stoi(line.substr(9)), false), 0) << line;
      EXPECT_EQ(alias.entry().alias_board, summary.place) << line;
      EXPECT_EQ(alias.entry().alias_number, n) << line;
    }
  }
  EXPECT_EQ(erased, summary.erased);
  EXPECT_EQ(aliases, summary.aliases);
}

void check_users(const kzgen::HomeSummary& home) {
  store::UserRecordStore users;
  users.configure("A:\\BBS\\ID.DAT", "ZOAN", "GUEST", "SYSOP");
  {
    // The inner block ends the record's life before the file is read directly and the pointers are
    // adjusted.
    store::UserRecord record(users);
    ASSERT_EQ(record.count(), home.users);
    for (int n = 0; n < home.users; ++n) {
      ASSERT_EQ(record.read(n), 0);
      EXPECT_EQ(record.user_number(), n);
      for (const auto& board : home.message_boards) {
        // A read pointer may equal the message count, so its range is 0 to count inclusive; on an
        // empty board only 0 passes.
        EXPECT_GE(record.read_pointer(board.place), 0);
        EXPECT_LE(record.read_pointer(board.place), board.count);
      }
    }
  }
  std::string bytes = testing_support::read_host_file(home.home + "/ID.DAT");
  int scrambled = 0;
  // Looks at one byte in each 2048-byte record, past the store's reading code: for user 2 that is
  // byte 2 * 2048 + 1078 = 5174. A value other than zero counts the record as scrambled.
  for (int n = 0; n < home.users; ++n)
    scrambled += bytes[static_cast<std::size_t>(n) * 2048 + 1078] != 0;
  EXPECT_EQ(scrambled, home.scrambled_users);
  // The maintenance program's pointer adjustment takes every record.
  if (!home.message_boards.empty()) {
    EXPECT_EQ(store::adjust_read_pointers(users, home.message_boards[0].place, 1), 0);
  }
}

void check_home(const kzgen::Settings& settings, const kzgen::HomeSummary& home) {
  // Has to live until the end of this function, since the helpers called from here open their
  // files through drive A as well.
  ScopedDrives drives({{'A', home.drive_root}});
  store::SystemRecord system("A:\\BBS");
  ASSERT_EQ(system.load(), 0);
  EXPECT_EQ(system.dir_help.view(), "A:\\BBS\\HELP");
  store::ChannelRecords channels;
  channels.name_file("A:\\BBS\\CHANNEL.BIN");
  EXPECT_EQ(channels.load_all(), 11);

  LoadedTrees trees;
  EXPECT_TRUE(trees.message_result.ok && trees.message_result.message.empty())
      << trees.message_result.message;
  EXPECT_TRUE(trees.file_result.ok && trees.file_result.message.empty());
  check_tree_links(trees.messages, home.message_trees);
  check_tree_links(trees.files, home.file_trees);
  // The records are already as the reader leaves them: saving the loaded
  // trees unchanged gives the same bytes.
  for (store::BoardTree* tree : {static_cast<store::BoardTree*>(&trees.messages),
                                 static_cast<store::BoardTree*>(&trees.files)}) {
    const std::string name = tree->kind().record_file_name;
    const std::string before = testing_support::read_host_file(home.home + "/" + name);
    // Sends the save to other names, so that the generated file stays as it was for the later
    // checks.
    tree->set_file_names("A:\\BBS\\SAVED.BIN", "A:\\BBS\\SAVED.CHN", true);
    ASSERT_TRUE(tree->save().ok);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two binary files; the name tells
    // which tree failed.
    EXPECT_TRUE(testing_support::read_host_file(home.home + "/SAVED.BIN") == before) << name;
    platform::remove_file("A:\\BBS\\SAVED.BIN");
  }

  ASSERT_EQ(home.message_boards.size(), static_cast<std::size_t>(settings.boards));
  std::int64_t text_bytes = 0;
  for (const auto& board : home.message_boards) {
    store::MessageBoardRecord& record = trees.messages[board.place];
    EXPECT_EQ(record.placed(), board.placed);
    // A board outside the tree has no parent that lists it, so the position is checked for placed
    // boards only.
    if (board.placed) {
      EXPECT_GT(trees.messages.child_position(record.parent, board.place), 0);
    }
    check_message_board(record, board);
    text_bytes += board.text_bytes;
  }
  const bool any_text = std::any_of(home.message_boards.begin(), home.message_boards.end(),
                                    [](const auto& b) { return !b.one_line && b.count > 0; });
  // The boards' text sizes must add up to exactly the size asked for. If there is no ordinary
  // board with messages, as in the case with 0 messages and 5000 bytes, the sum must be 0.
  EXPECT_EQ(text_bytes, any_text ? settings.text_bytes : 0);

  ASSERT_EQ(home.file_boards.size(), static_cast<std::size_t>(settings.boards));
  for (const auto& board : home.file_boards) {
    EXPECT_EQ(trees.files[board.place].placed(), board.placed);
    check_file_board(trees.files, board);
  }
  check_users(home);
}

// The output goes below the given TempTree, which therefore has to outlive every use of the home.
kzgen::Settings sized(const TempTree& tree, int boards, int messages, std::int64_t text_bytes,
                      int users, int files, std::uint32_t seed = 7) {
  kzgen::Settings settings;
  settings.output_directory = tree.path("out");
  settings.seed = seed;
  settings.boards = boards;
  settings.messages = messages;
  settings.text_bytes = text_bytes;
  settings.users = users;
  settings.files = files;
  return settings;
}

TEST(KzgenHome, PassesTheStoreScansAtEverySize) {
  struct Size {
    int boards, messages;
    std::int64_t text_bytes;
    int users, files;
  } sizes[] = {
      {6, 40, 120000, 20, 12},  // the defaults
      {0, 40, 1000, 1, 12},     // no boards at all: only the top trees
      {1, 1, 1, 1, 1},
      {2, 0, 5000, 3, 0},  // no messages: the text has nowhere to go
      {3, 3, 10, 2, 3},
      {7, 25, 999, 5, 30},         // a free board and two nested trees
      {13, 1200, 200000, 40, 60},  // live counts of thousands, many trees
  };
  for (const Size& size : sizes) {
    SCOPED_TRACE("boards " + std::to_string(size.boards) + " messages " +
                 std::to_string(size.messages) + " files " + std::to_string(size.files));
    // Each size gets a new directory, because generate_home() refuses a drive that already holds
    // files.
    TempTree tree;
    kzgen::Settings settings =
        sized(tree, size.boards, size.messages, size.text_bytes, size.users, size.files);
    check_home(settings, kzgen::generate_home(settings));
  }
}

TEST(KzgenHome, HoldsTheCasesTheMaintenanceMends) {
  TempTree tree;
  // The board indexes below belong to these settings; with other counts the special cases may fall
  // on other boards or not occur.
  kzgen::HomeSummary home = kzgen::generate_home(sized(tree, 6, 40, 50000, 20, 12));
  const auto& main_files = home.file_boards.front();
  EXPECT_EQ(main_files.missing_bodies, std::vector<int>{3});
  EXPECT_EQ(main_files.missing_comments, std::vector<int>{4});
  EXPECT_GT(main_files.erased, 0);
  EXPECT_GT(main_files.aliases, 0);  // its last entry stands for its first
  EXPECT_GT(home.file_boards[1].aliases, 0);
  EXPECT_FALSE(home.file_boards.back().placed);
  EXPECT_FALSE(home.message_boards.back().placed);
  EXPECT_TRUE(home.message_boards[1].one_line);
  EXPECT_EQ(home.message_boards[2].count, 0);
  EXPECT_LT(home.message_boards[3].last_number, home.message_boards[3].first_number);  // wrapped
  EXPECT_GT(home.scrambled_users, 0);
  // Some records are scrambled and some are not, so readers of this home meet both forms.
  EXPECT_LT(home.scrambled_users, home.users);
  int erased = 0;
  for (const auto& board : home.message_boards) erased += board.erased;
  EXPECT_GT(erased, 0);
  EXPECT_EQ(home.home, home.drive_root + "/BBS");
}

// Maps each path, relative to the root, to the file's bytes, or to "/" for anything that is not a
// regular file. Relative paths let trees in different places compare equal, and listing
// directories too makes an extra empty one show up. The map sorts its keys, so the order of the
// directory walk does not matter.
std::map<std::string, std::string> tree_contents(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& item : fs::recursive_directory_iterator(root))
    files[fs::relative(item.path(), root).string()] =
        item.is_regular_file() ? testing_support::read_host_file(item.path().string()) : "/";
  return files;
}

TEST(KzgenHome, TheSameSettingsGiveTheSameBytes) {
  TempTree first, second, other;
  kzgen::generate_home(sized(first, 7, 30, 20000, 12, 15, 99));
  kzgen::generate_home(sized(second, 7, 30, 20000, 12, 15, 99));
  kzgen::generate_home(sized(other, 7, 30, 20000, 12, 15, 100));
  auto contents = tree_contents(first.path("out"));
  // Guards the comparison below, which two nearly empty trees would also pass.
  EXPECT_GT(contents.size(), 50u);
  EXPECT_TRUE(contents == tree_contents(second.path("out")));
  // Only the seed differs here, 100 instead of 99. Without this check a generator that ignored its
  // seed would pass.
  EXPECT_FALSE(contents == tree_contents(other.path("out")));
}

TEST(KzgenHome, LeavesADriveThatHoldsFilesAlone) {
  TempTree tree;
  // out/A is the directory that becomes drive A, so one file there is enough for a refusal. The
  // checks after the exception show that the file is unchanged and that no BBS directory was
  // begun.
  tree.write_file("out/A/KEEP.TXT", "mine");
  EXPECT_THROW(kzgen::generate_home(sized(tree, 2, 5, 100, 2, 2)), kzgen::GenerationError);
  EXPECT_EQ(tree.read_file("out/A/KEEP.TXT"), "mine");
  EXPECT_FALSE(tree.exists("out/A/BBS"));
}

}  // namespace

namespace {

// The files below a host directory, relative path -> bytes.
std::map<std::string, std::string> files_below(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (entry.is_regular_file())
      files[std::filesystem::relative(entry.path(), root).string()] =
          testing_support::read_host_file(entry.path().string());
  return files;
}

// The home in an image of each container holds, as mtools copies it out,
// the files of the same home in a folder; fsck.fat finds nothing.
TEST(KzgenImage, HoldsTheHomeOfAFolder) {
  testing_support::TempTree tree;
  kzgen::Settings settings;
  settings.output_directory = tree.path("folder");
  const kzgen::HomeSummary folder = kzgen::generate_home(settings);
  for (const char* format : {"nhd", "hdi", "raw"}) {
    SCOPED_TRACE(format);
    settings.image = tree.path(std::string("DEMO.") + format);
    settings.image_format = format;
    const kzgen::HomeSummary image = kzgen::generate_image_home(settings);
    EXPECT_EQ(image.drive_root, settings.image);
    EXPECT_EQ(image.home, "A:\\BBS");
    const int fd = open(settings.image.c_str(), O_RDONLY);
    const platform::pc98::Found found = platform::pc98::find_partition(fd, settings.image, 1);
    close(fd);
    ASSERT_TRUE(found.partition) << found.error;
    testing_support::BuiltImage built;
    built.path = settings.image;
    built.partitions = {{found.partition->first_byte, found.partition->length}};
    built.dos_entries = {0};
    const std::string copied = tree.path(std::string("copied-") + format);
    testing_support::mtools_copy_out(built, 1, copied);
    EXPECT_TRUE(files_below(copied) == files_below(folder.drive_root));
    EXPECT_EQ(testing_support::fsck_partition(built, 1), "");
    // Never over an image that is there.
    EXPECT_THROW(kzgen::generate_image_home(settings), kzgen::GenerationError);
  }
}

}  // namespace
