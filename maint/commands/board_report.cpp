#include "maint/commands/board_report.h"

#include "maint/commands/json.h"
#include "platform/file.h"
#include "store/format.h"
#include "store/message_header.h"

namespace maint::commands {

namespace {

constexpr const char* kPruned =
    "%s: %d 個のメッセージを削除、%s、既読ポインタを動かすユーザー %d 人、%s バイト";
constexpr const char* kWouldPrune =
    "%s: %d 個のメッセージを削除します (%d番～%d番)、%s、既読ポインタを動かすユーザー %d 人、%s "
    "バイト";
constexpr const char* kKept = "残りは %d番～%d番 の %d個";
constexpr const char* kNoneKept = "メッセージは残りません";
constexpr const char* kNothingPruned = "%s: 削除するメッセージはありません";
constexpr const char* kNoMessages = "%s: メッセージは一つも登録されていません";
constexpr const char* kPointerIdLine = "  ユーザー %d (%s): 既読ポインタ %d → %d";
constexpr const char* kLinks = "  関連の変わるメッセージ %d 個、カウントの変わるメッセージ %d 個";

constexpr const char* kCompacted =
    "%s: %d 個のエントリを %d 個に詰めました (番号の変わるもの %d 個、削除 %d 個、%s バイト)";
constexpr const char* kWouldCompact =
    "%s: %d 個のエントリを %d 個に詰めます (番号の変わるもの %d 個、削除 %d 個、%s バイト)";
constexpr const char* kCompactedCounts = "%s: %d 個のエントリを %d 個に詰めました";
constexpr const char* kNothingCompacted = "%s: 詰めるエントリはありません";
constexpr const char* kLeftovers =
    "%s: どのエントリのものでもないファイル %d 個 (%s バイト) を削除しました";
constexpr const char* kWouldRemoveLeftovers =
    "%s: どのエントリのものでもないファイル %d 個 (%s バイト) を削除します";
constexpr const char* kEntry = "  %4d → %4d %s%s";
constexpr const char* kDropped = "  %4d → 削除 %s (%s)";
constexpr const char* kErased = "削除済み";
constexpr const char* kBodyMissing = "実体がありません";
constexpr const char* kCommentCleared = " (コメントファイルがありません)";
constexpr const char* kRenamed = "  改名 %s → %s";
constexpr const char* kDeleted = "  削除 %s";
constexpr const char* kAliasLine = "  エイリアス行 %s: %d → %d";
constexpr const char* kRepointed = "  エイリアス %s %d: %d → %d";

// "331,776": bytes with thousands separators.
std::string grouped(std::int64_t value) {
  std::string digits = std::to_string(value);
  for (int at = static_cast<int>(digits.size()) - 3; at > (digits[0] == '-' ? 1 : 0); at -= 3)
    digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

std::string texts_json(const std::vector<std::string>& texts) {
  std::vector<std::string> values;
  for (const std::string& text : texts) values.push_back(json_string(text));
  return json_array(values);
}

// The header records and the text before the first kept message go.
std::int64_t prune_bytes(const PrunePlan& plan) {
  return static_cast<std::int64_t>(plan.removed) * store::kMessageHeaderSize + plan.cut_offset;
}

void add_prune_details(const PrunedBoard& pruned, CommandOutput& out, JsonObject& json) {
  const PrunePlan& plan = *pruned.plan;
  const PruneForecast& forecast = *pruned.forecast;
  std::vector<std::string> numbers, pointers;
  out.detail(store::format(kLinks, forecast.thread_links, forecast.live_counts));
  // A line and an object for every user whose pointer moves (there may be
  // 100,000): made only where they are printed.
  if (out.json()) {
    for (int removed : forecast.removed_numbers) numbers.push_back(std::to_string(removed));
    for (const PointerChange& change : forecast.pointers)
      pointers.push_back(JsonObject()
                             .number("user", change.position)
                             .number("before", change.before)
                             .number("after", change.after)
                             .text("id", pruned.users->id_string_of(change.position))
                             .str());
  } else if (out.verbose()) {
    for (const PointerChange& change : forecast.pointers)
      out.detail(store::format(kPointerIdLine, change.position,
                               pruned.users->id_string_of(change.position).c_str(), change.before,
                               change.after));
  }
  json.number("removed_first", pruned.board.first_number)
      .number("removed_last", numbers.empty() ? 0 : forecast.removed_numbers.back())
      .number("new_first_number", plan.new_first)
      .number("new_last_number", plan.new_first == 0 ? 0 : plan.new_last)
      .number("cut_offset", plan.cut_offset)
      .number("bytes_freed", prune_bytes(plan))
      .raw("removed_numbers", json_array(numbers))
      .number("thread_links_changed", forecast.thread_links)
      .number("live_counts_changed", forecast.live_counts)
      .number("users_moved", static_cast<std::int64_t>(forecast.pointers.size()))
      .raw("read_pointers", json_array(pointers));
}

void add_compaction_details(const store::FileBoardTree& boards, const CompactionForecast& f,
                            CommandOutput& out, JsonObject& json) {
  // A line and an object for every entry, rename and alias: made only where
  // they are printed.
  if (!out.json() && !out.verbose()) return;
  std::vector<std::string> entries, renamed, alias_lines, repointed;
  for (const CompactionForecast::Entry& e : f.entries) {
    JsonObject o;
    o.number("old", e.old_number).text("file_name", e.file_name);
    if (e.new_number != 0) {
      o.number("new", e.new_number).null("dropped");
      out.detail(store::format(kEntry, e.old_number, e.new_number, e.file_name.c_str(),
                               e.comment_cleared ? kCommentCleared : ""));
    } else {
      o.null("new").text("dropped", e.dropped);
      out.detail(store::format(kDropped, e.old_number, e.file_name.c_str(),
                               std::string_view(e.dropped) == "erased" ? kErased : kBodyMissing));
    }
    entries.push_back(o.boolean("comment_cleared", e.comment_cleared).str());
  }
  for (const auto& [from, to] : f.renamed) {
    out.detail(store::format(kRenamed, from.c_str(), to.c_str()));
    renamed.push_back(JsonObject().text("from", from).text("to", to).str());
  }
  for (const std::string& path : f.deleted) out.detail(store::format(kDeleted, path.c_str()));
  for (const CompactionForecast::AliasLine& a : f.alias_lines) {
    out.detail(store::format(kAliasLine, a.list.c_str(), a.from, a.to));
    alias_lines.push_back(
        JsonObject().text("list", a.list).number("from", a.from).number("to", a.to).str());
  }
  for (const CompactionForecast::Repointed& r : f.repointed) {
    const std::string label = boards[r.board].label.str();
    out.detail(store::format(kRepointed, label.c_str(), r.number, r.from, r.to));
    repointed.push_back(JsonObject()
                            .number("board", r.board)
                            .text("label", label)
                            .number("number", r.number)
                            .number("from", r.from)
                            .number("to", r.to)
                            .str());
  }
  json.raw("entries", json_array(entries))
      .raw("renamed", json_array(renamed))
      .raw("deleted", texts_json(f.deleted))
      .raw("alias_lines", json_array(alias_lines))
      .raw("repointed", json_array(repointed));
}

}  // namespace

std::string report_pruned_board(const PrunedBoard& pruned, std::string_view result,
                                std::size_t first_message, CommandOutput& out) {
  const PruneSummary& board = pruned.board;
  JsonObject json;
  json.number("board", board.board)
      .text("label", board.label)
      .text("result", result)
      .number("count", board.count)
      .number("first_number", board.first_number)
      .number("last_number", board.last_number)
      .number("removed", pruned.removed);
  const bool said = result == "done" || result == "would_remove";
  std::string line;
  if (result == "nothing")
    line =
        store::format(board.first_number == 0 ? kNoMessages : kNothingPruned, board.label.c_str());
  if (pruned.plan && pruned.forecast) {
    const PrunePlan& plan = *pruned.plan;
    const std::string kept =
        plan.new_first == 0
            ? kNoneKept
            : store::format(kKept, plan.new_first, plan.new_last, board.count - pruned.removed);
    const int users = static_cast<int>(pruned.forecast->pointers.size());
    const std::string bytes = grouped(prune_bytes(plan));
    if (result == "done")
      line = store::format(kPruned, board.label.c_str(), pruned.removed, kept.c_str(), users,
                           bytes.c_str());
    else if (said)
      line = (store::format(kWouldPrune, board.label.c_str(), pruned.removed, board.first_number,
                            pruned.forecast->removed_numbers.empty()
                                ? board.first_number
                                : pruned.forecast->removed_numbers.back(),
                            kept.c_str(), users, bytes.c_str()));
  }
  if (!line.empty()) out.line(line);
  if (said && pruned.plan && pruned.forecast) add_prune_details(pruned, out, json);
  out.add_board(json.raw("messages", out.messages_json(first_message)).str());
  return line;
}

std::string report_compacted_board(const store::FileBoardTree& boards,
                                   const CompactedBoard& compacted, std::string_view result,
                                   std::size_t first_message, CommandOutput& out) {
  JsonObject json;
  json.number("board", compacted.board)
      .text("label", compacted.label)
      .text("result", result)
      .number("entries_before", compacted.entries_before);
  std::string line;
  if (result == "nothing") {
    line = store::format(kNothingCompacted, compacted.label.c_str());
    out.line(line);
    json.number("entries_after", compacted.entries_before);
  }
  if (compacted.forecast && (result == "done" || result == "would_compact")) {
    int kept = 0, renumbered = 0, dropped = 0;
    for (const CompactionForecast::Entry& e : compacted.forecast->entries) {
      kept += e.new_number != 0;
      renumbered += e.new_number != 0 && e.new_number != e.old_number;
      dropped += e.new_number == 0;
    }
    const std::string bytes = grouped(compacted.bytes_freed);
    line = store::format(result == "done" ? kCompacted : kWouldCompact, compacted.label.c_str(),
                         compacted.entries_before, kept, renumbered, dropped, bytes.c_str());
    out.line(line);
    json.number("entries_after", kept)
        .number("renumbered", renumbered)
        .number("dropped", dropped)
        .number("bytes_freed", compacted.bytes_freed);
    add_compaction_details(boards, *compacted.forecast, out, json);
  } else if (result == "done" && compacted.entries_after >= 0) {
    line = store::format(kCompactedCounts, compacted.label.c_str(), compacted.entries_before,
                         compacted.entries_after);
    out.line(line);
    json.number("entries_after", compacted.entries_after);
  }
  // The line of the leftovers after the board's own.
  if (!compacted.leftovers.empty() &&
      (result == "done" || result == "would_compact" || result == "nothing")) {
    out.line(store::format(out.dry_run() ? kWouldRemoveLeftovers : kLeftovers,
                           compacted.label.c_str(), static_cast<int>(compacted.leftovers.size()),
                           grouped(compacted.leftover_bytes).c_str()));
    for (const std::string& path : compacted.leftovers)
      out.detail(store::format(kDeleted, path.c_str()));
  }
  json.raw("leftovers", texts_json(compacted.leftovers))
      .number("leftover_bytes", compacted.leftover_bytes);
  out.add_board(json.raw("messages", out.messages_json(first_message)).str());
  return line;
}

std::int64_t bytes_of(const std::vector<std::string>& dos_paths) {
  std::int64_t bytes = 0;
  for (const std::string& path : dos_paths)
    if (auto file = platform::File::open(path, platform::Intent::read))
      bytes += std::max<long>(0, file->size());
  return bytes;
}

}  // namespace maint::commands
