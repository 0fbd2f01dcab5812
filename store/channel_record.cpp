#include "store/channel_record.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "platform/machine.h"
#include "platform/safe_save.h"

namespace store {

namespace {

using RecordBytes = std::array<std::uint8_t, kChannelRecordSize>;

std::uint16_t next_channel_number = 0;

bool is_stored_channel(std::uint16_t number) {
  return number >= 1 && number <= kChannelCount;
}

// The number must be at least 1. Channel 3 starts at 2 * 256 = 512.
long record_offset(std::uint16_t number) {
  return static_cast<long>(number - 1) * static_cast<long>(kChannelRecordSize);
}

// The record's disk image, with the markers set.
RecordBytes image_of(ChannelRecord& record) {
  // Set in the record itself, so the copy in memory carries the markers after a save too.
  record.marker1 = kChannelMarker1;
  record.marker2 = kChannelMarker2;
  RecordBytes bytes{};
  encode_record(static_cast<const ChannelImage&>(record), bytes);
  return bytes;
}

// Gives each element an explicit number, which leaves the program-wide counter untouched.
template <std::size_t... N>
std::array<ChannelRecord, sizeof...(N)> numbered_records(std::index_sequence<N...>) {
  return {ChannelRecord(static_cast<std::uint16_t>(N))...};
}

}  // namespace

void ChannelFile::name(std::string_view dos_path) {
  path_ = dos_path;
  named_ = true;
  serial_clock_2_4576_ = platform::serial_clock_is_2_4576_mhz();
}

ChannelRecord::ChannelRecord() : ChannelRecord(next_channel_number++) {}

ChannelRecord::ChannelRecord(std::uint16_t channel_number) : channel_number_(channel_number) {
  set_defaults();
}

void ChannelRecord::set_defaults() {
  // Assigning only the base part clears the reserved bytes and markers but cannot touch
  // channel_number_.
  static_cast<ChannelImage&>(*this) = ChannelImage{};
  dte_speed = 9600;
  reset_command.assign("ATZ");
  init_command.assign("ATQ0E1V1S0=0");
  answer_command.assign("ATA");
  init_wait = 3;
  timeout = 30;
  // Bits 0 to 23 are set, which puts the channel in service at every hour.
  use_hours = 0x00FFFFFF;
  chat_allowed = 1;
  filedown_allowed = 1;
  rest_chat_level = 1;
  rest_filedown_level = 1;
  connect_wait = 0;
}

int ChannelRecord::read(const ChannelFile& file) {
  if (channel_number_ == 0) {
    chat_allowed = 1;
    filedown_allowed = 1;
    return 0;
  }
  if (!is_stored_channel(channel_number_) || !file.named()) return -1;
  auto stream = platform::File::open(file.path(), platform::Intent::read);
  if (!stream || !stream->seek(record_offset(channel_number_))) return -1;
  RecordBytes bytes{};
  if (stream->read(bytes.data(), bytes.size()) != bytes.size()) return -1;
  // Decoding comes before the marker check, so a failed read can leave foreign values here;
  // load_all resets the record for that reason.
  decode_record(bytes, static_cast<ChannelImage&>(*this));
  return marker1 == kChannelMarker1 && marker2 == kChannelMarker2 ? 0 : -1;
}

int ChannelRecord::write(const ChannelFile& file) {
  if (channel_number_ == 0) return 0;
  if (!is_stored_channel(channel_number_) || !file.named()) return -1;
  const RecordBytes bytes = image_of(*this);
  // In place, creating the file only when it does not exist.
  auto stream = platform::File::open(file.path(), platform::Intent::create_when_missing);
  if (!stream || !stream->seek(record_offset(channel_number_))) return -1;
  bool written = stream->write(bytes.data(), bytes.size()) == bytes.size();
  // commit() stands first so that it runs even after a short write; close() below is placed first
  // likewise.
  written = stream->commit() && written;
  return stream->close() && written ? 0 : -1;
}

ChannelRecords::ChannelRecords()
    : records_(numbered_records(std::make_index_sequence<kChannelCount + 1>{})) {}

int ChannelRecords::load_all() {
  for (int n = 1; n <= kChannelCount; ++n) records_[n].set_defaults();
  int failed = kChannelCount + 1;
  for (int n = 1; n <= kChannelCount; ++n) {
    if (records_[n].read(file_) == 0) continue;
    records_[n].set_defaults();
    if (failed > kChannelCount) failed = n;
  }
  return failed;
}

int ChannelRecords::save_all() {
  if (!file_.named()) return -1;
  // The whole file is replaced; whatever an old file holds after the ten
  // records stays, as it would under record-by-record writes.
  std::vector<std::uint8_t> image;
  if (auto old = platform::File::open(file_.path(), platform::Intent::read)) {
    const long size = old->size();
    if (size > 0) {
      image.resize(static_cast<std::size_t>(size));
      if (old->read(image.data(), image.size()) != image.size()) return -1;
    }
  }
  const std::size_t records_size = kChannelCount * kChannelRecordSize;
  if (image.size() < records_size) image.resize(records_size);
  for (int n = 1; n <= kChannelCount; ++n) {
    const RecordBytes bytes = image_of(records_[n]);
    std::copy(bytes.begin(), bytes.end(),
              image.begin() + record_offset(records_[n].channel_number()));
  }
  return platform::save_whole_file(file_.path(), image) ? 0 : -1;
}

}  // namespace store
