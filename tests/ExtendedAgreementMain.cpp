// vantrel-extended-agreement COUNT [SEED]: the software extended type against
// the x87 hardware on COUNT random cases (see ExtendedAgreement.h), on every
// core; prints what it found and exits 1 on any disagreement.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "ExtendedAgreement.h"

// Splits the cases over one independent run per thread, then adds up the runs' counts. Wrong usage
// exits with 2, which keeps it apart from a disagreement.
int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: vantrel-extended-agreement COUNT [SEED]\n");
    return 2;
  }
  const uint64_t count = std::strtoull(argv[1], nullptr, 10);
  const uint64_t seed = argc == 3 ? std::strtoull(argv[2], nullptr, 10) : 1;
  // hardware_concurrency may return 0 when the count is unknown; at least one thread is needed for
  // the divisions below.
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<vantrel::testing::ExtendedAgreement> runs;
  // Each run gets its own seed: seed 1 on four threads gives 1000003 to 1000006. The cases drawn
  // therefore depend on the thread count too.
  for (unsigned t = 0; t < threads; ++t) runs.emplace_back(seed * 1000003 + t);
  {
    // The jthreads join at the end of this block, so the results are complete before they are
    // summed.
    std::vector<std::jthread> workers;
    for (unsigned t = 0; t < threads; ++t) {
      // The first threads take the remainder: 10 cases on 4 threads make 3, 3, 2 and 2. Each
      // worker touches only its own element, so no lock is needed.
      workers.emplace_back([&, t] { runs[t].Run(count / threads + (t < count % threads ? 1 : 0)); });
    }
  }
  vantrel::testing::Agreement total;
  for (const auto& run : runs) {
    const vantrel::testing::Agreement& part = run.Result();
    total.cases += part.cases;
    total.results += part.results;
    total.subnormals += part.subnormals;
    total.infinities += part.infinities;
    total.cancelledToZero += part.cancelledToZero;
    total.subnormalDoubles += part.subnormalDoubles;
    total.disagreeing += part.disagreeing;
    for (const std::string& text : part.disagreements) std::printf("%s\n", text.c_str());
  }
  std::printf("%" PRIu64 " cases, %" PRIu64 " results compared, %" PRIu64 " disagreeing; among them %" PRIu64
              " subnormal and %" PRIu64 " infinite results, %" PRIu64 " sums cancelled to zero, %" PRIu64
              " subnormal doubles\n",
              total.cases, total.results, total.disagreeing, total.subnormals, total.infinities,
              total.cancelledToZero, total.subnormalDoubles);
  return total.disagreeing == 0 ? 0 : 1;
}
