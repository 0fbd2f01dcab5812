// MESS.DEF / FILE.DEF to the record and chain files. Places may be named before
// their blocks, so the file is read twice: Phase 1 collects the label of every
// board head (and marks the trees, so that a block may name a later tree as its
// parent), Phase 2 builds the records and the children lists. Children are
// listed in the order of their blocks. With any error nothing is written.
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "defcv/board_definition.h"
#include "defcv/board_parsers.h"
#include "defcv/change_list.h"
#include "defcv/definition_reader.h"
#include "platform/home.h"
#include "store/board_file.h"
#include "store/board_message.h"
#include "store/format.h"
#include "store/level_names.h"
#include "store/maintenance_journal.h"
#include "store/refusal_texts.h"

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
  // Every place refused or none, but never the board itself.
  r.jump_res_denied.fill(refused ? 0xFF : 0x00);
  if (head.valid) r.set_jump_reply_denied(head.number, false);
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

// A record as its file holds it, without the corrections that reading applies
// for the programs' use, for the comparison of -n.
void take_stored(store::ConstBoardRecordBytes bytes, MessageBoardRecord& r) {
  store::MessageBoardImage image;
  store::decode_record(bytes, image);
  store::from_image(image, r);
}

void take_stored(store::ConstBoardRecordBytes bytes, FileBoardRecord& r) {
  store::FileBoardImage image;
  store::decode_record(bytes, image);
  store::from_image(image, r);
}

const char* on_off(std::uint8_t flag) {
  return flag ? "on" : "off";
}

// The fields of a record as a check shows them.
using FieldValues = std::vector<std::pair<const char*, std::string>>;

FieldValues common_fields(const store::BoardRecord& r) {
  return {
      {"name", "\"" + std::string(r.name.view()) + "\""},
      {"label", std::string(r.label.view())},
      {"drive", std::string(1, static_cast<char>(r.drive))},
      {"read_level", store::format("%d", r.read_level)},
      {"write_level", store::format("%d", r.write_level)},
      {"in_use", on_off(r.in_use)},
      {"default_entry", on_off(r.default_entry)},
      {"default_patrol", on_off(r.default_patrol)},
      {"parent", store::format("%d", r.parent)},
      {"is_tree", on_off(r.is_tree)},
  };
}

FieldValues fields(const MessageBoardRecord& r) {
  FieldValues values = common_fields(r);
  std::vector<int> refused;
  for (int j = 0; j < store::kBoardCount; ++j)
    if (r.jump_reply_denied(j)) refused.push_back(j);
  values.insert(values.end(), {
                                  {"res_allowed", on_off(r.res_allowed)},
                                  {"default_jump", store::format("%d", r.default_jump)},
                                  {"one_line", on_off(r.one_line)},
                                  {"forced_patrol", on_off(r.forced_patrol)},
                                  {"jump_res_denied", number_ranges(refused)},
                              });
  return values;
}

FieldValues fields(const FileBoardRecord& r) {
  FieldValues values = common_fields(r);
  values.insert(values.end(), {
                                  {"download_level", store::format("%d", r.download_level)},
                                  {"upload_confirm", on_off(r.upload_confirm)},
                              });
  return values;
}

// A chain file's groups: each tree's children, by tree number. Nothing for
// bytes that are no chain file.
std::optional<std::map<int, std::vector<int>>> chain_groups(std::string_view bytes) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::map<int, std::vector<int>> groups;
  std::vector<int>* group = nullptr;
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    int word = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (!store::is_board_number(word)) return std::nullopt;
    if (!group) {
      group = &groups[word];
    } else if (word == 0) {
      group = nullptr;
    } else {
      group->push_back(word);
    }
  }
  if (group) return std::nullopt;
  return groups;
}

std::string children_text(const std::map<int, std::vector<int>>& groups, int t) {
  auto group = groups.find(t);
  if (group == groups.end()) return "none";
  if (group->second.empty()) return "empty";
  std::string text;
  for (int c : group->second) text += (text.empty() ? "" : " ") + store::format("%d", c);
  return text;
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
    // A check writes nothing, so it has nothing to keep from being overwritten.
    if (!converter_.options().check_only) {
      converter_.check_date(kind.record_file_name, kind.record_file_name, definition, definition);
      converter_.check_date(kind.chain_file_name, kind.chain_file_name, definition, definition);
    }
    converter_.print_banner();
    DefinitionReader& first = converter_.begin_text_to_binary();
    if (converter_.options().check_only) read_old_records();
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

  // The records of the record file as it is, for -n to compare with. Only a
  // file that holds all of them counts.
  void read_old_records() {
    const char* name = tree_.kind().record_file_name;
    constexpr std::size_t kRecordBytes = store::kBoardCount * store::kBoardRecordSize;
    std::optional<std::string> bytes = converter_.read_binary_input(name, name, kRecordBytes);
    if (!bytes || bytes->size() < kRecordBytes) return;
    old_ = std::move(bytes);
  }

  store::ConstBoardRecordBytes old_record_bytes(int n) const {
    return store::ConstBoardRecordBytes(reinterpret_cast<const std::uint8_t*>(old_->data()) +
                                            static_cast<std::size_t>(n) * store::kBoardRecordSize,
                                        store::kBoardRecordSize);
  }

  // Record n as the record file held it; taken only where it is needed, as
  // most places get their records from the text.
  Record old_record(int n) const {
    Record r;
    take_stored(old_record_bytes(n), r);
    return r;
  }

  // The chain file that the children lists give.
  std::string chain_bytes() const {
    std::string bytes;
    auto put = [&](int word) {
      bytes += {static_cast<char>(word & 0xFF), static_cast<char>(word >> 8)};
    };
    for (int t = 0; t < store::kBoardCount; ++t) {
      if (!tree_[t].placed() || !tree_[t].is_tree) continue;
      put(t);
      for (int c : tree_[t].children) put(c);
      put(0);
    }
    return bytes;
  }

  // -n: what writing would change, field by field, in both files.
  int list_changes() {
    ChangeList changes(converter_);
    const store::BoardKindTexts& kind = tree_.kind();
    tree_.force_top_values();
    if (!old_) {
      changes.note(kind.record_file_name, "new file");
    } else {
      std::array<std::uint8_t, store::kBoardRecordSize> old_image{}, new_image{};
      for (int n = 0; n < store::kBoardCount; ++n) {
        std::string record = store::format("board %d", n);
        const Record old = old_record(n);
        FieldValues old_values = fields(old), new_values = fields(tree_[n]);
        int before = changes.changes();
        for (std::size_t i = 0; i < new_values.size(); ++i)
          changes.compare(record, new_values[i].first, old_values[i].second, new_values[i].second);
        store::encode_record(store::to_image(old), old_image);
        tree_.record_image(n, new_image);
        if (changes.changes() == before && old_image != new_image)
          changes.note(record, "reserved bytes cleared");
      }
    }
    std::optional<std::string> old_chain = converter_.read_binary_input(
        kind.chain_file_name, kind.chain_file_name, kLargestChainCompared + 1);
    auto new_groups = chain_groups(chain_bytes());
    auto old_groups = old_chain && old_chain->size() <= kLargestChainCompared
                          ? chain_groups(*old_chain)
                          : std::nullopt;
    if (!old_chain) {
      changes.note(kind.chain_file_name, "new file");
    } else if (!old_groups) {
      changes.note(kind.chain_file_name, "not a chain file, written anew");
    } else if (*old_chain != chain_bytes()) {
      int before = changes.changes();
      for (int t = 0; t < store::kBoardCount; ++t)
        changes.compare(store::format("board %d", t), "children", children_text(*old_groups, t),
                        children_text(*new_groups, t));
      if (changes.changes() == before)
        changes.note(kind.chain_file_name, "groups in another order");
    }
    return changes.finish();
  }

  int finish(int errors) {
    if (errors != 0) {
      converter_.print(
          store::format("*** %d errors in %s ***\n", errors, converter_.definition_name().c_str()));
      if (texts_.complete_after_writing) converter_.print("Complete convert\n");
      return kExitFatal;
    }
    if (converter_.options().check_only) return list_changes();
    // A maintenance run on this tree that was cut off is settled in KZM first.
    if (store::board_tree_blocked(platform::home_dos_directory(), tree_))
      converter_.fatal_unwritable(tree_.kind().record_file_name, store::kBoardFilesBlocked);
    // The record and chain files are one transaction: a refusal or failure
    // of either leaves both as they were. "Complete convert" follows the
    // writing, so that it is never printed for files that were not written.
    if (const store::BoardTreeResult saved = tree_.save(); !saved.ok) {
      converter_.notice(store::tree_unchanged_text(tree_) + "\n");
      converter_.fatal_unwritable(saved.failed_file);
    }
    converter_.print("Complete convert\n");
    return kExitNormal;
  }

  Converter& converter_;
  const BoardDefinitionTexts& texts_;
  Tree tree_;
  BoardParsers parsers_;
  std::optional<std::string> old_;  // -n: the record file as it was, when it holds every record
  // -n: a longer chain file is taken for no chain file (a real one is far
  // shorter) rather than read whole.
  static constexpr std::size_t kLargestChainCompared = 64 << 10;
};

}  // namespace

template <class Tree>
int boards_to_binary(Converter& converter, const BoardDefinitionTexts& texts) {
  return std::make_unique<TextToBinary<Tree>>(converter, texts)->run();
}

template int boards_to_binary<store::MessageBoardTree>(Converter&, const BoardDefinitionTexts&);
template int boards_to_binary<store::FileBoardTree>(Converter&, const BoardDefinitionTexts&);

}  // namespace defcv
