// The record and chain files to MESS.DEF / FILE.DEF. Blocks are written by a
// depth-first walk from the top tree, so every block is followed by the blocks
// of its subtree and siblings keep their chain order; places that the walk does
// not reach (free boards) are not written.
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "defcv/board_definition.h"
#include "defcv/system_conversion.h"
#include "platform/ascii.h"
#include "platform/sjis_bytes.h"
#include "store/board_file.h"
#include "store/board_message.h"
#include "store/format.h"

namespace defcv {

namespace {

using store::BoardTree;
using store::FileBoardTree;
using store::MessageBoardTree;

const char* on_off(std::uint8_t flag) {
  return flag ? "on" : "off";
}

// The places that get a block (or the top section): those the walk reaches.
using Written = std::array<bool, store::kBoardCount>;

// A label as its own line and the references carry it: in double quotes when
// it holds a blank, a tab or ';'.
std::string label_text(const store::BoardRecord& r) {
  return definition_value(r.label.view());
}

// True when the way back would read `text` as a number, not as a label.
bool reads_as_number(std::string_view text) {
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  return !text.empty() && platform::is_ascii_digit(text[0]);
}

// How a line names place p: by its label when the way back reads that label as
// p (its place is written, no lower written place has the same label, and the
// label does not begin like a number), otherwise by its number, which the way
// back takes as it is. A number that names no place (read from a damaged file)
// is written for the reader to report.
std::string reference(const BoardTree& tree, const Written& written, int p) {
  if (!store::is_board_number(p)) return store::format("%d", p);
  std::string_view label = tree.record(p).label.view();
  int resolved = -1;
  for (int n = 0; n < store::kBoardCount && resolved < 0; ++n)
    if (written[static_cast<std::size_t>(n)] &&
        platform::equals_ignoring_single_byte_case(tree.record(n).label.view(), label))
      resolved = n;
  if (resolved != p || label.empty() || reads_as_number(label)) return store::format("%d", p);
  return label_text(tree.record(p));
}

// A board name is always written in double quotes.
std::string quoted_name(std::string_view name) {
  return definition_value(name, true);
}

const char* const kRule = ";--------------------------------------------------\n";

std::string header_text(const BoardDefinitionTexts& texts) {
  return store::format(
      ";=====================================================================\n"
      ";\n"
      ";\t%s\n"
      ";\n"
      ";=====================================================================\n\n",
      texts.title);
}

std::string top_text(const BoardTree& tree, const BoardDefinitionTexts& texts) {
  const store::BoardRecord& top = tree.record(0);
  return store::format(
      "\n%s;  %s\n%s"
      "%s\t\t; ボード名(推奨:%s)\n"
      "%-8s\t\t\t; ラベル  (推奨:TOP)\n"
      "%c\t\t\t\t; 使用ドライブ\n\n",
      kRule, texts.top_title, kRule, definition_value(top.name.view()).c_str(), texts.top_title,
      label_text(top).c_str(), top.drive);
}

// The lines both kinds share, from the rule to the parent line.
std::string block_start_text(const BoardTree& tree, const Written& written, int n) {
  const store::BoardRecord& r = tree.record(n);
  return store::format(
      "%s%c%d\t\t\t\t; ボード番号\n"
      "%s\t\t\t\t; 使用フラグ\n"
      "%-8s\t\t\t; ラベル\n"
      "%s\t\t\t\t; ボード名\n"
      "%c\t\t\t\t; 使用ドライブ\n"
      "%d\t\t\t\t; 読レベル\n"
      "%d\t\t\t\t; 書レベル\n"
      "%s\t\t\t\t; デフォルトエントリ\n"
      "%s\t\t\t\t; デフォルト巡回\n"
      "%-8s\t\t\t; 親ツリー\n",
      kRule, r.is_tree ? '*' : '#', n, on_off(r.in_use), label_text(r).c_str(),
      quoted_name(r.name.view()).c_str(), r.drive, r.read_level, r.write_level,
      on_off(r.default_entry), on_off(r.default_patrol),
      reference(tree, written, r.parent).c_str());
}

std::string block_end_text(const MessageBoardTree& tree, const Written& written, int n) {
  const store::MessageBoardRecord& r = tree[n];
  if (r.is_tree) return "";
  std::string text = store::format("%s\t\t\t\t; レス\n", on_off(r.res_allowed));
  if (r.default_jump == 0)
    text += "0\t\t\t\t; デフォルトジャンプ先 (0:なし 0ｲｶﾞｲ:ジャンプ先)\n";
  else
    text += store::format("%-8s\t\t\t; デフォルトジャンプ先 (0:なし 0ｲｶﾞｲ:ジャンプ先)\n",
                          reference(tree, written, r.default_jump).c_str());
  text += store::format("%s\t\t\t\t; 一行ボード\n", on_off(r.one_line));
  text += store::format("%s\t\t\t\t; 強制巡回\n", on_off(r.forced_patrol));
  // The base is whichever of refused and allowed covers more places; the
  // places in use that differ from it are listed.
  bool refused_base = r.denied_jump_reply_count() > store::kBoardCount / 2;
  text += refused_base ? "-" : "+";
  text += "\t\t\t\t; ジャンプレスボード(基本)\n";
  for (int j = 0; j < store::kBoardCount; ++j) {
    if (!tree[j].in_use || j == n || r.jump_reply_denied(j) == refused_base) continue;
    text += store::format("%c%-8s\t\t\t;\n", refused_base ? '+' : '-',
                          reference(tree, written, j).c_str());
  }
  return text;
}

std::string block_end_text(const FileBoardTree& tree, const Written&, int n) {
  const store::FileBoardRecord& r = tree[n];
  std::string text = store::format("%d\t\t\t\t; ダウン許可レベル\n", r.download_level);
  if (!r.is_tree)
    text += store::format("%s\t\t\t\t; アップファイル確認\n", on_off(r.upload_confirm));
  return text;
}

// Warns of each place that holds a record but gets no block (a free board):
// the text does not carry it, so converting the text back gives that place
// its creation defaults.
template <class Tree>
void print_free_boards(const Converter& converter, const Tree& tree, const Written& written) {
  auto fresh = std::make_unique<Tree>();
  std::array<std::uint8_t, store::kBoardRecordSize> image{}, fresh_image{};
  for (int n = 1; n < store::kBoardCount; ++n) {
    if (written[static_cast<std::size_t>(n)]) continue;
    tree.record_image(n, image);
    // A place never used holds its creation defaults, as they read back.
    fresh->record_image(n, fresh_image);
    fresh->take_record_image(n, fresh_image);
    fresh->record_image(n, fresh_image);
    if (image == fresh_image) continue;
    converter.notice(store::format("board %d [%s] is in no tree: -b will reset its settings\n", n,
                                   tree.record(n).label.str().c_str()));
  }
}

template <class Tree>
int to_text(Converter& converter, const BoardDefinitionTexts& texts) {
  auto tree = std::make_unique<Tree>();
  const store::BoardKindTexts& kind = tree->kind();
  const std::string& definition = converter.definition_name();
  tree->set_file_names(kind.record_file_name, kind.chain_file_name, true);
  tree->set_print([&converter](std::string_view text) { converter.print(text); });
  converter.check_date(definition, definition, kind.record_file_name, kind.record_file_name);
  converter.check_date(definition, definition, kind.chain_file_name, kind.chain_file_name);
  converter.print_banner();
  converter.print(texts.converting_to_text);

  // The record file is read whole and only read: a missing one is never created.
  std::optional<std::string> records = converter.read_binary_input(
      kind.record_file_name, kind.record_file_name, store::kBoardCount * store::kBoardRecordSize);
  for (int n = 0; n < store::kBoardCount; ++n) {
    converter.print(store::format(texts.record_progress, n));
    std::size_t offset = static_cast<std::size_t>(n) * store::kBoardRecordSize;
    if (!records || records->size() < offset + store::kBoardRecordSize)
      converter.fatal_unreadable(kind.record_file_name);
    tree->take_record_image(n, store::ConstBoardRecordBytes(
                                   reinterpret_cast<const std::uint8_t*>(records->data()) + offset,
                                   store::kBoardRecordSize));
  }
  converter.print(texts.chain_line);
  converter.check_input(kind.chain_file_name, kind.chain_file_name);
  if (tree->read_chain_file() != 0) converter.fatal_unreadable(kind.chain_file_name);

  auto writer = converter.begin_binary_to_text(platform::Access::normal);
  writer->write(header_text(texts));
  writer->write(top_text(*tree, texts));
  // Depth first from place 0. Each place is written once, so a chain that
  // lists a place twice or loops back into itself gives no repeated block
  // (which the way back would refuse).
  std::vector<int> order;
  Written written{};
  for (std::vector<int> pending{0}; !pending.empty();) {
    int p = pending.back();
    pending.pop_back();
    if (!store::is_board_number(p) || written[static_cast<std::size_t>(p)]) continue;
    written[static_cast<std::size_t>(p)] = true;
    order.push_back(p);
    if (!(*tree)[p].is_tree) continue;
    const auto& children = (*tree)[p].children;
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  for (std::size_t visit = 0; visit < order.size(); ++visit) {
    int p = order[visit];
    converter.print(store::format(texts.write_progress, static_cast<int>(visit + 1)));
    if (p != 0)
      writer->write(block_start_text(*tree, written, p) + block_end_text(*tree, written, p));
  }
  converter.finish_definition(*writer);
  print_free_boards(converter, *tree, written);
  converter.print("\nComplete convert");
  return kExitNormal;
}

}  // namespace

template <class Tree>
int boards_to_text(Converter& converter, const BoardDefinitionTexts& texts) {
  return to_text<Tree>(converter, texts);
}

template int boards_to_text<store::MessageBoardTree>(Converter&, const BoardDefinitionTexts&);
template int boards_to_text<store::FileBoardTree>(Converter&, const BoardDefinitionTexts&);

}  // namespace defcv
