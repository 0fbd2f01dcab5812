// A message board's MHEADER.DAT as any file may hold it: the header scan finds
// the range the file really has, the numbering names only positions inside the
// cycle of message numbers, and every header reads and writes back unchanged.
#include <algorithm>
#include <memory>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "store/board_message.h"
#include "store/byte_codec.h"
#include "store/message_board_store.h"

namespace {

// Reads the signed 16-bit number in bytes 1 and 2 of the record starting at `offset`, low byte
// first: 0F 27 gives 0x270F, or 9999, and FF FF gives -1. The caller must make sure a whole record
// lies there.
std::int16_t number_at(std::string_view file, std::size_t offset) {
  auto low = static_cast<std::uint8_t>(file[offset + 1]);
  auto high = static_cast<std::uint8_t>(file[offset + 2]);
  return static_cast<std::int16_t>(low | (high << 8));
}

// Any number may be passed in. One outside the range must have no position (-1), and one inside it
// must map to a position that maps back to the same number, so the two conversions cannot drift
// apart.
void check_numbering(const store::MessageRange& range, int n) {
  if (!range.number_in_range(n)) {
    KZ_FUZZ_CHECK(range.position_of_number(n) == -1);
    return;
  }
  const int position = range.position_of_number(n);
  KZ_FUZZ_CHECK(position >= 0);
  KZ_FUZZ_CHECK(range.number_at_position(position) == n);
}

}  // namespace

KZ_FUZZ_TARGET(message_headers) {
  auto& workspace = kz_fuzz::Workspace::enter();
  const std::string_view file = kz_fuzz::as_text(data, size);
  const std::string path = "a/MESS/MESS001/MHEADER.DAT";
  workspace.write(path, file);
  const kz_fuzz::Snapshot before = workspace.snapshot();

  auto boards = std::make_unique<store::MessageBoardTree>();
  store::MessageBoardRecord& board = (*boards)[1];
  store::scan_message_headers(board);
  constexpr std::size_t kSize = store::kMessageHeaderSize;
  KZ_FUZZ_CHECK(board.first_number == (size >= kSize ? number_at(file, 0) : 0));
  if (size >= kSize) {
    // Positions count from zero and a trailing fragment is not counted: a file of two and a half
    // records gives 1.5 / 1, cut to 1, so positions 0 and 1. The scan stops at 32767 however long
    // the file is.
    KZ_FUZZ_CHECK(board.last_position == std::min<long>((size - kSize) / kSize, 32767));
    // The last number comes from the final kSize bytes of the file, not from the last whole
    // record, so behind a trailing fragment it is taken across a record boundary.
    KZ_FUZZ_CHECK(board.last_number == number_at(file, size - kSize));
  } else {
    KZ_FUZZ_CHECK(board.last_position == -1 && board.last_number == 0);
  }
  KZ_FUZZ_CHECK(board.header_stream.use_count() == 0);
  const int count = board.message_count();
  KZ_FUZZ_CHECK(count >= 0 && count <= board.last_position + 1);

  std::vector<int> numbers{0, 1, 2, 9998, 9999, 10000, -1, board.first_number, board.last_number};
  for (int n : numbers) check_numbering(board, n);

  platform::File* headers = store::open_header_file(board);
  KZ_FUZZ_CHECK(headers != nullptr);
  // An empty file has last position -1, which makes this 0 and skips the loop. The limit of 64
  // keeps the work small on long files.
  const long records = std::min<long>(board.last_position + 1, 64);
  for (long p = 0; p < records; ++p) {
    store::MessageHeader header;
    KZ_FUZZ_CHECK(store::read_message_header(*headers, p, header) == 0);
    check_numbering(board, header.message_number);
    check_numbering(board, header.thread_root);
    check_numbering(board, header.thread_next);
    KZ_FUZZ_CHECK(store::write_message_header(*headers, p, header) == 0);
  }
  store::MessageHeader past;
  // Reading one past the last whole record must fail, also when a fragment of a record is there.
  KZ_FUZZ_CHECK(store::read_message_header(*headers, board.last_position + 1, past) == -1);
  KZ_FUZZ_CHECK(store::read_message_header(*headers, -1, past) == -1);
  store::close_header_file(board);
  KZ_FUZZ_CHECK(board.header_stream.use_count() == 0);

  // Headers written back as they were read leave the file as it was.
  KZ_FUZZ_CHECK(workspace.read(path) == file);
  // The empty list excuses no path, so even the writes above may leave no difference behind.
  workspace.expect_changes_only_in(before, {});
}
