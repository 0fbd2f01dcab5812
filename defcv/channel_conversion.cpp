// CHANNEL.DEF holds one block per channel, channels 1-10 in order. Every
// setting is a line whose first word is the value; the rest of the line, and
// every comment or blank line, is ignored, so the channel numbers in the
// comments are not read: blocks go to channels 1, 2, ... as they come.
#include "defcv/channel_conversion.h"

#include <array>
#include <memory>

#include "defcv/change_list.h"
#include "defcv/definition_reader.h"
#include "defcv/system_conversion.h"
#include "platform/ascii.h"
#include "store/format.h"
#include "store/level_names.h"

namespace defcv {

namespace {

using store::ChannelRecord;
using store::ChannelRecords;

// True when the value reads as the number 8, the way the level parser reads
// numbers (leading white space, a sign, digits, anything after them ignored).
bool reads_as_prohibited(std::string_view value) {
  std::size_t pos = 0;
  while (pos < value.size() && platform::is_c_space(value[pos])) ++pos;
  if (pos < value.size() && (value[pos] == '+' || value[pos] == '-')) {
    if (value[pos] == '-') return false;
    ++pos;
  }
  int number = 0;
  std::size_t first_digit = pos;
  for (; pos < value.size() && platform::is_ascii_digit(value[pos]); ++pos) {
    number = number * 10 + (value[pos] - '0');
    if (number > store::kProhibitedLevel) return false;
  }
  return pos > first_digit && number == store::kProhibitedLevel;
}

// A restricted-hours level line: 1-7, or 8 for prohibited, which the channel
// screens store and the text direction writes, so that it converts back. A bad
// value is reported by the level parser and leaves the field as it is.
void store_level(DefinitionReader& reader, std::int16_t& field) {
  int level = reads_as_prohibited(reader.value()) ? store::kProhibitedLevel : reader.parse_level();
  if (level >= store::kLowestLevel && level <= store::kProhibitedLevel)
    field = static_cast<std::int16_t>(level);
}

struct BlockLine {
  bool end_allowed;  // the fetch of this line accepts the end of the file
  void (*store)(DefinitionReader& reader, ChannelRecord& channel);
};

// Lines 2-14 of a block; line 1 (in_use) is the line that starts the block.
constexpr BlockLine kBlockLines[] = {
    {false, [](DefinitionReader& r, ChannelRecord& c) { c.direct = r.parse_switch_flag(); }},
    {false, [](DefinitionReader& r,
               ChannelRecord& c) { c.dte_speed = static_cast<std::uint32_t>(r.parse_long()); }},
    {false, [](DefinitionReader& r, ChannelRecord& c) { c.reset_command.assign(r.parse_text()); }},
    {false, [](DefinitionReader& r, ChannelRecord& c) { c.init_command.assign(r.parse_text()); }},
    {false, [](DefinitionReader& r, ChannelRecord& c) { c.answer_command.assign(r.parse_text()); }},
    {false, [](DefinitionReader& r, ChannelRecord& c) { c.timeout = r.parse_integer(); }},
    {false, [](DefinitionReader& r, ChannelRecord& c) { c.init_wait = r.parse_integer(); }},
    {true, [](DefinitionReader& r, ChannelRecord& c) { c.use_hours = r.parse_timetable(); }},
    {false, [](DefinitionReader& r, ChannelRecord& c) { c.chat_allowed = r.parse_switch_flag(); }},
    {false,
     [](DefinitionReader& r, ChannelRecord& c) { c.filedown_allowed = r.parse_switch_flag(); }},
    {false, [](DefinitionReader& r, ChannelRecord& c) { store_level(r, c.rest_chat_level); }},
    {false, [](DefinitionReader& r, ChannelRecord& c) { store_level(r, c.rest_filedown_level); }},
    {false, [](DefinitionReader& r, ChannelRecord& c) { c.connect_wait = r.parse_integer(); }},
};

// Reads the block whose first line the reader holds. A block cut short by the
// end of the file ends the run; at line 9 the empty value is parsed first.
void read_block(DefinitionReader& reader, ChannelRecord& channel) {
  channel.in_use = reader.parse_switch_flag();
  for (const BlockLine& line : kBlockLines) {
    if (line.end_allowed)
      reader.next_positional_line_end_allowed();
    else
      reader.next_positional_line();
    line.store(reader, channel);
  }
}

const char* on_off(std::uint8_t flag) {
  return flag ? "on" : "off";
}

template <std::size_t W>
std::string command(const store::FixedText<W>& field) {
  return definition_value(field.view());
}

std::string header_piece() {
  return ";=====================================================================\n"
         ";\n"
         ";\tＫＺチャンネルデータ\n"
         ";\n"
         ";=====================================================================\n"
         "\n";
}

std::string channel_piece(const ChannelRecord& c, int number) {
  std::string text = store::format(
      "\n"
      ";--------------------------------------------------\n"
      ";  チャンネル%2d\n"
      ";--------------------------------------------------\n",
      number);
  // The speed is a 32-bit long, as the host prints it.
  text += store::format(
      "%s\t\t\t\t; 使用する\n"
      "%s\t\t\t\t; ダイレクト接続 (off:モデム on:ダイレクト)\n"
      "%ld\t\t\t\t; 端末固定速度(DTE)\n"
      "%-28s\t; リセットコマンド\n"
      "%-28s\t; 初期化コマンド\n"
      "%-28s\t; アンサーコマンド\n"
      "%d\t\t\t\t; タイムアウト(秒)\n"
      "%d\t\t\t\t; 初期化待ち時間(秒)\n",
      on_off(c.in_use), on_off(c.direct), static_cast<long>(static_cast<std::int32_t>(c.dte_speed)),
      command(c.reset_command).c_str(), command(c.init_command).c_str(),
      command(c.answer_command).c_str(), c.timeout, c.init_wait);
  text +=
      "; 0         1         2\n"
      "; 012345678901234567890123 ← ここが時間帯を表しています\n"
      "; ------------------------\n"
      "  ";
  for (int hour = 0; hour < 24; ++hour) text += (c.use_hours >> hour) & 1 ? '1' : '0';
  text += "\t; 使用時間 (0:休止 1:使用)\n";
  text += store::format(
      "%s\t\t\t\t; チャット使用許可\n"
      "%s\t\t\t\t; ファイルダウン使用許可\n"
      "%d\t\t\t\t; 規制時間チャット許可レベル\n"
      "%d\t\t\t\t; 規制時間ファイルダウン許可レベル\n"
      "%d\t\t\t\t; コネクトから文字列送信までの待ち時間\n",
      on_off(c.chat_allowed), on_off(c.filedown_allowed), c.rest_chat_level, c.rest_filedown_level,
      c.connect_wait);
  return text;
}

// The fields of a block, in the order of its lines.
constexpr const char* kFieldNames[] = {
    "in_use",           "direct",          "dte_speed",           "reset_command", "init_command",
    "answer_command",   "timeout",         "init_wait",           "use_hours",     "chat_allowed",
    "filedown_allowed", "rest_chat_level", "rest_filedown_level", "connect_wait",
};

// -n: the fields that CHANNEL.BIN would change, channel by channel.
int list_changes(Converter& converter, const ChannelRecords& channels) {
  ChangeList changes(converter);
  auto old = std::make_unique<ChannelRecords>();
  old->name_file(channels.file().path());
  converter.check_input(old->file().path(), store::kChannelFileName);
  for (int n = 1; n <= store::kChannelCount; ++n) {
    std::string record = store::format("channel %d", n);
    if ((*old)[n].read(old->file()) != 0) {
      changes.note(record, "new record");
      continue;
    }
    auto old_values = definition_values(channel_piece((*old)[n], n), false);
    auto new_values = definition_values(channel_piece(channels[n], n), false);
    int before = changes.changes();
    for (std::size_t i = 0; i < std::size(kFieldNames); ++i)
      changes.compare(record, kFieldNames[i], old_values.at(i).second, new_values.at(i).second);
    std::array<std::uint8_t, store::kChannelRecordSize> old_image{}, new_image{};
    store::ChannelImage saved = channels[n];  // as writing sets its markers
    saved.marker1 = store::kChannelMarker1;
    saved.marker2 = store::kChannelMarker2;
    store::encode_record(static_cast<const store::ChannelImage&>((*old)[n]), old_image);
    store::encode_record(saved, new_image);
    if (changes.changes() == before && old_image != new_image)
      changes.note(record, "bytes outside the fields");
  }
  return changes.finish();
}

int text_to_binary(Converter& converter, ChannelRecords& channels) {
  const std::string& definition = converter.definition_name();
  if (!converter.options().check_only)
    converter.check_date(channels.file().path(), store::kChannelFileName, definition, definition);
  converter.print_banner();
  DefinitionReader& reader = converter.begin_text_to_binary();
  converter.print("Converting 'CHANNEL.DEF' to 'CHANNEL.BIN'\n");
  for (int n = 1; n <= store::kChannelCount; ++n) {
    channels[n].set_defaults();
    if (!reader.next_positional_line_end_allowed()) break;
    read_block(reader, channels[n]);
    if (reader.at_end()) break;
  }
  // With errors the summary comes first; the completion line follows either way.
  bool clean = converter.finish_text_to_binary();
  if (clean && converter.options().check_only) return list_changes(converter, channels);
  if (clean && channels.save_all() != 0) converter.fatal_unwritable(store::kChannelFileName);
  converter.print("Complete convert\n");
  return clean ? kExitNormal : kExitFatal;
}

int binary_to_text(Converter& converter, ChannelRecords& channels) {
  const std::string& definition = converter.definition_name();
  converter.check_date(definition, definition, channels.file().path(), store::kChannelFileName);
  converter.print_banner();
  converter.check_input(channels.file().path(), store::kChannelFileName);
  for (int n = 0; n <= store::kChannelCount; ++n)
    if (channels[n].read(channels.file()) != 0) converter.fatal_unreadable(store::kChannelFileName);
  auto writer = converter.begin_binary_to_text(platform::Access::normal);
  converter.print("Converting 'CHANNEL.BIN' to 'CHANNEL.DEF'\n");
  writer->write(channel_definition_text(channels));
  converter.finish_definition(*writer);
  converter.print("\nComplete convert");
  return kExitNormal;
}

}  // namespace

std::string channel_definition_text(const ChannelRecords& channels) {
  std::string text = header_piece();
  for (int n = 1; n <= store::kChannelCount; ++n) text += channel_piece(channels[n], n);
  return text;
}

int run_channel_conversion(Converter& converter) {
  ChannelRecords channels;
  channels.name_file();
  return converter.options().direction == Direction::to_text ? binary_to_text(converter, channels)
                                                             : text_to_binary(converter, channels);
}

}  // namespace defcv
