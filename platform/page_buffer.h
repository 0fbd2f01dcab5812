// Buffers for large reads and writes, aligned to a page. The kernel copies a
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

  template <class U>
  bool operator==(const PageAligned<U>&) const {
    return true;
  }
};

using PageBuffer = std::vector<std::uint8_t, PageAligned<std::uint8_t>>;

}  // namespace platform
