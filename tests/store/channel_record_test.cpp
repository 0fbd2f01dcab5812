// The channel records: the disk layout against an independently built fixture,
// the channel numbers, and reading, writing, loading and saving CHANNEL.BIN.
#include "store/channel_record.h"

#include <gtest/gtest.h>

#include "support/temp_tree.h"

namespace {

using store::ChannelImage;
using store::ChannelRecord;
using store::ChannelRecords;
using testing_support::read_fixture;
using testing_support::ScopedCurrentDirectory;
using testing_support::ScopedEnv;
using testing_support::TempTree;

// The file has no place for channel 0, so channel n starts at (n - 1) * kRecord throughout these
// tests.
constexpr std::size_t kRecord = store::kChannelRecordSize;

// Takes one channel out of a whole file image. The channel counts from 1, and bytes must reach to
// the end of that record, because the span is built without a length check.
ChannelImage decode(const std::string& bytes, std::size_t channel) {
  ChannelImage image;
  store::decode_record(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()) + (channel - 1) * kRecord,
                kRecord),
      image);
  return image;
}

// CHANNEL.BIN in the current directory of a temporary tree.
class ChannelBinFile : public ::testing::Test {
 protected:
  // The body runs after all members are built, so the file is named with KZ_DRIVE_A already unset
  // and the temporary directory already current.
  ChannelBinFile() { channels.name_file(); }
  std::string channel_bin() const { return tree.read_file("CHANNEL.BIN"); }
  ScopedEnv no_drive_a{"KZ_DRIVE_A", nullptr};
  TempTree tree;
  ScopedCurrentDirectory here{tree.root()};
  ChannelRecords channels;
};

TEST_F(ChannelBinFile, DefaultsSavedHaveTheHostLayout) {
  ASSERT_EQ(channels.save_all(), 0);
  std::string defaults = read_fixture("channel_defaults.BIN");
  EXPECT_EQ(channel_bin(), defaults);

  // Decoding gives back the defaults field by field, markers included.
  ChannelRecord expected(1);
  // A fresh record does not carry the markers; they are set when it is written, so the expected
  // image needs them put in by hand.
  expected.marker1 = 294;
  expected.marker2 = 1;
  // The cast compares only what is stored on disk and leaves the channel number out.
  EXPECT_EQ(decode(defaults, 1), static_cast<const ChannelImage&>(expected));
  EXPECT_EQ(expected.use_hours, 0x00FFFFFFu);
  EXPECT_EQ(expected.init_command.str(), "ATQ0E1V1S0=0");
}

// The record is spoiled in a number, a string and a reserved area. It is then compared with a
// fresh record of number 9, which works because the image does not contain the number, and shows
// that set_defaults() resets the image but not the 4.
TEST_F(ChannelBinFile, SetDefaultsClearsEveryByteAndKeepsTheNumber) {
  ChannelRecord& channel = channels[4];
  channel.dte_speed = 1;
  channel.reset_command.assign("ATZ0123456789ABC");
  channel.reserved_121.bytes.fill(0xEE);
  channel.set_defaults();
  EXPECT_EQ(static_cast<const ChannelImage&>(channel),
            static_cast<const ChannelImage&>(ChannelRecord(9)));
  EXPECT_EQ(channel.channel_number(), 4);
}

TEST(ChannelNumbers, EachSetNumbersItsOwnElements) {
  ChannelRecord earlier;
  ChannelRecord next;
  // Records built on their own take numbers from a running count whose start depends on what ran
  // before, so only the step of one is checked. The cast lets 65535 be followed by 0.
  EXPECT_EQ(next.channel_number(), static_cast<std::uint16_t>(earlier.channel_number() + 1));
  // The second round shows that a new set starts at 0 again, although records were built before
  // it.
  for (int set = 0; set < 2; ++set) {
    ChannelRecords channels;
    for (std::uint16_t n = 0; n <= 10; ++n) EXPECT_EQ(channels[n].channel_number(), n);
  }
}

TEST(ChannelNumbers, SerialClockIsRecordedWhenTheFileIsNamed) {
  ChannelRecords channels;
  {
    // The variable is gone again when the block ends, so the check after it proves that the clock
    // was noted by name_file() and is not looked up on request.
    ScopedEnv clock("KZ_SERIAL_CLOCK", "1.9968");
    channels.name_file();
  }
  EXPECT_FALSE(channels.file().serial_clock_is_2_4576_mhz());
  EXPECT_TRUE(channels.file().named());
  EXPECT_EQ(channels.file().path(), "CHANNEL.BIN");
  // Without the variable, naming the file again brings back 2.4576 MHz.
  ScopedEnv clock("KZ_SERIAL_CLOCK", nullptr);
  channels.name_file();
  EXPECT_TRUE(channels.file().serial_clock_is_2_4576_mhz());
}

// Reading channel 0 succeeds without a file and sets both permissions back to 1, so the zeros set
// here must be gone. Writing it reports success and creates nothing.
TEST_F(ChannelBinFile, ChannelZeroNeverTouchesTheFile) {
  ChannelRecord& zero = channels[0];
  zero.chat_allowed = 0;
  zero.filedown_allowed = 0;
  EXPECT_EQ(zero.read(channels.file()), 0);  // no CHANNEL.BIN at all
  EXPECT_EQ(zero.chat_allowed, 1);
  EXPECT_EQ(zero.filedown_allowed, 1);
  EXPECT_EQ(zero.write(channels.file()), 0);
  EXPECT_FALSE(tree.exists("CHANNEL.BIN"));
  EXPECT_EQ(zero.read(store::ChannelFile{}), 0);  // not even named
}

TEST_F(ChannelBinFile, NumbersOutsideTheFileAndAnUnnamedFileFail) {
  // The extra 512 bytes give channel 11 a place in the file, so its refusal can only come from the
  // number and not from a short file.
  tree.write_file("CHANNEL.BIN", read_fixture("channel_varied.BIN") + std::string(512, '\0'));
  std::string before = channel_bin();
  ChannelRecord eleven(11);
  EXPECT_EQ(eleven.write(channels.file()), -1);
  EXPECT_EQ(eleven.read(channels.file()), -1);
  EXPECT_EQ(channel_bin(), before);

  ChannelRecord one(1);
  store::ChannelFile unnamed;
  EXPECT_EQ(one.read(unnamed), -1);
  EXPECT_EQ(one.write(unnamed), -1);
}

TEST_F(ChannelBinFile, LoadAllStopsAtTheFirstChannelThatCannotBeRead) {
  const std::string varied = read_fixture("channel_varied.BIN");
  std::string bad_marker = varied;
  bad_marker[kRecord + 252] = 0x27;  // channel 2 ends in 295, 1
  std::string bad_second_marker = varied;
  bad_second_marker[6 * kRecord + 254] = 0;  // channel 7 ends in 294, 0
  struct Case {
    const char* what;
    std::string file;  // nothing written when empty
    int result;
    int whole;  // the channels that the file holds whole
  } cases[] = {
      {"missing", "", 1, 0},
      {"1000 bytes", varied.substr(0, 1000), 4, 3},
      {"wrong first marker", bad_marker, 2, 10},
      {"wrong second marker", bad_second_marker, 7, 10},
      {"complete", varied, 11, 10},
      {"longer", varied + std::string(100, 'x'), 11, 10},
  };
  for (const Case& c : cases) {
    std::remove("CHANNEL.BIN");
    if (!c.file.empty()) tree.write_file("CHANNEL.BIN", c.file);
    for (std::size_t n = 1; n <= 10; ++n) channels[n].dte_speed = 1;  // left from before
    ASSERT_EQ(channels.load_all(), c.result) << c.what;
    // The damaged channel takes the defaults; the whole ones after it load.
    for (int n = 1; n <= 10; ++n) {
      ChannelImage expected = n != c.result && n <= c.whole
                                  ? decode(varied, n)
                                  : static_cast<const ChannelImage&>(ChannelRecord(1));
      EXPECT_EQ(static_cast<const ChannelImage&>(channels[n]), expected) << c.what << " " << n;
    }
  }
}

TEST_F(ChannelBinFile, SavingAfterAPartialLoadWritesAllTen) {
  const std::string varied = read_fixture("channel_varied.BIN");
  tree.write_file("CHANNEL.BIN", varied.substr(0, 1000));
  ASSERT_EQ(channels.load_all(), 4);
  ASSERT_EQ(channels.save_all(), 0);
  // The first three records come back as loaded and the other seven are written as defaults, over
  // the rest of the fourth record too.
  EXPECT_EQ(channel_bin(), varied.substr(0, 3 * kRecord) +
                               read_fixture("channel_defaults.BIN").substr(3 * kRecord));
}

TEST_F(ChannelBinFile, SavingAfterADamagedRecordKeepsTheWholeOnesAfterIt) {
  // Channels 3 and 8 end in a bad marker: they take the defaults, every other
  // one loads and is saved as it was, unless the operator changed one (5).
  const std::string varied = read_fixture("channel_varied.BIN");
  std::string file = varied;
  file[2 * kRecord + 252] = 0x27;
  file[7 * kRecord + 254] = 0;
  tree.write_file("CHANNEL.BIN", file);
  ASSERT_EQ(channels.load_all(), 3);
  EXPECT_EQ(static_cast<const ChannelImage&>(channels[4]), decode(varied, 4));
  channels[5].dte_speed = 2400;
  ASSERT_EQ(channels.save_all(), 0);
  const std::string defaults = read_fixture("channel_defaults.BIN");
  const std::string saved = channel_bin();
  for (int n = 1; n <= 10; ++n) {
    ChannelImage expected = decode(n == 3 || n == 8 ? defaults : varied, n);
    if (n == 5) expected = channels[5];
    EXPECT_EQ(decode(saved, n), expected) << n;
  }
  EXPECT_EQ(channels[5].dte_speed, 2400);
}

// The four bytes behind the tenth record and the nine other records must stay as they are. The
// markers are given wrong values first, because write() has to correct them in memory as well as
// on disk.
TEST_F(ChannelBinFile, WriteUpdatesOneRecordInPlaceAndSetsTheMarkers) {
  std::string file = read_fixture("channel_varied.BIN") + "tail";
  tree.write_file("CHANNEL.BIN", file);
  ChannelRecord& five = channels[5];
  five.dte_speed = 115200;
  five.marker1 = 0;
  five.marker2 = 7;
  ASSERT_EQ(five.write(channels.file()), 0);
  EXPECT_EQ(five.marker1, 294);
  EXPECT_EQ(five.marker2, 1);

  std::string record(kRecord, '\0');
  store::encode_record(static_cast<const ChannelImage&>(five),
                       std::span(reinterpret_cast<std::uint8_t*>(record.data()), kRecord));
  // Channel 5 is the fifth record, so four records come before it.
  file.replace(4 * kRecord, kRecord, record);
  EXPECT_EQ(channel_bin(), file);

  ChannelRecord read_back(5);
  ASSERT_EQ(read_back.read(channels.file()), 0);
  EXPECT_EQ(read_back.dte_speed, 115200u);
}

// Writing channel 1 alone makes a file of a single record; the other nine are not filled in.
TEST_F(ChannelBinFile, WriteCreatesAMissingFile) {
  ASSERT_EQ(channels[1].write(channels.file()), 0);
  EXPECT_EQ(channel_bin(), read_fixture("channel_defaults.BIN").substr(0, kRecord));
}

TEST_F(ChannelBinFile, FailedWritesAreReported) {
  // A directory in the file's place makes opening fail, for the whole set and for one channel
  // alike.
  tree.make_directory("CHANNEL.BIN");
  EXPECT_EQ(channels.save_all(), -1);
  EXPECT_EQ(channels[3].write(channels.file()), -1);

  // A device that takes no data: the loss shows when the file is closed.
  channels.name_file("/dev/full");
  EXPECT_EQ(channels[1].write(channels.file()), -1);
  EXPECT_EQ(channels.save_all(), -1);
}

}  // namespace
