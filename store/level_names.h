// User levels 0-7 and their names; settings use 1-7, and some use 8 for
// "prohibited".
#pragma once

namespace store {

inline constexpr int kLowestLevel = 0;
inline constexpr int kHighestLevel = 7;
inline constexpr int kProhibitedLevel = 8;

// "ＩＤ抹消" ... "シスオペ" for 0-7, "禁止" for 8, "" for anything else.
const char* level_name(int level);

}  // namespace store
