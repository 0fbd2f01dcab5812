// The drive objects of the letters, and which drive a DOS path is on; the
// rules are in drive.h.
#include "platform/drive.h"

#include <array>
#include <cstdint>
#include <memory>

#include "platform/ascii.h"
#include "platform/folder_drive.h"
#include "platform/partition_drive.h"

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
  MappedDrive mapped;
  std::unique_ptr<Drive> drive;
};

struct Letters {
  std::uint64_t version = 0;
  std::array<Letter, 26> letters;
};
Letters letters;

// The letter's entry, made anew after a change of the environment.
const Letter& letter_of(char letter) {
  const std::uint64_t version = environment_version();
  if (version != letters.version) {
    for (Letter& each : letters.letters) each = Letter{};
    letters.version = version;
  }
  Letter& entry = letters.letters[static_cast<std::size_t>(ascii_upper(letter) - 'A')];
  if (entry.drive) return entry;
  entry.mapped = map_drive(letter);
  if (entry.mapped.status != PathStatus::ok)
    entry.drive = std::make_unique<FolderDrive>(entry.mapped.status);
  else if (entry.mapped.kind == DriveKind::image)
    entry.drive = std::make_unique<image::PartitionDrive>(letter, entry.mapped.root);
  else
    entry.drive = std::make_unique<FolderDrive>(entry.mapped.root, true);
  return entry;
}

}  // namespace

OnDrive::OnDrive(std::string_view dos_path) : path_{dos_path, dos_path} {
  if (has_drive_letter(dos_path)) {
    path_.rest = dos_path.substr(2);
    drive_ = letter_of(dos_path[0]).drive.get();
    return;
  }
  if (!dos_path.empty() && is_separator(dos_path[0])) {
    drive_ = &host_root_drive();
    return;
  }
  // The DOS current directory is an image home.
  const std::string home = image::image_home();
  if (home.empty()) {
    drive_ = &current_directory_drive();
    return;
  }
  joined_ = home + "\\" + std::string(dos_path);
  path_.rest = std::string_view(joined_).substr(2);
  drive_ = letter_of(home[0]).drive.get();
}

Location locate(std::string_view dos_path) {
  return OnDrive(dos_path).resolve();
}

bool on_image_drive(std::string_view dos_path) {
  return OnDrive(dos_path).drive().kind() == DriveKind::image;
}

HostPath resolve_dos_path(std::string_view dos_path) {
  if (!has_drive_letter(dos_path)) {
    const FolderDrive& drive = !dos_path.empty() && is_separator(dos_path[0])
                                   ? host_root_drive()
                                   : current_directory_drive();
    return drive.resolve_host({dos_path, dos_path});
  }
  const Letter& entry = letter_of(dos_path[0]);
  const DrivePath path{dos_path, dos_path.substr(2)};
  if (entry.drive->kind() == DriveKind::folder)
    return static_cast<const FolderDrive&>(*entry.drive).resolve_host(path);
  // The host path below an image file names nothing; it is what a message
  // that shows a host path beside a DOS one is given.
  return FolderDrive(entry.mapped.root, true).resolve_host(path);
}

}  // namespace platform
