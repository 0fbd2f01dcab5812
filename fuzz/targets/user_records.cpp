// ID.DAT as any file may hold it: the read pointer adjustment moves board b's
// pointer of every record that carries its own number back by N, not below 0,
// keeps the scramble state, changes no other byte and writes nothing past the
// last whole record; a record with a foreign or negative number is left as it
// is, and ID.DAT is the only file that changes.
//
// The first two bytes choose the board and how many positions were removed;
// the rest is ID.DAT.
#include "store/user_records.h"

#include <string>

#include "fuzz/support/fuzz_support.h"

namespace {

std::int32_t read_i32(const std::string& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[offset + i])) << (8 * i);
  return static_cast<std::int32_t>(value);
}

// The file as the adjustment must leave it.
std::string adjusted(std::string file, int board, int removed) {
  const std::size_t records = file.size() / store::kUserRecordSize;
  for (std::size_t n = 0; n < records; ++n) {
    std::string record = file.substr(n * store::kUserRecordSize, store::kUserRecordSize);
    const bool scrambled = record[store::user_layout::scramble_flag] != 0;
    auto flip = [&record] {
      store::scramble_user_record(
          std::span(reinterpret_cast<std::uint8_t*>(record.data()), record.size()));
    };
    if (scrambled) flip();
    if (read_i32(record, store::user_layout::user_number) != static_cast<std::int32_t>(n)) continue;
    const std::size_t at = store::user_layout::read_pointers + 2 * static_cast<std::size_t>(board);
    auto pointer = static_cast<std::int16_t>(static_cast<std::uint8_t>(record[at]) |
                                             (static_cast<std::uint8_t>(record[at + 1]) << 8));
    const int moved = pointer - removed < 0 ? 0 : pointer - removed;
    record[at] = static_cast<char>(moved & 0xFF);
    record[at + 1] = static_cast<char>((moved >> 8) & 0xFF);
    if (scrambled) flip();
    file.replace(n * store::kUserRecordSize, store::kUserRecordSize, record);
  }
  return file;
}

}  // namespace

KZ_FUZZ_TARGET(user_records) {
  if (size < 2) return;
  auto& workspace = kz_fuzz::Workspace::enter();
  const int board = data[0];
  const int removed = data[1] * 37;
  const std::string file(kz_fuzz::as_text(data + 2, size - 2));
  workspace.write("a/BBS/ID.DAT", file);
  const kz_fuzz::Snapshot before = workspace.snapshot();

  store::UserRecordStore users;
  users.configure("A:\\BBS\\ID.DAT", "ZOAN", "GUEST", "SYSOP");
  int steps = 0;
  store::AdjustmentDisplay display;
  display.step = [&steps](int) { ++steps; };
  KZ_FUZZ_CHECK(store::adjust_read_pointers(users, board, removed, display) == 0);
  const int records = static_cast<int>(file.size() / store::kUserRecordSize);
  KZ_FUZZ_CHECK(steps == records + 1);
  KZ_FUZZ_CHECK(users.use_count() == 0);
  KZ_FUZZ_CHECK(workspace.read("a/BBS/ID.DAT") == adjusted(file, board, removed));
  workspace.expect_changes_only_in(before, {"a/BBS/ID.DAT"});

  store::UserRecord record(users);
  KZ_FUZZ_CHECK(record.count() == records);
  for (int n = 0; n < records && n < 8; ++n) {
    KZ_FUZZ_CHECK(record.read(n) == 0);
    KZ_FUZZ_CHECK(record.id_string().size() <= 8);
  }
  KZ_FUZZ_CHECK(record.read(records) == -1);
  KZ_FUZZ_CHECK(record.user_number() == -2);
}
