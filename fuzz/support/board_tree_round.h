// A board tree of either kind loaded from a record file, a chain file and a
// header file that any program may have left: whatever they hold, the load
// keeps every children list within 0-255, without repeats or self-references,
// and when the records were all there, a save and a load give the same tree
// and the same chain file again. KZDEFCV -t writes the same tree as a definition
// file. Only the home files and the board directories change.
//
// Input: the record file, kz_fuzz::kFileSeparator, the chain file, the
// separator, and the header file put in the directories of the labels TOP and
// MESS001 / FILE001.
#pragma once

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "defcv/converter.h"
#include "fuzz/support/fuzz_support.h"
#include "store/board_file.h"
#include "store/board_message.h"
#include "store/board_tree.h"

namespace kz_fuzz {

struct BoardTreeFiles {
  const char* mode_word;  // KZDEFCV's mode
  const char* area;       // "MESS" or "FILE"
  const char* header_file;
  const char* board_one_label;
};

template <class Tree>
void check_children(const Tree& tree) {
  for (int t = 0; t < store::kBoardCount; ++t) {
    const auto& children = tree[t].children;
    KZ_FUZZ_CHECK(children.empty() || tree[t].is_tree);
    std::set<int> seen;
    for (int c : children) {
      KZ_FUZZ_CHECK(store::is_board_number(c) && c != t);
      KZ_FUZZ_CHECK(seen.insert(c).second);
    }
  }
}

// A record as reading it back gives it: a file board's download level is
// raised to its read level (a default record, never read, has 1 and 7).
inline store::MessageBoardImage as_reloaded(store::MessageBoardImage image) {
  return image;
}
inline store::FileBoardImage as_reloaded(store::FileBoardImage image) {
  if (image.download_level < image.common.read_level)
    image.download_level = image.common.read_level;
  return image;
}

template <class Tree>
void check_same_trees(const Tree& first, const Tree& second) {
  for (int n = 0; n < store::kBoardCount; ++n) {
    KZ_FUZZ_CHECK(as_reloaded(to_image(first[n])) == to_image(second[n]));
    if (first[n].placed() && first[n].is_tree)
      KZ_FUZZ_CHECK(first[n].children == second[n].children);
  }
}

template <class Tree, class CheckRecord>
void load_board_tree(const std::uint8_t* data, std::size_t size, const BoardTreeFiles& files,
                     CheckRecord check_record) {
  auto& workspace = Workspace::enter();
  const auto parts = split_files(as_text(data, size), 3);
  auto tree = std::make_unique<Tree>();
  const store::BoardKindTexts& kind = tree->kind();
  const std::string home = "a/BBS/";
  workspace.write(home + kind.record_file_name, parts[0]);
  workspace.write(home + kind.chain_file_name, parts[1]);
  const std::string area = std::string("a/") + files.area + "/";
  workspace.write(area + "TOP/" + files.header_file, parts[2]);
  workspace.write(area + files.board_one_label + "/" + files.header_file, parts[2]);
  const Snapshot before = workspace.snapshot();
  const std::vector<std::string> owned{home, area};

  int code = defcv::run_converter({"-c", "-t", files.mode_word}, print_sink);
  KZ_FUZZ_CHECK(code == defcv::kExitNormal || code == defcv::kExitFatal);
  if (parts[0].size() < store::kBoardCount * store::kBoardRecordSize)
    KZ_FUZZ_CHECK(code == defcv::kExitFatal);
  if (code == defcv::kExitNormal) {
    code = defcv::run_converter({"-c", "-b", files.mode_word}, print_sink);
    KZ_FUZZ_CHECK(code == defcv::kExitNormal || code == defcv::kExitFatal);
    workspace.write(home + kind.record_file_name, parts[0]);
    workspace.write(home + kind.chain_file_name, parts[1]);
  }
  workspace.expect_changes_only_in(before, owned);

  tree->set_print(print_sink);
  const store::BoardTreeResult loaded = tree->load();
  const bool whole = parts[0].size() >= store::kBoardCount * store::kBoardRecordSize;
  KZ_FUZZ_CHECK(loaded.ok == (whole || parts[0].size() < store::kBoardRecordSize));
  check_children(*tree);
  for (int n = 0; n < store::kBoardCount; ++n) check_record((*tree)[n]);
  workspace.expect_changes_only_in(before, owned);
  if (!loaded.ok) return;

  KZ_FUZZ_CHECK(tree->save().ok);
  KZ_FUZZ_CHECK(tree->write_chain_file() == 0);
  const std::string chain_path = home + kind.chain_file_name;
  const std::string chain = workspace.read(chain_path);
  auto again = std::make_unique<Tree>();
  again->set_print(print_sink);
  KZ_FUZZ_CHECK(again->load().ok);
  check_same_trees(*tree, *again);
  KZ_FUZZ_CHECK(again->save().ok);
  KZ_FUZZ_CHECK(again->write_chain_file() == 0);
  KZ_FUZZ_CHECK(workspace.read(chain_path) == chain);
  workspace.expect_changes_only_in(before, owned);
}

}  // namespace kz_fuzz
