// Spreads independent pieces of a stage over the worker threads of one pool,
// made once per process and kept (no thread is created per loop). Work is cut
// into blocks of consecutive indices; each block runs on one thread, in
// ascending index order, to its end or to its first failure. Afterwards the
// failure of the lowest failed block is raised on the calling thread, so
// when blocks follow the order of the literal loop the failure that loop
// meets first is the one raised. Results never depend on the number of
// threads: each block writes only its own values. A loop started inside a
// block (a nested loop), or while another thread's loop holds the pool, runs
// its blocks on its own thread. Not a general scheduler: no priorities, no
// queues.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

namespace vantrel {

// Threads that ParallelFor uses: the machine's cores (read once) unless set;
// 1 runs every block on the calling thread.
int WorkerThreads();
// count 0 goes back to the machine's cores.
void SetWorkerThreads(int count);

// Runs worker() on the calling thread and on up to threads - 1 of the pool's
// threads at once, and returns when every one of them has returned. When the
// pool is held by another loop (or this is a nested loop) the calling thread
// alone runs it. worker must not throw.
void RunOnWorkers(int64_t threads, const std::function<void()>& worker);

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
  RunOnWorkers(threads, [&] {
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
  });
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace vantrel
