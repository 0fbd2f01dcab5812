// KZ.BIN and CHANNEL.BIN of a generated home, and the working directories
// that KZ.BIN names. The system record is a fresh one with a net name and a
// few memos; four channels are in use, two modems, a fast modem and a direct
// line with its own hours.
#include <span>

#include "store/channel_record.h"
#include "store/system_record.h"
#include "tools/kzgen/home.h"
#include "tools/kzgen/texts.h"

namespace kzgen {

namespace {

void write_system_record(Home& home, Random& random) {
  store::SystemRecord system(kHomeDirectory);
  system.fill_fresh_defaults();
  system.netname.assign(random.pick(texts::net_names));
  for (std::size_t i = 0; i < texts::sysop_memos.size(); ++i)
    system.sysopmemo[i].assign(texts::sysop_memos[i]);
  system.noinput = static_cast<std::int16_t>(random.between(3, 10) * 60);
  system.systemlog = 1;
  system.acsyslog = 1;
  store::system_switch::signuplog.set(system, true);
  if (system.save() != 0) cannot_write(system.file_path());
  home.user_ids.configure(Home::home_path("ID.DAT"), system.id_header.view(),
                          system.id_guest.view(), system.id_sysop.view());
  home.id_header = system.id_header.str();
  for (const char* directory : {"HELP", "PROF", "TEXT", "MAIL", "PDAT"})
    home.make_directory(std::string("BBS/") + directory);
}

void write_channel_records(Random& random) {
  store::ChannelRecords channels;
  channels.name_file(Home::home_path(store::kChannelFileName));
  struct Line {
    std::uint8_t direct;
    std::uint32_t speed;
    const char* init_command;
    std::uint32_t use_hours;
  };
  const Line lines[] = {
      {0, 9600, "ATQ0E1V1S0=0", 0x00FFFFFF},
      {0, 19200, "ATQ0E1V1X4&C1&D2S0=0", 0x00FFFFFF},
      {0, 38400, "AT&FQ0E1V1X4&C1&D2S0=0", 0x00FFFFFF},
      {1, 9600, "ATQ0E1V1S0=0", 0x00FFFF00},  // the direct line is off at night
  };
  for (std::size_t n = 0; n < std::size(lines); ++n) {
    store::ChannelRecord& channel = channels[n + 1];
    channel.in_use = 1;
    channel.direct = lines[n].direct;
    channel.dte_speed = lines[n].speed;
    channel.init_command.assign(lines[n].init_command);
    channel.use_hours = lines[n].use_hours;
    channel.rest_chat_level = static_cast<std::int16_t>(random.between(1, 8));
    channel.rest_filedown_level = static_cast<std::int16_t>(random.between(2, 8));
  }
  if (channels.save_all() != 0) cannot_write(channels.file().path());
}

}  // namespace

void write_configuration(Home& home) {
  Random random = Random::stream(home.settings.seed, part_configuration, 1);
  home.make_directory("BBS");
  write_system_record(home, random);
  write_channel_records(random);
}

}  // namespace kzgen
