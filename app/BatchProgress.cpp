#include "BatchProgress.h"

#include <csignal>
#include <cstdio>

#include "base/Errors.h"

namespace vantrel {
namespace {

volatile std::sig_atomic_t interrupted = 0;
struct sigaction previousHandler;

extern "C" void NoteInterrupt(int) { interrupted = 1; }

}  // namespace

BatchProgress::BatchProgress(std::ostream* terminal, int32_t total)
    : terminal_(terminal), total_(total), start_(std::chrono::steady_clock::now()),
      lastShown_(start_) {
  interrupted = 0;
  struct sigaction handler {};
  handler.sa_handler = NoteInterrupt;
  sigemptyset(&handler.sa_mask);
  sigaction(SIGINT, &handler, &previousHandler);
}

BatchProgress::~BatchProgress() {
  sigaction(SIGINT, &previousHandler, nullptr);
  if (shown_) *terminal_ << '\n' << std::flush;
}

void BatchProgress::operator()(int32_t done) {
  if (interrupted) throw EInterrupted();
  if (!terminal_) return;
  const auto now = std::chrono::steady_clock::now();
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  if (elapsed < 1 || (now - lastShown_ < std::chrono::milliseconds(200) && done < total_)) return;
  lastShown_ = now;
  shown_ = true;
  const double rate = done / elapsed;
  char line[160];
  std::snprintf(line, sizeof line, "\rbootstrap: %d of %d replicates, %.1f a second, about %.0f s left ",
                done, total_, rate, (total_ - done) / rate);
  *terminal_ << line << std::flush;
}

}  // namespace vantrel
