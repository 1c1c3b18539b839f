#include "analysis/Parallel.h"

namespace vantrel {
namespace {
std::atomic<int> chosenThreads{0};
}

int WorkerThreads() {
  const int chosen = chosenThreads.load();
  if (chosen > 0) return chosen;
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void SetWorkerThreads(int count) { chosenThreads.store(std::max(0, count)); }

}  // namespace vantrel
