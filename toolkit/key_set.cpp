/*
 * Stores key codes in a vector searched from the front, while a count shared by the sets, raised
 * in the constructors and lowered in the destructor, decides when break checking is switched off
 * and restored.
 */
#include "toolkit/key_set.h"

#include <algorithm>

#include "platform/console_device.h"
#include "toolkit/key_names.h"

namespace toolkit {

KeyCode last_key = 0;

namespace {

int key_sets = 0;
bool saved_break_checking = false;

void key_set_created() {
  if (key_sets++ == 0) {
    saved_break_checking = platform::break_checking();
    platform::set_break_checking(false);
  }
}

}  // namespace

KeySet::KeySet() {
  key_set_created();
}

KeySet::KeySet(std::string_view names) {
  key_set_created();
  add_names(names);
}

// The copy is counted because its destructor will lower the count; without this, break checking
// would come back while sets still exist.
KeySet::KeySet(const KeySet& other) : codes_(other.codes_) {
  key_set_created();
}

KeySet::~KeySet() {
  if (--key_sets == 0) platform::set_break_checking(saved_break_checking);
}

int KeySet::count() {
  return key_sets;
}

int KeySet::add_names(std::string_view names) {
  const KeyNameResult parsed = parse_key_names(names);
  for (KeyCode code : parsed.codes) add_code(code);
  return parsed.ok ? 0 : -1;
}

void KeySet::add_code(KeyCode code) {
  if (!contains(code)) codes_.push_back(code);
}

bool KeySet::contains(KeyCode code) const {
  return std::find(codes_.begin(), codes_.end(), code) != codes_.end();
}

}  // namespace toolkit
