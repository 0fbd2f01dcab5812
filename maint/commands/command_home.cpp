#include "maint/commands/command_home.h"

#include <charconv>

#include "maint/commands/command_line.h"
#include "maint/commands/missing_paths.h"
#include "platform/ascii.h"
#include "platform/directory_names.h"
#include "platform/file.h"
#include "platform/home.h"
#include "platform/sjis_bytes.h"
#include "store/file_board_store.h"
#include "store/format.h"
#include "store/message_board_store.h"
#include "store/path_join.h"
#include "store/refusal_texts.h"

namespace maint::commands {

namespace {

constexpr const char* kMessageUnreadable = "メッセージボードデータが読めないので異常終了します";
constexpr const char* kFileUnreadable = "ファイルボードデータが読めないので異常終了します";
constexpr const char* kSystemBroken = "%s が異常です (KZS で作り直してください)";

// A line of the home's own texts ends in "\n"; the output adds its own.
std::string without_line_end(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

bool load_tree(store::BoardTree& tree, CommandOutput& out) {
  tree.set_read_only(true);
  // A damaged chain file's lines are notices here, never part of the result.
  tree.set_print([&out](std::string_view text) {
    std::string line(text);
    while (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty()) out.message("chain_file", {}, line);
  });
  if (tree.read_all_records() < store::kBoardCount) return false;
  tree.read_chain_file();
  tree.close_record_file();
  return true;
}

}  // namespace

bool reads_only(const Arguments& arguments) {
  return arguments.command == Command::list || arguments.command == Command::check ||
         arguments.command == Command::history || arguments.dry_run;
}

int open_home(CommandHome& home, CommandOutput& out, Needs needs, const Arguments& arguments) {
  if (auto notice = platform::home_elsewhere_notice()) {
    out.message("home_elsewhere", {}, without_line_end(*notice));
    return kRefused;
  }
  home.dos = platform::home_dos_directory();
  const std::string host = platform::home_host_directory();
  // Locked before it is looked at: a home inside a disk image is opened with
  // its lock, which may have to wait for another program.
  auto lock = platform::lock_home(
      host, reads_only(arguments) ? platform::LockMode::shared : platform::LockMode::exclusive,
      arguments.wait_seconds);
  if (auto* holder = std::get_if<platform::LockHolder>(&lock)) {
    out.message("home_in_use", {home.dos, std::to_string(holder->pid), holder->program},
                without_line_end(store::home_in_use_text(home.dos, *holder)));
    return kRefused;
  }
  if (!platform::directory_exists(home.dos)) {
    out.message("missing_home", {home.dos, host}, missing_text(home.dos));
    return kRefused;
  }
  home.lock = std::move(std::get<platform::HomeLock>(lock));
  if (needs == Needs::home) return 0;
  home.records = std::make_unique<MaintenanceRecords>();
  MaintenanceRecords& records = *home.records;
  if (needs == Needs::trees) {
    for (store::BoardTree* tree :
         std::initializer_list<store::BoardTree*>{&records.message_boards, &records.file_boards})
      tree->set_file_names(store::path_join(home.dos, tree->kind().record_file_name),
                           store::path_join(home.dos, tree->kind().chain_file_name), false);
  } else if (!load_configuration(records)) {
    // Named where it was looked for: a wrong KZ_HOME reads as one at once.
    const std::string system = store::path_join(home.dos, "KZ.BIN");
    if (platform::modification_time(system))
      out.message("system_record_broken", {system},
                  store::format(kSystemBroken, dos_and_host(system).c_str()));
    else
      out.message("missing_system_record", {system}, missing_text(system));
    return kRefused;
  }
  // Counting a board opens its header file: a command on a few boards
  // counts only those, not all 255 places of both trees.
  const bool counted = needs == Needs::configuration;
  records.message_boards.set_scan(counted ? store::scan_message_headers_read_only
                                          : store::MessageBoardTree::Scan{});
  records.file_boards.set_scan(counted ? store::scan_file_entries_read_only
                                       : store::FileBoardTree::Scan{});
  if (!load_tree(records.message_boards, out)) {
    out.message("tree_unreadable", {}, kMessageUnreadable);
    return kRefused;
  }
  if (!load_tree(records.file_boards, out)) {
    out.message("tree_unreadable", {}, kFileUnreadable);
    return kRefused;
  }
  return 0;
}

void count_boards(store::MessageBoardTree& boards, const std::vector<int>& numbers) {
  for (int number : numbers) store::scan_message_headers_read_only(boards[number]);
}

void count_boards(store::FileBoardTree& boards, const std::vector<int>& numbers) {
  for (int number : numbers) store::scan_file_entries_read_only(boards[number]);
}

int find_board(const std::vector<BoardListLine>& lines, std::string_view word) {
  for (const BoardListLine& line : lines)
    if (!line.label.empty() && platform::equals_ignoring_single_byte_case(line.label, word))
      return line.number;
  int number = -1;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
  if (error != std::errc() || end != word.data() + word.size()) return -1;
  for (const BoardListLine& line : lines)
    if (line.number == number) return number;
  return -1;
}

}  // namespace maint::commands
