#include "defcv/converter.h"

#include "defcv/board_conversion.h"
#include "defcv/channel_conversion.h"
#include "defcv/command_line.h"
#include "defcv/definition_reader.h"
#include "defcv/system_conversion.h"
#include "defcv/texts.h"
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
  return kExitFatal;
}

}  // namespace

Converter::Converter(const Options& options, Print print)
    : options_(options),
      print_(std::move(print)),
      definition_name_(definition_name_of(options.mode)) {}

Converter::~Converter() = default;

void Converter::fatal(std::string_view message) const {
  print(message);
  print("\n");
  throw ConverterExit{kExitFatal};
}

void Converter::fatal_unreadable(std::string_view file_name) const {
  fatal(store::format("%.*s が読めません。異常終了します。", static_cast<int>(file_name.size()),
                      file_name.data()));
}

void Converter::fatal_unwritable(std::string_view file_name) const {
  const std::string refused_or_failed = store::refusal_text(file_name).value_or(
      store::format("%.*s が書けません", static_cast<int>(file_name.size()), file_name.data()));
  fatal(refused_or_failed + "。異常終了します。");
}

void Converter::check_date(std::string_view output_path, std::string_view output_name,
                           std::string_view input_path, std::string_view input_name) const {
  if (options_.no_date_check) return;
  if (!platform::File::open(output_path, platform::Intent::read)) return;
  auto output_time = platform::modification_time(output_path);
  auto input_time = platform::modification_time(input_path);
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
  auto file = platform::TextReader::open(definition_name_);
  if (!file) fatal_unreadable(definition_name_);
  reader_ = std::make_unique<DefinitionReader>(*this, std::move(file));
  return *reader_;
}

std::unique_ptr<platform::TextWriter> Converter::begin_binary_to_text(platform::Access access) {
  auto writer = platform::TextWriter::create(definition_name_, access);
  if (!writer) fatal_unwritable(definition_name_);
  return writer;
}

void Converter::finish_definition(platform::TextWriter& writer) const {
  if (!writer.close()) fatal_unwritable(definition_name_);
}

bool Converter::finish_text_to_binary() const {
  if (!reader_ || reader_->error_count() == 0) return true;
  print(
      store::format("*** %d errors in %s ***\n", reader_->error_count(), definition_name_.c_str()));
  return false;
}

int run_converter(const std::vector<std::string>& arguments, const Print& print) {
  ParsedCommandLine parsed = parse_command_line(arguments);
  switch (parsed.result) {
    case CommandLineResult::usage:
      print(usage_text());
      return kExitFatal;
    case CommandLineResult::both_directions:
      print(kBothDirectionsError);
      return kExitFatal;
    case CommandLineResult::run:
      break;
  }
  try {
    Converter converter(parsed.options, print);
    int code = run_conversion(converter);
    print("\n");
    return code;
  } catch (const ConverterExit& exit) {
    return exit.code;
  }
}

}  // namespace defcv
