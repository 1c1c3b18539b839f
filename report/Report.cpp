#include "report/Report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "base/Arithmetic.h"
#include "base/Errors.h"
#include "report/TextFields.h"

namespace vantrel {
namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr char kEndOfText = 26;
constexpr off_t kEndOfTextWindow = 128;

// Appends each part in turn.
template <typename... Parts>
void Append(std::string& text, const Parts&... parts) {
  (text.append(parts), ...);
}

std::string PopulationLine(const Results& results, int32_t p) {
  std::string line;
  Append(line, " ", IntegerField(p, 2), "  ", RealField(results.N[p], 3, 0), "  ",
         RealField(results.NAll[p], 3, 0), "   ", RealField(results.Hk[p], 1, 3), "   ",
         RealField(SquareRoot(results.VarHk[p]), 1, 3), "   ",
         RealField(Extended{results.Pb[p]} - 1, 2, 3), "  ", RealField(results.DHs[p], 1, 3),
         "  ", RealField(results.DHt[p], 1, 3), "  ", RealField(results.DGst[p], 1, 3));
  // Two spaces before a positive value, one before zero or a negative value.
  for (double value : {results.Ct[p], results.Cs[p], results.Cd[p], results.Crt[p], results.Crs[p], results.Crd[p]}) {
    Append(line, value > 0 ? "  " : " ", RealField(value, 1, 3));
  }
  Append(line, kLineEnd);
  return line;
}

[[noreturn]] void RaiseInOut(const std::string& what, const std::string& path, int code) {
  throw EInOutError(what + " '" + path + "': " + std::strerror(code), code);
}

// Writes all of text, at offset or, without one, at the current position,
// retrying short writes.
bool WriteAll(int fd, const std::string& text, std::optional<off_t> offset) {
  std::size_t done = 0;
  while (done < text.size()) {
    const char* from = text.data() + done;
    const std::size_t left = text.size() - done;
    const ssize_t wrote = offset ? ::pwrite(fd, from, left, *offset + static_cast<off_t>(done))
                                 : ::write(fd, from, left);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      if (wrote == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace

std::string ReportText(const Results& results) {
  const int32_t n = results.RarefactionSize;
  std::string text;
  Append(text, "\t    RESULTS OF THE ANALYSIS OF DIVERSITY\r", kLineEnd);
  Append(text, kLineEnd);
  Append(text, "  Nb all= ", IntegerField(results.NbAll, 2), "  Nb Pop= ", IntegerField(results.NbPop, 3),
         kLineEnd);
  Append(text, "  Mean= ", RealField(results.MeanN, 3, 2), "  Harmonic mean= ",
         RealField(results.HarmonicN, 3, 2), kLineEnd);
  Append(text, "     Total", kLineEnd);
  Append(text, " hS    =  ", RealField(results.hS, 1, 4), "  hT     =  ", RealField(results.hT, 1, 4),
         "  Gst    =  ", RealField(results.Gst, 1, 4), kLineEnd);
  Append(text, " RS[", IntegerField(n, 2), "]=  ", RealField(results.RS, 1, 4), "  RT[",
         IntegerField(n, 2), "] =  ", RealField(results.Pbt, 1, 4), "  RST[", IntegerField(n, 2),
         "]=  ", RealField(results.RST, 1, 4), kLineEnd);
  Append(text, kLineEnd);
  Append(text, "Results per population", kLineEnd);
  Append(text, "Rarefaction to:", IntegerField(n, 3), kLineEnd);
  Append(text, " Pop   N  NAll    Hk     seHk Pb[", IntegerField(n, 3),
         "]-1 DHs    DHt    DGst   Ct     Cs     Cd     Crt    Crs    Crd", kLineEnd);
  for (int32_t p = 1; p <= results.NbPop; ++p) text += PopulationLine(results, p);
  return text;
}

void AppendToFile(const std::string& path, const std::string& text) {
  bool created = false;
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    created = fd >= 0;
  }
  if (fd < 0) RaiseInOut("Cannot open the output file", path, errno);

  struct stat info;
  if (::fstat(fd, &info) != 0) {
    const int code = errno;
    ::close(fd);
    RaiseInOut("Cannot open the output file", path, code);
  }
  if (!S_ISREG(info.st_mode)) {
    // A device or a pipe: plain appending, nothing to cut or restore.
    const bool wrote = WriteAll(fd, text, std::nullopt);
    const int code = errno;
    if (::close(fd) != 0 && wrote) RaiseInOut("Cannot close the output file", path, errno);
    if (!wrote) RaiseInOut("Cannot write the output file", path, code);
    return;
  }

  // The report starts at the first end-of-text mark among the last 128 bytes,
  // or at the end. The bytes it replaces are kept to be put back on failure.
  const off_t size = info.st_size;
  const off_t windowStart = std::max<off_t>(0, size - kEndOfTextWindow);
  std::string replaced(static_cast<std::size_t>(size - windowStart), '\0');
  off_t start = size;
  if (!replaced.empty() &&
      ::pread(fd, replaced.data(), replaced.size(), windowStart) == static_cast<ssize_t>(replaced.size())) {
    const std::size_t mark = replaced.find(kEndOfText);
    if (mark != std::string::npos) {
      start = windowStart + static_cast<off_t>(mark);
      replaced.erase(0, mark);
    } else {
      replaced.clear();
    }
  } else {
    replaced.clear();
  }

  const off_t end = start + static_cast<off_t>(text.size());
  const bool written = WriteAll(fd, text, start) && (end >= size || ::ftruncate(fd, end) == 0) &&
                       ::fsync(fd) == 0;
  const int code = errno;
  if (written) {
    if (::close(fd) != 0) RaiseInOut("Cannot close the output file", path, errno);
    return;
  }
  if (created) {
    ::close(fd);
    ::unlink(path.c_str());
  } else {
    // Put the file back as it was: the replaced tail, and the old length.
    (void)WriteAll(fd, replaced, start);
    (void)::ftruncate(fd, size);
    ::close(fd);
  }
  RaiseInOut("Cannot write the output file", path, code);
}

void WriteReport(const Results& results, const std::string& path) {
  AppendToFile(path, ReportText(results));
}

}  // namespace vantrel
