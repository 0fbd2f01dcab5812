// Pseudo-random numbers that are the same on every machine: std::mt19937,
// whose output sequence the standard fixes, with the distributions computed
// here (the standard library's distributions differ between implementations).
// Each part of a home draws from a stream of its own, so that a size that
// concerns one part only (the text size, the number of files) leaves the
// other parts byte for byte as they were.
#pragma once

#include <cstdint>
#include <random>
#include <span>

namespace kzgen {

class Random {
 public:
  explicit Random(std::uint32_t seed) : engine_(seed) {}
  // The stream of one part (and one board of it) of the home made from `seed`.
  static Random stream(std::uint32_t seed, std::uint32_t part, std::uint32_t index = 0);

  std::uint32_t next() { return static_cast<std::uint32_t>(engine_()); }
  // 0 .. n - 1; 0 when n is 0.
  std::uint32_t below(std::uint32_t n) {
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(next()) * n) >> 32);
  }
  // low .. high, both included; low when high < low.
  int between(int low, int high) {
    if (high <= low) return low;
    return low + static_cast<int>(below(static_cast<std::uint32_t>(high - low + 1)));
  }
  // True with the probability numerator / denominator.
  bool chance(std::uint32_t numerator, std::uint32_t denominator) {
    return below(denominator) < numerator;
  }
  template <class T>
  const T& pick(std::span<const T> items) {
    return items[below(static_cast<std::uint32_t>(items.size()))];
  }
  template <class T>
  void shuffle(std::span<T> items) {
    for (std::size_t i = items.size(); i > 1; --i) {
      std::size_t j = below(static_cast<std::uint32_t>(i));
      std::swap(items[i - 1], items[j]);
    }
  }

 private:
  std::mt19937 engine_;
};

// The parts of a home, each with its own stream.
enum Part : std::uint32_t {
  part_configuration = 1,
  part_message_tree,
  part_file_tree,
  part_message_counts,
  part_messages,
  part_text_sizes,
  part_texts,
  part_file_counts,
  part_files,
  part_file_bodies,
  part_users,
};

}  // namespace kzgen
