// The drive map: which drive letters exist and which host directory is the root
// of each, from KZ_DRIVE_A ... KZ_DRIVE_Z. The variables are read again whenever
// the environment has changed since the last call, so that a change takes
// effect at once.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos_path.h"

namespace platform {

// A drive is a host folder, or a DOS partition of a disk image
// (platform/image_drive.h) when its variable names a regular file.
enum class DriveKind { folder, image };

// What the map says of one letter (the drive itself is platform/drive.h's).
struct MappedDrive {
  PathStatus status = PathStatus::no_such_drive;
  // The mapped directory, also when it is missing; empty when unmapped. For
  // an image: the variable's "IMAGE[#N]".
  std::string root;
  DriveKind kind = DriveKind::folder;
};

// Looks a drive letter up (either case) without touching drive_not_ready.
MappedDrive find_drive(char letter);
// The same without looking at the disk: a mapped drive is ok whether its
// directory is there or not.
MappedDrive map_drive(char letter);

// Whether a KZ_DRIVE_x variable names the letter's root (A: is the host root
// without one, which is seldom what was meant).
bool drive_variable_set(char letter);

// A number that changes whenever the environment has changed since the last
// call (any variable, not only the drive map's), for callers that keep
// answers derived from it.
std::uint64_t environment_version();

}  // namespace platform
