// KZM list: both board trees as the board lists show them.
#include "maint/commands/command_home.h"
#include "maint/commands/commands.h"
#include "maint/commands/json.h"
#include "maint/commands/missing_paths.h"
#include "maint/engine/maintenance_texts.h"
#include "store/board_directory.h"
#include "store/format.h"

namespace maint::commands {

namespace {

constexpr const char* kMessageHeading = texts::kMessageBoards;
constexpr const char* kFileHeading = texts::kFileBoards;
constexpr const char* kSummary = "メッセージボード %d 個、ファイルボード %d 個";
constexpr const char* kSummaryMissing =
    "メッセージボード %d 個、ファイルボード %d 個、ディレクトリのないボード %d 個";
constexpr const char* kMissingMark = "  ※ディレクトリがありません";

// Removes ASCII blanks only; a line of nothing but blanks becomes empty.
std::string without_trailing_blanks(std::string line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// The directory a board's files are in, when it is missing (trees have none).
std::optional<std::string> missing_directory(const BoardListLine& line, store::BoardKind kind,
                                             MaintenanceRecords& records) {
  if (line.is_tree) return std::nullopt;
  const std::string directory =
      kind == store::BoardKind::message
          ? store::message_board_path(records.message_boards[line.number], "")
          : store::file_board_path(records.file_boards[line.number], "");
  return missing_board_directory(directory);
}

std::string json_lines(const std::vector<BoardListLine>& lines, store::BoardKind kind,
                       MaintenanceRecords& records) {
  std::vector<std::string> values;
  for (const BoardListLine& line : lines) {
    JsonObject o;
    o.number("number", line.number)
        .text("label", line.label)
        .text("name", line.name)
        .text("drawn", line.drawn)
        .boolean("tree", line.is_tree)
        .boolean("one_line", line.one_line);
    if (line.is_tree)
      o.null("count");
    else
      o.number("count", line.count);
    if (auto missing = missing_directory(line, kind, records))
      o.text("missing", *missing);
    else
      o.null("missing");
    values.push_back(o.str());
  }
  return json_array(values);
}

// Tree entries are headings in the list and do not count as boards: five lines with two trees give
// 3.
int boards_of(const std::vector<BoardListLine>& lines) {
  int n = 0;
  for (const BoardListLine& line : lines) n += line.is_tree ? 0 : 1;
  return n;
}

// The tree's lines, a board without its directory marked; how many are.
int print_lines(const std::vector<BoardListLine>& lines, store::BoardKind kind,
                MaintenanceRecords& records, CommandOutput& out) {
  int missing_count = 0;
  for (const BoardListLine& line : lines) {
    std::string text = without_trailing_blanks(screen_line(line, kind));
    if (auto missing = missing_directory(line, kind, records)) {
      text += kMissingMark;
      out.message("missing_directory", {line.label}, *missing);
      ++missing_count;
    }
    out.line(text);
  }
  return missing_count;
}

}  // namespace

int run_list(const Arguments& arguments, CommandOutput& out) {
  CommandHome home;
  if (int refused = open_home(home, out, Needs::configuration, arguments))
    return out.finish(refused);
  MaintenanceRecords& records = *home.records;
  const std::vector<BoardListLine> messages = message_board_list(records.message_boards);
  const std::vector<BoardListLine> files = file_board_list(records.file_boards);
  out.line(kMessageHeading);
  int missing = print_lines(messages, store::BoardKind::message, records, out);
  out.line("");
  out.line(kFileHeading);
  missing += print_lines(files, store::BoardKind::file, records, out);
  out.add_member("home", json_string(home.dos));
  out.add_member("message_boards", json_lines(messages, store::BoardKind::message, records));
  out.add_member("file_boards", json_lines(files, store::BoardKind::file, records));
  out.set_summary(store::format(missing ? kSummaryMissing : kSummary, boards_of(messages),
                                boards_of(files), missing));
  return out.finish(missing ? kFindings : kDone);
}

}  // namespace maint::commands
