// The format rule and the one read of a table file: a file is opened and
// read once, its first bytes telling the format and then going to the
// reader of that format with the rest; standard input is taken whole first.
#include "input/TableReader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "base/Errors.h"
#include "base/FileDescriptor.h"
#include "base/Sha256.h"
#include "base/Shown.h"
#include "base/TextMarks.h"
#include "input/DelimitedFile.h"
#include "input/InputFile.h"

namespace vantrel {

const char* const kFormatRule =
    "A file is read as native when, after an optional UTF-8 byte-order mark, it is\n"
    "empty or begins with a digit, \"+\", \"-\", \".\", \"$\", an \"x\" or \"X\" followed by a\n"
    "hexadecimal digit, a space or a control character other than a tab, as every\n"
    "native header does. Any other file is read as a delimited table: its header row\n"
    "begins with a name, a quote, a comma, a semicolon or a tab (an empty first\n"
    "cell), as R's write.csv and write.table and spreadsheets' CSV exports write it.\n";

namespace {

constexpr std::size_t kDetectionBytes = kByteOrderMark.size() + 2;

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Appends what remains to be read from fd, up to limit bytes in all; name
// is the input's, for a read error.
void ReadInto(int fd, std::string& bytes, std::size_t limit, const std::string& name) {
  char block[1 << 16];
  while (bytes.size() < limit) {
    const ssize_t got = ReadSome(fd, block, std::min(sizeof block, limit - bytes.size()));
    if (got < 0) throw EInputReadError(CannotText("read the input file", name, errno));
    if (got == 0) return;
    bytes.append(block, static_cast<std::size_t>(got));
  }
}

// A native table with the rarefaction size asked for, if any, in place of
// its header's, which a notice states.
InputTable Overridden(InputTable table, const std::string& name, const ReadOptions& options) {
  if (options.rarefactionSize && *options.rarefactionSize != table.RarefactionSize) {
    table.Notices.push_back(name + ": rarefaction size " + std::to_string(*options.rarefactionSize) +
                            " as asked, in place of the file's " + std::to_string(table.RarefactionSize));
    table.RarefactionSize = *options.rarefactionSize;
  }
  return table;
}

InputTable ReadBytes(std::string_view bytes, const std::string& name, const ReadOptions& options) {
  const TableFormat format =
      options.format == TableFormat::Detect ? DetectFormat(bytes) : options.format;
  return format == TableFormat::Native ? Overridden(ReadInputBytes(bytes, name), name, options)
                                       : ReadDelimitedBytes(bytes, name, options);
}

}  // namespace

TableFormat DetectFormat(std::string_view start) {
  if (start.starts_with(kByteOrderMark)) start.remove_prefix(kByteOrderMark.size());
  if (start.empty()) return TableFormat::Native;
  const unsigned char first = static_cast<unsigned char>(start[0]);
  if (first == '\t') return TableFormat::Delimited;
  if (first <= ' ' || (first >= '0' && first <= '9') || first == '+' || first == '-' ||
      first == '.' || first == '$') {
    return TableFormat::Native;
  }
  if ((first == 'x' || first == 'X') && start.size() > 1 && IsHexDigit(start[1])) {
    return TableFormat::Native;
  }
  return TableFormat::Delimited;
}

std::string InputName(const std::string& path) { return path == "-" ? "(standard input)" : path; }

InputTable ReadTable(const std::string& path, const ReadOptions& options) {
  if (path == "-") {
    std::string bytes;
    ReadInto(STDIN_FILENO, bytes, std::string::npos, InputName(path));
    InputTable table = ReadBytes(bytes, InputName(path), options);
    table.InputSha256 = Sha256Hex(bytes);
    return table;
  }
  FileDescriptor file(OpenToRead(path));
  if (!file.IsOpen()) throw EFichierEntreeEronne();
  struct stat info;
  if (::fstat(file.Get(), &info) != 0 || S_ISDIR(info.st_mode)) throw EFichierEntreeEronne();
  // The file is read once (a pipe could not be read again): the bytes that
  // tell the format are the native reader's first block.
  std::string bytes;
  if (options.format != TableFormat::Native) ReadInto(file.Get(), bytes, kDetectionBytes, path);
  const TableFormat format = options.format == TableFormat::Detect ? DetectFormat(bytes) : options.format;
  if (format == TableFormat::Native) return Overridden(ReadInputRest(std::move(file), bytes, path), path, options);
  ReadInto(file.Get(), bytes, std::string::npos, path);
  InputTable table = ReadDelimitedBytes(bytes, path, options);
  table.InputSha256 = Sha256Hex(bytes);
  return table;
}

}  // namespace vantrel
