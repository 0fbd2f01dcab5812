// Bad definition files for the four text-to-binary conversions: empty, cut
// short, a 300-byte line, NUL bytes, a lone lead byte at a line end, garbage,
// labels that would leave the board directories, parents that loop, and more
// errors than the 16-bit count holds. Each run ends with its specified message
// and exit code, writes its binary files only when it ends normally, and
// changes nothing outside the home directory.
#include <string>
#include <vector>

#include "robustness_fixture.h"
#include "store/board_message.h"
#include "store/system_record.h"

namespace robustness {
namespace {

const std::string kCutShort = "ファイルが途中で終わっています。異常終了します。\n";

// Each value gets its own CR LF, the last one too. Taking std::string rather than C strings lets a
// NUL byte inside a value, built with an explicit length, reach the file.
std::string lines(std::initializer_list<std::string> values) {
  std::string text;
  for (const std::string& value : values) text += value + "\r\n";
  return text;
}

// A channel block with one of its fourteen lines replaced.
std::string channel_block(int replaced = 0, const std::string& value = "") {
  std::vector<std::string> block{
      "on", "off", "9600", "ATZ", "ATQ0", "ATA", "30", "3", std::string(24, '1'),
      "on", "on",  "1",    "1",   "0"};
  // `replaced` counts from 1, and 0 keeps the block as it is. It must not exceed 14, because
  // operator[] checks nothing. For example, 4 overwrites "ATZ" at index 3.
  if (replaced > 0) block[static_cast<std::size_t>(replaced - 1)] = value;
  std::string text;
  for (const std::string& line : block) text += line + "\r\n";
  return text;
}

std::string undefined_commands(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "X\r\n";
  return text;
}

// Head of MESS.DEF and FILE.DEF, due before the first '#' or '*' block; its third line is the
// drive letter. Boards with parent "0" hang under this top.
const std::string kTop = lines({"Top", "TOP", "A"});

// A '*' block has ten lines and ends with its parent. The parent is given by number or by label,
// and the label may belong to a later block: tree ONE names TWO before TWO is defined.
std::string message_tree(int n, const std::string& label, const std::string& parent) {
  return lines(
      {"*" + std::to_string(n), "on", label, "\"Tree\"", "A", "1", "1", "off", "on", parent});
}
// A '#' block adds five lines of its own after the parent. `n` is written unchecked, which lets a
// case ask for board 300.
std::string message_board(int n, const std::string& label, const std::string& parent) {
  return lines({"#" + std::to_string(n), "on", label, "\"Board\"", "A", "1", "1", "off", "on",
                parent, "on", "0", "off", "off", "+"});
}
// In FILE.DEF two lines follow the parent instead of five, twelve in all.
std::string file_board(int n, const std::string& label, const std::string& parent) {
  return lines({"#" + std::to_string(n), "on", label, "\"Board\"", "A", "1", "1", "off", "on",
                parent, "1", "off"});
}

struct Case {
  const char* name;
  const char* mode;
  const char* definition;
  std::string text;
  int exit_code;
  std::string printed;  // a line the run prints
};

TEST_F(Robustness, BadDefinitionFilesEndWithTheirMessageAndWriteOnlyWhenClean) {
  const std::string long_name = std::string(300, 'N');
  const Case cases[] = {
      {"KZ.DEF empty", "s", "KZ.DEF", "", 0, "Complete convert\n"},
      {"KZ.DEF 300-byte line", "s", "KZ.DEF", "NETNAME " + std::string(292, 'x') + "\r\n", 255,
       "Error KZ.DEF 2: Undefined command '" + std::string(45, 'x') + "'\n"},
      {"KZ.DEF NUL bytes", "s", "KZ.DEF", lines({std::string("NETNAME ab\0cd", 13), "ID_SYSOP OP"}),
       0, "Complete convert\n"},
      {"KZ.DEF lone lead byte at a line end", "s", "KZ.DEF",
       lines({"NETNAME ab\x82", "ID_SYSOP OP"}), 0, "Complete convert\n"},
      {"KZ.DEF garbage", "s", "KZ.DEF", garbage(3000), 255, " errors in KZ.DEF ***\n"},
      // The count stops at 65535 instead of wrapping to 0 and writing KZ.BIN.
      {"KZ.DEF more errors than the count holds", "s", "KZ.DEF", undefined_commands(65536), 255,
       "*** 65535 errors in KZ.DEF ***\n"},

      {"CHANNEL.DEF empty", "c", "CHANNEL.DEF", "", 0, "Complete convert\n"},
      {"CHANNEL.DEF cut short", "c", "CHANNEL.DEF", lines({"on", "off", "9600"}), 255, kCutShort},
      {"CHANNEL.DEF 300-byte line", "c", "CHANNEL.DEF",
       channel_block(4, std::string(300, 'A')) + channel_block(), 255, "Illegal integer 'ATA'"},
      {"CHANNEL.DEF NUL bytes", "c", "CHANNEL.DEF", channel_block(1, std::string("on\0x", 4)), 255,
       "Error CHANNEL.DEF 1: Switch must be 'on' or 'off'\n"},
      {"CHANNEL.DEF lone lead byte at a line end", "c", "CHANNEL.DEF",
       channel_block(1, "on\x82") + channel_block(), 255,
       "Error CHANNEL.DEF 1: Switch must be 'on' or 'off'\n"},

      {"MESS.DEF empty", "m", "MESS.DEF", "", 255, "Drive must be 'A'-'Z'"},
      {"MESS.DEF cut short", "m", "MESS.DEF", kTop + lines({"#1", "on", "BOARD"}), 255, kCutShort},
      {"MESS.DEF board 300", "m", "MESS.DEF", kTop + message_board(300, "BIG", "0"), 255,
       "Board number must be 0-255"},
      {"MESS.DEF no head", "m", "MESS.DEF", kTop + lines({"X1"}), 255, "'#' or '*' expected"},
      {"MESS.DEF 300-byte line", "m", "MESS.DEF", kTop + lines({"#1", "on", "LONG", long_name}),
       255, "Too long Board Name"},
      {"MESS.DEF labels with .. \\ / :", "m", "MESS.DEF",
       kTop + message_board(1, "..", "0") + message_board(2, "a\\b", "0") +
           message_board(3, "a/b", "0") + message_board(4, "a:b", "0"),
       0, "Complete convert\n"},
      {"MESS.DEF NUL byte and lone lead byte in labels", "m", "MESS.DEF",
       kTop + message_board(1, std::string("a\0b", 3), "0") + message_board(2, "ab\x82", "0"), 0,
       "Complete convert\n"},
      {"MESS.DEF parents that loop", "m", "MESS.DEF",
       kTop + message_tree(1, "ONE", "TWO") + message_tree(2, "TWO", "ONE"), 0,
       "Complete convert\n"},

      {"FILE.DEF cut short", "f", "FILE.DEF", kTop + lines({"*1", "on"}), 255, kCutShort},
      {"FILE.DEF 300-byte line", "f", "FILE.DEF", kTop + lines({"#1", "on", "LONG", long_name}),
       255, "Too long Board Name"},
      {"FILE.DEF labels with .. \\ / :", "f", "FILE.DEF",
       kTop + file_board(1, "..", "0") + file_board(2, "a\\b", "0") + file_board(3, "a/b", "0") +
           file_board(4, "a:b", "0"),
       0, "Complete convert\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    workspace().write(std::string("a/BBS/") + c.definition, c.text);
    // Taken after the definition file is in place and before the run, so a difference found below
    // comes from this run.
    remember();
    DefcvRun run = defcv({"-c", c.mode});
    EXPECT_EQ(run.exit_code, c.exit_code);
    // Matched anywhere in the output, so `printed` may be part of a line, as for garbage, whose
    // error count is left open.
    EXPECT_NE(run.output.find(c.printed), std::string::npos) << run.output.substr(0, 2000);
    for (const char* binary :
         {"KZ.BIN", "CHANNEL.BIN", "MBOARD.BIN", "MCHAIN.BIN", "FBOARD.BIN", "FCHAIN.BIN"}) {
      const bool written = workspace().exists(std::string("a/BBS/") + binary);
      if (c.exit_code != 0) {
        EXPECT_FALSE(written) << binary;
      }
      // The workspace is kept between cases: a KZ.BIN left by a clean case would look as if the
      // next, failing case had written it. The bare name works because the current directory is
      // the home.
      platform::remove_file(binary);
    }
    EXPECT_EQ(changes_outside({"a/BBS/"}), std::vector<std::string>{});
  }
}

// Reads the converted values back, which the exit codes above cannot show. "ab" loses the "cd"
// behind its NUL, while the lone 0x82 stays in its value. As a Shift-JIS lead byte it could pair
// with the CR after it; ID_HEADER arriving whole shows that the line still ended there.
TEST_F(Robustness, NulBytesAndLoneLeadBytesEndAValueButNeverTheNextLine) {
  workspace().write("a/BBS/KZ.DEF", lines({std::string("NETNAME ab\0cd", 13), "ID_SYSOP OP",
                                           "ID_GUEST gu\x82", "ID_HEADER HD"}));
  ASSERT_EQ(defcv({"-c", "s"}).exit_code, 0);
  store::SystemRecord record;
  ASSERT_EQ(record.load(), 0);
  EXPECT_EQ(record.netname.view(), "ab");
  EXPECT_EQ(record.id_sysop.view(), "OP");
  EXPECT_EQ(record.id_guest.view(), "gu\x82");
  EXPECT_EQ(record.id_header.view(), "HD");
}

}  // namespace
}  // namespace robustness
