/*
 * Counts and prints the differences that a check finds, and turns values into text that can be
 * compared. Both compare and note pass through count_record before printing, so the totals in
 * finish match the lines printed. The two free functions keep no state between calls.
 */
#include "defcv/change_list.h"

#include "defcv/definition_reader.h"
#include "store/format.h"

namespace defcv {

void ChangeList::count_record(std::string_view record) {
  ++changes_;
  // Only the previous name is remembered, so the changes of one record must come in a row: reports
  // for A, B, A count three records.
  if (record == last_record_) return;
  ++records_;
  last_record_ = record;
}

void ChangeList::compare(std::string_view record, std::string_view field,
                         const std::string& old_value, const std::string& new_value) {
  if (old_value == new_value) return;
  count_record(record);
  converter_.print(store::format("%.*s %.*s: %s → %s\n", static_cast<int>(record.size()),
                                 record.data(), static_cast<int>(field.size()), field.data(),
                                 old_value.c_str(), new_value.c_str()));
}

void ChangeList::note(std::string_view record, std::string_view text) {
  count_record(record);
  converter_.print(store::format("%.*s: %.*s\n", static_cast<int>(record.size()), record.data(),
                                 static_cast<int>(text.size()), text.data()));
}

int ChangeList::finish() const {
  converter_.print(
      store::format("*** %d changes in %d records, nothing written ***\n", changes_, records_));
  return changes_ == 0 ? kExitNormal : kExitChanges;
}

std::vector<std::pair<std::string, std::string>> definition_values(std::string_view text,
                                                                   bool keyword_lines) {
  Options options;
  Converter silent(options, [](std::string_view) {});
  DefinitionReader reader(silent, nullptr);
  std::vector<std::pair<std::string, std::string>> values;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    reader.tokenize(text.substr(0, end));
    // The last line may lack a newline; npos + 1 would wrap to 0, remove nothing and loop forever.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (reader.key().empty()) continue;
    if (keyword_lines)
      values.emplace_back(reader.key(), reader.value());
    else
      values.emplace_back("", reader.key());
  }
  return values;
}

std::string number_ranges(const std::vector<int>& numbers) {
  if (numbers.empty()) return "none";
  std::string text;
  // Expects ascending numbers. For 1,2,3,7 the first pass stops at j = 2 and gives "1-3", then i =
  // 3 gives "7"; a repeated number starts a new item.
  for (std::size_t i = 0; i < numbers.size();) {
    std::size_t j = i;
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
    if (!text.empty()) text += ',';
    text +=
        j == i ? store::format("%d", numbers[i]) : store::format("%d-%d", numbers[i], numbers[j]);
    i = j + 1;
  }
  return text;
}

}  // namespace defcv
