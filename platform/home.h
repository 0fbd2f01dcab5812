// The home directory: the directory of the running executable, or KZ_HOME when
// set, as a host path or a DOS path ("A:\BBS"). Its DOS form names it on the drive whose root is
// its longest prefix (KZ_DRIVE_A=/srv/pc98 and home /srv/pc98/BBS give A:\BBS).
#pragma once

#include <optional>
#include <string>

namespace platform {

std::string home_host_directory();
// DOS form of a host directory, without a trailing backslash ("A:" for a drive
// root); the host path itself when no drive's root contains it.
std::string dos_form_of(const std::string& host_directory);
std::string home_dos_directory();

// The one-line Shift-JIS message for an operator who started a program inside
// a home without KZ_HOME: KZ_HOME is not set, the program's own directory
// holds no KZ.BIN and the current directory does. It names both directories
// and asks for KZ_HOME. Nothing otherwise: KZ.BIN is still never taken from
// the current directory.
std::optional<std::string> home_elsewhere_notice();

}  // namespace platform
