// A fault-injection shim for vantrel-batch, loaded with LD_PRELOAD by
// tests/test_robustness.cpp. It watches the system calls that concern files
// under one folder and, as its environment says, makes some of them fail with
// an error code, kills the process at one of them, or delays them. Without
// VANTREL_FAULT_DIR it passes every call through.
//
//   VANTREL_FAULT_DIR    the folder whose files are watched (the folder itself
//                        and every path inside it, named by the call or by
//                        the descriptor's link in /proc/self/fd)
//   VANTREL_FAULT        faults, separated by commas, each CALL:SKIP:MODE
//                        CALL  openat, pread, pwrite, fsync, ftruncate, close,
//                              unlink, rename, linkat, read, write, or any
//                        SKIP  how many calls of that kind pass first
//                        MODE  once: the next call fails;
//                              always: it and every later one fail;
//                              kill: SIGKILL before it;
//                              interrupt: SIGINT (Ctrl-C) before it, once;
//                              tear: a pwrite writes half its bytes, then SIGKILL;
//                              delay: every call from there on sleeps first
//   VANTREL_FAULT_ERRNO  the error code (EIO when absent)
//   VANTREL_FAULT_DELAY_MS  the delay in milliseconds
//   VANTREL_FAULT_COUNT  a kind of call (or any) whose calls are counted and
//                        written, at exit, to VANTREL_FAULT_COUNT_FILE
//
// A close that "fails" still releases the descriptor, as Linux does.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

struct Rule {
  char call[16] = "";
  long skip = 0;
  char mode[16] = "";
  long seen = 0;
  bool fired = false;
};

struct Config {
  bool loaded = false;
  const char* dir = nullptr;
  Rule rules[4];
  int ruleCount = 0;
  int code = EIO;
  long delayMs = 0;
  const char* countCall = nullptr;
  const char* countFile = nullptr;
  long counted = 0;
};

Config config;

void Load() {
  if (config.loaded) return;
  config.loaded = true;
  config.dir = std::getenv("VANTREL_FAULT_DIR");
  if (const char* list = std::getenv("VANTREL_FAULT")) {
    const char* at = list;
    while (*at != '\0' && config.ruleCount < 4) {
      Rule& rule = config.rules[config.ruleCount++];
      std::sscanf(at, "%15[^:]:%ld:%15[^,]", rule.call, &rule.skip, rule.mode);
      const char* comma = std::strchr(at, ',');
      if (comma == nullptr) break;
      at = comma + 1;
    }
  }
  if (const char* v = std::getenv("VANTREL_FAULT_ERRNO")) config.code = std::atoi(v);
  if (const char* v = std::getenv("VANTREL_FAULT_DELAY_MS")) config.delayMs = std::atol(v);
  config.countCall = std::getenv("VANTREL_FAULT_COUNT");
  config.countFile = std::getenv("VANTREL_FAULT_COUNT_FILE");
}

// The folder itself or a path inside it.
bool Under(const char* path) {
  if (path == nullptr || config.dir == nullptr) return false;
  const std::size_t length = std::strlen(config.dir);
  return std::strncmp(path, config.dir, length) == 0 && (path[length] == '\0' || path[length] == '/');
}

bool FdUnder(int fd) {
  if (config.dir == nullptr || fd < 0) return false;
  char link[64], target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  return Under(target);
}

bool Same(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

bool Matches(const char* wanted, const char* name) { return Same(wanted, name) || Same(wanted, "any"); }

enum class Action { Pass, Fail, Tear };

// What to do with this call (errno set for a failure); may kill or delay.
Action Fault(const char* name, bool concerned) {
  Load();
  if (!concerned) return Action::Pass;
  if (config.countCall != nullptr && Matches(config.countCall, name)) ++config.counted;
  Action action = Action::Pass;
  for (int i = 0; i < config.ruleCount; ++i) {
    Rule& rule = config.rules[i];
    if (!Matches(rule.call, name)) continue;
    const long index = rule.seen++;
    if (index < rule.skip) continue;
    if (Same(rule.mode, "kill") && index == rule.skip) ::kill(::getpid(), SIGKILL);
    if (Same(rule.mode, "interrupt") && index == rule.skip) ::kill(::getpid(), SIGINT);
    if (Same(rule.mode, "tear") && index == rule.skip) return Action::Tear;
    if (Same(rule.mode, "delay")) {
      const timespec pause{config.delayMs / 1000, (config.delayMs % 1000) * 1000000};
      ::nanosleep(&pause, nullptr);
      continue;
    }
    if (Same(rule.mode, "once") && rule.fired) continue;
    if (Same(rule.mode, "once") || Same(rule.mode, "always")) {
      rule.fired = true;
      action = Action::Fail;
    }
  }
  if (action == Action::Fail) errno = config.code;
  return action;
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

struct CountWriter {
  ~CountWriter() {
    if (config.countFile == nullptr || config.countCall == nullptr) return;
    if (FILE* out = std::fopen(config.countFile, "w")) {
      std::fprintf(out, "%ld\n", config.counted);
      std::fclose(out);
    }
  }
} countWriter;

}  // namespace

extern "C" {

// The mode of an open that may create a file: the variadic argument is
// there only then.
#define VANTREL_OPEN_MODE(flags)                            \
  mode_t mode = 0;                                          \
  if ((flags) & (O_CREAT | O_TMPFILE)) {                    \
    va_list args;                                           \
    va_start(args, flags);                                  \
    mode = static_cast<mode_t>(va_arg(args, int));          \
    va_end(args);                                           \
  }

int open(const char* path, int flags, ...) {
  VANTREL_OPEN_MODE(flags);
  if (Fault("openat", Under(path)) == Action::Fail) return -1;
  return Next<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  VANTREL_OPEN_MODE(flags);
  if (Fault("openat", Under(path)) == Action::Fail) return -1;
  return Next<int (*)(const char*, int, ...)>("open64")(path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  VANTREL_OPEN_MODE(flags);
  if (Fault("openat", Under(path)) == Action::Fail) return -1;
  return Next<int (*)(int, const char*, int, ...)>("openat")(dirfd, path, flags, mode);
}

ssize_t pread(int fd, void* into, size_t size, off_t offset) {
  if (Fault("pread", FdUnder(fd)) == Action::Fail) return -1;
  return Next<ssize_t (*)(int, void*, size_t, off_t)>("pread")(fd, into, size, offset);
}
ssize_t pread64(int fd, void* into, size_t size, off_t offset) { return pread(fd, into, size, offset); }

ssize_t pwrite(int fd, const void* from, size_t size, off_t offset) {
  const Action action = Fault("pwrite", FdUnder(fd));
  if (action == Action::Fail) return -1;
  if (action == Action::Tear) {
    Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite")(fd, from, size / 2, offset);
    ::kill(::getpid(), SIGKILL);
  }
  return Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite")(fd, from, size, offset);
}
ssize_t pwrite64(int fd, const void* from, size_t size, off_t offset) {
  return pwrite(fd, from, size, offset);
}

ssize_t read(int fd, void* into, size_t size) {
  if (Fault("read", FdUnder(fd)) == Action::Fail) return -1;
  return Next<ssize_t (*)(int, void*, size_t)>("read")(fd, into, size);
}

ssize_t write(int fd, const void* from, size_t size) {
  if (Fault("write", FdUnder(fd)) == Action::Fail) return -1;
  return Next<ssize_t (*)(int, const void*, size_t)>("write")(fd, from, size);
}

int fsync(int fd) {
  if (Fault("fsync", FdUnder(fd)) == Action::Fail) return -1;
  return Next<int (*)(int)>("fsync")(fd);
}

int ftruncate(int fd, off_t length) {
  if (Fault("ftruncate", FdUnder(fd)) == Action::Fail) return -1;
  return Next<int (*)(int, off_t)>("ftruncate")(fd, length);
}
int ftruncate64(int fd, off_t length) { return ftruncate(fd, length); }

int close(int fd) {
  const bool fail = Fault("close", FdUnder(fd)) == Action::Fail;
  const int result = Next<int (*)(int)>("close")(fd);
  if (fail) {
    errno = config.code;
    return -1;
  }
  return result;
}

int unlink(const char* path) {
  if (Fault("unlink", Under(path)) == Action::Fail) return -1;
  return Next<int (*)(const char*)>("unlink")(path);
}

int rename(const char* from, const char* to) {
  if (Fault("rename", Under(to)) == Action::Fail) return -1;
  return Next<int (*)(const char*, const char*)>("rename")(from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  if (Fault("linkat", Under(to)) == Action::Fail) return -1;
  return Next<int (*)(int, const char*, int, const char*, int)>("linkat")(fromDir, from, toDir, to, flags);
}

}  // extern "C"
