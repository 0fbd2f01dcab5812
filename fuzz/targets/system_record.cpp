// KZ.BIN as any file may hold it: the record loads exactly when the file has
// its 2048 bytes, converts to KZ.DEF, and what converts back from that text
// keeps its settings through further rounds (system_round.h).
#include "store/system_record.h"

#include <string>
#include <vector>

#include "defcv/converter.h"
#include "fuzz/support/fuzz_support.h"
#include "fuzz/support/system_round.h"
#include "platform/encoding.h"

namespace {

int run(const std::vector<std::string>& arguments) {
  int code = defcv::run_converter(arguments, kz_fuzz::print_sink);
  KZ_FUZZ_CHECK(code == defcv::kExitNormal || code == defcv::kExitFatal);
  return code;
}

}  // namespace

KZ_FUZZ_TARGET(system_record) {
  auto& workspace = kz_fuzz::Workspace::enter();
  workspace.write("a/BBS/KZ.BIN", kz_fuzz::as_text(data, size));
  const kz_fuzz::Snapshot before = workspace.snapshot();

  store::SystemRecord record;
  const bool whole = size >= store::kSystemRecordSize;
  KZ_FUZZ_CHECK(record.load() == (whole ? 0 : -1));
  for (const auto* field : {&record.dir_help, &record.dir_prof, &record.dir_text, &record.dir_mail,
                            &record.dir_bint, &record.dir_pdat})
    KZ_FUZZ_CHECK(field->view().size() <= store::DirectoryText::width);

  int code = run({"-c", "-t", "s"});
  KZ_FUZZ_CHECK(code == (whole ? defcv::kExitNormal : defcv::kExitFatal));
  workspace.expect_changes_only_in(before, {"a/BBS/KZ.DEF"});
  if (!whole) return;
  // Text fields of a damaged record may hold line ends and quotes that no
  // definition line can carry; such a text need not convert back.
  if (run({"-c", "-b", "s"}) != defcv::kExitNormal) return;
  const std::string second = workspace.read("a/BBS/KZ.BIN");
  KZ_FUZZ_CHECK(run({"-c", "-t", "s"}) == defcv::kExitNormal);
  // The fuzzing compiler keeps the programs' own texts in UTF-8 (it has no
  // code page 932): once the damaged fields are gone, the whole definition
  // file may be valid UTF-8, which the converter rightly refuses without -u.
  if (platform::is_utf8_text(workspace.read("a/BBS/KZ.DEF"))) return;
  KZ_FUZZ_CHECK(run({"-c", "-b", "s"}) == defcv::kExitNormal);
  KZ_FUZZ_CHECK(kz_fuzz::same_system_settings(workspace.read("a/BBS/KZ.BIN"), second));
}
