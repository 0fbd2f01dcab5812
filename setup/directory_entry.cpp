#include "setup/directory_entry.h"

#include "store/sjis.h"

namespace setup {

DosPathParts split_dos_path(std::string_view path) {
  DosPathParts parts;
  if (path.size() >= 2 && path[1] == ':' &&
      !store::is_lead_byte(static_cast<unsigned char>(path[0]))) {
    parts.drive = std::string(path.substr(0, 2));
    path.remove_prefix(2);
  }
  // The end of the directory part and the last dot of the name, found walking
  // by characters.
  std::size_t directory_end = 0;
  std::size_t dot = std::string_view::npos;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto byte = static_cast<unsigned char>(path[i]);
    if (platform::character_length(path, i) == 2) {
      ++i;
      continue;
    }
    if (byte == '\\' || byte == '/') {
      directory_end = i + 1;
      dot = std::string_view::npos;
    } else if (byte == '.') {
      dot = i;
    }
  }
  parts.directory = std::string(path.substr(0, directory_end));
  std::string_view rest = path.substr(directory_end);
  if (dot != std::string_view::npos) {
    parts.name = std::string(rest.substr(0, dot - directory_end));
    parts.extension = std::string(rest.substr(dot - directory_end));
  } else {
    parts.name = std::string(rest);
  }
  return parts;
}

std::string normalise_directory(std::string_view entry) {
  if (store::ends_with_single_byte(entry, '\\')) entry.remove_suffix(1);
  const DosPathParts parts = split_dos_path(std::string(entry) + "\\NULL");
  std::string directory = parts.drive + parts.directory;
  if (directory.size() > 3 && store::ends_with_single_byte(directory, '\\')) directory.pop_back();
  return directory;
}

}  // namespace setup
