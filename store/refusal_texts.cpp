#include "store/refusal_texts.h"

#include "platform/file.h"
#include "platform/home.h"
#include "platform/standard_output.h"
#include "platform/transaction.h"
#include "store/board_tree.h"
#include "store/format.h"

namespace store {

std::optional<std::string> refusal_text(std::string_view file_name) {
  const platform::ProblemReport& report = platform::last_save_problem();
  const std::string name(file_name);
  switch (report.problem) {
    case platform::FileProblem::link:
      return format("%s はシンボリックリンクなので書き換えません", name.c_str());
    case platform::FileProblem::not_regular:
      return format("%s は通常のファイルではないので書き換えません", name.c_str());
    case platform::FileProblem::outside_drive:
      return format("%s はドライブの外へのリンクを通るので書き換えません", name.c_str());
    case platform::FileProblem::held_open:
      if (report.pid == 0)
        return format("%s は他のプロセスが開いているので書き換えません", name.c_str());
      return format("%s はプロセス %d (%s) が開いているので書き換えません", name.c_str(),
                    report.pid, report.program.c_str());
    case platform::FileProblem::owner_not_kept:
      return format("%s は %s の所有なので書き換えません", name.c_str(), report.owner.c_str());
    default:
      return std::nullopt;
  }
}

std::string tree_unchanged_text(const BoardTree& tree) {
  return format("%s も %s も書き換えていません", tree.record_file_name().c_str(),
                tree.chain_file_name().c_str());
}

std::string home_in_use_text(std::string_view home, const platform::LockHolder& holder) {
  const std::string directory(home);
  if (!holder.refusal.empty()) return holder.refusal;
  if (holder.pid <= 0) return format("%s は他のプログラムが使用中です\n", directory.c_str());
  return format("%s は %s (プロセス番号 %d) が使用中です\n", directory.c_str(),
                holder.program.c_str(), holder.pid);
}

std::optional<platform::HomeLock> lock_home_or_say_who(platform::LockMode mode,
                                                       platform::Stream stream) {
  const std::string home = platform::home_host_directory();
  // Alone on the home first: only then may cut-off saves be taken back.
  auto lock = platform::lock_home(home);
  const bool alone = std::holds_alternative<platform::HomeLock>(lock);
  if (!alone) lock = platform::lock_home(home, mode, platform::lock_wait_from_environment());
  if (auto* held = std::get_if<platform::HomeLock>(&lock)) {
    // A save that was cut off in the middle of its commit is taken back
    // before anything reads the files: in the home, and in the current
    // directory, where the setup program and the converter save. Only a
    // program alone on the home does it; another holder did it before.
    if (alone || mode == platform::LockMode::exclusive) {
      platform::recover_transaction(platform::home_dos_directory());
      platform::recover_transaction(".");
    }
    if (mode == platform::LockMode::shared) held->share();
    return std::move(*held);
  }
  const std::string text =
      home_in_use_text(platform::home_dos_directory(), std::get<platform::LockHolder>(lock));
  if (stream == platform::Stream::error) {
    platform::print_error(text);
  } else {
    platform::print(text);
    platform::flush_standard_output();
  }
  return std::nullopt;
}

}  // namespace store
