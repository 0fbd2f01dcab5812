// The chain file of a board tree (MCHAIN.BIN, FCHAIN.BIN): 16-bit
// little-endian words, one group per placed tree in increasing tree number:
// the tree's number, its children in list order, then 0. Place 0 is never a
// child, so 0 always ends a group.
#include <array>
#include <vector>

#include "platform/safe_save.h"
#include "store/board_tree.h"
#include "store/format.h"

namespace store {

namespace {

enum class WordRead { ok, end, error };

WordRead read_word(platform::File& file, int& word) {
  std::array<std::uint8_t, 2> bytes{};
  std::size_t got = file.read(bytes.data(), bytes.size());
  if (got == bytes.size()) {
    word = bytes[0] | (bytes[1] << 8);
    return WordRead::ok;
  }
  return file.error() ? WordRead::error : WordRead::end;
}

void put_word(std::vector<std::uint8_t>& out, int word) {
  out.push_back(static_cast<std::uint8_t>(word & 0xFF));
  out.push_back(static_cast<std::uint8_t>((word >> 8) & 0xFF));
}

}  // namespace

int BoardTree::read_chain_file(int* groups) {
  int whole = 0;
  const auto finish = [&](int result) {
    if (groups) *groups = whole;
    return result;
  };
  const auto damaged = [&](std::string_view mark) {
    print(mark);
    return finish(-2);
  };
  auto file = platform::File::open(chain_file_name_, platform::Intent::read);
  if (!file) return finish(-1);
  for (;; ++whole) {
    int t = 0;
    switch (read_word(*file, t)) {
      case WordRead::end:
        return finish(0);
      case WordRead::error:
        return damaged("ｴﾗｰ1");
      case WordRead::ok:
        break;
    }
    if (!is_board_number(t)) return damaged("ｴﾗｰ2");
    for (;;) {
      int c = 0;
      if (read_word(*file, c) != WordRead::ok) return damaged("ｴﾗｰ3");
      if (c == 0) break;
      if (!is_board_number(c)) return damaged("ｴﾗｰ4");
      if (append_child(t, c) != 0) {
        print(format("%d %d\n", t, c));
        return damaged("ｴﾗｰ5");
      }
      if (kind_.chain_read_sets_parent) record(c).parent = static_cast<std::int16_t>(t);
    }
  }
}

namespace {

std::vector<std::uint8_t> chain_words(const BoardTree& tree) {
  std::vector<std::uint8_t> words;
  for (int t = 0; t < kBoardCount; ++t) {
    const BoardRecord& parent = tree.record(t);
    if (!parent.placed() || !parent.is_tree) continue;
    put_word(words, t);
    for (int c : parent.children) put_word(words, c);
    put_word(words, 0);
  }
  return words;
}

}  // namespace

int BoardTree::write_chain_file() {
  return platform::save_whole_file(chain_file_name_, chain_words(*this)) ? 0 : -1;
}

bool BoardTree::stage_chain_file(platform::Transaction& transaction) {
  return transaction.save(chain_file_name_, chain_words(*this));
}

}  // namespace store
