// Shift-JIS (code page 932) <-> UTF-8 through glibc iconv. One converter per
// direction and thread, reset before each text. When iconv has no code page 932
// the text passes unchanged.
#include "platform/encoding.h"

#include <iconv.h>

#include <cerrno>

#include "platform/sjis_bytes.h"

namespace platform {

namespace {

class Converter {
 public:
  Converter(const char* to, const char* from) : descriptor_(iconv_open(to, from)) {}
  ~Converter() {
    if (usable()) iconv_close(descriptor_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts `input`. Where iconv refuses the input, `skip` (given the rest of
  // the input and the length of the output so far) says how many bytes to pass
  // over, and `replacement` is written in their place.
  template <typename Skip>
  std::string convert(std::string_view input, std::string_view replacement, Skip skip) {
    if (!usable()) return std::string(input);
    iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
    std::string output;
    char* in = const_cast<char*>(input.data());
    std::size_t in_left = input.size();
    char buffer[256];
    while (in_left > 0) {
      char* out = buffer;
      std::size_t out_left = sizeof buffer;
      const std::size_t result = iconv(descriptor_, &in, &in_left, &out, &out_left);
      output.append(buffer, out - buffer);
      if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
        // EILSEQ, or EINVAL for a character cut off at the end.
        const std::size_t skipped = skip(std::string_view(in, in_left), output.size());
        output += replacement;
        in += skipped;
        in_left -= skipped;
      }
    }
    return output;
  }

 private:
  bool usable() const { return descriptor_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t descriptor_;
};

// The length of the well-formed UTF-8 sequence at the start of `rest` (one
// character, shortest form, no surrogate, at most U+10FFFF), 0 when there is none;
// its code point in `code_point`.
std::size_t utf8_sequence(std::string_view rest, std::uint32_t& code_point) {
  if (rest.empty()) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(rest[i]); };
  const unsigned char first = byte(0);
  std::size_t length = 0;
  std::uint32_t lowest = 0;
  if (first < 0x80) {
    code_point = first;
    return 1;
  } else if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
    code_point = first & 0x1F;
    lowest = 0x80;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    code_point = first & 0x0F;
    lowest = 0x800;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    code_point = first & 0x07;
    lowest = 0x10000;
  } else {
    return 0;
  }
  if (rest.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code_point = (code_point << 6) | (byte(i) & 0x3F);
  }
  if (code_point < lowest || code_point > 0x10FFFF ||
      (code_point >= 0xD800 && code_point <= 0xDFFF))
    return 0;
  return length;
}

// An unknown double-byte character is one '?', a stray byte another.
std::size_t invalid_sjis_length(std::string_view rest, std::size_t = 0) {
  return rest.size() >= 2 && is_lead_byte(rest[0]) && is_trail_byte(rest[1]) ? 2 : 1;
}

// A character that code page 932 lacks (or a malformed sequence): its first
// byte and the continuation bytes after it.
std::size_t unconvertible_utf8_length(std::string_view rest, std::size_t = 0) {
  std::size_t length = 1;
  while (length < rest.size() && length < 4 &&
         (static_cast<unsigned char>(rest[length]) & 0xC0) == 0x80) {
    ++length;
  }
  return length;
}

}  // namespace

std::string utf8_to_sjis_checked(std::string_view utf8, std::vector<EncodingProblem>& problems) {
  thread_local Converter converter("CP932", "UTF-8");
  return converter.convert(utf8, "?", [&](std::string_view rest, std::size_t output_offset) {
    std::uint32_t code_point = 0;
    std::size_t length = utf8_sequence(rest, code_point);
    problems.push_back({output_offset, length == 0 ? EncodingProblem::kMalformed : code_point});
    return length == 0 ? std::size_t{1} : length;
  });
}

std::string sjis_to_utf8_checked(std::string_view sjis, std::vector<EncodingProblem>& problems) {
  thread_local Converter converter("UTF-8", "CP932");
  return converter.convert(sjis, "?", [&](std::string_view rest, std::size_t output_offset) {
    problems.push_back({output_offset, EncodingProblem::kMalformed});
    return invalid_sjis_length(rest);
  });
}

bool is_utf8_text(std::string_view bytes) {
  bool long_sequence = false;
  while (!bytes.empty()) {
    std::uint32_t code_point = 0;
    const std::size_t length = utf8_sequence(bytes, code_point);
    if (length == 0) return false;
    long_sequence = long_sequence || length >= 3;
    bytes.remove_prefix(length);
  }
  return long_sequence;
}

std::string sjis_to_utf8(std::string_view sjis) {
  thread_local Converter converter("UTF-8", "CP932");
  return converter.convert(sjis, "?", invalid_sjis_length);
}

std::string utf8_to_sjis(std::string_view utf8) {
  thread_local Converter converter("CP932", "UTF-8");
  return converter.convert(utf8, "", unconvertible_utf8_length);
}

}  // namespace platform
