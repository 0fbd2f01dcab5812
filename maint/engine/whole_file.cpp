#include "maint/engine/whole_file.h"

#include "platform/sjis_bytes.h"

namespace maint {

std::string scratch_path_of(std::string_view path) {
  // The name starts after the last backslash or colon that is not the second
  // byte of a double-byte character.
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (platform::is_lead_byte(path[i]))
      ++i;
    else if (path[i] == '\\' || path[i] == ':')
      start = i + 1;
  }
  std::string_view name = path.substr(start);
  name = name.substr(0, name.find('.'));
  return std::string(path.substr(0, start)) + std::string(name) + ".$$$";
}

}  // namespace maint
