#include "report/Report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "analysis/Arithmetic.h"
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

std::string PopulationLine(const AnalysisData& data, int32_t p) {
  std::string line;
  Append(line, " ", IntegerField(p, 2), "  ", RealField(data.N[p], 3, 0), "  ",
         RealField(data.NAll[p], 3, 0), "   ", RealField(data.Hk[p], 1, 3), "   ",
         RealField(SquareRoot(data.VarHk[p]), 1, 3), "   ",
         RealField(Extended{data.Pb[p]} - 1, 2, 3), "  ", RealField(data.DHs[p], 1, 3),
         "  ", RealField(data.DHt[p], 1, 3), "  ", RealField(data.DGst[p], 1, 3));
  // Two spaces before a positive value, one before zero or a negative value.
  for (double value : {data.Ct[p], data.Cs[p], data.Cd[p], data.Crt[p], data.Crs[p], data.Crd[p]}) {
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

std::string ReportText(const AnalysisData& data) {
  const int32_t n = data.RarefactionSize;
  std::string text;
  Append(text, "\t    RESULTS OF THE ANALYSIS OF DIVERSITY\r", kLineEnd);
  Append(text, kLineEnd);
  Append(text, "  Nb all= ", IntegerField(data.NbAll, 2), "  Nb Pop= ", IntegerField(data.NbPop, 3),
         kLineEnd);
  Append(text, "  Mean= ", RealField(data.MeanN, 3, 2), "  Harmonic mean= ",
         RealField(data.HarmonicN, 3, 2), kLineEnd);
  Append(text, "     Total", kLineEnd);
  Append(text, " hS    =  ", RealField(data.hS, 1, 4), "  hT     =  ", RealField(data.hT, 1, 4),
         "  Gst    =  ", RealField(data.Gst, 1, 4), kLineEnd);
  Append(text, " RS[", IntegerField(n, 2), "]=  ", RealField(data.RS, 1, 4), "  RT[",
         IntegerField(n, 2), "] =  ", RealField(data.Pbt, 1, 4), "  RST[", IntegerField(n, 2),
         "]=  ", RealField(data.RST, 1, 4), kLineEnd);
  Append(text, kLineEnd);
  Append(text, "Results per population", kLineEnd);
  Append(text, "Rarefaction to:", IntegerField(n, 3), kLineEnd);
  Append(text, " Pop   N  NAll    Hk     seHk Pb[", IntegerField(n, 3),
         "]-1 DHs    DHt    DGst   Ct     Cs     Cd     Crt    Crs    Crd", kLineEnd);
  for (int32_t p = 1; p <= data.NbPop; ++p) text += PopulationLine(data, p);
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

void WriteReport(const AnalysisData& data, const std::string& path, StatusText& status) {
  AppendToFile(path, ReportText(data));
  status.AddStatusLine("Analysis Complete");
}

}  // namespace vantrel
