// Spreads independent pieces of a stage over the machine's cores with the
// standard library's threads. Work is cut into blocks of consecutive indices;
// each block runs on one thread, in ascending index order, to its end or to
// its first failure. Afterwards the failure of the lowest failed block is
// raised on the calling thread, so when blocks follow the order of the
// literal loop the failure that loop meets first is the one raised. Results
// never depend on the number of threads: each block writes only its own
// values. Not a general scheduler: no nesting, no priorities, no queues.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include "base/Arithmetic.h"

namespace vantrel {

// Threads that ParallelFor uses: the machine's cores unless set; 1 runs every
// block on the calling thread.
int WorkerThreads();
// count 0 goes back to the machine's cores.
void SetWorkerThreads(int count);

// Calls body(begin, end) for the blocks [begin, end) of at most blockSize
// indices that cover [first, last).
template <typename Body>
void ParallelFor(int64_t first, int64_t last, int64_t blockSize, const Body& body) {
  if (last <= first) return;
  const int64_t blocks = (last - first + blockSize - 1) / blockSize;
  const int64_t threads = std::min<int64_t>(WorkerThreads(), blocks);
  if (threads <= 1) {
    for (int64_t begin = first; begin < last; begin += blockSize) {
      body(begin, std::min(last, begin + blockSize));
    }
    return;
  }
  std::vector<std::exception_ptr> failures(static_cast<std::size_t>(blocks));
  std::atomic<int64_t> nextBlock{0};
  std::atomic<int64_t> lowestFailed{blocks};
  auto worker = [&] {
    for (;;) {
      const int64_t block = nextBlock.fetch_add(1);
      if (block >= blocks) return;
      if (block > lowestFailed.load()) continue;  // a lower block has already failed
      const int64_t begin = first + block * blockSize;
      try {
        body(begin, std::min(last, begin + blockSize));
      } catch (...) {
        failures[static_cast<std::size_t>(block)] = std::current_exception();
        int64_t lowest = lowestFailed.load();
        while (block < lowest && !lowestFailed.compare_exchange_weak(lowest, block)) {
        }
      }
    }
  };
  {
    std::vector<std::jthread> helpers;
    helpers.reserve(static_cast<std::size_t>(threads - 1));
    for (int64_t i = 1; i < threads; ++i) {
      try {
        helpers.emplace_back([&] {
          SetExtendedPrecision();
          worker();
        });
      } catch (const std::system_error&) {
        break;  // no thread to be had: fewer threads do the same blocks
      }
    }
    worker();
  }
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace vantrel
