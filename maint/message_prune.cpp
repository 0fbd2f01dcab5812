#include "maint/message_prune.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "maint/engine/header_image.h"
#include "maint/maintenance_journal.h"
#include "maint/maintenance_texts.h"
#include "maint/step_progress.h"
#include "platform/file_state.h"
#include "platform/home.h"
#include "platform/safe_save.h"
#include "store/board_directory.h"
#include "store/format.h"
#include "store/message_board_store.h"
#include "store/message_range.h"
#include "toolkit/message_window.h"

namespace maint {

namespace {

constexpr long kHeaderSize = static_cast<long>(store::kMessageHeaderSize);
// The host numbers at most 9999 messages, so the per-record passes stop there.
constexpr long kLastPassPosition = store::kHighestMessageNumber - 1;

constexpr const char* kTextUnwritable = "メッセージ本体が書けないので異常終了します";
constexpr const char* kHeaderUnwritable = "メッセージヘッダが書けないので異常終了します";
constexpr const char* kCannotWrite = "%s に書けないので中止します";
constexpr const char* kOffsetOutside = "メッセージ %d番 の本文の位置が %s の外にあるので中止します";

void show_cannot_open(toolkit::Toolkit& toolkit, const std::string& path) {
  toolkit::show_error(toolkit, store::format(texts::kCannotOpen, path.c_str()));
}

// A file on its way to being replaced by its part from some byte on: its
// bytes kept as its .BAK (a second name, or a copy where the file system has
// no links), that .BAK open for reading, and the save that replaces the file
// by way of a scratch file. The .BAK is complete before the file changes, and
// the file is its old self or its new self, never a part.
struct Move {
  std::unique_ptr<platform::File> source;
  std::unique_ptr<platform::SafeSave> save;
};

std::optional<Move> begin_move(toolkit::Toolkit& toolkit, const store::MessageBoardRecord& board,
                               const char* name, const char* backup_name) {
  const std::string path = store::message_board_path(board, name);
  const std::string backup = store::message_board_path(board, backup_name);
  // The old backup is in the journal; a backup that stays is not this file.
  const bool backed_up = (!platform::file_state(backup).present || platform::remove_file(backup)) &&
                         platform::keep_copy(path, backup);
  Move move;
  move.source = backed_up ? platform::File::open(backup, platform::Intent::read) : nullptr;
  if (!move.source) {
    show_cannot_open(toolkit, backup);
    return std::nullopt;
  }
  move.save = platform::SafeSave::begin(path);
  if (!move.save) {
    show_cannot_open(toolkit, path);
    return std::nullopt;
  }
  return move;
}

bool fail_with(toolkit::Toolkit& toolkit, const char* message) {
  toolkit::show_error(toolkit, message);
  return false;
}

// Whether a thread's first message is kept: new first to new last, or, when
// the kept numbers wrap past 9999, every number at least new first or at most
// new last, whatever the root holds; a root no host writes is left alone.
bool in_kept_range(const PrunePlan& plan, int root) {
  if (plan.new_first <= plan.new_last) return plan.new_first <= root && root <= plan.new_last;
  return root >= plan.new_first || root <= plan.new_last;
}

}  // namespace

bool move_message_text(toolkit::Toolkit& toolkit, const store::MessageBoardRecord& board,
                       const PrunePlan& plan) {
  StepProgress progress(toolkit, kTextMoveTitle, 0);
  std::optional<Move> move = begin_move(toolkit, board, store::kMessageTextFile, "MTEXT.BAK");
  if (!move) return false;
  progress.set_total(move->source->size());
  move->source->seek(static_cast<long>(plan.cut_offset));
  if (!move->save->file().copy_from(*move->source, [&](long at) { progress.step(at); }))
    return fail_with(toolkit, kTextUnwritable);
  return move->save->commit() || fail_with(toolkit, kTextUnwritable);
}

bool move_and_adjust_headers(toolkit::Toolkit& toolkit, store::MessageBoardRecord& board,
                             const PrunePlan& plan) {
  std::optional<Move> move;
  std::vector<std::uint8_t> bytes;
  {
    StepProgress progress(toolkit, kHeaderMoveTitle, 0);
    move = begin_move(toolkit, board, store::kMessageHeaderFile, "MHEADER.BAK");
    if (!move) return false;
    const long size = move->source->size();
    const std::int64_t start = std::int64_t{kHeaderSize} * plan.removed;
    progress.set_total(size);
    progress.step(start);
    if (size > start && move->source->seek(static_cast<long>(start))) {
      bytes.resize(static_cast<std::size_t>(size - start));
      bytes.resize(move->source->read(bytes.data(), bytes.size()));
    }
    progress.step(size);
  }
  engine::HeaderImage headers(std::move(bytes));
  if (!board.one_line) {
    {
      StepProgress progress(toolkit, kOffsetTitle, 0);
      progress.set_total(headers.count());
      engine::adjust_text_offsets(headers, plan.cut_offset,
                                  [&](std::int64_t p) { progress.step(p); });
    }
    board.first_number = plan.new_first;
    board.last_number = plan.new_last;
    StepProgress progress(toolkit, kThreadTitle, 0);
    progress.set_total(headers.count());
    engine::adjust_threads(
        headers, board, [&](int root) { return in_kept_range(plan, root); },
        [&](std::int64_t p) { progress.step(p); });
  }
  bool counted = true;
  {
    const long last = std::max<long>(plan.last_position - plan.removed, 0);
    StepProgress progress(toolkit, kLiveCountTitle, last + 1);
    counted = engine::adjust_live_counts(headers, last, [&](std::int64_t d) { progress.step(d); });
  }
  // What the passes did is saved also when the counts could not be finished.
  platform::File& target = move->save->file();
  const std::vector<std::uint8_t>& image = headers.bytes();
  if (target.write(image.data(), image.size()) != image.size() || !move->save->commit() || !counted)
    return fail_with(toolkit, kHeaderUnwritable);
  return true;
}

bool adjust_user_pointers(MaintenanceContext& context, int board_number, const PrunePlan& plan) {
  std::unique_ptr<StepProgress> progress;
  AdjustmentDisplay display;
  display.begin = [&](int total) {
    progress = std::make_unique<StepProgress>(context.toolkit, kAdjustmentTitle, total);
  };
  display.step = [&](int done) { progress->step(done); };
  display.end = [&] { progress.reset(); };
  display.error = [&](const char* message) { toolkit::show_error(context.toolkit, message); };
  return adjust_read_pointers(context.users, board_number, plan.removed, display) == 0;
}

std::string check_prune(const MaintenanceContext& context, const store::MessageBoardRecord& board,
                        const PrunePlan& plan) {
  const std::string& users = context.users.path();
  if (platform::file_state(users).present && !platform::File::open(users, platform::Intent::update))
    return store::format(kCannotWrite, users.c_str());
  if (board.one_line) return {};
  const std::string text_path = store::message_board_path(board, store::kMessageTextFile);
  const platform::FileState text = platform::file_state(text_path);
  if (!text.present) return store::format(texts::kCannotOpen, text_path.c_str());
  const std::string header_path = store::message_header_path(board);
  auto header_file = platform::File::open(header_path, platform::Intent::read);
  if (!header_file) return store::format(texts::kCannotOpen, header_path.c_str());
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max(header_file->size(), 0L)));
  bytes.resize(header_file->read(bytes.data(), bytes.size()));
  const engine::HeaderImage headers(std::move(bytes));
  // In 64 bits: an offset near the top of the 32-bit range plus anything
  // must not come round to a small number.
  const std::int64_t cut = plan.cut_offset;
  store::MessageHeader header;
  for (long p = plan.removed; p <= kLastPassPosition && headers.read(p, header) > 0; ++p) {
    const std::int64_t offset = header.text_offset;
    if (offset < cut || offset > text.size || cut < 0)
      return store::format(kOffsetOutside, static_cast<int>(header.message_number),
                           store::kMessageTextFile);
  }
  return {};
}

void plan_prune_files(RunJournal& journal, const MaintenanceContext& context,
                      const store::MessageBoardRecord& board) {
  std::vector<std::string> files;
  if (!board.one_line) files.push_back(store::message_board_path(board, store::kMessageTextFile));
  files.push_back(store::message_header_path(board));
  for (const std::string& file : files) {
    journal.keep(file.substr(0, file.size() - 3) + "BAK", KeepAs::link);
    journal.keep(file, KeepAs::link);
  }
  journal.keep(context.users.path(), KeepAs::link);
}

bool run_prune_phases(MaintenanceContext& context, store::MessageBoardRecord& board,
                      const PrunePlan& plan) {
  toolkit::Toolkit& tk = context.toolkit;
  if (const std::string problem = check_prune(context, board, plan); !problem.empty()) {
    toolkit::show_error(tk, problem);
    return false;
  }
  RunJournal journal(platform::home_dos_directory());
  plan_prune_files(journal, context, board);
  if (!journal.begin(store::JournalBoardKind::message, board.number,
                     store::JournalOperation::prune)) {
    toolkit::show_error(tk, journal.problem());
    return false;
  }
  const bool done = (board.one_line || move_message_text(tk, board, plan)) &&
                    move_and_adjust_headers(tk, board, plan) &&
                    adjust_user_pointers(context, board.number, plan);
  if (!done) return false;
  if (!journal.finish()) {
    toolkit::show_error(tk, journal.problem());
    return false;
  }
  return true;
}

}  // namespace maint
