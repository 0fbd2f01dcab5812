// Key sets: ordered lists of key codes without duplicates, built from key-name
// texts, matched against the last key read (shift bits included, so SHIFT+RET
// does not match a set holding "[RET]").
//
// While any key set exists DOS Ctrl-Break checking is off: the first key set
// created saves the state and switches it off, the last one destroyed sets it
// back.
//
//   toolkit::KeySet select("[RET] [SPC] ^M");
//   toolkit::read_key ... if (select.matches()) ...
#pragma once

#include <string_view>
#include <vector>

#include "toolkit/key_code.h"

namespace toolkit {

class KeySet {
 public:
  KeySet();
  // Starts with the keys of a key-name text (an error ends the list there).
  explicit KeySet(std::string_view names);
  KeySet(const KeySet& other);
  KeySet& operator=(const KeySet& other) = default;
  ~KeySet();

  // Appends the keys of a key-name text; 0, or -1 at the first error (the keys
  // before it stay in the set).
  int add_names(std::string_view names);
  // Appends one code unless the set holds it already.
  void add_code(KeyCode code);

  bool contains(KeyCode code) const;
  // True when the last key read is in the set.
  bool matches() const { return contains(last_key); }

  const std::vector<KeyCode>& codes() const { return codes_; }
  void clear() { codes_.clear(); }

  // Key sets in existence.
  static int count();

 private:
  std::vector<KeyCode> codes_;
};

}  // namespace toolkit
