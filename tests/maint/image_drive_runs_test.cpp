// The programs on a drive that is a DOS partition of a disk image: each row
// runs on a kzgen home once in a host folder and once inside an image made
// by mkfs.fat and filled by mtools, and the two trees afterwards (copied out
// by mtools) must be byte for byte the same, fsck.fat clean, and nothing
// outside the partition changed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "maint/kzm_process.h"
#include "support/pc98_image.h"
#include "support/temp_tree.h"

namespace maint_testing {
namespace {

namespace fs = std::filesystem;
using testing_support::BuiltImage;
using testing_support::ImageContainer;
using testing_support::ImageSpec;
using testing_support::PartitionSpec;
using testing_support::read_host_file;

struct Layout {
  const char* what;
  ImageContainer container;
  int fat_bits;
  int sector_size;
};

// Every layout puts the home into the second DOS partition, behind a
// non-DOS entry and a first DOS partition.
const Layout kLayouts[] = {
    {"nhd_fat16_1024", ImageContainer::nhd, 16, 1024},
    {"hdi_fat16_512", ImageContainer::hdi, 16, 512},
    {"raw_fat12_512", ImageContainer::raw, 12, 512},
};

struct Step {
  const char* program;  // "KZM" or "KZDEFCV"
  const char* arguments;
};

struct Operation {
  const char* what;
  std::vector<Step> steps;
  bool last_read_only;  // the last step changes no byte of the image
};

const Operation kOperations[] = {
    {"list", {{"KZM", "list"}}, true},
    {"check", {{"KZM", "check"}}, true},
    {"prune_dry_run", {{"KZM", "prune --all --keep 10 --dry-run"}}, true},
    {"prune", {{"KZM", "prune --all --keep 10"}}, false},
    {"compact_dry_run", {{"KZM", "compact --all --dry-run"}}, true},
    {"compact", {{"KZM", "compact --all"}}, false},
    {"prune_undo_dry_run", {{"KZM", "prune --all --keep 10"}, {"KZM", "undo --dry-run"}}, true},
    {"prune_undo", {{"KZM", "prune --all --keep 10"}, {"KZM", "undo"}}, false},
    {"defcv_text",
     {{"KZDEFCV", "-t s"}, {"KZDEFCV", "-t c"}, {"KZDEFCV", "-t m"}, {"KZDEFCV", "-t f"}},
     false},
    {"defcv_binary",
     {{"KZDEFCV", "-t s"},
      {"KZDEFCV", "-t c"},
      {"KZDEFCV", "-t m"},
      {"KZDEFCV", "-t f"},
      {"KZDEFCV", "-b -c s"},
      {"KZDEFCV", "-b -c c"},
      {"KZDEFCV", "-b -c m"},
      {"KZDEFCV", "-b -c f"}},
     false},
};

void PrintTo(const Layout& layout, std::ostream* os) {
  *os << layout.what;
}
void PrintTo(const Operation& operation, std::ostream* os) {
  *os << operation.what;
}

// The names of the files that are on one side only or differ, "" when the
// two trees are the same.
std::string differences(const std::map<std::string, std::string>& got,
                        const std::map<std::string, std::string>& wanted) {
  std::string text;
  for (const auto& [name, bytes] : got) {
    const auto other = wanted.find(name);
    if (other == wanted.end())
      text += "only on the image: " + name + "\n";
    else if (other->second != bytes)
      text += "differs: " + name + "\n";
  }
  for (const auto& [name, bytes] : wanted)
    if (!got.contains(name)) text += "only on the folder: " + name + "\n";
  return text;
}

// A run's output with the times of day it names (the undo history's start
// times) left out: the two runs start at different seconds.
std::string without_times(const std::string& text) {
  static const std::regex time("[0-9]{2}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}");
  return std::regex_replace(text, time, "YY/MM/DD hh:mm:ss");
}

struct Outcome {
  int code = -1;
  std::string out;
};

// One program run with the home at `home` on drive A `drive_a`, in
// `directory`; the captured streams go to `scratch`.
Outcome run(const Step& step, const std::string& home, const std::string& drive_a,
            const std::string& directory, const std::string& scratch) {
  if (std::string(step.program) == "KZM") {
    const testing_support::KzmRun kzm =
        testing_support::run_kzm(step.arguments, home, drive_a, scratch);
    return {kzm.code, kzm.out};
  }
  const std::string out = scratch + "/defcv.out";
  const std::string command = "cd '" + directory + "' && KZ_HOME='" + home + "' KZ_DRIVE_A='" +
                              drive_a + "' LC_ALL=C '" KZDEFCV_PATH "' " + step.arguments + " > '" +
                              out + "' 2> '" + scratch + "/defcv.err'";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_host_file(out)};
}

class ImageDriveRuns : public ::testing::TestWithParam<std::tuple<Layout, Operation>> {
 protected:
  void SetUp() override {
    generated_ = testing_support::small_home(tree_.path("generated"));
    fs::create_directories(tree_.path("scratch"));
  }

  BuiltImage make_image(const Layout& layout) const {
    ImageSpec spec;
    spec.container = layout.container;
    const std::uint8_t sid = layout.fat_bits == 12 ? 0x81 : 0xA1;
    spec.partitions = {
        PartitionSpec{0x20, 0xA0, 2}, PartitionSpec{0x81, 0xA0, 24, 12, 512},
        PartitionSpec{sid, 0xA0, static_cast<std::uint16_t>(layout.fat_bits == 12 ? 24 : 80),
                      layout.fat_bits, layout.sector_size}};
    BuiltImage image = testing_support::build_image(tree_, "DISK.IMG", spec);
    for (const auto& entry : fs::directory_iterator(generated_.drive_root))
      testing_support::mtools_copy_in(image, 2, entry.path().string(), "");
    return image;
  }

  testing_support::TempTree tree_;
  kzgen::HomeSummary generated_;
};

TEST_P(ImageDriveRuns, LeaveTheTreeThatTheyLeaveOnAFolder) {
  const auto& [layout, operation] = GetParam();
  const std::string folder = tree_.path("folder");
  fs::copy(generated_.drive_root, folder, fs::copy_options::recursive);
  const BuiltImage image = make_image(layout);
  const std::string outside = testing_support::bytes_outside(image, 2);
  const std::string scratch = tree_.path("scratch");
  std::string before_last;
  for (std::size_t i = 0; i < operation.steps.size(); ++i) {
    const Step& step = operation.steps[i];
    SCOPED_TRACE(std::string(step.program) + " " + step.arguments);
    if (i + 1 == operation.steps.size()) before_last = read_host_file(image.path);
    const Outcome on_folder = run(step, folder + "/BBS", folder, folder + "/BBS", scratch);
    const Outcome on_image = run(step, "A:\\BBS", image.path + "#2", scratch, scratch);
    EXPECT_EQ(on_image.code, on_folder.code)
        << read_host_file(scratch + "/stderr") << read_host_file(scratch + "/defcv.err");
    EXPECT_EQ(without_times(on_image.out), without_times(on_folder.out));
  }
  if (operation.last_read_only) {
    EXPECT_EQ(read_host_file(image.path), before_last);
  }
  EXPECT_EQ(testing_support::bytes_outside(image, 2), outside);
  EXPECT_EQ(testing_support::fsck_partition(image, 2), "");
  EXPECT_EQ(testing_support::fsck_partition(image, 1), "");
  const std::string copied = tree_.path("copied");
  testing_support::mtools_copy_out(image, 2, copied);
  EXPECT_EQ(differences(testing_support::drive_files(copied), testing_support::drive_files(folder)),
            "");
}

INSTANTIATE_TEST_SUITE_P(LayoutsAndOperations, ImageDriveRuns,
                         ::testing::Combine(::testing::ValuesIn(kLayouts),
                                            ::testing::ValuesIn(kOperations)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).what) + "_" +
                                  std::get<1>(info.param).what;
                         });

// Images that no program may use: each refused before anything is read, the
// refusal naming the image, KZM with 3 and KZDEFCV with 255, and not one byte
// of the image changed.
struct Damage {
  const char* what;
  std::function<void(std::string& bytes, const BuiltImage& image)> apply;
};

// The second DOS partition's table entry (the table's third).
std::size_t entry_at(const BuiltImage& image) {
  return image.disk_offset + 512 + 2 * 32;
}

const Damage kDamages[] = {
    {"table_entry_ends_before_it_starts",
     [](std::string& bytes, const BuiltImage& image) {
       const std::size_t entry = entry_at(image);
       bytes[entry + 14] = 0;
       bytes[entry + 15] = 0;
       bytes[entry + 10] = 0x30;
     }},
    {"start_beyond_the_disk",
     [](std::string& bytes, const BuiltImage& image) {
       const std::size_t entry = entry_at(image);
       bytes[entry + 10] = '\xF0';
       bytes[entry + 11] = '\x7F';
       bytes[entry + 14] = '\xFF';
       bytes[entry + 15] = '\x7F';
     }},
    {"boot_sector_of_garbage",
     [](std::string& bytes, const BuiltImage& image) {
       const std::size_t boot = image.dos(2).offset;
       for (std::size_t i = 0; i < 512; ++i) bytes[boot + i] = static_cast<char>(0x5A + i * 7);
     }},
};

class DamagedImages : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedImages, AreRefusedNamingTheImage) {
  testing_support::TempTree tree;
  const kzgen::HomeSummary generated = testing_support::small_home(tree.path("generated"));
  ImageSpec spec;
  spec.partitions = {PartitionSpec{0x20, 0xA0, 2}, PartitionSpec{0x81, 0xA0, 24, 12, 512},
                     PartitionSpec{}};
  BuiltImage image = testing_support::build_image(tree, "DISK.HDI", spec);
  for (const auto& entry : fs::directory_iterator(generated.drive_root))
    testing_support::mtools_copy_in(image, 2, entry.path().string(), "");
  std::string bytes = read_host_file(image.path);
  GetParam().apply(bytes, image);
  tree.write_file("DISK.HDI", bytes);
  const std::string scratch = tree.path("scratch");
  fs::create_directories(scratch);
  const std::string drive = image.path + "#2";
  const Outcome list = run({"KZM", "list"}, "A:\\BBS", drive, scratch, scratch);
  EXPECT_EQ(list.code, 3);
  EXPECT_NE(read_host_file(scratch + "/stderr").find(image.path), std::string::npos)
      << read_host_file(scratch + "/stderr");
  const Outcome prune = run({"KZM", "prune --all --keep 10"}, "A:\\BBS", drive, scratch, scratch);
  EXPECT_EQ(prune.code, 3);
  const Outcome defcv = run({"KZDEFCV", "-t m"}, "A:\\BBS", drive, scratch, scratch);
  EXPECT_EQ(defcv.code, 255);
  EXPECT_NE(read_host_file(scratch + "/defcv.err").find(image.path), std::string::npos)
      << read_host_file(scratch + "/defcv.err");
  EXPECT_EQ(read_host_file(image.path), bytes);
  EXPECT_FALSE(fs::exists(tree.path("DISK.KZJ")));
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedImages, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.what); });

// A partition with no free cluster: the list works, and a prune is rolled
// back with the image byte for byte as it was.
TEST(FullPartition, ListsAndRollsARunBack) {
  testing_support::TempTree tree;
  const kzgen::HomeSummary generated = testing_support::small_home(tree.path("generated"));
  ImageSpec spec;
  spec.partitions = {PartitionSpec{0x20, 0xA0, 2}, PartitionSpec{0xA1, 0xA0, 80, 16, 1024}};
  BuiltImage image = testing_support::build_image(tree, "DISK.NHD", spec);
  for (const auto& entry : fs::directory_iterator(generated.drive_root))
    testing_support::mtools_copy_in(image, 1, entry.path().string(), "");
  const std::string listing = testing_support::run_command(
      "MTOOLS_SKIP_CHECK=1 mdir -i " + testing_support::mtools_image(image, 1) + " ::");
  const std::size_t free_at = listing.rfind(" bytes free");
  ASSERT_NE(free_at, std::string::npos);
  std::size_t start = listing.rfind('\n', free_at) + 1;
  std::string digits;
  for (char c : listing.substr(start, free_at - start))
    if (c >= '0' && c <= '9') digits += c;
  tree.write_file("FILLER.DAT", std::string(std::stoull(digits), 'F'));
  testing_support::mtools_copy_in(image, 1, tree.path("FILLER.DAT"), "FILLER.DAT");
  const std::string bytes = read_host_file(image.path);
  const std::string scratch = tree.path("scratch");
  fs::create_directories(scratch);
  const std::string drive = image.path + "#1";
  EXPECT_EQ(run({"KZM", "list"}, "A:\\BBS", drive, scratch, scratch).code, 0);
  const Outcome prune = run({"KZM", "prune --all --keep 10"}, "A:\\BBS", drive, scratch, scratch);
  EXPECT_TRUE(prune.code == 3 || prune.code == 4) << prune.code;
  EXPECT_EQ(read_host_file(image.path), bytes);
  EXPECT_EQ(testing_support::fsck_partition(image, 1), "");
}

// The image's lock is the home's lock: readers share it, a writer waits for
// it or is refused naming the holder. This process holds the lock as one of
// our programs would.
TEST(ImageLock, ReadersShareItAndAWriterWaitsOrIsRefused) {
  testing_support::TempTree tree;
  const kzgen::HomeSummary generated = testing_support::small_home(tree.path("generated"));
  ImageSpec spec;
  spec.partitions = {PartitionSpec{0xA1, 0xA0, 80, 16, 1024}};
  BuiltImage image = testing_support::build_image(tree, "DISK.NHD", spec);
  for (const auto& entry : fs::directory_iterator(generated.drive_root))
    testing_support::mtools_copy_in(image, 1, entry.path().string(), "");
  const std::string scratch = tree.path("scratch");
  fs::create_directories(scratch);
  ASSERT_EQ(run({"KZDEFCV", "-t m"}, "A:\\BBS", image.path, scratch, scratch).code, 0);
  const std::string before = read_host_file(image.path);
  const int held = open(image.path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  const std::string pid = std::to_string(getpid());
  // Whether a run's output or its standard error (`error_file`) names this process.
  const auto named = [&](const Outcome& outcome, const char* error_file) {
    return (outcome.out + read_host_file(scratch + "/" + error_file)).find(pid) !=
           std::string::npos;
  };

  ASSERT_EQ(flock(held, LOCK_SH), 0);
  // KZDEFCV -n ends with 1 when it shows changes, as it does on this home.
  const std::pair<Step, int> readers[] = {{{"KZM", "list"}, 0},
                                          {{"KZM", "check"}, 0},
                                          {{"KZM", "prune --all --keep 10 --dry-run"}, 0},
                                          {{"KZDEFCV", "-n -c m"}, 1}};
  for (const auto& [reader, code] : readers) {
    const Outcome outcome = run(reader, "A:\\BBS", image.path, scratch, scratch);
    EXPECT_EQ(outcome.code, code) << reader.arguments << "\n" << outcome.out;
  }
  const Outcome prune =
      run({"KZM", "prune --all --keep 10"}, "A:\\BBS", image.path, scratch, scratch);
  EXPECT_EQ(prune.code, 3);
  EXPECT_TRUE(named(prune, "stderr")) << prune.out;
  const Outcome convert = run({"KZDEFCV", "-b -c s"}, "A:\\BBS", image.path, scratch, scratch);
  EXPECT_EQ(convert.code, 255);
  EXPECT_TRUE(named(convert, "defcv.err")) << read_host_file(scratch + "/defcv.err");
  // -t only reads the home, but its definition file goes into the image.
  const Outcome to_text = run({"KZDEFCV", "-t -c m"}, "A:\\BBS", image.path, scratch, scratch);
  EXPECT_EQ(to_text.code, 255);
  EXPECT_TRUE(named(to_text, "defcv.err")) << read_host_file(scratch + "/defcv.err");
  EXPECT_TRUE(read_host_file(image.path) == before);

  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const Outcome list = run({"KZM", "list"}, "A:\\BBS", image.path, scratch, scratch);
  EXPECT_EQ(list.code, 3);
  EXPECT_TRUE(named(list, "stderr")) << list.out;

  // Let go half a second after the writer starts to wait.
  std::future<Outcome> waiting = std::async(std::launch::async, [&] {
    return run({"KZM", "prune --all --keep 10 --wait 20"}, "A:\\BBS", image.path, scratch, scratch);
  });
  usleep(500000);
  close(held);
  EXPECT_EQ(waiting.get().code, 0);
  EXPECT_TRUE(read_host_file(image.path) != before);
  EXPECT_EQ(testing_support::fsck_partition(image, 1), "");
}

}  // namespace
}  // namespace maint_testing
