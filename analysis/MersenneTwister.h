// The 64-bit Mersenne twister of the bootstrap's draws: the very numbers of
// std::mt19937_64 from the same seed (a value or a std::seed_seq), made 312
// at a time. The standard's refill picks the twist's constant by a branch
// on each word's low bit, which the processor cannot foresee; here the
// constant is masked in, and the words are refilled and tempered in plain
// loops that the compiler turns into vector instructions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>

namespace vantrel {

class MersenneTwister64 {
 public:
  using result_type = uint64_t;
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return ~result_type{0}; }

  // As std::mt19937_64(value) and std::mt19937_64(seeds).
  explicit MersenneTwister64(uint64_t value);
  explicit MersenneTwister64(std::seed_seq& seeds);

  result_type operator()() {
    if (next_ == kWords) Refill();
    return tempered_[next_++];
  }

 private:
  static constexpr std::size_t kWords = 312;
  // The next 312 words of the state, and the numbers they give.
  void Refill();

  std::array<uint64_t, kWords> state_{};
  std::array<uint64_t, kWords> tempered_{};
  std::size_t next_ = kWords;
};

}  // namespace vantrel
