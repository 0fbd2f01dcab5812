#include "defcv/converter.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "defcv/board_conversion.h"
#include "defcv/channel_conversion.h"
#include "defcv/command_line.h"
#include "defcv/definition_reader.h"
#include "defcv/system_conversion.h"
#include "defcv/texts.h"
#include "platform/encoding.h"
#include "platform/input_file.h"
#include "platform/open_files.h"
#include "store/format.h"
#include "store/refusal_texts.h"

namespace defcv {

namespace {

const char* definition_name_of(Mode mode) {
  switch (mode) {
    case Mode::system:
      return "KZ.DEF";
    case Mode::channel:
      return "CHANNEL.DEF";
    case Mode::message_boards:
      return "MESS.DEF";
    case Mode::file_boards:
      return "FILE.DEF";
    case Mode::none:
      break;
  }
  return "";
}

int run_conversion(Converter& converter) {
  // The files a conversion replaces are looked for in other processes with
  // one walk of /proc, not one per file.
  const platform::OpenFilesSnapshot holders;
  // Each case returns while the snapshot is still in scope, so it lasts for the whole conversion.
  switch (converter.options().mode) {
    case Mode::system:
      return run_system_conversion(converter);
    case Mode::channel:
      return run_channel_conversion(converter);
    case Mode::message_boards:
    case Mode::file_boards:
      return run_board_conversion(converter);
    case Mode::none:
      break;
  }
  // Reached only without a mode, which parse_command_line already answers with usage.
  return kExitFatal;
}

}  // namespace

Converter::Converter(const Options& options, Print print, Print notice)
    : options_(options),
      print_(std::move(print)),
      notice_(notice ? std::move(notice) : print_),
      definition_name_(definition_name_of(options.mode)) {}

// Matters when ConverterExit unwinds: marks still gathered are printed before the handler returns
// the code. After a normal run they are already out and this prints nothing.
Converter::~Converter() {
  print_marks();
}

void Converter::notice(std::string_view text) const {
  print_marks();
  notice_(text);
}

void Converter::fatal_unreadable(std::string_view file_name, std::string_view reason) const {
  if (!reason.empty()) notice(std::string(reason) + "\n");
  print(store::format("%.*s が読めません。異常終了します。", static_cast<int>(file_name.size()),
                      file_name.data()));
  throw ConverterExit{kExitFatal};
}

void Converter::fatal_unwritable(std::string_view file_name, std::string_view reason) const {
  // Why the file was refused (another program holds it, its owner cannot be
  // kept) is this port's to say; the line after it is the program's own.
  const std::string refusal = store::refusal_text(file_name).value_or(std::string(reason));
  if (!refusal.empty()) notice(refusal + "。\n");
  print(store::format("%.*s が書けません。異常終了します。", static_cast<int>(file_name.size()),
                      file_name.data()));
  throw ConverterExit{kExitFatal};
}

void Converter::refuse_input(platform::InputProblem problem, std::string_view name) const {
  std::string shown(name);
  if (problem == platform::InputProblem::not_regular)
    fatal_unreadable(name, store::format("%s は通常のファイルではありません。", shown.c_str()));
  if (problem == platform::InputProblem::too_large)
    fatal_unreadable(name, store::format("%s が大きすぎます。", shown.c_str()));
}

void Converter::check_input(std::string_view path, std::string_view name,
                            std::size_t max_bytes) const {
  refuse_input(platform::check_input_file(path, max_bytes), name);
}

std::optional<std::string> Converter::read_binary_input(std::string_view path,
                                                        std::string_view name,
                                                        std::size_t max_bytes) const {
  platform::InputFile input = platform::read_input_start(path, max_bytes);
  refuse_input(input.problem, name);
  if (input.problem != platform::InputProblem::none) return std::nullopt;
  return std::move(input.bytes);
}

void Converter::check_date(std::string_view output_path, std::string_view output_name,
                           std::string_view input_path, std::string_view input_name) const {
  if (options_.no_date_check) return;
  // Only a regular file is opened for the test: a FIFO would block the open.
  if (platform::check_input_file(output_path, SIZE_MAX) != platform::InputProblem::none ||
      !platform::File::open(output_path, platform::Intent::read))
    return;
  auto output_time = platform::modification_time(output_path);
  auto input_time = platform::modification_time(input_path);
  // Only a strictly newer output stops the run. Equal times pass, and so does a time that can't be
  // read.
  if (!output_time || !input_time || *output_time <= *input_time) return;
  std::string input(input_name), output(output_name);
  print(store::format("%s より %s の方が新しいファイルです\n", input.c_str(), output.c_str()));
  print(store::format("日時照合無しで %s を作成する場合は -c を付けて下さい\n", output.c_str()));
  throw ConverterExit{kExitFatal};
}

void Converter::print_banner() const {
  print(banner_text());
}

DefinitionReader& Converter::begin_text_to_binary() {
  if (!definition_) {
    platform::InputFile input = platform::read_input_file(definition_name_, kMaxDefinitionBytes);
    refuse_input(input.problem, definition_name_);
    if (input.problem != platform::InputProblem::none) fatal_unreadable(definition_name_);
    if (options_.utf8) {
      definition_ = std::make_unique<DefinitionText>(DefinitionText::from_utf8(input.bytes));
    } else if (platform::is_utf8_text(input.bytes)) {
      fatal_unreadable(
          definition_name_,
          store::format("%s は UTF-8 のファイルです。UTF-8 のまま変換するには -u を付けて下さい。",
                        definition_name_.c_str()));
    } else {
      definition_ =
          std::make_unique<DefinitionText>(DefinitionText::from_sjis(std::move(input.bytes)));
    }
  }
  reader_ = std::make_unique<DefinitionReader>(*this, definition_.get());
  return *reader_;
}

std::unique_ptr<DefinitionOutput> Converter::begin_binary_to_text(platform::Access access) {
  // Creating the file before any text is gathered makes an unwritable target fail early.
  auto writer = platform::TextWriter::create(definition_name_, access);
  if (!writer) fatal_unwritable(definition_name_);
  return std::make_unique<DefinitionOutput>(std::move(writer));
}

void Converter::finish_definition(DefinitionOutput& output) const {
  // The text is moved out, so an output can be finished only once.
  std::string text = std::move(output.text_);
  if (options_.utf8) text = utf8_definition(text);
  // Close is checked as well as write, since buffered data may fail only then.
  if (!output.file_->write(text) || !output.file_->close()) fatal_unwritable(definition_name_);
}

// The text in UTF-8. A line holding bytes with no UTF-8 form, or a character
// that UTF-8 and back gives as other bytes (code page 932 has a few characters
// twice), is named with a warning: reading the file back would change it.
std::string Converter::utf8_definition(std::string_view sjis) const {
  std::vector<platform::EncodingProblem> problems;
  std::string utf8 = platform::sjis_to_utf8_checked(sjis, problems);
  std::string back = platform::utf8_to_sjis_checked(utf8, problems);
  std::size_t line_start = 0, back_start = 0;
  for (int line = 1; line_start < sjis.size(); ++line) {
    std::size_t line_end = std::min(sjis.find('\n', line_start), sjis.size());
    std::size_t back_end = std::min(back.find('\n', back_start), back.size());
    if (sjis.substr(line_start, line_end - line_start) !=
        std::string_view(back).substr(back_start, back_end - back_start))
      notice(store::format("Warning %s %d: Not the same Shift-JIS bytes when read back\n",
                           definition_name_.c_str(), line));
    line_start = line_end + 1;
    back_start = back_end + 1;
  }
  return utf8;
}

bool Converter::finish_text_to_binary() const {
  // Must come before the count is looked at, because it can add errors from lines the conversion
  // never fetched.
  if (reader_) reader_->report_remaining_problems();
  if (!reader_ || reader_->error_count() == 0) return true;
  print(
      store::format("*** %d errors in %s ***\n", reader_->error_count(), definition_name_.c_str()));
  return false;
}

int run_converter(const std::vector<std::string>& arguments, const Print& print,
                  const Print& notice) {
  ParsedCommandLine parsed = parse_command_line(arguments);
  switch (parsed.result) {
    case CommandLineResult::usage:
      print(usage_text());
      return kExitFatal;
    case CommandLineResult::both_directions:
      print(kBothDirectionsError);
      return kExitFatal;
    case CommandLineResult::check_to_text:
      print(kCheckToTextError);
      return kExitFatal;
    case CommandLineResult::run:
      break;
  }
  try {
    Converter converter(parsed.options, print, notice);
    int code = run_conversion(converter);
    converter.print_marks();
    print("\n");
    return code;
  } catch (const ConverterExit& exit) {
    return exit.code;
  }
}

}  // namespace defcv
