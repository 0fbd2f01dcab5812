// The converter's frame: the program-wide state of one run (mode, direction,
// the date check switch, the system record), the common start and end of every
// conversion, and the fatal end. Conversions print through the frame, so a run
// can be captured in-process: the program's own lines on one sink (standard
// output), and every notice or warning this port adds on another (standard
// error), so that standard output stays as the program always printed it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "defcv/definition_text.h"
#include "platform/file.h"
#include "platform/input_file.h"
#include "platform/text_file.h"
#include "store/system_record.h"

namespace defcv {

using Print = std::function<void(std::string_view)>;

enum class Mode { none, system, channel, message_boards, file_boards };
enum class Direction { none, to_binary, to_text };

struct Options {
  Mode mode = Mode::none;
  Direction direction = Direction::none;
  bool no_date_check = false;
  bool utf8 = false;        // -u: the definition file is UTF-8
  bool check_only = false;  // -n: convert as -b, write nothing, list what would change
};

// The largest definition file that a real one can be, with room to spare.
// Binary inputs have no limit: only the bytes that their records take are read.
inline constexpr std::size_t kMaxDefinitionBytes = 4 << 20;

inline constexpr int kExitNormal = 0;
inline constexpr int kExitChanges = 1;  // -n: something would change
inline constexpr int kExitFatal = 255;

// Thrown to end the run with an exit code; caught only by run_converter.
struct ConverterExit {
  int code;
};

class DefinitionReader;

// The definition file being written. The text gathers here and reaches the
// file in one write when the conversion finishes it (in UTF-8 with -u).
class DefinitionOutput {
 public:
  explicit DefinitionOutput(std::unique_ptr<platform::TextWriter> file) : file_(std::move(file)) {}
  void write(std::string_view text) { text_ += text; }

 private:
  friend class Converter;
  std::unique_ptr<platform::TextWriter> file_;
  std::string text_;
};

class Converter {
 public:
  // Without `notice`, notices go to `print` too.
  Converter(const Options& options, Print print, Print notice = {});
  ~Converter();

  const Options& options() const { return options_; }
  void print(std::string_view text) const {
    print_marks();
    print_(text);
  }
  // A line's progress mark: gathered and printed before the next other text
  // (or at the end), so that ten thousand of them cost a few prints; the
  // bytes and their order are the same.
  void print_mark(std::string_view mark) const {
    marks_.append(mark);
    if (marks_.size() >= kMarksPrintedAt) print_marks();
  }
  void print_marks() const {
    if (marks_.empty()) return;
    print_(marks_);
    marks_.clear();
  }
  // A line this port adds (a notice, a warning), on the notice sink.
  void notice(std::string_view text) const;
  // The fatal "cannot read" or "cannot write" line of the file, without a
  // line end, then the end of the run with exit code 255. A reason of this
  // port's own (a refusal) is a notice before it.
  [[noreturn]] void fatal_unreadable(std::string_view file_name,
                                     std::string_view reason = {}) const;
  [[noreturn]] void fatal_unwritable(std::string_view file_name,
                                     std::string_view reason = {}) const;
  // Ends the run when an input is not a regular file (or, with a limit, is
  // larger than any real file of its kind); a missing file passes (reading it
  // then fails).
  void check_input(std::string_view path, std::string_view name,
                   std::size_t max_bytes = SIZE_MAX) const;
  // The first `max_bytes` bytes of a binary input (all of a shorter one), read
  // without ever creating it; nothing when it is missing or cannot be read.
  // Not a regular file: the run ends.
  std::optional<std::string> read_binary_input(std::string_view path, std::string_view name,
                                               std::size_t max_bytes) const;

  // Refuses (exit 255) to overwrite an output that is newer than its input,
  // unless -c was given. Paths are DOS paths, names are what the messages show.
  void check_date(std::string_view output_path, std::string_view output_name,
                  std::string_view input_path, std::string_view input_name) const;
  void print_banner() const;

  const std::string& definition_name() const { return definition_name_; }
  // A reader from the first line of the definition file, whose line number and
  // error count start at 0. The file is read once, at the first call: it must
  // be a readable regular file of a sane size, and a UTF-8 file is refused
  // unless -u was given (each ends the run).
  DefinitionReader& begin_text_to_binary();
  // Creates the definition file (fatal when it cannot be created).
  std::unique_ptr<DefinitionOutput> begin_binary_to_text(platform::Access access);
  // Writes the text and closes the file; fatal when it did not all reach the
  // disk. With -u, warns of each line that would not read back as the same
  // Shift-JIS bytes.
  void finish_definition(DefinitionOutput& output) const;
  // With errors counted prints the summary and returns false: nothing may be written.
  bool finish_text_to_binary() const;

  store::SystemRecord& system() { return system_; }

 private:
  Options options_;
  Print print_;
  Print notice_;
  static constexpr std::size_t kMarksPrintedAt = 4096;
  mutable std::string marks_;
  std::string definition_name_;
  std::string utf8_definition(std::string_view sjis) const;
  // Ends the run for an input that is not a regular file or is too large.
  void refuse_input(platform::InputProblem problem, std::string_view name) const;

  std::unique_ptr<DefinitionText> definition_;
  store::SystemRecord system_;
  std::unique_ptr<DefinitionReader> reader_;
};

// Runs one invocation with the arguments after the program name; returns the
// exit code. Without `notice`, notices go to `print` too.
int run_converter(const std::vector<std::string>& arguments, const Print& print,
                  const Print& notice = {});

}  // namespace defcv
