#include "fuzz/support/conversion_round.h"

#include <string>

#include "defcv/converter.h"
#include "fuzz/support/fuzz_support.h"
#include "fuzz/support/system_round.h"
#include "platform/encoding.h"

namespace kz_fuzz {

namespace {

int run(const std::vector<std::string>& arguments) {
  int code = defcv::run_converter(arguments, print_sink);
  KZ_FUZZ_CHECK(code == defcv::kExitNormal || code == defcv::kExitFatal);
  return code;
}

std::string binaries_of(const Workspace& workspace, const ConversionMode& mode) {
  std::string bytes;
  for (const char* name : mode.binaries) bytes += workspace.read(std::string("a/BBS/") + name);
  return bytes;
}

bool any_binary_exists(const Workspace& workspace, const ConversionMode& mode) {
  for (const char* name : mode.binaries)
    if (workspace.exists(std::string("a/BBS/") + name)) return true;
  return false;
}

}  // namespace

void convert_definition(const std::uint8_t* data, std::size_t size, const ConversionMode& mode,
                        Round round) {
  auto& workspace = Workspace::enter();
  workspace.write(std::string("a/BBS/") + mode.definition, as_text(data, size));
  const Snapshot before = workspace.snapshot();

  int code = run({"-c", mode.word});
  workspace.expect_changes_only_in(before, {"a/BBS/"});
  if (code != defcv::kExitNormal) {
    // A conversion that ended in an error wrote nothing.
    KZ_FUZZ_CHECK(!any_binary_exists(workspace, mode));
    return;
  }
  KZ_FUZZ_CHECK(run({"-c", "-t", mode.word}) == defcv::kExitNormal);
  // Built by clang, the programs' own texts are UTF-8: a file that -t writes
  // from values that are UTF-8 too is a UTF-8 file, which -b refuses unless
  // -u is given. The GCC build writes Shift-JIS, and no such file exists.
  if (platform::is_utf8_text(workspace.read(std::string("a/BBS/") + mode.definition))) return;
  code = run({"-c", "-b", mode.word});
  if (round == Round::once) return;
  KZ_FUZZ_CHECK(code == defcv::kExitNormal);
  std::string second = binaries_of(workspace, mode);
  KZ_FUZZ_CHECK(run({"-c", "-t", mode.word}) == defcv::kExitNormal);
  KZ_FUZZ_CHECK(run({"-c", "-b", mode.word}) == defcv::kExitNormal);
  KZ_FUZZ_CHECK(same_system_settings(binaries_of(workspace, mode), second));
}

const ConversionMode kSystemMode{"s", "KZ.DEF", {"KZ.BIN"}};
const ConversionMode kChannelMode{"c", "CHANNEL.DEF", {"CHANNEL.BIN"}};
const ConversionMode kMessageBoardMode{"m", "MESS.DEF", {"MBOARD.BIN", "MCHAIN.BIN"}};
const ConversionMode kFileBoardMode{"f", "FILE.DEF", {"FBOARD.BIN", "FCHAIN.BIN"}};

}  // namespace kz_fuzz
