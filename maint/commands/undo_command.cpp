// KZM undo [--dry-run]: puts back every file of the last maintenance run as it
// was before the run, when none has changed since the run left it.
#include "maint/commands/command_home.h"
#include "maint/commands/commands.h"
#include "maint/commands/json.h"
#include "maint/engine/journal_use.h"
#include "store/format.h"

namespace maint::commands {

namespace {

constexpr const char* kNothingToUndo = "元に戻せるメンテナンスの記録がありません";
constexpr const char* kChanged = "%s は実行後に変更されているので戻しません";
constexpr const char* kFailed = "%s を戻せませんでした (KZM.JNL は残してあります)";
constexpr const char* kWouldRestore = "%s (%s 開始%s) を元に戻します";
constexpr const char* kRestored = "%s (%s 開始%s) を元に戻しました";
constexpr const char* kCutOff = "、途中で終了";

std::string json_texts(const std::vector<std::string>& texts) {
  std::vector<std::string> values;
  for (const std::string& text : texts) values.push_back(json_string(text));
  return json_array(values);
}

}  // namespace

int run_undo(const Arguments& arguments, CommandOutput& out) {
  CommandHome home;
  if (int refused = open_home(home, out, Needs::home, arguments)) return out.finish(refused);
  MaintenanceRecords records;
  load_configuration(records);
  const UndoOutcome outcome = undo_last_run(home.dos, arguments.dry_run, records);
  using Result = UndoOutcome::Result;
  JsonObject json;
  json.boolean("dry_run", arguments.dry_run)
      .text("run", outcome.run)
      .text("started", outcome.started)
      .boolean("finished_run", outcome.finished_run)
      .raw("files", json_texts(outcome.files))
      .raw("changed", json_texts(outcome.changed));
  switch (outcome.result) {
    case Result::nothing_to_undo:
      out.message("nothing_to_undo", {}, kNothingToUndo);
      return out.finish(kRefused);
    case Result::unreadable:
      out.message("journal", {outcome.problem}, outcome.problem);
      return out.finish(kRefused);
    case Result::changed:
      for (const std::string& path : outcome.changed)
        out.message("changed", {path}, store::format(kChanged, path.c_str()));
      out.add_board(json.text("result", "changed").str());
      return out.finish(kRefused);
    case Result::failed:
      out.message("undo_failed", {outcome.problem},
                  store::format(kFailed, outcome.problem.c_str()));
      out.add_board(json.text("result", "failed").str());
      return out.finish(kFailedPartWay);
    case Result::done:
      break;
  }
  const std::string said =
      store::format(arguments.dry_run ? kWouldRestore : kRestored, outcome.run.c_str(),
                    outcome.started.c_str(), outcome.finished_run ? "" : kCutOff);
  out.line(said);
  for (const std::string& path : outcome.files) out.line("  " + path);
  out.set_summary(said);
  out.add_board(json.text("result", arguments.dry_run ? "would_restore" : "restored").str());
  return out.finish(kDone);
}

}  // namespace maint::commands
