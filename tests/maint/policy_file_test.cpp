// The policy file of "KZM run": what each board gets from its sections, and
// every wrong line named by its number.
#include "maint/engine/policy_file.h"

#include <gtest/gtest.h>

#include "platform/encoding.h"

namespace {

using maint::BoardPolicy;
using maint::Policy;
using maint::PolicyError;

Policy read(const std::string& text, std::vector<PolicyError>& errors) {
  return maint::read_policy(text, errors);
}

TEST(PolicyFile, LaterSectionsOverrideEarlierOnesForTheBoardsTheyMatch) {
  std::vector<PolicyError> errors;
  const Policy policy = read(
      "; nightly\n"
      "[default]\n"
      "keep = 1000          ; newest messages\n"
      "max-age-days = 365   # and none older\n"
      "compact = yes\n"
      "\n"
      "[board GAMES]\n"
      "keep = 200\n"
      "[board g*]\r\n"
      "max-age-days = none\r\n"
      "[board NEWS?]\n"
      "compact = no\n"
      "[board GOLF]\n"
      "leftovers = yes\n",
      errors);
  ASSERT_EQ(errors.size(), 0u);
  EXPECT_EQ(policy.history_records, std::nullopt);
  struct {
    const char* label;
    std::optional<int> keep, max_age;
    bool compact, leftovers;
  } cases[] = {
      {"CHAT", 1000, 365, true, false},
      {"games", 200, std::nullopt, true, false},  // ASCII case ignored; g* too
      {"GOLF", 1000, std::nullopt, true, true},
      {"NEWS1", 1000, 365, false, false},
      {"NEWS", 1000, 365, true, false},  // ? is one character
  };
  for (const auto& c : cases) {
    const BoardPolicy rules = maint::policy_for(policy, c.label);
    EXPECT_EQ(rules.keep, c.keep) << c.label;
    EXPECT_EQ(rules.max_age_days, c.max_age) << c.label;
    EXPECT_EQ(rules.compact, c.compact) << c.label;
    EXPECT_EQ(rules.leftovers, c.leftovers) << c.label;
  }
}

TEST(PolicyFile, PatternsStepThroughDoubleByteCharacters) {
  using maint::label_matches;
  EXPECT_TRUE(label_matches("\x83\x41?", "\x83\x41\x31"));   // ア1
  EXPECT_FALSE(label_matches("\x83\x41?", "\x83\x61\x31"));  // not ヂ1
  EXPECT_TRUE(label_matches("?01",
                            "\x83\x41"
                            "01"));                       // ? takes ア whole
  EXPECT_TRUE(label_matches("*\x83\x5C", "AB\x83\x5C"));  // ソ at the end
  EXPECT_FALSE(label_matches("*\\", "AB\x83\x5C"));       // 0x5C of ソ is no '\'
}

TEST(PolicyFile, EveryWrongLineIsNamedByItsNumber) {
  std::vector<PolicyError> errors;
  read(
      "keep = 5\n"  // 1: before any section
      "[default]\n"
      "keep = -1\n"  // 3
      "keep = 4\n"
      "keep = 5\n"                // 5: twice
      "frob = 1\n"                // 6
      "compact = maybe\n"         // 7
      "just words\n"              // 8
      "[board]\n"                 // 9
      "[section X]\n"             // 10
      "max-age-days = 1234567\n"  // 11
      "[board OK]\n"
      "max-age-days = none\n"
      "records = 3\n"  // 14: not in [history]
      "[history]\n"
      "keep = 3\n"      // 16
      "records = 21\n"  // 17
      "records = 2\n",
      errors);
  std::vector<int> lines;
  for (const PolicyError& e : errors) lines.push_back(e.line);
  EXPECT_EQ(lines, (std::vector<int>{1, 3, 5, 6, 7, 8, 9, 10, 11, 14, 16, 17}));
}

TEST(PolicyFile, UtfEightAndShiftJisLabelsReadAlike) {
  std::vector<PolicyError> errors;
  const std::string sjis = "[board \x83\x51\x81\x5B\x83\x80]\nkeep = 7\n";  // ゲーム
  const Policy from_sjis = read(sjis, errors);
  const Policy from_utf8 = read("\xEF\xBB\xBF" + platform::sjis_to_utf8(sjis), errors);
  EXPECT_EQ(errors.size(), 0u);
  EXPECT_EQ(maint::policy_for(from_sjis, "\x83\x51\x81\x5B\x83\x80").keep, 7);
  EXPECT_EQ(maint::policy_for(from_utf8, "\x83\x51\x81\x5B\x83\x80").keep, 7);
}

}  // namespace
