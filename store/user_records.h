// The user records of ID.DAT (2048 bytes each, record n for user number n, no
// header), as far as the tools use them: the stored user number, the read
// pointers per message board and the scramble flag. Every other byte belongs
// to the host and is written back exactly as it was read.
//
// One store per program shares one stream of ID.DAT among all open record
// objects through a use count:
//
//   store::UserRecordStore users;
//   users.configure(store::path_join(home, "ID.DAT"), id_header, id_guest, id_sysop);
//   store::UserRecord record(users);           // blank, and ID.DAT opened
//   if (record.read(7) == 0) record.id_string();  // "ZOAN0007"
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/transaction.h"
#include "store/board_record.h"
#include "store/byte_codec.h"

namespace store {

// The bytes of a user ID ("ZOAN0007"): the ID header and the user number.
inline constexpr std::size_t kUserIdLength = 8;

inline constexpr std::size_t kUserRecordSize = 2048;

// Offsets of the fields the tools use.
namespace user_layout {
inline constexpr std::size_t user_number = 0;                  // i32; -2 in a blank record
inline constexpr std::size_t login_times[] = {275, 279, 283};  // u32 time values
inline constexpr std::size_t level = 287;                      // u16
inline constexpr std::size_t read_pointers = 289;              // 256 x i16, one per message board
inline constexpr std::size_t scramble_flag = 1078;             // u8; not 0: bytes 0-1023 scrambled
inline constexpr std::size_t scrambled_size = 1024;
}  // namespace user_layout

// The whole record as the layout table above places it; the areas between the
// fields the tools use are the host's and kept as they are.
struct UserRecordImage {
  std::int32_t user_number = 0;
  Bytes<271> host_fields;
  std::array<std::uint32_t, 3> login_times{};
  std::uint16_t level = 0;
  std::array<std::int16_t, kBoardCount> read_pointers{};
  Bytes<277> host_settings;
  std::uint8_t scramble_flag = 0;
  Bytes<969> host_tail;
};

template <class Image, class Visit>
requires std::same_as<std::remove_const_t<Image>, UserRecordImage>
constexpr void visit_fields(Image& r, Visit&& v) {
  v(user_layout::user_number, r.user_number);
  v(4, r.host_fields);
  v(user_layout::login_times[0], r.login_times);
  v(user_layout::level, r.level);
  v(user_layout::read_pointers, r.read_pointers);
  v(801, r.host_settings);
  v(user_layout::scramble_flag, r.scramble_flag);
  v(1079, r.host_tail);
}
static_assert(layout_is_contiguous<UserRecordImage>(kUserRecordSize));
static_assert(user_layout::login_times[1] == user_layout::login_times[0] + 4 &&
              user_layout::login_times[2] == user_layout::login_times[1] + 4);
static_assert(user_layout::read_pointers + 2 * kBoardCount <= user_layout::scrambled_size);

// The mask of the scrambled part of a record (a build setting).
extern const std::uint8_t kUserScrambleMask;

// Scrambles the first user_layout::scrambled_size bytes of a record, or
// unscrambles them: the mask is an exclusive or. Whether a record is stored
// scrambled is its scramble flag, which itself is never scrambled.
void scramble_user_record(std::span<std::uint8_t> record);

class UserRecord;

class UserRecordStore {
 public:
  UserRecordStore();
  ~UserRecordStore();

  void configure(std::string path, std::string_view id_header, std::string_view id_guest,
                 std::string_view id_sysop);
  bool configured() const { return configured_; }
  const std::string& path() const { return path_; }
  // The time that blank records carry; the host's clock unless a test sets one.
  void set_clock(std::function<std::time_t()> clock) { clock_ = std::move(clock); }

  // "%s%%0%dd" of the ID header applied to n, cut to 8 characters; 0 is the
  // system operator's ID, -1 the guest's.
  std::string id_string_of(std::int32_t user_number) const;
  int use_count() const { return use_count_; }

 private:
  friend class UserRecord;
  std::string path_;
  std::string id_header_, id_guest_, id_sysop_;
  bool configured_ = false;
  std::unique_ptr<platform::File> stream_;
  int use_count_ = 0;
  std::function<std::time_t()> clock_;
};

class UserRecord {
 public:
  // A blank record that holds the shared stream (when the store is configured).
  explicit UserRecord(UserRecordStore& store);
  ~UserRecord();
  UserRecord(const UserRecord&) = delete;
  UserRecord& operator=(const UserRecord&) = delete;

  void open();
  void release();
  bool holds_stream() const { return holds_stream_; }

  // Number of whole records in ID.DAT; 0 when it cannot be opened or measured.
  int count();
  // 0 on success; -1 when the stream is not held or the record is not all
  // there (the object is then blank).
  int read(int n);
  // Writes at the stored user number; -1 when it is negative, the stream is not
  // held, or the record could not be written. With `flush` it is committed to
  // the disk. The object's copy stays scrambled afterwards: read it again.
  int write(bool flush);
  void make_blank();
  // Stores what the shared stream holds in its buffer; false when that failed.
  bool flush();

  std::int32_t user_number() const;
  std::int16_t read_pointer(int board) const;
  void set_read_pointer(int board, std::int16_t position);
  const std::string& id_string() const { return id_string_; }
  const std::array<std::uint8_t, kUserRecordSize>& bytes() const { return bytes_; }

 private:
  void scramble();

  UserRecordStore& store_;
  std::array<std::uint8_t, kUserRecordSize> bytes_{};
  bool holds_stream_ = false;
  std::string id_string_;
};

// How the read pointer adjustment shows itself: a progress window over the
// records and an error box. Any of them may be empty.
struct AdjustmentDisplay {
  std::function<void(int total)> begin;
  std::function<void(int done)> step;
  std::function<void()> end;
  std::function<void(const char* message)> error;
  // Each user whose pointer the adjustment moves: record n, before, after.
  std::function<void(int n, int before, int after)> moved;
};

inline constexpr const char* kAdjustmentTitle = "ポインタ移動";
inline constexpr const char* kUserFileUnwritable = "ＩＤファイルが書けないので異常終了します";

// Moves every user's read pointer of message board `board` back by `removed`
// positions, not below 0. A record whose stored number is negative or is not
// its position in the file is left as it is. The file is saved as a whole
// (0600): every record moves or none does. 0 on success, -1 when the file could
// not be read or saved (the error has been shown).
// `run`: the maintenance run's transaction that the save is a part of
// (platform/transaction.h).
int adjust_read_pointers(UserRecordStore& users, int board, int removed,
                         const AdjustmentDisplay& display = {},
                         platform::Transaction* run = nullptr);

// The move itself, on record n of ID.DAT in memory, scrambled or not: what
// adjust_read_pointers does to each record; and on all the records of the
// file's bytes, which a dry run compares with the file.
void move_read_pointer(std::span<std::uint8_t> record, int n, int board, int removed);
void move_read_pointers(std::span<std::uint8_t> bytes, int board, int removed);
// The read pointer of a message board in one record as the file holds it,
// scrambled or not.
int read_pointer_of(std::span<const std::uint8_t> record, int board);
// The read pointer that move_read_pointer leaves in record n, as
// read_pointer_of reads it then, found without changing the record.
int moved_read_pointer(std::span<const std::uint8_t> record, int n, int board, int removed);

}  // namespace store
