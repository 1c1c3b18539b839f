// Writing files whole or not at all: each file's text goes to a temporary
// file beside it, which is synced and then renamed over the file's name, so a
// reader sees either the old file or the complete new one, never a part.
// Several files are written together: every temporary is complete before the
// first rename. Limits: the folder is not synced after the renames; a rename
// that fails after an earlier one succeeded leaves the earlier file new (both
// are renames within one folder, which fail only when the folder itself
// changes under the run). On Windows the temporary file is flushed and
// moved over the file's name by MoveFileExW (MOVEFILE_REPLACE_EXISTING |
// MOVEFILE_WRITE_THROUGH); the file then takes the folder's permissions.
#pragma once

#include <string>
#include <vector>

namespace vantrel {

struct FileText {
  std::string path;
  std::string text;
};

// Writes every file whole. An existing file keeps its permissions and is
// replaced; a symbolic link is followed and its target replaced (a link to a
// missing file is refused). A name that
// stands for anything but a regular file (a folder, a device, a FIFO) is
// refused. On any failure every temporary file is removed, no file has been
// changed, and EInOutError is raised naming the file and the cause.
void WriteFilesWhole(const std::vector<FileText>& files);

}  // namespace vantrel
