// A generated home inside a new PC-9801 disk image: generated into a scratch
// folder as always, then copied file by file into the image's partition.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "platform/encoding.h"
#include "platform/fat_format.h"
#include "platform/fat_volume.h"
#include "platform/image_drive.h"
#include "platform/input_file.h"
#include "tools/kzgen/generator.h"

namespace kzgen {

namespace {

namespace fs = std::filesystem;

// Bytes per cylinder of the new images: 8 heads of 17 sectors of 512 bytes.
constexpr std::uint64_t kCylinderBytes = 8 * 17 * 512;

// Enough cylinders for the tree in `root`, with room to spare for the runs
// that change it: a FAT volume has no second names, so a prune's backup and
// its journal's kept copy of a message text are copies of it. Never fewer
// than a small disk has.
std::uint32_t cylinders_for(const fs::path& root) {
  std::uint64_t bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    bytes += entry.is_regular_file() ? (entry.file_size() / 4096 + 1) * 4096 : 64 * 1024;
  const std::uint64_t cylinders = bytes * 4 / kCylinderBytes + 16;
  // The parameter block of DOS 3.3 counts at most 65535 sectors of 1024 bytes.
  constexpr std::uint64_t kMostCylinders = 65535 * 1024 / kCylinderBytes;
  if (bytes > kMostCylinders * kCylinderBytes)
    throw GenerationError(
        "the home does not fit one FAT16 partition of 64 MiB; give fewer "
        "messages or text bytes");
  return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(cylinders, 64, kMostCylinders));
}

platform::pc98::Container container_of(const std::string& format) {
  if (format == "hdi") return platform::pc98::Container::hdi;
  if (format == "raw") return platform::pc98::Container::raw;
  return platform::pc98::Container::nhd;
}

// A file of the generated tree, through the file layer (a host path).
std::string read_whole(const fs::path& path) {
  return platform::read_input_file(path.string(), SIZE_MAX).bytes;
}

// The newest modification time of the files in the tree of `directory`, as
// the directory's own time stamp (its host time is that of the generation);
// the earliest DOS time when it holds none.
std::time_t newest_in(const fs::path& directory) {
  std::time_t newest = platform::fat::host_time({0x21, 0});
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    struct stat status {};
    if (entry.is_regular_file() && stat(entry.path().c_str(), &status) == 0)
      newest = std::max(newest, status.st_mtime);
  }
  return newest;
}

// The tree below host directory `from` into directory `into` of the volume,
// in name order, each file with its modification time.
void copy_tree(platform::fat::Volume& volume, const platform::fat::Node& into,
               const fs::path& from) {
  std::vector<fs::directory_entry> entries(fs::directory_iterator(from), {});
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    struct stat status {};
    stat(entry.path().c_str(), &status);
    const platform::fat::DosTime stamp =
        platform::fat::dos_time(entry.is_directory() ? newest_in(entry.path()) : status.st_mtime);
    if (entry.is_directory()) {
      const std::optional<platform::fat::Node> made = volume.make_directory(into, name, stamp);
      if (!made) throw GenerationError("cannot make the directory " + name + " in the image");
      copy_tree(volume, *made, entry.path());
      continue;
    }
    std::optional<platform::fat::Node> file = volume.create_file(into, name, stamp);
    const std::string bytes = read_whole(entry.path());
    if (!file || volume.write(*file, 0, bytes.data(), bytes.size(), stamp) != bytes.size())
      throw GenerationError("cannot write " + name + " into the image");
  }
}

}  // namespace

HomeSummary generate_image_home(const Settings& settings) {
  const fs::path image = fs::absolute(settings.image);
  std::error_code error;
  if (fs::exists(image, error)) throw GenerationError(image.string() + " exists already");
  Settings in_folder = settings;
  std::string scratch = (image.parent_path() / ".kzgen-XXXXXX").string();
  if (mkdtemp(scratch.data()) == nullptr)
    throw GenerationError("cannot make a scratch folder beside " + image.string());
  in_folder.output_directory = scratch;
  in_folder.image.clear();
  struct Cleanup {
    std::string path;
    ~Cleanup() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } cleanup{scratch};

  HomeSummary summary = generate_home(in_folder);
  platform::pc98::NewImage layout;
  layout.container = container_of(settings.image_format);
  layout.partitions = {cylinders_for(summary.drive_root)};
  if (std::string made = platform::pc98::make_image(image.string(), layout); !made.empty())
    throw GenerationError(platform::sjis_to_utf8(made.substr(0, made.find('\n'))));
  auto opened = platform::ImageDrive::open(image.string(), platform::ImageDrive::Use::change);
  try {
    if (!opened.drive)
      throw GenerationError(
          platform::sjis_to_utf8(opened.error.substr(0, opened.error.find('\n'))));
    platform::fat::Volume& volume = opened.drive->volume();
    copy_tree(volume, volume.root(), summary.drive_root);
    if (opened.drive->commit().outcome != platform::sector_journal::Written::done)
      throw GenerationError("cannot write " + image.string());
  } catch (...) {
    opened.drive.reset();
    fs::remove(image, error);
    throw;
  }
  summary.drive_root = image.string();
  summary.home = "A:\\BBS";
  return summary;
}

}  // namespace kzgen
