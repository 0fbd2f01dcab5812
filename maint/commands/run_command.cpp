// KZM run: the night's maintenance of a policy file, in one batch: every
// message board pruned as its rules say, then every file board that is to
// be compacted, all in one journal (one undo gives the whole night back).
#include <algorithm>

#include "maint/commands/command_home.h"
#include "maint/commands/commands.h"
#include "maint/commands/json.h"
#include "maint/commands/maintenance_runs.h"
#include "maint/commands/prune_count.h"
#include "maint/engine/policy_file.h"
#include "platform/home.h"
#include "platform/standard_output.h"
#include "store/format.h"
#include "store/path_join.h"

namespace maint::commands {

namespace {

constexpr const char* kUnreadable = "%s が読めません";
constexpr const char* kLineError = "%s %d 行目: %s";
constexpr const char* kFileError = "%s: %s";
constexpr const char* kMatchesNone = "[board %s] はどのボードにも当てはまりません";
constexpr const char* kNothingRefused = "%s に誤りがあるので何もしません";
constexpr const char* kRan =
    "%d 個のメッセージボードから %d 個のメッセージを削除し、%d 個のファイルボードを詰めました";
constexpr const char* kWouldDo =
    "%d 個のメッセージボードから %d 個のメッセージを削除し、%d 個のファイルボードを詰めます";

// Every label of a placed board, of both trees.
std::vector<std::string> placed_labels(MaintenanceRecords& records) {
  std::vector<std::string> labels;
  for (const BoardListLine& line : message_board_list(records.message_boards))
    if (!line.is_tree) labels.push_back(line.label);
  for (const BoardListLine& line : file_board_list(records.file_boards))
    if (!line.is_tree) labels.push_back(line.label);
  return labels;
}

// The errors of the file, each a line on standard error, and true when there
// are any; a section that matches no board (a label mistyped, or a policy
// shared between homes) is only said.
bool refuse_policy(const Policy& policy, const std::vector<PolicyError>& errors,
                   const std::vector<std::string>& labels, const std::string& name,
                   CommandOutput& out) {
  std::vector<PolicyError> said = errors;
  for (const PolicySection& s : policy.sections) {
    if (s.pattern.empty()) continue;
    if (std::none_of(labels.begin(), labels.end(),
                     [&](const std::string& label) { return label_matches(s.pattern, label); }))
      said.push_back({s.line, store::format(kMatchesNone, s.pattern.c_str())});
  }
  std::stable_sort(said.begin(), said.end(),
                   [](const PolicyError& a, const PolicyError& b) { return a.line < b.line; });
  for (const PolicyError& e : said)
    out.message("policy", {name, std::to_string(e.line), e.text},
                e.line == 0 ? store::format(kFileError, name.c_str(), e.text.c_str())
                            : store::format(kLineError, name.c_str(), e.line, e.text.c_str()));
  if (errors.empty()) return false;
  out.message("policy_refused", {name}, store::format(kNothingRefused, name.c_str()));
  return true;
}

// How many of a board's oldest messages its rules remove: the stricter of
// keep and max-age-days; none without either.
RemovalCount policy_count(const BoardPolicy& rules, const store::MessageBoardRecord& board) {
  RemovalCount n;
  const int count = board.message_count();
  if (rules.keep && count > *rules.keep) n.n = count - *rules.keep;
  if (rules.max_age_days) {
    const Date day = days_before(std::time(nullptr), *rules.max_age_days);
    n.n = std::max(n.n, count_older_than(board, local_midnight(day)));
  }
  return n;
}

}  // namespace

int run_policy(const Arguments& arguments, CommandOutput& out) {
  CommandHome home;
  if (int refused = open_home(home, out, Needs::configuration, arguments))
    return out.finish(refused);
  MaintenanceRecords& records = *home.records;
  const std::string given = arguments.boards.empty() ? "" : arguments.boards.front();
  const std::string name = given.empty() ? store::path_join(home.dos, kPolicyFileName) : given;
  const std::optional<std::string> bytes = read_policy_file(name);
  if (!bytes) {
    out.message("policy_unreadable", {name}, store::format(kUnreadable, name.c_str()));
    return out.finish(kRefused);
  }
  std::vector<PolicyError> errors;
  const Policy policy = read_policy(*bytes, errors);
  if (refuse_policy(policy, errors, placed_labels(records), name, out))
    return out.finish(kUsageError);

  if (int refused = refuse_while_journal_stands(home.dos, arguments.dry_run, out))
    return out.finish(refused);
  BatchRun batch(home.dos);
  prune_into(
      records,
      [&](const store::MessageBoardRecord& board) {
        return policy_count(policy_for(policy, board.label.view()), board);
      },
      arguments.dry_run, out, batch);
  // Each file board to be compacted, in the lists' order, with or without
  // its leftovers as its rules say.
  for (const BoardListLine& line : file_board_list(records.file_boards)) {
    if (line.is_tree) continue;
    const BoardPolicy rules = policy_for(policy, line.label);
    if (rules.compact)
      compact_into(records, {line.number}, arguments.dry_run, out, batch, rules.leftovers);
  }
  finish_batch(batch, out);
  if (!batch.stopped()) {
    const std::string summary = store::format(arguments.dry_run ? kWouldDo : kRan, batch.pruned,
                                              batch.removed, batch.compacted);
    out.line(summary);
    out.set_summary(summary);
  }
  add_batch_members(batch, out);
  out.add_member("policy", json_string(name));
  return out.finish(batch.code);
}

}  // namespace maint::commands
