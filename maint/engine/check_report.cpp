// The check's findings as lines in the system's language and as JSON.
#include <cstdio>

#include "maint/engine/check.h"
#include "maint/engine/maintenance_texts.h"
#include "platform/encoding.h"
#include "store/format.h"

namespace maint::engine {

namespace {

// Turns a check's outcome into text for people, one line per finding or problem, and into one JSON
// object for programs. Both forms draw on the same table, indexed by FindingKind: the code goes
// into the JSON and the sentence into the line. In both, a negative board or record means there is
// none, and is left out of the line or written as null.
struct KindText {
  const char* code;
  const char* text;  // a printf pattern taking the value found where it says %s
};

// In the order of FindingKind.
constexpr KindText kKindTexts[] = {
    {"record_file_short", "ボードコンフィグが途中で終わっています"},
    {"chain_file_missing", "チェインファイルがありません"},
    {"chain_cut", "チェインファイルが途中で終わっています"},
    {"chain_number", "チェインファイルに 0～255 の外の番号があります"},
    {"group_not_tree", "ツリーでない場所に子が並んでいます"},
    {"listed_twice", "二度並んでいます"},
    {"chain_loop", "ツリーが輪になっています"},
    {"parent_mismatch", "親の番号がツリーの並びと合いません"},
    {"label_no_directory", "ラベルがディレクトリ名になりません"},
    {"label_duplicate", "ラベルが他の場所と重なっています"},
    {"directory_missing", "ディレクトリがありません"},
    {"header_size", "ヘッダファイルの長さがレコードの長さの倍数ではありません"},
    {"number_sequence", "メッセージ番号が続いていません"},
    {"text_file_missing", "メッセージ本体のファイルがありません"},
    {"text_offset_order", "本体の位置が前のメッセージより前です"},
    {"text_offset_range", "本体の位置がメッセージ本体のファイルの外です"},
    {"thread_root", "関連の先頭がこのボードにないメッセージです"},
    {"thread_next", "関連の次がこのボードにないメッセージです"},
    {"thread_loop", "関連が輪になっています"},
    {"live_count", "有効なメッセージの数が違います"},
    {"entry_number", "エントリが 9999 個を超えています"},
    {"body_missing", "%-12s : 実体がありません"},
    {"comment_missing", "%-12s : コメントファイルがありません"},
    {"alias_target", "エイリアスの指すエントリがありません"},
    {"alias_unlisted", "エイリアスが指す先のエイリアスリストにありません"},
    {"alias_list_missing", "エイリアスリストがありません"},
    {"alias_line", "エイリアスリストの行がこのエントリのエイリアスを指していません"},
    {"leftover_file", "どのエントリのものでもないファイルです"},
    {"index_file", "インデックスファイルが読めません"},
    {"user_file_size", "ＩＤファイルの長さがレコードの長さの倍数ではありません"},
    {"user_number", "ユーザー番号がレコードの位置と違います"},
    {"read_pointer", "既読ポインタが範囲の外です"},
    {"user_id_duplicate", "ユーザーＩＤが他のレコードと同じです"},
};
static_assert(std::size(kKindTexts) ==
              static_cast<std::size_t>(FindingKind::user_id_duplicate) + 1);

const KindText& text_of(FindingKind kind) {
  return kKindTexts[static_cast<std::size_t>(kind)];
}

// Must name exactly the kinds whose text holds %s. Other texts are appended as they stand, so a
// pattern missing here would show its %s to the reader.
bool takes_value(FindingKind kind) {
  return kind == FindingKind::body_missing || kind == FindingKind::comment_missing;
}

void append_json_string(std::string& out, std::string_view sjis) {
  out += '"';
  // Conversion has to come before escaping: the second byte of a Shift-JIS character can equal a
  // backslash, while in UTF-8 the bytes of a multibyte character all lie above ASCII.
  for (char c : platform::sjis_to_utf8(sjis)) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20)
          out += store::format("\\u%04x", static_cast<unsigned char>(c));
        else
          out += c;
    }
  }
  out += '"';
}

void append_json_number(std::string& out, int value) {
  out += value < 0 ? std::string("null") : std::to_string(value);
}

}  // namespace

const char* finding_code(FindingKind kind) {
  return text_of(kind).code;
}

const char* area_code(Area area) {
  switch (area) {
    case Area::message_tree:
      return "message_tree";
    case Area::file_tree:
      return "file_tree";
    case Area::message_board:
      return "message_board";
    case Area::file_board:
      return "file_board";
    case Area::user_file:
      return "user_file";
  }
  // Reached only by a value outside the enumeration; leaving out a default lets compilers warn
  // when a new area is not handled.
  return "";
}

std::string finding_line(const Finding& f) {
  std::string line;
  switch (f.area) {
    case Area::message_tree:
      line = "メッセージボードツリー";
      break;
    case Area::file_tree:
      line = "ファイルボードツリー";
      break;
    case Area::message_board:
      line = texts::kMessageBoards;
      break;
    case Area::file_board:
      line = texts::kFileBoards;
      break;
    case Area::user_file:
      line = "ＩＤファイル";
      break;
  }
  // For the user file the record is a user and the board a message board that user's finding
  // concerns, so the user comes first and both are labelled.
  if (f.area == Area::user_file) {
    if (f.record >= 0) line += store::format(" ユーザー %d", f.record);
    if (f.board >= 0) line += store::format(" メッセージボード %d", f.board);
    if (!f.label.empty()) line += " " + f.label;
  } else {
    if (f.board >= 0) line += store::format(" %d", f.board);
    if (!f.label.empty()) line += " " + f.label;
  }
  if (!f.file.empty()) line += " " + f.file;
  // Record 0 is a real position in a message board and is printed. The user file is excluded
  // because its record already stands in the line.
  if (f.record >= 0 && f.area != Area::user_file)
    line += f.area == Area::file_board ? store::format(" エントリ %d", f.record)
                                       : store::format(" %d 番目", f.record);
  if (!f.field.empty()) line += " " + f.field;
  line += ": ";
  const KindText& text = text_of(f.kind);
  // Returns early because the found value is already inside the sentence, padded to 12 columns;
  // going on would print it a second time in brackets.
  if (takes_value(f.kind)) {
    line += store::format(text.text, f.found.c_str());
    return line;
  }
  line += text.text;
  // The brackets hold whichever of the two values exist and vanish when both are empty. Found
  // 12000 and expected 1-9999 give " (値 12000、正しくは 1-9999)".
  if (!f.found.empty() && !f.expected.empty())
    line += " (値 " + f.found + "、正しくは " + f.expected + ")";
  else if (!f.found.empty())
    line += " (値 " + f.found + ")";
  else if (!f.expected.empty())
    line += " (正しくは " + f.expected + ")";
  return line;
}

std::string problem_line(const CheckProblem& problem) {
  return store::format(maint::texts::kCannotOpen, problem.path.c_str());
}

std::string render_check_json(const CheckResult& result, bool strict) {
  const int exit_code = check_exit_code(result, strict);
  std::string out = "{\"home\":";
  append_json_string(out, result.home);
  out += ",\"result\":";
  out += !result.problems.empty()   ? "\"unchecked\""
         : damage_count(result) > 0 ? "\"damage\""
         : result.findings.empty()  ? "\"clean\""
                                    : "\"notices\"";
  out += ",\"exit_code\":" + std::to_string(exit_code);
  out += store::format(",\"damage\":%d,\"notices\":%d", damage_count(result), notice_count(result));
  out += store::format(",\"checked\":{\"message_boards\":%d,\"file_boards\":%d,\"users\":%d}",
                       result.message_boards_checked, result.file_boards_checked,
                       result.users_checked);
  out += ",\"findings\":[";
  for (std::size_t i = 0; i < result.findings.size(); ++i) {
    const Finding& f = result.findings[i];
    if (i > 0) out += ',';
    out += "{\"kind\":\"";
    out += finding_code(f.kind);
    out += "\",\"area\":\"";
    out += area_code(f.area);
    out += "\",\"board\":";
    append_json_number(out, f.board);
    out += ",\"label\":";
    append_json_string(out, f.label);
    out += ",\"record\":";
    append_json_number(out, f.record);
    out += ",\"file\":";
    append_json_string(out, f.file);
    out += ",\"field\":";
    append_json_string(out, f.field);
    out += ",\"found\":";
    append_json_string(out, f.found);
    out += ",\"expected\":";
    append_json_string(out, f.expected);
    out +=
        weight_of(f.kind) == Weight::damage ? ",\"weight\":\"damage\"}" : ",\"weight\":\"notice\"}";
  }
  out += "],\"problems\":[";
  for (std::size_t i = 0; i < result.problems.size(); ++i) {
    if (i > 0) out += ',';
    out += "{\"kind\":\"cannot_open\",\"file\":";
    append_json_string(out, result.problems[i].path);
    out += '}';
  }
  out += "]}";
  return out;
}

}  // namespace maint::engine
