// The converter's frame: the program-wide state of one run (mode, direction,
// the date check switch, the system record), the common start and end of every
// conversion, and the fatal end. Conversions print through the frame, so a run
// can be captured in-process.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file.h"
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
};

inline constexpr int kExitNormal = 0;
inline constexpr int kExitFatal = 255;

// Thrown to end the run with an exit code; caught only by run_converter.
struct ConverterExit {
  int code;
};

class DefinitionReader;

class Converter {
 public:
  Converter(const Options& options, Print print);
  ~Converter();

  const Options& options() const { return options_; }
  void print(std::string_view text) const { print_(text); }
  // Prints the message and a line end, then ends the run with exit code 255.
  [[noreturn]] void fatal(std::string_view message) const;
  [[noreturn]] void fatal_unreadable(std::string_view file_name) const;
  [[noreturn]] void fatal_unwritable(std::string_view file_name) const;

  // Refuses (exit 255) to overwrite an output that is newer than its input,
  // unless -c was given. Paths are DOS paths, names are what the messages show.
  void check_date(std::string_view output_path, std::string_view output_name,
                  std::string_view input_path, std::string_view input_name) const;
  void print_banner() const;

  const std::string& definition_name() const { return definition_name_; }
  // Opens the definition file for reading (fatal when it cannot be opened); the
  // line number and the error count start at 0.
  DefinitionReader& begin_text_to_binary();
  // Creates the definition file (fatal when it cannot be created).
  std::unique_ptr<platform::TextWriter> begin_binary_to_text(platform::Access access);
  // Closes a definition file that was written; fatal when it did not all reach the disk.
  void finish_definition(platform::TextWriter& writer) const;
  // With errors counted prints the summary and returns false: nothing may be written.
  bool finish_text_to_binary() const;

  store::SystemRecord& system() { return system_; }

 private:
  Options options_;
  Print print_;
  std::string definition_name_;
  store::SystemRecord system_;
  std::unique_ptr<DefinitionReader> reader_;
};

// Runs one invocation with the arguments after the program name; returns the
// exit code.
int run_converter(const std::vector<std::string>& arguments, const Print& print);

}  // namespace defcv
