// The channel records: one 256-byte record per line (channels 1-10) in
// CHANNEL.BIN, channel n at (n - 1) * 256, each ending in the markers 294 and 1.
// In memory a record also carries its channel number; number 0 is a placeholder
// that is never read from or written to the file.
//
//   store::ChannelRecords channels;   // numbers 0-10, all at their defaults
//   channels.name_file();             // CHANNEL.BIN in the current directory
//   if (channels.load_all() != 11) ...  // first channel that could not be read
//   channels[3].dte_speed = 19200;
//   channels.save_all();
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/byte_codec.h"
#include "store/fixed_text.h"

namespace store {

inline constexpr std::size_t kChannelRecordSize = 256;
inline constexpr int kChannelCount = 10;  // channels 1-10
inline constexpr std::uint16_t kChannelMarker1 = 294;
inline constexpr std::uint16_t kChannelMarker2 = 1;
inline constexpr const char* kChannelFileName = "CHANNEL.BIN";

// One CHANNEL.BIN record, field by field.
struct ChannelImage {
  std::uint8_t in_use = 0;
  std::uint8_t direct = 0;      // 1 direct connection, 0 modem
  std::uint32_t dte_speed = 0;  // bits per second
  FixedText<16> reset_command;
  FixedText<64> init_command;
  FixedText<16> answer_command;
  std::int16_t init_wait = 0;     // seconds after initialisation
  std::int16_t timeout = 0;       // seconds
  std::uint32_t use_hours = 0;    // bit h: in service during hour h
  std::uint8_t chat_allowed = 0;  // flags
  std::uint8_t filedown_allowed = 0;
  std::int16_t rest_chat_level = 0;  // in restricted hours: lowest level 1-7, 8 prohibited
  std::int16_t rest_filedown_level = 0;
  std::int16_t connect_wait = 0;  // seconds from connection to the first text
  Bytes<131> reserved_121;
  std::uint16_t marker1 = 0;  // 294 and 1, set on every write
  std::uint16_t marker2 = 0;

  bool operator==(const ChannelImage&) const = default;
};

// The disk layout: offset of every field, in order.
template <class Image, class Visit>
requires std::same_as<std::remove_const_t<Image>, ChannelImage>
constexpr void visit_fields(Image& r, Visit&& v) {
  v(0, r.in_use);
  v(1, r.direct);
  v(2, r.dte_speed);
  v(6, r.reset_command);
  v(23, r.init_command);
  v(88, r.answer_command);
  v(105, r.init_wait);
  v(107, r.timeout);
  v(109, r.use_hours);
  v(113, r.chat_allowed);
  v(114, r.filedown_allowed);
  v(115, r.rest_chat_level);
  v(117, r.rest_filedown_level);
  v(119, r.connect_wait);
  v(121, r.reserved_121);
  v(252, r.marker1);
  v(254, r.marker2);
}

static_assert(layout_is_contiguous<ChannelImage>(kChannelRecordSize));

// CHANNEL.BIN as the program names it at start, with the machine's serial clock
// recorded at the same moment (it decides the speeds channel 1 offers).
class ChannelFile {
 public:
  // Remembers the path (a DOS path, relative to the current directory unless
  // it says otherwise) and reads the serial clock.
  void name(std::string_view dos_path = kChannelFileName);
  bool named() const { return named_; }
  const std::string& path() const { return path_; }
  // True for the 2.4576 MHz clock, false for 1.9968 MHz; only known once named.
  bool serial_clock_is_2_4576_mhz() const { return serial_clock_2_4576_; }

 private:
  std::string path_;
  bool named_ = false;
  bool serial_clock_2_4576_ = true;
};

class ChannelRecord : public ChannelImage {
 public:
  // Takes the next number of the program-wide counter, which starts at 0, so
  // that the elements of the first array of 11 get the numbers 0-10.
  ChannelRecord();
  explicit ChannelRecord(std::uint16_t channel_number);

  std::uint16_t channel_number() const { return channel_number_; }

  // Every byte zero, then the defaults of a new channel; the number stays.
  void set_defaults();

  // Record n of the file. 0 on success, -1 on failure. Channel 0 never touches
  // the file and always succeeds; a number above 10 always fails. A read fails
  // on a short record or wrong markers; after wrong markers the record holds
  // the bytes read, after a short read it is unchanged. A write sets the markers
  // and creates the file when it does not exist.
  int read(const ChannelFile& file);
  int write(const ChannelFile& file);

 private:
  std::uint16_t channel_number_;
};

// The eleven channel objects of a program (numbers 0-10) and their file.
class ChannelRecords {
 public:
  // Numbered 0-10 by their places, whatever was created before; all at their
  // defaults; the file not yet named.
  ChannelRecords();

  void name_file(std::string_view dos_path = kChannelFileName) { file_.name(dos_path); }
  const ChannelFile& file() const { return file_; }

  // Channel n, 0-10.
  ChannelRecord& operator[](std::size_t n) { return records_.at(n); }
  const ChannelRecord& operator[](std::size_t n) const { return records_.at(n); }

  // Defaults for channels 1-10, then reads 1, 2, ... 10. Returns the number
  // of the first channel that could not be read, or 11 when all ten were
  // read. A channel that cannot be read (cut off, or with bad markers) gets
  // its defaults again; every other one, also after a damaged one, is loaded
  // as the file holds it, so that the editor shows what it saves and one
  // damaged record costs no other.
  int load_all();
  // Saves channels 1-10 (the whole file is replaced): 0 or -1.
  int save_all();

 private:
  ChannelFile file_;
  std::array<ChannelRecord, kChannelCount + 1> records_;
};

}  // namespace store
