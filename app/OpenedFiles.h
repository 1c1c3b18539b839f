// The files named on the command line of the window program, as a file
// manager names the data file that the user opens with Vantrel. They are
// handed to the window as a drop of those files, so they follow the drop's
// rules exactly: one file is the input file, two the input then the output
// file, anything else (a folder, more than two files) changes nothing.
#pragma once

#include <QStringList>
#include <QWidget>

namespace vantrel {

// Relative paths are taken from the current folder; no paths, no drop.
void OpenFiles(QWidget& window, const QStringList& paths);

}  // namespace vantrel
