// Links the maintenance engine alone: the prune, the compaction, their dry
// runs and the check must need nothing of the toolkit, so that the command
// line and any other face can run them without a screen. Building this
// program is the test; it does nothing when run.
#include "maint/engine/check.h"
#include "maint/engine/compaction.h"
#include "maint/engine/message_prune.h"

int main(int argc, char**) {
  // Taken only when asked for, so that nothing runs; the linker needs them all.
  volatile bool use = argc > 99;
  if (use) {
    store::FileBoardTree files;
    store::MessageBoardTree messages;
    store::UserRecordStore users;
    maint::CompactionForecast compaction;
    maint::PruneForecast prune;
    const maint::PrunePlan plan;
    struct : maint::engine::Reporter {
      void begin(std::string_view, std::int64_t) override {}
      void set_total(std::int64_t) override {}
      void step(std::int64_t) override {}
      void end() override {}
      void notice(const maint::engine::Message&) override {}
      void error(const maint::engine::Message&) override {}
    } report;
    maint::forecast_compaction(files, 1, compaction);
    maint::compact_file_board(files, 1, report);
    maint::forecast_prune(users, messages[1], plan, prune);
    maint::run_prune_phases({users, report}, messages[1], plan);
    maint::engine::check_home("A:\\BBS", {});
  }
  return 0;
}
