// The system keyword table: every key stores into a place of its own.
#include "defcv/system_keywords.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

#include "defcv/converter.h"
#include "defcv/system_conversion.h"

namespace {

using Image = std::array<std::uint8_t, store::kSystemRecordSize>;

Image encode(const store::SystemImage& image) {
  Image bytes{};
  store::encode_record(image, bytes);
  return bytes;
}

TEST(SystemKeywords, TableHasEveryKeyInOrder) {
  const auto& table = defcv::system_keywords();
  ASSERT_EQ(table.size(), 90u);
  EXPECT_EQ(table.front().name, "END");
  EXPECT_EQ(table[12].name, "SYSOPMEMO0");
  EXPECT_EQ(table[37].name, "T_CNTIME7");
  EXPECT_EQ(table.back().name, "CL_CONNECT");
  EXPECT_EQ(defcv::find_system_keyword("netname"), &table[1]);
  EXPECT_EQ(defcv::find_system_keyword("Sw_GuestSecret")->name, "SW_GUESTSECRET");
  EXPECT_EQ(defcv::find_system_keyword("NETNAMES"), nullptr);
}

// Each key, given a value its parser accepts, changes some bits of the record,
// and no two keys change the same bit.
TEST(SystemKeywords, EveryKeyHasItsOwnBits) {
  std::string printed;
  defcv::Converter converter({defcv::Mode::system, defcv::Direction::to_binary, false},
                             [&](std::string_view text) { printed += text; });
  const Image zero = encode(store::SystemImage{});
  std::set<std::size_t> claimed_bits;
  for (const auto& keyword : defcv::system_keywords()) {
    if (!keyword.store) continue;
    bool stored = false;
    for (const char* value : {"on", "off", "1"}) {
      defcv::DefinitionReader reader(converter, nullptr);
      reader.tokenize(keyword.name + " " + value);
      store::SystemImage image;
      keyword.store(reader, image);
      Image bytes = encode(image);
      if (reader.error_count() != 0 || bytes == zero) continue;
      for (std::size_t bit = 0; bit < bytes.size() * 8; ++bit) {
        if (((bytes[bit / 8] ^ zero[bit / 8]) >> (bit % 8)) & 1) {
          EXPECT_TRUE(claimed_bits.insert(bit).second) << keyword.name << " bit " << bit;
        }
      }
      stored = true;
      break;
    }
    EXPECT_TRUE(stored) << keyword.name;
  }
}

// A number is refused where it does not fit the field it goes to: its bits,
// or for AUTOMAILOPT the hour stored plus one.
TEST(SystemKeywords, NumbersMustFitTheirFields) {
  struct {
    const char* line;
    const char* error;  // "" when the value is stored
  } cases[] = {
      {"NOINPUT 65535", ""},
      {"NOINPUT 65536", "Too large number"},
      {"GUEST_POINTER -32769", "Too short number"},
      {"N_CNTIME3 65535", ""},
      {"T_CNTIME3 70000", "Too large number"},
      {"NEWSMODE 255", ""},
      {"FILENEWSBAT 256", "Too large number"},
      {"AUTOMAILOPT 65534", ""},
      {"AUTOMAILOPT 65535", "Too large number"},
      {"AUTOMAILOPT -2", "Too short number"},
      {"CL_WAIT 0xffff", ""},
      {"CL_WAIT 0x10000", "Too large number"},
  };
  for (const auto& c : cases) {
    std::string printed;
    defcv::Converter converter({defcv::Mode::system, defcv::Direction::to_binary, false},
                               [&](std::string_view text) { printed += text; });
    defcv::DefinitionReader reader(converter, nullptr);
    reader.tokenize(c.line);
    store::SystemImage image;
    defcv::find_system_keyword(reader.key())->store(reader, image);
    std::string expected = *c.error ? std::string("Error KZ.DEF 0: ") + c.error + "\n" : "";
    EXPECT_EQ(printed, expected) << c.line;
    if (!*c.error) {
      EXPECT_NE(encode(image), encode(store::SystemImage{})) << c.line;
    }
  }
}

TEST(SystemDefinitionText, QuotesValuesThatWouldNotReadBack) {
  struct {
    const char* text;
    const char* written;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"two words", "\"two words\""},
      {"tab\there", "\"tab\there\""},
      {"semi;colon", "\"semi;colon\""},
      {"\x81\x40全角", "\x81\x40全角"},  // a full-width blank is no separator
      {"say \"hi\"", "\"say \"hi\"\""},  // a double quote is written as it is
      {"cut\x82", "cut\x82"},            // half a double-byte character is kept, last
      {"cut \x82", "\"cut \"\x82"},
  };
  for (const auto& c : cases) EXPECT_EQ(defcv::definition_value(c.text), c.written) << c.text;
}

}  // namespace
