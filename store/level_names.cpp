// The names shown for user levels on every screen and in every list.
#include "store/level_names.h"

#include <iterator>

namespace store {

namespace {

constexpr const char* kLevelNames[] = {
    "ＩＤ抹消", "ゲスト", "新入会員", "一般会員", "特別会員", "シグオペ", "サブオペ", "シスオペ",
};
static_assert(std::size(kLevelNames) == kHighestLevel - kLowestLevel + 1);

}  // namespace

const char* level_name(int level) {
  if (level >= kLowestLevel && level <= kHighestLevel) return kLevelNames[level - kLowestLevel];
  if (level == kProhibitedLevel) return "禁止";
  return "";
}

}  // namespace store
