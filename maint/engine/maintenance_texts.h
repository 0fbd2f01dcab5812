// Texts that several screens of the maintenance program show.
#pragma once

namespace maint::texts {

inline constexpr const char* kFinished = "終了しました";
inline constexpr const char* kQuitQuestion = "終了していいですか";
// The journal of an earlier run is still there: that run did not finish.
inline constexpr const char* kUnfinishedRun = "前回のメンテナンスが終了していません";
// With the path of the file that could not be opened.
inline constexpr const char* kCannotOpen = "%s がオープンできません";
// The two board kinds, as lists, notices and reports name them.
inline constexpr const char* kMessageBoards = "メッセージボード";
inline constexpr const char* kFileBoards = "ファイルボード";
// With the number of messages: the count entered is outside 1 to it.
inline constexpr const char* kRangeNotice = "1～%d の範囲の数を入力して下さい";
// A tree chosen for maintenance: nothing to do.
inline constexpr const char* kMessageTreeNotice =
    "ツリーはメッセージメンテナンスの必要がありません";
inline constexpr const char* kFileTreeNotice = "ツリーはファイルメンテナンスの必要がありません";
inline constexpr const char* kNoMessages = "メッセージは一つも登録されていません";
// With the path of the header file.
inline constexpr const char* kHeaderUnopenable = "%s がオープンできないので異常終了します";
// With the old and the new name.
inline constexpr const char* kCannotRename =
    "ファイル名を %s から %s に変更できないので異常終了します";

}  // namespace maint::texts
