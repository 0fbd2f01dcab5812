// The words of KZM's command line into Arguments, with the usage errors in
// the system's language. Each command is one row of kShapes: its name, its
// usage, its help and what it takes.
#include <algorithm>
#include <cstdlib>

#include "maint/commands/command_line.h"
#include "platform/ascii.h"
#include "store/format.h"

namespace maint::commands {

namespace {

constexpr const char* kGeneralUsage =
    "usage: KZM [list | prune | compact | check | undo | history | run | help] ... | --help | "
    "--version";

struct CommandShape {
  const char* name;
  Command command;
  const char* usage;
  const char* help;  // what it does and examples, after the usage line
  bool takes_boards, takes_dry_run, takes_all, takes_prune_count, takes_leftovers, takes_strict;
};

constexpr const char* kCommonOptions =
    "Every command also takes --json (one JSON object on standard output), --verbose\n"
    "(every moved pointer and file), --log FILE (one UTF-8 line per command),\n"
    "--wait SECONDS (wait for the home's lock instead of refusing) and --help.\n";

constexpr CommandShape kShapes[] = {
    {"list", Command::list, "usage: KZM list [--json] [--log FILE] [--wait SECONDS]",
     "Lists both board trees with their counts, as the board lists show them. A board\n"
     "whose directory is missing is marked, and the exit code is then 1.\n"
     "Example:\n"
     "  KZM list --json\n",
     false, false, false, false, false, false},
    {"prune", Command::prune,
     "usage: KZM prune (BOARD | --all) (--remove N | --keep N | --before YYYY-MM-DD | "
     "--older-than DAYS) [--dry-run] [--json] [--verbose] [--log FILE] [--wait SECONDS]",
     "Removes the oldest messages of one message board (a label, ASCII case ignored,\n"
     "or its number) or of every one (--all, one run and one undo), and moves the\n"
     "users' read pointers. One line per board; --verbose adds every moved read\n"
     "pointer. --dry-run only says what would be done.\n"
     "Examples:\n"
     "  KZM prune NEWS --keep 1000 --dry-run\n"
     "  KZM prune --all --older-than 365 --log /var/log/kzm.log\n",
     true, true, true, true, false, false},
    {"compact", Command::compact,
     "usage: KZM compact (BOARD | --all) [--leftovers] [--dry-run] [--json] [--verbose] "
     "[--log FILE] [--wait SECONDS]",
     "Compacts one file board or every file board: drops erased entries and entries\n"
     "whose file is gone, and renumbers the rest. --leftovers also removes numbered\n"
     "files that no entry names (undo gives them back). One line per board; --verbose\n"
     "adds every entry, rename and removal.\n"
     "Examples:\n"
     "  KZM compact ARCHIVE --dry-run\n"
     "  KZM compact --all --log /var/log/kzm.log\n",
     true, true, true, false, true, false},
    {"check", Command::check,
     "usage: KZM check [BOARD...] [--strict] [--json] [--log FILE] [--wait SECONDS]",
     "Checks the home or the named boards without changing anything. Damage (what\n"
     "breaks the programs or the host) gives exit code 1; notices of what maintenance\n"
     "tidies (entries whose file is gone, leftover numbered files) give 0, unless\n"
     "--strict counts them too.\n"
     "Examples:\n"
     "  KZM check\n"
     "  KZM check NEWS ARCHIVE --strict\n",
     true, false, false, false, false, true},
    {"undo", Command::undo, "usage: KZM undo [--dry-run] [--json] [--log FILE] [--wait SECONDS]",
     "Puts back every file of the newest maintenance command still in the undo\n"
     "history as it was before it, when none has changed since; repeat to go further.\n"
     "Example:\n"
     "  KZM undo --dry-run\n",
     false, true, false, false, false, false},
    {"history", Command::history, "usage: KZM history [--json] [--log FILE] [--wait SECONDS]",
     "Lists the commands that undo can give back, newest first.\n"
     "Example:\n"
     "  KZM history --json\n",
     false, false, false, false, false, false},
    {"run", Command::run,
     "usage: KZM run [POLICY] [--dry-run] [--json] [--verbose] [--log FILE] [--wait SECONDS]",
     "Carries out a policy file (default <home>\\KZM.INI): the prunes and compactions\n"
     "it gives every board, as one run and one undo. --dry-run shows the whole night.\n"
     "Examples:\n"
     "  KZM run --dry-run\n"
     "  KZM run /etc/kz-tools/KZM.INI --log /var/log/kzm.log\n",
     true, true, false, false, false, false},
    {"help", Command::help, "usage: KZM help [COMMAND]",
     "Prints the help of one command, or of KZM as a whole.\n"
     "Example:\n"
     "  KZM help prune\n",
     false, false, false, false, false, false},
};

constexpr const char* kCommonOptionNames[] = {"--json", "--verbose", "--log", "--wait", "--help"};
constexpr const char* kOtherOptionNames[] = {"--dry-run", "--all",       "--remove",
                                             "--keep",    "--before",    "--older-than",
                                             "--strict",  "--leftovers", "--version"};

constexpr const char* kUnknownCommand = "KZM: %s というコマンドはありません";
constexpr const char* kUnknownOption = "KZM: %s というオプションはありません";
constexpr const char* kSuggestion = " (%s のことですか)";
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
constexpr const char* kBadWait = "KZM: --wait %s は 0～86400 の秒数ではありません";

// Whole numbers up to this many digits; more is no count of messages.
constexpr std::size_t kMaxDigits = 6;
constexpr int kMaxWaitSeconds = 86400;

// Digits only, so signs and blanks are refused while "007" gives 7. The length limit keeps the
// value at 999999 or less, which cannot overflow the int.
std::optional<int> whole_number(std::string_view text) {
  if (text.empty() || text.size() > kMaxDigits) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (!platform::is_ascii_digit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// 2024 and 2000 are leap years, 2100 is not.
bool leap_year(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The length and both hyphens are checked first, which makes the fixed positions of the three
// numbers valid; "2024-2-9" already fails there. For "2024-02-29" the month has 28 + 1 days and
// the date passes, for "2023-02-29" it has 28 and the date is refused.
std::optional<Date> date_of(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = whole_number(text.substr(0, 4)), month = whole_number(text.substr(5, 2)),
             day = whole_number(text.substr(8, 2));
  // The month's range must be settled here, because the next lines use it as an index into kDays.
  if (!year || !month || !day || *year < 1970 || *month < 1 || *month > 12) return std::nullopt;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int days = kDays[*month - 1] + (*month == 2 && leap_year(*year) ? 1 : 0);
  if (*day < 1 || *day > days) return std::nullopt;
  return Date{*year, *month, *day};
}

// Edits (insert, delete, replace, swap of neighbours) from a to b.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// The candidate nearest to a mistyped word, when it is near enough to be
// what was meant (at most a third of its letters wrong, at least one).
std::string nearest(std::string_view word, const std::vector<std::string_view>& candidates) {
  std::string best;
  std::size_t best_distance = std::max<std::size_t>(1, word.size() / 3) + 1;
  for (std::string_view candidate : candidates) {
    if (candidate == word) continue;  // known, only not here
    const std::size_t distance = edit_distance(word, candidate);
    if (distance < best_distance) {
      best_distance = distance;
      best = candidate;
    }
  }
  return best;
}

std::vector<std::string_view> command_names() {
  std::vector<std::string_view> names;
  for (const CommandShape& shape : kShapes) names.push_back(shape.name);
  return names;
}

std::vector<std::string_view> option_names() {
  std::vector<std::string_view> names(std::begin(kCommonOptionNames), std::end(kCommonOptionNames));
  names.insert(names.end(), std::begin(kOtherOptionNames), std::end(kOtherOptionNames));
  return names;
}

const CommandShape* shape_named(std::string_view name) {
  for (const CommandShape& shape : kShapes)
    if (name == shape.name) return &shape;
  return nullptr;
}

// The error of an unknown word, with the nearest known one.
void unknown(ParsedCommandLine& parsed, const char* text, const char* code, std::string_view word,
             const std::vector<std::string_view>& candidates) {
  const std::string typed(word);
  parsed.error = store::format(text, typed.c_str());
  parsed.error_code = code;
  parsed.suggestion = nearest(word, candidates);
  if (!parsed.suggestion.empty())
    parsed.error += store::format(kSuggestion, parsed.suggestion.c_str());
}

}  // namespace

const char* usage_of(Command command) {
  for (const CommandShape& shape : kShapes)
    if (shape.command == command) return shape.usage;
  return kGeneralUsage;
}

const char* name_of(Command command) {
  for (const CommandShape& shape : kShapes)
    if (shape.command == command) return shape.name;
  return "";
}

std::string help_of(Command command) {
  for (const CommandShape& shape : kShapes)
    if (shape.command == command)
      return std::string(shape.usage) + "\n" + shape.help +
             (command == Command::help ? "" : kCommonOptions);
  return kGeneralUsage;
}

std::string general_help() {
  std::string help = "usage: KZM [--help | --version]\n";
  for (const CommandShape& shape : kShapes)
    help += "       KZM" + std::string(shape.usage).substr(std::string_view("usage: KZM").size()) +
            "\n";
  return help +
         "Without a command, the maintenance program of the KZ host on a terminal of\n"
         "at least 80 x 20: lists both board trees with their counts, removes the\n"
         "oldest messages of a message board and compacts a file board. With a\n"
         "command it works without a terminal. " +
         kCommonOptions +
         "KZM help COMMAND (or KZM COMMAND --help) shows one command's help.\n"
         "Exit codes: 0 done, 1 check found damage or list found a board without its\n"
         "directory, 2 usage error, 3 refused before any change, 4 a run failed and\n"
         "was taken back, 5 it could not be taken back, 130/143 interrupted.\n"
         "KZ_HOME names the host's home directory (KZ.BIN, ID.DAT and the board\n"
         "files); KZ_DRIVE_A ... KZ_DRIVE_Z name the folders of the DOS drives.\n"
         "A drive may also be a DOS partition of a PC-9801 hard-disk image (NHD, HDI\n"
         "or raw; IMAGE#N for the N-th); KZ_HOME is then a DOS path, and the\n"
         "emulator must be stopped:\n"
         "  KZ_DRIVE_A=$HOME/pc98/hdd.nhd KZ_HOME='A:\\BBS' KZM list\n"
         "See KZM(1).\n";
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
  // --log and --json count wherever they stand, so that even a wrong command
  // line is logged and answered in JSON.
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == "--log" && i + 1 < words.size()) parsed.log_file = words[++i];
    if (words[i] == "--json") parsed.json = true;
  }

  const CommandShape* shape = words.empty() ? nullptr : shape_named(words[0]);
  if (!shape) {
    const std::string first = words.empty() ? "" : words[0];
    if (first.starts_with("-"))
      unknown(parsed, kUnknownOption, "unknown_option", first, option_names());
    else
      unknown(parsed, kUnknownCommand, "unknown_command", first, command_names());
    return parsed;
  }
  parsed.usage = shape->usage;
  parsed.command = shape->name;
  auto fail = [&](std::string error) {
    parsed.error = std::move(error);
    parsed.error_code = "usage";
    return parsed;
  };

  Arguments a;
  a.command = shape->command;
  bool log_seen = false, count_seen = false, wait_seen = false;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& word = words[i];
    auto flag = [&](bool& value, bool allowed) {
      if (!allowed) return false;
      if (value) parsed.error = store::format(kTwice, word.c_str());
      value = true;
      return true;
    };
    auto set_flag = [&](bool& value, bool allowed) {
      return flag(value, allowed) && parsed.error.empty();
    };
    if (word == "--help" || word == "-h") {
      a.help = true;
    } else if (word == "--json") {
      if (!set_flag(a.json, true)) return fail(parsed.error);
    } else if (word == "--verbose") {
      if (!set_flag(a.verbose, true)) return fail(parsed.error);
    } else if (word == "--dry-run" && shape->takes_dry_run) {
      if (!set_flag(a.dry_run, true)) return fail(parsed.error);
    } else if (word == "--all" && shape->takes_all) {
      if (!set_flag(a.all, true)) return fail(parsed.error);
    } else if (word == "--leftovers" && shape->takes_leftovers) {
      if (!set_flag(a.leftovers, true)) return fail(parsed.error);
    } else if (word == "--strict" && shape->takes_strict) {
      if (!set_flag(a.strict, true)) return fail(parsed.error);
    } else if (word == "--log" || word == "--wait" ||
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
      if (word == "--wait") {
        if (wait_seen) return fail(store::format(kTwice, word.c_str()));
        wait_seen = true;
        const auto seconds = whole_number(value);
        if (!seconds || *seconds > kMaxWaitSeconds)
          return fail(store::format(kBadWait, value.c_str()));
        a.wait_seconds = *seconds;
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
      unknown(parsed, kUnknownOption, "unknown_option", word, option_names());
      return parsed;
    } else if (shape->command == Command::help && !a.help_on) {
      const CommandShape* on = shape_named(word);
      if (!on) {
        unknown(parsed, kUnknownCommand, "unknown_command", word, command_names());
        return parsed;
      }
      a.help_on = on->command;
    } else if (!shape->takes_boards) {
      return fail(store::format(kNoBoardWanted, shape->name));
    } else {
      a.boards.push_back(word);
    }
  }
  if (a.help || a.command == Command::help) {
    parsed.arguments = std::move(a);
    return parsed;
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
