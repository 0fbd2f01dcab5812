/*
 * Locates and opens a board's message files, transfers single header records and derives the
 * message range from the header file. A scan resets the range, opens the file privately or through
 * the board's shared stream, and reads just the first and last records. Record access works on a
 * file the caller has already opened, with one seek and one transfer per call.
 */
#include "store/message_board_store.h"

#include <algorithm>
#include <array>

#include "store/board_directory.h"

namespace store {

namespace {

using HeaderBytes = std::array<std::uint8_t, kMessageHeaderSize>;

// The message number of the 256 bytes at `offset`, or 0 when they are not all there.
std::int16_t number_at_offset(platform::File& headers, long offset) {
  MessageHeader header;
  if (!headers.seek(offset)) return 0;
  HeaderBytes bytes{};
  if (headers.read(bytes.data(), bytes.size()) != bytes.size()) return 0;
  decode_record(bytes, header);
  return header.message_number;
}

}  // namespace

std::string message_header_path(const MessageBoardRecord& board) {
  return message_board_path(board, kMessageHeaderFile);
}

std::string message_text_path(const MessageBoardRecord& board) {
  return message_board_path(board, kMessageTextFile);
}

platform::File* open_header_file(MessageBoardRecord& board) {
  return board.header_stream.open(message_header_path(board),
                                  platform::Intent::create_when_missing);
}

void close_header_file(MessageBoardRecord& board) {
  board.header_stream.close();
}

platform::File* open_text_file(MessageBoardRecord& board) {
  return board.text_stream.open(message_text_path(board), platform::Intent::append);
}

void close_text_file(MessageBoardRecord& board) {
  board.text_stream.close();
}

namespace {

void scan_message_headers_opened(MessageBoardRecord& board, bool read_only) {
  // Resets only the range part of the record, so a board whose file cannot be opened counts as
  // empty.
  static_cast<MessageRange&>(board) = MessageRange{};
  // Holds the private file of a read-only scan until return; the shared stream is not used then,
  // so only the other mode closes it below.
  std::unique_ptr<platform::File> own;
  platform::File* headers = nullptr;
  if (read_only) {
    own = platform::File::open(message_header_path(board), platform::Intent::read);
    headers = own.get();
  } else {
    headers = open_header_file(board);
  }
  if (!headers) return;
  // An empty file gives 0 here, the mark of a board without messages.
  board.first_number = number_at_offset(*headers, 0);
  long size = headers->size();
  constexpr long kSize = static_cast<long>(kMessageHeaderSize);
  if (size >= kSize) {
    // With 768 bytes the last record starts at 512, which is position 2.
    long last_offset = size - kSize;
    // A file beyond the 16-bit positions is no header file the host wrote;
    // its range stops at the last position that can be named.
    board.last_position = static_cast<std::int16_t>(std::min(last_offset / kSize, 32767L));
    board.last_number = number_at_offset(*headers, last_offset);
  }
  if (!read_only) close_header_file(board);
}

}  // namespace

void scan_message_headers(MessageBoardRecord& board) {
  scan_message_headers_opened(board, false);
}

void scan_message_headers_read_only(MessageBoardRecord& board) {
  scan_message_headers_opened(board, true);
}

int read_message_header(platform::File& headers, long position, MessageHeader& header) {
  HeaderBytes bytes{};
  // The header is decoded only after a full read, so on -1 it keeps its old contents.
  if (position < 0 || !headers.seek(position * static_cast<long>(kMessageHeaderSize)) ||
      headers.read(bytes.data(), bytes.size()) != bytes.size())
    return -1;
  decode_record(bytes, header);
  return 0;
}

int write_message_header(platform::File& headers, long position, const MessageHeader& header) {
  HeaderBytes bytes{};
  // All 256 bytes are replaced, the host's included, so a header to be changed must first be read
  // from its record.
  encode_record(header, bytes);
  if (position < 0 || !headers.seek(position * static_cast<long>(kMessageHeaderSize)) ||
      headers.write(bytes.data(), bytes.size()) != bytes.size())
    return -1;
  return 0;
}

}  // namespace store
