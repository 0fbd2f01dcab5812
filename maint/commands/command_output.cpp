#include "maint/commands/command_output.h"

#include <algorithm>
#include <ctime>

#include "maint/commands/command_line.h"
#include "maint/commands/json.h"
#include "platform/file.h"
#include "platform/standard_output.h"
#include "store/format.h"

namespace maint::commands {

namespace {

constexpr const char* kLogUnwritable = "KZM: %s に書き込めません";
// After the summary when some of what the run printed is lost.
constexpr const char* kReportIncomplete = "(報告は不完全です: %sに書き込めませんでした)";

std::string local_time_now() {
  const std::time_t now = std::time(nullptr);
  char text[32] = "";
  if (const std::tm* local = std::localtime(&now))
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", local);
  return text;
}

// The summary with the streams named that lost some of the run's words (a
// closed pipe, a full disk): the log line is then the only whole account.
std::string summary_with_losses(std::string summary) {
  const bool output = platform::output_was_lost(platform::Stream::output);
  const bool error = platform::output_was_lost(platform::Stream::error);
  if (!output && !error) return summary;
  const char* streams = output && error ? "標準出力と標準エラー出力"
                        : output        ? "標準出力"
                                        : "標準エラー出力";
  if (!summary.empty()) summary += ' ';
  return summary + store::format(kReportIncomplete, streams);
}

}  // namespace

CommandOutput::CommandOutput(bool json, std::string log_file, std::string command_text)
    : json_(json), log_file_(std::move(log_file)), command_text_(std::move(command_text)) {}

void CommandOutput::line(std::string_view sjis) {
  if (json_) return;
  platform::print(std::string(sjis) + "\n");
}

void CommandOutput::notice(std::string_view sjis) {
  platform::print_error(std::string(sjis) + "\n");
  notices_.push_back(json_string(sjis));
  // The log line names the program already.
  if (summary_.empty()) summary_ = sjis.starts_with("KZM: ") ? sjis.substr(5) : sjis;
}

std::string CommandOutput::messages_json(std::size_t from) const {
  return json_array(std::vector<std::string>(
      notices_.begin() + static_cast<long>(std::min(from, notices_.size())), notices_.end()));
}

int CommandOutput::finish(int exit_code) {
  // A command that ended before its result still answers with an object,
  // unless its command line was wrong.
  if (json_ && json_object_.empty() && exit_code != kUsageError)
    json_object_ = JsonObject()
                       .text("result", exit_code == kRefused ? "refused" : "failed")
                       .number("exit_code", exit_code)
                       .raw("messages", json_array(notices_))
                       .str();
  if (json_ && !json_object_.empty()) platform::print_unconverted(json_object_ + "\n");
  platform::flush_standard_output();
  if (!log_file_.empty()) {
    const std::string line =
        store::format("%s %s: %d %s", local_time_now().c_str(), command_text_.c_str(), exit_code,
                      summary_with_losses(summary_).c_str());
    auto log = platform::File::open(log_file_, platform::Intent::append);
    const std::string bytes = platform::in_output_encoding(line) + "\n";
    if (!log || log->write(bytes.data(), bytes.size()) != bytes.size())
      platform::print_error(store::format(kLogUnwritable, log_file_.c_str()) + "\n");
  }
  return exit_code;
}

}  // namespace maint::commands
