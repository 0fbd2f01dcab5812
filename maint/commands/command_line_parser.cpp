// The words of KZM's command line into Arguments, with the usage errors in
// the system's language.
#include <cstdlib>

#include "maint/commands/command_line.h"
#include "platform/ascii.h"
#include "store/format.h"

namespace maint::commands {

namespace {

constexpr const char* kGeneralUsage =
    "usage: KZM [list | prune | compact | check | undo | history | run] ... [--log FILE] | "
    "--help | "
    "--version";

struct CommandShape {
  const char* name;
  Command command;
  const char* usage;
  bool takes_boards, takes_dry_run, takes_all, takes_prune_count;
};

constexpr CommandShape kShapes[] = {
    {"list", Command::list, "usage: KZM list [--json] [--log FILE]", false, false, false, false},
    {"prune", Command::prune,
     "usage: KZM prune (BOARD | --all) (--remove N | --keep N | --before YYYY-MM-DD | "
     "--older-than DAYS) [--dry-run] [--json] [--log FILE]",
     true, true, true, true},
    {"compact", Command::compact,
     "usage: KZM compact (BOARD | --all) [--dry-run] [--json] [--log FILE]", true, true, true,
     false},
    {"check", Command::check, "usage: KZM check [BOARD...] [--json] [--log FILE]", true, false,
     false, false},
    {"undo", Command::undo, "usage: KZM undo [--dry-run] [--json] [--log FILE]", false, true, false,
     false},
    {"history", Command::history, "usage: KZM history [--json] [--log FILE]", false, false, false,
     false},
    {"run", Command::run, "usage: KZM run [POLICY] [--dry-run] [--json] [--log FILE]", true, true,
     false, false},
};

constexpr const char* kUnknownCommand = "KZM: %s というコマンドはありません";
constexpr const char* kUnknownOption = "KZM: %s というオプションはありません";
constexpr const char* kMissingValue = "KZM: %s の後に値がありません";
constexpr const char* kTwice = "KZM: %s が二度指定されています";
constexpr const char* kNoBoardWanted = "KZM: %s にボードは指定できません";
constexpr const char* kBoardMissing = "KZM: ボードを指定してください";
constexpr const char* kOnePolicy = "KZM: ポリシーファイルは一つだけ指定してください";
constexpr const char* kOneBoard = "KZM: ボードは一つだけ指定してください";
constexpr const char* kBoardOrAll = "KZM: ボードか --all のどちらか一つを指定してください";
constexpr const char* kOneCount =
    "KZM: --remove、--keep、--before、--older-than のどれか一つを指定してください";
constexpr const char* kRemoveOneBoard = "KZM: --remove は --all と一緒には使えません";
constexpr const char* kBadCount = "KZM: %s %s は %d 以上の整数ではありません";
constexpr const char* kBadDate = "KZM: --before %s は YYYY-MM-DD の日付ではありません";

// Whole numbers up to this many digits; more is no count of messages.
constexpr std::size_t kMaxDigits = 6;

std::optional<int> whole_number(std::string_view text) {
  if (text.empty() || text.size() > kMaxDigits) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (!platform::is_ascii_digit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool leap_year(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

std::optional<Date> date_of(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = whole_number(text.substr(0, 4)), month = whole_number(text.substr(5, 2)),
             day = whole_number(text.substr(8, 2));
  if (!year || !month || !day || *year < 1970 || *month < 1 || *month > 12) return std::nullopt;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int days = kDays[*month - 1] + (*month == 2 && leap_year(*year) ? 1 : 0);
  if (*day < 1 || *day > days) return std::nullopt;
  return Date{*year, *month, *day};
}

}  // namespace

const char* usage_of(Command command) {
  for (const CommandShape& shape : kShapes)
    if (shape.command == command) return shape.usage;
  return kGeneralUsage;
}

std::string command_text(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) {
    if (!text.empty()) text += ' ';
    text += word;
  }
  return text;
}

ParsedCommandLine parse_command_line(const std::vector<std::string>& words) {
  ParsedCommandLine parsed;
  parsed.usage = kGeneralUsage;
  // --log counts wherever it stands, so that even a wrong command line is logged.
  for (std::size_t i = 0; i + 1 < words.size(); ++i)
    if (words[i] == "--log") parsed.log_file = words[i + 1];

  const CommandShape* shape = nullptr;
  if (!words.empty())
    for (const CommandShape& s : kShapes)
      if (words[0] == s.name) shape = &s;
  if (!shape) {
    parsed.error =
        store::format(words.empty() || words[0].starts_with("-") ? kUnknownOption : kUnknownCommand,
                      words.empty() ? "" : words[0].c_str());
    return parsed;
  }
  parsed.usage = shape->usage;
  auto fail = [&](std::string error) {
    parsed.error = std::move(error);
    return parsed;
  };

  Arguments a;
  a.command = shape->command;
  bool log_seen = false, count_seen = false;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& word = words[i];
    auto flag = [&](bool& value, bool allowed) {
      if (!allowed) return false;
      if (value) parsed.error = store::format(kTwice, word.c_str());
      value = true;
      return true;
    };
    if (word == "--json") {
      if (!flag(a.json, true) || !parsed.error.empty()) return parsed;
    } else if (word == "--dry-run" && shape->takes_dry_run) {
      if (!flag(a.dry_run, true) || !parsed.error.empty()) return parsed;
    } else if (word == "--all" && shape->takes_all) {
      if (!flag(a.all, true) || !parsed.error.empty()) return parsed;
    } else if (word == "--log" ||
               (shape->takes_prune_count && (word == "--remove" || word == "--keep" ||
                                             word == "--before" || word == "--older-than"))) {
      if (i + 1 >= words.size()) return fail(store::format(kMissingValue, word.c_str()));
      const std::string& value = words[++i];
      if (word == "--log") {
        if (log_seen) return fail(store::format(kTwice, word.c_str()));
        log_seen = true;
        a.log_file = value;
        continue;
      }
      if (count_seen) return fail(kOneCount);
      count_seen = true;
      if (word == "--before") {
        const auto date = date_of(value);
        if (!date) return fail(store::format(kBadDate, value.c_str()));
        a.prune_by = PruneBy::before;
        a.before = *date;
      } else {
        const bool remove = word == "--remove";
        const auto n = whole_number(value);
        if (!n || (remove && *n < 1))
          return fail(store::format(kBadCount, word.c_str(), value.c_str(), remove ? 1 : 0));
        a.prune_by = remove             ? PruneBy::remove
                     : word == "--keep" ? PruneBy::keep
                                        : PruneBy::older_than;
        a.count = *n;
      }
    } else if (word.starts_with("-") && word != "-") {
      return fail(store::format(kUnknownOption, word.c_str()));
    } else if (!shape->takes_boards) {
      return fail(store::format(kNoBoardWanted, shape->name));
    } else {
      a.boards.push_back(word);
    }
  }
  switch (a.command) {
    case Command::prune:
      if (a.all && !a.boards.empty()) return fail(kBoardOrAll);
      if (a.boards.empty() && !a.all) return fail(kBoardMissing);
      if (a.boards.size() > 1) return fail(kOneBoard);
      if (!count_seen) return fail(kOneCount);
      // A count to remove fits one board's range, not every board's.
      if (a.all && a.prune_by == PruneBy::remove) return fail(kRemoveOneBoard);
      break;
    case Command::compact:
      if (a.boards.size() + (a.all ? 1 : 0) != 1)
        return fail(a.boards.size() > 1 ? kOneBoard : kBoardOrAll);
      break;
    case Command::run:
      if (a.boards.size() > 1) return fail(kOnePolicy);
      break;
    default:
      break;
  }
  parsed.arguments = std::move(a);
  return parsed;
}

}  // namespace maint::commands
