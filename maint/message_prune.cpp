#include "maint/message_prune.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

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
constexpr std::size_t kCopyBlock = 16382;
// The host numbers at most 9999 messages, so the per-record passes stop there.
constexpr long kLastPassPosition = store::kHighestMessageNumber - 1;

constexpr const char* kTextUnwritable = "メッセージ本体が書けないので異常終了します";
constexpr const char* kHeaderUnwritable = "メッセージヘッダが書けないので異常終了します";
constexpr const char* kCannotWrite = "%s に書けないので中止します";
constexpr const char* kOffsetOutside = "メッセージ %d番 の本文の位置が %s の外にあるので中止します";

void show_cannot_open(toolkit::Toolkit& toolkit, const std::string& path) {
  toolkit::show_error(toolkit, store::format(texts::kCannotOpen, path.c_str()));
}

// MHEADER.DAT opened for update, record by record. A record that the file
// holds only in part is read as far as it goes and written back as far.
class HeaderRecords {
 public:
  static std::unique_ptr<HeaderRecords> open(const std::string& path,
                                             platform::Intent intent = platform::Intent::update) {
    auto file = platform::File::open(path, intent);
    return file ? std::unique_ptr<HeaderRecords>(new HeaderRecords(std::move(file))) : nullptr;
  }

  static std::unique_ptr<HeaderRecords> open_for_reading(const std::string& path) {
    return open(path, platform::Intent::read);
  }

  long count() {
    long size = file_->size();
    return size > 0 ? size / kHeaderSize : 0;
  }

  // The bytes of record p that were there (0 to 256); the header is decoded
  // from them with zeros after.
  std::size_t read(long p, store::MessageHeader& header) {
    std::array<std::uint8_t, store::kMessageHeaderSize> bytes{};
    std::size_t got = 0;
    if (p >= 0 && file_->seek(p * kHeaderSize)) got = file_->read(bytes.data(), bytes.size());
    store::decode_record(bytes, header);
    return got;
  }

  bool read_whole(long p, store::MessageHeader& header) {
    return read(p, header) == store::kMessageHeaderSize;
  }

  bool write(long p, const store::MessageHeader& header,
             std::size_t length = store::kMessageHeaderSize) {
    std::array<std::uint8_t, store::kMessageHeaderSize> bytes{};
    store::encode_record(header, bytes);
    return file_->seek(p * kHeaderSize) && file_->write(bytes.data(), length) == length;
  }

  // False when what was written could not be stored.
  bool close() { return file_->close(); }

 private:
  explicit HeaderRecords(std::unique_ptr<platform::File> file) : file_(std::move(file)) {}
  std::unique_ptr<platform::File> file_;
};

// The file keeps its bytes as its .BAK (a second name, or a copy where the
// file system has no links), and the part from byte `start` on replaces it by
// way of a scratch file: the .BAK is complete before the file changes, and the
// file is its old self or its new self, never a part.
bool move_file(toolkit::Toolkit& toolkit, const store::MessageBoardRecord& board, const char* title,
               const char* name, const char* backup_name, std::int64_t start,
               const char* write_error) {
  StepProgress progress(toolkit, title, 0);
  const std::string path = store::message_board_path(board, name);
  const std::string backup = store::message_board_path(board, backup_name);
  // The old backup is in the journal; a backup that stays is not this file.
  const bool backed_up = (!platform::file_state(backup).present || platform::remove_file(backup)) &&
                         platform::keep_copy(path, backup);
  auto source = backed_up ? platform::File::open(backup, platform::Intent::read) : nullptr;
  if (!source) {
    show_cannot_open(toolkit, backup);
    return false;
  }
  auto save = platform::SafeSave::begin(path);
  if (!save) {
    show_cannot_open(toolkit, path);
    return false;
  }
  platform::File& target = save->file();
  progress.set_total(source->size());
  source->seek(static_cast<long>(start));
  std::vector<std::uint8_t> block(kCopyBlock);
  for (;;) {
    progress.step(source->tell());
    std::size_t got = source->read(block.data(), block.size());
    if (got == 0) break;
    if (target.write(block.data(), got) < got) {
      toolkit::show_error(toolkit, write_error);
      return false;
    }
  }
  if (!save->commit()) {
    toolkit::show_error(toolkit, write_error);
    return false;
  }
  return true;
}

std::unique_ptr<HeaderRecords> open_headers(toolkit::Toolkit& toolkit,
                                            const store::MessageBoardRecord& board) {
  const std::string path = store::message_header_path(board);
  auto headers = HeaderRecords::open(path);
  if (!headers) show_cannot_open(toolkit, path);
  return headers;
}

bool unwritable(toolkit::Toolkit& toolkit) {
  toolkit::show_error(toolkit, kHeaderUnwritable);
  return false;
}

bool close_headers(toolkit::Toolkit& toolkit, HeaderRecords& headers) {
  return headers.close() || unwritable(toolkit);
}

using LiveCount = std::int16_t store::MessageHeader::*;

// Record `first` gets in `to` the number of live records among first .. last
// (step 1), or the sum of `from` over first, first + step, ... up to last.
// The records are read from the top down, so that the one at `first` is in
// hand last and is written back with its new count.
bool count_into(HeaderRecords& headers, long first, long last, long step, LiveCount from,
                LiveCount to) {
  store::MessageHeader header;
  int count = 0;
  for (long q = last; q >= first; q -= step) {
    if (!headers.read_whole(q, header)) return false;
    count += step == 1 ? (header.erased == 0 ? 1 : 0) : header.*from;
  }
  header.*to = static_cast<std::int16_t>(count);
  return headers.write(first, header);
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
  return move_file(toolkit, board, kTextMoveTitle, store::kMessageTextFile, "MTEXT.BAK",
                   plan.cut_offset, kTextUnwritable);
}

bool move_message_headers(toolkit::Toolkit& toolkit, const store::MessageBoardRecord& board,
                          const PrunePlan& plan) {
  return move_file(toolkit, board, kHeaderMoveTitle, store::kMessageHeaderFile, "MHEADER.BAK",
                   std::int64_t{kHeaderSize} * plan.removed, kHeaderUnwritable);
}

bool adjust_text_offsets(toolkit::Toolkit& toolkit, const store::MessageBoardRecord& board,
                         const PrunePlan& plan) {
  StepProgress progress(toolkit, kOffsetTitle, 0);
  auto headers = open_headers(toolkit, board);
  if (!headers) return false;
  progress.set_total(headers->count());
  store::MessageHeader header;
  for (long p = 0; p <= kLastPassPosition; ++p) {
    progress.step(p);
    std::size_t got = headers->read(p, header);
    if (got == 0) break;
    header.text_offset -= plan.cut_offset;
    header.live_1000 = header.live_100 = header.live_10 = 0;
    if (!headers->write(p, header, got)) return unwritable(toolkit);
  }
  return close_headers(toolkit, *headers);
}

bool adjust_threads(toolkit::Toolkit& toolkit, store::MessageBoardRecord& board,
                    const PrunePlan& plan) {
  board.first_number = plan.new_first;
  board.last_number = plan.new_last;
  StepProgress progress(toolkit, kThreadTitle, 0);
  auto headers = open_headers(toolkit, board);
  if (!headers) return false;
  const long records = headers->count();
  progress.set_total(records);
  store::MessageHeader header;
  for (long p = 0; p <= kLastPassPosition; ++p) {
    progress.step(p);
    std::size_t got = headers->read(p, header);
    if (got == 0) break;
    if (in_kept_range(plan, header.thread_root)) continue;
    // The thread's first message went: this one is the first now.
    header.thread_root = header.message_number;
    header.back_link = 0;
    if (!headers->write(p, header, got)) return unwritable(toolkit);
    const std::int16_t root = header.message_number;
    // Links that loop or lead nowhere stop after as many steps as there are
    // records.
    for (long steps = 0; steps < records; ++steps) {
      if (header.thread_next == 0 || !board.number_in_range(header.thread_next)) break;
      const long q = board.position_of_number(header.thread_next);
      if (!headers->read_whole(q, header)) break;
      header.thread_root = root;
      if (!headers->write(q, header)) return unwritable(toolkit);
    }
  }
  return close_headers(toolkit, *headers);
}

bool adjust_live_counts(toolkit::Toolkit& toolkit, const store::MessageBoardRecord& board,
                        const PrunePlan& plan) {
  const long last = std::max<long>(plan.last_position - plan.removed, 0);
  StepProgress progress(toolkit, kLiveCountTitle, last + 1);
  auto headers = open_headers(toolkit, board);
  if (!headers) return false;
  // With every message removed there is nothing to count.
  if (headers->count() == 0) return close_headers(toolkit, *headers);
  using store::MessageHeader;
  for (long d = 0; d <= last; d += 10) {
    progress.step(d);
    const long century = d - d % 100;
    const long millennium = d - d % 1000;
    const long century_top = std::min(last, century + 99);
    const long millennium_top = std::min(last, millennium + 999);
    // The century and millennium sums are taken again after every decade,
    // so they are complete once the last decade is counted.
    if (!count_into(*headers, d, std::min(last, d + 9), 1, nullptr, &MessageHeader::live_10) ||
        !count_into(*headers, century, century_top - century_top % 10, 10, &MessageHeader::live_10,
                    &MessageHeader::live_100) ||
        !count_into(*headers, millennium, millennium_top - millennium_top % 100, 100,
                    &MessageHeader::live_100, &MessageHeader::live_1000))
      return unwritable(toolkit);
  }
  return close_headers(toolkit, *headers);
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
  auto headers = HeaderRecords::open_for_reading(header_path);
  if (!headers) return store::format(texts::kCannotOpen, header_path.c_str());
  // In 64 bits: an offset near the top of the 32-bit range plus anything
  // must not come round to a small number.
  const std::int64_t cut = plan.cut_offset;
  store::MessageHeader header;
  for (long p = plan.removed; p <= kLastPassPosition && headers->read(p, header) > 0; ++p) {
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
  const bool done =
      board.one_line
          ? move_message_headers(tk, board, plan) && adjust_live_counts(tk, board, plan) &&
                adjust_user_pointers(context, board.number, plan)
          : move_message_text(tk, board, plan) && move_message_headers(tk, board, plan) &&
                adjust_text_offsets(tk, board, plan) && adjust_threads(tk, board, plan) &&
                adjust_live_counts(tk, board, plan) &&
                adjust_user_pointers(context, board.number, plan);
  if (!done) return false;
  if (!journal.finish()) {
    toolkit::show_error(tk, journal.problem());
    return false;
  }
  return true;
}

}  // namespace maint
