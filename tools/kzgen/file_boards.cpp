// The file boards' FHEADER.DAT with the numbered files beside it. The main
// board shows what the maintenance program has to mend: entry 1 with a
// comment text and aliases, an erased entry 2 whose body is still there,
// entry 3 without its body, entry 4 flagged with a comment text that is
// missing, and, last, an alias of entry 1 on the same board. The first other
// board opens with an alias of the main board's entry 1; everywhere else
// entries are erased or aliases now and then. An alias always stands for a
// live entry with a body on a board in the tree, and that entry's alias list
// names every alias that stands for it.
#include <vector>

#include "platform/file.h"
#include "platform/text_file.h"
#include "store/board_directory.h"
#include "store/file_board_store.h"
#include "store/format.h"
#include "tools/kzgen/home.h"
#include "tools/kzgen/texts.h"

namespace kzgen {

namespace {

constexpr std::uint32_t kDaySeconds = 86400;

enum class EntryKind { real, erased, missing_body, missing_comment, alias };

struct EntryPlan {
  store::FileEntry entry;
  EntryKind kind = EntryKind::real;
  bool body_written = true;
  bool comment_written = false;
};

struct BoardPlan {
  int place = 0;
  BoardRole role = BoardRole::regular;
  std::vector<EntryPlan> entries;  // entry n at n - 1
};

struct EntryName {
  std::size_t board;  // index into the plans
  int number;
};

struct AliasLink {
  EntryName target, alias;
};

int entry_count(BoardRole role, int largest, Random& random) {
  switch (role) {
    case BoardRole::main:
      return largest;
    case BoardRole::empty:
      return 0;
    case BoardRole::free_board:
      return random.between(largest / 4, largest / 2);
    default:
      break;
  }
  return random.between(largest / 4, largest);
}

// What entry n of a board is. The main board's first entries and the first
// other board's first entry are fixed; the rest is chance.
EntryKind entry_kind(BoardRole role, bool first_other, int n, int count, bool targets,
                     Random& random) {
  if (role == BoardRole::main) {
    if (n == 1) return EntryKind::real;
    if (n == 2 && count >= 3) return EntryKind::erased;
    if (n == 3 && count >= 4) return EntryKind::missing_body;
    if (n == 4 && count >= 5) return EntryKind::missing_comment;
    if (n == count && count >= 6) return EntryKind::alias;
  }
  if (first_other && n == 1 && targets) return EntryKind::alias;
  if (random.chance(1, 8)) return EntryKind::erased;
  if (targets && role != BoardRole::free_board && random.chance(1, 8)) return EntryKind::alias;
  return EntryKind::real;
}

void fill_registered_entry(store::FileEntry& entry, const Home& home,
                           const store::FileBoardRecord& board, std::uint32_t time,
                           Random& random) {
  entry.uploader =
      static_cast<std::int32_t>(random.below(static_cast<std::uint32_t>(home.settings.users)));
  entry.file_name.assign(store::format("%s%02u.%s", random.pick(texts::file_bases),
                                       random.below(100), random.pick(texts::file_extensions)));
  entry.comment.assign(random.pick(texts::file_comments));
  entry.file_size = random.between(64, 4096);
  entry.registered_time = static_cast<std::int32_t>(time);
  entry.file_time = static_cast<std::int32_t>(time - random.below(30 * kDaySeconds));
  entry.first_registered_time = entry.registered_time;
  if (random.chance(1, 10))  // moved here from another board
    entry.first_registered_time -= static_cast<std::int32_t>(random.between(1, 60) * kDaySeconds);
  entry.list_counter = static_cast<std::int16_t>(random.between(0, 50));
  if (board.upload_confirm) {
    if (random.chance(1, 6)) {
      entry.entry_flags = 1;  // still awaiting the operator's check
    } else {
      entry.release_time = static_cast<std::int32_t>(time + random.between(60, kDaySeconds));
    }
  }
  if (random.chance(1, 20)) entry.entry_flags = 2;  // secret
}

std::vector<BoardPlan> plan_boards(Home& home, std::vector<AliasLink>& links) {
  const Settings& settings = home.settings;
  Random counts = Random::stream(settings.seed, part_file_counts);
  const int board_count = static_cast<int>(home.file_shape.boards.size());
  std::vector<BoardPlan> plans(static_cast<std::size_t>(board_count));
  std::vector<EntryName> targets;  // live entries with bodies on boards in the tree
  bool first_other_done = false;

  for (int i = 0; i < board_count; ++i) {
    BoardPlan& plan = plans[static_cast<std::size_t>(i)];
    plan.place = home.file_shape.boards[static_cast<std::size_t>(i)];
    plan.role = file_board_role(i, board_count);
    const store::FileBoardRecord& board = home.file_boards[plan.place];
    const int count = entry_count(plan.role, settings.files, counts);
    const bool first_other = plan.role == BoardRole::regular && !first_other_done && count > 0;
    if (first_other) first_other_done = true;

    Random random = Random::stream(settings.seed, part_files, static_cast<std::uint32_t>(i));
    std::uint32_t time = home.base_time + random.below(kDaySeconds);
    for (int n = 1; n <= count; ++n) {
      time += static_cast<std::uint32_t>(random.between(600, 2 * kDaySeconds));
      EntryPlan entry_plan;
      entry_plan.kind = entry_kind(plan.role, first_other, n, count, !targets.empty(), random);
      store::FileEntry& entry = entry_plan.entry;

      if (entry_plan.kind == EntryKind::alias) {
        // The main board's last entry and the first other board's first one
        // stand for the main board's entry 1; the others for any entry.
        bool fixed = (plan.role == BoardRole::main && n == count) || (first_other && n == 1);
        EntryName target = fixed
                               ? targets.front()
                               : targets[random.below(static_cast<std::uint32_t>(targets.size()))];
        BoardPlan& target_board = plans[target.board];
        store::FileEntry& original =
            target_board.entries[static_cast<std::size_t>(target.number - 1)].entry;
        entry.uploader = original.uploader;
        entry.file_name = original.file_name;
        entry.comment = original.comment;
        entry.file_size = original.file_size;
        entry.file_time = original.file_time;
        entry.registered_time = static_cast<std::int32_t>(time);
        entry.first_registered_time = original.first_registered_time;
        entry.alias_board = static_cast<std::int16_t>(target_board.place);
        entry.alias_number = static_cast<std::int16_t>(target.number);
        original.entry_flags |= store::entry_flags::has_aliases;
        entry_plan.body_written = false;
        links.push_back({target, {static_cast<std::size_t>(i), n}});
        plan.entries.push_back(entry_plan);
        continue;
      }

      fill_registered_entry(entry, home, board, time, random);
      switch (entry_plan.kind) {
        case EntryKind::erased:
          entry.erased = 1;
          entry_plan.body_written = random.chance(1, 2);  // the host may leave it behind
          break;
        case EntryKind::missing_body:
          entry_plan.body_written = false;
          break;
        case EntryKind::missing_comment:
          entry.has_comment_file = 1;
          break;
        default:
          entry.has_comment_file = (n == 1 && plan.role == BoardRole::main) || random.chance(1, 3);
          entry_plan.comment_written = entry.has_comment_file != 0;
          break;
      }
      if (entry_plan.kind == EntryKind::real && plan.role != BoardRole::free_board)
        targets.push_back({static_cast<std::size_t>(i), n});
      plan.entries.push_back(entry_plan);
    }
  }
  return plans;
}

void write_body(const std::string& path, std::int32_t size, Random& random) {
  std::string body(static_cast<std::size_t>(size), '\0');
  for (char& byte : body) byte = static_cast<char>(random.next() >> 24);
  auto file = platform::File::open(path, platform::Intent::create_when_missing);
  if (!file || file->write(body.data(), body.size()) != body.size() || !file->close())
    cannot_write(path);
}

void write_comment_text(const std::string& path, Random& random) {
  // A new file in a new home: written directly, DOS line ends included.
  std::string text;
  for (int line = random.between(1, 3); line > 0; --line)
    text += std::string(random.pick(texts::comment_lines)) + "\r\n";
  auto file = platform::File::open(path, platform::Intent::create_when_missing);
  if (!file || file->write(text.data(), text.size()) != text.size() || !file->close())
    cannot_write(path);
}

void write_board(Home& home, const BoardPlan& plan, std::size_t index, FileBoardSummary& summary) {
  store::FileBoardRecord& board = home.file_boards[plan.place];
  home.make_directory(store::format("FILE/%s", board.label.str().c_str()));
  Random random =
      Random::stream(home.settings.seed, part_file_bodies, static_cast<std::uint32_t>(index));

  store::EntryHandle handle(home.file_boards);
  handle.select_board(plan.place);
  if (!handle.holds_stream()) cannot_write(store::file_header_path(board));
  for (std::size_t i = 0; i < plan.entries.size(); ++i) {
    const EntryPlan& entry_plan = plan.entries[i];
    const int number = static_cast<int>(i) + 1;
    handle.entry() = entry_plan.entry;
    handle.set_identity(plan.place, number);
    if (handle.write() != 0) cannot_write(store::file_header_path(board));
    if (entry_plan.body_written)
      write_body(store::file_board_path(board, store::numbered_file_name(number, "BIN")),
                 entry_plan.entry.file_size, random);
    if (entry_plan.comment_written)
      write_comment_text(store::file_board_path(board, store::numbered_file_name(number, "TXT")),
                         random);

    summary.erased += entry_plan.entry.erased != 0;
    summary.aliases += entry_plan.kind == EntryKind::alias;
    if (entry_plan.kind == EntryKind::missing_body) summary.missing_bodies.push_back(number);
    if (entry_plan.kind == EntryKind::missing_comment) summary.missing_comments.push_back(number);
  }
  handle.release();
  summary.place = plan.place;
  summary.placed = board.placed();
  summary.entries = static_cast<int>(plan.entries.size());
}

}  // namespace

void write_file_boards(Home& home, HomeSummary& summary) {
  std::vector<AliasLink> links;
  std::vector<BoardPlan> plans = plan_boards(home, links);
  for (std::size_t i = 0; i < plans.size(); ++i) {
    FileBoardSummary board_summary;
    write_board(home, plans[i], i, board_summary);
    summary.file_boards.push_back(std::move(board_summary));
  }
  // The alias lists, through the store's own line writer.
  store::EntryHandle target(home.file_boards), alias(home.file_boards);
  for (const AliasLink& link : links) {
    target.set_identity(plans[link.target.board].place, link.target.number);
    alias.set_identity(plans[link.alias.board].place, link.alias.number);
    if (store::add_alias_line(target, alias) != 0) cannot_write(target.alias_list_path());
  }
}

}  // namespace kzgen
