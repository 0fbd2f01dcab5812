// The definition reader on its own: every line of the input goes through the
// keyword fetch, and then through the positional fetch with every value parser
// and the list-mark peek, as the four conversions use them.
#include "defcv/definition_reader.h"

#include "defcv/converter.h"
#include "fuzz/support/fuzz_support.h"
#include "platform/encoding.h"

namespace {

void parse_every_way(defcv::DefinitionReader& reader) {
  reader.parse_switch();
  reader.parse_plus_minus();
  reader.parse_integer();
  reader.parse_long();
  reader.parse_hex();
  reader.parse_text();
  std::string directory = reader.parse_directory();
  KZ_FUZZ_CHECK(directory.size() <= reader.value().size());
  reader.parse_timetable();
  int level = reader.parse_level();
  KZ_FUZZ_CHECK(level == -1 || (level >= 1 && level <= 7));
  std::uint8_t drive = reader.parse_drive();
  KZ_FUZZ_CHECK(drive == 0xFF || (drive >= 'A' && drive <= 'Z'));
}

void check_tokens(const defcv::DefinitionReader& reader) {
  KZ_FUZZ_CHECK(reader.key().size() <= defcv::DefinitionReader::kMaxLineBytes);
  KZ_FUZZ_CHECK(reader.value().size() <= defcv::DefinitionReader::kMaxLineBytes);
}

}  // namespace

KZ_FUZZ_TARGET(definition_reader) {
  auto& workspace = kz_fuzz::Workspace::enter();
  workspace.write("a/BBS/KZ.DEF", kz_fuzz::as_text(data, size));
  defcv::Options options;
  options.mode = defcv::Mode::system;
  options.direction = defcv::Direction::to_binary;
  defcv::Converter converter(options, kz_fuzz::print_sink);

  // Every fetch takes at least one byte until the end, so the lines are bounded.
  const std::size_t line_limit = size + 2;
  // A UTF-8 file is refused before it is read.
  if (platform::is_utf8_text(kz_fuzz::as_text(data, size))) {
    try {
      converter.begin_text_to_binary();
      KZ_FUZZ_CHECK(false);
    } catch (const defcv::ConverterExit& exit) {
      KZ_FUZZ_CHECK(exit.code == defcv::kExitFatal);
    }
    return;
  }
  defcv::DefinitionReader& keywords = converter.begin_text_to_binary();
  std::size_t lines = 0;
  do {
    keywords.read_keyword_line();
    check_tokens(keywords);
    KZ_FUZZ_CHECK(++lines <= line_limit);
  } while (!keywords.at_end());

  defcv::DefinitionReader& positional = converter.begin_text_to_binary();
  try {
    lines = 0;
    while (positional.next_positional_line_end_allowed()) {
      check_tokens(positional);
      KZ_FUZZ_CHECK(!positional.value().empty());
      parse_every_way(positional);
      if (positional.peek_list_mark() != 0) positional.next_positional_line();
      KZ_FUZZ_CHECK(++lines <= line_limit);
    }
  } catch (const defcv::ConverterExit& exit) {
    KZ_FUZZ_CHECK(exit.code == defcv::kExitFatal);
  }
  KZ_FUZZ_CHECK(positional.value().empty() || positional.at_end());
}
