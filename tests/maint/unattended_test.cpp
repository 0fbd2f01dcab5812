// KZM's commands as cron runs them: a bare environment (env -i, a minimal
// PATH, no LANG, no terminal), each run on a fresh copy of one small kzgen
// home. What is missing is never "nothing to do"; every command answers with
// the same JSON envelope; readers share the home, writers have it alone, and
// --wait waits for it; a signal lets the command end in order.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include "maint/kzm_process.h"
#include "platform/encoding.h"
#include "platform/home_lock.h"
#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_host_file;

struct Outcome {
  int code = -1;
  std::string out, err;
};

class Unattended : public ::testing::Test {
 protected:
  void SetUp() override {
    generated_ = testing_support::small_home(tree_.path("generated"));
    root_ = tree_.path("A");
    fs::copy(generated_.drive_root, root_, fs::copy_options::recursive);
  }

  // KZM with exactly these variables (and PATH=/usr/bin:/bin), standard
  // input closed; `meanwhile` runs in the test while KZM does, given its pid.
  Outcome kzm(const std::vector<std::string>& words, std::vector<std::string> variables,
              const std::function<void(pid_t)>& meanwhile = {}) const {
    variables.push_back("PATH=/usr/bin:/bin");
    std::vector<std::string> argv{KZM_PATH};
    argv.insert(argv.end(), words.begin(), words.end());
    const std::string out = tree_.path("stdout"), err = tree_.path("stderr");
    const pid_t child = fork();
    if (child == 0) {
      if (chdir(tree_.root().c_str()) != 0) _exit(126);
      std::vector<char*> args, env;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      for (const std::string& v : variables) env.push_back(const_cast<char*>(v.c_str()));
      args.push_back(nullptr);
      env.push_back(nullptr);
      close(STDIN_FILENO);
      if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(126);
      setsid();
      execve(args[0], args.data(), env.data());
      _exit(127);
    }
    if (meanwhile) meanwhile(child);
    Outcome run;
    int status = 0;
    for (int waited = 0; waited < 600; ++waited) {
      if (waitpid(child, &status, WNOHANG) == child) {
        run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        break;
      }
      usleep(static_cast<useconds_t>(100) * 1000);
    }
    if (run.code == -1) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
    }
    run.out = read_host_file(out);
    run.err = read_host_file(err);
    return run;
  }

  // The variables of a run on the copy, as a crontab sets them.
  std::vector<std::string> home_variables() const {
    return {"KZ_HOME=" + root_ + "/BBS", "KZ_DRIVE_A=" + root_};
  }

  testing_support::TempTree tree_;
  kzgen::HomeSummary generated_;
  std::string root_;
};

std::string utf8(std::string_view sjis) {
  return platform::sjis_to_utf8(sjis);
}

TEST_F(Unattended, WhatIsMissingIsNamedAndRefused) {
  struct Case {
    const char* what;
    std::function<void(const std::string& root)> change;
    std::vector<std::string> words;
    bool unmapped;     // without KZ_DRIVE_A
    const char* home;  // KZ_HOME below the drive, or nullptr for BBS
    int code;
    std::vector<std::string> said;  // on standard error, UTF-8
  };
  const Case cases[] = {
      {"unmapped drive",
       {},
       {"prune", "MESS003", "--keep", "5"},
       true,
       nullptr,
       3,
       {"A:\\MESS\\MESS003 (/MESS/MESS003)", "KZ_DRIVE_A"}},
      {"missing board directory",
       [](const std::string& root) { fs::remove_all(root + "/MESS/MESS003"); },
       {"prune", "MESS003", "--keep", "5"},
       false,
       nullptr,
       3,
       {"A:\\MESS\\MESS003 (" + root_ + "/MESS/MESS003)", utf8("がありません")}},
      {"wrong KZ_HOME", {}, {"list"}, false, "NOPE", 3, {root_ + "/NOPE"}},
      {"home without KZ.BIN",
       [](const std::string& root) { fs::create_directory(root + "/EMPTY"); },
       {"check"},
       false,
       "EMPTY",
       3,
       {}},
      {"home without KZ.BIN, board command",
       [](const std::string& root) { fs::create_directory(root + "/EMPTY"); },
       {"compact", "--all"},
       false,
       "EMPTY",
       3,
       {"A:\\EMPTY\\KZ.BIN (" + root_ + "/EMPTY/KZ.BIN)"}},
      {"list marks a board without its directory",
       [](const std::string& root) { fs::remove_all(root + "/MESS/MESS006"); },
       {"list"},
       false,
       nullptr,
       1,
       {"A:\\MESS\\MESS006"}},
      {"a refused board among good ones",
       [](const std::string& root) { fs::remove_all(root + "/FILE/FILE005"); },
       {"compact", "--all"},
       false,
       nullptr,
       3,
       {"A:\\FILE\\FILE005"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_);
    fs::copy(generated_.drive_root, root_, fs::copy_options::recursive);
    if (c.change) c.change(root_);
    const std::string before = read_host_file(root_ + "/FILE/FILE003/FHEADER.DAT");
    std::vector<std::string> variables{"KZ_HOME=" + root_ + "/" + (c.home ? c.home : "BBS")};
    if (!c.unmapped) variables.push_back("KZ_DRIVE_A=" + root_);
    const Outcome run = kzm(c.words, variables);
    EXPECT_EQ(run.code, c.code) << run.err;
    EXPECT_FALSE(run.err.empty());
    for (const std::string& text : c.said)
      EXPECT_NE(run.err.find(text), std::string::npos) << run.err;
    // Without LANG the words are UTF-8 all the same.
    EXPECT_TRUE(run.err.find("KZM: ") == 0 && platform::is_utf8_text(run.err + utf8("。")))
        << run.err;
    if (c.words[0] == "compact" && c.code == 3 && !c.home) {
      EXPECT_TRUE(read_host_file(root_ + "/FILE/FILE003/FHEADER.DAT") != before)
          << "the good boards are compacted";
    }
  }
  // A file that another process holds open refuses the run, naming it.
  testing_support::FileHolder holder(root_ + "/MESS/MESS003/MHEADER.DAT");
  const Outcome held = kzm({"prune", "MESS003", "--keep", "5"}, home_variables());
  EXPECT_EQ(held.code, 3);
  EXPECT_NE(held.err.find("MHEADER.DAT"), std::string::npos) << held.err;
}

TEST_F(Unattended, EveryCommandAnswersWithTheSameEnvelope) {
  const std::string time = "\"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d\"";
  const std::string message =
      "\\{\"code\":\"[a-z_]+\",\"args\":\\[(\"[^\"]*\"(,\"[^\"]*\")*)?\\],\"text\":\"[^\"]*\"\\}";
  const std::regex envelope(
      "\\{\"command\":\"[a-z]*\",\"version\":\"[0-9.]+\",\"exit_code\":(\\d+),"
      "\"started\":" +
      time + ",\"finished\":" + time + ",\"dry_run\":(true|false),\"messages\":\\[(" + message +
      "(," + message + ")*)?\\],\"boards\":\\[.*\\}\n");
  const std::vector<std::vector<std::string>> commands = {
      {"list"},
      {"check"},
      {"check", "MESS003"},
      {"prune", "MESS003", "--keep", "5", "--dry-run"},
      {"prune", "MESS003", "--keep", "5"},
      {"prune", "MESS003", "--keep", "50"},
      {"compact", "--all", "--dry-run"},
      {"compact", "FILE003"},
      {"undo", "--dry-run"},
      {"undo"},
      {"undo"},
      {"prune", "NOPE", "--keep", "1"},
      {"frob"},
  };
  for (std::vector<std::string> words : commands) {
    words.push_back("--json");
    const Outcome run = kzm(words, home_variables());
    SCOPED_TRACE(words[0] + (words.size() > 2 ? " " + words[1] : ""));
    std::smatch match;
    ASSERT_TRUE(std::regex_match(run.out, match, envelope)) << run.out;
    EXPECT_EQ(std::stoi(match[1]), run.code);
    if (words[0] != "frob") {
      EXPECT_TRUE(run.out.starts_with("{\"command\":\"" + words[0] + "\""));
    }
  }
}

TEST_F(Unattended, ReadersShareTheHomeAndWritersWaitOrAreRefused) {
  using platform::LockMode;
  struct Case {
    const char* what;
    LockMode held;
    std::vector<std::string> words;
    int release_after_ms;  // -1: held to the end
    int code;
  };
  const Case cases[] = {
      {"reader beside reader", LockMode::shared, {"list"}, -1, 0},
      {"check beside reader", LockMode::shared, {"check", "MESS003"}, -1, 0},
      {"dry run beside reader",
       LockMode::shared,
       {"prune", "MESS003", "--keep", "5", "--dry-run"},
       -1,
       0},
      {"writer beside reader", LockMode::shared, {"prune", "MESS003", "--keep", "5"}, -1, 3},
      {"reader beside writer", LockMode::exclusive, {"list"}, -1, 3},
      {"writer waits",
       LockMode::shared,
       {"prune", "MESS003", "--keep", "5", "--wait", "20"},
       500,
       0},
      {"reader waits", LockMode::exclusive, {"check", "MESS003", "--wait", "20"}, 1500, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto lock = std::make_unique<platform::HomeLock>(
        std::move(std::get<platform::HomeLock>(platform::lock_home(root_ + "/BBS", c.held))));
    const Outcome run = kzm(c.words, home_variables(), [&](pid_t) {
      if (c.release_after_ms < 0) return;
      usleep(static_cast<useconds_t>(c.release_after_ms) * 1000);
      lock.reset();
    });
    EXPECT_EQ(run.code, c.code) << run.err;
    // A refusal names the holder: this test program.
    if (c.code == 3) {
      EXPECT_NE(run.err.find("maint_tests"), std::string::npos) << run.err;
    }
  }
  // A SIGTERM while a command waits ends it in order: a line, a log line, 143.
  auto lock = platform::lock_home(root_ + "/BBS", LockMode::exclusive);
  const Outcome run =
      kzm({"list", "--wait", "30", "--log", "kzm.log"}, home_variables(), [](pid_t pid) {
        usleep(static_cast<useconds_t>(300) * 1000);
        kill(pid, SIGTERM);
      });
  EXPECT_EQ(run.code, 143);
  EXPECT_NE(run.err.find("SIGTERM"), std::string::npos) << run.err;
  EXPECT_NE(read_host_file(tree_.path("kzm.log")).find(" exit_code=143 "), std::string::npos);
}

// compact --leftovers removes the numbered files that no entry names, and
// undo gives them back with the rest of the run.
TEST_F(Unattended, LeftoversGoWithTheCompactionAndComeBackWithItsUndo) {
  const std::string leftover = root_ + "/FILE/FILE003/FILE0099.BIN";
  std::ofstream(leftover) << "old";
  const auto before = testing_support::drive_files(root_);
  EXPECT_EQ(kzm({"check", "FILE003", "--strict"}, home_variables()).code, 1);
  const Outcome dry = kzm({"compact", "FILE003", "--leftovers", "--dry-run"}, home_variables());
  EXPECT_EQ(dry.code, 0);
  EXPECT_TRUE(fs::exists(leftover));
  const Outcome run = kzm({"compact", "FILE003", "--leftovers", "--json"}, home_variables());
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("\"leftovers\":[\"A:\\\\FILE\\\\FILE003\\\\FILE0099.BIN\"]"),
            std::string::npos)
      << run.out;
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_EQ(kzm({"check", "FILE003", "--strict"}, home_variables()).code, 0);
  EXPECT_EQ(kzm({"undo"}, home_variables()).code, 0);
  EXPECT_EQ(testing_support::drive_files(root_), before);
}

}  // namespace
