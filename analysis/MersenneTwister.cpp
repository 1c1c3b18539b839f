// The seeding, refill and tempering of the 64-bit Mersenne twister, with
// the parameters of std::mt19937_64.
#include "analysis/MersenneTwister.h"

namespace vantrel {
namespace {

constexpr std::size_t kWords = 312, kMiddle = 156;
constexpr uint64_t kUpper = ~uint64_t{0} << 31, kLower = ~kUpper;
constexpr uint64_t kTwist = 0xb5026f5aa96619e9;

// The twist of word i from it, the next word and the word m = 156 further.
inline uint64_t Twist(uint64_t word, uint64_t next, uint64_t further) {
  const uint64_t joined = (word & kUpper) | (next & kLower);
  return further ^ (joined >> 1) ^ ((0 - (joined & 1)) & kTwist);
}

}  // namespace

MersenneTwister64::MersenneTwister64(uint64_t value) {
  state_[0] = value;
  for (std::size_t i = 1; i < kWords; ++i) {
    state_[i] = 6364136223846793005u * (state_[i - 1] ^ (state_[i - 1] >> 62)) + i;
  }
}

MersenneTwister64::MersenneTwister64(std::seed_seq& seeds) {
  std::array<uint32_t, 2 * kWords> words;
  seeds.generate(words.begin(), words.end());
  bool zero = true;
  for (std::size_t i = 0; i < kWords; ++i) {
    state_[i] = words[2 * i] | uint64_t{words[2 * i + 1]} << 32;
    zero = zero && (i == 0 ? (state_[0] & kUpper) == 0 : state_[i] == 0);
  }
  if (zero) state_[0] = uint64_t{1} << 63;
}

void MersenneTwister64::Refill() {
  // Words below 156 twist with words not yet renewed, the others with words
  // already renewed: two loops without a dependence inside either.
  for (std::size_t i = 0; i < kWords - kMiddle; ++i) state_[i] = Twist(state_[i], state_[i + 1], state_[i + kMiddle]);
  for (std::size_t i = kWords - kMiddle; i < kWords - 1; ++i) {
    state_[i] = Twist(state_[i], state_[i + 1], state_[i + kMiddle - kWords]);
  }
  state_[kWords - 1] = Twist(state_[kWords - 1], state_[0], state_[kMiddle - 1]);
  for (std::size_t i = 0; i < kWords; ++i) {
    uint64_t y = state_[i];
    y ^= (y >> 29) & 0x5555555555555555;
    y ^= (y << 17) & 0x71d67fffeda60000;
    y ^= (y << 37) & 0xfff7eee000000000;
    y ^= y >> 43;
    tempered_[i] = y;
  }
  next_ = 0;
}

}  // namespace vantrel
