// KZM history [--json]: the runs that "KZM undo" can give back, the one it
// gives back first at the top, with what their kept copies take. Reads only.
#include <ctime>

#include "maint/commands/command_home.h"
#include "maint/commands/commands.h"
#include "maint/commands/json.h"
#include "maint/engine/journal_use.h"
#include "maint/engine/maintenance_journal.h"
#include "maint/engine/undo_history.h"
#include "store/format.h"

namespace maint::commands {

namespace {

constexpr const char* kNoHistory = "元に戻せるメンテナンスの記録はありません";
constexpr const char* kRecord = "%d. %s 開始 %s (ファイル %d 個、控え %lld バイト)";
constexpr const char* kTotal = "控えの合計 %lld バイト";

// "2027-01-04T03:30:00+09:00".
std::string iso_time(std::int64_t seconds) {
  const auto time = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&time, &local);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
  std::string iso(text);
  if (iso.size() > 2) iso.insert(iso.size() - 2, ":");
  return iso;
}

}  // namespace

int run_history(const Arguments& arguments, CommandOutput& out) {
  CommandHome home;
  if (int refused = open_home(home, out, Needs::home, arguments)) return out.finish(refused);
  MaintenanceRecords records;
  load_configuration(records);
  const std::vector<HistoryRecord> history = read_history(home.dos);
  std::vector<std::string> json;
  long long total = 0;
  int position = 0;
  for (const HistoryRecord& record : history) {
    const std::string run = describe_board(records, record.journal);
    out.line(store::format(kRecord, ++position, describe_time(record.journal.started).c_str(),
                           run.c_str(), record.files, static_cast<long long>(record.kept_bytes)));
    total += record.kept_bytes;
    json.push_back(JsonObject()
                       .number("position", position)
                       .text("started", iso_time(record.journal.started))
                       .text("run", run)
                       .number("board", record.journal.board_number)
                       .boolean("several_boards", record.journal.several_boards)
                       .number("files", record.files)
                       .number("kept_bytes", record.kept_bytes)
                       .str());
  }
  if (history.empty()) out.line(kNoHistory);
  out.line(store::format(kTotal, total));
  out.add_member("records", json_array(json));
  out.add_member("kept_bytes", std::to_string(total));
  return out.finish(kDone);
}

}  // namespace maint::commands
