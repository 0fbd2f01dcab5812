// How a maintenance run tells what it does without knowing who listens: the
// progress of each long step (begin with its title and total, steps, end),
// and notices and errors as a code with its arguments. The full-screen
// program shows them as today's progress windows and boxes that wait for a
// key; the command line as lines on standard error and JSON entries.
//
//   engine::Progress progress(report, "ヘッダ移動", records);
//   for (long p = 0; p < records; ++p) progress.step(p);
//   report.error({engine::Code::cannot_open, {path}});
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace maint::engine {

enum class Code {
  finished,                   // the run is over
  cannot_open,                // path
  cannot_write,               // path: a file the run must write is read-only
  offset_outside,             // message number, file name
  message_text_unwritable,    //
  message_header_unwritable,  //
  user_file_unwritable,       //
  no_files,                   // a file board without entries
  body_missing,               // file name: the entry is dropped
  comment_missing,            // file name: the entry loses its comment
  alias_failure,              //
  cannot_remove,              // file name
  cannot_rename,              // old name, new name
  file_header_unwritable,     //
  journal,                    // the journal's own text
  rolled_back,                // the run: a failed run was taken back through its journal
  not_rolled_back,            // file: could not be put back; the journal stands
};

struct Message {
  Code code;
  std::vector<std::string> args;
};

// The text the screens show for it (Shift-JIS).
std::string text_of(const Message& message);
// Its name in English for JSON ("cannot_open").
std::string_view name_of(Code code);

class Reporter {
 public:
  virtual ~Reporter() = default;
  virtual void begin(std::string_view title, std::int64_t total) = 0;
  // For a step that learns its total once its files are open.
  virtual void set_total(std::int64_t total) = 0;
  virtual void step(std::int64_t done) = 0;
  virtual void end() = 0;
  virtual void notice(const Message& message) = 0;
  virtual void error(const Message& message) = 0;
};

// One step's progress from its start to the end of the scope, so that every
// way out of a step ends it.
class Progress {
 public:
  Progress(Reporter& report, std::string_view title, std::int64_t total) : report_(report) {
    report_.begin(title, total);
  }
  ~Progress() { end(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  void set_total(std::int64_t total) { report_.set_total(total); }
  void step(std::int64_t done) {
    if (open_) report_.step(done);
  }
  void end() {
    if (open_) report_.end();
    open_ = false;
  }

 private:
  Reporter& report_;
  bool open_ = true;
};

}  // namespace maint::engine
