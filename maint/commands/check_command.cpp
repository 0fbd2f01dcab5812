// KZM check: the integrity check of the home or of the named boards.
#include "maint/commands/command_home.h"
#include "maint/commands/commands.h"
#include "maint/engine/check.h"
#include "store/format.h"

namespace maint::commands {

namespace {

constexpr const char* kClean = "問題は見つかりませんでした";
constexpr const char* kFindingCount = "%d 件の問題が見つかりました";
constexpr const char* kAlsoNotices = "%d 件の問題が見つかりました (ほかに整理できるもの %d 件)";
constexpr const char* kNoticesOnly = "壊れているところはありません (整理できるもの %d 件)";
// Before the line of a finding that maintenance tidies.
constexpr const char* kNoticeMark = "整理: ";
constexpr const char* kBoard = "ボード";

}  // namespace

int run_check(const Arguments& arguments, CommandOutput& out) {
  CommandHome home;
  const Needs needs = arguments.boards.empty() ? Needs::home : Needs::trees;
  if (int refused = open_home(home, out, needs, arguments)) return out.finish(refused);
  // A word names every board that has that label or number, in either tree.
  std::vector<engine::BoardRef> boards;
  if (!arguments.boards.empty()) {
    const std::vector<BoardListLine> messages = message_board_list(home.records->message_boards);
    const std::vector<BoardListLine> files = file_board_list(home.records->file_boards);
    for (const std::string& word : arguments.boards) {
      const int message = find_board(messages, word), file = find_board(files, word);
      if (message < 0 && file < 0) return unknown_board(out, kBoard, word, Command::check);
      if (message >= 0) boards.push_back({store::BoardKind::message, message});
      if (file >= 0) boards.push_back({store::BoardKind::file, file});
    }
    home.records.reset();
  }
  const engine::CheckResult result = engine::check_home(home.dos, boards);
  for (const engine::Finding& finding : result.findings)
    out.line((engine::weight_of(finding.kind) == engine::Weight::notice ? kNoticeMark : "") +
             engine::finding_line(finding));
  for (const engine::CheckProblem& problem : result.problems)
    out.message("check_problem", {problem.path}, engine::problem_line(problem));
  const int code = engine::check_exit_code(result, arguments.strict);
  const int damage = engine::damage_count(result), notices = engine::notice_count(result);
  if (result.problems.empty()) {
    const std::string said = damage > 0 && notices > 0
                                 ? store::format(kAlsoNotices, damage, notices)
                             : damage > 0  ? store::format(kFindingCount, damage)
                             : notices > 0 ? store::format(kNoticesOnly, notices)
                                           : std::string(kClean);
    out.line(said);
    out.set_summary(said);
  }
  out.add_member("check", engine::render_check_json(result, arguments.strict));
  return out.finish(code);
}

}  // namespace maint::commands
