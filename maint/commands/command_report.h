// The command line's face of a maintenance run: every notice and error a line
// on standard error (never a box, never a wait) and an entry of the command's
// "messages" with the engine's code and arguments; each step's title a line
// on standard error as it begins, with --verbose only.
#pragma once

#include "maint/commands/command_output.h"
#include "maint/engine/maintenance_report.h"

namespace maint::commands {

class CommandReport : public engine::Reporter {
 public:
  explicit CommandReport(CommandOutput& out) : out_(out) {}
  void begin(std::string_view title, std::int64_t total) override;
  void set_total(std::int64_t) override {}
  void step(std::int64_t) override {}
  void end() override {}
  void notice(const engine::Message& message) override;
  void error(const engine::Message& message) override;

  bool had_error() const { return errors_ > 0; }

 private:
  CommandOutput& out_;
  int errors_ = 0;
};

}  // namespace maint::commands
