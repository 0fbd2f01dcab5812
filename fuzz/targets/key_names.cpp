// Key-name texts as a caller might misspell them: the parser names only keys
// of the table, never a blank entry, and what it read spells back to the same
// codes; a key set takes the same keys without repeats.
#include "toolkit/key_names.h"

#include <set>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "toolkit/key_set.h"

namespace {

std::string spelled(toolkit::KeyCode code) {
  std::string item;
  const std::uint8_t shift = code & 0xFF;
  if (shift & toolkit::shift_bit) item += '\\';
  if (shift & toolkit::grph_bit) item += '@';
  if (shift & toolkit::ctrl_bit) item += '^';
  item += '[';
  item += toolkit::key_name(code >> 8);
  item += ']';
  return item;
}

}  // namespace

KZ_FUZZ_TARGET(key_names) {
  const std::string_view text = kz_fuzz::as_text(data, size);
  const toolkit::KeyNameResult result = toolkit::parse_key_names(text);
  std::string again;
  for (toolkit::KeyCode code : result.codes) {
    const std::string_view name = toolkit::key_name(code >> 8);
    KZ_FUZZ_CHECK(!name.empty() && name != " ");
    const std::uint8_t shift = code & 0xFF;
    KZ_FUZZ_CHECK((shift & ~(toolkit::shift_bit | toolkit::grph_bit | toolkit::ctrl_bit)) == 0);
    KZ_FUZZ_CHECK(!((shift & toolkit::grph_bit) && (shift & toolkit::ctrl_bit)));
    again += spelled(code) + " ";
  }
  const toolkit::KeyNameResult reread = toolkit::parse_key_names(again);
  KZ_FUZZ_CHECK(reread.ok && reread.codes == result.codes);

  toolkit::KeySet set;
  KZ_FUZZ_CHECK(set.add_names(text) == (result.ok ? 0 : -1));
  const std::set<toolkit::KeyCode> distinct(result.codes.begin(), result.codes.end());
  KZ_FUZZ_CHECK(set.codes().size() == distinct.size());
  for (toolkit::KeyCode code : result.codes) KZ_FUZZ_CHECK(set.contains(code));
}
