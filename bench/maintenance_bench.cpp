// How long the two maintenance runs take, measured against copying the same
// files with cp in the same run: a generated home with one message board of
// 9999 messages and 100 MB of text, 10,000 users and a file board of 2000
// entries. The prune removes the older half of the messages; every round
// starts from a fresh copy of the board, and cp copies the files the run
// rewrites (MTEXT.DAT, MHEADER.DAT and ID.DAT; the file board's directory).
//
//   maintenance_bench [WORKDIR] [--rounds N] [--text-bytes N] [--messages N]
//                     [--users N] [--files N]
//
// The program runs the real screens on the test backend, so what is measured
// includes the progress windows.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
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

// The maintenance program on the test backend, its records loaded as the
// board list loads them.
struct Program {
  platform::TestBackend* keys = nullptr;
  std::unique_ptr<platform::Console> console;
  std::unique_ptr<toolkit::Toolkit> toolkit;
  std::unique_ptr<maint::MaintenanceRecords> records;

  explicit Program(maint::BoardKind kind) {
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
  int rounds = 3;
  kzgen::Settings settings;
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
    else if (!argument.empty() && argument[0] != '-')
      options.work = argument;
    else {
      std::fprintf(stderr,
                   "usage: maintenance_bench [WORKDIR] [--rounds N] [--messages N] "
                   "[--text-bytes N] [--users N] [--files N]\n");
      std::exit(argument == "--help" || argument == "-h" ? 0 : 2);
    }
  }
  return options;
}

void report(const char* what, int round, double took, double copy) {
  std::printf("%-10s round %d: %8.3f s   cp %8.3f s   ratio %5.2f\n", what, round, took, copy,
              took / copy);
  std::fflush(stdout);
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
  const fs::path generated = options.work / "home";
  const fs::path pristine = options.work / "pristine";
  const fs::path scratch = options.work / "scratch";
  options.settings.output_directory = generated.string();

  std::printf("generating: %d messages, %lld bytes of text, %d users, %d file entries\n",
              options.settings.messages, static_cast<long long>(options.settings.text_bytes),
              options.settings.users, options.settings.files);
  std::fflush(stdout);
  const kzgen::HomeSummary home = kzgen::generate_home(options.settings);
  const fs::path drive = home.drive_root;
  setenv("KZ_DRIVE_A", home.drive_root.c_str(), 1);
  setenv("KZ_HOME", home.home.c_str(), 1);
  // Every round starts from this copy.
  fs::create_directories(pristine);
  run("cp -a " + quoted(drive) + " " + quoted(pristine / "A"));

  const int message_board = home.message_boards.front().place;
  const int file_board = home.file_boards.front().place;
  const int removed = home.message_boards.front().count / 2;
  std::vector<double> prune_ratios, compact_ratios;
  for (int round = 1; round <= options.rounds; ++round) {
    fs::remove_all(drive);
    run("cp -a " + quoted(pristine / "A") + " " + quoted(drive));

    Program messages(maint::BoardKind::message);
    const std::string label = messages.records->message_boards[message_board].label.str();
    const fs::path board = drive / "MESS" / label;
    const double copy =
        copy_time({board / "MTEXT.DAT", board / "MHEADER.DAT", drive / "BBS" / "ID.DAT"}, scratch);
    messages.keys->push_text(store::format("%d", removed));
    messages.keys->push_key(platform::key::ret);
    messages.answer_boxes(3);
    maint::MaintenanceContext c = messages.context();
    run("sync");
    double start = now_seconds();
    maint::maintain_message_board(c, message_board);
    const double prune = now_seconds() - start;
    report("prune", round, prune, copy);
    prune_ratios.push_back(prune / copy);

    Program files(maint::BoardKind::file);
    const std::string file_label = files.records->file_boards[file_board].label.str();
    const fs::path file_directory = drive / "FILE" / file_label;
    const double file_copy = copy_time({file_directory}, scratch);
    files.answer_boxes(static_cast<int>(home.file_boards.front().missing_bodies.size() +
                                        home.file_boards.front().missing_comments.size()) +
                       3);
    maint::MaintenanceContext f = files.context();
    run("sync");
    start = now_seconds();
    maint::maintain_file_board(f, file_board);
    const double compact = now_seconds() - start;
    report("compaction", round, compact, file_copy);
    compact_ratios.push_back(compact / file_copy);
  }
  std::sort(prune_ratios.begin(), prune_ratios.end());
  std::sort(compact_ratios.begin(), compact_ratios.end());
  std::printf("median ratio: prune %.2f (target below 2), compaction %.2f\n",
              prune_ratios[prune_ratios.size() / 2], compact_ratios[compact_ratios.size() / 2]);
  if (own_work) fs::remove_all(options.work);
  return 0;
}
