// MESS.DEF / FILE.DEF to the record and chain files. Places may be named before
// their blocks, so the file is read twice: Phase 1 collects the label of every
// board head (and marks the trees, so that a block may name a later tree as its
// parent), Phase 2 builds the records and the children lists. Children are
// listed in the order of their blocks. With any error nothing is written.
#include <memory>

#include "defcv/board_definition.h"
#include "defcv/board_parsers.h"
#include "defcv/definition_reader.h"
#include "store/board_file.h"
#include "store/board_message.h"
#include "store/format.h"
#include "store/level_names.h"

namespace defcv {

namespace {

using store::FileBoardRecord;
using store::MessageBoardRecord;

void store_level(DefinitionReader& reader, std::int16_t& field) {
  int level = reader.parse_level();
  if (level >= store::kLowestLevel && level <= store::kHighestLevel)
    field = static_cast<std::int16_t>(level);
}

// Message boards go on after the parent line with the reply settings and the
// jump-reply permissions: a base line, then exception lines marked with + or -
// in the first column, as many as there are.
void read_block_end(BoardParsers& parsers, MessageBoardRecord& r, const BoardHead& head) {
  if (head.is_tree) return;
  DefinitionReader& reader = parsers.reader();
  reader.next_positional_line();
  r.res_allowed = reader.parse_switch_flag();
  reader.next_positional_line();
  r.default_jump = static_cast<std::int16_t>(parsers.parse_board_reference());
  reader.next_positional_line();
  r.one_line = reader.parse_switch_flag();
  reader.next_positional_line();
  r.forced_patrol = reader.parse_switch_flag();
  reader.next_positional_line();
  bool refused = reader.parse_plus_minus() == 1;
  for (int j = 0; j < store::kBoardCount; ++j)
    r.set_jump_reply_denied(j, refused && !(head.valid && j == head.number));
  while (char mark = reader.peek_list_mark()) {
    reader.next_positional_line();
    r.set_jump_reply_denied(parsers.parse_board_reference(), mark == '-');
  }
}

void read_block_end(BoardParsers& parsers, FileBoardRecord& r, const BoardHead& head) {
  DefinitionReader& reader = parsers.reader();
  reader.next_positional_line();
  store_level(reader, r.download_level);
  if (head.is_tree) return;
  reader.next_positional_line();
  r.upload_confirm = reader.parse_switch_flag();
}

template <class Tree>
class TextToBinary {
 public:
  using Record = std::remove_reference_t<decltype(std::declval<Tree&>()[0])>;

  TextToBinary(Converter& converter, const BoardDefinitionTexts& texts)
      : converter_(converter), texts_(texts), parsers_(tree_) {
    tree_.set_file_names(tree_.kind().record_file_name, tree_.kind().chain_file_name, true);
    tree_.set_print([&converter](std::string_view text) { converter.print(text); });
  }

  int run() {
    const std::string& definition = converter_.definition_name();
    const store::BoardKindTexts& kind = tree_.kind();
    converter_.check_date(kind.record_file_name, kind.record_file_name, definition, definition);
    converter_.check_date(kind.chain_file_name, kind.chain_file_name, definition, definition);
    converter_.print_banner();
    DefinitionReader& first = converter_.begin_text_to_binary();
    converter_.print(texts_.converting_to_binary);
    collect_labels(first);
    int errors = first.error_count();
    // The file is read again from its first line; the line numbers start again.
    DefinitionReader& second = converter_.begin_text_to_binary();
    build_records(second);
    errors += second.error_count();
    return finish(errors);
  }

 private:
  void collect_labels(DefinitionReader& reader) {
    parsers_.use_reader(reader);
    converter_.print("Phase 1\n");
    reader.next_positional_line_end_allowed();
    reader.next_positional_line_end_allowed();
    parsers_.label_entry(0).assign(parsers_.parse_label());
    reader.next_positional_line_end_allowed();
    parsers_.declare(0);
    tree_[0].is_tree = 1;
    while (reader.next_positional_line_end_allowed()) {
      char first = reader.value()[0];
      if (first != '*' && first != '#') continue;
      BoardHead head = parsers_.parse_board_head();
      reader.next_positional_line();
      reader.next_positional_line();
      std::string label = parsers_.parse_label();
      if (!head.valid) continue;
      parsers_.label_entry(head.number).assign(label);
      if (head.is_tree) tree_[head.number].is_tree = 1;
    }
  }

  void build_records(DefinitionReader& reader) {
    parsers_.use_reader(reader);
    converter_.print("Phase 2\n");
    Record& top = tree_[0];
    reader.next_positional_line_end_allowed();
    top.name.assign(parsers_.parse_board_name());
    reader.next_positional_line_end_allowed();
    top.label.assign(parsers_.parse_label());
    reader.next_positional_line_end_allowed();
    top.drive = reader.parse_drive();
    tree_.force_top_values();
    parsers_.declare(0);
    while (reader.next_positional_line_end_allowed()) read_block(reader);
  }

  void read_block(DefinitionReader& reader) {
    BoardHead head = parsers_.parse_board_head();
    // A block whose number names no place is read like any other, into a
    // record of its own, and then dropped.
    Record discarded;
    Record& r = head.valid ? tree_[head.number] : discarded;
    reader.next_positional_line();
    r.in_use = reader.parse_switch_flag();
    reader.next_positional_line();
    r.label.assign(parsers_.parse_label());
    reader.next_positional_line();
    r.name.assign(parsers_.parse_board_name());
    reader.next_positional_line();
    r.drive = reader.parse_drive();
    reader.next_positional_line();
    store_level(reader, r.read_level);
    reader.next_positional_line();
    store_level(reader, r.write_level);
    reader.next_positional_line();
    r.default_entry = reader.parse_switch_flag();
    reader.next_positional_line();
    r.default_patrol = reader.parse_switch_flag();
    reader.next_positional_line();
    int parent = parsers_.parse_board_reference();
    r.parent = static_cast<std::int16_t>(parent);
    if (head.valid && parent >= 0 && tree_.append_child(parent, head.number) != 0)
      reader.error("Mother must be tree");
    r.is_tree = head.is_tree ? 1 : 0;
    read_block_end(parsers_, r, head);
    if (head.valid) parsers_.declare(head.number);
  }

  int finish(int errors) {
    if (errors != 0) {
      converter_.print(
          store::format("*** %d errors in %s ***\n", errors, converter_.definition_name().c_str()));
      if (texts_.complete_after_writing) converter_.print("Complete convert\n");
      return kExitFatal;
    }
    if (!texts_.complete_after_writing) converter_.print("Complete convert\n");
    if (!tree_.save().ok) converter_.fatal_unwritable(tree_.record_file_name());
    if (tree_.write_chain_file() != 0) converter_.fatal_unwritable(tree_.chain_file_name());
    if (texts_.complete_after_writing) converter_.print("Complete convert\n");
    return kExitNormal;
  }

  Converter& converter_;
  const BoardDefinitionTexts& texts_;
  Tree tree_;
  BoardParsers parsers_;
};

}  // namespace

template <class Tree>
int boards_to_binary(Converter& converter, const BoardDefinitionTexts& texts) {
  return std::make_unique<TextToBinary<Tree>>(converter, texts)->run();
}

template int boards_to_binary<store::MessageBoardTree>(Converter&, const BoardDefinitionTexts&);
template int boards_to_binary<store::FileBoardTree>(Converter&, const BoardDefinitionTexts&);

}  // namespace defcv
