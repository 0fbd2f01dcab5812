#include "tools/kzgen/random.h"

namespace kzgen {

namespace {

// The finaliser of MurmurHash3: spreads every input bit over the whole word,
// so that neighbouring seeds and parts give unrelated streams.
std::uint32_t mix(std::uint32_t h) {
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}

}  // namespace

Random Random::stream(std::uint32_t seed, std::uint32_t part, std::uint32_t index) {
  return Random(mix(mix(mix(seed) ^ part) + index * 0x9E3779B9u));
}

}  // namespace kzgen
