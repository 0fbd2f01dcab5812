// The sector journal: a failure or a stop at every step of writing a
// volume's changes leaves the image as before (or, past the commit point, as
// after) once the next start has recovered, with fsck.fat clean and no journal
// left; a journal of another image is never acted on.
#include "platform/sector_journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "platform/fat_volume.h"
#include "platform/fault_injection.h"
#include "platform/pc98_disk.h"
#include "support/pc98_image.h"
#include "support/temp_tree.h"

namespace {

namespace journal = platform::sector_journal;
using platform::fault_injection::Action;
using platform::fault_injection::Countdown;
using platform::fault_injection::Operation;
using testing_support::BuiltImage;
using testing_support::TempTree;

constexpr Operation kSteps[] = {Operation::open, Operation::write, Operation::commit,
                                Operation::commit_directory, Operation::remove};

class SectorJournalTest : public testing::Test {
 protected:
  SectorJournalTest() {
    testing_support::ImageSpec spec;
    spec.partitions = {testing_support::PartitionSpec{0x20, 0xA0, 2},
                       testing_support::PartitionSpec{}};
    image_ = testing_support::build_image(tree_, "DISK.NHD", spec);
    std::string kept;
    for (int i = 0; i < 7000; ++i) kept += static_cast<char>('a' + i % 23);
    tree_.write_file("KEPT.DAT", kept);
    testing_support::mtools_copy_in(image_, 1, tree_.path("KEPT.DAT"), "KEPT.DAT");
    before_ = tree_.read_file("DISK.NHD");
  }

  // Two files and a directory made in the volume, and a file on the image
  // linked and then copied by the image itself, written to the image.
  journal::WriteResult change() {
    const int fd = open(image_.path.c_str(), O_RDWR);
    const auto found = platform::pc98::find_partition(fd, image_.path, 1);
    auto opened =
        platform::fat::Volume::open(fd, found.partition->first_byte, found.partition->length, "");
    platform::fat::Volume& volume = *opened.volume;
    const platform::fat::DosTime stamp = platform::fat::dos_time(1700000000);
    auto file = volume.create_file(volume.root(), "KZ.BIN", stamp);
    const std::string bytes(5000, 'k');
    volume.write(*file, 0, bytes.data(), bytes.size(), stamp);
    auto directory = volume.make_directory(volume.root(), "MESS", stamp);
    auto inner = volume.create_file(*directory, "MTEXT.DAT", stamp);
    volume.write(*inner, 0, "text", 4, stamp);
    volume.link(*volume.find(volume.root(), "KEPT.DAT"), *directory, "KEPT.BAK");
    volume.separate_shared();
    std::vector<journal::Piece> pieces;
    for (const auto& piece : volume.changes())
      pieces.push_back({found.partition->first_byte + piece.offset, *piece.bytes});
    std::vector<journal::Copy> copies;
    for (const auto& copy : volume.copies())
      copies.push_back({found.partition->first_byte + copy.from,
                        found.partition->first_byte + copy.to, copy.size});
    EXPECT_EQ(copies.size(), 1u);
    const journal::WriteResult result = journal::write(
        fd, image_.path, {found.partition->first_byte, found.partition->length}, pieces, copies);
    close(fd);
    return result;
  }

  journal::Recovered recover() {
    const int fd = open(image_.path.c_str(), O_RDWR);
    const journal::Recovery recovery = journal::recover(fd, image_.path);
    close(fd);
    return recovery.outcome;
  }

  // Free clusters that held something before: every other 512-byte sector of
  // the first clusters the change takes gets a pattern, so that the journal
  // holds runs of zero sectors and of other sectors side by side.
  void dirty_free_space() {
    const int fd = open(image_.path.c_str(), O_RDWR);
    const auto found = platform::pc98::find_partition(fd, image_.path, 1);
    auto opened =
        platform::fat::Volume::open(fd, found.partition->first_byte, found.partition->length, "");
    // Past the kept file's clusters, which lie from the first one on.
    const auto& layout = opened.volume->layout();
    const std::uint64_t data =
        found.partition->first_byte + layout.cluster_offset(2) +
        (7000 + layout.cluster_size() - 1) / layout.cluster_size() * layout.cluster_size();
    const std::string pattern(512, '\x5A');
    for (int sector = 1; sector < 40; sector += 2)
      ASSERT_EQ(pwrite(fd, pattern.data(), pattern.size(), static_cast<off_t>(data + sector * 512)),
                512);
    close(fd);
    before_ = tree_.read_file("DISK.NHD");
  }

  bool journal_stands() const { return tree_.exists("DISK.KZJ"); }
  void reset() const { tree_.write_file("DISK.NHD", before_); }

  TempTree tree_;
  BuiltImage image_;
  std::string before_;
};

class SectorJournalSteps : public SectorJournalTest, public testing::WithParamInterface<bool> {};

TEST_P(SectorJournalSteps, EveryFailureAndStopLeavesTheImageBeforeOrAfter) {
  if (GetParam()) dirty_free_space();
  std::map<Operation, int> calls;
  {
    Countdown counting;
    ASSERT_EQ(change().outcome, journal::Written::done);
    for (Operation operation : kSteps) calls[operation] = counting.calls(operation);
  }
  ASSERT_GE(calls[Operation::write], 3);  // the journal and at least two pieces
  ASSERT_EQ(calls[Operation::remove], 1);
  const std::string after = tree_.read_file("DISK.NHD");
  ASSERT_FALSE(after == before_);
  EXPECT_FALSE(journal_stands());
  EXPECT_EQ(testing_support::fsck_partition(image_, 1), "");
  testing_support::mtools_copy_out(image_, 1, tree_.path("out"));
  EXPECT_TRUE(tree_.read_file("out/MESS/KEPT.BAK") == tree_.read_file("KEPT.DAT"));
  EXPECT_TRUE(tree_.read_file("out/KEPT.DAT") == tree_.read_file("KEPT.DAT"));
  EXPECT_EQ(testing_support::bytes_outside(image_, 1), [&] {
    std::string outside = before_;
    return outside.erase(image_.dos(1).offset, image_.dos(1).length);
  }());
  // The journal's removal is the commit point; only the write-through of its
  // directory comes after.
  const auto past_commit = [&](Operation operation, int n) {
    return operation == Operation::commit_directory && n == calls[operation];
  };
  for (Operation operation : kSteps) {
    for (int n = 1; n <= calls[operation]; ++n) {
      SCOPED_TRACE("operation " + std::to_string(static_cast<int>(operation)) + " #" +
                   std::to_string(n));
      reset();
      {
        Countdown fail(operation, n);
        EXPECT_EQ(change().outcome, journal::Written::not_written);
        EXPECT_TRUE(fail.fired());
      }
      recover();
      EXPECT_FALSE(journal_stands());
      EXPECT_TRUE(tree_.read_file("DISK.NHD") == before_);

      reset();
      const pid_t child = fork();
      if (child == 0) {
        Countdown stop(operation, n, Action::end_process);
        change();
        _exit(0);
      }
      int status = 0;
      waitpid(child, &status, 0);
      EXPECT_EQ(WEXITSTATUS(status), platform::fault_injection::kStoppedExitCode);
      recover();
      EXPECT_FALSE(journal_stands());
      EXPECT_TRUE(tree_.read_file("DISK.NHD") == (past_commit(operation, n) ? after : before_));
      EXPECT_EQ(testing_support::fsck_partition(image_, 1), "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(FreeSpace, SectorJournalSteps, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("HeldBytes") : std::string("Zeros");
                         });

TEST_F(SectorJournalTest, AJournalOfAnotherImageIsNeverActedOn) {
  // A journal left by a stop, then the image renamed: a journal of the same
  // stem, another image's, stands beside the new one.
  const pid_t child = fork();
  if (child == 0) {
    Countdown stop(Operation::remove, 1, Action::end_process);
    change();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(journal_stands());
  const std::string changed = tree_.read_file("DISK.NHD");
  tree_.write_file("DISK.HDI", changed);
  const int fd = open(tree_.path("DISK.HDI").c_str(), O_RDWR);
  const journal::Recovery recovery = journal::recover(fd, tree_.path("DISK.HDI"));
  close(fd);
  EXPECT_EQ(recovery.outcome, journal::Recovered::refused);
  EXPECT_EQ(recovery.message.rfind(tree_.path("DISK.HDI") + ": ", 0), 0u);
  EXPECT_TRUE(tree_.read_file("DISK.HDI") == changed);
  EXPECT_TRUE(journal_stands());
  // Its own image takes it back.
  EXPECT_EQ(recover(), journal::Recovered::rolled_back);
  EXPECT_TRUE(tree_.read_file("DISK.NHD") == before_);
}

// A journal in the format before zero runs (records of old bytes without a
// kind), as an older build leaves it at a crash, is still taken back.
TEST_F(SectorJournalTest, AJournalWithoutRecordKindsIsTakenBack) {
  const int fd = open(image_.path.c_str(), O_RDWR);
  const auto found = platform::pc98::find_partition(fd, image_.path, 1);
  close(fd);
  const std::uint64_t first = found.partition->first_byte + 1024;
  std::string image = tree_.read_file("DISK.NHD");
  const std::string old = image.substr(first, 1024);
  image.replace(first, 1024, std::string(1024, '\x77'));  // written half-way
  tree_.write_file("DISK.NHD", image);

  std::string bytes = "KZSJRNL2";
  const auto put = [&](std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>(value >> (8 * i));
  };
  put(8, 2);
  bytes += "DISK.NHD";
  put(found.partition->first_byte, 8);
  put(found.partition->length, 8);
  put(1, 4);
  put(first, 8);
  put(old.size(), 4);
  bytes += old;
  // The journal's checksum: FNV-1a over little-endian words of eight bytes,
  // then the last bytes one by one, folded to 32 bits.
  std::uint64_t hash = 14695981039346656037u;
  std::size_t at = 0;
  const auto byte = [&](std::size_t i) {
    return std::uint64_t{static_cast<unsigned char>(bytes[i])};
  };
  for (; bytes.size() - at >= 8; at += 8) {
    std::uint64_t word = 0;
    for (int i = 0; i < 8; ++i) word |= byte(at + i) << (8 * i);
    hash = (hash ^ word) * 1099511628211u;
  }
  for (; at < bytes.size(); ++at) hash = (hash ^ byte(at)) * 1099511628211u;
  put(static_cast<std::uint32_t>(hash ^ (hash >> 32)), 4);
  tree_.write_file("DISK.KZJ", bytes);

  EXPECT_EQ(recover(), journal::Recovered::rolled_back);
  EXPECT_TRUE(tree_.read_file("DISK.NHD") == before_);
  EXPECT_FALSE(journal_stands());
}

TEST_F(SectorJournalTest, AJournalCutShortIsDroppedWithoutTouchingTheImage) {
  const pid_t child = fork();
  if (child == 0) {
    Countdown stop(Operation::remove, 1, Action::end_process);
    change();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  reset();  // as if the stop had come before the image was written
  const std::string whole = tree_.read_file("DISK.KZJ");
  tree_.write_file("DISK.KZJ", whole.substr(0, whole.size() / 2));
  EXPECT_EQ(recover(), journal::Recovered::dropped);
  EXPECT_FALSE(journal_stands());
  EXPECT_TRUE(tree_.read_file("DISK.NHD") == before_);
}

}  // namespace
