// Where a command's words go. The result in the system's language goes to
// standard output as lines; with --json standard output holds only the one
// JSON object instead. Notices, refusals and errors are lines on standard
// error either way, never a box and never a wait. With --log FILE one line
// per run is appended to FILE: local time, the command, the exit code and
// the run's summary, in the encoding of standard output.
//
//   2026-12-21 03:00:01 prune NEWS --keep 1000: 0 1200 個のメッセージを削除しました
//
// A write to standard output or standard error that fails (a closed pipe, a
// full disk) changes nothing of the run and its exit code; the log line then
// ends by naming the stream that lost some of the report:
//
//   ... 0 1200 個のメッセージを削除しました (報告は不完全です: 標準出力に書き込めませんでした)
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace maint::commands {

class CommandOutput {
 public:
  CommandOutput(bool json, std::string log_file, std::string command_text);

  bool json() const { return json_; }
  // One line of the result (Shift-JIS, no line end); left out with --json.
  void line(std::string_view sjis);
  // One line on standard error (Shift-JIS, no line end). It is the log's
  // summary unless a summary is set.
  void notice(std::string_view sjis);
  // The JSON object printed at the end with --json.
  void set_json(std::string object) { json_object_ = std::move(object); }
  // The lines written on standard error so far (from the one numbered
  // `from` on), as a JSON array of strings, and how many there are.
  std::string messages_json(std::size_t from = 0) const;
  std::size_t message_count() const { return notices_.size(); }
  // The text of the log line (Shift-JIS).
  void set_summary(std::string sjis) { summary_ = std::move(sjis); }

  // Prints the JSON object, appends the log line and flushes; returns the
  // exit code. With --json and no object set (a refusal before the result),
  // the object is {"result":"refused","exit_code":3,"messages":[...]} with
  // the lines of standard error; a usage error prints none.
  int finish(int exit_code);

 private:
  bool json_;
  std::string log_file_, command_text_, json_object_, summary_;
  std::vector<std::string> notices_;  // as JSON strings
};

}  // namespace maint::commands
