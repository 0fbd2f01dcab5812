// The board tree editor on the test backend: a temporary home as the current
// directory with drives A to E mapped under it, the records of a setup run and
// the tree editor's keys. A hook keeps the screen each time a key is awaited,
// so that a test can look at what was shown before any key of its script.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "setup/board_tree_editor.h"
#include "store/board_file.h"
#include "store/board_message.h"
#include "store/channel_record.h"
#include "store/system_record.h"
#include "support/temp_tree.h"
#include "toolkit/toolkit_fixture.h"

namespace board_testing {

using toolkit_testing::operator""_sjis;
using toolkit_testing::ScreenText;

class BoardEditorTest : public toolkit_testing::ToolkitTest {
 protected:
  BoardEditorTest() {
    toolkit_->set_before_read_hook([this] { screens_[backend_->pending()] = rows(); });
  }

  // Writes a record file and a chain file made by `build` on trees of
  // creation defaults (the top tree forced as the setup program saves it).
  void write_messages(const std::function<void(store::MessageBoardTree&)>& build) {
    store::MessageBoardTree boards;
    write_tree(boards, [&] { build(boards); });
  }
  void write_files(const std::function<void(store::FileBoardTree&)>& build) {
    store::FileBoardTree boards;
    write_tree(boards, [&] { build(boards); });
  }

  // Runs the editor of `kind` on the keys queued so far and `script`; the
  // screens of earlier runs are forgotten.
  void run(store::BoardKind kind, std::string_view script) {
    screens_.clear();
    keys(script);
    setup::run_board_tree_editor(context_, kind);
    EXPECT_EQ(backend_->pending(), 0u) << "keys left over" << dump();
  }

  // The screen rows while the editor waited with `remaining` keys of the
  // script still to come (1: before the last key).
  const std::vector<ScreenText>& shown_before(std::size_t remaining) {
    static const std::vector<ScreenText> none;
    auto found = screens_.find(remaining);
    EXPECT_NE(found, screens_.end()) << "no key was awaited with " << remaining << " to come";
    return found != screens_.end() ? found->second : none;
  }
  // Whether any screen of the run showed `text` somewhere.
  bool ever_shown(const ScreenText& text) const {
    for (const auto& [remaining, rows] : screens_)
      for (const ScreenText& row : rows)
        if (row.sjis.find(text.sjis) != std::string::npos) return true;
    return false;
  }

  std::string home_file(std::string_view name) const {
    return dir_.read_file("home/" + std::string(name));
  }

  // The temporary tree with the home and the drives' directories in it.
  struct Tree : testing_support::TempTree {
    Tree() {
      for (const char* d : {"home", "a", "b", "c", "d", "e"}) make_directory(d);
    }
  };
  Tree dir_;
  testing_support::ScopedDrives drives_{{{'A', dir_.path("a")},
                                         {'B', dir_.path("b")},
                                         {'C', dir_.path("c")},
                                         {'D', dir_.path("d")},
                                         {'E', dir_.path("e")}}};
  testing_support::ScopedCurrentDirectory current_{dir_.path("home")};
  store::SystemRecord system_;
  store::ChannelRecords channels_;
  store::MessageBoardTree messages_;
  store::FileBoardTree files_;
  setup::TreeEditorKeys tree_keys_{toolkit::KeySet("D"), toolkit::KeySet("K"),
                                   toolkit::KeySet("[DEL]"), toolkit::KeySet("[INS]")};
  setup::SetupContext context_{*toolkit_, system_, channels_, messages_, files_, tree_keys_};

 private:
  std::vector<ScreenText> rows() const {
    std::vector<ScreenText> all;
    for (int r = 1; r <= console_->screen().rows(); ++r) all.push_back(row(r));
    return all;
  }
  static void write_tree(store::BoardTree& boards, const std::function<void()>& build) {
    boards.set_file_names("MBOARD.BIN", "MCHAIN.BIN", true);
    if (&boards.kind() != &store::kMessageBoardKind)
      boards.set_file_names("FBOARD.BIN", "FCHAIN.BIN", true);
    boards.record(0).label.assign("TOP");
    boards.record(0).is_tree = 1;
    boards.record(0).set_name_with_full_capacity(boards.kind().top_name);
    build();
    ASSERT_TRUE(boards.save().ok);
    ASSERT_EQ(boards.write_chain_file(), 0);
  }

  std::map<std::size_t, std::vector<ScreenText>> screens_;
};

// `size` bytes of screen row `row` from `column` (both 1-based).
inline std::string text_at(const std::vector<ScreenText>& rows, int row, int column,
                           std::size_t size) {
  if (row < 1 || static_cast<std::size_t>(row) > rows.size()) return {};
  const std::string& text = rows[static_cast<std::size_t>(row - 1)].sjis;
  return static_cast<std::size_t>(column - 1) < text.size() ? text.substr(column - 1, size) : "";
}

// Whether `text` stands on screen row `row` from `column` (both 1-based).
inline ::testing::AssertionResult shown_at(const std::vector<ScreenText>& rows, int row, int column,
                                           std::string_view text) {
  const std::string got = text_at(rows, row, column, text.size());
  if (got == text) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "row " << row << ", column " << column << ": " << ScreenText{got} << " instead of "
         << ScreenText{std::string(text)};
}

// Links child c at the end of tree t, as a definition file would.
inline void link(store::BoardTree& boards, int t, int c, bool tree = false, bool in_use = true) {
  store::BoardRecord& r = boards.record(c);
  r.is_tree = tree ? 1 : 0;
  r.in_use = in_use ? 1 : 0;
  r.parent = static_cast<std::int16_t>(t);
  ASSERT_EQ(boards.append_child(t, c), 0);
}

}  // namespace board_testing
