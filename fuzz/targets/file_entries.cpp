// A file board's FHEADER.DAT and an alias list as any file may hold them:
// entries load (following an alias one step) and write back unchanged, the
// alias list reader hands out bounded non-empty lines, removing an alias line
// takes exactly the equal lines out and leaves no scratch file, and nothing
// but the two boards' own files changes.
//
// Input: FHEADER.DAT of board 1 (FILE001), kz_fuzz::kFileSeparator,
// FILE0001.ALS of its entry 1, the separator, FHEADER.DAT of board 2.
#include <memory>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "store/board_file.h"
#include "store/file_board_store.h"

namespace {

constexpr std::size_t kMaxLine = 79;

std::vector<std::string> alias_lines(const std::string& dos_path) {
  std::vector<std::string> lines;
  auto reader = store::AliasListReader::open(dos_path);
  if (!reader) return lines;
  std::string line;
  while (reader->next(line)) {
    KZ_FUZZ_CHECK(!line.empty() && line.size() <= kMaxLine);
    KZ_FUZZ_CHECK(line.find('\n') == std::string::npos);
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

KZ_FUZZ_TARGET(file_entries) {
  auto& workspace = kz_fuzz::Workspace::enter();
  const auto parts = kz_fuzz::split_files(kz_fuzz::as_text(data, size), 3);
  workspace.write("a/FILE/FILE001/FHEADER.DAT", parts[0]);
  workspace.write("a/FILE/FILE001/FILE0001.ALS", parts[1]);
  workspace.write("a/FILE/FILE002/FHEADER.DAT", parts[2]);
  const kz_fuzz::Snapshot before = workspace.snapshot();

  auto boards = std::make_unique<store::FileBoardTree>();
  store::scan_file_entries((*boards)[1]);
  const int count = (*boards)[1].file_count;
  KZ_FUZZ_CHECK(count == static_cast<int>(parts[0].size() / store::kFileEntrySize));

  {
    store::EntryHandle handle(*boards);
    for (int n = 1; n <= std::min(count, 40); ++n) {
      if (handle.load(1, n, true) != 0) {
        // Only an alias standing for an entry that cannot be read fails.
        KZ_FUZZ_CHECK(!handle.holds_stream());
        KZ_FUZZ_CHECK(handle.write() == -1);
        continue;
      }
      KZ_FUZZ_CHECK(handle.reached_from_board() == 1 && handle.reached_from_number() == n);
      KZ_FUZZ_CHECK(handle.holds_stream() && store::is_board_number(handle.board()));
      KZ_FUZZ_CHECK(handle.write() == 0);
      KZ_FUZZ_CHECK(handle.entry().file_name.view().size() <= 12);
    }
    store::EntryHandle past(*boards);
    KZ_FUZZ_CHECK(past.load(1, count + 1, false) == -1);
    KZ_FUZZ_CHECK(past.load(1, 0, false) == -1);
    KZ_FUZZ_CHECK(past.load(0, 1, false) == -1);
    KZ_FUZZ_CHECK(past.load(256, 1, false) == -1);
  }
  for (int b = 0; b < store::kBoardCount; ++b)
    KZ_FUZZ_CHECK((*boards)[b].header_stream.use_count() == 0);
  // Entries written back as they were read leave the header files as they were.
  KZ_FUZZ_CHECK(workspace.read("a/FILE/FILE001/FHEADER.DAT") == parts[0]);
  KZ_FUZZ_CHECK(workspace.read("a/FILE/FILE002/FHEADER.DAT") == parts[2]);

  store::EntryHandle target(*boards);
  target.set_identity(1, 1);
  const std::string list = target.alias_list_path();
  const std::vector<std::string> lines = alias_lines(list);
  // The alias the seeds list: entry 7 of board 2, "FILE002  7   ".
  store::EntryHandle alias(*boards);
  alias.set_identity(2, 7);
  std::vector<std::string> expected;
  for (const std::string& line : lines)
    if (line != alias.alias_line()) expected.push_back(line);
  KZ_FUZZ_CHECK(store::remove_alias_line(target, alias) == 0);
  KZ_FUZZ_CHECK(alias_lines(list) == expected);
  KZ_FUZZ_CHECK(!workspace.exists("a/FILE/FILE001/FILE0001.$$$"));
  KZ_FUZZ_CHECK(store::add_alias_line(target, alias) == 0);
  const std::vector<std::string> added = alias_lines(list);
  KZ_FUZZ_CHECK(!added.empty() && added.back() == alias.alias_line());
  workspace.expect_changes_only_in(before, {"a/FILE/"});
}
