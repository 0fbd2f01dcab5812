// How the system editor stores a directory the operator typed: without a
// trailing backslash, except for a drive's root. The entry gets a dummy file
// name and goes through the DOS path splitter, and only its drive and
// directory are kept, so that C:\TOOLS\ and C:\TOOLS both become C:\TOOLS, C:
// and C:\ become C:\, a lone backslash stays and a relative HELP stays HELP.
#pragma once

#include <string>
#include <string_view>

namespace setup {

struct DosPathParts {
  std::string drive;      // "C:" or empty
  std::string directory;  // up to and including the last separator, or empty
  std::string name;
  std::string extension;  // with its dot, or empty
};

// The DOS path splitter: '\' and '/' separate; a 5Ch or 2Fh that is the second
// byte of a double-byte character does not.
DosPathParts split_dos_path(std::string_view path);

std::string normalise_directory(std::string_view entry);

}  // namespace setup
