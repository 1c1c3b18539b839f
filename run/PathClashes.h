// The check that no two files of a run are one: the input and every file
// that an output writes, compared by what they are on the disk, before
// anything is read or written.
#pragma once

#include "run/RunRequest.h"

namespace vantrel {

// Raises EPathClash naming both uses of the first file that the request
// names twice (by another name too: a hard link, a symbolic link, "./").
// The one exception: an output that appends (the report) may go to the end
// of the input file, after the data that the reader uses.
// An existing file is known by its device and inode, a file still to be made
// by the absolute path of its folder and its name. Terminals, pipes and
// devices are left out: what is written to them replaces nothing stored (so
// "-" as the input and "/dev/stdout" as the report go together). The name of
// a file written whole that is a symbolic link to a missing file raises
// EInOutError (the report, written first, refuses such a link itself).
void CheckPathClashes(const RunRequest& request);

}  // namespace vantrel
