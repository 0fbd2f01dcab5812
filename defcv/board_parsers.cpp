#include "defcv/board_parsers.h"

#include <optional>
#include <string_view>

#include "platform/ascii.h"
#include "platform/sjis_bytes.h"
#include "store/board_record.h"

namespace defcv {

namespace {

// A decimal number as %d scans it: white space, an optional sign, digits;
// anything after them is ignored. Nothing when there are no digits. Numbers
// too large for any place stay too large instead of wrapping into one.
std::optional<long> scan_decimal(std::string_view text) {
  // Once the value reaches this cap, further digits are passed over without being added:
  // 12345678901234 stops at 1234567890 and still fails the 0-255 checks.
  constexpr long kSaturated = 1'000'000'000;
  std::size_t pos = 0;
  while (pos < text.size() && platform::is_c_space(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  std::size_t first_digit = pos;
  long value = 0;
  for (; pos < text.size() && platform::is_ascii_digit(text[pos]); ++pos)
    if (value < kSaturated) value = value * 10 + (text[pos] - '0');
  if (pos == first_digit) return std::nullopt;
  return negative ? -value : value;
}

bool starts_as_number(std::string_view text) {
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  return !text.empty() && platform::is_ascii_digit(text[0]);
}

constexpr std::size_t kLabelWidth = store::BoardLabel::width;

}  // namespace

std::size_t FoldedLabelHash::operator()(std::string_view label) const {
  // FNV-1a over the bytes as equals_ignoring_single_byte_case compares them.
  std::size_t hash = 14695981039346656037u;
  for (char c : platform::fold_single_byte_case(label)) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211u;
  }
  return hash;
}

bool FoldedLabelEqual::operator()(std::string_view a, std::string_view b) const {
  return platform::equals_ignoring_single_byte_case(a, b);
}

// The number test comes first, so "12AB" means place 12 even if a label is spelled that way.
int BoardParsers::parse_board_reference() {
  DefinitionReader& r = reader();
  const std::string_view value = r.value();
  if (starts_as_number(value)) {
    long number = scan_decimal(value).value_or(0);
    if (number < 0) {
      r.error("Too short number");
      return -1;
    }
    if (number >= store::kBoardCount) {
      r.error("Too large number");
      return -1;
    }
    return static_cast<int>(number);
  }
  if (label_index_.empty()) {
    label_index_.reserve(store::kBoardCount);
    // Walking down lets the lowest place win: with one label at 7 and 3, 7 is added first and 3
    // then overwrites it.
    for (int n = store::kBoardCount - 1; n >= 0; --n) {
      auto [entry, added] =
          label_index_.try_emplace(std::string(labels_[static_cast<std::size_t>(n)].view()), n);
      if (!added) entry->second = n;
    }
  }
  if (auto found = label_index_.find(value); found != label_index_.end()) return found->second;
  r.error("Undefined label");
  return -1;
}

BoardHead BoardParsers::parse_board_head() {
  DefinitionReader& r = reader();
  std::string_view value = r.value();
  BoardHead head;
  if (value.empty() || (value[0] != '#' && value[0] != '*')) r.fatal_error("'#' or '*' expected");
  head.is_tree = value[0] == '*';
  std::optional<long> number = scan_decimal(value.substr(1));
  // The number is dereferenced next, so this relies on fatal_error not returning.
  if (!number) r.fatal_error(head.is_tree ? "Tree number expected" : "Board number expected");
  if (*number < 0 || *number >= store::kBoardCount) {
    r.error("Board number must be 0-255");
    return head;
  }
  head.number = static_cast<int>(*number);
  head.valid = true;
  // The head stays valid here, unlike after a range error, so the caller still gets a usable
  // place.
  if (declared(head.number)) r.error("Multiple declaration board");
  return head;
}

std::string BoardParsers::parse_board_name() {
  DefinitionReader& r = reader();
  if (r.value().size() > store::kBoardNameWidth) r.error("Too long Board Name");
  return std::string(r.value());
}

void BoardParsers::declare(int n) {
  const auto place = static_cast<std::size_t>(n);
  const std::string_view label = tree_.record(n).label.view();
  bool& declared = declared_.at(place);
  if (declared) {
    if (platform::equals_ignoring_single_byte_case(counted_label_[place], label)) return;
    const auto counted = declared_labels_.find(counted_label_[place]);
    if (--counted->second == 0) declared_labels_.erase(counted);
  }
  declared = true;
  auto counted = declared_labels_.find(label);
  if (counted == declared_labels_.end()) counted = declared_labels_.emplace(label, 0).first;
  ++counted->second;
  counted_label_[place] = label;
}

std::string BoardParsers::parse_label() {
  DefinitionReader& r = reader();
  const std::string_view value = r.value();
  if (value.size() > kLabelWidth) r.error("Too long label");
  if (declared_labels_.contains(value)) r.error("Multiple declaration label");
  return std::string(value);
}

}  // namespace defcv
