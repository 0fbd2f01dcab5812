// Owned strings keep the host's layout: the capacity is a 16-bit count and the
// buffer always holds capacity + 1 bytes, so the text can be handed to code that
// expects a C string of at most that length. Texts are taken up to their first
// NUL, as the host's C strings are.
#include "store/owned_string.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace store {

namespace {

constexpr std::size_t kMaxCapacity = std::numeric_limits<std::uint16_t>::max();

// The C-string part of the text, no longer than the largest capacity.
std::string_view c_text(std::string_view text) {
  text = text.substr(0, std::min(text.find('\0'), text.size()));
  return text.substr(0, std::min(text.size(), kMaxCapacity));
}

}  // namespace

OwnedString::OwnedString() = default;

OwnedString::OwnedString(std::string_view text) {
  assign(text);
}

OwnedString::OwnedString(const OwnedString& other) {
  set_capacity(other.capacity_);
  std::memcpy(buffer(), other.c_str(), capacity_);
}

OwnedString& OwnedString::operator=(const OwnedString& other) {
  if (this != &other) {
    set_capacity(other.capacity_);
    std::memcpy(buffer(), other.c_str(), capacity_);
  }
  return *this;
}

void OwnedString::set_capacity(int n) {
  capacity_ = static_cast<std::uint16_t>(std::clamp<int>(n, 0, kMaxCapacity));
  if (capacity_ + 1u <= kInlineBytes) {
    heap_.reset();
    std::memset(inline_, 0, capacity_ + 1u);
  } else {
    heap_ = std::make_unique<char[]>(capacity_ + 1u);  // value-initialised: all NUL
  }
}

void OwnedString::assign(std::string_view text) {
  text = c_text(text);
  set_capacity(static_cast<int>(text.size()));
  copy_in(text);
}

void OwnedString::copy_in(std::string_view text) {
  text = c_text(text);
  std::size_t n = std::min<std::size_t>(text.size(), capacity_);
  std::memcpy(buffer(), text.data(), n);
  std::memset(buffer() + n, 0, capacity_ + 1u - n);
}

void OwnedString::append(std::string_view text) {
  std::string joined(view());
  joined += c_text(text);
  assign(joined);
}

void OwnedString::copy_out_nul_padded(char* destination) const {
  std::string_view text = view();
  std::memcpy(destination, text.data(), text.size());
  std::memset(destination + text.size(), 0, capacity_ + 1u - text.size());
}

void OwnedString::copy_out_blank_padded(char* destination) const {
  std::string_view text = view();
  std::memcpy(destination, text.data(), text.size());
  std::memset(destination + text.size(), ' ', capacity_ - text.size());
  destination[capacity_] = '\0';
}

std::string_view OwnedString::view() const {
  return {c_str(), ::strnlen(c_str(), capacity_)};
}

}  // namespace store
