#include "support/pc98_image.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace testing_support {

namespace {

void put_u16(std::string& bytes, std::size_t at, std::uint32_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8 & 0xFF);
}

void put_u32(std::string& bytes, std::size_t at, std::uint32_t value) {
  put_u16(bytes, at, value & 0xFFFF);
  put_u16(bytes, at + 2, value >> 16);
}

std::string quoted(const std::string& text) {
  return "'" + text + "'";
}

// A volume of `length` bytes as NEC's MS-DOS formats it.
std::string make_volume(const TempTree& tree, const PartitionSpec& spec, std::uint64_t length) {
  const std::string file = tree.path("volume.tmp");
  std::remove(file.c_str());
  run_command("mkfs.fat -C -i 1234ABCD -F " + std::to_string(spec.fat_bits) + " -S " +
              std::to_string(spec.sector_size) + (spec.fat_bits == 16 ? " -s 1" : "") + " " +
              quoted(file) + " " + std::to_string(length / 1024) + " >/dev/null");
  std::string volume = read_host_file(file);
  std::remove(file.c_str());
  if (volume.size() != length) return std::string(length, '\0');
  volume[0x1FE] = volume[0x1FF] = 0;
  if (spec.short_parameters) std::fill(volume.begin() + 0x24, volume.begin() + 0x3E, '\0');
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(volume[at]); };
  const std::uint32_t reserved = byte(0x0E) | byte(0x0F) << 8;
  const std::uint32_t per_fat = byte(0x16) | byte(0x17) << 8;
  for (std::uint32_t fat = 0; fat < byte(0x10); ++fat)
    volume[(reserved + fat * per_fat) * spec.sector_size] = static_cast<char>(0xFE);
  return volume;
}

std::string nhd_header(const ImageSpec& spec, std::uint32_t cylinders) {
  std::string header(512, '\0');
  header.replace(0, 14, "T98HDDIMAGE.R0");
  put_u32(header, 0x110, 512);
  put_u32(header, 0x114, cylinders);
  put_u16(header, 0x118, spec.heads);
  put_u16(header, 0x11A, spec.sectors);
  put_u16(header, 0x11C, 512);
  return header;
}

std::string hdi_header(const ImageSpec& spec, std::uint32_t cylinders) {
  std::string header(4096, '\0');
  put_u32(header, 8, 4096);
  put_u32(header, 12, cylinders * spec.heads * spec.sectors * 512);
  put_u32(header, 16, 512);
  put_u32(header, 20, spec.sectors);
  put_u32(header, 24, spec.heads);
  put_u32(header, 28, cylinders);
  return header;
}

}  // namespace

std::string run_command(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return "";
  }
  std::array<char, 4096> buffer{};
  std::size_t got = 0;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    output.append(buffer.data(), got);
  if (pclose(pipe) != 0) {
    ADD_FAILURE() << command << " failed:\n" << output;
    return "";
  }
  return output;
}

BuiltImage build_image(const TempTree& tree, std::string_view name, const ImageSpec& spec) {
  const std::uint64_t cylinder = std::uint64_t{spec.heads} * spec.sectors * 512;
  std::uint32_t cylinders = 1 + spec.spare_cylinders;
  for (const PartitionSpec& partition : spec.partitions) cylinders += partition.cylinders;

  // Every byte that no volume covers holds a pattern, so that a change shows.
  std::string disk(cylinders * cylinder, '\0');
  for (std::size_t i = 0; i < disk.size(); ++i) disk[i] = static_cast<char>(i * 7 + 3);
  disk[510] = 0x55;
  disk[511] = static_cast<char>(0xAA);
  std::fill(disk.begin() + 512, disk.begin() + 1024, '\0');

  BuiltImage image;
  image.path = tree.path(name);
  std::uint32_t next = 1;
  for (std::size_t i = 0; i < spec.partitions.size(); ++i) {
    const PartitionSpec& p = spec.partitions[i];
    const std::size_t entry = 512 + i * 32;
    disk[entry] = static_cast<char>(p.mid);
    disk[entry + 1] = static_cast<char>(p.sid);
    put_u16(disk, entry + 6, next);
    put_u16(disk, entry + 10, next);
    put_u16(disk, entry + 14, next + p.cylinders - 1);
    disk.replace(entry + 16, 16, "MS-DOS 3.30     ");
    const BuiltPartition built{next * cylinder, p.cylinders * cylinder};
    const int system = p.sid & 0x7F;
    if (system == 0x01 || system == 0x11 || system == 0x21) {
      disk.replace(built.offset, built.length, make_volume(tree, p, built.length));
      image.dos_entries.push_back(static_cast<int>(i));
    }
    image.partitions.push_back(built);
    next += p.cylinders;
  }

  std::string header;
  if (spec.container == ImageContainer::nhd) header = nhd_header(spec, cylinders);
  if (spec.container == ImageContainer::hdi) header = hdi_header(spec, cylinders);
  image.disk_offset = header.size();
  for (BuiltPartition& partition : image.partitions) partition.offset += header.size();
  tree.write_file(name, header + disk);
  return image;
}

std::string mtools_image(const BuiltImage& image, int number) {
  return quoted(image.path + "@@" + std::to_string(image.dos(number).offset));
}

void mtools_copy_out(const BuiltImage& image, int number, const std::string& target) {
  std::filesystem::create_directories(target);
  run_command("MTOOLS_SKIP_CHECK=1 mcopy -s -m -n -i " + mtools_image(image, number) + " '::*' " +
              quoted(target) + " 2>&1");
}

void mtools_copy_in(const BuiltImage& image, int number, const std::string& source,
                    std::string_view dos_target) {
  run_command("MTOOLS_SKIP_CHECK=1 mcopy -s -o -m -i " + mtools_image(image, number) + " " +
              quoted(source) + " " + quoted("::" + std::string(dos_target)) + " 2>&1");
}

std::string fsck_partition(const BuiltImage& image, int number) {
  const BuiltPartition& partition = image.dos(number);
  std::string bytes = read_host_file(image.path).substr(partition.offset, partition.length);
  // fsck.fat takes a DOS 3.3 parameter block's missing label for a bad one:
  // the copy it checks is given the extended block, as later versions write.
  if (bytes[0x26] != 0x29) {
    bytes[0x26] = 0x29;
    bytes.replace(0x2B, 19, "NO NAME    FAT     ");
  }
  const std::string file = image.path + ".fsck";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string output;
  FILE* pipe = popen(("fsck.fat -n " + quoted(file) + " 2>&1").c_str(), "r");
  std::array<char, 4096> buffer{};
  std::size_t got = 0;
  while (pipe && (got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    output.append(buffer.data(), got);
  const int status = pipe ? pclose(pipe) : -1;
  std::remove(file.c_str());
  return status == 0 ? "" : output;
}

std::string bytes_outside(const BuiltImage& image, int number) {
  const BuiltPartition& partition = image.dos(number);
  std::string bytes = read_host_file(image.path);
  return bytes.erase(partition.offset, partition.length);
}

}  // namespace testing_support
