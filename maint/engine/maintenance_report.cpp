#include "maint/engine/maintenance_report.h"

#include <cstdlib>

#include "maint/engine/maintenance_texts.h"
#include "store/format.h"
#include "store/user_records.h"

namespace maint::engine {

namespace {

// An index past the end gives an empty string. The pointer leads into the message's own string and
// holds only while that message lives unchanged.
const char* arg(const Message& message, std::size_t i) {
  return i < message.args.size() ? message.args[i].c_str() : "";
}

}  // namespace

std::string text_of(const Message& m) {
  switch (m.code) {
    case Code::finished:
      return texts::kFinished;
    case Code::cannot_open:
      return store::format(texts::kCannotOpen, arg(m, 0));
    case Code::cannot_write:
      return store::format("%s に書けないので中止します", arg(m, 0));
    case Code::offset_outside:
      return store::format("メッセージ %d番 の本文の位置が %s の外にあるので中止します",
                           std::atoi(arg(m, 0)), arg(m, 1));
    case Code::message_text_unwritable:
      return "メッセージ本体が書けないので異常終了します";
    case Code::message_header_unwritable:
      return "メッセージヘッダが書けないので異常終了します";
    case Code::user_file_unwritable:
      return store::kUserFileUnwritable;
    case Code::no_files:
      return "ファイルは一つも登録されていません";
    case Code::body_missing:
      return store::format("%-12s : 実体がありません", arg(m, 0));
    case Code::comment_missing:
      return store::format("%-12s : コメントファイルがありません", arg(m, 0));
    case Code::alias_failure:
      return "エイリアス関連";
    case Code::cannot_remove:
      return store::format("%s を削除できないので異常終了します", arg(m, 0));
    case Code::cannot_rename:
      return store::format(texts::kCannotRename, arg(m, 0), arg(m, 1));
    case Code::file_header_unwritable:
      return "ファイルヘッダが書けないので異常終了します";
    case Code::journal:
      return arg(m, 0);
    case Code::rolled_back:
      return store::format("%sを実行前の状態に戻しました", arg(m, 0));
    case Code::not_rolled_back:
      return store::format("%s を戻せませんでした。次に KZM を起動すると戻せます", arg(m, 0));
  }
  return {};
}

std::string_view name_of(Code code) {
  switch (code) {
    case Code::finished:
      return "finished";
    case Code::cannot_open:
      return "cannot_open";
    case Code::cannot_write:
      return "cannot_write";
    case Code::offset_outside:
      return "offset_outside";
    case Code::message_text_unwritable:
      return "message_text_unwritable";
    case Code::message_header_unwritable:
      return "message_header_unwritable";
    case Code::user_file_unwritable:
      return "user_file_unwritable";
    case Code::no_files:
      return "no_files";
    case Code::body_missing:
      return "body_missing";
    case Code::comment_missing:
      return "comment_missing";
    case Code::alias_failure:
      return "alias_failure";
    case Code::cannot_remove:
      return "cannot_remove";
    case Code::cannot_rename:
      return "cannot_rename";
    case Code::file_header_unwritable:
      return "file_header_unwritable";
    case Code::journal:
      return "journal";
    case Code::rolled_back:
      return "rolled_back";
    case Code::not_rolled_back:
      return "not_rolled_back";
  }
  return "";
}

}  // namespace maint::engine
