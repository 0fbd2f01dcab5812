// The tokenizer and the value parsers of the definition reader, in-process.
#include "defcv/definition_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "defcv/command_line.h"
#include "defcv/converter.h"

namespace {

using defcv::DefinitionReader;

// Runs the reader without a program or a file: lines are handed to tokenize directly, and whatever
// the converter prints is collected in printed. The order of the members matters, as they are
// built from top to bottom: the converter exists before the reader that is given it, and printed
// outlives both.
class Reader : public ::testing::Test {
 protected:
  Reader()
      : converter({defcv::Mode::system, defcv::Direction::to_binary, false},
                  [this](std::string_view text) { printed += text; }),
        reader(converter, nullptr) {}
  std::string printed;
  defcv::Converter converter;
  DefinitionReader reader;
};

struct TokenCase {
  const char* line;
  const char* key;
  const char* value;
  int errors;
};

TEST_F(Reader, Tokenizes) {
  // Quotes may open and close inside a word, so a\"b c\"d gives ab cd, and blanks at the end of a
  // quoted value are dropped. Only the first value after the key counts. A byte such as 0x81 takes
  // the next byte with it, so the ';' or quote behind it is plain text, while a lone one at the
  // end of the line is kept. An open quote costs one error, but the text read so far remains.
  const TokenCase cases[] = {
      {"NETNAME abc", "NETNAME", "abc", 0},
      {"\tKEY\t\tvalue\t; comment", "KEY", "value", 0},
      {"   ; a comment line", "", "", 0},
      {"", "", "", 0},
      {"KEY", "KEY", "", 0},
      {"KEY ;", "KEY", "", 0},
      {"KEY one two three", "KEY", "one", 0},
      {"KEY abc;comment", "KEY", "abc", 0},
      {"KEY \"a b ; c  \" rest", "KEY", "a b ; c", 0},
      {"KEY a\"b c\"d", "KEY", "ab cd", 0},
      {"\"K Y\" v", "K Y", "v", 0},
      {"KEY \"\"", "KEY", "", 0},
      {"\"KEY value", "KEY value", "", 1},
      {"KEY \"open end  ", "KEY", "open end", 1},
      // A double-byte character is copied whole, even when its second byte
      // looks like a separator or a quote.
      {"KEY \x83\x5C\x81\x40x", "KEY", "\x83\x5C\x81\x40x", 0},
      {"KEY \x81;x", "KEY", "\x81;x", 0},
      {"KEY \x81\"x y", "KEY", "\x81\"x", 0},
      {"KEY ab\x81", "KEY", "ab\x81", 0},
  };
  for (const TokenCase& c : cases) {
    // The error count adds up over the life of a reader, so each line gets a new one.
    DefinitionReader fresh(converter, nullptr);
    fresh.tokenize(c.line);
    EXPECT_EQ(fresh.key(), c.key) << c.line;
    EXPECT_EQ(fresh.value(), c.value) << c.line;
    EXPECT_EQ(fresh.error_count(), c.errors) << c.line;
  }
}

TEST_F(Reader, UnterminatedStringIsReportedOnce) {
  reader.tokenize("KEY \"never closed");
  // The line number is 0 because tokenize is called directly and no line of a file has been
  // counted.
  EXPECT_EQ(printed, "Error KZ.DEF 0: Unterminated string\n");
}

// The result is a long long so that one table type can hold both the -1 of the signed parsers and
// the unsigned 0xFFFFFFFF that others return on an error.
struct ParseCase {
  const char* value;
  long long result;
  const char* message;  // "" when nothing is printed
};

// Runs one parser over a table and checks the value, the printed text and the error count. printed
// must be the string that the given converter prints into, or the messages would not be seen here.
void expect_parses(const char* parser, const std::function<long long(DefinitionReader&)>& parse,
                   std::initializer_list<ParseCase> cases, defcv::Converter& converter,
                   std::string& printed) {
  for (const ParseCase& c : cases) {
    printed.clear();
    DefinitionReader reader(converter, nullptr);
    // The value is put in quotes so that an empty one still arrives as a value. For this reason a
    // table entry cannot contain a double quote itself.
    reader.tokenize(std::string("KEY \"") + c.value + "\"");
    EXPECT_EQ(parse(reader), c.result) << parser << " " << c.value;
    EXPECT_EQ(printed, c.message) << parser << " " << c.value;
    // A warning is printed but not counted, so only messages that begin with Error raise the
    // count.
    bool is_error = std::string_view(c.message).starts_with("Error");
    EXPECT_EQ(reader.error_count(), is_error ? 1 : 0) << parser << " " << c.value;
  }
}

TEST_F(Reader, ParsesNumbers) {
  // Both the signed and the unsigned range of 16 bits are accepted, and the upper half wraps:
  // 40000 - 65536 = -25536. So 65535 gives -1 without a message, the same value as a failure, and
  // only the error count tells them apart. Digits are read up to the first other character, but -0
  // is refused.
  expect_parses(
      "integer", [](DefinitionReader& r) { return r.parse_integer(); },
      {{"12", 12, ""},
       {"-1", -1, ""},
       {"0", 0, ""},
       {"00", 0, ""},
       {"12abc", 12, ""},
       {"+7", 7, ""},
       {"40000", -25536, ""},
       {"abc", -1, "Error KZ.DEF 0: Illegal integer 'abc'\n"},
       {"", -1, "Error KZ.DEF 0: Illegal integer ''\n"},
       {"-0", -1, "Error KZ.DEF 0: Illegal integer '-0'\n"},
       // A number that does not fit the field is refused, not wrapped into it.
       {"65535", -1, ""},
       {"-32768", -32768, ""},
       {"65536", -1, "Error KZ.DEF 0: Too large number\n"},
       {"-32769", -1, "Error KZ.DEF 0: Too short number\n"},
       {"99999999999999999999999", -1, "Error KZ.DEF 0: Too large number\n"}},
      converter, printed);
  // The same rules at 32 bits: 4294967295 is accepted and comes back as -1, while one below
  // -2147483648 is refused.
  expect_parses(
      "long", [](DefinitionReader& r) { return r.parse_long(); },
      {{"70000", 70000, ""},
       {"-2", -2, ""},
       {"x1", -1, "Error KZ.DEF 0: Illegal long 'x1'\n"},
       {"4294967295", -1, ""},
       {"99999999999", -1, "Error KZ.DEF 0: Too large number\n"},
       {"-2147483649", -1, "Error KZ.DEF 0: Too short number\n"}},
      converter, printed);
  // Here the largest value is returned as 255 and not as -1, so it cannot be mistaken for the
  // failure of 256.
  expect_parses(
      "8-bit integer", [](DefinitionReader& r) { return r.parse_integer(8); },
      {{"255", 255, ""}, {"256", -1, "Error KZ.DEF 0: Too large number\n"}}, converter, printed);
  // The failure value is all 32 bits set whatever the width, which keeps it apart from a valid
  // 0xFFFF.
  expect_parses(
      "16-bit hex", [](DefinitionReader& r) { return r.parse_hex(16); },
      {{"0xffff", 0xFFFF, ""},
       {"0x10000", 0xFFFFFFFF, "Error KZ.DEF 0: Too large number\n"},
       {"fffffffffffffffffff", 0xFFFFFFFF, "Error KZ.DEF 0: Too large number\n"}},
      converter, printed);
  // The 0x prefix is optional and may be in either case. Reading stops at the first character that
  // is no hex digit, so 7g gives 7, but at least one digit is required.
  expect_parses(
      "hex", [](DefinitionReader& r) { return r.parse_hex(); },
      {{"0x0f", 15, ""},
       {"0F", 15, ""},
       {"f", 15, ""},
       {"0X1A", 26, ""},
       {"0", 0, ""},
       {"7g", 7, ""},
       {"zz", 0xFFFFFFFF, "Error KZ.DEF 0: Illegal hex 'zz'\n"},
       {"", 0xFFFFFFFF, "Error KZ.DEF 0: Illegal hex ''\n"}},
      converter, printed);
}

TEST_F(Reader, ParsesSwitchesLevelsAndDrives) {
  const char* switch_error = "Error KZ.DEF 0: Switch must be 'on' or 'off'\n";
  expect_parses(
      "switch", [](DefinitionReader& r) { return r.parse_switch(); },
      {{"on", 1, ""},
       {"OFF", 0, ""},
       {"On", 1, ""},
       {"yes", -1, switch_error},
       {"", -1, switch_error}},
      converter, printed);
  // The minus sign is the one that gives 1, and anything longer than a single sign is an error.
  expect_parses(
      "plus-minus", [](DefinitionReader& r) { return r.parse_plus_minus(); },
      {{"-", 1, ""}, {"+", 0, ""}, {"+-", -1, "Error KZ.DEF 0: Must be '+' or '-'\n"}}, converter,
      printed);
  // 18446744073709551617 is 2^64 + 1. Cut down to 64 bits it would be 1, a valid level, so this
  // row makes sure the range check is not fooled by an overflow.
  expect_parses(
      "level", [](DefinitionReader& r) { return r.parse_level(); },
      {{"1", 1, ""},
       {"7", 7, ""},
       {"0", -1, "Error KZ.DEF 0: Level must be 1-7\n"},
       {"8", -1, "Error KZ.DEF 0: Level must be 1-7\n"},
       {"x", -1, "Error KZ.DEF 0: Integer expected\n"},
       {"18446744073709551617", -1, "Error KZ.DEF 0: Level must be 1-7\n"}},
      converter, printed);
  const char* drive_error = "Error KZ.DEF 0: Drive must be 'A'-'Z'\n";
  // Exactly one letter is accepted and returned in upper case; 0xFF marks a failure.
  expect_parses(
      "drive", [](DefinitionReader& r) { return r.parse_drive(); },
      {{"c", 'C', ""},
       {"Z", 'Z', ""},
       {"CD", 0xFF, drive_error},
       {"1", 0xFF, drive_error},
       {"", 0xFF, drive_error}},
      converter, printed);
}

TEST_F(Reader, ParsesTimetables) {
  const std::string all_day(24, '1');
  // The first character is bit 0 and the 24th is bit 23. In the first row the leading 111 gives
  // 0x000007 and the trailing 111 gives 0xE00000, together 0x00E00007. Missing characters count as
  // 0. Those past the 24th are ignored with a warning, even an x, whereas an x among the first 24
  // is an error.
  expect_parses(
      "timetable", [](DefinitionReader& r) { return r.parse_timetable(); },
      {{"111000000000000000000111", 0x00E00007, ""},
       {"1111", 0xF, "Warning KZ.DEF 0: Short timetable '1111'\n"},
       {"11111111111111111111111", 0x7FFFFF,
        "Warning KZ.DEF 0: Short timetable '11111111111111111111111'\n"},
       {"000000000000000000000001x", 0x800000,
        "Warning KZ.DEF 0: Long timetable '000000000000000000000001x'\n"},
       {"0000000000000000000000002", 0x0,
        "Warning KZ.DEF 0: Long timetable '0000000000000000000000002'\n"},
       {"000000000000x00000000000", 0xFFFFFFFF, "Error KZ.DEF 0: Timetable must be 1 or 0\n"}},
      converter, printed);
}

TEST_F(Reader, ParsesDirectoriesAndTexts) {
  struct {
    const char* value;
    const char* directory;
  } cases
      [] =
          {
              {"C:\\BBS\\HELP\\", "C:\\BBS\\HELP"},
              {"C:\\BBS\\HELP", "C:\\BBS\\HELP"},
              {"C:\\", "C:"},
              {"C:\\BBS\\\\", "C:\\BBS\\"},
              {"C:\\\x83\x5C", "C:\\\x83\x5C"},  // ends in a double-byte character, not a backslash
          };
  // parse_directory removes one closing backslash and no more, so a doubled one leaves one behind.
  // 0x5C as the second byte of a character must stay, or half a character would remain. Calling
  // parse_text afterwards shows that the stored value itself was not shortened.
  for (const auto& c : cases) {
    DefinitionReader r(converter, nullptr);
    r.tokenize(std::string("KEY ") + c.value);
    EXPECT_EQ(r.parse_directory(), c.directory) << c.value;
    EXPECT_EQ(r.parse_text(), c.value) << c.value;
  }
}

TEST(CommandLine, ReadsOptionsAndModes) {
  using defcv::CommandLineResult;
  using defcv::Direction;
  using defcv::Mode;
  // When several modes are given the last one counts, so m F selects the file boards. Letters
  // behind a known option letter do not matter, as in -bx.
  struct {
    std::vector<std::string> arguments;
    CommandLineResult result;
    Mode mode;
    Direction direction;
    bool no_date_check;
  } cases[] = {
      {{"s"}, CommandLineResult::run, Mode::system, Direction::to_binary, false},
      {{"/T", "SYSTEM"}, CommandLineResult::run, Mode::system, Direction::to_text, false},
      {{"-c", "-t", "c"}, CommandLineResult::run, Mode::channel, Direction::to_text, true},
      {{"m", "F"}, CommandLineResult::run, Mode::file_boards, Direction::to_binary, false},
      {{"-bx", "mess"}, CommandLineResult::run, Mode::message_boards, Direction::to_binary, false},
      {{"-b", "-b", "s"},
       CommandLineResult::both_directions,
       Mode::none,
       Direction::to_binary,
       false},
      {{"-x", "s"}, CommandLineResult::usage, Mode::none, Direction::none, false},
      {{"-"}, CommandLineResult::usage, Mode::none, Direction::none, false},
      {{"q"}, CommandLineResult::usage, Mode::none, Direction::none, false},
      {{"-t"}, CommandLineResult::usage, Mode::none, Direction::to_text, false},
      {{}, CommandLineResult::usage, Mode::none, Direction::to_binary, false},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& a : c.arguments) shown += a + " ";
    defcv::ParsedCommandLine parsed = defcv::parse_command_line(c.arguments);
    EXPECT_EQ(parsed.result, c.result) << shown;
    // Only a successful parse has options worth comparing; in the other rows the mode and
    // direction columns are not checked.
    if (c.result == CommandLineResult::run) {
      EXPECT_EQ(parsed.options.mode, c.mode) << shown;
      EXPECT_EQ(parsed.options.direction, c.direction) << shown;
      EXPECT_EQ(parsed.options.no_date_check, c.no_date_check) << shown;
    }
  }
}

}  // namespace

// The mark counted up in place reads as the number printed in full, across
// every carry and the wrap of the 16-bit line count.
TEST(LineMark, CountsAsTheNumberPrinted) {
  defcv::LineMark mark;
  std::uint16_t number = 0;
  // number wraps from 65535 to 0 as a 16-bit value, so step 65536 expects #0 again and the last
  // step expects #12. That covers the fall from five digits to one, where old digits must
  // disappear, and the first carry from 9 to 10 after it.
  for (int step = 0; step <= 65536 + 12; ++step) {
    // The text is checked before the first count_to, so a new mark must already read #0.
    ASSERT_EQ(mark.text(), "#" + std::to_string(number) + "\r") << step;
    ++number;
    mark.count_to(number);
  }
}
