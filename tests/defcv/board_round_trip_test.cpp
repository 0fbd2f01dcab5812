// -t then -b gives back the same record and chain files, and -t again the same
// text, for random trees with free boards of every shape a definition file can
// carry: names and labels with blanks, tabs and ';', labels that begin like
// numbers, forward references, both jump-reply bases. What the text does not
// carry (free boards, a tree's reply settings) holds its creation defaults,
// which is what the way back gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "defcv/converter.h"
#include "platform/ascii.h"
#include "store/board_file.h"
#include "store/board_message.h"
#include "support/temp_tree.h"

namespace {

using testing_support::ScopedCurrentDirectory;
using testing_support::ScopedEnv;
using testing_support::TempTree;

class RandomTree {
 public:
  explicit RandomTree(unsigned seed) : random_(seed) {}

  template <class Tree>
  void make(Tree& tree) {
    std::set<std::string> labels;
    for (int n = 0; n < store::kBoardCount; ++n) common(tree[n], labels);
    std::vector<int> trees{0};
    std::vector<int> order(store::kBoardCount - 1);
    for (int n = 1; n < store::kBoardCount; ++n) order[n - 1] = n;
    std::shuffle(order.begin(), order.end(), random_);
    std::vector<int> free;
    for (int n : order) {
      if (random_() % 10 == 0) {
        free.push_back(n);
        continue;
      }
      int parent = trees[random_() % trees.size()];
      tree[n].parent = static_cast<std::int16_t>(parent);
      tree[n].is_tree = random_() % 3 == 0;
      if (tree[n].is_tree) trees.push_back(n);
      auto& children = tree[parent].children;
      children.insert(children.begin() + random_() % (children.size() + 1),
                      static_cast<std::int16_t>(n));
    }
    for (int n : free) tree.set_defaults(n);
    for (int n = 1; n < store::kBoardCount; ++n)
      if (tree[n].placed()) kind_fields(tree, n);
  }

 private:
  bool coin() { return random_() % 2 == 0; }

  // Whole characters, no double quote, not empty, no blank or tab at the end.
  std::string name() {
    static const char* pieces[] = {"A", "z", "9", " ", "\t", ";", "\x83\x5C", "漢", "ｶ", "-"};
    std::string value;
    std::size_t length = 1 + random_() % store::kBoardNameWidth;
    for (;;) {
      std::string piece = pieces[random_() % std::size(pieces)];
      if (value.size() + piece.size() > length) break;
      value += piece;
    }
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
    return value.empty() ? "N" : value;
  }

  // Unique whatever the case; a blank, a tab or ';' inside, a digit first now
  // and then (such a label is named by its number).
  std::string label(std::set<std::string>& taken) {
    static const char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_ \t;";
    for (;;) {
      std::string value(1, letters[random_() % 62]);
      std::size_t length = random_() % 8;
      while (value.size() <= length) value += letters[random_() % (sizeof(letters) - 1)];
      std::string upper;
      for (char c : value) upper += platform::ascii_upper(c);
      if (taken.insert(upper).second) return value;
    }
  }

  void common(store::BoardRecord& r, std::set<std::string>& labels) {
    r.name.assign(name());
    r.label.assign(label(labels));
    r.drive = static_cast<std::uint8_t>('A' + random_() % 26);
    r.read_level = static_cast<std::int16_t>(1 + random_() % 7);
    r.write_level = static_cast<std::int16_t>(1 + random_() % 7);
    r.in_use = coin();
    r.default_entry = coin();
    r.default_patrol = coin();
  }

  // Jump-reply bits that the written base and exception lines describe
  // exactly: places not in use follow the base, and fewer than 100 differ.
  void kind_fields(store::MessageBoardTree& tree, int n) {
    store::MessageBoardRecord& r = tree[n];
    if (r.is_tree) return;
    r.res_allowed = coin();
    r.default_jump = static_cast<std::int16_t>(coin() ? 0 : random_() % store::kBoardCount);
    r.one_line = coin();
    r.forced_patrol = coin();
    bool base = coin();
    int differing = 0;
    for (int j = 0; j < store::kBoardCount; ++j) {
      bool differs = tree[j].in_use && differing < 100 && random_() % 5 == 0;
      differing += differs;
      r.set_jump_reply_denied(j, j != n && base != differs);
    }
  }

  void kind_fields(store::FileBoardTree& tree, int n) {
    store::FileBoardRecord& r = tree[n];
    r.download_level = static_cast<std::int16_t>(r.read_level + random_() % (8 - r.read_level));
    if (!r.is_tree) r.upload_confirm = coin();
  }

  std::mt19937 random_;
};

template <class Tree>
void check_round_trips(const char* mode, const char* definition_name, unsigned seed) {
  TempTree dir;
  ScopedEnv home("KZ_HOME", dir.root().c_str());
  ScopedEnv no_drive_a("KZ_DRIVE_A", nullptr);
  ScopedCurrentDirectory here(dir.root());
  std::string printed;
  auto print = [&](std::string_view text) { printed += text; };
  RandomTree random(seed);
  // Every other round goes through a UTF-8 text.
  auto encoding = [](int round) { return std::string(round % 2 ? "-u" : "-c"); };
  for (int round = 0; round < 10; ++round) {
    auto tree = std::make_unique<Tree>();
    random.make(*tree);
    ASSERT_TRUE(tree->save().ok);
    ASSERT_EQ(tree->write_chain_file(), 0);
    std::string records = dir.read_file(tree->kind().record_file_name);
    std::string chain = dir.read_file(tree->kind().chain_file_name);
    ASSERT_EQ(defcv::run_converter({"-c", encoding(round), "-t", mode}, print), 0) << printed;
    printed.clear();
    ASSERT_EQ(defcv::run_converter({"-c", encoding(round), "-b", mode}, print), 0) << printed;
    printed.clear();
    std::string back = dir.read_file(tree->kind().record_file_name);
    ASSERT_EQ(back.size(), records.size());
    auto first_difference = std::mismatch(records.begin(), records.end(), back.begin()).first;
    ASSERT_EQ(first_difference - records.begin(), 32768) << mode << " round " << round;
    ASSERT_EQ(dir.read_file(tree->kind().chain_file_name), chain) << mode << " round " << round;
    // The text written again is the same text.
    std::string definition = dir.read_file(definition_name);
    ASSERT_EQ(defcv::run_converter({"-c", encoding(round), "-t", mode}, print), 0) << printed;
    printed.clear();
    ASSERT_EQ(dir.read_file(definition_name), definition) << mode << " round " << round;
  }
}

TEST(BoardRoundTrip, RandomMessageTreesComeBackByteForByte) {
  check_round_trips<store::MessageBoardTree>("m", "MESS.DEF", 20261220);
}

TEST(BoardRoundTrip, RandomFileTreesComeBackByteForByte) {
  check_round_trips<store::FileBoardTree>("f", "FILE.DEF", 20261221);
}

}  // namespace
