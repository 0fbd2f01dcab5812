/*
 * Passes what an engine run reports on to the command's output and keeps the same messages with
 * their code and arguments as JSON entries. Notices and errors take the same path through say;
 * only errors are counted, which is what had_error answers from.
 */
#include "maint/commands/command_report.h"

#include "maint/commands/json.h"
#include "platform/standard_output.h"

namespace maint::commands {

// Printed directly and not through out_.notice, so a title never becomes part of the messages or
// the log summary.
void CommandReport::begin(std::string_view title, std::int64_t) {
  if (!title.empty()) platform::print_error("KZM: " + std::string(title) + "\n");
}

void CommandReport::notice(const engine::Message& message) {
  say("notice", message);
}

void CommandReport::error(const engine::Message& message) {
  ++errors_;
  say("error", message);
}

void CommandReport::say(const char* kind, const engine::Message& message) {
  const std::string text = engine::text_of(message);
  out_.notice("KZM: " + text);
  std::vector<std::string> args;
  for (const std::string& arg : message.args) args.push_back(json_string(arg));
  entries_.push_back(JsonObject()
                         .text("kind", kind)
                         .text("code", engine::name_of(message.code))
                         .raw("args", json_array(args))
                         .text("text", text)
                         .str());
}

std::string CommandReport::json_messages() const {
  return json_array(entries_);
}

}  // namespace maint::commands
