// The key-name table and the key-name text parser.
#include "toolkit/key_names.h"

#include <array>

namespace toolkit {

namespace {

constexpr std::array<std::string_view, key_name_count + 1> make_table() {
  std::array<std::string_view, key_name_count + 1> table{};
  // Numbers without a key name get a blank, because look_up stops at an empty entry and would
  // otherwise miss the names after the gap.
  for (auto& name : table) name = " ";
  table[key_name_count] = "";
  constexpr std::string_view row_q[] = {"Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P"};
  constexpr std::string_view row_a[] = {"A", "S", "D", "F", "G", "H", "J", "K", "L"};
  constexpr std::string_view row_z[] = {"Z", "X", "C", "V", "B", "N", "M"};
  constexpr std::string_view function_keys[] = {"F01", "F02", "F03", "F04", "F05",
                                                "F06", "F07", "F08", "F09", "F10"};
  table[0x00] = "ESC";
  table[0x0A] = "0";
  table[0x0E] = "BS";
  table[0x0F] = "TAB";
  for (int i = 0; i < 10; ++i) table[0x10 + i] = row_q[i];
  table[0x1C] = "RET";
  for (int i = 0; i < 9; ++i) table[0x1D + i] = row_a[i];
  for (int i = 0; i < 7; ++i) table[0x29 + i] = row_z[i];
  table[0x34] = "SPC";
  table[0x35] = "XFER";
  table[0x36] = "RLUP";
  table[0x37] = "RLDN";
  table[0x38] = "INS";
  table[0x39] = "DEL";
  table[0x3A] = "UP";
  table[0x3B] = "<--";
  table[0x3C] = "-->";
  table[0x3D] = "DOWN";
  table[0x3E] = "HOME";
  table[0x3F] = "HELP";
  table[0x51] = "NFER";
  // F01 to F10 take 0x62 to 0x6B, ending just before the empty entry at 0x6C that stops look_up.
  for (int i = 0; i < 10; ++i) table[0x62 + i] = function_keys[i];
  return table;
}

constexpr auto key_names = make_table();

constexpr bool is_separator(char c) {
  return c == ' ' || c == '\t';
}

// The key number of a name: looked up from index 0 upward, stopping at the
// first empty entry. A blank entry is no name.
int look_up(std::string_view name) {
  // The blank test keeps "[ ]" from matching a number without a name, and the empty name of "[]"
  // matches nothing because the loop ends before comparing it.
  for (int number = 0; !key_names[number].empty(); ++number)
    if (key_names[number] != " " && key_names[number] == name) return number;
  return -1;
}

constexpr std::size_t max_bracketed_name = 7;

}  // namespace

std::string_view key_name(int key_number) {
  if (key_number < 0 || key_number >= key_name_count) return "";
  return key_names[key_number];
}

KeyNameResult parse_key_names(std::string_view text) {
  KeyNameResult result;
  std::size_t at = 0;
  // The returned copy keeps the codes collected so far, so a caller can use them even when ok is
  // false.
  auto fail = [&result] {
    result.ok = false;
    return result;
  };
  for (;;) {
    while (at < text.size() && is_separator(text[at])) ++at;
    if (at == text.size()) return result;

    std::uint8_t shift_bits = 0;
    bool prefixed = false;
    for (; at < text.size(); ++at) {
      if (text[at] == '\\')
        shift_bits |= shift_bit;
      else if (text[at] == '@')
        shift_bits |= grph_bit;
      else if (text[at] == '^')
        shift_bits |= ctrl_bit;
      else
        break;
      prefixed = true;
    }
    if ((shift_bits & grph_bit) && (shift_bits & ctrl_bit)) return fail();
    // A prefix needs a key directly after it. This test also keeps the index inside the text for
    // the reads below.
    if (prefixed && (at == text.size() || is_separator(text[at]))) return fail();

    std::string_view name;
    if (text[at] == '[') {
      const std::size_t start = at + 1;
      std::size_t end = start;
      while (end < text.size() && text[end] != ']' && end - start < max_bracketed_name) ++end;
      // The scan stops after seven characters, so a longer name or a missing bracket fails here
      // before the look-up.
      if (end == text.size() || text[end] != ']') return fail();
      name = text.substr(start, end - start);
      at = end + 1;
    } else {
      // One byte is taken and no separator is demanded after it: "AB" gives the codes of A and B,
      // 0x1D00 and 0x2D00.
      name = text.substr(at, 1);
      at += 1;
    }
    const int number = look_up(name);
    // Zero is a valid number, that of ESC, so failure is a negative one.
    if (number < 0) return fail();
    result.codes.push_back(key_code(static_cast<std::uint8_t>(number), shift_bits));
  }
}

}  // namespace toolkit
