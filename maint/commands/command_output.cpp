#include "maint/commands/command_output.h"

#include <algorithm>
#include <csignal>
#include <ctime>

#include "maint/commands/json.h"
#include "platform/encoding.h"
#include "platform/file.h"
#include "platform/help_and_version.h"
#include "platform/output_signals.h"
#include "platform/standard_output.h"
#include "store/format.h"

namespace maint::commands {

namespace {

constexpr const char* kLogUnwritable = "KZM: %s に書き込めません";
constexpr const char* kInterrupted = "%s を受けたので終了します (実行は終えるか元に戻してあります)";

std::string signal_name(int signal_number) {
  return signal_number == SIGINT    ? "SIGINT"
         : signal_number == SIGTERM ? "SIGTERM"
         : signal_number == SIGHUP  ? "SIGHUP"
                                    : std::to_string(signal_number);
}

// A value of the log line: bare when it is a plain word, else in double
// quotes with \" and \\ escaped, so that a line always splits the same way.
std::string log_value(std::string_view utf8) {
  const bool plain = !utf8.empty() && utf8.find_first_of(" \t\"\\=") == std::string_view::npos &&
                     std::all_of(utf8.begin(), utf8.end(),
                                 [](char c) { return static_cast<unsigned char>(c) >= 0x20; });
  if (plain) return std::string(utf8);
  std::string quoted = "\"";
  for (char c : utf8) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
  }
  return quoted + "\"";
}

// The streams that lost some of the command's words (a closed pipe, a full
// disk): the log line is then the only whole account.
std::string lost_streams() {
  const bool output = platform::output_was_lost(platform::Stream::output);
  const bool error = platform::output_was_lost(platform::Stream::error);
  return output && error ? "output,error" : output ? "output" : error ? "error" : "";
}

}  // namespace

std::string iso_time_now() {
  const std::time_t now = std::time(nullptr);
  char text[40] = "";
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return "";
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
  std::string iso = text;
  // "+0900" to "+09:00", the offset's extended form beside the extended time.
  if (iso.size() >= 5) iso.insert(iso.size() - 2, ":");
  return iso;
}

CommandOutput::CommandOutput(std::string command, std::string arguments, OutputOptions options)
    : command_(std::move(command)),
      arguments_(std::move(arguments)),
      started_(iso_time_now()),
      options_(std::move(options)) {}

void CommandOutput::line(std::string_view sjis) {
  if (options_.json) return;
  platform::print(std::string(sjis) + "\n");
}

void CommandOutput::detail(std::string_view sjis) {
  if (options_.verbose) line(sjis);
}

void CommandOutput::message(std::string_view code, std::vector<std::string> args,
                            std::string_view sjis) {
  platform::print_error("KZM: " + std::string(sjis) + "\n");
  std::vector<std::string> arg_json;
  for (const std::string& arg : args) arg_json.push_back(json_string(arg));
  messages_.push_back(
      JsonObject().text("code", code).raw("args", json_array(arg_json)).text("text", sjis).str());
  if (summary_.empty()) summary_ = sjis;
}

std::string CommandOutput::messages_json(std::size_t from) const {
  return json_array(std::vector<std::string>(
      messages_.begin() + static_cast<long>(std::min(from, messages_.size())), messages_.end()));
}

void CommandOutput::add_member(std::string_view key, std::string_view json) {
  members_ += "," + json_string(key) + ":" + std::string(json);
}

int CommandOutput::finish(int exit_code) {
  // The work is finished or rolled back by now; a signal that came meanwhile
  // ends the command with its own code.
  if (const int signal_number = platform::pending_ending_signal()) {
    const std::string name = signal_name(signal_number);
    message("interrupted", {name}, store::format(kInterrupted, name.c_str()));
    exit_code = 128 + signal_number;
  }
  const std::string finished = iso_time_now();
  if (options_.json) {
    const std::string object = JsonObject()
                                   .text("command", command_)
                                   .text("version", platform::tools_version())
                                   .number("exit_code", exit_code)
                                   .text("started", started_)
                                   .text("finished", finished)
                                   .boolean("dry_run", options_.dry_run)
                                   .raw("messages", json_array(messages_))
                                   .raw("boards", json_array(boards_))
                                   .str();
    platform::print_unconverted(object.substr(0, object.size() - 1) + members_ + "}\n");
  }
  platform::flush_standard_output();
  if (options_.log_file.empty()) return exit_code;
  std::string line = "time=" + finished + " command=" + log_value(command_) +
                     " exit_code=" + std::to_string(exit_code) +
                     " boards=" + std::to_string(boards_.size()) +
                     " arguments=" + log_value(arguments_) +
                     " summary=" + log_value(platform::sjis_to_utf8(summary_));
  if (const std::string lost = lost_streams(); !lost.empty()) line += " lost=" + lost;
  line += "\n";
  auto log = platform::File::open(options_.log_file, platform::Intent::append);
  if (!log || log->write(line.data(), line.size()) != line.size())
    platform::print_error(store::format(kLogUnwritable, options_.log_file.c_str()) + "\n");
  return exit_code;
}

}  // namespace maint::commands
