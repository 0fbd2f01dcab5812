// The integrity check of a home: a kzgen home checks clean (or gives exactly
// the damage kzgen plants on purpose), each kind of damage gives its finding
// with its place, values and exit code, and the check of a home changes
// nothing in it.
#include "maint/engine/check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "platform/encoding.h"
#include "store/byte_codec.h"
#include "store/file_entry.h"
#include "store/format.h"
#include "store/message_header.h"
#include "store/user_records.h"
#include "support/temp_tree.h"
#include "tools/kzgen/generator.h"

namespace {

namespace fs = std::filesystem;
using maint::engine::check_home;
using maint::engine::CheckResult;
using maint::engine::Finding;
using testing_support::read_host_file;

// A finding in one line: kind area board record field found expected.
std::string brief(const Finding& f) {
  // The columns are parted by blanks, and an empty text becomes "-" so that the later ones keep
  // their place. A wrong message number reads "number_sequence message_board 6 12 message_number 5
  // 9997": board 6, record 12, found 5, expected 9997.
  return store::format(
      "%s %s %d %d %s %s %s", maint::engine::finding_code(f.kind), maint::engine::area_code(f.area),
      f.board, f.record, f.field.empty() ? "-" : f.field.c_str(),
      f.found.empty() ? "-" : f.found.c_str(), f.expected.empty() ? "-" : f.expected.c_str());
}

// Keeps the order of the findings, so a comparison with the result also fails on a changed order
// or on a finding too many. Kinds in `ignored` are left out by their code.
std::vector<std::string> briefs(const CheckResult& result,
                                const std::set<std::string>& ignored = {}) {
  std::vector<std::string> lines;
  for (const Finding& f : result.findings)
    if (!ignored.count(maint::engine::finding_code(f.kind))) lines.push_back(brief(f));
  return lines;
}

// Replaces the whole file, so shorter bytes cut it. A failed ASSERT leaves this function but not
// its caller, which goes on with the file as it was.
void write_host_file(const std::string& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// The home of the damage table: kzgen's sizes small enough that no entry
// lacks its body or comment text. Message boards 3-8 (3 the main one, 4 one
// line, 5 empty, 6 wrapped from 9985, 8 free), trees 1 and 2; file boards
// likewise, 5 empty.
class CheckTest : public ::testing::Test {
 public:
  // The number of files is part of the directory name, so a second call in a test builds a new
  // home beside the first. From then on summary_ and drive A: stand for the new one.
  void generate(int files) {
    kzgen::Settings settings;
    settings.output_directory = tree_.path(store::format("home%d", files));
    settings.messages = 30;
    settings.text_bytes = 20000;
    settings.users = 8;
    settings.files = files;
    summary_ = kzgen::generate_home(settings);
    // Assigning alone would build the new mapping first and destroy the old one after it, so the
    // old one's clean-up would run last. The reset puts it first.
    drives_.reset();
    drives_ = std::make_unique<testing_support::ScopedDrives>(
        std::vector<std::pair<char, std::string>>{{'A', summary_.drive_root}});
  }
  void SetUp() override { generate(3); }

  // Paths are relative to the root of drive A:, where BBS, MESS and FILE lie side by side; the
  // check gets the same places as A:\BBS and so on.
  std::string host(std::string_view relative) const {
    return summary_.drive_root + "/" + std::string(relative);
  }
  std::string read(std::string_view relative) const { return read_host_file(host(relative)); }
  void write(std::string_view relative, std::string_view bytes) const {
    write_host_file(host(relative), bytes);
  }
  void append(std::string_view relative, std::string_view bytes) const {
    write(relative, read(relative) + std::string(bytes));
  }
  // A little-endian field of a file.
  static int get(const std::string& bytes, std::size_t offset, int width) {
    std::uint32_t value = 0;
    // The step through uint8_t matters: a byte of 0x80 or more in a signed char would otherwise
    // fill the higher bytes with ones.
    for (int i = 0; i < width; ++i)
      value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[offset + i])) << (8 * i);
    // Two-byte fields are signed, so FB FF reads as -5 and not as 65531.
    return width == 2 ? static_cast<std::int16_t>(value) : static_cast<std::int32_t>(value);
  }
  // Patches bytes in place and keeps the length of the file; offset + width must lie inside it.
  // The low byte goes first, so -5 in two bytes is FB FF, and '.' in two bytes is the dot and a
  // zero that ends the text.
  void put(std::string_view relative, std::size_t offset, int width, int value) const {
    std::string bytes = read(relative);
    for (int i = 0; i < width; ++i) bytes[offset + i] = static_cast<char>(value >> (8 * i));
    write(relative, bytes);
  }
  // The chain files are made of 16-bit words, low byte first: 300 becomes 2C 01.
  static std::string words(std::initializer_list<int> values) {
    std::string bytes;
    for (int value : values)
      bytes += {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
    return bytes;
  }

  // Entry number n is at index n - 1 of the list. The division drops a partial entry at the end of
  // the file.
  std::vector<store::FileEntry> entries(int board) const {
    const std::string bytes = read(store::format("FILE/FILE%03d/FHEADER.DAT", board));
    std::vector<store::FileEntry> list(bytes.size() / store::kFileEntrySize);
    for (std::size_t i = 0; i < list.size(); ++i)
      store::decode_record(
          std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()) + i * store::kFileEntrySize,
                    store::kFileEntrySize),
          list[i]);
    return list;
  }
  struct Alias {
    int board, number;  // the alias entry
    int target_board, target_number;
  };
  // Every alias entry of the home.
  std::vector<Alias> aliases() const {
    // Goes through the boards in the summary's order and then by entry number, so front() is the
    // same alias for a row's damage and for its expected findings as long as both start from the
    // intact home. Erased entries are passed over.
    std::vector<Alias> found;
    for (const auto& board : summary_.file_boards) {
      const auto list = entries(board.place);
      for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].alias_board != 0 && list[i].erased == 0)
          found.push_back(
              {board.place, static_cast<int>(i) + 1, list[i].alias_board, list[i].alias_number});
    }
    return found;
  }
  // The list lies with the entry that the alias stands for, not with the alias: an alias of entry
  // 2 on board 3 is named in FILE/FILE003/FILE0002.ALS.
  static std::string alias_list(const Alias& a) {
    return store::format("FILE/FILE%03d/FILE%04d.ALS", a.target_board, a.target_number);
  }
  static std::string alias_line(int board, int number) {
    // The number is padded to four places, so the line has 13 bytes: 7 for the label, 2 blanks and
    // 4 for the number. With CR and LF it takes 15 in the list file.
    return store::format("FILE%03d  %-4d", board, number);
  }
  // The first live entry of a board that is no alias.
  int plain_entry(int board, bool with_comment = false) const {
    const auto list = entries(board);
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i].erased == 0 && list[i].alias_board == 0 &&
          (!with_comment || list[i].has_comment_file))
        return static_cast<int>(i) + 1;
    // Marks the test as failed but still returns a usable number, so that callers can index the
    // list with it.
    ADD_FAILURE() << "no plain entry on board " << board;
    return 1;
  }

  // A field of a user record, scrambled as the record is.
  void put_user(int n, std::size_t offset, int width, int value) const {
    // Records are counted from 0. The flag is read as it stands in the file, and when it is set
    // the new bytes are masked like the rest of the record; unmasked bytes would be read back as
    // another value.
    std::string bytes = read("BBS/ID.DAT");
    const std::size_t base = n * store::kUserRecordSize;
    const bool scrambled = bytes[base + store::user_layout::scramble_flag] != 0;
    for (int i = 0; i < width; ++i)
      bytes[base + offset + i] = static_cast<char>(((value >> (8 * i)) & 0xFF) ^
                                                   (scrambled ? store::kUserScrambleMask : 0));
    write("BBS/ID.DAT", bytes);
  }

  // Takes a whole directory as well as a file, and does nothing when the path is not there.
  void remove(std::string_view relative) const { fs::remove_all(host(relative)); }
  // Taken before an append, this count is also the index of the first word appended, which is how
  // the expected findings name their place in the chain.
  int chain_words(const char* file) const { return static_cast<int>(read(file).size() / 2); }

  testing_support::TempTree tree_;
  kzgen::HomeSummary summary_;
  // Declared last and so destroyed first: the drive mapping ends while the directory it points
  // into still exists.
  std::unique_ptr<testing_support::ScopedDrives> drives_;
};

TEST_F(CheckTest, AKzgenHomeChecksCleanButForTheDamageItPlants) {
  CheckResult clean = check_home("A:\\BBS");
  EXPECT_EQ(briefs(clean), std::vector<std::string>{});
  EXPECT_EQ(maint::engine::check_exit_code(clean), 0);
  EXPECT_EQ(clean.message_boards_checked, 6);  // the free board too
  EXPECT_EQ(clean.file_boards_checked, 6);
  EXPECT_EQ(clean.users_checked, 8);

  // With more files the main file board has an entry without its body and
  // one without its comment text.
  generate(12);
  // The asserts pin what kzgen plants, so that a change in the generator shows up here and not as
  // a puzzling difference in the findings below.
  const auto& main_board = summary_.file_boards[0];
  ASSERT_EQ(main_board.missing_bodies, std::vector<int>{3});
  ASSERT_EQ(main_board.missing_comments, std::vector<int>{4});
  const auto list = entries(main_board.place);
  EXPECT_EQ(
      briefs(check_home("A:\\BBS")),
      (std::vector<std::string>{
          "body_missing file_board 3 3 - " + list[2].file_name.str() + " -",
          "comment_missing file_board 3 4 has_comment_file " + list[3].file_name.str() + " -"}));
}

// One row of the damage table. `findings` has to run before `damage`, because many expected values
// (an old offset, the length of the chain, the first alias) are read from the intact home.
struct Damage {
  const char* name;
  std::function<void(CheckTest&)> damage;
  // The findings, from the home before the damage.
  std::function<std::vector<std::string>(const CheckTest&)> findings;
  std::set<std::string> ignored = {};  // kinds that follow from the damage as well
};

using Lines = std::vector<std::string>;
// For rows whose expected lines do not depend on the home. The lines are captured by value, since
// the argument is gone once the table is built.
std::function<Lines(const CheckTest&)> are(Lines lines) {
  return [lines](const CheckTest&) { return lines; };
}

// With these sizes the table reaches a field as index * size + offset, the index counting from 0.
// File entries are numbered from 1, so their rows take 1 off first.
constexpr std::size_t kHeader = store::kMessageHeaderSize;
constexpr std::size_t kEntry = store::kFileEntrySize;
const char* const kMain = "MESS/MESS003/MHEADER.DAT";     // messages 1-30
const char* const kWrapped = "MESS/MESS006/MHEADER.DAT";  // 9985-9999, then 1-15
const char* const kChain = "BBS/MCHAIN.BIN";
namespace users = store::user_layout;

const Damage kDamages[] = {
    // Tree files.
    {"record file cut after record 8",
     [](CheckTest& h) { h.write("BBS/MBOARD.BIN", h.read("BBS/MBOARD.BIN").substr(0, 9 * 128)); },
     are({"record_file_short message_tree 9 9 - 1152 32768"})},
    {"chain file missing",
     [](CheckTest& h) { h.remove("BBS/FCHAIN.BIN"); },
     are({"chain_file_missing file_tree 0 -1 - - -"}),
     {"parent_mismatch"}},
    {"chain cut inside its last group",
     [](CheckTest& h) { h.write(kChain, h.read(kChain).substr(0, h.read(kChain).size() - 2)); },
     [](const CheckTest& h) {
       // Dropping two bytes takes the 0 that closes tree 2's group. A chain of n words then has n
       // - 1, so the missing word is the one at index n - 1.
       return Lines{store::format("chain_cut message_tree 2 %d - - 0", h.chain_words(kChain) - 1)};
     }},
    {"chain naming tree 300",
     [](CheckTest& h) {
       // A group is the tree's number, its children and a closing 0. This one has no children,
       // which leaves the number 300 as the one thing wrong.
       h.append(kChain, CheckTest::words({300, 0}));
     },
     [](const CheckTest& h) {
       return Lines{
           store::format("chain_number message_tree 0 %d - 300 0-255", h.chain_words(kChain))};
     }},
    {"children listed under a board",
     [](CheckTest& h) {
       // Place 3 is a message board and not a tree, so it may not head a group even when the group
       // is empty.
       h.append(kChain, CheckTest::words({3, 0}));
     },
     [](const CheckTest& h) {
       return Lines{
           store::format("group_not_tree message_tree 3 %d is_tree 0 1", h.chain_words(kChain))};
     }},
    {"a tree's second group, naming a listed place and the tree itself",
     [](CheckTest& h) {
       // Tree 2 gets a second group with the children 1 and 2. The three words give three
       // findings: tree 2 heads a group again, place 1 already hangs under 0, and tree 2 lists
       // itself. With a chain of n words they are at n, n + 1 and n + 2.
       h.append(kChain, CheckTest::words({2, 1, 2, 0}));
     },
     [](const CheckTest& h) {
       const int word = h.chain_words(kChain);
       return Lines{store::format("listed_twice message_tree 2 %d - 2 -", word),
                    store::format("listed_twice message_tree 1 %d - 2 0", word + 1),
                    store::format("chain_loop message_tree 2 %d - 2 -", word + 2)};
     }},
    {"two trees listing each other",
     [](CheckTest& h) {
       // Tree 1 lists 2 and tree 2 lists 1, so neither can be reached from the top. The loop is
       // reported once, at tree 1. The new chain names no other places, so their stored parents no
       // longer match it and that kind is ignored.
       h.write(kChain, CheckTest::words({1, 2, 0, 2, 1, 0}));
     },
     are({"chain_loop message_tree 1 -1 parent 2 -"}),
     {"parent_mismatch"}},
    {"parent that the chain does not say",
     [](CheckTest& h) { h.put("BBS/MBOARD.BIN", 3 * 128 + 50, 2, 5); },
     [](const CheckTest& h) {
       // The expected parent is the one stored before the damage, at offset 50 of the 128-byte
       // record of place 3.
       return Lines{store::format("parent_mismatch message_tree 3 3 parent 5 %d",
                                  CheckTest::get(h.read("BBS/MBOARD.BIN"), 3 * 128 + 50, 2))};
     }},
    {"label naming no directory",
     [](CheckTest& h) { h.put("BBS/FBOARD.BIN", 7 * 128 + 33, 2, '.'); },
     are({"label_no_directory file_tree 7 7 label . -"})},
    {"label that another board has, in lower case",
     [](CheckTest& h) {
       // The new label is as long as the old one, so the rest of the record stays where it was.
       // Both places get a finding, each with its own spelling, which shows that the comparison
       // ignores case.
       std::string records = h.read("BBS/MBOARD.BIN");
       records.replace(4 * 128 + 33, 7, "mess003");
       h.write("BBS/MBOARD.BIN", records);
     },
     are({"label_duplicate message_tree 3 3 label MESS003 -",
          "label_duplicate message_tree 4 4 label mess003 -"})},
    {"board directory missing", [](CheckTest& h) { h.remove("MESS/MESS007"); },
     are({"directory_missing message_board 7 -1 - A:\\MESS\\MESS007 -"})},
    // Message boards.
    {"header file one byte too long", [](CheckTest& h) { h.append(kMain, "x"); },
     are({"header_size message_board 3 -1 - 7681 -"})},
    {"number out of turn past the wrap",
     [](CheckTest& h) { h.put(kWrapped, 12 * kHeader + 1, 2, 5); },
     are({"number_sequence message_board 6 12 message_number 5 9997"})},
    {"first number that is no message number", [](CheckTest& h) { h.put(kMain, 1, 2, -5); },
     are({"number_sequence message_board 3 0 message_number -5 1-9999"})},
    {"text file missing", [](CheckTest& h) { h.remove("MESS/MESS003/MTEXT.DAT"); },
     are({"text_file_missing message_board 3 -1 - - -"})},
    {"text offset before the one of the message before",
     [](CheckTest& h) {
       h.put(kMain, 10 * kHeader + 179, 4, CheckTest::get(h.read(kMain), 9 * kHeader + 179, 4) - 1);
     },
     [](const CheckTest& h) {
       const int before = CheckTest::get(h.read(kMain), 9 * kHeader + 179, 4);
       return Lines{store::format("text_offset_order message_board 3 10 text_offset %d >=%d",
                                  before - 1, before)};
     }},
    {"text offset past the text file",
     [](CheckTest& h) {
       h.put(kMain, 29 * kHeader + 179, 4,
             static_cast<int>(h.read("MESS/MESS003/MTEXT.DAT").size()) + 1);
     },
     [](const CheckTest& h) {
       const int size = static_cast<int>(h.read("MESS/MESS003/MTEXT.DAT").size());
       return Lines{store::format("text_offset_range message_board 3 29 text_offset %d 0-%d",
                                  size + 1, size)};
     }},
    {"thread root that is no message of the board",
     [](CheckTest& h) { h.put(kMain, 5 * kHeader + 185, 2, 500); },
     are({"thread_root message_board 3 5 thread_root 500 1-30"})},
    {"next message of a thread that is no message of the board",
     [](CheckTest& h) { h.put(kWrapped, 5 * kHeader + 189, 2, 16); },
     are({"thread_next message_board 6 5 thread_next 16 0, 9985-15"})},
    // The first thread runs from the first message to the last.
    {"thread that loops", [](CheckTest& h) { h.put(kMain, 29 * kHeader + 189, 2, 1); },
     are({"thread_loop message_board 3 29 thread_next 1 -"})},
    {"live count", [](CheckTest& h) { h.put(kMain, 10 * kHeader + 201, 2, 99); },
     [](const CheckTest& h) {
       return Lines{store::format("live_count message_board 3 10 live_10 99 %d",
                                  CheckTest::get(h.read(kMain), 10 * kHeader + 201, 2))};
     }},
    // File boards.
    {"more entries than four digits number",
     [](CheckTest& h) { h.write("FILE/FILE005/FHEADER.DAT", std::string(10000 * kEntry, '\1')); },
     are({"entry_number file_board 5 10000 - 10000 1-9999"})},
    {"body missing",
     [](CheckTest& h) { h.remove(store::format("FILE/FILE007/FILE%04d.BIN", h.plain_entry(7))); },
     [](const CheckTest& h) {
       const int n = h.plain_entry(7);
       return Lines{store::format("body_missing file_board 7 %d - %s -", n,
                                  h.entries(7)[n - 1].file_name.str().c_str())};
     }},
    {"comment text missing",
     [](CheckTest& h) {
       h.remove(store::format("FILE/FILE003/FILE%04d.TXT", h.plain_entry(3, true)));
     },
     [](const CheckTest& h) {
       const int n = h.plain_entry(3, true);
       return Lines{store::format("comment_missing file_board 3 %d has_comment_file %s -", n,
                                  h.entries(3)[n - 1].file_name.str().c_str())};
     }},
    {"alias standing for an entry past the end",
     [](CheckTest& h) {
       const auto a = h.aliases().front();
       h.put(store::format("FILE/FILE%03d/FHEADER.DAT", a.board), (a.number - 1) * kEntry + 90, 2,
             99);
     },
     [](const CheckTest& h) {
       const auto a = h.aliases().front();
       return Lines{store::format("alias_line file_board %d %d - %s %d:%d", a.target_board,
                                  a.target_number, CheckTest::alias_line(a.board, a.number).c_str(),
                                  a.target_board, a.target_number),
                    store::format("alias_target file_board %d %d alias_board %d:99 -", a.board,
                                  a.number, a.target_board)};
     }},
    {"alias that its entry's alias list does not name",
     [](CheckTest& h) {
       const auto a = h.aliases().front();
       std::string list = h.read(CheckTest::alias_list(a));
       list.erase(list.find(CheckTest::alias_line(a.board, a.number)), 15);
       h.write(CheckTest::alias_list(a), list);
     },
     [](const CheckTest& h) {
       const auto a = h.aliases().front();
       return Lines{store::format("alias_unlisted file_board %d %d alias_board %d:%d %s", a.board,
                                  a.number, a.target_board, a.target_number,
                                  CheckTest::alias_line(a.board, a.number).c_str())};
     }},
    {"alias list missing",
     [](CheckTest& h) { h.remove(CheckTest::alias_list(h.aliases().front())); },
     [](const CheckTest& h) {
       const auto a = h.aliases().front();
       return Lines{store::format("alias_list_missing file_board %d %d entry_flags - -",
                                  a.target_board, a.target_number)};
     },
     {"alias_unlisted"}},
    {"alias list line naming no alias",
     [](CheckTest& h) {
       h.append(CheckTest::alias_list(h.aliases().front()), "file003  99  \r\n");
     },
     [](const CheckTest& h) {
       const auto a = h.aliases().front();
       return Lines{store::format("alias_line file_board %d %d - file003  99   %d:%d",
                                  a.target_board, a.target_number, a.target_board,
                                  a.target_number)};
     }},
    {"numbered files that no entry owns",
     [](CheckTest& h) {
       h.write("FILE/FILE003/FILE0099.BIN", "old");
       h.write("FILE/FILE003/file0001.$$$", "scratch");
     },
     are({"leftover_file file_board 3 99 - - -", "leftover_file file_board 3 1 - - -"})},
    {"index file that is no file",
     [](CheckTest& h) { fs::create_directory(h.host("FILE/FILE003/ID.FDR")); },
     are({"index_file file_board 3 -1 - - -"})},
    // ID.DAT.
    {"tail of a user record", [](CheckTest& h) { h.append("BBS/ID.DAT", "tail"); },
     are({"user_file_size user_file -1 -1 - 16388 -"})},
    {"user record carrying another number",
     [](CheckTest& h) { h.put_user(5, users::user_number, 4, 7); },
     are({"user_number user_file -1 5 user_number 7 5"})},
    {"read pointers past the count and below 0",
     [](CheckTest& h) {
       h.put_user(2, users::read_pointers + 2 * 3, 2, 31);
       h.put_user(6, users::read_pointers + 2 * 6, 2, -1);
     },
     are({"read_pointer user_file 3 2 read_pointers 31 0-30",
          "read_pointer user_file 6 6 read_pointers -1 0-30"})},
    {"a user ID that an earlier record has",
     [](CheckTest& h) { h.put_user(5, 4 + 4, 4, 0x33303030); },  // "ZOAN0005" to "ZOAN0003"
     are({"user_id_duplicate user_file -1 5 user_id ZOAN0003 3"})},
};

TEST_F(CheckTest, EachDamageGivesItsFinding) {
  std::set<std::string> kinds;
  for (const Damage& d : kDamages) {
    SCOPED_TRACE(d.name);
    const std::string copy = tree_.path("copy");
    fs::copy(summary_.drive_root, copy, fs::copy_options::recursive);
    const Lines expected = d.findings(*this);
    d.damage(*this);
    CheckResult result = check_home("A:\\BBS");
    EXPECT_EQ(briefs(result, d.ignored), expected);
    // Damage gives 1; what maintenance tidies only with --strict.
    EXPECT_EQ(maint::engine::check_exit_code(result, true), 1);
    EXPECT_EQ(maint::engine::check_exit_code(result), maint::engine::damage_count(result) > 0);
    for (const Finding& f : result.findings) kinds.insert(maint::engine::finding_code(f.kind));
    fs::remove_all(summary_.drive_root);
    fs::rename(copy, summary_.drive_root);
  }
  EXPECT_EQ(kinds.size(),
            static_cast<std::size_t>(maint::engine::FindingKind::user_id_duplicate) + 1);
}

namespace fs_snapshot {

// The change time is kept beside the modification time because a program can set the latter back
// after a write, but not the former.
struct Entry {
  std::string bytes;
  std::int64_t modified, changed;
  bool operator==(const Entry&) const = default;
};

// Every file and directory below a host directory with its bytes and times.
std::map<std::string, Entry> of(const std::string& root) {
  std::map<std::string, Entry> entries;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    struct stat status;
    // lstat looks at a link itself and not at what it points to.
    if (lstat(item.path().c_str(), &status) != 0) continue;
    Entry entry;
    // Directories keep empty bytes, but their times still tell: creating or deleting a file in one
    // changes them, even when the file is gone again by the second snapshot.
    if (item.is_regular_file()) entry.bytes = read_host_file(item.path().string());
    entry.modified = status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec;
    entry.changed = status.st_ctim.tv_sec * 1000000000LL + status.st_ctim.tv_nsec;
    entries[item.path().string()] = entry;
  }
  return entries;
}

// The paths whose bytes or times differ, or that only one snapshot has.
std::vector<std::string> differences(const std::map<std::string, Entry>& a,
                                     const std::map<std::string, Entry>& b) {
  std::vector<std::string> paths;
  // Takes the paths that changed or are gone; the second loop adds the new ones, so no path comes
  // up twice.
  for (const auto& [path, entry] : a)
    if (!b.count(path) || !(b.at(path) == entry)) paths.push_back(path);
  for (const auto& [path, entry] : b)
    if (!a.count(path)) paths.push_back(path);
  return paths;
}

}  // namespace fs_snapshot

TEST_F(CheckTest, ChangesNothingInAReadOnlyHome) {
  // Boards without header files as well: opening them for update would
  // create them.
  remove("MESS/MESS005/MHEADER.DAT");
  remove("FILE/FILE005/FHEADER.DAT");
  remove("BBS/FCHAIN.BIN");
  // Comes after the removals above, which need write permission on the directories. The root
  // itself is not among the items and keeps its permissions.
  for (const auto& item : fs::recursive_directory_iterator(summary_.drive_root))
    fs::permissions(item.path(),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  // Taken after the permissions are changed, because that changes the change times too.
  const auto before = fs_snapshot::of(summary_.drive_root);
  CheckResult result = check_home("A:\\BBS");
  EXPECT_EQ(maint::engine::check_exit_code(result), 1);  // the chain file
  EXPECT_EQ(fs_snapshot::differences(before, fs_snapshot::of(summary_.drive_root)),
            std::vector<std::string>{});
  // Entries of a directory can be deleted only with write permission on it, so the owner gets it
  // back before the temporary tree goes away.
  for (const auto& item : fs::recursive_directory_iterator(summary_.drive_root))
    fs::permissions(item.path(), fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(CheckTest, AHomeWithoutItsRecordFilesCannotBeChecked) {
  remove("BBS/FBOARD.BIN");
  CheckResult result = check_home("A:\\BBS");
  EXPECT_EQ(result.problems, std::vector<maint::engine::CheckProblem>{{"A:\\BBS\\FBOARD.BIN"}});
  EXPECT_EQ(maint::engine::check_exit_code(result), 3);
  EXPECT_EQ(
      maint::engine::render_check_json(result),
      "{\"home\":\"A:\\\\BBS\",\"result\":\"unchecked\",\"exit_code\":3,"
      "\"damage\":0,\"notices\":0,\"checked\":{\"message_boards\":0,\"file_boards\":0,\"users\":0},"
      "\"findings\":[],\"problems\":[{\"kind\":\"cannot_open\","
      "\"file\":\"A:\\\\BBS\\\\FBOARD.BIN\"}]}");
  EXPECT_EQ(maint::engine::problem_line(result.problems[0]),
            "A:\\BBS\\FBOARD.BIN がオープンできません");
}

// Damages named and unnamed boards alike, and the result may speak of the named ones alone: board
// 6's number and user 2's pointer for board 4 stay out. The user number of record 5 belongs to no
// board and stays out too.
TEST_F(CheckTest, NamedBoardsAreCheckedAlone) {
  put(kMain, 5 * kHeader + 185, 2, 500);
  put(kWrapped, 12 * kHeader + 1, 2, 5);
  // A single byte gives a file size of 1 and no entry to look at, so the size is the one finding
  // of this board.
  write("FILE/FILE005/FHEADER.DAT", "x");  // no whole entry
  put_user(2, users::read_pointers + 2 * 3, 2, 31);
  put_user(2, users::read_pointers + 2 * 4, 2, 31);
  put_user(5, users::user_number, 4, 7);
  const maint::engine::BoardRef named[] = {{store::BoardKind::message, 3},
                                           {store::BoardKind::file, 5}};
  CheckResult result = check_home("A:\\BBS", named);
  EXPECT_EQ(briefs(result), (Lines{"thread_root message_board 3 5 thread_root 500 1-30",
                                   "header_size file_board 5 -1 - 1 -",
                                   "read_pointer user_file 3 2 read_pointers 31 0-30"}));
  EXPECT_EQ(result.message_boards_checked, 1);
  EXPECT_EQ(result.file_boards_checked, 1);
}

TEST(CheckReport, FindingsReadAsLinesAndAsJson) {
  using maint::engine::Area;
  using maint::engine::FindingKind;
  Finding number{FindingKind::number_sequence,
                 Area::message_board,
                 6,
                 "MESS006",
                 12,
                 "MHEADER.DAT",
                 "message_number",
                 "5",
                 "9997"};
  Finding body{FindingKind::body_missing,
               Area::file_board,
               3,
               "FILE003",
               3,
               "FILE0003.BIN",
               "",
               "FONT40.LZH",
               ""};
  Finding pointer{FindingKind::read_pointer,
                  Area::user_file,
                  3,
                  "MESS003",
                  2,
                  "ID.DAT",
                  "read_pointers",
                  "31",
                  "0-30"};
  Finding label{FindingKind::label_duplicate,
                Area::message_tree,
                4,
                "a\"b\\ボード",
                4,
                "",
                "label",
                "a\"b\\ボード",
                ""};
  EXPECT_EQ(maint::engine::finding_line(number),
            "メッセージボード 6 MESS006 MHEADER.DAT 12 番目 message_number: "
            "メッセージ番号が続いていません (値 5、正しくは 9997)");
  EXPECT_EQ(maint::engine::finding_line(body),
            "ファイルボード 3 FILE003 FILE0003.BIN エントリ 3: FONT40.LZH   : 実体がありません");
  EXPECT_EQ(maint::engine::finding_line(pointer),
            "ＩＤファイル ユーザー 2 メッセージボード 3 MESS003 ID.DAT read_pointers: "
            "既読ポインタが範囲の外です (値 31、正しくは 0-30)");

  CheckResult result;
  result.home = "A:\\BBS";
  result.findings = {number, label};
  result.message_boards_checked = 5;
  EXPECT_EQ(maint::engine::check_exit_code(result), 1);
  // JSON texts are UTF-8.
  const std::string utf8_label = "a\\\"b\\\\" + platform::sjis_to_utf8("ボード");
  EXPECT_EQ(maint::engine::render_check_json(result),
            "{\"home\":\"A:\\\\BBS\",\"result\":\"damage\",\"exit_code\":1,"
            "\"damage\":2,\"notices\":0,\"checked\":{\"message_boards\":5,\"file_boards\":0,"
            "\"users\":0},\"findings\":["
            "{\"kind\":\"number_sequence\",\"area\":\"message_board\",\"board\":6,"
            "\"label\":\"MESS006\",\"record\":12,\"file\":\"MHEADER.DAT\","
            "\"field\":\"message_number\",\"found\":\"5\",\"expected\":\"9997\","
            "\"weight\":\"damage\"},"
            "{\"kind\":\"label_duplicate\",\"area\":\"message_tree\",\"board\":4,"
            "\"label\":\"" +
                utf8_label +
                "\",\"record\":4,\"file\":\"\",\"field\":\"label\","
                "\"found\":\"" +
                utf8_label + "\",\"expected\":\"\",\"weight\":\"damage\"}],\"problems\":[]}");
  result.findings.clear();
  EXPECT_EQ(maint::engine::check_exit_code(result), 0);
}

// kzgen's user IDs stay unique past the numbers that the ID header leaves
// room for (ZOAN9999), so that a large demo home is no damaged one.
TEST(CheckUsers, KzgenGivesEveryUserAnIdOfItsOwnAtEverySize) {
  testing_support::TempTree tree;
  kzgen::Settings settings;
  settings.output_directory = tree.path("out");
  settings.boards = 1;
  settings.messages = 5;
  settings.users = 10050;
  const kzgen::HomeSummary summary = kzgen::generate_home(settings);
  testing_support::ScopedDrives drives({{'A', summary.drive_root}});
  const CheckResult result = check_home("A:\\BBS");
  EXPECT_EQ(result.users_checked, 10050);
  for (const Finding& finding : result.findings)
    EXPECT_NE(finding.kind, maint::engine::FindingKind::user_id_duplicate) << finding.found;
}

}  // namespace
