// The JSON that the commands print with --json: one object on one line, keys
// in English, texts converted from Shift-JIS to UTF-8. A small writer of
// objects and arrays in the order the caller adds their members.
//
//   maint::commands::JsonObject o;
//   o.text("label", board.label.view()).number("count", 30).boolean("tree", false);
//   print(o.str() + "\n");  // {"label":"NEWS","count":30,"tree":false}
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace maint::commands {

// A Shift-JIS text as a quoted JSON string (UTF-8, with escapes).
std::string json_string(std::string_view sjis);

class JsonObject {
 public:
  JsonObject& text(std::string_view key, std::string_view sjis);
  JsonObject& number(std::string_view key, std::int64_t value);
  JsonObject& boolean(std::string_view key, bool value);
  JsonObject& null(std::string_view key);
  // A member whose value is already JSON (an object or an array).
  JsonObject& raw(std::string_view key, std::string_view json);
  std::string str() const { return "{" + members_ + "}"; }

 private:
  void key(std::string_view name);
  std::string members_;
};

// "[a,b,c]" of values that are already JSON.
std::string json_array(const std::vector<std::string>& values);

}  // namespace maint::commands
