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

  // Converts `input`. Where iconv refuses the input, `skip` says how many bytes
  // to pass over and `replacement` is written in their place.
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
        const std::size_t skipped = skip(std::string_view(in, in_left));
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

// An unknown double-byte character is one '?', a stray byte another.
std::size_t invalid_sjis_length(std::string_view rest) {
  return rest.size() >= 2 && is_lead_byte(rest[0]) && is_trail_byte(rest[1]) ? 2 : 1;
}

// A character that code page 932 lacks (or a malformed sequence): its first
// byte and the continuation bytes after it.
std::size_t unconvertible_utf8_length(std::string_view rest) {
  std::size_t length = 1;
  while (length < rest.size() && length < 4 &&
         (static_cast<unsigned char>(rest[length]) & 0xC0) == 0x80) {
    ++length;
  }
  return length;
}

}  // namespace

std::string sjis_to_utf8(std::string_view sjis) {
  thread_local Converter converter("UTF-8", "CP932");
  return converter.convert(sjis, "?", invalid_sjis_length);
}

std::string utf8_to_sjis(std::string_view utf8) {
  thread_local Converter converter("CP932", "UTF-8");
  return converter.convert(utf8, "", unconvertible_utf8_length);
}

}  // namespace platform
