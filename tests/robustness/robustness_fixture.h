// The fixture of the bad-input tables: the fuzz targets' scratch drive tree
// (home A:\BBS, board areas A:\MESS and A:\FILE, a file no operation owns),
// entered for the test and left afterwards with the environment and the
// current directory as they were, plus small builders of the binary files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "defcv/converter.h"
#include "fuzz/support/fuzz_support.h"
#include "support/temp_tree.h"

namespace robustness {

struct DefcvRun {
  int exit_code = -1;
  std::string output;
};

class Robustness : public ::testing::Test {
 protected:
  // The paths that changed outside the `owned` ones since the snapshot taken
  // by the last call of remember().
  std::vector<std::string> changes_outside(const std::vector<std::string>& owned) const {
    return workspace_.changes_outside(before_, owned);
  }
  void remember() { before_ = workspace_.snapshot(); }

  // KZDEFCV in-process, in the home directory.
  static DefcvRun defcv(const std::vector<std::string>& arguments) {
    DefcvRun run;
    run.exit_code =
        defcv::run_converter(arguments, [&run](std::string_view text) { run.output += text; });
    return run;
  }

  const kz_fuzz::Workspace& workspace() const { return workspace_; }

 private:
  testing_support::ScopedDrives drives_{std::vector<std::pair<char, std::string>>{}};
  testing_support::ScopedEnv home_{"KZ_HOME", nullptr};
  testing_support::ScopedCurrentDirectory here_{std::filesystem::current_path().string()};
  kz_fuzz::Workspace& workspace_ = kz_fuzz::Workspace::enter();
  kz_fuzz::Snapshot before_;
};

// Little-endian pieces of the binary files.
inline void put16(std::string& bytes, std::size_t offset, int value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}
inline void put32(std::string& bytes, std::size_t offset, std::int64_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}
inline std::string words(std::initializer_list<int> values) {
  std::string bytes(values.size() * 2, '\0');
  std::size_t at = 0;
  for (int value : values) put16(bytes, 2 * at++, value);
  return bytes;
}
// Bytes that no program wrote: a fixed pseudo-random pattern.
inline std::string garbage(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t state = 0x9E3779B9u;
  for (char& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

}  // namespace robustness
