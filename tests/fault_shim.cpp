// A fault-injection shim for vantrel-batch, loaded with LD_PRELOAD by
// tests/test_robustness.cpp. It watches the system calls of the output file's
// handling that concern files under one folder and, as its environment says,
// fails one of them (or that one and every later one) with an error code,
// kills the process there, or delays it. Without VANTREL_FAULT_DIR it only
// passes every call through.
//
//   VANTREL_FAULT_DIR    the folder whose files are watched (a prefix of the path)
//   VANTREL_FAULT_CALL   which call: openat, pread, pwrite, fsync, ftruncate,
//                        close, unlink, linkat, read, write, any
//   VANTREL_FAULT_SKIP   how many matching calls pass before the first fault (0)
//   VANTREL_FAULT_MODE   once | always (fail that call and every later one) |
//                        kill (SIGKILL before that call) | delay (sleep before
//                        every matching call from there on) | count
//   VANTREL_FAULT_ERRNO  the error code (EIO when absent)
//   VANTREL_FAULT_DELAY_MS  the delay in milliseconds (delay mode)
//   VANTREL_FAULT_COUNT_FILE  where count mode writes the number of matching calls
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

struct Config {
  bool loaded = false;
  const char* dir = nullptr;
  const char* call = "";
  long skip = 0;
  const char* mode = "once";
  int code = EIO;
  long delayMs = 0;
  const char* countFile = nullptr;
  long seen = 0;
  bool fired = false;
};

Config config;

void Load() {
  if (config.loaded) return;
  config.loaded = true;
  config.dir = std::getenv("VANTREL_FAULT_DIR");
  if (const char* v = std::getenv("VANTREL_FAULT_CALL")) config.call = v;
  if (const char* v = std::getenv("VANTREL_FAULT_SKIP")) config.skip = std::atol(v);
  if (const char* v = std::getenv("VANTREL_FAULT_MODE")) config.mode = v;
  if (const char* v = std::getenv("VANTREL_FAULT_ERRNO")) config.code = std::atoi(v);
  if (const char* v = std::getenv("VANTREL_FAULT_DELAY_MS")) config.delayMs = std::atol(v);
  config.countFile = std::getenv("VANTREL_FAULT_COUNT_FILE");
}

bool Under(const char* path) {
  return path != nullptr && config.dir != nullptr && std::strncmp(path, config.dir, std::strlen(config.dir)) == 0;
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

// Whether this call is to fail (errno set); may also kill or delay.
bool Fault(const char* name, bool concerned) {
  Load();
  if (!concerned || !(Same(config.call, name) || Same(config.call, "any"))) return false;
  const long index = config.seen++;
  if (Same(config.mode, "count")) return false;
  if (index < config.skip) return false;
  if (Same(config.mode, "kill")) ::kill(::getpid(), SIGKILL);
  if (Same(config.mode, "delay")) {
    const timespec pause{config.delayMs / 1000, (config.delayMs % 1000) * 1000000};
    ::nanosleep(&pause, nullptr);
    return false;
  }
  if (Same(config.mode, "once") && config.fired) return false;
  config.fired = true;
  errno = config.code;
  return true;
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

struct CountWriter {
  ~CountWriter() {
    if (config.countFile == nullptr || !Same(config.mode, "count")) return;
    if (FILE* out = std::fopen(config.countFile, "w")) {
      std::fprintf(out, "%ld\n", config.seen);
      std::fclose(out);
    }
  }
} countWriter;

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  if (Fault("openat", Under(path))) return -1;
  return Next<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  if (Fault("openat", Under(path))) return -1;
  return Next<int (*)(const char*, int, ...)>("open64")(path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  if (Fault("openat", Under(path))) return -1;
  return Next<int (*)(int, const char*, int, ...)>("openat")(dirfd, path, flags, mode);
}

ssize_t pread(int fd, void* into, size_t size, off_t offset) {
  if (Fault("pread", FdUnder(fd))) return -1;
  return Next<ssize_t (*)(int, void*, size_t, off_t)>("pread")(fd, into, size, offset);
}
ssize_t pread64(int fd, void* into, size_t size, off_t offset) { return pread(fd, into, size, offset); }

ssize_t pwrite(int fd, const void* from, size_t size, off_t offset) {
  if (Fault("pwrite", FdUnder(fd))) return -1;
  return Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite")(fd, from, size, offset);
}
ssize_t pwrite64(int fd, const void* from, size_t size, off_t offset) {
  return pwrite(fd, from, size, offset);
}

ssize_t read(int fd, void* into, size_t size) {
  if (Fault("read", FdUnder(fd))) return -1;
  return Next<ssize_t (*)(int, void*, size_t)>("read")(fd, into, size);
}

ssize_t write(int fd, const void* from, size_t size) {
  if (Fault("write", FdUnder(fd))) return -1;
  return Next<ssize_t (*)(int, const void*, size_t)>("write")(fd, from, size);
}

int fsync(int fd) {
  if (Fault("fsync", FdUnder(fd))) return -1;
  return Next<int (*)(int)>("fsync")(fd);
}

int ftruncate(int fd, off_t length) {
  if (Fault("ftruncate", FdUnder(fd))) return -1;
  return Next<int (*)(int, off_t)>("ftruncate")(fd, length);
}
int ftruncate64(int fd, off_t length) { return ftruncate(fd, length); }

int close(int fd) {
  const bool fail = Fault("close", FdUnder(fd));
  const int result = Next<int (*)(int)>("close")(fd);
  if (fail) {
    errno = config.code;
    return -1;
  }
  return result;
}

int unlink(const char* path) {
  if (Fault("unlink", Under(path))) return -1;
  return Next<int (*)(const char*)>("unlink")(path);
}

int rename(const char* from, const char* to) {
  if (Fault("rename", Under(to))) return -1;
  return Next<int (*)(const char*, const char*)>("rename")(from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  if (Fault("linkat", Under(to))) return -1;
  return Next<int (*)(int, const char*, int, const char*, int)>("linkat")(fromDir, from, toDir, to, flags);
}

}  // extern "C"
