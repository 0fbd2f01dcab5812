#include "maint/commands/command_report.h"

#include "platform/standard_output.h"

namespace maint::commands {

void CommandReport::begin(std::string_view title, std::int64_t) {
  if (!title.empty() && out_.verbose()) platform::print_error("KZM: " + std::string(title) + "\n");
}

void CommandReport::notice(const engine::Message& message) {
  out_.message(engine::name_of(message.code), message.args, engine::text_of(message));
}

void CommandReport::error(const engine::Message& message) {
  ++errors_;
  out_.message(engine::name_of(message.code), message.args, engine::text_of(message));
}

}  // namespace maint::commands
