// The files named on the window program's command line, dropped on the window.
#include "app/OpenedFiles.h"

#include <QApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace vantrel {

void OpenFiles(QWidget& window, const QStringList& paths) {
  if (paths.isEmpty()) return;
  QList<QUrl> urls;
  for (const QString& path : paths) urls.append(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
  QMimeData data;
  data.setUrls(urls);
  // The toolkit delivers a drop only to the component that took the drag's
  // entry, as a real drag does.
  QDragEnterEvent enter(QPoint(), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &enter);
  QDropEvent drop(QPointF(), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &drop);
}

}  // namespace vantrel
