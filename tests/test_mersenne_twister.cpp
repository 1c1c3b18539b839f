// The bootstrap's generator gives the numbers of std::mt19937_64 from the
// same seed, a value or a seed sequence, through many refills.
#include "analysis/MersenneTwister.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

namespace vantrel {
namespace {

// Enough numbers for sixteen refills of the 312 words.
constexpr int kNumbers = 16 * 312 + 7;

template <typename Generator>
std::vector<uint64_t> NumbersOf(Generator generator) {
  std::vector<uint64_t> numbers;
  for (int i = 0; i < kNumbers; ++i) numbers.push_back(generator());
  return numbers;
}

TEST(MersenneTwister, SeededByAValueGivesTheStandardNumbers) {
  for (uint64_t value : {uint64_t{0}, uint64_t{1}, uint64_t{5489}, uint64_t{20261216}, ~uint64_t{0}}) {
    EXPECT_EQ(NumbersOf(std::mt19937_64(value)), NumbersOf(MersenneTwister64(value))) << value;
  }
}

TEST(MersenneTwister, SeededByASequenceGivesTheStandardNumbers) {
  const std::vector<std::vector<uint32_t>> sequences = {
      {}, {0}, {1}, {42, 0, 1}, {0xffffffff, 0xffffffff, 0x7fffffff}, {20261216, 0, 999}};
  for (const std::vector<uint32_t>& words : sequences) {
    std::seed_seq standardSeeds(words.begin(), words.end()), seeds(words.begin(), words.end());
    EXPECT_EQ(NumbersOf(std::mt19937_64(standardSeeds)), NumbersOf(MersenneTwister64(seeds)))
        << words.size() << " words";
  }
}

}  // namespace
}  // namespace vantrel
