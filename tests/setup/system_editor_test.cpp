// The system settings editor as a whole: entering with and without KZ.BIN,
// leaving with the two questions, and a save that fails.
#include "setup/system_editor.h"

#include <filesystem>

#include "platform/fault_injection.h"
#include "setup_fixture.h"

namespace setup_testing {
namespace {

using testing_support::read_fixture;

class SystemEditorTest : public SetupTest {
 protected:
  void run_editor() {
    run([this] {
      setup::SystemEditor editor(*toolkit_, system_);
      editor.prepare();
      editor.run();
    });
  }
  store::SystemRecord system_;
};

TEST_F(SystemEditorTest, MissingFileIsAnnouncedAndSavedAsTheFreshRecord) {
  mark("error");
  keys("[RET]");
  mark("menu");
  keys("[ESC]");
  mark("save?");
  keys("Y");
  run_editor();

  EXPECT_TRUE(screen_at("error").shows("システム設定ファイル KZ.BIN が無いので、新しく作ります"))
      << screen_at("error").utf8();
  const Snapshot& menu = screen_at("menu");
  EXPECT_EQ(menu.row(4, 6, 17), "+- システム "_sjis) << menu.utf8();
  EXPECT_EQ(menu.row(5, 7, 32), "ネット名／ＩＤ／パスワード"_sjis);
  EXPECT_EQ(menu.row(16, 7, 26), "画面                "_sjis);
  EXPECT_TRUE(screen_at("save?").shows(" セーブしていいですか (y/n) "));
  EXPECT_EQ(read_home_file("KZ.BIN"), read_fixture("fresh_KZ.BIN"));
}

TEST_F(SystemEditorTest, NoToBothQuestionsStaysAndThenLeavesWithoutWriting) {
  const std::string original = read_fixture("varied_KZ.BIN");
  write_home_file("KZ.BIN", original);
  keys("[DOWN] [DOWN] [DOWN] [DOWN] [DOWN] [DOWN] [DOWN] [RET] [RET] [ESC]");  // log: flip one
  keys("[ESC] N");
  mark("exit?");
  keys("N");
  mark("back");
  keys("[ESC] N Y");
  run_editor();

  EXPECT_TRUE(screen_at("exit?").shows(" 終了していいですか (y/n) "));
  EXPECT_TRUE(screen_at("back").shows("ＩＤデータデフォルト")) << screen_at("back").utf8();
  EXPECT_EQ(read_home_file("KZ.BIN"), original);
  const bool edited = system_.systemlog;

  // The edit stays in memory; the next visit reads the file again.
  keys("[ESC] N Y");
  run_editor();
  EXPECT_NE(system_.systemlog, edited);
}

// The personal data directory is filled on every visit when the file left it
// empty.
TEST_F(SystemEditorTest, EmptyPersonalDataDirectoryIsFilledOnEntry) {
  std::string image = read_fixture("fresh_KZ.BIN");
  std::fill(image.begin() + 917, image.begin() + 917 + 69, '\0');
  write_home_file("KZ.BIN", image);
  keys("[ESC] Y");
  run_editor();
  EXPECT_EQ(read_home_file("KZ.BIN"), read_fixture("fresh_KZ.BIN"));
}

// A save that fails says so and returns to the menu, so that nothing is lost
// without the operator knowing.
TEST_F(SystemEditorTest, FailedSaveShowsAnErrorAndStaysInTheEditor) {
  std::filesystem::create_directory(home_file("KZ.BIN"));  // never replaced
  keys("[RET] [ESC] Y");
  mark("failed");
  keys("[RET]");
  mark("menu");
  keys("[ESC] N Y");
  run_editor();
  EXPECT_TRUE(screen_at("failed").shows("KZ.BIN は通常のファイルではないので書き換えません"))
      << screen_at("failed").utf8();
  EXPECT_TRUE(screen_at("menu").shows("ネット名／ＩＤ／パスワード"));
}

// A save that fails at any step of its write keeps the old file byte for byte
// and says so, as any failed save does.
TEST_F(SystemEditorTest, SaveFailingAtAnyStepKeepsTheOldFile) {
  using platform::fault_injection::Operation;
  const std::string original = read_fixture("varied_KZ.BIN");
  for (Operation step :
       {Operation::write, Operation::commit, Operation::replace, Operation::commit_directory}) {
    const std::string failed = "failed " + std::to_string(static_cast<int>(step));
    SCOPED_TRACE(failed);
    write_home_file("KZ.BIN", original);
    keys("[DOWN] [DOWN] [DOWN] [DOWN] [DOWN] [DOWN] [DOWN] [RET] [RET] [ESC]");  // log: flip one
    keys("[ESC] Y");
    mark(failed);
    keys("[RET] [ESC] N Y");
    {
      platform::fault_injection::Countdown fail(step, 1);
      run_editor();
      EXPECT_TRUE(fail.fired());
    }
    EXPECT_TRUE(screen_at(failed).shows("KZ.BIN が書けません")) << screen_at(failed).utf8();
    EXPECT_EQ(read_home_file("KZ.BIN"), original);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home_file("")),
                            std::filesystem::directory_iterator()),
              1);
  }
}

}  // namespace
}  // namespace setup_testing
