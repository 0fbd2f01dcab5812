// Key names: the table of names of the PC-9801 key numbers 0x00-0x6B and the
// key-name texts in which callers list the keys of a key set.
//
// A key-name text is a list of items separated by blanks or tabs. An item is
// any of the prefixes "\" (SHIFT), "@" (GRPH) and "^" (CTRL), then a bracketed
// name ("[RET]") or a single character that is its own name ("Y"). Names are
// spelled as in the table (upper case); "@" and "^" together are an error.
//
//   parse_key_names("\\^[RET] Y").codes == {0x1C11, 0x1500}
#pragma once

#include <string_view>
#include <vector>

#include "toolkit/key_code.h"

namespace toolkit {

// Entries of the key-name table; the table ends at the first empty entry.
inline constexpr int key_name_count = 0x6C;

// The name of a key number: "" past the table, " " for a key without a name.
std::string_view key_name(int key_number);

struct KeyNameResult {
  std::vector<KeyCode> codes;  // the items read before any error
  bool ok = true;
};

KeyNameResult parse_key_names(std::string_view text);

}  // namespace toolkit
