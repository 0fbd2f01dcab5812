// The system record: its disk layout against an independently built fixture,
// load and save edge cases, and the home-relative paths.
#include "store/system_record.h"

#include <gtest/gtest.h>

#include "support/temp_tree.h"

namespace {

using store::SystemRecord;
using testing_support::read_fixture;
using testing_support::ScopedEnv;
using testing_support::TempTree;

// A home directory in a temporary tree, named as DOS sees it (drive A: is the
// host root while KZ_DRIVE_A is unset).
class SystemRecordFile : public ::testing::Test {
 protected:
  std::string dos_home() const { return "A:" + tree.root(); }
  std::string kz_bin() const { return tree.read_file("KZ.BIN"); }
  // Declared before the tree, so the variable is already cleared when the tree is built and is
  // restored only after the tree is gone.
  ScopedEnv no_drive_a{"KZ_DRIVE_A", nullptr};
  TempTree tree;
};

TEST_F(SystemRecordFile, FreshRecordHasTheHostLayout) {
  SystemRecord system("A:\\KZ");
  system.fill_fresh_defaults();
  std::array<std::uint8_t, store::kSystemRecordSize> bytes{};
  // The cast picks the SystemImage part of the record, the part that has a disk layout; the home
  // directory given to the constructor is not a field of the file.
  store::encode_record(static_cast<const store::SystemImage&>(system), bytes);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), read_fixture("fresh_KZ.BIN"));
}

TEST_F(SystemRecordFile, DecodingTheFixtureGivesTheFreshDefaults) {
  SystemRecord fresh("A:\\KZ");
  fresh.fill_fresh_defaults();
  std::string fixture = read_fixture("fresh_KZ.BIN");
  store::SystemImage decoded;
  store::decode_record(
      std::span(reinterpret_cast<const std::uint8_t*>(fixture.data()), fixture.size()), decoded);
  EXPECT_EQ(decoded, static_cast<const store::SystemImage&>(fresh));
  EXPECT_EQ(decoded.t_time, 0x00E00007u);
  EXPECT_EQ(decoded.second_pass.str(), "MOONLIGHTS");
}

TEST_F(SystemRecordFile, SavesAndLoadsEveryByte) {
  std::string image(2048, '\0');
  // The step 7 is odd, so 256 neighbouring bytes all differ and a field that is shifted, swapped
  // or dropped shows up. The image starts with 03 0A 11 18, unlike the format words that saving
  // puts there.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 7 + 3);
  tree.write_file("KZ.BIN", image);
  SystemRecord system(dos_home());
  ASSERT_EQ(system.load(), 0);
  ASSERT_EQ(system.save(), 0);
  // Only the format words change: reserved bytes, unused bits and the bytes
  // after a text's NUL stay as they were.
  std::string saved = kz_bin();
  // The length is given because the text holds a NUL, which would otherwise end it after three
  // bytes. Low byte first, the words are 0x0128 and 0x0001.
  EXPECT_EQ(saved.substr(0, 4), std::string("\x28\x01\x01\x00", 4));
  EXPECT_EQ(saved.substr(4), image.substr(4));
}

TEST_F(SystemRecordFile, LoadNeedsAFullRecord) {
  SystemRecord system(dos_home());
  EXPECT_EQ(system.load(), -1);  // missing
  // One byte short of the 2048 a record needs.
  tree.write_file("KZ.BIN", std::string(2047, '\0'));
  EXPECT_EQ(system.load(), -1);
  std::string longer(4096, '\x01');
  // Byte 847 keeps its 0x01, so the low-byte-first word at 846 reads 0x012C. The file is twice the
  // record size: loading takes the first 2048 bytes, and saving leaves a file of just that length.
  longer[846] = 0x2C;
  tree.write_file("KZ.BIN", longer);
  ASSERT_EQ(system.load(), 0);
  EXPECT_EQ(system.noinput, 0x012C);
  EXPECT_EQ(system.format_word1, 0x0101);  // format words are not checked
  ASSERT_EQ(system.save(), 0);
  EXPECT_EQ(kz_bin().size(), 2048u);
}

TEST_F(SystemRecordFile, SaveFailsWhenTheFileCannotBeWritten) {
  // A directory under the record's name makes opening for writing fail whatever rights the test
  // runs with, which a read-only file would not do for root.
  tree.make_directory("KZ.BIN");
  SystemRecord system(dos_home());
  EXPECT_EQ(system.save(), -1);
}

TEST(SystemRecordPaths, JoinTheWorkingDirectories) {
  // The constructor drops the trailing backslash, and the joins put one back, so no path ends up
  // with two.
  SystemRecord system("A:\\BBS\\");
  EXPECT_EQ(system.home_directory().view(), "A:\\BBS");
  system.fill_fresh_defaults();
  EXPECT_EQ(system.dir_help.view(), "A:\\BBS\\HELP");
  EXPECT_EQ(system.dir_bint.view(), "A:\\BBS");
  EXPECT_EQ(system.help_path("MENU.HLP"), "A:\\BBS\\HELP\\MENU.HLP");
  EXPECT_EQ(system.temp_file_path(7), "A:\\BBS\\TEMP0007.BIN");
  EXPECT_EQ(system.file_path(), "A:\\BBS\\KZ.BIN");

  // At a drive root the same rule leaves a bare "A:", which the joins still turn into "A:\X".
  SystemRecord at_root("A:\\");
  at_root.fill_fresh_defaults();
  EXPECT_EQ(at_root.dir_help.view(), "A:\\HELP");
  EXPECT_EQ(at_root.dir_bint.view(), "A:");
  EXPECT_EQ(at_root.bint_path("X"), "A:\\X");
}

TEST(SystemRecordPaths, PersonalDataDirectoryIsFilledOnlyWhenEmpty) {
  SystemRecord system("C:\\HOST");
  system.fill_personal_data_directory();
  EXPECT_EQ(system.dir_pdat.view(), "C:\\HOST\\PDAT");
  // A directory already set must survive the second fill, so a configured place for personal data
  // is not replaced by the default.
  system.dir_pdat.assign("D:\\P");
  system.fill_personal_data_directory();
  EXPECT_EQ(system.dir_pdat.view(), "D:\\P");
}

TEST(SystemSwitches, SetOneBitAndKeepTheOthers) {
  namespace sw = store::system_switch;
  store::SystemImage image;
  // Starting from a word with other bits set shows that a switch changes its own bit alone:
  // signupcheck is bit 1, giving 0xF0F2.
  image.signup_word = 0xF0F0;
  sw::signupcheck.set(image, true);
  EXPECT_EQ(image.signup_word, 0xF0F2);
  EXPECT_TRUE(sw::onlinesignup.get(image));  // bit 0 clear: online sign-up allowed
  // This switch is stored inverted: turning it off sets bit 0, so 0xF0F2 becomes 0xF0F3.
  sw::onlinesignup.set(image, false);
  EXPECT_EQ(image.signup_word, 0xF0F3);
  EXPECT_FALSE(sw::onlinesignup.get(image));
  image.message_board_switches = 0x80;
  sw::sw_mbntitleoff.set(image, true);
  EXPECT_EQ(image.message_board_switches, 0x84);
  // Here the switch is made from a member pointer and covers a whole field, stored as 0 or 1, not
  // one bit of a shared word.
  sw::flag(&store::SystemImage::clock).set(image, true);
  EXPECT_EQ(image.clock, 1);
}

}  // namespace
