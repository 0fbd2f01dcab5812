// The maintenance policy that "KZM run" carries out: what every board gets
// each night, written once by the operator in <home>\KZM.INI (or a file
// named on the command line), UTF-8 or Shift-JIS, ';' or '#' starting a
// comment:
//
//   [default]
//   keep = 1000          ; newest messages kept on every message board
//   max-age-days = 365   ; and none older than this (the stricter wins)
//   compact = yes        ; compact every file board
//   leftovers = no       ; and remove the numbered files no entry names
//
//   [board GAMES]        ; a label (ASCII case ignored) or a pattern with * and ?
//   keep = 200
//
//   [history]
//   records = 5          ; runs that "KZM undo" can give back, newest first
//
// A later section overrides an earlier one for the boards it matches; "none"
// switches keep or max-age-days off. A file with any error is refused whole,
// before anything runs. The history's length holds for every run, the
// screens' included.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace maint {

// A setting of one section: not given (the earlier sections' holds), or
// given as a number or as "none".
struct PolicyNumber {
  bool given = false;
  std::optional<int> value;
};

struct PolicySection {
  std::string pattern;  // Shift-JIS; empty for [default]
  int line = 0;
  PolicyNumber keep, max_age_days;
  std::optional<bool> compact, leftovers;
};

struct Policy {
  std::vector<PolicySection> sections;
  std::optional<int> history_records;  // [history] records = N, 1 to 20
};

inline constexpr int kDefaultHistoryRecords = 5;
inline constexpr int kLargestHistoryRecords = 20;

// One wrong line: its number (from 1) and what is wrong (Shift-JIS).
struct PolicyError {
  int line = 0;
  std::string text;
};

// The policy of the file's bytes; the errors, in line order, when there are any.
Policy read_policy(std::string_view bytes, std::vector<PolicyError>& errors);

// "KZM.INI": the policy file in the home, and its bytes (nothing when it
// cannot be read).
inline constexpr const char* kPolicyFileName = "KZM.INI";
std::optional<std::string> read_home_policy(const std::string& home);
// The bytes of a policy file at `path` (a DOS path, or a host path as the
// command line gives it), or nothing when it cannot be read.
std::optional<std::string> read_policy_file(const std::string& path);

// What the policy gives one board.
struct BoardPolicy {
  std::optional<int> keep, max_age_days;
  bool compact = false;
  bool leftovers = false;  // with the compaction: the numbered files no entry names go
};
BoardPolicy policy_for(const Policy& policy, std::string_view label);

// Whether a label matches a section's pattern: '*' any run of characters,
// '?' one character (a double-byte character is one), ASCII case ignored.
bool label_matches(std::string_view pattern, std::string_view label);

}  // namespace maint
