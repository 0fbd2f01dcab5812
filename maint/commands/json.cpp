/*
 * Builds JSON by appending to a string. Each member method of JsonObject first calls key, which
 * writes the comma and the quoted name, and then adds its value and returns the object for
 * chaining. Names are not checked for duplicates, and values given to raw or json_array must
 * already be valid JSON.
 */
#include "maint/commands/json.h"

#include "platform/encoding.h"
#include "store/format.h"

namespace maint::commands {

// Converts before it escapes: the second byte of a Shift-JIS character can equal a backslash,
// while in UTF-8 such a byte is always the character itself.
std::string json_string(std::string_view sjis) {
  std::string out = "\"";
  for (char c : platform::sjis_to_utf8(sjis)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      out += store::format("\\u%04x", static_cast<unsigned char>(c));
    } else {
      out += c;
    }
  }
  return out + "\"";
}

void JsonObject::key(std::string_view name) {
  if (!members_.empty()) members_ += ",";
  members_ += json_string(name);
  members_ += ":";
}

JsonObject& JsonObject::text(std::string_view name, std::string_view sjis) {
  key(name);
  members_ += json_string(sjis);
  return *this;
}

JsonObject& JsonObject::number(std::string_view name, std::int64_t value) {
  key(name);
  members_ += std::to_string(value);
  return *this;
}

JsonObject& JsonObject::boolean(std::string_view name, bool value) {
  key(name);
  members_ += value ? "true" : "false";
  return *this;
}

JsonObject& JsonObject::null(std::string_view name) {
  key(name);
  members_ += "null";
  return *this;
}

JsonObject& JsonObject::raw(std::string_view name, std::string_view json) {
  key(name);
  members_ += json;
  return *this;
}

std::string json_array(const std::vector<std::string>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ",";
    out += values[i];
  }
  return out + "]";
}

}  // namespace maint::commands
