#include "store/user_records.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "platform/page_buffer.h"
#include "platform/safe_save.h"
#include "store/byte_codec.h"
#include "store/format.h"

namespace store {

const std::uint8_t kUserScrambleMask = KZ_ID_SCRAMBLE_MASK;

// The exclusive or is its own inverse: a second call restores the bytes. Those from scrambled_size
// on are left alone.
void scramble_user_record(std::span<std::uint8_t> record) {
  for (std::size_t i = 0; i < user_layout::scrambled_size && i < record.size(); ++i)
    record[i] ^= kUserScrambleMask;
}

namespace {

constexpr std::int32_t kBlankUserNumber = -2;
constexpr std::uint16_t kBlankLevel = 1;
constexpr const char* kBlankIdString = "--------";
constexpr std::size_t kIdLength = kUserIdLength;

std::string cut(std::string_view text) {
  return std::string(text.substr(0, kIdLength));
}

}  // namespace

UserRecordStore::UserRecordStore() : clock_([] { return std::time(nullptr); }) {}
UserRecordStore::~UserRecordStore() = default;

void UserRecordStore::configure(std::string path, std::string_view id_header,
                                std::string_view id_guest, std::string_view id_sysop) {
  path_ = std::move(path);
  id_header_ = cut(id_header);
  id_guest_ = cut(id_guest);
  id_sysop_ = cut(id_sysop);
  configured_ = true;
}

std::string UserRecordStore::id_string_of(std::int32_t user_number) const {
  if (user_number == 0) return id_sysop_;
  if (user_number == -1) return id_guest_;
  // configure has cut the header to at most 8 characters, so the width cannot be negative. The
  // header ZOAN leaves 4 digits, and user 7 becomes ZOAN0007.
  int width = static_cast<int>(kIdLength - id_header_.size());
  return cut(id_header_ + format("%0*d", width, user_number));
}

UserRecord::UserRecord(UserRecordStore& store) : store_(store) {
  // Done before open, which may fail: a record without a file still holds defined values.
  make_blank();
  open();
}

UserRecord::~UserRecord() {
  release();
}

// count, read and write call this again, so a record made before configure, or whose first open
// failed, can get the file later. holds_stream_ limits each record to one share of the use count.
void UserRecord::open() {
  if (holds_stream_ || !store_.configured_) return;
  if (store_.use_count_ == 0) {
    // Only a missing file is created, owner-only: it holds the users' records.
    store_.stream_ = platform::File::open(store_.path_, platform::Intent::create_when_missing,
                                          platform::Access::owner_only);
  }
  if (!store_.stream_) return;
  ++store_.use_count_;
  holds_stream_ = true;
}

void UserRecord::release() {
  // Keeps a record from giving back its share twice, for instance when the destructor runs after
  // an explicit release.
  if (!holds_stream_) return;
  holds_stream_ = false;
  if (store_.use_count_ > 0 && --store_.use_count_ == 0) {
    // The records written reach the disk before the file is let go.
    if (store_.stream_->written()) store_.stream_->commit();
    store_.stream_.reset();
  }
}

bool UserRecord::flush() {
  return !holds_stream_ || store_.stream_->flush();
}

int UserRecord::count() {
  open();
  if (!holds_stream_) return 0;
  long size = store_.stream_->size();
  // The division drops an incomplete record at the end.
  return size < 0 ? 0 : static_cast<int>(size / static_cast<long>(kUserRecordSize));
}

int UserRecord::read(int n) {
  open();
  if (!holds_stream_) return -1;
  platform::File& file = *store_.stream_;
  long offset = static_cast<long>(kUserRecordSize) * n;
  // Other records move the position of the shared stream, so each read seeks first. A short read
  // may have overwritten part of the bytes; the blank that replaces them has a negative number,
  // which makes a following write return -1.
  if (n < 0 || !file.seek(offset) || file.read(bytes_.data(), bytes_.size()) != bytes_.size()) {
    make_blank();
    return -1;
  }
  if (bytes_[user_layout::scramble_flag] != 0) scramble();
  // The string follows the position n, not the number stored in the record.
  id_string_ = store_.id_string_of(n);
  return 0;
}

int UserRecord::write(bool flush) {
  // The place in the file comes from the number inside the record, whichever n was read last.
  std::int32_t number = user_number();
  if (number < 0) return -1;
  open();
  if (!holds_stream_) return -1;
  platform::File& file = *store_.stream_;
  if (!file.seek(static_cast<long>(kUserRecordSize) * number)) return -1;
  if (bytes_[user_layout::scramble_flag] != 0) scramble();
  if (file.write(bytes_.data(), bytes_.size()) != bytes_.size()) return -1;
  // Without flush, the data is committed when the last record sharing the stream releases it.
  if (flush && !file.commit()) return -1;
  return 0;
}

void UserRecord::make_blank() {
  bytes_.fill(0);
  codec::write(bytes_, user_layout::user_number, kBlankUserNumber);
  auto now = static_cast<std::uint32_t>(store_.clock_());
  for (std::size_t offset : user_layout::login_times) codec::write(bytes_, offset, now);
  codec::write(bytes_, user_layout::level, kBlankLevel);
  id_string_ = kBlankIdString;
}

std::int32_t UserRecord::user_number() const {
  std::int32_t number = 0;
  codec::read(bytes_, user_layout::user_number, number);
  return number;
}

std::int16_t UserRecord::read_pointer(int board) const {
  std::int16_t position = 0;
  // A board out of range reads as 0, and set_read_pointer ignores it.
  if (board >= 0 && board < kBoardCount)
    codec::read(bytes_, user_layout::read_pointers + 2 * board, position);
  return position;
}

void UserRecord::set_read_pointer(int board, std::int16_t position) {
  if (board >= 0 && board < kBoardCount)
    codec::write(bytes_, user_layout::read_pointers + 2 * board, position);
}

void UserRecord::scramble() {
  scramble_user_record(bytes_);
}

namespace {

// Only the bytes that are read or changed are unscrambled: the mask is an
// exclusive or, so the others come back as they were.
void unscramble(std::span<std::uint8_t> record, std::size_t from, std::size_t length) {
  if (record[user_layout::scramble_flag] == 0) return;
  for (std::size_t i = from; i < from + length && i < user_layout::scrambled_size; ++i)
    record[i] ^= kUserScrambleMask;
}

std::size_t pointer_offset(int board) {
  return user_layout::read_pointers + 2 * static_cast<std::size_t>(board);
}

}  // namespace

void move_read_pointer(std::span<std::uint8_t> record, int n, int board, int removed) {
  if (board < 0 || board >= kBoardCount || record.size() < kUserRecordSize) return;
  unscramble(record, user_layout::user_number, 4);
  std::int32_t number = 0;
  codec::read(record, user_layout::user_number, number);
  // Masks the number again before the comparison, so that the early return leaves the record
  // unchanged.
  unscramble(record, user_layout::user_number, 4);
  // A record that does not carry its own number would be written elsewhere.
  if (number != n) return;
  const std::size_t at = pointer_offset(board);
  unscramble(record, at, 2);
  std::int16_t pointer = 0;
  codec::read(record, at, pointer);
  // Computed as int so that a negative result is seen before narrowing: 10 less 3 gives 7, while 2
  // less 5 gives -3 and is stored as 0.
  const int moved = pointer - removed;
  codec::write(record, at, static_cast<std::int16_t>(moved < 0 ? 0 : moved));
  unscramble(record, at, 2);
}

// The index in the span is compared with each stored number, so the span must begin with record 0
// of the file.
void move_read_pointers(std::span<std::uint8_t> bytes, int board, int removed) {
  for (std::size_t n = 0; n < bytes.size() / kUserRecordSize; ++n)
    move_read_pointer(bytes.subspan(n * kUserRecordSize, kUserRecordSize), static_cast<int>(n),
                      board, removed);
}

int read_pointer_of(std::span<const std::uint8_t> record, int board) {
  if (board < 0 || board >= kBoardCount || record.size() < kUserRecordSize) return 0;
  const std::size_t at = pointer_offset(board);
  // The record is read-only here, so the two bytes are unmasked in a copy.
  std::array<std::uint8_t, 2> word{record[at], record[at + 1]};
  if (record[user_layout::scramble_flag] != 0 && at < user_layout::scrambled_size)
    for (std::uint8_t& b : word) b ^= kUserScrambleMask;
  std::int16_t pointer = 0;
  codec::read(std::span<const std::uint8_t>(word), 0, pointer);
  return pointer;
}

int moved_read_pointer(std::span<const std::uint8_t> record, int n, int board, int removed) {
  const int pointer = read_pointer_of(record, board);
  if (board < 0 || board >= kBoardCount || record.size() < kUserRecordSize) return pointer;
  std::array<std::uint8_t, 4> word{};
  std::copy_n(record.begin() + user_layout::user_number, word.size(), word.begin());
  if (record[user_layout::scramble_flag] != 0)
    for (std::uint8_t& b : word) b ^= kUserScrambleMask;
  std::int32_t number = 0;
  codec::read(std::span<const std::uint8_t>(word), 0, number);
  if (number != n) return pointer;
  return std::max(pointer - removed, 0);
}

int adjust_read_pointers(UserRecordStore& users, int board, int removed,
                         const AdjustmentDisplay& display, platform::Transaction* run) {
  if (board < 0 || board >= kBoardCount) return -1;
  auto fail = [&] {
    if (display.error) display.error(kUserFileUnwritable);
    if (display.end) display.end();
    return -1;
  };
  // The records are read, moved and written in blocks to a scratch file that
  // replaces ID.DAT as a whole: they are all moved or none is.
  // The save begins before ID.DAT is opened here, so that the kernel can
  // vouch that nobody else has it open without a walk of /proc.
  auto save = platform::SafeSave::begin(users.path(), platform::Access::owner_only,
                                        platform::Holders::refuse, run);
  auto file = platform::File::open(users.path(), platform::Intent::read);
  if (!file && platform::modification_time(users.path())) return fail();
  const long size = file ? file->size() : 0;
  if (size < 0) return fail();
  const int count = static_cast<int>(size / static_cast<long>(kUserRecordSize));
  if (display.begin) display.begin(count);
  constexpr int kBlockRecords = 512;
  platform::PageBuffer block;
  bool written = save != nullptr;
  for (int first = 0; first <= count; first += kBlockRecords) {
    const int records = std::min(kBlockRecords, count - first);
    // The last block also takes what follows the last whole record.
    const std::size_t length =
        first + kBlockRecords > count
            ? static_cast<std::size_t>(size) - kUserRecordSize * static_cast<std::size_t>(first)
            : kUserRecordSize * static_cast<std::size_t>(records);
    block.resize(length);
    if (written && length > 0 && file->read(block.data(), length) != length) written = false;
    for (int k = 0; k < records; ++k) {
      const int n = first + k;
      if (display.step) display.step(n);
      if (!written) continue;
      const std::span<std::uint8_t> record(block.data() + kUserRecordSize * k, kUserRecordSize);
      const int before = display.moved ? read_pointer_of(record, board) : 0;
      move_read_pointer(record, n, board, removed);
      if (display.moved) {
        const int after = read_pointer_of(record, board);
        if (after != before) display.moved(n, before, after);
      }
    }
    if (written && save->file().write(block.data(), length) != length) written = false;
  }
  if (display.step) display.step(count);
  if (!written || !save->commit()) return fail();
  if (display.end) display.end();
  return 0;
}

}  // namespace store
