/*
 * Moves the configuration between memory and its file, builds paths in the working directories and
 * fills in defaults. The home directory is set by the constructor and is not part of the saved
 * image; load, save and both fill methods depend on it. The path methods read the directory
 * fields, so these must have been loaded or filled first.
 */
#include "store/system_record.h"

#include <array>

#include "platform/file.h"
#include "platform/home.h"
#include "platform/safe_save.h"
#include "store/format.h"
#include "store/path_join.h"
#include "store/sjis.h"

namespace store {

namespace {

#ifndef KZ_SECOND_PASS_DEFAULT
#define KZ_SECOND_PASS_DEFAULT "MOONLIGHTS"
#endif

using ImageBytes = std::array<std::uint8_t, kSystemRecordSize>;

// Appends plainly, without path_join: the subdirectory brings its own backslash, and the
// constructor has removed one from the end of the home.
void store_home_subdirectory(DirectoryText& field, const OwnedString& home,
                             std::string_view subdirectory) {
  std::string path(home.view());
  path += subdirectory;
  field.assign(path);
}

}  // namespace

bool SystemSwitch::get(const SystemImage& image) const {
  unsigned value = byte ? image.*byte : image.*word;
  bool set = mask == 0 ? value != 0 : (value & mask) != 0;
  // With inverted set, a set bit reads as off: onlinesignup is false when signup_word has bit
  // 0x01.
  return set != inverted;
}

void SystemSwitch::set(SystemImage& image, bool on) const {
  if (mask == 0) {
    image.*byte = on ? 1 : 0;
    return;
  }
  // The counterpart of the comparison in get: turning onlinesignup on gives true != true, so its
  // bit is cleared.
  bool bit_set = on != inverted;
  if (byte)
    image.*byte = static_cast<std::uint8_t>(bit_set ? image.*byte | mask : image.*byte & ~mask);
  else
    image.*word = static_cast<std::uint16_t>(bit_set ? image.*word | mask : image.*word & ~mask);
}

SystemRecord::SystemRecord() : SystemRecord(platform::home_dos_directory()) {}

SystemRecord::SystemRecord(std::string_view home_directory) {
  // "A:\BBS\" is kept as "A:\BBS", so adding "\HELP" gives a single backslash. A final 0x5C that
  // is half of a double-byte character stays.
  if (ends_with_single_byte(home_directory, '\\')) home_directory.remove_suffix(1);
  home_.assign(home_directory);
}

std::string SystemRecord::file_path() const {
  return path_join(home_.view(), kSystemFileName);
}

int SystemRecord::load() {
  auto file = platform::File::open(file_path(), platform::Intent::read);
  if (!file) return -1;
  ImageBytes bytes{};
  // Decoding starts only after a full read, so a failed load leaves the fields as they were. Bytes
  // beyond the record size are not read.
  if (file->read(bytes.data(), bytes.size()) != bytes.size()) return -1;
  decode_record(bytes, static_cast<SystemImage&>(*this));
  return 0;
}

int SystemRecord::save() {
  // Whatever format words were loaded, the file is written with the current ones.
  format_word1 = kSystemFormatWord1;
  format_word2 = kSystemFormatWord2;
  ImageBytes bytes{};
  encode_record(static_cast<const SystemImage&>(*this), bytes);
  return platform::save_whole_file(file_path(), bytes, platform::Access::owner_only) ? 0 : -1;
}

std::string SystemRecord::help_path(std::string_view name) const {
  return path_join(dir_help.view(), name);
}
std::string SystemRecord::prof_path(std::string_view name) const {
  return path_join(dir_prof.view(), name);
}
std::string SystemRecord::text_path(std::string_view name) const {
  return path_join(dir_text.view(), name);
}
std::string SystemRecord::mail_path(std::string_view name) const {
  return path_join(dir_mail.view(), name);
}
std::string SystemRecord::bint_path(std::string_view name) const {
  return path_join(dir_bint.view(), name);
}
std::string SystemRecord::pdat_path(std::string_view name) const {
  return path_join(dir_pdat.view(), name);
}
std::string SystemRecord::temp_file_path(std::uint16_t number) const {
  return bint_path(format("TEMP%04d.BIN", number));
}

// Sets only the fields named here; the others keep their values, so the method expects a newly
// created record.
void SystemRecord::fill_fresh_defaults() {
  store_home_subdirectory(dir_help, home_, "\\HELP");
  store_home_subdirectory(dir_prof, home_, "\\PROF");
  store_home_subdirectory(dir_text, home_, "\\TEXT");
  store_home_subdirectory(dir_mail, home_, "\\MAIL");
  store_home_subdirectory(dir_bint, home_, "");
  store_home_subdirectory(dir_pdat, home_, "\\PDAT");
  id_sysop.assign("SYSOP");
  id_guest.assign("GUEST");
  id_header.assign("ZOAN");
  second_pass.assign(KZ_SECOND_PASS_DEFAULT);
  for (auto& memo : sysopmemo) memo.assign("");
  // Levels 0 to 5 get 60 minutes, or 30 in restricted hours; levels 6 and 7 get 0, which is no
  // limit.
  for (int level = 0; level < kLevelCount; ++level) {
    bool limited = level <= 5;
    n_cntime[level] = limited ? 60 : 0;
    t_cntime[level] = limited ? 30 : 0;
  }
  // Hours 21 to 23 and 0 to 2 give 0xE00007. The bits are added to those already in t_time.
  for (int hour : {0, 1, 2, 21, 22, 23}) t_time |= 1u << hour;
  noinput = 300;
  guest_pointer = 3;
  signuplevel = 2;
  systemlog = 1;
  aclog_line = 500;
  scalllog_line = 100;
  coreleft = 1;
  clock = 1;
  loopcount = 1;
  cl_kz = 6;
  cl_ver = 15;
  cl_copy = 3;
  cl_netname = 15;
  cl_line = 2;
  cl_notuse = 1;
  cl_rest = 3;
  cl_wait = 15;
  cl_connect = 14;
}

void SystemRecord::fill_personal_data_directory() {
  // A directory that is already set is kept.
  if (dir_pdat.empty()) store_home_subdirectory(dir_pdat, home_, "\\PDAT");
}

}  // namespace store
