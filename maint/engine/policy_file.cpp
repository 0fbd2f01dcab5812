#include "maint/engine/policy_file.h"

#include "platform/ascii.h"
#include "platform/encoding.h"
#include "platform/input_file.h"
#include "store/format.h"
#include "store/path_join.h"
#include "store/sjis.h"

namespace maint {

namespace {

constexpr const char* kBadLine = "「名前 = 値」でも [default] や [board ラベル] でもありません";
constexpr const char* kUnknownKey =
    "%s という設定はありません (keep, max-age-days, compact, leftovers)";
constexpr const char* kOutsideSection = "設定が [default] か [board ラベル] の前にあります";
constexpr const char* kBadNumber = "%s の値 %s は 0 以上の整数か none ではありません";
constexpr const char* kBadSwitch = "%s の値 %s は yes か no ではありません";
constexpr const char* kTwice = "%s がこのセクションで二度指定されています";
constexpr const char* kNotUtf8 = "UTF-8 として読めない文字があります";
constexpr const char* kHistoryKey = "[history] に書けるのは records だけです";
constexpr const char* kBadRecords = "records の値 %s は 1 から 20 までの整数ではありません";
constexpr const char* kRecordsElsewhere = "records は [history] に書いてください";

constexpr std::size_t kMaxDigits = 6;
// A policy is a few dozen lines; anything far larger is no policy file.
constexpr std::size_t kLargestPolicyFile = 1 << 20;

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// The line without its comment: ';' or '#' outside a double-byte character.
std::string_view without_comment(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (store::is_lead_byte(c))
      ++i;
    else if (c == ';' || c == '#')
      return line.substr(0, i);
  }
  return line;
}

std::string lower(std::string_view text) {
  std::string out;
  for (char c : text) out += platform::ascii_lower(c);
  return out;
}

std::optional<PolicyNumber> number_setting(std::string_view value) {
  if (lower(value) == "none") return PolicyNumber{true, std::nullopt};
  if (value.empty() || value.size() > kMaxDigits) return std::nullopt;
  int n = 0;
  for (char c : value) {
    if (!platform::is_ascii_digit(c)) return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return PolicyNumber{true, n};
}

class PolicyReader {
 public:
  PolicyReader(Policy& policy, std::vector<PolicyError>& errors)
      : policy_(policy), errors_(errors) {}

  void read_line(std::string_view raw, int number) {
    line_ = number;
    const std::string_view line = trimmed(without_comment(raw));
    if (line.empty()) return;
    if (line.front() == '[') return section(line);
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return fail(kBadLine);
    if (!in_section_) return fail(kOutsideSection);
    const std::string key = lower(trimmed(line.substr(0, equals)));
    const std::string_view value = trimmed(line.substr(equals + 1));
    if (in_history_) return history_setting(key, value);
    if (key == "records") return fail(kRecordsElsewhere);
    setting(key, value);
  }

 private:
  void fail(std::string text) { errors_.push_back({line_, std::move(text)}); }

  void section(std::string_view line) {
    if (line.back() != ']') return fail(kBadLine);
    const std::string_view inside = trimmed(line.substr(1, line.size() - 2));
    in_history_ = lower(inside) == "history";
    if (in_history_) {
      in_section_ = true;
      return;
    }
    PolicySection s;
    s.line = line_;
    if (lower(inside) != "default") {
      const std::size_t space = inside.find_first_of(" \t");
      if (space == std::string_view::npos || lower(inside.substr(0, space)) != "board")
        return fail(kBadLine);
      s.pattern = std::string(trimmed(inside.substr(space)));
      if (s.pattern.empty()) return fail(kBadLine);
    }
    policy_.sections.push_back(std::move(s));
    in_section_ = true;
  }

  void history_setting(const std::string& key, std::string_view value) {
    if (key != "records") return fail(kHistoryKey);
    if (policy_.history_records) return fail(store::format(kTwice, key.c_str()));
    const std::optional<PolicyNumber> n = number_setting(value);
    if (!n || !n->value || *n->value < 1 || *n->value > kLargestHistoryRecords)
      return fail(store::format(kBadRecords, std::string(value).c_str()));
    policy_.history_records = n->value;
  }

  void setting(const std::string& key, std::string_view value) {
    PolicySection& s = policy_.sections.back();
    if (key == "keep" || key == "max-age-days") {
      PolicyNumber& target = key == "keep" ? s.keep : s.max_age_days;
      if (target.given) return fail(store::format(kTwice, key.c_str()));
      const std::optional<PolicyNumber> n = number_setting(value);
      if (!n) return fail(store::format(kBadNumber, key.c_str(), std::string(value).c_str()));
      target = *n;
    } else if (key == "compact" || key == "leftovers") {
      std::optional<bool>& target = key == "compact" ? s.compact : s.leftovers;
      if (target) return fail(store::format(kTwice, key.c_str()));
      const std::string word = lower(value);
      if (word != "yes" && word != "no")
        return fail(store::format(kBadSwitch, key.c_str(), std::string(value).c_str()));
      target = word == "yes";
    } else {
      fail(store::format(kUnknownKey, key.c_str()));
    }
  }

  Policy& policy_;
  std::vector<PolicyError>& errors_;
  int line_ = 0;
  bool in_section_ = false, in_history_ = false;
};

// The bytes of the character at `at`: a lead byte takes the byte after it.
std::size_t character_length(std::string_view text, std::size_t at) {
  return at + 1 < text.size() && store::is_lead_byte(static_cast<unsigned char>(text[at])) ? 2 : 1;
}

// '*' and '?' against whole characters of a Shift-JIS label.
bool matches_from(std::string_view pattern, std::string_view label) {
  if (pattern.empty()) return label.empty();
  if (pattern.front() == '*') {
    for (std::size_t at = 0;; at += character_length(label, at)) {
      if (matches_from(pattern.substr(1), label.substr(at))) return true;
      if (at >= label.size()) return false;
    }
  }
  if (label.empty()) return false;
  const std::size_t length = character_length(label, 0);
  if (pattern.front() == '?') return matches_from(pattern.substr(1), label.substr(length));
  const std::size_t wanted = character_length(pattern, 0);
  if (wanted != length) return false;
  if (length == 1 ? platform::ascii_lower(pattern[0]) != platform::ascii_lower(label[0])
                  : pattern.substr(0, length) != label.substr(0, length))
    return false;
  return matches_from(pattern.substr(length), label.substr(length));
}

}  // namespace

Policy read_policy(std::string_view bytes, std::vector<PolicyError>& errors) {
  std::string text(bytes);
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  if (platform::is_utf8_text(text)) {
    std::vector<platform::EncodingProblem> problems;
    text = platform::utf8_to_sjis_checked(text, problems);
    if (!problems.empty()) errors.push_back({0, kNotUtf8});
  }
  Policy policy;
  PolicyReader reader(policy, errors);
  int number = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    reader.read_line(std::string_view(text).substr(at, end - at), ++number);
    at = end + 1;
  }
  return policy;
}

std::optional<std::string> read_policy_file(const std::string& path) {
  platform::InputFile input = platform::read_input_file(path, kLargestPolicyFile);
  if (input.problem != platform::InputProblem::none) return std::nullopt;
  return std::move(input.bytes);
}

std::optional<std::string> read_home_policy(const std::string& home) {
  return read_policy_file(store::path_join(home, kPolicyFileName));
}

bool label_matches(std::string_view pattern, std::string_view label) {
  return matches_from(pattern, label);
}

BoardPolicy policy_for(const Policy& policy, std::string_view label) {
  BoardPolicy result;
  for (const PolicySection& s : policy.sections) {
    if (!s.pattern.empty() && !label_matches(s.pattern, label)) continue;
    if (s.keep.given) result.keep = s.keep.value;
    if (s.max_age_days.given) result.max_age_days = s.max_age_days.value;
    if (s.compact) result.compact = *s.compact;
    if (s.leftovers) result.leftovers = *s.leftovers;
  }
  return result;
}

}  // namespace maint
