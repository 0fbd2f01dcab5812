// Buffers for large reads and writes, aligned to a page, whose bytes are left
// unset until they are read into or written. The kernel copies a
// file's bytes to and from a buffer that starts off a cache line several
// times more slowly (five times on some processors), and a large buffer from
// the heap starts 16 bytes past a page.
//
//   platform::PageBuffer block(1 << 20);
//   file.read(block.data(), block.size());
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace platform {

template <class T>
struct PageAligned {
  using value_type = T;
  static constexpr std::align_val_t kAlignment{4096};

  PageAligned() = default;
  template <class U>
  PageAligned(const PageAligned<U>&) {}  // NOLINT(google-explicit-constructor): as allocators are

  T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kAlignment)); }
  void deallocate(T* p, std::size_t) { ::operator delete(p, kAlignment); }
  // A buffer is read into before it is looked at: its bytes are not cleared
  // first (a resize leaves the new ones unset).
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  template <class U>
  bool operator==(const PageAligned<U>&) const {
    return true;
  }
};

using PageBuffer = std::vector<std::uint8_t, PageAligned<std::uint8_t>>;

}  // namespace platform
