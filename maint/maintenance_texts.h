// Texts that several screens of the maintenance program show.
#pragma once

namespace maint::texts {

inline constexpr const char* kFinished = "終了しました";
inline constexpr const char* kQuitQuestion = "終了していいですか";
// The journal of an earlier run is still there: that run did not finish.
inline constexpr const char* kUnfinishedRun = "前回のメンテナンスが終了していません";
// With the path of the file that could not be opened.
inline constexpr const char* kCannotOpen = "%s がオープンできません";
// With the old and the new name.
inline constexpr const char* kCannotRename =
    "ファイル名を %s から %s に変更できないので異常終了します";

}  // namespace maint::texts
