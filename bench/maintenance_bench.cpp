// How long the maintenance runs and the converter take, each measured against
// copying or reading the same files in the same round:
// - a generated home with one message board of 9999 messages and 100 MB of
//   text, 10,000 users and a file board of 2000 entries: the prune removes the
//   older half of the messages, timed against cp of the files it rewrites
//   (MTEXT.DAT, MHEADER.DAT and ID.DAT); the compaction against cp -r of the
//   file board's directory;
// - the same at scale, so that growth shows: the prune with 100,000 users and
//   the compaction of 9999 entries;
// - KZDEFCV -b m and -b f of full trees, as processes, against cat of the
//   definition file (process start-up on both sides);
// - the prune while another program has 1 GiB of unwritten data on the same
//   file system (an emulator writing its disk image, a backup), against the
//   same prune without it: a run waits for its own files only.
// Every round starts from a fresh copy of the home; the page cache is warm for
// both sides. The ratios are reported as min / median / max over the rounds.
//
//   maintenance_bench [WORKDIR] [--rounds N] [--text-bytes N] [--messages N]
//                     [--users N] [--files N] [--large-users N] [--large-files N]
//                     [--only NAME]
//
// --only runs just the operations whose name starts with NAME (for a profile
// of one of them under strace or callgrind).
//
// The maintenance runs go through the real screens on the test backend, so
// what is measured includes the progress windows.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "maint/board_list.h"
#include "maint/file_maintenance.h"
#include "maint/maintenance_main.h"
#include "maint/message_maintenance.h"
#include "platform/console_device.h"
#include "platform/console_test_backend.h"
#include "store/format.h"
#include "toolkit/toolkit.h"
#include "tools/kzgen/generator.h"

namespace {

namespace fs = std::filesystem;
// <chrono> cannot be compiled for the Shift-JIS execution character set.
double now_seconds() {
  timespec time{};
  clock_gettime(CLOCK_MONOTONIC, &time);
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

void run(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "maintenance_bench: failed: %s\n", command.c_str());
    std::exit(1);
  }
}

std::string quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

// Seconds that cp takes for the files, into an empty scratch directory.
double copy_time(const std::vector<fs::path>& files, const fs::path& scratch) {
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  std::string command = "cp -r";
  for (const fs::path& file : files) command += " " + quoted(file);
  command += " " + quoted(scratch);
  run("sync");
  const double start = now_seconds();
  run(command);
  const double took = now_seconds() - start;
  fs::remove_all(scratch);
  return took;
}

// Seconds that a shell command takes, started and waited for as a process.
double median_of(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

double command_time(const std::string& command) {
  const double start = now_seconds();
  run(command);
  return now_seconds() - start;
}

// The maintenance program on the test backend, its records loaded as the
// board list loads them.
struct Program {
  platform::TestBackend* keys = nullptr;
  std::unique_ptr<platform::Console> console;
  std::unique_ptr<toolkit::Toolkit> toolkit;
  std::unique_ptr<maint::MaintenanceRecords> records;

  explicit Program(store::BoardKind kind) {
    auto backend = std::make_unique<platform::TestBackend>(25);
    keys = backend.get();
    keys->set_idle_limit(1000);
    console = std::make_unique<platform::Console>(std::move(backend));
    toolkit = std::make_unique<toolkit::Toolkit>(*console);
    toolkit->start_up(maint::maintenance_key_sets());
    records = std::make_unique<maint::MaintenanceRecords>();
    if (!maint::load_configuration(*records)) {
      std::fprintf(stderr, "maintenance_bench: KZ.BIN of the generated home is unreadable\n");
      std::exit(1);
    }
    maint::MaintenanceContext c = context();
    if (!maint::load_board_tree(c, kind)) std::exit(1);
  }
  maint::MaintenanceContext context() {
    return {*toolkit, records->system, records->message_boards, records->file_boards,
            records->users};
  }
  // Enough keys to answer every box the run may show.
  void answer_boxes(int boxes) {
    for (int i = 0; i < boxes; ++i) keys->push_key(platform::key::ret);
  }
};

struct Options {
  fs::path work;
  int rounds = 5;
  kzgen::Settings settings;
  int large_users = 100000;
  int large_files = 9999;
  std::string only;
};

Options parse(int argc, char** argv) {
  Options options;
  options.settings.boards = 1;
  options.settings.messages = 9999;
  options.settings.text_bytes = 100LL * 1000 * 1000;
  options.settings.users = 10000;
  options.settings.files = 2000;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    auto value = [&] {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "maintenance_bench: %s needs a value\n", argument.c_str());
        std::exit(2);
      }
      return std::atoll(argv[++i]);
    };
    if (argument == "--rounds")
      options.rounds = std::max(1, static_cast<int>(value()));
    else if (argument == "--text-bytes")
      options.settings.text_bytes = value();
    else if (argument == "--messages")
      options.settings.messages = static_cast<int>(value());
    else if (argument == "--users")
      options.settings.users = static_cast<int>(value());
    else if (argument == "--files")
      options.settings.files = static_cast<int>(value());
    else if (argument == "--large-users")
      options.large_users = static_cast<int>(value());
    else if (argument == "--large-files")
      options.large_files = static_cast<int>(value());
    else if (argument == "--only" && i + 1 < argc)
      options.only = argv[++i];
    else if (!argument.empty() && argument[0] != '-')
      options.work = argument;
    else {
      std::fprintf(stderr,
                   "usage: maintenance_bench [WORKDIR] [--rounds N] [--messages N] "
                   "[--text-bytes N] [--users N] [--files N] [--large-users N] "
                   "[--large-files N] [--only NAME]\n");
      std::exit(argument == "--help" || argument == "-h" ? 0 : 2);
    }
  }
  return options;
}

// The ratios of one measured operation, one per round.
struct Series {
  const char* name;
  const char* baseline;
  double target;
  std::vector<double> ratios;

  void add(int round, double took, double base) {
    std::printf("%-16s round %d: %8.3f s   %-5s %8.3f s   ratio %5.2f\n", name, round, took,
                baseline, base, took / base);
    std::fflush(stdout);
    ratios.push_back(took / base);
  }
  void summary() const {
    if (ratios.empty()) return;
    std::vector<double> sorted = ratios;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    std::printf("%-16s ratio to %-5s min %5.2f  median %5.2f  max %5.2f   target %.1f%s\n", name,
                baseline, sorted.front(), median, sorted.back(), target,
                median <= target ? "" : "  (missed)");
  }
};

// A generated home and the pristine copy of its drive that each round starts from.
struct Home {
  kzgen::HomeSummary summary;
  fs::path pristine;

  Home(const fs::path& directory, kzgen::Settings settings) {
    settings.output_directory = (directory / "home").string();
    std::printf("generating %s: %d messages, %lld bytes of text, %d users, %d file entries\n",
                directory.filename().c_str(), settings.messages,
                static_cast<long long>(settings.text_bytes), settings.users, settings.files);
    std::fflush(stdout);
    summary = kzgen::generate_home(settings);
    pristine = directory / "pristine";
    fs::create_directories(pristine);
    run("cp -a " + quoted(fs::path(summary.drive_root)) + " " + quoted(pristine / "A"));
  }

  // Puts the drive back as generated and points the programs at it.
  void restore() const {
    const fs::path drive = summary.drive_root;
    fs::remove_all(drive);
    run("cp -a " + quoted(pristine / "A") + " " + quoted(drive));
    setenv("KZ_DRIVE_A", summary.drive_root.c_str(), 1);
    setenv("KZ_HOME", summary.home.c_str(), 1);
  }
};

// Seconds of the prune; with `load_bytes`, that much data of another file on
// the same file system is waiting to be written when it starts.
double time_prune(const Home& home, const fs::path& scratch, double& copy,
                  long long load_bytes = 0) {
  home.restore();
  const fs::path drive = home.summary.drive_root;
  const int board_number = home.summary.message_boards.front().place;
  const int removed = home.summary.message_boards.front().count / 2;
  Program messages(store::BoardKind::message);
  const std::string label = messages.records->message_boards[board_number].label.str();
  const fs::path board = drive / "MESS" / label;
  copy = copy_time({board / "MTEXT.DAT", board / "MHEADER.DAT", drive / "BBS" / "ID.DAT"}, scratch);
  messages.keys->push_text(store::format("%d", removed));
  messages.keys->push_key(platform::key::ret);
  messages.answer_boxes(3);
  maint::MaintenanceContext c = messages.context();
  run("sync");
  const fs::path load = scratch.parent_path() / "load";
  if (load_bytes > 0)
    run(store::format("dd if=/dev/zero of='%s' bs=1M count=%lld status=none", load.c_str(),
                      load_bytes >> 20));
  const double start = now_seconds();
  maint::maintain_message_board(c, board_number);
  const double took = now_seconds() - start;
  if (load_bytes > 0) {
    fs::remove(load);
    run("sync");
  }
  return took;
}

void measure_prune(const Home& home, const fs::path& scratch, int round, Series& series) {
  double copy = 0;
  const double took = time_prune(home, scratch, copy);
  series.add(round, took, copy);
}

void measure_prune_under_load(const Home& home, const fs::path& scratch, int round,
                              Series& series) {
  double copy = 0;
  const double quiet = time_prune(home, scratch, copy);
  const double loaded = time_prune(home, scratch, copy, 1LL << 30);
  series.add(round, loaded, quiet);
}

void measure_compaction(const Home& home, const fs::path& scratch, int round, Series& series) {
  home.restore();
  const fs::path drive = home.summary.drive_root;
  const int board_number = home.summary.file_boards.front().place;
  Program files(store::BoardKind::file);
  const std::string label = files.records->file_boards[board_number].label.str();
  const double copy = copy_time({drive / "FILE" / label}, scratch);
  const kzgen::FileBoardSummary& board = home.summary.file_boards.front();
  files.answer_boxes(static_cast<int>(board.missing_bodies.size() + board.missing_comments.size()) +
                     3);
  maint::MaintenanceContext f = files.context();
  run("sync");
  const double start = now_seconds();
  maint::maintain_file_board(f, board_number);
  series.add(round, now_seconds() - start, copy);
}

// KZDEFCV -b of a definition file that its own -t wrote, against cat of it.
void measure_conversion(const Home& home, char mode, const char* definition, int round,
                        Series& series) {
  home.restore();
  const std::string in_home = "cd " + quoted(fs::path(home.summary.home)) + " && ";
  const std::string converter = quoted(fs::path(KZ_DEFCV_PATH));
  run(in_home + converter + " -t " + mode + " >/dev/null");
  // As before the other runs: the restored drive's write-back is not the
  // conversion's to wait for.
  run("sync");
  const std::string file = quoted(fs::path(home.summary.home) / definition);
  // Processes of a few milliseconds: each side is the median of several runs,
  // taken in turn with the other side's, so that one slow commit of the disk
  // or one late wake-up does not decide the round for either.
  constexpr int kRuns = 9;
  std::vector<double> cats, conversions;
  for (int i = 0; i < kRuns; ++i) {
    cats.push_back(command_time("cat " + file + " >/dev/null"));
    conversions.push_back(command_time(in_home + converter + " -c -b " + mode + " >/dev/null"));
  }
  series.add(round, median_of(conversions), median_of(cats));
}

}  // namespace

int main(int argc, char** argv) {
  Options options = parse(argc, argv);
  bool own_work = options.work.empty();
  if (own_work) {
    std::string pattern = (fs::temp_directory_path() / "kzbench.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return 1;
    options.work = pattern;
  }
  const fs::path scratch = options.work / "scratch";

  const Home base(options.work / "base", options.settings);
  kzgen::Settings large_settings = options.settings;
  large_settings.users = options.large_users;
  large_settings.files = options.large_files;
  const Home large(options.work / "large", large_settings);
  // Full trees for the converter: as many boards as the 255 places hold.
  kzgen::Settings tree_settings;
  tree_settings.boards = kzgen::kMaxBoards;
  const Home trees(options.work / "trees", tree_settings);

  Series prune{"prune", "cp", 1.5, {}};
  Series compaction{"compaction", "cp -r", 1.8, {}};
  Series large_prune{"prune 100k users", "cp", 2.0, {}};
  Series large_compaction{"compaction 9999", "cp -r", 1.8, {}};
  Series convert_messages{"KZDEFCV -b m", "cat", 2.0, {}};
  Series convert_files{"KZDEFCV -b f", "cat", 2.0, {}};
  Series loaded_prune{"prune under load", "quiet", 1.2, {}};
  auto wanted = [&](const Series& series) {
    return std::string_view(series.name).starts_with(options.only);
  };
  for (int round = 1; round <= options.rounds; ++round) {
    if (wanted(prune)) measure_prune(base, scratch, round, prune);
    if (wanted(compaction)) measure_compaction(base, scratch, round, compaction);
    if (wanted(large_prune)) measure_prune(large, scratch, round, large_prune);
    if (wanted(large_compaction)) measure_compaction(large, scratch, round, large_compaction);
    if (wanted(convert_messages))
      measure_conversion(trees, 'm', "MESS.DEF", round, convert_messages);
    if (wanted(convert_files)) measure_conversion(trees, 'f', "FILE.DEF", round, convert_files);
    if (wanted(loaded_prune)) measure_prune_under_load(base, scratch, round, loaded_prune);
  }
  std::printf("\n");
  for (const Series* series : {&prune, &compaction, &large_prune, &large_compaction,
                               &convert_messages, &convert_files, &loaded_prune})
    series->summary();
  if (own_work) fs::remove_all(options.work);
  return 0;
}
