#include "maint/commands/command_home.h"

#include <charconv>

#include "maint/commands/command_line.h"
#include "platform/ascii.h"
#include "platform/home.h"
#include "platform/sjis_bytes.h"
#include "store/file_board_store.h"
#include "store/message_board_store.h"
#include "store/path_join.h"
#include "store/refusal_texts.h"

namespace maint::commands {

namespace {

constexpr const char* kMessageUnreadable = "メッセージボードデータが読めないので異常終了します";
constexpr const char* kFileUnreadable = "ファイルボードデータが読めないので異常終了します";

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
    if (!line.empty()) out.notice("KZM: " + line);
  });
  if (tree.read_all_records() < store::kBoardCount) return false;
  tree.read_chain_file();
  tree.close_record_file();
  return true;
}

}  // namespace

int open_home(CommandHome& home, CommandOutput& out, Needs needs) {
  if (auto notice = platform::home_elsewhere_notice()) {
    out.notice(without_line_end(*notice));
    return kRefused;
  }
  home.dos = platform::home_dos_directory();
  auto lock = platform::lock_home(platform::home_host_directory());
  if (auto* holder = std::get_if<platform::LockHolder>(&lock)) {
    out.notice("KZM: " + without_line_end(store::home_in_use_text(home.dos, *holder)));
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
    for (std::string_view rest = kSystemRecordBroken; !rest.empty();) {
      const std::size_t end = rest.find('\n');
      out.notice("KZM: " + std::string(rest.substr(0, end)));
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return kRefused;
  }
  records.message_boards.set_scan(store::scan_message_headers_read_only);
  records.file_boards.set_scan(store::scan_file_entries_read_only);
  if (!load_tree(records.message_boards, out)) {
    out.notice(std::string("KZM: ") + kMessageUnreadable);
    return kRefused;
  }
  if (!load_tree(records.file_boards, out)) {
    out.notice(std::string("KZM: ") + kFileUnreadable);
    return kRefused;
  }
  return 0;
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
