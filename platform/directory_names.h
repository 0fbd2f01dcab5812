// What a directory named by a DOS path holds, for readers that must see every
// file of a board directory (the integrity check looks for files that no
// record owns). Nothing here creates, changes or opens a file for writing.
//
//   std::vector<std::string> names;
//   if (platform::list_file_names("A:\\FILE\\FILE001", names)) ...
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// True when the DOS path names an existing directory.
bool directory_exists(std::string_view dos_path);

// The names of the regular files in a directory, in byte order (links and
// subdirectories left out); false when the directory cannot be read.
bool list_file_names(std::string_view dos_directory, std::vector<std::string>& names);

}  // namespace platform
