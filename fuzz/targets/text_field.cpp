// The text field's byte input as the DOS console delivers it: any bytes, lead
// and trail bytes split or unpaired, control codes and the editing codes mixed
// in. Each field ends on RET or ESC; what it holds is never longer than its
// width and never ends in half a double-byte character, and the shared history
// stays within the field widths it was given.
//
// The first byte chooses the width of the fields (1-40); the rest is typed,
// field after field, until the input is used up.
#include "toolkit/text_field.h"

#include <ctime>
#include <memory>

#include "fuzz/support/fuzz_support.h"
#include "platform/console_device.h"
#include "platform/console_test_backend.h"
#include "store/sjis.h"
#include "toolkit/toolkit.h"

namespace {

bool ends_in_whole_character(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) i += store::is_lead_byte(static_cast<unsigned char>(text[i])) ? 2 : 1;
  return i == text.size();
}

}  // namespace

KZ_FUZZ_TARGET(text_field) {
  if (size < 1) return;
  const int width = 1 + data[0] % 40;
  auto backend = std::make_unique<platform::TestBackend>(25);
  platform::TestBackend& keys = *backend;
  platform::Console console(std::move(backend));
  toolkit::Toolkit toolkit(console, [] { return std::time_t{820000000}; });
  toolkit.start_up();
  for (std::size_t i = 1; i < size; ++i)
    keys.push_event({platform::key::none, 0, std::string(1, static_cast<char>(data[i]))});
  keys.push_event({platform::key::none, 0, "\r"});

  int fields = 0;
  while (keys.pending() > 0) {
    toolkit::TextField field(toolkit, width, "", fields % 3 == 2);
    const bool number = fields % 4 == 3;
    if (number) {
      const int value = field.edit_number(fields);
      KZ_FUZZ_CHECK(value >= -32768 && value <= 32767);
    } else {
      const int accepted =
          field.edit_text(fields % 2 ? std::optional<std::string_view>("\x82\xa0x") : std::nullopt);
      KZ_FUZZ_CHECK(accepted == 0 || accepted == 1);
      if (accepted == 0) KZ_FUZZ_CHECK(field.text().empty());
    }
    KZ_FUZZ_CHECK(static_cast<int>(field.text().size()) <= width);
    KZ_FUZZ_CHECK(ends_in_whole_character(field.text()));
    KZ_FUZZ_CHECK(++fields <= static_cast<int>(size) + 1);
  }
  for (int h = 0; h < toolkit::TextHistory::size; ++h)
    KZ_FUZZ_CHECK(static_cast<int>(toolkit.history().entry(h).size()) <= width);
}
