// kzgen's command line and the texts a home is made of.
#include <gtest/gtest.h>

#include <vector>

#include "store/sjis.h"
#include "tools/kzgen/settings.h"
#include "tools/kzgen/texts.h"

namespace {

// Checks how kzgen turns its arguments into settings, and that its built-in texts fit the fields
// they are written to. A parse gives either settings, an error text or the help flag, and the
// tests look at settings before using them. The text check needs no parsing: it walks the pools
// byte by byte in Shift-JIS.
kzgen::CommandLine parse(std::vector<std::string_view> arguments) {
  return kzgen::parse_command_line(arguments);
}

TEST(KzgenCommandLine, ReadsTheDirectoryAndEveryOption) {
  auto line = parse({"--seed", "4294967295", "out", "--boards=200", "--messages", "9999",
                     "--text-bytes", "2147483647", "--users", "1", "--files", "0"});
  ASSERT_TRUE(line.settings) << line.error;
  const kzgen::Settings& s = *line.settings;
  EXPECT_EQ(s.output_directory, "out");
  EXPECT_EQ(s.seed, 4294967295u);
  EXPECT_EQ(s.boards, 200);
  EXPECT_EQ(s.messages, 9999);
  EXPECT_EQ(s.text_bytes, 2147483647);
  EXPECT_EQ(s.users, 1);
  EXPECT_EQ(s.files, 0);

  auto defaults = parse({"out"});
  ASSERT_TRUE(defaults.settings);
  EXPECT_EQ(defaults.settings->boards, kzgen::Settings{}.boards);
  EXPECT_TRUE(parse({"--help"}).help);

  auto image = parse({"--image", "demo.hdi", "--format", "hdi"});
  ASSERT_TRUE(image.settings) << image.error;
  EXPECT_EQ(image.settings->image, "demo.hdi");
  EXPECT_EQ(image.settings->image_format, "hdi");
  EXPECT_EQ(parse({"--image=demo.nhd"}).settings->image_format, "nhd");
}

TEST(KzgenCommandLine, RefusesWhatItCannotWrite) {
  const std::vector<std::vector<std::string_view>> bad = {
      {},
      {"--boards", "3"},
      {"a", "b"},
      {"out", "--boards"},
      {"out", "--boards", "201"},      // more than the 255 places hold
      {"out", "--messages", "10000"},  // numbers end at 9999
      {"out", "--files", "10000"},     // entry numbers have four digits
      {"out", "--users", "0"},         // the system operator's record always exists
      {"out", "--text-bytes", "2147483648"},
      {"out", "--seed", "-1"},
      {"out", "--seed", "12x"},
      {"out", "--seed", ""},
      {"out", "--colour", "3"},
      {"out", "--image", "demo.nhd"},  // a directory or an image
      {"--image", "demo.nhd", "--format", "d88"},
  };
  for (const auto& arguments : bad) {
    auto line = kzgen::parse_command_line(arguments);
    EXPECT_FALSE(line.settings) << (arguments.empty() ? "(none)" : arguments.back());
    EXPECT_FALSE(line.error.empty());
  }
}

// A text that a copier had to cut would lose half a character.
TEST(KzgenTexts, EveryTextFitsItsFieldAndEndsOnACharacter) {
  // Limits count bytes, not characters: 26 bytes hold 13 double-byte characters.
  struct {
    const char* what;
    kzgen::texts::Pool pool;
    std::size_t limit;
  } pools[] = {
      {"message board names", kzgen::texts::message_board_names, 26},
      {"file board names", kzgen::texts::file_board_names, 26},
      {"tree names", kzgen::texts::tree_names, 26},
      {"one-line board names", kzgen::texts::one_line_board_names, 32},
      {"net names", kzgen::texts::net_names, 64},
      {"titles", kzgen::texts::titles, 40},
      {"message lines", kzgen::texts::message_lines, 60},
      {"one-line texts", kzgen::texts::one_line_texts, 60},
      {"handles", kzgen::texts::handles, 12},
      {"family names", kzgen::texts::family_names, 8},
      {"given names", kzgen::texts::given_names, 8},
      {"file bases", kzgen::texts::file_bases, 6},
      {"file extensions", kzgen::texts::file_extensions, 3},
      {"file comments", kzgen::texts::file_comments, 40},
      {"comment lines", kzgen::texts::comment_lines, 60},
      {"sysop memos", kzgen::texts::sysop_memos, 34},
  };
  for (const auto& pool : pools) {
    // An empty pool would pass the loop below without a single check.
    EXPECT_FALSE(pool.pool.empty()) << pool.what;
    for (std::string_view text : pool.pool) {
      EXPECT_LE(text.size(), pool.limit) << pool.what;
      // A lead byte steps over two bytes. If a five-byte text ended in a lone lead byte, i would
      // go from 4 to 6 and miss the size.
      std::size_t i = 0;
      while (i < text.size()) i += store::is_lead_byte(static_cast<unsigned char>(text[i])) ? 2 : 1;
      EXPECT_EQ(i, text.size()) << pool.what << ": half a character at the end";
    }
  }
}

}  // namespace
