// What a check (-n) prints: one line for each field of a record that the
// conversion would change, "<record> <field>: <old> → <new>", then a summary.
// Nothing is written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "defcv/converter.h"

namespace defcv {

class ChangeList {
 public:
  explicit ChangeList(const Converter& converter) : converter_(converter) {}

  // A line when the values differ.
  void compare(std::string_view record, std::string_view field, const std::string& old_value,
               const std::string& new_value);
  // A change that has no old value, such as a file that does not exist yet.
  void note(std::string_view record, std::string_view text);
  int changes() const { return changes_; }
  // The summary; the exit code: 0 when nothing would change, 1 otherwise.
  int finish() const;

 private:
  void count_record(std::string_view record);

  const Converter& converter_;
  int changes_ = 0;
  int records_ = 0;
  std::string last_record_;
};

// The values of a definition text as -t writes it, line by line: for keyword
// lines (KZ.DEF) the key and its value, for positional lines an empty key and
// the value. Comment and blank lines give nothing.
std::vector<std::pair<std::string, std::string>> definition_values(std::string_view text,
                                                                   bool keyword_lines);

// Place numbers as ranges, "1-3,7"; "none" when there are none.
std::string number_ranges(const std::vector<int>& numbers);

}  // namespace defcv
