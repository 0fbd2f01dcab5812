// The command line's face of a maintenance run: each step's title is a line
// on standard error as it begins, every notice and error a line on standard
// error too (never a box, never a wait), kept as JSON entries for the
// command's object.
#pragma once

#include <string>
#include <vector>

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

  // [{"kind":"error","code":"cannot_open","args":[...],"text":"..."}, ...]
  std::string json_messages() const;
  bool had_error() const { return errors_ > 0; }

 private:
  void say(const char* kind, const engine::Message& message);
  CommandOutput& out_;
  std::vector<std::string> entries_;
  int errors_ = 0;
};

}  // namespace maint::commands
