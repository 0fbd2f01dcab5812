// Every fuzz target once more, in the ordinary build, on its committed seeds
// and on the inputs kept from the faults the fuzzers found: a fault that comes
// back fails here even where no fuzzer runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_host_file;

std::vector<fs::path> inputs_of(const std::string& target) {
  std::vector<fs::path> inputs;
  for (const char* kind : {"seeds", "regressions"}) {
    fs::path directory = fs::path(KZ_FUZZ_DIR) / kind / target;
    if (!fs::is_directory(directory)) continue;
    for (const auto& entry : fs::directory_iterator(directory))
      if (entry.is_regular_file()) inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

TEST(FuzzReplay, EveryTargetRunsCleanOnItsSeedsAndKeptInputs) {
  testing_support::ScopedDrives drives({});
  testing_support::ScopedEnv home("KZ_HOME", nullptr);
  testing_support::ScopedCurrentDirectory here(fs::current_path().string());
  ASSERT_FALSE(kz_fuzz::targets().empty());
  for (const kz_fuzz::Target& target : kz_fuzz::targets()) {
    const std::vector<fs::path> inputs = inputs_of(target.name);
    EXPECT_FALSE(inputs.empty()) << target.name << " has no seeds";
    for (const fs::path& input : inputs) {
      const std::string bytes = read_host_file(input.string());
      kz_fuzz::set_current_input(input.string());
      target.function(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
  }
  kz_fuzz::set_current_input("");
}

}  // namespace
