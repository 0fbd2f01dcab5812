// Black-box tests of the KZDEFCV program: run in a temporary home, compare the
// files it writes and what it prints byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <filesystem>

#include "defcv/run_defcv.h"
#include "support/temp_tree.h"

namespace {

using testing_support::DefcvRun;
using testing_support::read_fixture;
using testing_support::run_defcv;
using testing_support::TempTree;

using testing_support::kBanner;

class DefcvProgram : public testing_support::DefcvInTempHome {
 protected:
  // Gives the permission bits alone, since the mask 0777 drops the file type. status starts zeroed
  // and the result of stat is not looked at, so a missing file reads as mode 0 and fails a
  // comparison with 0600.
  int mode_of(const std::string& name) {
    struct stat status {};
    stat(tree.path(name).c_str(), &status);
    return status.st_mode & 0777;
  }
};

TEST_F(DefcvProgram, UsageTextForBadCommandLines) {
  // A run needs a known mode, and every option must be known too: x is no mode, -x and -? are no
  // options, and -b alone gives a direction but nothing to convert.
  for (const char* arguments : {"", "-x s", "-?", "/? s", "x", "-b"}) {
    DefcvRun result = run(arguments);
    EXPECT_EQ(result.exit_code, 255) << arguments;
    EXPECT_EQ(result.output, read_fixture("usage.txt")) << arguments;
  }
}

TEST_F(DefcvProgram, DirectionGivenTwiceIsRefused) {
  // Giving the same direction twice is refused just like giving both, with the same message, and
  // /T counts as -t.
  for (const char* arguments : {"-b -b s", "-t -b s", "/T -t s"}) {
    DefcvRun result = run(arguments);
    EXPECT_EQ(result.exit_code, 255) << arguments;
    EXPECT_EQ(result.output, "Error ; -b と -t は同時に指定できません\n") << arguments;
  }
}

TEST_F(DefcvProgram, BinaryToTextWritesTheCommentedDefinition) {
  for (std::string name : {"fresh", "varied"}) {
    tree.write_file("KZ.BIN", read_fixture(name + "_KZ.BIN"));
    DefcvRun result = run("/T SYSTEM");
    EXPECT_EQ(result.exit_code, 0) << name;
    EXPECT_EQ(result.output, kBanner + "Converting 'KZ.BIN' to 'KZ.DEF'\n\nComplete convert\n");
    EXPECT_EQ(tree.read_file("KZ.DEF"), read_fixture(name + "_KZ.DEF")) << name;
    // Removed so that the definition compared in the second round can only be the one written by
    // that round.
    std::remove(tree.path("KZ.DEF").c_str());
  }
}

TEST_F(DefcvProgram, TextToBinaryGivesBackTheRecord) {
  for (std::string name : {"fresh", "varied"}) {
    tree.write_file("KZ.DEF", read_fixture(name + "_KZ.DEF"));
    // KZ.BIN of the first round is still there in the second, so -c keeps the file times out of
    // the result.
    DefcvRun result = run("-c s");
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_EQ(tree.read_file("KZ.BIN"), read_fixture(name + "_KZ.BIN")) << name;
  }
}

TEST_F(DefcvProgram, EmptyDefinitionGivesOnlyTheFormatWords) {
  tree.write_file("KZ.DEF", "");
  DefcvRun result = run("s");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output, kBanner + "Converting 'KZ.DEF' to 'KZ.BIN'\n#0\rComplete convert\n\n");
  // The string is built with an explicit length, so the comparison covers all 2048 bytes, zeros
  // included. Only the first three bytes differ from zero when no line sets a field.
  std::string expected(2048, '\0');
  expected[0] = 0x28;
  expected[1] = 0x01;
  expected[2] = 0x01;
  EXPECT_EQ(tree.read_file("KZ.BIN"), expected);
}

TEST_F(DefcvProgram, ErrorsAreReportedPerLineAndNothingIsWritten) {
  tree.write_file("KZ.BIN", read_fixture("fresh_KZ.BIN"));
  // An old time on the binary lets the run pass the date check without -c, so that the conversion
  // really starts and meets the bad lines.
  set_mtime("KZ.BIN", 1000);
  tree.write_file("KZ.DEF",
                  "NETNAME ok\r\n"
                  "NOINPUT abc\r\n"
                  "; comment\r\n"
                  "BOGUS 1\r\n"
                  "T_TIME 1111\r\n"
                  "CLOCK maybe\r\n"
                  "NETNAME \"open\r\n");
  DefcvRun result = run("s");
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_EQ(result.output, kBanner +
                               "Converting 'KZ.DEF' to 'KZ.BIN'\n"
                               "#0\r#1\rError KZ.DEF 2: Illegal integer 'abc'\n"
                               "#2\r#3\rError KZ.DEF 4: Undefined command 'BOGUS'\n"
                               "#4\rWarning KZ.DEF 5: Short timetable '1111'\n"
                               "#5\rError KZ.DEF 6: Switch must be 'on' or 'off'\n"
                               "#6\rError KZ.DEF 7: Unterminated string\n"
                               "#7\r*** 4 errors in KZ.DEF ***\n\n");
  EXPECT_EQ(tree.read_file("KZ.BIN"), read_fixture("fresh_KZ.BIN"));
}

TEST_F(DefcvProgram, EndStopsTheConversionWithoutWriting) {
  tree.write_file("KZ.DEF", "NETNAME a\nEND\nBOGUS\n");
  DefcvRun result = run("s");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output, kBanner + "Converting 'KZ.DEF' to 'KZ.BIN'\n#0\r#1\r\n");
  EXPECT_FALSE(tree.exists("KZ.BIN"));
  DefcvRun check = run("-n s");  // nothing would be written, so nothing would change
  EXPECT_EQ(check.exit_code, 0);
  EXPECT_EQ(check.output, kBanner +
                              "Converting 'KZ.DEF' to 'KZ.BIN'\n#0\r#1\r"
                              "*** 0 changes in 0 records, nothing written ***\n\n");
}

TEST_F(DefcvProgram, NewerOutputStopsUnlessDateCheckIsOff) {
  tree.write_file("KZ.DEF", "NETNAME a\n");
  tree.write_file("KZ.BIN", read_fixture("fresh_KZ.BIN"));
  set_mtime("KZ.DEF", 1000);
  set_mtime("KZ.BIN", 2000);
  // The output (time 2000) is newer than its input (time 1000), so the run stops before the banner
  // is printed and leaves the binary as it was.
  DefcvRun refused = run("-b s");
  EXPECT_EQ(refused.exit_code, 255);
  EXPECT_EQ(refused.output,
            "KZ.DEF より KZ.BIN の方が新しいファイルです\n"
            "日時照合無しで KZ.BIN を作成する場合は -c を付けて下さい\n");
  EXPECT_EQ(tree.read_file("KZ.BIN"), read_fixture("fresh_KZ.BIN"));

  // The check follows the direction: for -t the definition is the output, so now KZ.DEF at 3000
  // against KZ.BIN at 2000 is refused, and the two names change places in the message.
  set_mtime("KZ.DEF", 3000);
  DefcvRun to_text_refused = run("-t s");
  EXPECT_EQ(to_text_refused.exit_code, 255);
  EXPECT_EQ(to_text_refused.output,
            "KZ.BIN より KZ.DEF の方が新しいファイルです\n"
            "日時照合無しで KZ.DEF を作成する場合は -c を付けて下さい\n");

  set_mtime("KZ.DEF", 2000);  // equal times pass
  EXPECT_EQ(run("-t s").exit_code, 0);
  set_mtime("KZ.BIN", 5000);
  EXPECT_EQ(run("-c -b s").exit_code, 0);
}

TEST_F(DefcvProgram, UnreadableInputsAreFatal) {
  DefcvRun no_definition = run("s");
  EXPECT_EQ(no_definition.exit_code, 255);
  EXPECT_EQ(no_definition.output, kBanner + "KZ.DEF が読めません。異常終了します。");

  tree.write_file("KZ.DEF", "keep me");
  tree.write_file("KZ.BIN", std::string(2047, 'x'));
  DefcvRun short_binary = run("-c -t s");
  EXPECT_EQ(short_binary.exit_code, 255);
  EXPECT_EQ(short_binary.output, kBanner + "KZ.BIN が読めません。異常終了します。");
  EXPECT_EQ(tree.read_file("KZ.DEF"), "keep me");
}

// An input that is not a regular file would block (a FIFO) or never end (a
// device); a definition file larger than any real one is no such file. Each
// is refused before it is read, with the reason on standard error and the
// unreadable file's line, and nothing is written.
TEST_F(DefcvProgram, InputsThatAreNoFilesOfTheirKindAreRefused) {
  enum Kind { fifo, directory, sparse };
  struct {
    const char* arguments;
    const char* input;
    Kind kind;
    long size;           // of a sparse file
    const char* output;  // the file that must not appear
    const char* line;
  } cases[] = {
      {"s", "KZ.DEF", fifo, 0, "KZ.BIN", "KZ.DEF は通常のファイルではありません。\n"},
      {"-t s", "KZ.BIN", fifo, 0, "KZ.DEF", "KZ.BIN は通常のファイルではありません。\n"},
      {"-t c", "CHANNEL.BIN", directory, 0, "CHANNEL.DEF",
       "CHANNEL.BIN は通常のファイルではありません。\n"},
      {"m", "MESS.DEF", sparse, 2147483647L, "MBOARD.BIN", "MESS.DEF が大きすぎます。\n"},
  };
  for (const auto& c : cases) {
    TempTree dir;
    dir.write_file("FBOARD.BIN", read_fixture("file_FBOARD.BIN"));
    std::string path = dir.path(c.input);
    if (c.kind == fifo) {
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    }
    if (c.kind == directory) dir.make_directory(c.input);
    if (c.kind == sparse) {
      dir.write_file(c.input, "");
      ASSERT_EQ(truncate(path.c_str(), c.size), 0);
    }
    DefcvRun result = run_defcv(c.arguments, dir.root(), dir.root());
    EXPECT_EQ(result.exit_code, 255) << c.arguments;
    EXPECT_EQ(result.errors, c.line) << c.arguments;
    EXPECT_TRUE(result.output.ends_with(std::string(c.input) + " が読めません。異常終了します。"))
        << c.arguments << "\n"
        << result.output;
    EXPECT_FALSE(dir.exists(c.output)) << c.arguments;
  }
}

// A binary input is read as far as its records go, whatever follows them: the
// text is the one that the exact file gives.
TEST_F(DefcvProgram, BinaryInputsOfAnyLengthAreRead) {
  struct {
    const char* arguments;
    const char* definition;
    std::vector<std::pair<const char*, const char*>> inputs;  // name, fixture
    const char* longer;                                       // the input given more bytes
  } cases[] = {
      {"-c -t s", "KZ.DEF", {{"KZ.BIN", "varied_KZ.BIN"}}, "KZ.BIN"},
      {"-c -t c", "CHANNEL.DEF", {{"CHANNEL.BIN", "channel_varied.BIN"}}, "CHANNEL.BIN"},
      {"-c -t m",
       "MESS.DEF",
       {{"MBOARD.BIN", "mess_MBOARD.BIN"}, {"MCHAIN.BIN", "mess_MCHAIN.BIN"}},
       "MBOARD.BIN"},
  };
  for (const auto& c : cases) {
    TempTree dir;
    for (const auto& [name, fixture] : c.inputs) dir.write_file(name, read_fixture(fixture));
    ASSERT_EQ(run_defcv(c.arguments, dir.root(), dir.root()).exit_code, 0) << c.arguments;
    const std::string exact = dir.read_file(c.definition);
    dir.write_file(c.longer, dir.read_file(c.longer) + std::string(70000, 'x'));
    DefcvRun longer = run_defcv(c.arguments, dir.root(), dir.root());
    EXPECT_EQ(longer.exit_code, 0) << c.arguments << longer.output << longer.errors;
    EXPECT_EQ(dir.read_file(c.definition), exact) << c.arguments;
  }
}

// -n converts as -b would and writes nothing: on the text of the binary files
// it finds nothing to change, after an edit exactly the edited fields.
TEST_F(DefcvProgram, CheckListsTheFieldsThatWouldChange) {
  // One row per mode. binaries and binary_fixtures belong together by index and must have the same
  // length. edit_from and edit_to are written with plain line feeds, and changes holds the
  // expected report up to the record count, without the closing words that are the same in every
  // row.
  struct {
    const char* mode;
    const char* definition;
    const char* fixture;  // of the definition
    std::vector<const char*> binaries;
    std::vector<const char*> binary_fixtures;
    std::string edit_from, edit_to;
    std::string changes;
  } cases[] = {
      {"s",
       "KZ.DEF",
       "varied_KZ.DEF",
       {"KZ.BIN"},
       {"varied_KZ.BIN"},
       "NOINPUT\t\t-5",
       "NOINPUT\t\t300",
       "system noinput: -5 → 300\n*** 1 changes in 1 records"},
      {"c",
       "CHANNEL.DEF",
       "channel_varied.DEF",
       {"CHANNEL.BIN"},
       {"channel_varied.BIN"},
       "115200\t",
       "9600\t",
       "channel 1 dte_speed: 115200 → 9600\n*** 1 changes in 1 records"},
      {"m",
       "MESS.DEF",
       "mess_tree.DEF",
       {"MBOARD.BIN", "MCHAIN.BIN"},
       {"mess_MBOARD.BIN", "mess_MCHAIN.BIN"},
       "C\t\t\t\t; 使用ドライブ\n2",
       "D\t\t\t\t; 使用ドライブ\n5",
       "board 20 drive: C → D\nboard 20 read_level: 2 → 5\n*** 2 changes in 1 records"},
  };
  for (const auto& c : cases) {
    TempTree dir;
    std::string definition = read_fixture(c.fixture);
    dir.write_file(c.definition, definition);
    for (std::size_t i = 0; i < c.binaries.size(); ++i)
      dir.write_file(c.binaries[i], read_fixture(c.binary_fixtures[i]));
    for (const char* name : c.binaries) {
      // The old time serves twice: the definition just written is newer than the binaries, and a
      // binary written again later would show by its changed time.
      struct utimbuf times = {1000, 1000};
      ASSERT_EQ(utime(dir.path(name).c_str(), &times), 0);
    }
    DefcvRun same = run_defcv(std::string("-n ") + c.mode, dir.root(), dir.root());
    EXPECT_EQ(same.exit_code, 0) << c.mode << "\n" << same.output;
    // The carriage return ends the last progress mark, so requiring the summary straight after it
    // also proves that no field was listed as changed.
    EXPECT_TRUE(same.output.ends_with("\r*** 0 changes in 0 records, nothing written ***\n\n"))
        << same.output;

    std::string from = c.edit_from, to = c.edit_to;
    // The edits have to match the CR LF line ends of the definition. In the message board row, the
    // line feed before the 2 becomes CR LF; without that the two-line text would not be found.
    for (std::string* text : {&from, &to}) {
      std::string crlf;
      for (char ch : *text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
      *text = crlf;
    }
    std::size_t at = definition.find(from);
    // A fixture that no longer holds the text must stop the test here, because replace throws when
    // its position is past the end. Only the first match is edited, which is why the channel row
    // expects a change in channel 1 alone.
    ASSERT_NE(at, std::string::npos) << c.mode;
    dir.write_file(c.definition, definition.replace(at, from.size(), to));
    DefcvRun edited = run_defcv(std::string("-n ") + c.mode, dir.root(), dir.root());
    // With -n the exit code carries the answer: 0 for no difference, 1 for at least one, 255 for a
    // run that failed.
    EXPECT_EQ(edited.exit_code, 1) << c.mode;
    // Cuts off the banner and the progress marks, each of which ends in a carriage return. Without
    // any mark rfind gives npos, npos + 1 wraps to 0, and the whole output is compared.
    std::string output = edited.output.substr(edited.output.rfind('\r') + 1);
    EXPECT_EQ(output, c.changes + ", nothing written ***\n\n") << c.mode;
    for (std::size_t i = 0; i < c.binaries.size(); ++i) {
      EXPECT_EQ(dir.read_file(c.binaries[i]), read_fixture(c.binary_fixtures[i])) << c.mode;
      struct stat status {};
      stat(dir.path(c.binaries[i]).c_str(), &status);
      // Equal contents alone would not reveal a file that was written again with the same bytes;
      // the time of 1000 does.
      EXPECT_EQ(status.st_mtime, 1000) << c.binaries[i];
    }
  }
  DefcvRun refused = run("-n -t s");
  EXPECT_EQ(refused.exit_code, 255);
  EXPECT_EQ(refused.output, "Error ; -n と -t は同時に指定できません\n");
}

// -u: the definition file is UTF-8; inside, everything is Shift-JIS as ever.
// Without -u a UTF-8 file is refused before it is read; a character that has no
// Shift-JIS form is an error of its line.
TEST_F(DefcvProgram, Utf8DefinitionsOnRequestOnly) {
  const std::string utf8_definition = "NETNAME \xE3\x83\x8D\xE3\x83\x83\xE3\x83\x88\r\n";
  tree.write_file("KZ.DEF", utf8_definition);
  DefcvRun refused = run("s");
  EXPECT_EQ(refused.exit_code, 255);
  EXPECT_EQ(refused.output, kBanner + "KZ.DEF が読めません。異常終了します。");
  EXPECT_EQ(refused.errors,
            "KZ.DEF は UTF-8 のファイルです。UTF-8 のまま変換するには -u を付けて下さい。\n");
  EXPECT_FALSE(tree.exists("KZ.BIN"));

  // Half-width katakana in Shift-JIS pair up like two-byte UTF-8 sequences;
  // without a longer sequence the file is Shift-JIS.
  tree.write_file("KZ.DEF", "NETNAME ﾏｲﾈｯﾄｺ\r\n");  // compiled to Shift-JIS
  DefcvRun katakana = run("s");
  EXPECT_EQ(katakana.exit_code, 0) << katakana.output << katakana.errors;
  EXPECT_TRUE(tree.exists("KZ.BIN"));
  std::remove(tree.path("KZ.BIN").c_str());
  tree.write_file("KZ.DEF", utf8_definition);

  DefcvRun read = run("-u s");
  EXPECT_EQ(read.exit_code, 0) << read.output;
  tree.write_file("KZ.DEF", "NETNAME ネット\r\n");  // compiled to Shift-JIS
  ASSERT_EQ(run("-c s").exit_code, 0);
  std::string from_sjis = tree.read_file("KZ.BIN");
  ASSERT_EQ(run("-c -u s").exit_code, 255);  // Shift-JIS is no UTF-8
  tree.write_file("KZ.DEF", utf8_definition);
  ASSERT_EQ(run("-c -u s").exit_code, 0);
  EXPECT_EQ(tree.read_file("KZ.BIN"), from_sjis);

  ASSERT_EQ(run("-c -u -t s").exit_code, 0);
  std::string written = tree.read_file("KZ.DEF");
  EXPECT_NE(written.find("NETNAME\t\t\xE3\x83\x8D\xE3\x83\x83\xE3\x83\x88\t;"), std::string::npos);
  EXPECT_NE(written.find("\r\n"), std::string::npos);

  tree.write_file("KZ.DEF",
                  "NETNAME ok\r\n"
                  "ID_SYSOP x\xF0\x9F\x98\x80\r\n"
                  "; \xC3\xA9 in a comment counts too\r\n"
                  "ID_GUEST \xFF\r\n");
  DefcvRun errors = run("-c -u s");
  EXPECT_EQ(errors.exit_code, 255);
  EXPECT_EQ(errors.output, kBanner +
                               "Converting 'KZ.DEF' to 'KZ.BIN'\n"
                               "#0\r#1\rError KZ.DEF 2: Character U+1F600 has no Shift-JIS form\n"
                               "#2\rError KZ.DEF 3: Character U+00E9 has no Shift-JIS form\n"
                               "#3\rError KZ.DEF 4: Illegal UTF-8 byte\n"
                               "#4\r*** 3 errors in KZ.DEF ***\n\n");
  EXPECT_EQ(tree.read_file("KZ.BIN"), from_sjis);

  // The NEC code of a character that code page 932 also has as JIS comes back
  // as the JIS one: -u -t says which line.
  tree.write_file("KZ.DEF",
                  "NETNAME A\x87\x90"
                  "B\r\n");
  ASSERT_EQ(run("-c s").exit_code, 0);
  DefcvRun warned = run("-c -u -t s");
  EXPECT_EQ(warned.exit_code, 0);
  EXPECT_EQ(warned.errors, "Warning KZ.DEF 10: Not the same Shift-JIS bytes when read back\n");
  EXPECT_TRUE(warned.output.ends_with("'KZ.BIN' to 'KZ.DEF'\n\nComplete convert\n"))
      << warned.output;
}

TEST_F(DefcvProgram, UnwritableDefinitionIsFatal) {
  tree.write_file("KZ.BIN", read_fixture("fresh_KZ.BIN"));
  tree.make_directory("KZ.DEF");  // a directory is never replaced
  DefcvRun result = run("-t s");
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_EQ(result.output, kBanner + "KZ.DEF が書けません。異常終了します。");
  EXPECT_EQ(result.errors, "KZ.DEF は通常のファイルではないので書き換えません。\n");
}

// A target that is a link, or that another process holds open, is refused
// with its name and the reason; nothing is written, the link's target
// included.
TEST_F(DefcvProgram, LinkedOrHeldTargetsAreRefused) {
  struct Case {
    const char* target;
    const char* input;
    const char* fixture;
    const char* arguments;
  };
  TempTree outside;
  for (const Case& c : {Case{"KZ.DEF", "KZ.BIN", "fresh_KZ.BIN", "-c -t s"},
                        Case{"KZ.BIN", "KZ.DEF", "fresh_KZ.DEF", "-c s"},
                        Case{"CHANNEL.DEF", "CHANNEL.BIN", "channel_defaults.BIN", "-c -t c"},
                        Case{"MBOARD.BIN", "MESS.DEF", "mess_tree.DEF", "-c m"}}) {
    SCOPED_TRACE(c.target);
    tree.write_file(c.input, read_fixture(c.fixture));
    outside.write_file(c.target, "outside");
    ASSERT_EQ(symlink(outside.path(c.target).c_str(), tree.path(c.target).c_str()), 0);
    DefcvRun result = run(c.arguments);
    EXPECT_EQ(result.exit_code, 255);
    EXPECT_TRUE(result.output.ends_with(std::string(c.target) + " が書けません。異常終了します。"))
        << result.output;
    EXPECT_TRUE(result.errors.ends_with(std::string(c.target) +
                                        " はシンボリックリンクなので書き換えません。\n"))
        << result.errors;
    EXPECT_EQ(outside.read_file(c.target), "outside");
    std::remove(tree.path(c.target).c_str());
    std::remove(tree.path(c.input).c_str());
  }

  // Held open by another process (the host in an emulator, an editor).
  tree.write_file("CHANNEL.BIN", "old");
  int opened[2];
  ASSERT_EQ(pipe(opened), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    const int fd = open(tree.path("CHANNEL.BIN").c_str(), O_RDONLY);
    (void)!write(opened[1], "o", 1);
    pause();
    _exit(fd);
  }
  // Until the child has the file open (it says so through the pipe).
  close(opened[1]);
  char said = 0;
  (void)!read(opened[0], &said, 1);
  close(opened[0]);
  tree.write_file("CHANNEL.DEF", "");
  DefcvRun result = run("-c c");
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_NE(result.errors.find("CHANNEL.BIN はプロセス " + std::to_string(holder) + " ("),
            std::string::npos)
      << result.errors;
  EXPECT_EQ(tree.read_file("CHANNEL.BIN"), "old");
}

TEST_F(DefcvProgram, NewFilesHoldingThePasswordAreOwnerOnly) {
  tree.write_file("KZ.DEF", "SECOND_PASS secret\n");
  ASSERT_EQ(run("s").exit_code, 0);
  EXPECT_EQ(mode_of("KZ.BIN"), 0600);
  // With the definition gone, -t has to create the file, so the mode checked next is that of a new
  // file.
  std::remove(tree.path("KZ.DEF").c_str());
  ASSERT_EQ(run("-t s").exit_code, 0);
  EXPECT_EQ(mode_of("KZ.DEF"), 0600);

  // An existing wider one becomes owner-only at the next save.
  chmod(tree.path("KZ.DEF").c_str(), 0644);
  ASSERT_EQ(run("-c -t s").exit_code, 0);
  EXPECT_EQ(mode_of("KZ.DEF"), 0600);
}

TEST_F(DefcvProgram, SystemRecordLivesInTheHomeDirectory) {
  tree.make_directory("home");
  tree.make_directory("work");
  tree.write_file("work/KZ.DEF", "NETNAME here\n");
  // The working directory and the home directory differ here: the definition is read from the
  // first, and the binary goes to the second.
  DefcvRun result = run_defcv("s", tree.path("work"), tree.path("home"));
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(tree.exists("home/KZ.BIN"));
  EXPECT_FALSE(tree.exists("work/KZ.BIN"));
}

TEST_F(DefcvProgram, OutputFollowsAUtf8Locale) {
  // The other literals in this file are compiled to Shift-JIS. The u8 prefix keeps this one in
  // UTF-8, and the cast is needed because its characters are char8_t in C++20.
  DefcvRun result = run_defcv("-b -t s", tree.root(), tree.root(), "C.UTF-8");
  EXPECT_EQ(result.output,
            reinterpret_cast<const char*>(u8"Error ; -b と -t は同時に指定できません\n"));
}

}  // namespace
