// The record file of a board tree and the whole-tree load and save. The record
// file stays open across a pass of reads or writes (one open for 256 records)
// until close_record_file.
#include "store/board_tree.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/safe_save.h"
#include "platform/standard_output.h"
#include "store/format.h"

namespace store {

namespace {

// A default name or label: the kind's pattern with the place in three digits,
// as the formatter gives it, without the formatter's cost for each of the 256
// records of every tree made. A pattern of another shape is formatted.
std::string numbered(const char* pattern, int n) {
  const std::string_view text(pattern);
  const std::size_t mark = text.find('%');
  if (mark == std::string_view::npos || text.substr(mark, 4) != "%03d" ||
      text.find('%', mark + 4) != std::string_view::npos || n < 0 || n > 999)
    return format(pattern, n);
  std::string result(text.size() - 1, '0');
  text.copy(result.data(), mark);
  result[mark] = static_cast<char>('0' + n / 100);
  result[mark + 1] = static_cast<char>('0' + n / 10 % 10);
  result[mark + 2] = static_cast<char>('0' + n % 10);
  text.substr(mark + 4).copy(result.data() + mark + 3, text.size() - mark - 4);
  return result;
}

}  // namespace

BoardTree::BoardTree(const BoardKindTexts& kind)
    : kind_(kind),
      record_file_name_(kind.record_file_name),
      chain_file_name_(kind.chain_file_name) {}

BoardTree::~BoardTree() = default;

void BoardTree::create_records() {
  for (int n = 0; n < kBoardCount; ++n) {
    record(n).number = static_cast<std::int16_t>(n);
    set_creation_defaults(n);
    set_defaults(n);
  }
}

void BoardTree::set_file_names(std::string_view record_file, std::string_view chain_file,
                               bool no_scan) {
  record_file_.reset();
  record_file_name_ = record_file;
  chain_file_name_ = chain_file;
  no_scan_ = no_scan;
}

void BoardTree::set_read_only(bool read_only) {
  record_file_.reset();
  read_only_ = read_only;
}

void BoardTree::set_print(BoardPrint print) {
  print_ = std::move(print);
}

void BoardTree::print(std::string_view text) const {
  if (print_)
    print_(text);
  else
    platform::print(text);
}

void BoardTree::set_defaults(int n) {
  if (!is_board_number(n)) return;
  BoardRecord& r = record(n);
  r.set_name_with_full_capacity(numbered(kind_.default_name, n));
  r.label.assign(numbered(kind_.default_label, n));
  r.drive = 'A';
  r.read_level = 7;
  r.write_level = 7;
  r.in_use = 0;
  r.default_entry = 0;
  r.default_patrol = 1;
  r.parent = kNotPlaced;
  r.is_tree = 0;
  r.children.clear();
  set_kind_defaults(n);
}

bool BoardTree::open_record_file(bool for_writing) {
  if (for_writing && read_only_) return false;
  if (record_file_ && (record_file_writable_ || !for_writing)) return true;
  close_record_file();
  record_file_ =
      platform::File::open(record_file_name_, for_writing ? platform::Intent::create_when_missing
                                                          : platform::Intent::read);
  record_file_writable_ = for_writing;
  return record_file_ != nullptr;
}

int BoardTree::read_record(int n) {
  if (!is_board_number(n) || !open_record_file(false)) return -1;
  std::array<std::uint8_t, kBoardRecordSize> bytes{};
  if (!record_file_->seek(static_cast<long>(n * kBoardRecordSize)) ||
      record_file_->read(bytes.data(), bytes.size()) != bytes.size())
    return -1;
  decode(n, bytes);
  if (!no_scan_) scan(n);
  return 0;
}

int BoardTree::write_record(int n) {
  if (!is_board_number(n) || !open_record_file(true)) return -1;
  std::array<std::uint8_t, kBoardRecordSize> bytes{};
  encode(n, bytes);
  // Flushed at once, so that a full disk fails this record and not, unseen, the close.
  if (!record_file_->seek(static_cast<long>(n * kBoardRecordSize)) ||
      record_file_->write(bytes.data(), bytes.size()) != bytes.size() || !record_file_->flush())
    return -1;
  return 0;
}

int BoardTree::close_record_file() {
  if (!record_file_) return 0;
  bool committed = !record_file_->written() || record_file_->commit();
  bool closed = record_file_->close() && committed;
  record_file_.reset();
  return closed ? 0 : -1;
}

int BoardTree::read_all_records(const BoardProgress& progress) {
  for (int n = 0; n < kBoardCount; ++n) set_defaults(n);
  // The whole file in one read: record n is there when all its bytes are.
  std::vector<std::uint8_t> image(std::size_t{kBoardCount} * kBoardRecordSize);
  std::size_t got = 0;
  if (open_record_file(false) && record_file_->seek(0))
    got = record_file_->read(image.data(), image.size());
  const int whole = static_cast<int>(got / kBoardRecordSize);
  int failed_at = kBoardCount;
  for (int n = 0; n < kBoardCount; ++n) {
    if (progress) progress(n);
    clear_children(n);
    if (n >= whole) {
      failed_at = n;
      break;
    }
    decode(n, ConstBoardRecordBytes(image.data() + std::size_t{kBoardRecordSize} * n,
                                    kBoardRecordSize));
    if (!no_scan_) scan(n);
  }
  close_record_file();
  return failed_at;
}

BoardTreeResult BoardTree::load(const BoardProgress& progress) {
  BoardTreeResult result;
  int failed_at = read_all_records(progress);
  if (failed_at == 0) {
    BoardRecord& top = record(0);
    top.label.assign("TOP");
    top.set_name_with_full_capacity(kind_.top_name);
    top.parent = 0;
    top.in_use = 1;
    top.is_tree = 1;
    result.message = kind_.records_missing;
  } else if (failed_at < kBoardCount) {
    result.ok = false;
    result.message = format(kind_.records_unreadable, failed_at);
    return result;
  }
  int groups = 0;
  const int chain = read_chain_file(&groups);
  // A chain file always holds the top's group, so none at all beside boards
  // that are in use means it has been lost or emptied.
  bool in_use = false;
  for (int n = 1; n < kBoardCount && failed_at != 0; ++n) in_use = in_use || record(n).in_use;
  result.chain_damaged = chain == -2 || (groups == 0 && in_use);
  return result;
}

BoardTreeResult BoardTree::save(const BoardProgress& progress) {
  platform::Transaction transaction;
  BoardTreeResult result = stage_records(transaction, progress);
  if (!result.ok) return result;
  if (!stage_chain_file(transaction) || !transaction.commit()) {
    result.ok = false;
    result.failed_file =
        transaction.result().path == chain_file_name_ ? chain_file_name_ : record_file_name_;
    // A record file that could not be made durable counts against its last record.
    if (result.failed_file == record_file_name_)
      result.message = format(kind_.records_unwritable, kBoardCount - 1);
  }
  return result;
}

BoardTreeResult BoardTree::stage_records(platform::Transaction& transaction,
                                         const BoardProgress& progress) {
  force_top_values();
  close_record_file();
  if (read_only_) return {false, format(kind_.records_unwritable, 0), false, record_file_name_};
  // Whatever an old record file holds after the 256 records stays, as it would
  // under record-by-record writes.
  std::vector<std::uint8_t> rest;
  if (auto old = platform::File::open(record_file_name_, platform::Intent::read)) {
    const long size = old->size();
    const long records_size = static_cast<long>(kBoardCount * kBoardRecordSize);
    if (size > records_size && old->seek(records_size)) {
      rest.resize(static_cast<std::size_t>(size - records_size));
      if (old->read(rest.data(), rest.size()) != rest.size()) rest.clear();
    }
  }
  // The new file is written whole beside the old one, in one write, and
  // replaces it only at the commit; a record that cannot be written leaves
  // the old file as it was.
  std::vector<std::uint8_t> bytes(kBoardCount * kBoardRecordSize);
  for (int n = 0; n < kBoardCount; ++n) {
    if (progress) progress(n);
    encode(n, BoardRecordBytes(bytes.data() + static_cast<std::size_t>(n) * kBoardRecordSize,
                               kBoardRecordSize));
  }
  bytes.insert(bytes.end(), rest.begin(), rest.end());
  int failed_at = kBoardCount;
  platform::File* file = transaction.replace(record_file_name_);
  const std::size_t written = file ? file->write(bytes.data(), bytes.size()) : 0;
  // A short write (a full disk) names the first record that did not reach the
  // file; a flush that still fails counts against the last record.
  if (written != bytes.size())
    failed_at = std::min(static_cast<int>(written / kBoardRecordSize), kBoardCount - 1);
  else if (!file->flush())
    failed_at = kBoardCount - 1;
  if (failed_at == kBoardCount) return {};
  return {false, format(kind_.records_unwritable, failed_at), false, record_file_name_};
}

void BoardTree::force_top_values() {
  force_common_top_values(record(0));
  force_kind_top_values();
}

}  // namespace store
