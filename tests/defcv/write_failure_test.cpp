// A conversion whose write fails at any step (a write, the commit of the new
// file, the rename over the old one, the commit of the directory) ends with
// its message, never after "Complete convert", and leaves the old file byte
// for byte: converted in-process with the file layer's fault hook.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "defcv/converter.h"
#include "platform/fault_injection.h"
#include "support/temp_tree.h"

namespace {

using platform::fault_injection::Countdown;
using platform::fault_injection::Operation;
using testing_support::read_fixture;
using testing_support::ScopedCurrentDirectory;
using testing_support::ScopedEnv;
using testing_support::TempTree;

TEST(DefcvWriteFailure, EveryFailedStepKeepsTheOldFile) {
  struct Conversion {
    std::vector<std::string> arguments;
    std::vector<std::pair<const char*, const char*>> inputs;  // file, fixture
    const char* output;
  };
  const std::vector<Conversion> conversions = {
      {{"-c", "s"}, {{"KZ.DEF", "varied_KZ.DEF"}}, "KZ.BIN"},
      {{"-c", "-t", "s"}, {{"KZ.BIN", "varied_KZ.BIN"}}, "KZ.DEF"},
      {{"-c", "c"}, {{"CHANNEL.DEF", "channel_varied.DEF"}}, "CHANNEL.BIN"},
      {{"-c", "-t", "c"}, {{"CHANNEL.BIN", "channel_varied.BIN"}}, "CHANNEL.DEF"},
      {{"-c", "m"}, {{"MESS.DEF", "mess_tree.DEF"}}, "MBOARD.BIN"},
      {{"-c", "-t", "m"},
       {{"MBOARD.BIN", "mess_MBOARD.BIN"}, {"MCHAIN.BIN", "mess_MCHAIN.BIN"}},
       "MESS.DEF"},
  };
  for (const Conversion& conversion : conversions) {
    for (Operation step :
         {Operation::write, Operation::commit, Operation::replace, Operation::commit_directory}) {
      SCOPED_TRACE(std::string(conversion.output) + " " + std::to_string(static_cast<int>(step)));
      TempTree tree;
      ScopedEnv home("KZ_HOME", tree.root().c_str());
      ScopedEnv no_drive_a("KZ_DRIVE_A", nullptr);
      ScopedCurrentDirectory here(tree.root());
      for (const auto& [file, fixture] : conversion.inputs)
        tree.write_file(file, read_fixture(fixture));
      tree.write_file(conversion.output, "old bytes");
      std::string printed;
      int code = 0;
      {
        Countdown fail(step, 1);
        code = defcv::run_converter(conversion.arguments,
                                    [&](std::string_view text) { printed += text; });
        EXPECT_TRUE(fail.fired());
      }
      EXPECT_EQ(code, 255);
      EXPECT_TRUE(
          printed.ends_with(std::string(conversion.output) + " が書けません。異常終了します。"))
          << printed;
      EXPECT_EQ(printed.find("Complete convert"), std::string::npos) << printed;
      EXPECT_EQ(tree.read_file(conversion.output), "old bytes");
      std::size_t files = 0;
      for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(tree.root()))
        ++files;
      EXPECT_EQ(files, conversion.inputs.size() + 1);  // no scratch file left
    }
  }
}

}  // namespace
