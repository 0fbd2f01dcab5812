// KZM's command line, run as the real program on kzgen homes: usage errors,
// the board list as text and JSON, the check's exit codes and a locked home.
// Every run has its standard input closed, no TERM and no controlling
// terminal, and is killed after a time-out: a command that waited for a key
// or wanted a terminal would fail here.
#include "maint/commands/command_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

#include "maint/board_list.h"
#include "maint/commands/command_home.h"
#include "maint/kzm_process.h"
#include "maint/maintenance_main.h"
#include "platform/encoding.h"
#include "platform/home_lock.h"
#include "store/file_board_store.h"
#include "store/format.h"
#include "store/message_board_store.h"
#include "store/user_records.h"
#include "support/temp_tree.h"
#include "tools/kzgen/generator.h"

namespace {

namespace fs = std::filesystem;
using testing_support::KzmRun;
using testing_support::read_host_file;
using testing_support::run_kzm;

// The expected texts here and the lines built in-process are Shift-JIS bytes, while the program's
// output is compared as UTF-8, so they are converted before a comparison.
std::string utf8(std::string_view sjis) {
  return platform::sjis_to_utf8(sjis);
}

// Splits at line feeds without returning them. A final line feed opens no extra line, but an empty
// line in the middle counts: "a\n\nb\n" gives "a", "" and "b", and empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without a line feed is taken up to the end of the text; start then passes the
    // size and ends the loop.
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Googletest builds a new fixture object for each test, so a test may damage or prune its home
// without spoiling the next one.
class KzmCommands : public ::testing::Test {
 protected:
  // A small home: message boards 3-8 (3 the main one), file boards likewise,
  // with no planted damage.
  void SetUp() override {
    kzgen::Settings settings;
    settings.output_directory = tree_.path("out");
    settings.messages = 30;
    settings.text_bytes = 20000;
    settings.users = 8;
    settings.files = 3;
    // The summary gives the host paths of the home and of drive A, and the counts the generator
    // wrote, which serve as expected values independent of the program under test.
    summary_ = kzgen::generate_home(settings);
  }

  KzmRun kzm(const std::string& arguments) const {
    return run_kzm(arguments, summary_.home, summary_.drive_root, tree_.root());
  }

  // Every file of drive A with its bytes and modification time.
  std::map<std::string, std::string> snapshot() const {
    // Keyed by path, so a file that appears or vanishes makes two snapshots differ just as a
    // changed one does.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(summary_.drive_root)) {
      const std::string path = entry.path().string();
      struct stat st {};
      stat(path.c_str(), &st);
      // The nanoseconds show a file rewritten with the same bytes within one second. A directory
      // has no bytes to compare, but its time moves when an entry is made or removed in it, which
      // reveals a temporary file that is already gone.
      files[path] = (entry.is_regular_file() ? read_host_file(path) : "<dir>") +
                    std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    }
    return files;
  }

  testing_support::TempTree tree_;
  kzgen::HomeSummary summary_;
};

// A board on the command line is its label, ignoring the case of single-byte
// letters only, or its number.
TEST(KzmBoardWord, NamesTheBoardByLabelOrNumber) {
  std::vector<maint::BoardListLine> lines(3);
  lines[0].label = "TOP";
  lines[1].number = 4;
  lines[1].label = "ヂ01";  // 0x83 0x61: no case of "ア01"
  lines[2].number = 7;
  lines[2].label = "ア01";  // 0x83 0x41
  const struct {
    const char* word;
    int board;
  } cases[] = {{"top", 0}, {"ア01", 7}, {"ヂ01", 4}, {"7", 7}, {"5", -1}, {"7x", -1}};
  for (const auto& c : cases)
    EXPECT_EQ(maint::commands::find_board(lines, c.word), c.board) << c.word;
}

TEST_F(KzmCommands, UsageErrorsNameTheirCauseAndEndWithExitCodeTwo) {
  struct Case {
    const char* arguments;
    const char* error;  // the first line on standard error
    const char* usage;  // the start of the second
  };
  const Case cases[] = {
      {"frob", "KZM: frob というコマンドはありません", "usage: KZM ["},
      {"--frob", "KZM: --frob というオプションはありません", "usage: KZM ["},
      {"list --dry-run", "KZM: --dry-run というオプションはありません", "usage: KZM list"},
      {"list MESS003", "KZM: list にボードは指定できません", "usage: KZM list"},
      {"list --json --json", "KZM: --json が二度指定されています", "usage: KZM list"},
      {"list --log", "KZM: --log の後に値がありません", "usage: KZM list"},
      {"check MESS003 NOPE", "KZM: ボード NOPE がありません", "usage: KZM check"},
      {"check 200", "KZM: ボード 200 がありません", "usage: KZM check"},
      {"prune --keep 1", "KZM: ボードを指定してください", "usage: KZM prune"},
      {"prune MESS003",
       "KZM: --remove、--keep、--before、--older-than のどれか一つを指定してください",
       "usage: KZM prune"},
      {"prune MESS003 --keep 5 --remove 2",
       "KZM: --remove、--keep、--before、--older-than のどれか一つを指定してください",
       "usage: KZM prune"},
      {"prune MESS003 --all --keep 1", "KZM: ボードか --all のどちらか一つを指定してください",
       "usage: KZM prune"},
      {"prune --all --remove 3", "KZM: --remove は --all と一緒には使えません", "usage: KZM prune"},
      {"prune --all --older-than x", "KZM: --older-than x は 0 以上の整数ではありません",
       "usage: KZM prune"},
      {"prune MESS003 --remove 0", "KZM: --remove 0 は 1 以上の整数ではありません",
       "usage: KZM prune"},
      {"prune MESS003 --keep -3", "KZM: --keep -3 は 0 以上の整数ではありません",
       "usage: KZM prune"},
      {"prune MESS003 --before 2026-02-30",
       "KZM: --before 2026-02-30 は YYYY-MM-DD の日付ではありません", "usage: KZM prune"},
      {"prune MESS003 MESS004 --keep 1", "KZM: ボードは一つだけ指定してください",
       "usage: KZM prune"},
      {"prune FILE003 --keep 1", "KZM: メッセージボード FILE003 がありません", "usage: KZM prune"},
      {"prune MESS001 --keep 1", "KZM: ツリーはメッセージメンテナンスの必要がありません",
       "usage: KZM prune"},
      {"prune MESS003 --remove 31", "KZM: 1～30 の範囲の数を入力して下さい", "usage: KZM prune"},
      {"compact", "KZM: ボードか --all のどちらか一つを指定してください", "usage: KZM compact"},
      {"compact FILE003 --all", "KZM: ボードか --all のどちらか一つを指定してください",
       "usage: KZM compact"},
      {"compact MESS003", "KZM: ファイルボード MESS003 がありません", "usage: KZM compact"},
      {"compact --all --all", "KZM: --all が二度指定されています", "usage: KZM compact"},
  };
  for (const Case& c : cases) {
    const KzmRun run = kzm(c.arguments);
    const std::vector<std::string> err = lines_of(run.err);
    EXPECT_EQ(run.code, 2) << c.arguments;
    ASSERT_EQ(err.size(), 2u) << c.arguments << ": " << run.err;
    EXPECT_EQ(err[0], utf8(c.error)) << c.arguments;
    EXPECT_TRUE(err[1].starts_with(c.usage)) << c.arguments << ": " << err[1];
    // With --json the one object says the same.
    if (std::string_view(c.arguments).find("--json") == std::string_view::npos)
      EXPECT_EQ(run.out, "") << c.arguments;
    else
      EXPECT_TRUE(run.out.find("\"exit_code\":2,") != std::string::npos) << run.out;
  }
}

TEST_F(KzmCommands, ListShowsTheScreensLinesAndTheCountsAsJsonAndChangesNothing) {
  const auto before = snapshot();
  const KzmRun text = kzm("list --log kzm.log");
  const KzmRun json = kzm("list --json");
  EXPECT_EQ(snapshot(), before);
  ASSERT_EQ(text.code, 0) << text.err;
  ASSERT_EQ(json.code, 0) << json.err;
  EXPECT_EQ(text.err, "");

  // The same lines as the screens' lists, without their trailing blanks.
  testing_support::ScopedEnv home("KZ_HOME", summary_.home.c_str());
  testing_support::ScopedDrives drives({{'A', summary_.drive_root}});
  maint::MaintenanceRecords records;
  ASSERT_TRUE(maint::load_configuration(records));
  records.message_boards.set_scan(store::scan_message_headers_read_only);
  records.file_boards.set_scan(store::scan_file_entries_read_only);
  records.message_boards.set_read_only(true);
  records.file_boards.set_read_only(true);
  ASSERT_EQ(records.message_boards.read_all_records(), store::kBoardCount);
  ASSERT_EQ(records.file_boards.read_all_records(), store::kBoardCount);
  records.message_boards.read_chain_file();
  records.file_boards.read_chain_file();
  std::vector<std::string> expected{utf8("メッセージボード")};
  auto add = [&](const std::vector<std::string>& screen_lines) {
    for (std::string line : screen_lines) {
      while (line.ends_with(' ')) line.pop_back();
      expected.push_back(utf8(line));
    }
  };
  add(maint::message_board_lines(records.message_boards));
  expected.push_back("");
  expected.push_back(utf8("ファイルボード"));
  add(maint::file_board_lines(records.file_boards));
  EXPECT_EQ(lines_of(text.out), expected);

  // The log line: time, command, exit code, summary, UTF-8 whatever the locale.
  const std::string log = read_host_file(tree_.path("kzm.log"));
  EXPECT_TRUE(std::regex_match(
      log,
      std::regex("time=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d command=list "
                 "exit_code=0 boards=0 arguments=\"--log kzm.log\" summary=\"" +
                 utf8("メッセージボード 5 個、ファイルボード 5 個") + "\"\n")))
      << log;

  // One object; every board with the count that kzgen wrote.
  ASSERT_EQ(lines_of(json.out).size(), 1u);
  EXPECT_TRUE(json.out.starts_with("{\"command\":\"list\",")) << json.out;
  EXPECT_NE(json.out.find("\"home\":\"A:\\\\BBS\",\"message_boards\":[{\"number\":0,"),
            std::string::npos)
      << json.out;
  const std::size_t files_at = json.out.find("\"file_boards\":");
  ASSERT_NE(files_at, std::string::npos);
  auto object_of = [&](bool file, int place) {
    const std::string start = store::format("{\"number\":%d,", place);
    const std::size_t at = file ? json.out.find(start, files_at) : json.out.find(start);
    if (at == std::string::npos || (!file && at > files_at)) return std::string();
    return json.out.substr(at, json.out.find('}', at) - at + 1);
  };
  for (const auto& board : summary_.message_boards) {
    if (!board.placed) continue;
    EXPECT_TRUE(object_of(false, board.place)
                    .ends_with(store::format(
                        "\"tree\":false,\"one_line\":%s,\"count\":%d,\"missing\":null}",
                        board.one_line ? "true" : "false", board.count)))
        << object_of(false, board.place);
  }
  for (const auto& board : summary_.file_boards) {
    if (!board.placed) continue;
    EXPECT_TRUE(object_of(true, board.place)
                    .ends_with(store::format("\"count\":%d,\"missing\":null}", board.entries)))
        << object_of(true, board.place);
  }
  for (int tree : summary_.message_trees)
    EXPECT_TRUE(object_of(false, tree)
                    .ends_with("\"tree\":true,\"one_line\":false,\"count\":null,\"missing\":null}"))
        << object_of(false, tree);
}

// A header file missing in its board's directory is a board without messages
// or files, as on the screens, and no file is created; a missing board
// directory, or a label that names none, is refused naming the header file.
TEST_F(KzmCommands, MissingHeaderFilesAndBoardDirectories) {
  const std::string a = summary_.drive_root;
  // Board 6's label becomes "A/B", which names no directory.
  std::string records = read_host_file(summary_.home + "/MBOARD.BIN");
  records.replace(6 * 128 + 33, 4, std::string("A/B\0", 4));
  std::ofstream(summary_.home + "/MBOARD.BIN", std::ios::binary) << records;
  struct Case {
    const char* what;
    std::function<void()> damage;
    const char* arguments;
    int code;
    const char* out_line;  // the last line of standard output, or ""
    const char* err_line;  // the start of the last line of standard error, or ""
  };
  const Case cases[] = {
      {"no MHEADER.DAT", [&] { fs::remove(a + "/MESS/MESS004/MHEADER.DAT"); },
       "prune MESS004 --remove 1", 0, "MESS004: メッセージは一つも登録されていません", ""},
      {"no FHEADER.DAT", [&] { fs::remove(a + "/FILE/FILE004/FHEADER.DAT"); }, "compact FILE004", 0,
       "", "KZM: ファイルは一つも登録されていません"},
      {"no FHEADER.DAT, dry run", [] {}, "compact FILE004 --dry-run", 0, "",
       "KZM: ファイルは一つも登録されていません"},
      {"no message board directory", [&] { fs::remove_all(a + "/MESS/MESS005"); },
       "prune MESS005 --remove 1", 3, "", "KZM: A:\\MESS\\MESS005 ("},
      {"no file board directory", [&] { fs::remove_all(a + "/FILE/FILE005"); }, "compact FILE005",
       3, "", "KZM: A:\\FILE\\FILE005 ("},
      {"a label that names no directory", [] {}, "prune 6 --remove 1", 3, "",
       "KZM: A:\\MESS\\A/B\\MHEADER.DAT がオープンできないので異常終了します"},
  };
  for (const Case& c : cases) {
    c.damage();
    const auto before = snapshot();
    const KzmRun run = kzm(c.arguments);
    EXPECT_EQ(run.code, c.code) << c.what << ": " << run.err;
    EXPECT_EQ(snapshot(), before) << c.what;
    const std::vector<std::string> out = lines_of(run.out), err = lines_of(run.err);
    if (*c.out_line) {
      EXPECT_EQ(out.empty() ? "" : out.back(), utf8(c.out_line)) << c.what;
    }
    if (*c.err_line) {
      EXPECT_TRUE(!err.empty() && err.back().starts_with(utf8(c.err_line))) << c.what << run.err;
    }
  }
}

TEST_F(KzmCommands, CheckEndsCleanDamagedOrUncheckedWithZeroOneOrThree) {
  const std::string headers = summary_.drive_root + "/MESS/MESS003/MHEADER.DAT";
  struct Case {
    const char* what;
    std::function<void()> damage;
    int code;
    const char* last_line;  // of standard output, or of standard error for 3
    const char* result;     // "result" of the JSON
  };
  const Case cases[] = {
      {"clean", [] {}, 0, "問題は見つかりませんでした", "clean"},
      // What maintenance tidies is no damage: a file that no entry owns.
      {"notices only",
       [&] { std::ofstream(summary_.drive_root + "/FILE/FILE003/FILE0099.BIN") << "old"; }, 0,
       "壊れているところはありません (整理できるもの 1 件)", "notices"},
      {"a cut header file", [&] { fs::resize_file(headers, fs::file_size(headers) + 10); }, 1,
       "1 件の問題が見つかりました (ほかに整理できるもの 1 件)", "damage"},
      {"no board records", [&] { fs::remove(summary_.home + "/MBOARD.BIN"); }, 3,
       "KZM: A:\\BBS\\MBOARD.BIN がオープンできません", "unchecked"},
  };
  for (const Case& c : cases) {
    c.damage();
    const auto before = snapshot();
    const KzmRun text = kzm("check");
    const KzmRun json = kzm("check --json");
    EXPECT_EQ(snapshot(), before) << c.what;
    EXPECT_EQ(text.code, c.code) << c.what << ": " << text.err;
    EXPECT_EQ(json.code, c.code) << c.what;
    const std::vector<std::string> lines = lines_of(c.code == 3 ? text.err : text.out);
    ASSERT_FALSE(lines.empty()) << c.what;
    EXPECT_EQ(lines.back(), utf8(c.last_line)) << c.what;
    EXPECT_EQ(lines_of(json.out).size(), 1u) << c.what;
    EXPECT_NE(json.out.find(store::format("\"result\":\"%s\",\"exit_code\":%d", c.result, c.code)),
              std::string::npos)
        << c.what << ": " << json.out;
    // --strict counts the notices too.
    if (std::string_view(c.what) == "notices only") {
      EXPECT_EQ(kzm("check --strict").code, 1);
    }
  }
}

TEST_F(KzmCommands, NamedBoardsAreCheckedAloneInTheirTree) {
  // Takes 10 bytes off the end, which leaves the last header record incomplete in MESS003 and no
  // damage in the boards checked first.
  fs::resize_file(summary_.drive_root + "/MESS/MESS003/MHEADER.DAT",
                  fs::file_size(summary_.drive_root + "/MESS/MESS003/MHEADER.DAT") - 10);
  // Labels in another case and numbers name boards of either tree.
  EXPECT_EQ(kzm("check mess004 file003").code, 0);
  // A bare 3 is not tied to one tree: it selects message board 3 and file board 3, hence one of
  // each in "checked", and the damaged message board among them gives 1.
  const KzmRun damaged = kzm("check 3 --json");
  EXPECT_EQ(damaged.code, 1);
  EXPECT_NE(damaged.out.find("\"checked\":{\"message_boards\":1,\"file_boards\":1,"),
            std::string::npos)
      << damaged.out;
}

TEST_F(KzmCommands, DryRunsChangeNothingAndForetellTheRun) {
  const auto before = snapshot();
  const KzmRun prune = kzm("prune MESS003 --remove 12 --dry-run --json");
  const KzmRun compact = kzm("compact --all --dry-run");
  const KzmRun nothing = kzm("prune MESS003 --keep 30");
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(nothing.code, 0);
  EXPECT_EQ(nothing.out, utf8("MESS003: 削除するメッセージはありません\n"));
  ASSERT_EQ(prune.code, 0) << prune.err;
  ASSERT_EQ(compact.code, 0) << compact.err;
  EXPECT_NE(prune.out.find("\"removed\":12,\"removed_first\":1,\"removed_last\":12,"),
            std::string::npos)
      << prune.out;

  // Every pointer that the dry run says moves is where it said after the
  // real run, and no other pointer of the board moved.
  const std::string users_before = read_host_file(summary_.home + "/ID.DAT");
  ASSERT_EQ(kzm("prune MESS003 --remove 12").code, 0);
  const std::string users_after = read_host_file(summary_.home + "/ID.DAT");
  auto pointer = [](const std::string& bytes, int user) {
    return store::read_pointer_of(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()) + user * 2048, 2048), 3);
  };
  std::map<int, std::pair<int, int>> foretold;
  static const std::regex change("\\{\"user\":([0-9]+),\"before\":([0-9]+),\"after\":([0-9]+)[,}]");
  for (std::sregex_iterator it(prune.out.begin(), prune.out.end(), change), end; it != end; ++it)
    foretold[std::stoi((*it)[1])] = {std::stoi((*it)[2]), std::stoi((*it)[3])};
  EXPECT_FALSE(foretold.empty());
  for (int user = 0; user < static_cast<int>(users_before.size() / 2048); ++user) {
    const auto said = foretold.find(user);
    const int was = pointer(users_before, user), is = pointer(users_after, user);
    if (said == foretold.end()) {
      EXPECT_EQ(is, was) << user;
    } else {
      EXPECT_EQ(was, said->second.first) << user;
      EXPECT_EQ(is, said->second.second) << user;
    }
  }
  // The first kept message is the new first one, its body at the cut.
  std::smatch first, cut;
  ASSERT_TRUE(std::regex_search(prune.out, first, std::regex("\"new_first_number\":([0-9]+)")));
  ASSERT_TRUE(std::regex_search(prune.out, cut, std::regex("\"cut_offset\":([0-9]+)")));
  const std::string old_texts = read_host_file(summary_.drive_root + "/MESS/MESS003/MTEXT.BAK");
  const std::string headers = read_host_file(summary_.drive_root + "/MESS/MESS003/MHEADER.DAT");
  ASSERT_GE(headers.size(), 256u);
  EXPECT_EQ(static_cast<std::uint8_t>(headers[1]) | static_cast<std::uint8_t>(headers[2]) << 8,
            std::stoi(first[1]));
  EXPECT_EQ(read_host_file(summary_.drive_root + "/MESS/MESS003/MTEXT.DAT"),
            old_texts.substr(std::stoul(cut[1])));
}

// A journal that cannot be trusted refuses the run that finds it, which
// keeps it aside, bytes and all, and changes nothing else; the next run then
// begins.
TEST_F(KzmCommands, AJournalThatCannotBeTrustedIsKeptAsideAndRefusesTheRun) {
  for (const char* arguments : {"prune MESS003 --remove 3", "compact FILE003", "compact --all"}) {
    std::ofstream(summary_.home + "/KZM.JNL", std::ios::binary) << "not a journal";
    auto before = snapshot();
    // A dry run only reads: it refuses and moves nothing.
    EXPECT_EQ(kzm(std::string(arguments) + " --dry-run").code, 3) << arguments;
    EXPECT_EQ(kzm("undo --dry-run").code, 3);
    EXPECT_EQ(snapshot(), before) << arguments;
    const KzmRun run = kzm(arguments);
    EXPECT_EQ(run.code, 3) << arguments;
    EXPECT_EQ(run.err, utf8("KZM: KZM.JNL が読めないので実行できません (KZM.BAD に移しました)\n"))
        << arguments;
    auto after = snapshot();
    EXPECT_EQ(read_host_file(summary_.home + "/KZM.BAD"), "not a journal");
    // The home's directory itself changed: it holds the other name now.
    for (auto* files : {&before, &after}) {
      files->erase(summary_.home);
      files->erase(summary_.home + "/KZM.BAD");  // an earlier one gives way
    }
    before.erase(summary_.home + "/KZM.JNL");
    EXPECT_EQ(after, before) << arguments;
  }
  EXPECT_EQ(kzm("compact FILE003").code, 0);
}

TEST_F(KzmCommands, AFileHeldOpenByAnotherProcessRefusesTheRunWithExitCodeThree) {
  std::ifstream held(summary_.drive_root + "/MESS/MESS003/MHEADER.DAT");
  ASSERT_TRUE(held.is_open());
  const auto before = snapshot();
  const KzmRun run = kzm("prune MESS003 --remove 3 --json");
  EXPECT_EQ(run.code, 3) << run.err;
  EXPECT_NE(run.err.find("MHEADER.DAT"), std::string::npos) << run.err;
  EXPECT_TRUE(run.out.starts_with("{\"command\":\"prune\"")) << run.out;
  EXPECT_NE(run.out.find("\"exit_code\":3,"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"result\":\"refused\""), std::string::npos) << run.out;
  EXPECT_EQ(snapshot(), before);
}

TEST_F(KzmCommands, ALockedHomeIsRefusedWithExitCodeThree) {
  auto lock = platform::lock_home(summary_.home);
  ASSERT_TRUE(std::holds_alternative<platform::HomeLock>(lock));
  for (const char* arguments : {"list", "check --json"}) {
    const KzmRun run = kzm(arguments);
    EXPECT_EQ(run.code, 3) << arguments;
    // The JSON form says the same as standard error.
    if (std::string_view(arguments) == "list")
      EXPECT_EQ(run.out, "");
    else
      EXPECT_NE(run.out.find("\"messages\":[{\"code\":\"home_in_use\",\"args\":[\"A:\\\\BBS\""),
                std::string::npos)
          << run.out;
    EXPECT_TRUE(run.err.starts_with("KZM: A:\\BBS ") &&
                run.err.find(utf8("使用中")) != std::string::npos)
        << arguments << ": " << run.err;
  }
}

}  // namespace
