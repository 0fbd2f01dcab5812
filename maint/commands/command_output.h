// Where a command's words go. The result in the system's language goes to
// standard output as lines (a short report; --verbose adds the details);
// with --json standard output holds only the one JSON object instead.
// Messages (notices, refusals, errors) are lines on standard error either
// way, never a box and never a wait, and each is kept with its code and
// arguments for the JSON object. Human text is in the locale's codeset,
// UTF-8 where that codeset cannot hold Japanese.
//
// Every command's JSON object has the same envelope:
//
//   {"command":"prune","version":"1.31.1","exit_code":0,
//    "started":"2027-01-04T03:00:01+09:00","finished":"2027-01-04T03:00:02+09:00",
//    "messages":[{"code":"cannot_open","args":["A:\\..."],"text":"..."}],"boards":[{...}],
//    ...the command's own members}
//
// With --log FILE one line per command is appended to FILE, always UTF-8, in
// a stable key=value form:
//
//   time=2027-01-04T03:00:02+09:00 command=prune exit_code=0 boards=1
//   arguments="NEWS --keep 1000" summary="NEWS: 1200 個のメッセージを削除しました"
//
// A write to standard output or standard error that fails (a closed pipe, a
// full disk) changes nothing of the run and its exit code; the log line then
// ends with lost=output, lost=error or lost=output,error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace maint::commands {

struct OutputOptions {
  bool json = false;
  bool verbose = false;
  std::string log_file;  // empty: no log
  bool dry_run = false;
};

class CommandOutput {
 public:
  // `command` is the command's name ("prune"), `arguments` the words after it.
  CommandOutput(std::string command, std::string arguments, OutputOptions options);

  bool json() const { return options_.json; }
  bool verbose() const { return options_.verbose; }
  bool dry_run() const { return options_.dry_run; }
  void set_command(std::string command) { command_ = std::move(command); }
  void set_options(OutputOptions options) { options_ = std::move(options); }

  // One line of the result (Shift-JIS, no line end); left out with --json.
  void line(std::string_view sjis);
  // A line of the details, printed only with --verbose (and never with --json).
  void detail(std::string_view sjis);
  // A message: "KZM: text" on standard error and an entry of "messages".
  // The first one is the log's summary unless a summary is set.
  void message(std::string_view code, std::vector<std::string> args, std::string_view sjis);
  // The messages from the one numbered `from` on, as a JSON array.
  std::string messages_json(std::size_t from = 0) const;
  std::size_t message_count() const { return messages_.size(); }

  // One object of "boards".
  void add_board(std::string json_object) { boards_.push_back(std::move(json_object)); }
  // A member of the command's own after the envelope's ("findings":[...]).
  void add_member(std::string_view key, std::string_view json);
  // The text of the log line (Shift-JIS).
  void set_summary(std::string sjis) { summary_ = std::move(sjis); }

  // Prints the JSON object (not after a usage error, whose line is all),
  // appends the log line and flushes; returns the exit code.
  int finish(int exit_code);

 private:
  std::string command_, arguments_, started_;
  OutputOptions options_;
  std::string summary_, members_;
  std::vector<std::string> boards_;
  std::vector<std::string> messages_;  // as JSON objects
};

// The local time now in ISO 8601 with its offset ("2027-01-04T03:00:01+09:00").
std::string iso_time_now();

}  // namespace maint::commands
