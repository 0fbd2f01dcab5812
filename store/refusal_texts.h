// What the programs say when the file layer refuses to write a file, and when
// another program holds the home: one text for the setup program's boxes, the
// converter's lines and the maintenance program alike.
//
//   if (system.save() != 0)
//     show(store::refusal_text("KZ.BIN").value_or("KZ.BIN が書けません"));
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/home_lock.h"
#include "platform/standard_output.h"

namespace store {

class BoardTree;

// The text for the last failed save when it was refused (a link, not a regular
// file, a link leading outside the drive, held open by another process),
// naming the file as `file_name`; nothing for an ordinary failure, which the
// caller reports with its own text.
std::optional<std::string> refusal_text(std::string_view file_name);

// "MBOARD.BIN も MCHAIN.BIN も書き換えていません": after a tree save that
// failed, which leaves both files as they were.
std::string tree_unchanged_text(const BoardTree& tree);

// "A:\BBS は KZM (プロセス番号 4242) が使用中です" and a line end.
std::string home_in_use_text(std::string_view home, const platform::LockHolder& holder);

// The start of KZS, KZM and KZDEFCV: the lock on the home directory, to be
// held for the program's life, after which cut-off commits in the home and the
// current directory are taken back (platform/transaction.h); when another
// program holds the home, that is
// printed (home_in_use_text) and the result is empty: the program ends with
// exit code 255 without touching anything. A program that only reads takes
// the lock shared (after the take-back, which it does only when it is alone);
// KZ_LOCK_WAIT=SECONDS waits that long for the lock instead of refusing.
// `stream`: where the holder is named (the converter keeps its standard
// output for its own lines).
std::optional<platform::HomeLock> lock_home_or_say_who(
    platform::LockMode mode = platform::LockMode::exclusive,
    platform::Stream stream = platform::Stream::output);

}  // namespace store
