// The DOS path translation and the board directories: a path never leaves its
// drive's root (or the current directory, for a relative one), and a board's
// drive letter and label, whatever bytes they hold, name either no directory
// or one directly below \MESS or \FILE of a drive that exists. Opening a
// board's header file there changes nothing outside the board directories.
//
// Input: a DOS path, kz_fuzz::kFileSeparator, then a drive byte and a label.
#include "platform/dos_path.h"

#include <memory>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "store/board_directory.h"
#include "store/board_file.h"
#include "store/board_message.h"
#include "store/file_board_store.h"
#include "store/message_board_store.h"

namespace {

// The components of a host path with "." and ".." applied as the host would
// when every component exists; nothing when ".." climbs above the start.
std::vector<std::string> normalized(std::string_view path, bool* escaped) {
  std::vector<std::string> components;
  *escaped = false;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    std::string component(path.substr(at, end - at));
    if (component == "..") {
      if (components.empty())
        *escaped = true;
      else
        components.pop_back();
    } else if (!component.empty() && component != ".") {
      components.push_back(component);
    }
    at = end + 1;
  }
  return components;
}

// True when `path` lies at or below `base` once both are normalized.
bool stays_below(const std::string& base, const std::string& path, std::size_t extra_depth = 0) {
  bool escaped = false;
  const auto base_parts = normalized(base, &escaped);
  const auto parts = normalized(path, &escaped);
  if (escaped || parts.size() < base_parts.size() + extra_depth) return false;
  for (std::size_t i = 0; i < base_parts.size(); ++i)
    if (parts[i] != base_parts[i]) return false;
  return true;
}

bool is_drive_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void check_path(const kz_fuzz::Workspace& workspace, std::string_view dos_path) {
  const platform::HostPath host = platform::resolve_dos_path(dos_path);
  if (host.status != platform::PathStatus::ok) {
    KZ_FUZZ_CHECK(host.path.empty());
    return;
  }
  if (host.is_null_device) {
    KZ_FUZZ_CHECK(host.path == "/dev/null");
    return;
  }
  KZ_FUZZ_CHECK(!host.path.empty());
  if (dos_path.size() >= 2 && dos_path[1] == ':' && is_drive_letter(dos_path[0])) {
    // Only A: is a drive with medium here.
    KZ_FUZZ_CHECK(dos_path[0] == 'A' || dos_path[0] == 'a');
    KZ_FUZZ_CHECK(stays_below(workspace.host_path("a"), host.path));
  } else if (!dos_path.empty() && (dos_path[0] == '\\' || dos_path[0] == '/')) {
    KZ_FUZZ_CHECK(host.path[0] == '/');  // a host absolute path, by design
  } else {
    KZ_FUZZ_CHECK(host.path[0] != '/');
    bool escaped = false;
    normalized(host.path, &escaped);
    KZ_FUZZ_CHECK(!escaped);
  }
}

template <class Record>
void check_board(const kz_fuzz::Workspace& workspace, const Record& board, const char* area,
                 const std::string& path) {
  if (!store::board_has_directory(board)) {
    KZ_FUZZ_CHECK(path.empty());
    return;
  }
  const platform::HostPath host = platform::resolve_dos_path(path);
  if (host.status != platform::PathStatus::ok) return;
  // <drive root>/<area>/<label>/<file>: one directory below the area, whatever
  // the label holds.
  KZ_FUZZ_CHECK(!host.is_null_device);
  KZ_FUZZ_CHECK(stays_below(workspace.host_path("a/") + area, host.path, 2));
  bool escaped = false;
  KZ_FUZZ_CHECK(normalized(host.path, &escaped).size() ==
                normalized(workspace.host_path("a/") + area, &escaped).size() + 2);
}

}  // namespace

KZ_FUZZ_TARGET(dos_path) {
  auto& workspace = kz_fuzz::Workspace::enter();
  workspace.make_directory("a/MESS/Mess001");
  workspace.make_directory("a/FILE/file001");
  workspace.make_directory("a/BBS/Sub");
  const kz_fuzz::Snapshot before = workspace.snapshot();
  const auto parts = kz_fuzz::split_files(kz_fuzz::as_text(data, size), 2);

  check_path(workspace, parts[0]);

  const std::string_view board_bytes = parts[1];
  auto messages = std::make_unique<store::MessageBoardTree>();
  auto files = std::make_unique<store::FileBoardTree>();
  store::MessageBoardRecord& message_board = (*messages)[1];
  store::FileBoardRecord& file_board = (*files)[1];
  if (!board_bytes.empty()) {
    message_board.drive = file_board.drive = static_cast<std::uint8_t>(board_bytes[0]);
    message_board.label.assign(board_bytes.substr(1));
    file_board.label.assign(board_bytes.substr(1));
  }
  check_board(workspace, message_board, "MESS", store::message_header_path(message_board));
  check_board(workspace, file_board, "FILE", store::file_header_path(file_board));
  store::scan_message_headers(message_board);
  store::scan_file_entries(file_board);
  if (store::open_text_file(message_board)) store::close_text_file(message_board);
  workspace.expect_changes_only_in(before, {"a/MESS/", "a/FILE/"});
}
