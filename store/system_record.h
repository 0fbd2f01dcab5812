// The system record: the host's global configuration, stored alone in KZ.BIN
// (2048 bytes, little-endian, no header), plus the home directory where KZ.BIN
// lives. Field names are the lower-case keys of the system definition file.
//
//   store::SystemRecord system;          // all zero, format words 296 and 1
//   if (system.load() != 0) system.fill_fresh_defaults();
//   system.noinput = 600;
//   system.save();
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/byte_codec.h"
#include "store/fixed_text.h"
#include "store/owned_string.h"

namespace store {

inline constexpr std::size_t kSystemRecordSize = 2048;
inline constexpr std::uint16_t kSystemFormatWord1 = 296;
inline constexpr std::uint16_t kSystemFormatWord2 = 1;
inline constexpr int kLevelCount = 8;
inline constexpr int kMemoCount = 10;
inline constexpr const char* kSystemFileName = "KZ.BIN";

using DirectoryText = FixedText<68>;
using IdText = FixedText<8>;

// The KZ.BIN image, field by field.
struct SystemImage {
  std::uint16_t format_word1 = kSystemFormatWord1;
  std::uint16_t format_word2 = kSystemFormatWord2;
  FixedText<64> netname;
  DirectoryText dir_help, dir_prof, dir_text, dir_mail, dir_bint;
  IdText id_sysop, id_guest, id_header;
  FixedText<18> second_pass;
  std::array<FixedText<34>, kMemoCount> sysopmemo;
  std::array<std::uint16_t, kLevelCount> n_cntime{};  // minutes per level, 0 = no limit
  std::array<std::uint16_t, kLevelCount> t_cntime{};  // the same in restricted hours
  std::uint32_t t_time = 0;                           // bit h: hour h is restricted
  std::int16_t noinput = 0;
  std::uint8_t hostnoinput = 0, directnoinput = 0, chatnoinput = 0;
  std::int16_t guest_pointer = 0;
  std::int16_t signuplevel = 0;
  std::uint8_t acsyslog = 0;
  std::int16_t aclog_line = 0;
  std::uint8_t filelog = 0, iderrorlog = 0, debuglog = 0, coreleft = 0, clock = 0, loopcount = 0;
  Bytes<1> reserved_864;
  std::uint8_t idshort = 0, restobase = 0;
  std::uint8_t newsmode = 0, filenewstime = 0, filenewsbat = 0;
  std::uint8_t message_board_switches = 0;  // sw_mbskip, sw_mblistoff, sw_mbntitleoff
  std::uint8_t file_board_switches = 0;     // sw_fbskip, sw_fblistoff, sw_fbntitleoff
  std::uint8_t sw_esc = 0, sw_bell = 0, sw_aclog = 0;
  std::uint16_t cl_kz = 0, cl_ver = 0, cl_copy = 0, cl_netname = 0, cl_line = 0, cl_notuse = 0,
                cl_rest = 0, cl_wait = 0, cl_connect = 0;
  std::uint8_t systemlog = 0, abortlog = 0;
  Bytes<8> reserved_895;
  std::int16_t scalllog_line = 0;
  std::uint16_t signup_word = 0;  // online sign-up forbidden, signupcheck, signuplog, changedatalog
  std::int16_t signupwrite = 0;
  std::uint16_t mlinkup_word = 0, useradddisp_word = 0, guestesc_word = 0, exthelp_word = 0;
  DirectoryText dir_pdat;
  std::uint16_t automailopt = 0;  // 0 = none, h + 1 = at hour h
  std::uint8_t guestsecret_byte = 0;
  Bytes<1059> reserved_989;

  bool operator==(const SystemImage&) const = default;
};

// The disk layout: offset of every field, in order.
template <class Image, class Visit>
requires std::same_as<std::remove_const_t<Image>, SystemImage>
constexpr void visit_fields(Image& r, Visit&& v) {
  v(0, r.format_word1);
  v(2, r.format_word2);
  v(4, r.netname);
  v(69, r.dir_help);
  v(138, r.dir_prof);
  v(207, r.dir_text);
  v(276, r.dir_mail);
  v(345, r.dir_bint);
  v(414, r.id_sysop);
  v(423, r.id_guest);
  v(432, r.id_header);
  v(441, r.second_pass);
  v(460, r.sysopmemo);
  for (std::size_t level = 0; level < kLevelCount; ++level) {
    v(810 + 4 * level, r.n_cntime[level]);
    v(812 + 4 * level, r.t_cntime[level]);
  }
  v(842, r.t_time);
  v(846, r.noinput);
  v(848, r.hostnoinput);
  v(849, r.directnoinput);
  v(850, r.chatnoinput);
  v(851, r.guest_pointer);
  v(853, r.signuplevel);
  v(855, r.acsyslog);
  v(856, r.aclog_line);
  v(858, r.filelog);
  v(859, r.iderrorlog);
  v(860, r.debuglog);
  v(861, r.coreleft);
  v(862, r.clock);
  v(863, r.loopcount);
  v(864, r.reserved_864);
  v(865, r.idshort);
  v(866, r.restobase);
  v(867, r.newsmode);
  v(868, r.filenewstime);
  v(869, r.filenewsbat);
  v(870, r.message_board_switches);
  v(871, r.file_board_switches);
  v(872, r.sw_esc);
  v(873, r.sw_bell);
  v(874, r.sw_aclog);
  v(875, r.cl_kz);
  v(877, r.cl_ver);
  v(879, r.cl_copy);
  v(881, r.cl_netname);
  v(883, r.cl_line);
  v(885, r.cl_notuse);
  v(887, r.cl_rest);
  v(889, r.cl_wait);
  v(891, r.cl_connect);
  v(893, r.systemlog);
  v(894, r.abortlog);
  v(895, r.reserved_895);
  v(903, r.scalllog_line);
  v(905, r.signup_word);
  v(907, r.signupwrite);
  v(909, r.mlinkup_word);
  v(911, r.useradddisp_word);
  v(913, r.guestesc_word);
  v(915, r.exthelp_word);
  v(917, r.dir_pdat);
  v(986, r.automailopt);
  v(988, r.guestsecret_byte);
  v(989, r.reserved_989);
}

static_assert(layout_is_contiguous<SystemImage>(kSystemRecordSize));

// A switch setting of the system record: a whole flag byte (0/1) or one bit of a
// flag byte or word. Setting a bit leaves the other bits as they are.
struct SystemSwitch {
  std::uint8_t SystemImage::*byte = nullptr;
  std::uint16_t SystemImage::*word = nullptr;
  std::uint16_t mask = 0;  // 0 for a whole flag byte
  bool inverted = false;   // the bit is set when the switch is off

  bool get(const SystemImage& image) const;
  void set(SystemImage& image, bool on) const;
};

namespace system_switch {
constexpr SystemSwitch flag(std::uint8_t SystemImage::*byte) {
  return {byte, nullptr, 0, false};
}
constexpr SystemSwitch bit(std::uint8_t SystemImage::*byte, std::uint16_t mask) {
  return {byte, nullptr, mask, false};
}
constexpr SystemSwitch bit(std::uint16_t SystemImage::*word, std::uint16_t mask,
                           bool inverted = false) {
  return {nullptr, word, mask, inverted};
}

inline constexpr SystemSwitch onlinesignup = bit(&SystemImage::signup_word, 0x01, true);
inline constexpr SystemSwitch signupcheck = bit(&SystemImage::signup_word, 0x02);
inline constexpr SystemSwitch signuplog = bit(&SystemImage::signup_word, 0x04);
inline constexpr SystemSwitch changedatalog = bit(&SystemImage::signup_word, 0x08);
inline constexpr SystemSwitch mlinkup = bit(&SystemImage::mlinkup_word, 0x01);
inline constexpr SystemSwitch useradddisp = bit(&SystemImage::useradddisp_word, 0x01);
inline constexpr SystemSwitch guestesc = bit(&SystemImage::guestesc_word, 0x01);
inline constexpr SystemSwitch exthelp = bit(&SystemImage::exthelp_word, 0x01);
inline constexpr SystemSwitch sw_mbskip = bit(&SystemImage::message_board_switches, 0x01);
inline constexpr SystemSwitch sw_mblistoff = bit(&SystemImage::message_board_switches, 0x02);
inline constexpr SystemSwitch sw_mbntitleoff = bit(&SystemImage::message_board_switches, 0x04);
inline constexpr SystemSwitch sw_fbskip = bit(&SystemImage::file_board_switches, 0x01);
inline constexpr SystemSwitch sw_fblistoff = bit(&SystemImage::file_board_switches, 0x02);
inline constexpr SystemSwitch sw_fbntitleoff = bit(&SystemImage::file_board_switches, 0x04);
inline constexpr SystemSwitch sw_guestsecret = bit(&SystemImage::guestsecret_byte, 0x01);
}  // namespace system_switch

class SystemRecord : public SystemImage {
 public:
  // A created record: all zero but the format words; the home directory is the
  // DOS form of the program's home.
  SystemRecord();
  explicit SystemRecord(std::string_view home_directory);

  // KZ.BIN in the home directory. 0 on success, -1 when the file is missing or
  // shorter than 2048 bytes (load) or could not be written completely (save).
  int load();
  int save();

  const OwnedString& home_directory() const { return home_; }
  std::string file_path() const;  // the home directory joined with KZ.BIN

  // A file name joined to one of the working directories.
  std::string help_path(std::string_view name) const;
  std::string prof_path(std::string_view name) const;
  std::string text_path(std::string_view name) const;
  std::string mail_path(std::string_view name) const;
  std::string bint_path(std::string_view name) const;
  std::string pdat_path(std::string_view name) const;
  std::string temp_file_path(std::uint16_t number) const;  // dir_bint\TEMP0007.BIN

  // The defaults of a record that the setup program creates anew.
  void fill_fresh_defaults();
  // An empty dir_pdat becomes home + \PDAT.
  void fill_personal_data_directory();

 private:
  OwnedString home_;
};

}  // namespace store
