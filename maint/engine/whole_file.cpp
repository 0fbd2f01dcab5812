#include "maint/engine/whole_file.h"

#include "platform/sjis_bytes.h"

namespace maint {

std::string scratch_path_of(std::string_view path) {
  // The name starts after the last backslash or colon that is not the second
  // byte of a double-byte character.
  const std::size_t separator = platform::find_last_single_byte(path, "\\:");
  const std::size_t start = separator == std::string_view::npos ? 0 : separator + 1;
  std::string_view name = path.substr(start);
  name = name.substr(0, name.find('.'));
  return std::string(path.substr(0, start)) + std::string(name) + ".$$$";
}

}  // namespace maint
