// Shared fixtures of the window's Qt tests: files written and read whole,
// and modal dialogs answered as a user would.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QtTest>

inline void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

inline QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Answers the modal dialog or box that the next statement opens, as a user
// would. Anything else that comes up modal is closed and fails the test.
template <typename Dialog, typename Answer>
 void AnswerNextModal(Answer answer) {
  QTimer::singleShot(0, [answer] {
    QWidget* modal = QApplication::activeModalWidget();
    auto* dialog = qobject_cast<Dialog*>(modal);
    if (QTest::qVerify(dialog != nullptr, "the expected modal dialog", "", __FILE__, __LINE__)) {
      answer(*dialog);
    } else if (modal) {
      modal->close();
    }
  });
}

