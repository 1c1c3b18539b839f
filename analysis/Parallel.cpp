// The one pool of worker threads of a process: threads started when a loop
// first needs them (as many as the loops have asked for at most), kept
// waiting for the next loop, and stopped when the process ends.
#include "analysis/Parallel.h"

#ifdef _WIN32
#include "base/WindowsApi.h"
#else
#include <sched.h>
#endif

#include <bit>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/Arithmetic.h"

namespace vantrel {
namespace {

std::atomic<int> chosenThreads{0};

// Whether this thread is running a loop's blocks (so a loop it starts is
// nested and runs here).
thread_local bool inLoop = false;

class WorkerPool {
 public:
  ~WorkerPool() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    helpers_.clear();  // joins them
  }

  void Run(int64_t threads, const std::function<void()>& worker) {
    std::unique_lock<std::mutex> holder(busy_, std::try_to_lock);
    if (!holder.owns_lock()) return RunHere(worker);
    const int64_t helpers = Grow(threads - 1);
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      job_ = &worker;
      seats_ = helpers;
      ++generation_;
    }
    wake_.notify_all();
    RunHere(worker);
    std::unique_lock<std::mutex> lock(mutex_);
    seats_ = 0;  // a helper that has not started yet no longer joins
    done_.wait(lock, [&] { return running_ == 0; });
    job_ = nullptr;
  }

 private:
  static void RunHere(const std::function<void()>& worker) {
    const bool outer = inLoop;
    inLoop = true;
    worker();
    inLoop = outer;
  }

  // Starts helpers up to `wanted` (fewer when the system gives no more);
  // returns how many there are.
  int64_t Grow(int64_t wanted) {
    while (static_cast<int64_t>(helpers_.size()) < wanted) {
      try {
        helpers_.emplace_back([this] { Serve(); });
      } catch (const std::system_error&) {
        break;  // no thread to be had: fewer threads do the same blocks
      }
    }
    return std::min<int64_t>(wanted, static_cast<int64_t>(helpers_.size()));
  }

  void Serve() {
    SetExtendedPrecision();
    inLoop = true;
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stopping_ || (generation_ != seen && seats_ > 0); });
      if (stopping_) return;
      seen = generation_;
      --seats_;
      ++running_;
      const std::function<void()>* job = job_;
      lock.unlock();
      (*job)();
      lock.lock();
      if (--running_ == 0) done_.notify_one();
    }
  }

  std::mutex busy_;  // held by the loop that uses the pool
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void()>* job_ = nullptr;
  uint64_t generation_ = 0;
  int64_t seats_ = 0, running_ = 0;
  bool stopping_ = false;
  std::vector<std::jthread> helpers_;
};

// The cores this process may run on (taskset and cgroups' CPU sets narrow
// them; on Windows its affinity mask, within its processor group), else the
// machine's.
int Cores() {
#ifdef _WIN32
  DWORD_PTR allowed = 0, system = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &allowed, &system) && allowed != 0) {
    return std::popcount(static_cast<std::uint64_t>(allowed));
  }
#else
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return std::max(1, CPU_COUNT(&allowed));
#endif
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace

int WorkerThreads() {
  static const int cores = Cores();
  const int chosen = chosenThreads.load();
  return chosen > 0 ? chosen : cores;
}

void SetWorkerThreads(int count) { chosenThreads.store(std::max(0, count)); }

void RunOnWorkers(int64_t threads, const std::function<void()>& worker) {
  static WorkerPool pool;
  if (inLoop || threads <= 1) {
    worker();
    return;
  }
  pool.Run(threads, worker);
}

}  // namespace vantrel
