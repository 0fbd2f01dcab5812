#include "maint/engine/message_prune.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "maint/engine/header_image.h"
#include "maint/engine/maintenance_journal.h"
#include "maint/engine/maintenance_texts.h"
#include "platform/file_state.h"
#include "platform/home.h"
#include "platform/page_buffer.h"
#include "platform/safe_save.h"
#include "store/board_directory.h"
#include "store/format.h"
#include "store/message_board_store.h"
#include "store/message_range.h"

namespace maint {

namespace {

// Signed, so that positions times the record size and differences of file sizes are not mixed with
// the unsigned size type.
constexpr long kHeaderSize = static_cast<long>(store::kMessageHeaderSize);
// The host numbers at most 9999 messages, so the per-record passes stop there.
constexpr long kLastPassPosition = store::kHighestMessageNumber - 1;

using engine::Code;

void show_cannot_open(engine::Reporter& report, const std::string& path) {
  report.error({Code::cannot_open, {path}});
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

std::optional<Move> begin_move(engine::Reporter& report, const store::MessageBoardRecord& board,
                               const char* name, const char* backup_name,
                               platform::Transaction& run) {
  const std::string path = store::message_board_path(board, name);
  const std::string backup = store::message_board_path(board, backup_name);
  // The old backup is in the journal; a backup that stays is not this file.
  const bool backed_up =
      (!platform::file_state(backup).present || platform::remove_file(backup)) &&
      platform::keep_copy(path, backup, platform::Keep::link_when_possible, &run);
  // The save begins before the .BAK, which is the same file where it is a
  // second name, is opened: the kernel can then vouch that nobody has the
  // file open, and no walk of /proc is needed to find out.
  Move move;
  if (backed_up)
    move.save =
        platform::SafeSave::begin(path, platform::Access::normal, platform::Holders::refuse, &run);
  move.source = backed_up ? platform::File::open(backup, platform::Intent::read) : nullptr;
  if (!move.source) {
    show_cannot_open(report, backup);
    return std::nullopt;
  }
  if (!move.save) {
    show_cannot_open(report, path);
    return std::nullopt;
  }
  return move;
}

// A field of the record at byte `at` of the header bytes, from the bytes
// there are of it: a cut last record reads as if zeros followed.
template <auto Field>
auto field_of(std::span<const std::uint8_t> bytes, std::size_t at) {
  constexpr std::size_t offset = store::field_offset(Field);
  engine::FieldType<Field> value{};
  const std::span<const std::uint8_t> record = bytes.subspan(at);
  if (record.size() >= store::kMessageHeaderSize) {
    store::codec::read(record, offset, value);
  } else {
    std::array<std::uint8_t, store::kMessageHeaderSize> padded{};
    std::copy(record.begin(), record.end(), padded.begin());
    store::codec::read(std::span<const std::uint8_t>(padded), offset, value);
  }
  return value;
}

// Its result is false in every case, so a caller can report and fail in one expression, as in
// "commit() || fail_with(...)".
bool fail_with(engine::Reporter& report, Code code) {
  report.error({code, {}});
  return false;
}

// Whether a thread's first message is kept: new first to new last, or, when
// the kept numbers wrap past 9999, every number at least new first or at most
// new last, whatever the root holds; a root no host writes is left alone.
bool in_kept_range(const PrunePlan& plan, int root) {
  // Without a wrap, kept numbers 101 to 500 include root 101 but not root 100.
  if (plan.new_first <= plan.new_last) return plan.new_first <= root && root <= plan.new_last;
  // With a wrap, kept numbers 9900 to 120 include roots 9950 and 50 but not 5000; an "and" of the
  // two tests would reject every root here.
  return root >= plan.new_first || root <= plan.new_last;
}

}  // namespace

bool take_back_failed_run(RunJournal& journal, engine::Reporter& report) {
  if (journal.take_back()) {
    report.notice({Code::rolled_back, {journal.description()}});
    return true;
  }
  report.error({Code::not_rolled_back, {journal.problem()}});
  return false;
}

bool move_message_text(engine::Reporter& report, const store::MessageBoardRecord& board,
                       const PrunePlan& plan, platform::Transaction& run) {
  engine::Progress progress(report, kTextMoveTitle, 0);
  std::optional<Move> move = begin_move(report, board, store::kMessageTextFile, "MTEXT.BAK", run);
  if (!move) return false;
  progress.set_total(move->source->size());
  move->source->seek(static_cast<long>(plan.cut_offset));
  if (!move->save->file().copy_from(*move->source, [&](long at) { progress.step(at); }))
    return fail_with(report, Code::message_text_unwritable);
  return move->save->commit() || fail_with(report, Code::message_text_unwritable);
}

bool move_and_adjust_headers(engine::Reporter& report, store::MessageBoardRecord& board,
                             const PrunePlan& plan, platform::Transaction& run) {
  std::optional<Move> move;
  {
    engine::Progress progress(report, kHeaderMoveTitle, 0);
    move = begin_move(report, board, store::kMessageHeaderFile, "MHEADER.BAK", run);
    if (!move) return false;
    const long size = move->source->size();
    progress.set_total(size);
    progress.step(std::int64_t{kHeaderSize} * plan.removed);
    progress.step(size);
  }
  // The passes ran when the plan was made: their windows show them done.
  const auto kept = static_cast<std::int64_t>(plan.kept_headers.size() / kHeaderSize);
  if (!board.one_line) {
    for (const char* title : {kOffsetTitle, kThreadTitle}) {
      engine::Progress progress(report, title, 0);
      progress.set_total(kept);
      progress.step(kept);
      if (title == kOffsetTitle) {
        board.first_number = plan.new_first;
        board.last_number = plan.new_last;
      }
    }
  }
  {
    const long last = std::max<long>(plan.last_position - plan.removed, 0);
    engine::Progress progress(report, kLiveCountTitle, last + 1);
    progress.step(std::min<std::int64_t>(kept, last + 1));
  }
  // What the passes did is saved also when the counts could not be finished.
  platform::File& target = move->save->file();
  const platform::PageBuffer& image = plan.kept_headers;
  if (target.write(image.data(), image.size()) != image.size() || !move->save->commit() ||
      !plan.counts_finished)
    return fail_with(report, Code::message_header_unwritable);
  return true;
}

bool adjust_user_pointers(PruneWork work, int board_number, const PrunePlan& plan,
                          platform::Transaction& run) {
  std::unique_ptr<engine::Progress> progress;
  store::AdjustmentDisplay display;
  display.begin = [&](int total) {
    progress = std::make_unique<engine::Progress>(work.report, store::kAdjustmentTitle, total);
  };
  display.step = [&](int done) { progress->step(done); };
  display.end = [&] { progress.reset(); };
  display.error = [&](const char*) { work.report.error({Code::user_file_unwritable, {}}); };
  if (work.moved)
    display.moved = [&](int n, int before, int after) {
      work.moved->push_back({n, before, after});
    };
  return store::adjust_read_pointers(work.users, board_number, plan.removed, display, &run) == 0;
}

// A decision of this system, kept on purpose: before any phase runs,
// every kept message's text offset is checked against MTEXT.DAT; a run whose
// text lies outside it (or before the cut) is refused with its own message
// (offset_outside) and changes nothing, where the phases would otherwise cut
// the text at a wrong place and shift every kept body.
std::optional<engine::Message> check_prune(const store::UserRecordStore& user_store,
                                           const store::MessageBoardRecord& board,
                                           const PrunePlan& plan, bool writes) {
  const std::string& users = user_store.path();
  if (writes && platform::file_state(users).present &&
      !platform::File::open(users, platform::Intent::update))
    return engine::Message{Code::cannot_write, {users}};
  if (board.one_line) return std::nullopt;
  const std::string text_path = store::message_board_path(board, store::kMessageTextFile);
  const platform::FileState text = platform::file_state(text_path);
  if (!text.present) return engine::Message{Code::cannot_open, {text_path}};
  if (!plan.headers_read)
    return engine::Message{Code::cannot_open, {store::message_header_path(board)}};
  // In 64 bits: an offset near the top of the 32-bit range plus anything
  // must not come round to a small number.
  const std::int64_t cut = plan.cut_offset;
  for (const PrunePlan::KeptText& kept : plan.kept_texts) {
    const std::int64_t offset = kept.offset;
    if (offset < cut || offset > text.size || cut < 0)
      return engine::Message{Code::offset_outside,
                             {std::to_string(kept.number), store::kMessageTextFile}};
  }
  return std::nullopt;
}

void plan_prune_files(RunJournal& journal, const store::UserRecordStore& users,
                      const store::MessageBoardRecord& board) {
  std::vector<std::string> files;
  if (!board.one_line) files.push_back(store::message_board_path(board, store::kMessageTextFile));
  files.push_back(store::message_header_path(board));
  for (const std::string& file : files) {
    journal.keep(file.substr(0, file.size() - 3) + "BAK", KeepAs::link);
    journal.keep(file, KeepAs::link);
  }
  // In a command over several boards ID.DAT is kept once, as it was before
  // the first of them.
  if (!journal.planned(users.path())) journal.keep(users.path(), KeepAs::link);
}

PruneResult run_prune_phases(PruneWork work, store::MessageBoardRecord& board,
                             const PrunePlan& plan, RunJournal* batch) {
  engine::Reporter& report = work.report;
  if (const auto problem = check_prune(work.users, board, plan)) {
    report.error(*problem);
    return PruneResult::refused;
  }
  std::optional<RunJournal> own;
  RunJournal& journal = batch != nullptr ? *batch : own.emplace(platform::home_dos_directory());
  plan_prune_files(journal, work.users, board);
  if (!journal.begin(store::JournalBoardKind::message, board.number,
                     store::JournalOperation::prune)) {
    report.error({Code::journal, {journal.problem()}});
    return PruneResult::refused;
  }
  const store::MessageBoardRecord as_it_was = board;
  platform::Transaction& run = journal.transaction();
  bool done = (board.one_line || move_message_text(report, board, plan, run)) &&
              move_and_adjust_headers(report, board, plan, run) &&
              adjust_user_pointers(work, board.number, plan, run);
  // A command over several boards finishes its journal after the last.
  if (done && batch == nullptr && !journal.finish()) {
    report.error({Code::journal, {journal.problem()}});
    done = false;
  }
  if (done) return PruneResult::done;
  // A run that failed part-way takes itself back.
  board.first_number = as_it_was.first_number;
  board.last_number = as_it_was.last_number;
  return take_back_failed_run(journal, report) ? PruneResult::failed : PruneResult::failed_kept;
}

PrunePlan plan_removal(platform::File& headers, const store::MessageBoardRecord& board, int n) {
  PrunePlan plan;
  plan.removed = n;
  plan.new_last = board.last_number;
  plan.last_position = board.last_position;
  plan.headers_read = true;
  using store::MessageHeader;
  // The whole file, read once: the records removed, in pieces, for their
  // numbers; then those kept, into the image that the passes work on.
  const std::size_t size =
      headers.seek(0) ? static_cast<std::size_t>(std::max(headers.size(), 0L)) : 0;
  const std::size_t cut = std::min(size, store::kMessageHeaderSize * n);
  std::size_t removed = 0;
  constexpr std::size_t kPiece = 1024 * store::kMessageHeaderSize;
  platform::PageBuffer piece(std::min(cut, kPiece));
  while (removed < cut) {
    const std::size_t wanted = std::min(kPiece, cut - removed);
    const std::size_t got = headers.read(piece.data(), wanted);
    const std::span<const std::uint8_t> part(piece.data(), got);
    for (std::size_t at = 0; at < got; at += store::kMessageHeaderSize)
      plan.removed_numbers.push_back(field_of<&MessageHeader::message_number>(part, at));
    removed += got;
    if (got < wanted) break;
  }
  piece = {};
  platform::PageBuffer kept_bytes(removed == cut ? size - cut : 0);
  kept_bytes.resize(kept_bytes.empty() ? 0 : headers.read(kept_bytes.data(), kept_bytes.size()));
  const std::span<const std::uint8_t> kept(kept_bytes);
  if (kept.size() >= store::kMessageHeaderSize) {
    plan.new_first = field_of<&MessageHeader::message_number>(kept, 0);
    plan.cut_offset = field_of<&MessageHeader::text_offset>(kept, 0);
  }
  // Only whole records are messages: a part record at the end is moved as it
  // is, never taken for a message.
  const long whole = static_cast<long>(kept.size() / store::kMessageHeaderSize);
  for (long p = 0; p < whole && plan.removed + p <= kLastPassPosition; ++p) {
    const std::size_t at = static_cast<std::size_t>(p) * store::kMessageHeaderSize;
    plan.kept_texts.push_back({field_of<&MessageHeader::message_number>(kept, at),
                               field_of<&MessageHeader::text_offset>(kept, at)});
  }
  // The fields the passes may change, as they were, to tell what changed.
  struct Links {
    std::int16_t root, back, live_10, live_100, live_1000;
  };
  std::vector<Links> before;
  before.reserve(kept.size() / store::kMessageHeaderSize + 1);
  for (std::size_t at = 0; at < kept.size(); at += store::kMessageHeaderSize)
    before.push_back({field_of<&MessageHeader::thread_root>(kept, at),
                      field_of<&MessageHeader::back_link>(kept, at),
                      field_of<&MessageHeader::live_10>(kept, at),
                      field_of<&MessageHeader::live_100>(kept, at),
                      field_of<&MessageHeader::live_1000>(kept, at)});
  // The passes of the run, on the kept records in memory.
  engine::HeaderImage image(std::move(kept_bytes));
  if (!board.one_line) {
    engine::adjust_text_offsets(image, plan.cut_offset, {});
    store::MessageBoardRecord range = board;
    range.first_number = plan.new_first;
    range.last_number = plan.new_last;
    engine::adjust_threads(image, range, [&](int root) { return in_kept_range(plan, root); }, {});
  }
  plan.counts_finished =
      engine::adjust_live_counts(image, std::max<long>(plan.last_position - plan.removed, 0), {});
  const std::span<const std::uint8_t> now(image.bytes());
  for (std::size_t at = 0, p = 0; at < now.size(); at += store::kMessageHeaderSize, ++p) {
    const Links& was = before[p];
    if (field_of<&MessageHeader::thread_root>(now, at) != was.root ||
        field_of<&MessageHeader::back_link>(now, at) != was.back)
      ++plan.thread_links;
    if (field_of<&MessageHeader::live_10>(now, at) != was.live_10 ||
        field_of<&MessageHeader::live_100>(now, at) != was.live_100 ||
        field_of<&MessageHeader::live_1000>(now, at) != was.live_1000)
      ++plan.live_counts;
  }
  plan.kept_headers = image.take_bytes();
  return plan;
}

std::optional<engine::Message> forecast_prune(const store::UserRecordStore& users,
                                              const store::MessageBoardRecord& board,
                                              const PrunePlan& plan, PruneForecast& forecast,
                                              bool pointers) {
  if (auto problem = check_prune(users, board, plan, false)) return problem;
  // What the plan's passes change, as the plan found it.
  forecast.removed_numbers = plan.removed_numbers;
  forecast.thread_links = plan.thread_links;
  forecast.live_counts = plan.live_counts;
  if (!pointers) return std::nullopt;
  // The read pointers, moved record by record by the run's own move, read
  // in blocks so that a large ID.DAT is never held whole.
  auto file = platform::File::open(users.path(), platform::Intent::read);
  if (!file && platform::modification_time(users.path()))
    return engine::Message{Code::cannot_open, {users.path()}};
  if (file) {
    const long records = std::max(file->size(), 0L) / static_cast<long>(store::kUserRecordSize);
    constexpr long kBlock = 512;
    platform::PageBuffer block(store::kUserRecordSize * kBlock);
    for (long first = 0; first < records; first += kBlock) {
      const long count = std::min(kBlock, records - first);
      const std::size_t size = store::kUserRecordSize * static_cast<std::size_t>(count);
      if (file->read(block.data(), size) != size)
        return engine::Message{Code::cannot_open, {users.path()}};
      for (long k = 0; k < count; ++k) {
        const std::span<const std::uint8_t> record(block.data() + store::kUserRecordSize * k,
                                                   store::kUserRecordSize);
        const int n = static_cast<int>(first + k);
        const int from = store::read_pointer_of(record, board.number);
        const int to = store::moved_read_pointer(record, n, board.number, plan.removed);
        if (from != to) forecast.pointers.push_back({n, from, to});
      }
    }
  }
  return std::nullopt;
}

}  // namespace maint
