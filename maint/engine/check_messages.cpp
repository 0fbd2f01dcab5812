// A message board: MHEADER.DAT record by record against the numbering, the
// texts in MTEXT.DAT, the thread links and the live counts that the host and
// the prune rely on. Positions are found through the store's message range,
// so the numbering is the one the prune uses.
#include <algorithm>

#include "maint/engine/check_parts.h"
#include "store/board_directory.h"
#include "store/message_board_store.h"

namespace maint::engine::check_parts {

namespace {

constexpr long kRecordSize = static_cast<long>(store::kMessageHeaderSize);
// Positions are 16-bit: a longer file is no header file of the host.
constexpr long kMostRecords = 32768;

struct MessageBoardCheck {
  const store::MessageBoardRecord& board;
  std::vector<Finding>& findings;

  void add(FindingKind kind, int position, const char* file, const char* field, long long found,
           std::string expected) {
    findings.push_back(make_finding(kind, Area::message_board, &board, position, file, field,
                                    number_text(found), std::move(expected)));
  }
};

std::string range_text(long long low, long long high) {
  return number_text(low) + "-" + number_text(high);
}

// The range that the first number and the count of records give, wrapping
// from 9999 to 1: where each number should lie.
store::MessageRange expected_range(int first_number, int records) {
  store::MessageRange counting{
      static_cast<std::int16_t>(first_number),
      static_cast<std::int16_t>(first_number > 1 ? first_number - 1 : store::kHighestMessageNumber),
      static_cast<std::int16_t>(records - 1)};
  store::MessageRange range = counting;
  range.last_number = static_cast<std::int16_t>(counting.number_at_position(records - 1));
  return range;
}

void check_texts(MessageBoardCheck& c, const std::vector<store::MessageHeader>& headers) {
  auto text = platform::File::open(store::message_text_path(c.board), platform::Intent::read);
  if (!text && !headers.empty()) {
    c.findings.push_back(make_finding(FindingKind::text_file_missing, Area::message_board, &c.board,
                                      -1, store::kMessageTextFile, "", "", ""));
  }
  const long size = text ? text->size() : -1;
  for (std::size_t p = 0; p < headers.size(); ++p) {
    const int position = static_cast<int>(p);
    const std::int32_t offset = headers[p].text_offset;
    if (size >= 0 && (offset < 0 || offset > size))
      c.add(FindingKind::text_offset_range, position, store::kMessageHeaderFile, "text_offset",
            offset, range_text(0, size));
    if (p > 0 && offset < headers[p - 1].text_offset)
      c.add(FindingKind::text_offset_order, position, store::kMessageHeaderFile, "text_offset",
            offset, ">=" + number_text(headers[p - 1].text_offset));
  }
}

void check_threads(MessageBoardCheck& c, const std::vector<store::MessageHeader>& headers,
                   const store::MessageRange& range) {
  const std::string numbers = range_text(range.first_number, range.last_number);
  const int records = static_cast<int>(headers.size());
  std::vector<int> next(headers.size(), -1);
  for (int p = 0; p < records; ++p) {
    const store::MessageHeader& header = headers[static_cast<std::size_t>(p)];
    if (!range.number_in_range(header.thread_root))
      c.add(FindingKind::thread_root, p, store::kMessageHeaderFile, "thread_root",
            header.thread_root, numbers);
    if (header.thread_next == 0) continue;
    if (!range.number_in_range(header.thread_next)) {
      c.add(FindingKind::thread_next, p, store::kMessageHeaderFile, "thread_next",
            header.thread_next, "0, " + numbers);
      continue;
    }
    const int to = range.position_of_number(header.thread_next);
    if (to >= 0 && to < records) next[static_cast<std::size_t>(p)] = to;
  }
  // Every position has one successor at most: a walk that meets its own
  // steps again has found a circle, reported on the record that closes it.
  enum : char { unseen, walking, done };
  std::vector<char> state(headers.size(), unseen);
  for (int start = 0; start < records; ++start) {
    int p = start;
    while (p >= 0 && state[static_cast<std::size_t>(p)] == unseen) {
      state[static_cast<std::size_t>(p)] = walking;
      const int to = next[static_cast<std::size_t>(p)];
      if (to >= 0 && state[static_cast<std::size_t>(to)] == walking)
        c.add(FindingKind::thread_loop, p, store::kMessageHeaderFile, "thread_next",
              headers[static_cast<std::size_t>(p)].thread_next, "");
      p = to;
    }
    for (p = start; p >= 0 && state[static_cast<std::size_t>(p)] == walking;
         p = next[static_cast<std::size_t>(p)])
      state[static_cast<std::size_t>(p)] = done;
  }
}

// live_10 at every tenth position counts the live records from there to the
// ninth after it; live_100 and live_1000 at every hundredth and thousandth
// the same over 100 and 1000 records, as the prune rebuilds them.
void check_live_counts(MessageBoardCheck& c, const std::vector<store::MessageHeader>& headers) {
  const std::size_t records = headers.size();
  std::vector<int> live_before(records + 1, 0);
  for (std::size_t p = 0; p < records; ++p)
    live_before[p + 1] = live_before[p] + (headers[p].erased == 0);
  auto live = [&](std::size_t from, std::size_t span) {
    return live_before[std::min(records, from + span)] - live_before[from];
  };
  for (std::size_t p = 0; p < records; p += 10) {
    const store::MessageHeader& header = headers[p];
    const int position = static_cast<int>(p);
    if (header.live_10 != live(p, 10))
      c.add(FindingKind::live_count, position, store::kMessageHeaderFile, "live_10", header.live_10,
            number_text(live(p, 10)));
    if (p % 100 == 0 && header.live_100 != live(p, 100))
      c.add(FindingKind::live_count, position, store::kMessageHeaderFile, "live_100",
            header.live_100, number_text(live(p, 100)));
    if (p % 1000 == 0 && header.live_1000 != live(p, 1000))
      c.add(FindingKind::live_count, position, store::kMessageHeaderFile, "live_1000",
            header.live_1000, number_text(live(p, 1000)));
  }
}

}  // namespace

int check_message_board(const store::MessageBoardRecord& board, std::vector<Finding>& findings) {
  if (!check_board_directory(board, store::BoardKind::message, findings)) return -1;
  auto file = platform::File::open(store::message_header_path(board), platform::Intent::read);
  if (!file) return 0;  // no message posted yet
  MessageBoardCheck c{board, findings};
  const long size = file->size();
  if (size % kRecordSize != 0)
    c.add(FindingKind::header_size, -1, store::kMessageHeaderFile, "", size, "");
  const long records = std::min(std::max(size, 0L) / kRecordSize, kMostRecords);
  std::vector<store::MessageHeader> headers(static_cast<std::size_t>(records));
  for (long p = 0; p < records; ++p)
    if (store::read_message_header(*file, p, headers[static_cast<std::size_t>(p)]) != 0) {
      headers.resize(static_cast<std::size_t>(p));
      break;
    }
  file.reset();
  if (headers.empty()) return 0;

  const int count = static_cast<int>(headers.size());
  const int first = headers.front().message_number;
  const store::MessageRange range = expected_range(first, count);
  // Without a message number at position 0 no position can be told.
  const bool numbered = first >= 1 && first <= store::kHighestMessageNumber;
  if (!numbered) {
    c.add(FindingKind::number_sequence, 0, store::kMessageHeaderFile, "message_number", first,
          range_text(1, store::kHighestMessageNumber));
  } else {
    for (int p = 1; p < count; ++p) {
      const int number = headers[static_cast<std::size_t>(p)].message_number;
      if (number != range.number_at_position(p))
        c.add(FindingKind::number_sequence, p, store::kMessageHeaderFile, "message_number", number,
              number_text(range.number_at_position(p)));
    }
  }
  if (!board.one_line) {
    check_texts(c, headers);
    if (numbered) check_threads(c, headers, range);
  }
  check_live_counts(c, headers);
  return numbered ? range.message_count() : count;
}

}  // namespace maint::engine::check_parts
