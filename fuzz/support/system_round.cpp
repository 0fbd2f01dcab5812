/*
 * Decides whether two binary system records hold the same settings: each image is decoded into its
 * own record, the endings of its text fields are trimmed to a settled form, and the records are
 * then compared as a whole.
 */
#include "fuzz/support/system_round.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "store/sjis.h"
#include "store/system_record.h"

namespace kz_fuzz {

namespace {

template <std::size_t W>
void settle(store::FixedText<W>& field, bool directory) {
  // Starts over after each removal, since one can expose another: "C:\X \" loses the backslash,
  // then the blank, and ends as "C:\X".
  std::string text = field.str();
  for (;;) {
    std::size_t i = 0;
    while (i < text.size()) i += store::is_lead_byte(static_cast<unsigned char>(text[i])) ? 2 : 1;
    // Stepping two bytes from a lead byte overshoots the end only when the last character is cut
    // in half.
    if (i > text.size()) {
      text.pop_back();
    } else if (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
      text.pop_back();
    } else if (directory && store::ends_with_single_byte(text, '\\')) {
      text.pop_back();
    } else {
      break;
    }
  }
  field.assign(text);
}

store::SystemImage settled(const std::string& image) {
  store::SystemImage record;
  std::array<std::uint8_t, store::kSystemRecordSize> bytes{};
  // A short image is padded with zeros and a long one cut, so the caller compares the sizes
  // itself.
  std::memcpy(bytes.data(), image.data(), std::min(image.size(), bytes.size()));
  store::decode_record(bytes, record);
  for (auto* directory : {&record.dir_help, &record.dir_prof, &record.dir_text, &record.dir_mail,
                          &record.dir_bint, &record.dir_pdat})
    settle(*directory, true);
  settle(record.netname, false);
  settle(record.id_sysop, false);
  settle(record.id_guest, false);
  settle(record.id_header, false);
  settle(record.second_pass, false);
  for (auto& memo : record.sysopmemo) settle(memo, false);
  return record;
}

}  // namespace

bool same_system_settings(const std::string& first_image, const std::string& second_image) {
  if (first_image.size() != second_image.size()) return false;
  store::SystemImage first = settled(first_image);
  store::SystemImage second = settled(second_image);
  // An empty personal data directory is filled in (home + \PDAT) before
  // KZ.DEF is written.
  if (first.dir_pdat.empty() || second.dir_pdat.empty()) first.dir_pdat = second.dir_pdat;
  return first == second;
}

}  // namespace kz_fuzz
