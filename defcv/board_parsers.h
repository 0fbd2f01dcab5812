// The parsers of the board definition files (MESS.DEF, FILE.DEF) and the state
// they share across both reading phases: the label table (the label each board
// head was given, so that a place can be named before its block is read) and
// the places declared so far. Each parser reads the value token of the reader
// in use; errors are counted by the reader.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>

#include "defcv/definition_reader.h"
#include "store/board_tree.h"
#include "store/owned_string.h"

namespace defcv {

// Labels compare as equals_ignoring_single_byte_case compares them; a table of them
// is looked up with the text as it stands, without a lower-case copy.
struct FoldedLabelHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view label) const;
};
struct FoldedLabelEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};
using LabelTable = std::unordered_map<std::string, int, FoldedLabelHash, FoldedLabelEqual>;

struct BoardHead {
  int number = 0;
  bool is_tree = false;
  bool valid = false;  // the number names a place (0-255); otherwise the block is discarded
};

class BoardParsers {
 public:
  // The labels of the declared places are looked up in `tree`.
  explicit BoardParsers(const store::BoardTree& tree) : tree_(tree) {}

  // The reader of the phase being run (the file is opened once per phase).
  void use_reader(DefinitionReader& reader) { reader_ = &reader; }
  DefinitionReader& reader() { return *reader_; }

  // A decimal number (a value beginning with a digit, or a sign and a digit)
  // or a label from the label table, case-insensitively, the lowest place
  // first. The place 0-255, or -1 after an error.
  int parse_board_reference();
  // "#n" (board) or "*n" (tree). A missing mark or number ends the run.
  BoardHead parse_board_head();
  std::string parse_board_name();
  // Also refuses a label equal to that of a place declared so far.
  std::string parse_label();

  store::OwnedString& label_entry(int n) {
    label_index_.clear();  // the entry may change
    return labels_.at(static_cast<std::size_t>(n));
  }
  // Declares place n with the label its record has now. A declared place's
  // label changes only in a block that declares it again afterwards, so the
  // labels counted stay those of the records.
  void declare(int n);
  bool declared(int n) const { return declared_.at(static_cast<std::size_t>(n)); }

 private:
  const store::BoardTree& tree_;
  DefinitionReader* reader_ = nullptr;
  std::array<store::OwnedString, store::kBoardCount> labels_;
  // Each label of the table with the lowest place that has it; built at the
  // first look-up after the table last changed.
  LabelTable label_index_;
  std::array<bool, store::kBoardCount> declared_{};
  // The labels of the declared places, each with the number of places that
  // have it, and the label each place is counted under.
  LabelTable declared_labels_;
  std::array<std::string, store::kBoardCount> counted_label_;
};

}  // namespace defcv
