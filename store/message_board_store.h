// The message files of a message board: MHEADER.DAT (one 256-byte header per
// message, store/message_header.h) and MTEXT.DAT (the bodies), in the board's
// directory. Nested users share one stream of each through the record's use
// counts; every operation that opens a file closes it again.
//
//   if (auto* headers = store::open_header_file(board)) {
//     store::MessageHeader header;
//     store::read_message_header(*headers, 0, header);
//     store::close_header_file(board);
//   }
#pragma once

#include <string>

#include "platform/file.h"
#include "store/board_message.h"
#include "store/message_header.h"

namespace store {

std::string message_header_path(const MessageBoardRecord& board);
std::string message_text_path(const MessageBoardRecord& board);

// Opens MHEADER.DAT for update, creating it empty when it is
// missing; null when neither works. Nested opens share the stream.
platform::File* open_header_file(MessageBoardRecord& board);
void close_header_file(MessageBoardRecord& board);
// Opens MTEXT.DAT for appending and reading ("a+").
platform::File* open_text_file(MessageBoardRecord& board);
void close_text_file(MessageBoardRecord& board);

// Refreshes the board's message range from its header file: the numbers of
// the first and the last record and the position of the last one. Read only,
// the file is opened for reading and never created (a missing one is an
// empty board); otherwise as open_header_file.
void scan_message_headers(MessageBoardRecord& board);
void scan_message_headers_read_only(MessageBoardRecord& board);

// Header record p of an open header file; 0 on success, -1 when not all 256
// bytes are there (read) or could be written (write).
int read_message_header(platform::File& headers, long position, MessageHeader& header);
int write_message_header(platform::File& headers, long position, const MessageHeader& header);

}  // namespace store
