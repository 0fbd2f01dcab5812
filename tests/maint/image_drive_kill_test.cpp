// A prune and a KZDEFCV -b m on a home inside a disk image, each stopped at
// every step of the file layer and of the sector journal that changes the
// disk, in a child process that ends there as a kill would. The next start
// (the image's journal taken back, then a maintenance run that stands taken
// back as the recovery offer does) leaves the tree in the partition as it was
// before, or as the finished run left it; fsck.fat is clean, no journal
// stands and no byte outside the partition changed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "defcv/converter.h"
#include "maint/commands/command_line.h"
#include "maint/engine/maintenance_journal.h"
#include "maint/kzm_process.h"
#include "platform/fault_injection.h"
#include "store/maintenance_journal.h"
#include "store/refusal_texts.h"
#include "support/pc98_image.h"
#include "support/temp_tree.h"

namespace maint_testing {
namespace {

namespace fs = std::filesystem;
namespace fault_injection = platform::fault_injection;
using fault_injection::Operation;
using testing_support::read_host_file;
using Files = std::map<std::string, std::string>;

constexpr Operation kChangingOperations[] = {
    Operation::write,   Operation::rename,           Operation::remove, Operation::commit,
    Operation::replace, Operation::commit_directory, Operation::link};

class ImageDriveKills : public ::testing::Test {
 protected:
  void SetUp() override {
    generated_ = testing_support::small_home(tree_.path("generated"));
    testing_support::ImageSpec spec;
    spec.partitions = {testing_support::PartitionSpec{0x20, 0xA0, 2},
                       testing_support::PartitionSpec{0xA1, 0xA0, 80, 16, 1024}};
    image_ = testing_support::build_image(tree_, "DISK.NHD", spec);
    for (const auto& entry : fs::directory_iterator(generated_.drive_root))
      testing_support::mtools_copy_in(image_, 1, entry.path().string(), "");
    outside_ = testing_support::bytes_outside(image_, 1);
  }

  Files tree_in_image() const {
    const std::string copied = tree_.path("copied");
    fs::remove_all(copied);
    testing_support::mtools_copy_out(image_, 1, copied);
    return testing_support::drive_files(copied);
  }

  void put_image(const std::string& bytes) const {
    std::FILE* file = std::fopen(image_.path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }

  // `work` in a child process on the image home, stopped at call n of
  // `operation` (n = 0: never); true when it was stopped. `calls` gets the
  // count of each operation of a run to its end.
  bool run_stopped_at(const std::function<int()>& work, Operation operation, int n,
                      std::array<int, fault_injection::kOperations>* calls = nullptr) const {
    int channel[2];
    EXPECT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(channel[0]);
      enter_image_home();
      fault_injection::Countdown countdown(operation, n, fault_injection::Action::end_process);
      const int code = work();
      std::array<int, fault_injection::kOperations> counted{};
      for (int op = 0; op < fault_injection::kOperations; ++op)
        counted[op] = countdown.calls(static_cast<Operation>(op));
      (void)!::write(channel[1], counted.data(), sizeof counted);
      _exit(code);
    }
    close(channel[1]);
    std::array<int, fault_injection::kOperations> counted{};
    const bool reported = ::read(channel[0], counted.data(), sizeof counted) == sizeof counted;
    close(channel[0]);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    const bool stopped = WEXITSTATUS(status) == fault_injection::kStoppedExitCode;
    if (!stopped) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_TRUE(reported);
    }
    if (calls != nullptr) *calls = counted;
    return stopped;
  }

  void enter_image_home() const {
    setenv("KZ_HOME", "A:\\BBS", 1);
    setenv("KZ_DRIVE_A", (image_.path + "#1").c_str(), 1);
    // Quiet: what the runs print is not what this test looks at.
    (void)!std::freopen("/dev/null", "w", stdout);
    (void)!std::freopen("/dev/null", "w", stderr);
  }

  // The next start, in a child process: the image opened (its journal
  // taken back), then a maintenance run that stands put back as the
  // recovery offer does. True when the run stood finished.
  bool next_start() const {
    const pid_t child = fork();
    if (child == 0) {
      enter_image_home();
      const auto lock =
          store::lock_home_or_say_who(platform::LockMode::exclusive, platform::Stream::error);
      if (!lock) _exit(1);
      store::Journal journal;
      if (store::read_journal("A:\\BBS", journal) != store::JournalRead::ok) _exit(0);
      if (journal.finished) _exit(2);
      std::string problem;
      _exit(maint::roll_back("A:\\BBS", journal, problem) ? 0 : 1);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 1);
    return WIFEXITED(status) && WEXITSTATUS(status) == 2;
  }

  // Stops `work` at every call of every changing operation. A `journaled`
  // run is taken back unless its journal stood finished.
  void kill_everywhere(const std::function<int()>& work, bool journaled) {
    const std::string original = read_host_file(image_.path);
    const Files before = tree_in_image();
    std::array<int, fault_injection::kOperations> calls{};
    ASSERT_FALSE(run_stopped_at(work, Operation::open, 0, &calls));
    const Files after = tree_in_image();
    ASSERT_NE(after, before);
    for (Operation operation : kChangingOperations) {
      const int count = calls[static_cast<int>(operation)];
      for (int n = 1; n <= count; ++n) {
        SCOPED_TRACE("stopped at call " + std::to_string(n) + " of " + std::to_string(count) +
                     " of operation " + std::to_string(static_cast<int>(operation)));
        put_image(original);
        ASSERT_TRUE(run_stopped_at(work, operation, n));
        // Past the image's commit point a conversion is done, and a
        // maintenance run stands finished.
        const bool finished = next_start();
        const Files now = tree_in_image();
        if (journaled)
          EXPECT_TRUE(now == (finished ? after : before));
        else
          EXPECT_TRUE(now == before || now == after);
        EXPECT_FALSE(fs::exists(tree_.path("DISK.KZJ")));
        EXPECT_EQ(testing_support::bytes_outside(image_, 1), outside_);
        EXPECT_EQ(testing_support::fsck_partition(image_, 1), "");
      }
    }
  }

  testing_support::TempTree tree_;
  kzgen::HomeSummary generated_;
  testing_support::BuiltImage image_;
  std::string outside_;
};

TEST_F(ImageDriveKills, APruneIsWholeOrNotAtAll) {
  kill_everywhere(
      [] {
        return maint::commands::run_command_line({"prune", "MESS003", "--keep", "10"});
      },
      true);
}

TEST_F(ImageDriveKills, ABoardConversionIsWholeOrNotAtAll) {
  // A definition file of another home, so that both binary files change.
  kzgen::Settings settings;
  settings.output_directory = tree_.path("other");
  settings.seed = 2;
  const kzgen::HomeSummary other = kzgen::generate_home(settings);
  const std::string command = "cd '" + other.home + "' && KZ_DRIVE_A='" + other.drive_root +
                              "' KZ_HOME='" + other.home + "' '" KZDEFCV_PATH "' -t m >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  testing_support::mtools_copy_in(image_, 1, other.home + "/MESS.DEF", "BBS/MESS.DEF");
  kill_everywhere(
      [] {
        const auto lock =
            store::lock_home_or_say_who(platform::LockMode::exclusive, platform::Stream::error);
        if (!lock) return 255;
        return defcv::run_converter(
            {"-b", "-c", "m"}, [](std::string_view) {}, [](std::string_view) {});
      },
      false);
}

}  // namespace
}  // namespace maint_testing
