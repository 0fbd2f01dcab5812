// The FAT12/FAT16 layer against mkfs.fat, mtools and fsck.fat: what mtools
// wrote is read back, what the layer writes mtools copies out byte for byte
// and fsck.fat finds clean, and nothing outside the partition changes.
#include "platform/fat_volume.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>

#include "platform/pc98_disk.h"
#include "support/pc98_image.h"
#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using platform::fat::DosTime;
using platform::fat::Node;
using platform::fat::Volume;
using platform::fat::VolumeError;
using testing_support::BuiltImage;
using testing_support::ImageContainer;
using testing_support::ImageSpec;
using testing_support::PartitionSpec;
using testing_support::TempTree;

using Tree = std::map<std::string, std::string>;  // "DIR/NAME.EXT" -> bytes; a directory -> "/"

struct LayoutCase {
  const char* name;
  ImageContainer container;
  PartitionSpec partition;
};

// Each logical sector size and FAT type, behind an N88-BASIC entry.
const LayoutCase kLayouts[] = {
    {"FAT12, 512-byte sectors, raw", ImageContainer::raw, {0x81, 0xA0, 32, 12, 512, false}},
    {"FAT16, 1024-byte sectors, short block, NHD",
     ImageContainer::nhd,
     {0xA1, 0xA0, 64, 16, 1024, true}},
    {"FAT16, 2048-byte sectors, HDI", ImageContainer::hdi, {0x91, 0xA0, 128, 16, 2048, false}},
};

BuiltImage build(const TempTree& tree, const LayoutCase& layout) {
  ImageSpec spec;
  spec.container = layout.container;
  spec.partitions = {PartitionSpec{0x20, 0xA0, 3}, layout.partition};
  return testing_support::build_image(tree, "DISK.IMG", spec);
}

std::string pattern(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// The image open with its volume; apply() writes the changes as they are.
class OpenVolume {
 public:
  explicit OpenVolume(const BuiltImage& image) : fd_(open(image.path.c_str(), O_RDWR)) {
    const auto found = platform::pc98::find_partition(fd_, image.path, 1);
    EXPECT_TRUE(found.partition) << found.error;
    if (!found.partition) return;
    offset_ = found.partition->first_byte;
    auto opened = Volume::open(fd_, offset_, found.partition->length, image.path);
    EXPECT_TRUE(opened.volume) << opened.error;
    volume_ = std::move(opened.volume);
  }
  ~OpenVolume() { close(fd_); }
  Volume& operator*() { return *volume_; }
  Volume* operator->() { return volume_.get(); }
  explicit operator bool() const { return volume_ != nullptr; }
  void apply() {
    ASSERT_TRUE(volume_->separate_shared());
    for (const auto& copy : volume_->copies()) {
      std::string bytes(copy.size, '\0');
      ASSERT_EQ(pread(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset_ + copy.from)),
                static_cast<ssize_t>(bytes.size()));
      ASSERT_EQ(pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset_ + copy.to)),
                static_cast<ssize_t>(bytes.size()));
    }
    for (const auto& change : volume_->changes())
      ASSERT_EQ(pwrite(fd_, change.bytes->data(), change.bytes->size(),
                       static_cast<off_t>(offset_ + change.offset)),
                static_cast<ssize_t>(change.bytes->size()));
    volume_->forget_changes();
  }

 private:
  int fd_;
  std::uint64_t offset_ = 0;
  std::unique_ptr<Volume> volume_;
};

// The whole tree as the layer reads it.
void read_tree(Volume& volume, const Node& directory, const std::string& prefix, Tree& tree) {
  ASSERT_TRUE(volume.list(directory, [&](const Node& node) {
    const std::string path = prefix + node.display();
    if (node.is_directory()) {
      tree[path] = "/";
      read_tree(volume, node, path + "/", tree);
      return;
    }
    std::string bytes(node.size, '\0');
    EXPECT_EQ(volume.read(node, 0, bytes.data(), bytes.size()), bytes.size()) << path;
    tree[path] = bytes;
  }));
}

// The tree of a host folder, names in upper case as DOS shows them.
Tree host_tree(const std::string& root) {
  Tree tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string path = fs::relative(entry.path(), root).string();
    for (char& c : path) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    tree[path] = entry.is_directory() ? "/" : testing_support::read_host_file(entry.path());
  }
  return tree;
}

void write_host_tree(const TempTree& tree, const std::string& folder, const Tree& files) {
  tree.make_directory(folder);
  for (const auto& [path, bytes] : files) {
    if (bytes == "/")
      tree.make_directory(folder + "/" + path);
    else
      tree.write_file(folder + "/" + path, bytes);
  }
}

// Files of every size around a cluster's, a directory of many entries (more
// than one cluster of them) and a name that mtools keeps with a long name.
Tree sample_tree(std::uint32_t cluster_size) {
  Tree tree = {{"EMPTY.DAT", ""},
               {"ONE.BIN", "x"},
               {"CLUSTER.BIN", pattern(cluster_size, 1)},
               {"BIG.DAT", pattern(cluster_size * 9 + 17, 2)},
               {"SUB", "/"},
               {"SUB/DEEP", "/"},
               {"SUB/DEEP/F.TXT", "deep\r\n"},
               {"lower.txt", "lower case"}};
  for (int i = 0; i < 80; ++i) tree["SUB/M" + std::to_string(i) + ".DAT"] = pattern(i * 13, i);
  return tree;
}

// The paths whose bytes differ, for a readable failure.
std::string differences(const Tree& got, const Tree& wanted) {
  std::string text;
  for (const auto& [path, bytes] : got)
    if (!wanted.contains(path) || wanted.at(path) != bytes) text += "got " + path + "\n";
  for (const auto& [path, bytes] : wanted)
    if (!got.contains(path)) text += "missing " + path + "\n";
  return text;
}

Tree upper(const Tree& tree) {
  Tree result;
  for (const auto& [name, bytes] : tree) {
    std::string path = name;
    for (char& c : path) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    result[path] = bytes;
  }
  return result;
}

TEST(FatVolume, ReadsWhatMtoolsWrote) {
  for (const LayoutCase& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    TempTree tree;
    const BuiltImage image = build(tree, layout);
    const Tree files = sample_tree(static_cast<std::uint32_t>(layout.partition.sector_size));
    write_host_tree(tree, "in", files);
    for (const auto& entry : fs::directory_iterator(tree.path("in")))
      testing_support::mtools_copy_in(image, 1, entry.path().string(), "");
    OpenVolume volume(image);
    ASSERT_TRUE(volume);
    Tree read;
    read_tree(*volume, volume->root(), "", read);
    EXPECT_TRUE(read == upper(files)) << differences(read, upper(files));
    ASSERT_TRUE(volume->find(volume->root(), "big.dat"));
    EXPECT_EQ(volume->find(volume->root(), "Sub")->display(), "SUB");
  }
}

// Applies one step to the volume and to the expected tree.
struct Step {
  const char* name;
  std::function<bool(Volume&, Tree&)> run;
};

DosTime stamp() {
  return platform::fat::dos_time(1700000000);
}

Node at(Volume& volume, const std::string& path) {
  Node node = volume.root();
  std::size_t start = 0;
  while (start < path.size()) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    const auto found = volume.find(node, path.substr(start, slash - start));
    EXPECT_TRUE(found) << path;
    if (!found) return volume.root();
    node = *found;
    start = slash + 1;
  }
  return node;
}

bool write_file(Volume& volume, Tree& tree, const std::string& directory, const std::string& name,
                const std::string& bytes, std::size_t piece) {
  auto file = volume.create_file(at(volume, directory), name, stamp());
  if (!file) return false;
  for (std::size_t done = 0; done < bytes.size(); done += piece) {
    const std::size_t size = std::min(piece, bytes.size() - done);
    if (volume.write(*file, done, bytes.data() + done, size, stamp()) != size) return false;
  }
  tree[(directory.empty() ? "" : directory + "/") + name] = bytes;
  return true;
}

bool link(Volume& volume, Tree& tree, const std::string& from, const std::string& directory,
          const std::string& name) {
  tree[(directory.empty() ? "" : directory + "/") + name] = tree.at(from);
  return volume.link(at(volume, from), at(volume, directory), name).has_value();
}

std::vector<Step> steps(std::uint32_t cluster_size) {
  return {
      // BIG.DAT is written into and cut by the steps below, its link not.
      {"links: the original written later, removed, the link written, moved, linked twice",
       [](Volume& v, Tree& t) {
         bool ok = link(v, t, "BIG.DAT", "SUB", "BIG.LNK") &&
                   link(v, t, "SUB/M20.DAT", "", "M20.LNK") && v.remove(at(v, "SUB/M20.DAT")) &&
                   link(v, t, "SUB/M30.DAT", "", "M30.LNK") &&
                   link(v, t, "SUB/M40.DAT", "SUB", "M40.LNK") &&
                   v.rename(at(v, "SUB/M40.LNK"), v.root(), "M40.MOV") &&
                   link(v, t, "SUB/M50.DAT", "", "A50.LNK") &&
                   link(v, t, "SUB/M50.DAT", "SUB", "B50.LNK");
         t.erase("SUB/M20.DAT");
         t["M40.MOV"] = t["SUB/M40.LNK"];
         t.erase("SUB/M40.LNK");
         Node written = at(v, "M30.LNK");
         ok = ok && v.write(written, 1, "LINK", 4, stamp()) == 4;
         t["M30.LNK"].replace(1, 4, "LINK");
         return ok;
       }},
      {"new files in pieces",
       [=](Volume& v, Tree& t) {
         return write_file(v, t, "", "NEW.DAT", pattern(cluster_size * 5 + 3, 7), 700) &&
                write_file(v, t, "SUB", "ADDED.BIN", pattern(100, 8), 33);
       }},
      {"a directory grows by many entries",
       [=](Volume& v, Tree& t) {
         auto made = v.make_directory(v.root(), "MANY", stamp());
         t["MANY"] = "/";
         bool ok = made.has_value();
         for (int i = 0; ok && i < 90; ++i)
           ok = write_file(v, t, "MANY", "F" + std::to_string(i) + ".DAT", pattern(i, i), 64);
         return ok;
       }},
      {"overwrite in the middle and past the end with a gap",
       [](Volume& v, Tree& t) {
         Node file = at(v, "ONE.BIN");
         const std::string tail = "tail";
         if (v.write(file, 3000, tail.data(), tail.size(), stamp()) != tail.size()) return false;
         t["ONE.BIN"] = "x" + std::string(2999, '\0') + tail;
         Node big = at(v, "BIG.DAT");
         if (v.write(big, 10, "MID", 3, stamp()) != 3) return false;
         t["BIG.DAT"].replace(10, 3, "MID");
         return true;
       }},
      {"truncate shorter, to zero and longer",
       [](Volume& v, Tree& t) {
         Node big = at(v, "BIG.DAT");
         Node cluster = at(v, "CLUSTER.BIN");
         Node empty = at(v, "EMPTY.DAT");
         t["BIG.DAT"].resize(1500);
         t["CLUSTER.BIN"].clear();
         t["EMPTY.DAT"].resize(70, '\0');
         return v.truncate(big, 1500, stamp()) && v.truncate(cluster, 0, stamp()) &&
                v.truncate(empty, 70, stamp());
       }},
      {"rename in place, into another directory, a directory",
       [](Volume& v, Tree& t) {
         // Never into its own tree.
         if (v.rename(at(v, "SUB"), at(v, "SUB/DEEP"), "SUB")) return false;
         bool ok = v.rename(at(v, "NEW.DAT"), v.root(), "renamed.dat") &&
                   v.rename(at(v, "SUB/M3.DAT"), v.root(), "M3.DAT") &&
                   v.rename(at(v, "SUB/DEEP"), v.root(), "DEEP");
         t["RENAMED.DAT"] = t["NEW.DAT"];
         t.erase("NEW.DAT");
         t["M3.DAT"] = t["SUB/M3.DAT"];
         t.erase("SUB/M3.DAT");
         t["DEEP"] = "/";
         t["DEEP/F.TXT"] = t["SUB/DEEP/F.TXT"];
         t.erase("SUB/DEEP");
         t.erase("SUB/DEEP/F.TXT");
         return ok;
       }},
      {"remove files, one with a long name, and a directory emptied",
       [](Volume& v, Tree& t) {
         bool ok = v.remove(at(v, "LOWER.TXT")) && v.remove(at(v, "SUB/M10.DAT")) &&
                   v.remove(at(v, "DEEP/F.TXT")) && v.remove(at(v, "DEEP"));
         for (const char* gone : {"LOWER.TXT", "SUB/M10.DAT", "DEEP/F.TXT", "DEEP"}) t.erase(gone);
         return ok;
       }},
  };
}

TEST(FatVolume, WhatItWritesMtoolsCopiesOutAndFsckFindsClean) {
  for (const LayoutCase& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    TempTree tree;
    const BuiltImage image = build(tree, layout);
    const std::uint32_t cluster_size = static_cast<std::uint32_t>(layout.partition.sector_size);
    Tree expected = sample_tree(cluster_size);
    write_host_tree(tree, "in", expected);
    for (const auto& entry : fs::directory_iterator(tree.path("in")))
      testing_support::mtools_copy_in(image, 1, entry.path().string(), "");
    expected = upper(expected);
    const std::string outside = testing_support::bytes_outside(image, 1);
    {
      OpenVolume volume(image);
      ASSERT_TRUE(volume);
      for (const Step& step : steps(cluster_size)) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(step.run(*volume, expected)) << static_cast<int>(volume->error());
      }
      volume.apply();
    }
    EXPECT_EQ(testing_support::fsck_partition(image, 1), "");
    testing_support::mtools_copy_out(image, 1, tree.path("out"));
    const Tree out = host_tree(tree.path("out"));
    EXPECT_TRUE(out == expected) << differences(out, expected);
    EXPECT_TRUE(testing_support::bytes_outside(image, 1) == outside);
    struct stat status {};
    ASSERT_EQ(stat(tree.path("out/RENAMED.DAT").c_str(), &status), 0);
    EXPECT_EQ(status.st_mtime, 1700000000);
  }
}

TEST(FatVolume, DiscardedChangesLeaveTheImageAsItWas) {
  TempTree tree;
  const BuiltImage image = build(tree, kLayouts[1]);
  const std::string before = tree.read_file("DISK.IMG");
  OpenVolume volume(image);
  ASSERT_TRUE(volume);
  Tree ignored;
  ASSERT_TRUE(write_file(*volume, ignored, "", "A.DAT", pattern(5000, 1), 512));
  ASSERT_TRUE(volume->find(volume->root(), "A.DAT"));
  volume->discard();
  EXPECT_FALSE(volume->find(volume->root(), "A.DAT"));
  EXPECT_FALSE(volume->changed());
  EXPECT_EQ(tree.read_file("DISK.IMG"), before);
}

// Changes made after a checkpoint and then taken back leave the changes in
// memory, and what the volume reads, as they were at the checkpoint.
TEST(FatVolume, BackToACheckpointTakesLaterChangesBack) {
  TempTree tree;
  const BuiltImage image = build(tree, kLayouts[1]);
  OpenVolume volume(image);
  ASSERT_TRUE(volume);
  Tree staged;
  ASSERT_TRUE(write_file(*volume, staged, "", "A.DAT", pattern(5000, 1), 512));
  const auto snapshot = [&] {
    std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> list;
    for (const auto& change : volume->changes()) list.emplace_back(change.offset, *change.bytes);
    Tree read;
    read_tree(*volume, volume->root(), "", read);
    return std::make_pair(list, read);
  };
  const auto at_checkpoint = snapshot();
  volume->checkpoint();
  Tree ignored;
  ASSERT_TRUE(volume->make_directory(volume->root(), "NEWDIR", stamp()));
  ASSERT_TRUE(write_file(*volume, ignored, "NEWDIR", "B.DAT", pattern(9000, 2), 700));
  auto a = volume->find(volume->root(), "A.DAT");
  ASSERT_TRUE(a);
  ASSERT_TRUE(volume->write(*a, 100, "changed", 7, stamp()) == 7);
  ASSERT_TRUE(volume->link(*a, volume->root(), "A.LNK"));
  ASSERT_TRUE(volume->rename(*a, at(*volume, "NEWDIR"), "MOVED.DAT"));
  volume->back_to_checkpoint();
  EXPECT_TRUE(snapshot() == at_checkpoint);
  // The links went too: the file's clusters are its own again.
  ASSERT_TRUE(volume->remove(at(*volume, "A.DAT")));
  volume.apply();
  EXPECT_EQ(testing_support::fsck_partition(image, 1), "");
}

TEST(FatVolume, AFullVolumeWritesWhatFitsAndSaysSo) {
  TempTree tree;
  const BuiltImage image = build(tree, kLayouts[0]);
  OpenVolume volume(image);
  ASSERT_TRUE(volume);
  auto file = volume->create_file(volume->root(), "FULL.DAT", stamp());
  ASSERT_TRUE(file);
  const std::string bytes = pattern(4'000'000, 3);
  const std::size_t written = volume->write(*file, 0, bytes.data(), bytes.size(), stamp());
  EXPECT_LT(written, bytes.size());
  EXPECT_EQ(volume->error(), VolumeError::no_space);
  volume.apply();
  EXPECT_EQ(testing_support::fsck_partition(image, 1), "");
  testing_support::mtools_copy_out(image, 1, tree.path("out"));
  EXPECT_TRUE(tree.read_file("out/FULL.DAT") == bytes.substr(0, written));
}

TEST(FatVolume, ShortNamesFollowDos) {
  struct NameCase {
    const char* name;
    const char* stored;  // 11 bytes, null: refused
  };
  for (const NameCase& c : {
           NameCase{"kz.bin", "KZ      BIN"},
           NameCase{"MHEADER.DAT", "MHEADER DAT"},
           NameCase{"NOEXT", "NOEXT      "},
           NameCase{"表.TXT", "\x95\\      TXT"},  // the trail byte 0x5C is no separator
           NameCase{"藺a.c",
                    "\x05\x61"
                    "A     C  "},  // 0xE5 first; a trail 0x61 keeps its case
           NameCase{"TOOLONGNAME", nullptr},
           NameCase{"A.LONG", nullptr},
           NameCase{"A B", nullptr},
           NameCase{"A.B.C", nullptr},
           NameCase{".DAT", nullptr},
           NameCase{"\x95", nullptr},
       }) {
    SCOPED_TRACE(c.name);
    const auto stored = platform::fat::short_name(c.name);
    ASSERT_EQ(stored.has_value(), c.stored != nullptr);
    if (!stored) continue;
    EXPECT_EQ(std::string(stored->begin(), stored->end()), c.stored);
    EXPECT_EQ(platform::fat::short_name(platform::fat::display_name(*stored)), stored);
  }
}

TEST(FatVolume, ShiftJisNamesAreFoundAndCleanToFsck) {
  TempTree tree;
  const BuiltImage image = build(tree, kLayouts[1]);
  {
    OpenVolume volume(image);
    ASSERT_TRUE(volume);
    Tree expected;
    ASSERT_TRUE(write_file(*volume, expected, "", "漢字.TXT", "a", 1));
    ASSERT_TRUE(write_file(*volume, expected, "", "藺.DAT", "b", 1));
    volume.apply();
    // fsck.fat takes the trail byte 0x5C for a backslash: checked before.
    EXPECT_EQ(testing_support::fsck_partition(image, 1), "");
    ASSERT_TRUE(write_file(*volume, expected, "", "表.TXT", "c", 1));
    volume.apply();
  }
  OpenVolume volume(image);
  ASSERT_TRUE(volume);
  std::vector<std::string> names;
  volume->list(volume->root(), [&](const Node& node) { names.push_back(node.display()); });
  EXPECT_EQ(names, (std::vector<std::string>{"漢字.TXT", "藺.DAT", "表.TXT"}));
  EXPECT_TRUE(volume->find(volume->root(), "表.txt"));
  // 0xE541: 藺's bytes with its trail byte in another ASCII case.
  EXPECT_FALSE(volume->find(volume->root(), "蘂.DAT"));
}

}  // namespace

namespace {

TEST(FatVolume, ADamagedVolumeIsRefusedOrReportedNeverFollowed) {
  TempTree tree;
  const BuiltImage image = build(tree, kLayouts[1]);
  const std::uint64_t boot = image.dos(1).offset;
  const auto patched = [&](const std::function<void(std::string&)>& change) {
    std::string bytes = testing_support::read_host_file(image.path);
    change(bytes);
    tree.write_file("DAMAGED.IMG", bytes);
    const int fd = open(tree.path("DAMAGED.IMG").c_str(), O_RDWR);
    auto opened = Volume::open(fd, boot, image.dos(1).length, "DAMAGED.IMG#1");
    close(fd);
    return opened.error;
  };
  EXPECT_NE(patched([&](std::string& b) {
              std::fill_n(b.begin() + boot, 64, '\x4E');
            }).find("DAMAGED.IMG#1: "),
            std::string::npos);
  EXPECT_NE(patched([&](std::string& b) {
              b[boot + 0x11] = b[boot + 0x12] = b[boot + 0x16] = b[boot + 0x17] = 0;
              b[boot + 0x24] = 8;
            }).find("FAT32"),
            std::string::npos);
  EXPECT_NE(patched([&](std::string& b) { b[boot + 0x14] = 0x7F; }).find("区画より大きく"),
            std::string::npos);

  // A chain that loops back on itself.
  tree.write_file("in/LOOP.DAT", pattern(5000, 4));
  testing_support::mtools_copy_in(image, 1, tree.path("in/LOOP.DAT"), "");
  std::uint32_t first = 0;
  {
    OpenVolume volume(image);
    ASSERT_TRUE(volume);
    first = at(*volume, "LOOP.DAT").first_cluster;
  }
  std::string bytes = testing_support::read_host_file(image.path);
  const std::uint64_t fat = boot + 1024;  // one reserved sector of 1024 bytes, FAT16
  bytes[fat + (first + 1) * 2] = static_cast<char>(first & 0xFF);
  bytes[fat + (first + 1) * 2 + 1] = static_cast<char>(first >> 8);
  tree.write_file("DISK.IMG", bytes);
  OpenVolume volume(image);
  ASSERT_TRUE(volume);
  Node loop = at(*volume, "LOOP.DAT");
  std::string read(5000, '\0');
  EXPECT_EQ(volume->read(loop, 0, read.data(), read.size()), 0u);
  EXPECT_EQ(volume->error(), VolumeError::damaged);
  EXPECT_FALSE(volume->remove(loop));
}

}  // namespace
