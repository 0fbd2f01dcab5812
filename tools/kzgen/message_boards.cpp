// The message boards' MHEADER.DAT and MTEXT.DAT. Every board numbers its
// messages from 1, except the wrapped board, whose numbers start late enough
// to run past 9999 and on from 1, as after years of posting and pruning.
// Messages form threads: a new message starts one or answers one of the
// recent threads, and the first thread of a board runs from its first message
// to its last, so that removing any number of the oldest messages cuts a
// thread. A few messages are erased; the live counts of every tenth,
// hundredth and thousandth record are those of the header file as written.
// The message texts of all boards together are exactly --text-bytes long.
#include <vector>

#include "platform/file.h"
#include "store/board_directory.h"
#include "store/format.h"
#include "store/message_board_store.h"
#include "store/message_range.h"
#include "tools/kzgen/home.h"
#include "tools/kzgen/texts.h"

namespace kzgen {

namespace {

constexpr std::size_t kWriteBlock = 1 << 20;
constexpr int kRecentThreads = 8;

struct BoardPlan {
  int place = 0;
  BoardRole role = BoardRole::regular;
  int count = 0;
  int first_number = 1;
  std::vector<std::uint8_t> weights;  // share of the text of each message
};

bool has_texts(const BoardPlan& plan) {
  return plan.role != BoardRole::one_line && plan.count > 0;
}

int message_count(BoardRole role, int largest, Random& random) {
  switch (role) {
    case BoardRole::main:
      return largest;
    case BoardRole::empty:
      return 0;
    case BoardRole::one_line:
    case BoardRole::wrapped:
      return random.between(largest / 2, largest);
    case BoardRole::free_board:
      return random.between(largest / 4, largest / 2);
    case BoardRole::regular:
      break;
  }
  return random.between(largest / 4, largest);
}

std::vector<BoardPlan> plan_boards(const Home& home) {
  const Settings& settings = home.settings;
  Random counts = Random::stream(settings.seed, part_message_counts);
  std::vector<BoardPlan> plans;
  const int board_count = static_cast<int>(home.message_shape.boards.size());
  for (int i = 0; i < board_count; ++i) {
    BoardPlan plan;
    plan.place = home.message_shape.boards[static_cast<std::size_t>(i)];
    plan.role = message_board_role(i, board_count);
    plan.count = message_count(plan.role, settings.messages, counts);
    if (plan.role == BoardRole::wrapped && plan.count >= 2)
      plan.first_number = store::kHighestMessageNumber - plan.count / 2 + 1;
    if (has_texts(plan)) {
      Random sizes = Random::stream(settings.seed, part_text_sizes, static_cast<std::uint32_t>(i));
      plan.weights.resize(static_cast<std::size_t>(plan.count));
      for (auto& weight : plan.weights) weight = static_cast<std::uint8_t>(sizes.between(1, 4));
    }
    plans.push_back(std::move(plan));
  }
  return plans;
}

// Number of the message at position p of a board whose first number is
// `first`, counting on from 9999 to 1.
int number_at(int first, int p) {
  return (first - 1 + p) % store::kHighestMessageNumber + 1;
}

struct Thread {
  int root_position;
  int tail_position;
  std::size_t title;
};

// The headers of one board, text offsets relative to its MTEXT.DAT.
std::vector<store::MessageHeader> make_headers(const Home& home, const BoardPlan& plan, int index,
                                               const std::vector<std::int64_t>& body_ends) {
  Random random =
      Random::stream(home.settings.seed, part_messages, static_cast<std::uint32_t>(index));
  std::vector<store::MessageHeader> headers(static_cast<std::size_t>(plan.count));
  std::vector<int> senders(headers.size());
  std::vector<Thread> threads;
  const bool one_line = plan.role == BoardRole::one_line;
  std::uint32_t time = home.base_time + random.below(86400);
  for (int p = 0; p < plan.count; ++p) {
    store::MessageHeader& header = headers[static_cast<std::size_t>(p)];
    const int number = number_at(plan.first_number, p);
    time += static_cast<std::uint32_t>(random.between(60, 3 * 3600));
    const int sender =
        static_cast<int>(random.below(static_cast<std::uint32_t>(home.settings.users)));
    senders[static_cast<std::size_t>(p)] = sender;
    header.erased = random.chance(1, 15);
    header.message_number = static_cast<std::int16_t>(number);
    header.time_stamp = static_cast<std::int32_t>(time);
    put_text(header.host_text_7, home.user_id(sender));
    put_text(header.host_text_26, Home::handle_of(sender));
    if (one_line) {  // no text, no threads: the line is the header's own
      put_text(header.host_text_99, "ALL");
      put_text(header.host_text_118, random.pick(texts::one_line_texts));
      header.thread_root = header.message_number;
      continue;
    }
    if (p > 0)
      header.text_offset = static_cast<std::int32_t>(body_ends[static_cast<std::size_t>(p - 1)]);
    const bool last = p == plan.count - 1 && plan.count >= 3;
    if (p == 0 || (!last && random.chance(2, 5))) {
      threads.push_back({p, p, random.below(static_cast<std::uint32_t>(texts::titles.size()))});
      header.thread_root = header.message_number;
      put_text(header.host_text_99, "ALL");
      put_text(header.host_text_118, texts::titles[threads.back().title]);
      continue;
    }
    std::size_t recent = std::min<std::size_t>(threads.size(), kRecentThreads);
    Thread& thread =
        last || random.chance(1, 10)
            ? threads.front()
            : threads[threads.size() - 1 - random.below(static_cast<std::uint32_t>(recent))];
    store::MessageHeader& tail = headers[static_cast<std::size_t>(thread.tail_position)];
    tail.thread_next = header.message_number;
    header.back_link = tail.message_number;
    header.thread_root = headers[static_cast<std::size_t>(thread.root_position)].message_number;
    put_text(header.host_text_99,
             home.user_id(senders[static_cast<std::size_t>(thread.tail_position)]));
    put_text(header.host_text_118, std::string("Re:") + texts::titles[thread.title]);
    thread.tail_position = p;
  }

  // The live counts, as the maintenance program rebuilds them.
  const std::size_t size = headers.size();
  for (std::size_t p = 0; p < size; p += 10) {
    int live = 0;
    for (std::size_t q = p; q < std::min(size, p + 10); ++q) live += headers[q].erased == 0;
    headers[p].live_10 = static_cast<std::int16_t>(live);
  }
  for (std::size_t p = 0; p < size; p += 100) {
    int live = 0;
    for (std::size_t q = p; q < std::min(size, p + 100); q += 10) live += headers[q].live_10;
    headers[p].live_100 = static_cast<std::int16_t>(live);
  }
  for (std::size_t p = 0; p < size; p += 1000) {
    int live = 0;
    for (std::size_t q = p; q < std::min(size, p + 1000); q += 100) live += headers[q].live_100;
    headers[p].live_1000 = static_cast<std::int16_t>(live);
  }
  return headers;
}

// Message bodies: lines of the pool with CR LF, exactly `size` bytes, ending
// with ASCII blanks and a line end when no whole line fits any more.
class BodyWriter {
 public:
  BodyWriter(std::string path, Random random) : path_(std::move(path)), random_(random) {
    file_ = platform::File::open(path_, platform::Intent::create_when_missing);
    if (!file_) cannot_write(path_);
    buffer_.reserve(kWriteBlock + 256);
  }

  void write_body(std::int64_t size) {
    while (size > 0) {
      std::string_view line = random_.pick(texts::message_lines);
      if (static_cast<std::int64_t>(line.size()) + 2 <= size) {
        buffer_ += line;
        buffer_ += "\r\n";
        size -= static_cast<std::int64_t>(line.size()) + 2;
      } else {
        buffer_.append(static_cast<std::size_t>(size >= 2 ? size - 2 : size), ' ');
        if (size >= 2) buffer_ += "\r\n";
        size = 0;
      }
      if (buffer_.size() >= kWriteBlock) flush();
    }
  }

  void close() {
    flush();
    if (!file_->close()) cannot_write(path_);
  }

 private:
  void flush() {
    if (file_->write(buffer_.data(), buffer_.size()) != buffer_.size()) cannot_write(path_);
    buffer_.clear();
  }

  std::string path_;
  Random random_;
  std::unique_ptr<platform::File> file_;
  std::string buffer_;
};

void write_headers(store::MessageBoardRecord& board,
                   const std::vector<store::MessageHeader>& headers) {
  const std::string path = store::message_header_path(board);
  platform::File* file = store::open_header_file(board);
  if (!file) cannot_write(path);
  for (std::size_t p = 0; p < headers.size(); ++p)
    if (store::write_message_header(*file, static_cast<long>(p), headers[p]) != 0) {
      store::close_header_file(board);
      cannot_write(path);
    }
  const bool stored = file->flush();
  store::close_header_file(board);
  if (!stored) cannot_write(path);
}

}  // namespace

void write_message_boards(Home& home, HomeSummary& summary) {
  std::vector<BoardPlan> plans = plan_boards(home);

  // Where every body ends, over all boards together, so that the texts add
  // up to the requested size whatever the boards' shares.
  std::uint64_t total_weight = 0;
  for (const BoardPlan& plan : plans)
    for (std::uint8_t weight : plan.weights) total_weight += weight;
  const auto text_bytes = static_cast<std::uint64_t>(home.settings.text_bytes);
  std::uint64_t weight_so_far = 0;

  for (std::size_t i = 0; i < plans.size(); ++i) {
    const BoardPlan& plan = plans[i];
    store::MessageBoardRecord& board = home.message_boards[plan.place];
    home.make_directory(store::format("MESS/%s", board.label.str().c_str()));

    const std::uint64_t board_start =
        total_weight == 0 ? 0 : text_bytes * weight_so_far / total_weight;
    std::vector<std::int64_t> body_ends;  // relative to this board's text file
    for (std::uint8_t weight : plan.weights) {
      weight_so_far += weight;
      body_ends.push_back(
          static_cast<std::int64_t>(text_bytes * weight_so_far / total_weight - board_start));
    }

    std::vector<store::MessageHeader> headers =
        make_headers(home, plan, static_cast<int>(i), body_ends);
    write_headers(board, headers);
    BodyWriter bodies(
        store::message_text_path(board),
        Random::stream(home.settings.seed, part_texts, static_cast<std::uint32_t>(i)));
    std::int64_t written = 0;
    for (std::int64_t end : body_ends) {
      bodies.write_body(end - written);
      written = end;
    }
    bodies.close();

    MessageBoardSummary board_summary;
    board_summary.place = plan.place;
    board_summary.placed = board.placed();
    board_summary.one_line = plan.role == BoardRole::one_line;
    board_summary.count = plan.count;
    if (plan.count > 0) {
      board_summary.first_number = plan.first_number;
      board_summary.last_number = number_at(plan.first_number, plan.count - 1);
    }
    for (const store::MessageHeader& header : headers) board_summary.erased += header.erased != 0;
    board_summary.text_bytes = written;
    summary.message_boards.push_back(board_summary);
  }
}

}  // namespace kzgen
