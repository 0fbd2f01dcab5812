#include "maint/commands/missing_paths.h"

#include "platform/directory_names.h"
#include "platform/dos_path.h"
#include "platform/drive_map.h"
#include "store/format.h"

namespace maint::commands {

namespace {

constexpr const char* kMissing = "%s がありません";
constexpr const char* kNoVariable = " (KZ_DRIVE_%c が設定されていません)";
constexpr const char* kNoDrive = " (ドライブ %c: がありません。KZ_DRIVE_%c を設定してください)";

std::string without_trailing_separator(std::string_view path) {
  while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.remove_suffix(1);
  return std::string(path);
}

// The drive letter of "X:..." or 0.
char drive_of(std::string_view dos_path) {
  return dos_path.size() >= 2 && dos_path[1] == ':' ? dos_path[0] : 0;
}

}  // namespace

std::string dos_and_host(std::string_view dos_path) {
  const std::string dos = without_trailing_separator(dos_path);
  const platform::HostPath host = platform::resolve_dos_path(dos);
  if (host.status != platform::PathStatus::ok || host.path.empty() || host.path == dos) return dos;
  return dos + " (" + host.path + ")";
}

std::string missing_text(std::string_view dos_path) {
  std::string text = store::format(kMissing, dos_and_host(dos_path).c_str());
  const char drive = drive_of(dos_path);
  if (drive == 0) return text;
  const char letter = static_cast<char>(drive & ~0x20);
  if (platform::resolve_dos_path(dos_path).status != platform::PathStatus::ok)
    return text + store::format(kNoDrive, letter, letter);
  if (!platform::drive_variable_set(letter)) text += store::format(kNoVariable, letter);
  return text;
}

std::optional<std::string> missing_board_directory(std::string_view dos_directory) {
  const std::string directory = without_trailing_separator(dos_directory);
  if (directory.empty() || platform::directory_exists(directory)) return std::nullopt;
  return missing_text(directory);
}

}  // namespace maint::commands
