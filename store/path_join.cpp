// Paths are DOS paths in Shift-JIS: the separator test looks at characters, not
// bytes, so a directory ending in a double-byte character such as "ソ" (0x83 0x5C)
// still gets its backslash.
#include "store/path_join.h"

#include "store/sjis.h"

namespace store {

std::string path_join(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (!directory.empty() && !ends_with_single_byte(directory, '\\')) path += '\\';
  path += name;
  return path;
}

}  // namespace store
