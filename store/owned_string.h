// Owned string: a 16-bit capacity n and a buffer of n + 1 bytes that always ends
// in NUL; the text may be shorter than the capacity, the bytes after it are NUL.
// Board names in memory, the converter's label table and the home directory.
// Buffers of board names and labels are held in the string itself, longer ones
// on the heap: a board tree has 256 names, a converter run builds thousands.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace store {

class OwnedString {
 public:
  OwnedString();                                // capacity 0, empty
  explicit OwnedString(std::string_view text);  // capacity = length of the text
  OwnedString(const OwnedString& other);        // capacity and text copied
  OwnedString& operator=(const OwnedString& other);

  // Negative n counts as 0; the text is lost, the buffer is n + 1 NUL bytes.
  void set_capacity(int n);
  // Capacity becomes the text's length, then the text is copied in.
  void assign(std::string_view text);
  // At most capacity bytes of the text, NUL-filled; the capacity is unchanged.
  void copy_in(std::string_view text);
  // New buffer of the joined length; the capacity becomes that length.
  void append(std::string_view text);
  // Writes capacity + 1 bytes: the text, NUL (or blank) fill, NUL at byte capacity.
  void copy_out_nul_padded(char* destination) const;
  void copy_out_blank_padded(char* destination) const;

  std::uint16_t capacity() const { return capacity_; }
  const char* c_str() const { return heap_ ? heap_.get() : inline_; }
  std::string_view view() const;

 private:
  static constexpr std::size_t kInlineBytes = 40;  // a 32-byte board name and its NUL fit

  char* buffer() { return heap_ ? heap_.get() : inline_; }

  std::uint16_t capacity_ = 0;
  char inline_[kInlineBytes] = {};
  std::unique_ptr<char[]> heap_;
};

}  // namespace store
