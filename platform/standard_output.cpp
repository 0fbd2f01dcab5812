// Standard output in the locale's codeset. A double-byte character split over
// two prints is completed first: its lead byte waits for the next print. The
// streams' own error handling gives up a failed write and drops what it
// could not write; here that is only noted.
#include "platform/standard_output.h"

#include <langinfo.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/encoding.h"
#include "platform/sjis_bytes.h"

namespace platform {

namespace {

bool locale_read = false;
bool utf8 = false;
OutputCodeset codeset_rule = OutputCodeset::shift_jis_unless_utf8;
std::string held_lead_byte;
bool output_lost = false;
bool error_lost = false;

void read_locale() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  const std::string_view name = codeset == nullptr ? "" : codeset;
  if (codeset_rule == OutputCodeset::shift_jis_unless_utf8)
    utf8 = name == "UTF-8";
  else
    utf8 = name != "SHIFT_JIS" && name != "SJIS" && name != "CP932" && name != "WINDOWS-31J";
  locale_read = true;
}

// Whether the output is UTF-8, the locale being read at the first question.
bool utf8_output() {
  if (!locale_read) read_locale();
  return utf8;
}

// The programs print from one thread: the stream's lock is not needed for
// the many short progress texts.
void write_bytes(std::string_view bytes) {
  if (fwrite_unlocked(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) output_lost = true;
}

void flush_output() {
  if (std::fflush(stdout) != 0) output_lost = true;
}

// Length of `text` without a lead byte at its end whose second byte is missing.
std::size_t complete_length(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (is_lead_byte(text[i]) && i + 1 == text.size()) return i;
    i += is_lead_byte(text[i]) ? 2 : 1;
  }
  return text.size();
}

// Eight bytes at a time: the progress marks make up most of what is printed.
bool is_ascii(std::string_view text) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  std::size_t i = 0;
  for (; i + sizeof(std::uint64_t) <= text.size(); i += sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    if ((word & kHighBits) != 0) return false;
  }
  for (; i < text.size(); ++i)
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  return true;
}

}  // namespace

void init_standard_output(LocaleReading reading) {
  locale_read = false;
  if (reading == LocaleReading::at_start) read_locale();
  held_lead_byte.clear();
  output_lost = error_lost = false;
}

void set_output_codeset(OutputCodeset rule) {
  codeset_rule = rule;
  read_locale();
}

void print(std::string_view sjis) {
  // ASCII is the same in both codesets: the progress marks that a
  // conversion prints for every line go out as they are.
  if ((held_lead_byte.empty() && is_ascii(sjis)) || !utf8_output()) {
    write_bytes(sjis);
    return;
  }
  std::string text = held_lead_byte + std::string(sjis);
  const std::size_t complete = complete_length(text);
  held_lead_byte = text.substr(complete);
  text.resize(complete);
  write_bytes(sjis_to_utf8(text));
}

void print_error(std::string_view sjis) {
  flush_output();
  const std::string text = utf8_output() ? sjis_to_utf8(sjis) : std::string(sjis);
  if (std::fwrite(text.data(), 1, text.size(), stderr) != text.size()) error_lost = true;
}

void print_unconverted(std::string_view bytes) {
  write_bytes(bytes);
}

std::string in_output_encoding(std::string_view sjis) {
  return utf8_output() ? sjis_to_utf8(sjis) : std::string(sjis);
}

void flush_standard_output() {
  flush_output();
}

bool output_was_lost(Stream stream) {
  return stream == Stream::output ? output_lost : error_lost;
}

}  // namespace platform
