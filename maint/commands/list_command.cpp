// KZM list: both board trees as the board lists show them.
#include "maint/commands/command_home.h"
#include "maint/commands/commands.h"
#include "maint/commands/json.h"
#include "maint/engine/maintenance_texts.h"
#include "store/format.h"

namespace maint::commands {

namespace {

constexpr const char* kMessageHeading = texts::kMessageBoards;
constexpr const char* kFileHeading = texts::kFileBoards;
constexpr const char* kSummary = "メッセージボード %d 個、ファイルボード %d 個";

std::string without_trailing_blanks(std::string line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

std::string json_lines(const std::vector<BoardListLine>& lines) {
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
    values.push_back(o.str());
  }
  return json_array(values);
}

int boards_of(const std::vector<BoardListLine>& lines) {
  int n = 0;
  for (const BoardListLine& line : lines) n += line.is_tree ? 0 : 1;
  return n;
}

}  // namespace

int run_list(const Arguments&, CommandOutput& out) {
  CommandHome home;
  if (int refused = open_home(home, out, Needs::configuration)) return out.finish(refused);
  const std::vector<BoardListLine> messages = message_board_list(home.records->message_boards);
  const std::vector<BoardListLine> files = file_board_list(home.records->file_boards);
  out.line(kMessageHeading);
  for (const BoardListLine& line : messages)
    out.line(without_trailing_blanks(screen_line(line, store::BoardKind::message)));
  out.line("");
  out.line(kFileHeading);
  for (const BoardListLine& line : files)
    out.line(without_trailing_blanks(screen_line(line, store::BoardKind::file)));
  out.set_json(JsonObject()
                   .text("home", home.dos)
                   .raw("message_boards", json_lines(messages))
                   .raw("file_boards", json_lines(files))
                   .str());
  out.set_summary(store::format(kSummary, boards_of(messages), boards_of(files)));
  return out.finish(kDone);
}

}  // namespace maint::commands
