// Standard output in the locale's encoding: the programs print Shift-JIS, which
// is converted to UTF-8 when the locale's codeset is UTF-8 and written unchanged
// otherwise (OutputCodeset::shift_jis_unless_utf8). A program may instead ask
// for Shift-JIS only where the locale's codeset is Shift-JIS and UTF-8
// everywhere else (OutputCodeset::utf8_unless_shift_jis), so that a locale that
// cannot hold Japanese at all (C, POSIX) still gets readable text. A write that fails (a closed
// pipe, a full disk or a file-size limit behind a redirect) is given up at once: never retried,
// never the end of the program and never a change of its exit code. It is only remembered, so that
// a program can say elsewhere that its report is incomplete.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// When the locale (LC_ALL, LC_CTYPE, LANG) is read: at the start, or at the
// first text whose bytes depend on it, for a program that needs the locale
// for nothing else: one that prints only ASCII then never loads its data.
enum class LocaleReading { at_start, when_needed };
enum class OutputCodeset { shift_jis_unless_utf8, utf8_unless_shift_jis };
// Call once at start.
void init_standard_output(LocaleReading reading = LocaleReading::at_start);
// Changes the rule for the codeset; the locale is read again.
void set_output_codeset(OutputCodeset rule);
void print(std::string_view sjis);
void flush_standard_output();
// Whole messages on standard error, in the same codeset.
void print_error(std::string_view sjis);
// Bytes that are already in their final encoding (JSON is UTF-8 whatever the
// locale), on standard output as they are.
void print_unconverted(std::string_view bytes);
// A Shift-JIS text in the encoding that print uses, for a log file that
// should read like the program's output.
std::string in_output_encoding(std::string_view sjis);

enum class Stream { output, error };
// Whether some text for the stream could not be written since the start.
// Text still in standard output's buffer counts only once it is flushed.
bool output_was_lost(Stream stream);

}  // namespace platform
