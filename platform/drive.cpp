// The drive objects of the letters, and which drive a DOS path is on; the
// rules are in drive.h.
#include "platform/drive.h"

#include <array>
#include <cstdint>
#include <memory>

#include "platform/ascii.h"
#include "platform/folder_drive.h"

namespace platform {

namespace {

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

bool has_drive_letter(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// One letter as the drive map gave it, and its drive once made.
struct Letter {
  bool made = false;
  MappedDrive mapped;
  std::unique_ptr<Drive> drive;
};

struct Letters {
  std::uint64_t version = 0;
  std::array<Letter, 26> letters;
};
Letters letters;

// The letter's entry, made anew after a change of the environment.
Letter& letter_of(char letter) {
  const std::uint64_t version = environment_version();
  if (version != letters.version) {
    for (Letter& each : letters.letters) each = Letter{};
    letters.version = version;
  }
  Letter& entry = letters.letters[static_cast<std::size_t>(ascii_upper(letter) - 'A')];
  if (entry.made) return entry;
  entry.made = true;
  entry.mapped = map_drive(letter);
  if (entry.mapped.status != PathStatus::ok) return entry;
  if (entry.mapped.kind == DriveKind::image)
    entry.drive = image::make_drive(letter, entry.mapped.root);
  else
    entry.drive = std::make_unique<FolderDrive>(entry.mapped.root, true);
  return entry;
}

// A letter that is no drive, or one without medium.
const Drive* absent(const Letter& entry, PathStatus& status) {
  status = entry.mapped.status;
  return nullptr;
}

// drive_of without setting drive_not_ready.
const Drive* find_drive_of(std::string_view dos_path, std::string_view& rest, std::string& joined,
                           PathStatus& status) {
  status = PathStatus::ok;
  if (has_drive_letter(dos_path)) {
    const Letter& entry = letter_of(dos_path[0]);
    if (!entry.drive) return absent(entry, status);
    rest = dos_path.substr(2);
    return entry.drive.get();
  }
  rest = dos_path;
  if (!dos_path.empty() && is_separator(dos_path[0])) return &host_root_drive();
  // The DOS current directory is an image home.
  const std::string home = image::image_home();
  if (home.empty()) return &current_directory_drive();
  joined = home + "\\" + std::string(dos_path);
  rest = std::string_view(joined).substr(2);
  const Letter& entry = letter_of(home[0]);
  if (!entry.drive) return absent(entry, status);
  return entry.drive.get();
}

}  // namespace

const Drive* drive_of(std::string_view dos_path, std::string_view& rest, std::string& joined,
                      PathStatus& status) {
  const Drive* drive = find_drive_of(dos_path, rest, joined, status);
  if (status == PathStatus::drive_not_ready) drive_not_ready = true;
  return drive;
}

bool on_image_drive(std::string_view dos_path) {
  std::string_view rest;
  std::string joined;
  PathStatus status = PathStatus::ok;
  const Drive* drive = find_drive_of(dos_path, rest, joined, status);
  return drive != nullptr && drive->kind() == DriveKind::image;
}

Location locate(std::string_view dos_path) {
  std::string_view rest;
  std::string joined;
  PathStatus status = PathStatus::ok;
  const Drive* drive = drive_of(dos_path, rest, joined, status);
  if (drive == nullptr) {
    Location location;
    location.host.status = status;
    return location;
  }
  return drive->resolve(joined.empty() ? dos_path : std::string_view(joined), rest);
}

HostPath resolve_dos_path(std::string_view dos_path) {
  if (!has_drive_letter(dos_path)) {
    const FolderDrive& drive = !dos_path.empty() && is_separator(dos_path[0])
                                   ? host_root_drive()
                                   : current_directory_drive();
    return drive.resolve_host(dos_path, dos_path);
  }
  const Letter& entry = letter_of(dos_path[0]);
  HostPath host;
  if (!entry.drive) {
    absent(entry, host.status);
    if (host.status == PathStatus::drive_not_ready) drive_not_ready = true;
    return host;
  }
  if (entry.drive->kind() == DriveKind::folder)
    return static_cast<const FolderDrive&>(*entry.drive).resolve_host(dos_path, dos_path.substr(2));
  // The host path below an image file names nothing; it is what a message
  // that shows a host path beside a DOS one is given.
  return FolderDrive(entry.mapped.root, true).resolve_host(dos_path, dos_path.substr(2));
}

}  // namespace platform
