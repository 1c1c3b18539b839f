// Tests of the main window, run offscreen: its components, its file choices,
// a full analysis driven through its buttons and every message of the run
// command, the wait cursor during a run and files dropped on the window. File
// dialogs and message boxes are mostly answered through the window's two
// seams, so nothing modal is shown; a few tests answer the real ones.
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "app/ApplicationTitle.h"
#include "app/UFPrincipale.h"
#include "WindowTestSupport.h"

namespace {

constexpr const char* kComplete = "3 3 2\r\n2 1 1\r\n0 3 1\r\n1 1 0\r\n";
constexpr const char* kAllZero = "3 3 2\r\n0 0 0\r\n0 0 0\r\n0 0 0\r\n";
constexpr const char* kOneEmptyPopulation = "3 3 2\r\n0 0 0\r\n2 1 1\r\n1 1 2\r\n";
constexpr const char* kTwoPopulations = "3 2 2\r\n1 1 1\r\n2 0 1\r\n";
constexpr const char* kMalformed = "3 3 2\r\n2 x 1\r\n0 3 1\r\n1 1 0\r\n";
constexpr const char* kEarlierOutput = "an earlier report\r\n";
constexpr const char* kFilesNotChosen =
    "You must select an input and an output file before run analysis.";

// The caption of the plain box and of the general failure report.
QString Title() {
  return QString::fromStdString(
      vantrel::ApplicationTitle(QCoreApplication::applicationFilePath().toStdString()));
}

// What the window showed in one message box.
struct ShownBox {
  QMessageBox::Icon icon;
  QString caption;
  QString text;
  QMessageBox::StandardButtons buttons;
};

// The application's override cursor: its shape, or "none".
QString OverrideCursorShape() {
  const QCursor* cursor = QGuiApplication::overrideCursor();
  if (!cursor) return "none";
  switch (cursor->shape()) {
    case Qt::WaitCursor: return "wait";
    case Qt::ArrowCursor: return "arrow";
    default: return QString::number(int(cursor->shape()));
  }
}

// The window with its dialogs answered by the test: each file dialog takes the
// next scripted answer (a path, or nothing for a cancel) and notes the name it
// offered; each message box is recorded and closed at once. Every call of the
// run command on the window is noted with the override cursor shown then.
class ScriptedWindow : public TFPrincipale {
 public:
  std::deque<std::optional<QString>> answers;
  bool failNextDialog = false;
  bool failNextBox = false;
  QStringList offered;
  std::vector<ShownBox> boxes;
  QStringList cursors;  // "what: cursor"

  void ClearStatusText() override {
    cursors.append("clear: " + OverrideCursorShape());
    TFPrincipale::ClearStatusText();
  }
  void AddStatusLine(const std::string& line) override {
    cursors.append(QString::fromStdString(line) + ": " + OverrideCursorShape());
    TFPrincipale::AddStatusLine(line);
  }

 protected:
  std::optional<QString> ExecFileDialog(QFileDialog& dialog) override {
    if (failNextDialog) throw std::bad_alloc();
    offered.append(dialog.selectedFiles().value(0));
    std::optional<QString> answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void ExecMessageBox(QMessageBox& box) override {
    cursors.append("box " + box.text() + ": " + OverrideCursorShape());
    if (failNextBox) {
      failNextBox = false;
      throw std::bad_alloc();
    }
    boxes.push_back({box.icon(), box.windowTitle(), box.text(), box.standardButtons()});
  }
};

// Chooses the files through the two buttons.
void ChooseFiles(ScriptedWindow& window, const std::optional<QString>& input,
                 const std::optional<QString>& output) {
  window.answers = {input, output};
  window.BitBtn1->click();
  window.BitBtn2->click();
}

// Presses a button of the window that opens a real file dialog, notes what
// the dialog offers (its folder and the text of its name field) and lets the
// user act on it through its own widgets. The act must close the dialog.
QStringList UseFileDialog(QPushButton& button, const std::function<void(QFileDialog&)>& act) {
  QStringList opened;
  AnswerNextModal<QFileDialog>([&opened, &act](QFileDialog& dialog) {
    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    if (!QTest::qVerify(name && dialog.findChild<QDialogButtonBox*>("buttonBox"),
                        "the toolkit's own dialog", "", __FILE__, __LINE__)) {
      dialog.reject();
      return;
    }
    opened = {dialog.directory().absolutePath(), name->text()};
    // The user types into the dialog, which has the keyboard.
    QApplication::setActiveWindow(&dialog);
    name->setFocus();
    act(dialog);
    if (dialog.isVisible()) {
      QTest::qVerify(false, "the dialog closed", "", __FILE__, __LINE__);
      dialog.reject();
    }
  });
  button.click();
  return opened;
}

// What a user does in a file dialog, with its name field and its buttons
// (UseFileDialog has checked that they are there).
QLineEdit& NameField(QFileDialog& dialog) { return *dialog.findChild<QLineEdit*>("fileNameEdit"); }
void TypeName(QFileDialog& dialog, const QString& text) {
  QLineEdit& name = NameField(dialog);
  QTest::keyClick(&name, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(&name, text);
}
void PressEnter(QFileDialog& dialog) { QTest::keyClick(&NameField(dialog), Qt::Key_Return); }
// Types a folder's path and presses Enter: the dialog shows that folder.
void Browse(QFileDialog& dialog, const QString& folder) {
  TypeName(dialog, folder);
  PressEnter(dialog);
  QTest::qCompare(dialog.directory().absolutePath(), folder, "browsed", "folder", __FILE__, __LINE__);
}
void PressCancel(QFileDialog& dialog) {
  auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox");
  QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
}

// A drag of URLs over the window, delivered as the toolkit delivers it: to the
// component under the pointer, or the first of its parents that takes drops.
struct Drag {
  QWidget* target;
  QPoint position;  // in the target
};
Drag DragOver(QWidget& window, QWidget& under) {
  const QPoint inWindow = under.mapTo(&window, under.rect().center());
  QWidget* target = window.childAt(inWindow);
  while (target && target != &window && !target->acceptDrops()) target = target->parentWidget();
  if (!target) target = &window;
  return {target, target->mapFrom(&window, inWindow)};
}

}  // namespace

class TestWindow : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    QVERIFY(folder_.isValid());
    input_ = folder_.filePath("input.txt");
    output_ = folder_.filePath("output.txt");
    QFile::remove(input_);
    WriteFile(output_, kEarlierOutput);
  }

  void title_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("installed") << "/usr/bin/vantrel" << "Vantrel";
    QTest::newRow("no folder") << "vantrel" << "Vantrel";
    QTest::newRow("mixed case") << "/opt/VANTREL" << "Vantrel";
    QTest::newRow("cut before the first point") << "/a.b/VanTrel.exe.old" << "Vantrel";
    QTest::newRow("digits and signs") << "./my-tool2.x" << "My-tool2";
  }
  void title() {
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(QString::fromStdString(vantrel::ApplicationTitle(path.toStdString())), title);
  }

  void components_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("geometry");  // labels: width of the original layout
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<int>("alignment");
    const int centre = Qt::AlignHCenter, left = Qt::AlignLeft;
    QTest::newRow("Label4") << "QLabel" << QRect(270, 8, 116, 13) << "Vantrel Version 1.02" << true << centre;
    QTest::newRow("Label6") << "QLabel" << QRect(252, 32, 76, 13) << "Vantrel project" << true << centre;
    QTest::newRow("Label5") << "QLabel" << QRect(172, 56, 236, 13)
                            << "ANALYSIS OF DIVERSITY FOR HAPLOID DATA" << false << centre;
    QTest::newRow("BitBtn1") << "QPushButton" << QRect(24, 112, 75, 25) << "Input File" << false << 0;
    QTest::newRow("LabelInput") << "QLabel" << QRect(112, 120, 73, 13) << "No file selected" << false << left;
    QTest::newRow("BitBtn2") << "QPushButton" << QRect(24, 152, 75, 25) << "Output File" << false << 0;
    QTest::newRow("LabelOUtput") << "QLabel" << QRect(112, 160, 73, 13) << "No file selected" << false << left;
    QTest::newRow("BitBtnAnalyse") << "QPushButton" << QRect(24, 192, 113, 25) << "Analysis of data" << false << 0;
    QTest::newRow("MemoRapport") << "QPlainTextEdit" << QRect(16, 240, 553, 399) << "" << false << 0;
  }
  void components() {
    QFETCH(QString, kind);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(bool, bold);
    QFETCH(int, alignment);
    ScriptedWindow window;
    auto* widget = window.findChild<QWidget*>(QTest::currentDataTag());
    QVERIFY(widget);
    QCOMPARE(widget->metaObject()->className(), kind);
    QCOMPARE(QFontInfo(widget->font()).family(), QString("Liberation Sans"));
    QCOMPARE(widget->font().pointSize(), 8);
    QCOMPARE(widget->font().bold(), bold);
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      QCOMPARE(label->text(), text);
      QCOMPARE(int(label->alignment() & Qt::AlignHorizontal_Mask), alignment);
      QCOMPARE(label->focusPolicy(), Qt::NoFocus);
      // Labels size themselves to their text from the corner the table gives;
      // the stand-in font keeps them within a few pixels of the original widths.
      QCOMPARE(label->pos(), geometry.topLeft());
      QCOMPARE(label->size(), label->sizeHint());
      QCOMPARE(label->height(), geometry.height());
      QVERIFY2(qAbs(label->width() - geometry.width()) <= 12, qPrintable(QString::number(label->width())));
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
      QCOMPARE(button->text(), text);
      QCOMPARE(button->geometry(), geometry);
      QVERIFY(button->icon().isNull());
    } else {
      QCOMPARE(widget->geometry(), geometry);
      QCOMPARE(window.MemoRapport->toPlainText(), text);
    }
  }

  void window() {
    ScriptedWindow window;
    QCOMPARE(window.objectName(), QString("FPrincipale"));
    QCOMPARE(window.windowTitle(), QString("Vantrel"));
    QCOMPARE(window.size(), QSize(590, 680));
    QCOMPARE(window.palette().color(QPalette::Window), window.palette().color(QPalette::Button));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QPoint screenCentre = window.screen()->availableGeometry().center();
    QCOMPARE(window.geometry().center(), screenCentre);
    QCOMPARE(window.frameGeometry().center().x(), screenCentre.x());
    // Resizable, and the components keep their places and sizes.
    QCOMPARE(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    std::vector<QRect> before;
    const QList<QWidget*> children = window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) before.push_back(child->geometry());
    for (const QSize size : {QSize(800, 760), QSize(300, 200)}) {
      window.resize(size);
      QCOMPARE(window.size(), size);
      for (qsizetype i = 0; i < children.size(); ++i) QCOMPARE(children[i]->geometry(), before[size_t(i)]);
    }
    // The dialogs belong to the window and are not shown in it.
    QVERIFY(!window.OpenDialogChoixFichier->isVisible());
    QVERIFY(!window.SaveDialog->isVisible());
  }

  void focusAndTabOrder() {
    ScriptedWindow window;
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(QApplication::focusWidget(), window.BitBtnAnalyse);
    const std::vector<QWidget*> order = {window.MemoRapport, window.BitBtn1, window.BitBtn2,
                                         window.BitBtnAnalyse};
    for (QWidget* next : order) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), next);
    }
    // Enter presses "Analysis of data".
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(window.boxes.size(), size_t(1));
    QCOMPARE(window.boxes[0].text, QString(kFilesNotChosen));
  }

  void statusText() {
    ScriptedWindow window;
    QPlainTextEdit& memo = *window.MemoRapport;
    QCOMPARE(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(memo.lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QVERIFY(!memo.isReadOnly());
    QTest::keyClicks(&memo, "typed");
    QCOMPARE(memo.toPlainText(), QString("typed"));
    window.ClearStatusText();
    QCOMPARE(memo.toPlainText(), QString());
    window.AddStatusLine("first");
    window.AddStatusLine("second");
    QCOMPARE(memo.toPlainText(), QString("first\nsecond"));
  }

  void fileDialogs() {
    ScriptedWindow window;
    QFileDialog& open = *window.OpenDialogChoixFichier;
    QFileDialog& save = *window.SaveDialog;
    QCOMPARE(open.acceptMode(), QFileDialog::AcceptOpen);
    QCOMPARE(save.acceptMode(), QFileDialog::AcceptSave);
    for (QFileDialog* dialog : {&open, &save}) {
      QCOMPARE(dialog->fileMode(), QFileDialog::AnyFile);
      QCOMPARE(dialog->defaultSuffix(), QString());
      QCOMPARE(dialog->nameFilters(), QFileDialog().nameFilters());
      QCOMPARE(dialog->directory(), QFileDialog().directory());
    }
    QVERIFY(!open.testOption(QFileDialog::DontConfirmOverwrite));
    QVERIFY(save.testOption(QFileDialog::DontConfirmOverwrite));

    // A name that does not exist is accepted; a cancel keeps it; the dialog
    // offers the last confirmed name again.
    const QString missing = folder_.filePath("not yet there.txt");
    window.answers = {missing, std::nullopt};
    window.BitBtn1->click();
    window.BitBtn1->click();
    QCOMPARE(window.InputFileName(), missing.toStdString());
    QCOMPARE(window.LabelInput->text(), missing);
    QCOMPARE(window.LabelInput->size(), window.LabelInput->sizeHint());
    QCOMPARE(window.LabelInput->pos(), QPoint(112, 120));
    QCOMPARE(window.offered.value(1), missing);

    // An existing output file is chosen without a question, and the same file
    // may be chosen in both dialogs.
    window.answers = {output_, std::nullopt, output_};
    window.BitBtn2->click();
    window.BitBtn2->click();
    window.BitBtn1->click();
    QCOMPARE(window.OutputFileName(), output_.toStdString());
    QCOMPARE(window.LabelOUtput->text(), output_);
    QCOMPARE(window.offered.value(3), output_);
    QCOMPARE(window.InputFileName(), output_.toStdString());
    QVERIFY(window.boxes.empty());
    QCOMPARE(ReadFile(output_), QByteArray(kEarlierOutput));
  }

  // The window's own dialogs and boxes, shown modally and answered as a user would.
  void realDialogsAndBoxes() {
    TFPrincipale window;
    const QString missing = folder_.filePath("not yet there.txt");
    // Types a name and confirms it. A question asked before the name is taken
    // is answered No and fails the test.
    const auto confirm = [](const QString& name) {
      return [name](QFileDialog& dialog) {
        dialog.selectFile(name);
        QTimer question;
        question.setSingleShot(true);
        QObject::connect(&question, &QTimer::timeout, [] {
          if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            QTest::qVerify(false, "no question", qPrintable(box->text()), __FILE__, __LINE__);
            box->reject();
          }
        });
        question.start(0);
        static_cast<QDialog&>(dialog).accept();  // as the dialog's own button does
        if (dialog.isVisible()) dialog.reject();
      };
    };
    AnswerNextModal<QFileDialog>(confirm(missing));
    window.BitBtn1->click();
    AnswerNextModal<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    window.BitBtn1->click();
    QCOMPARE(window.InputFileName(), missing.toStdString());
    // An existing output file: no question is asked (a question would be a
    // modal box where the save dialog is expected).
    AnswerNextModal<QFileDialog>(confirm(output_));
    window.BitBtn2->click();
    QCOMPARE(window.OutputFileName(), output_.toStdString());

    std::vector<ShownBox> boxes;
    const auto closeBox = [&boxes](QMessageBox& box) {
      QCOMPARE(box.windowModality(), Qt::ApplicationModal);
      boxes.push_back({box.icon(), box.windowTitle(), box.text(), box.standardButtons()});
      box.button(QMessageBox::Ok)->click();
    };
    AnswerNextModal<QMessageBox>(closeBox);
    window.BitBtnAnalyse->click();
    AnswerNextModal<QMessageBox>(closeBox);
    window.ShowPlainBox("out of range", "Tot");
    QCOMPARE(boxes.size(), size_t(2));
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes[0].text, QString("Input File do not exist."));
    QCOMPARE(boxes[1].icon, QMessageBox::NoIcon);
    QCOMPARE(boxes[1].caption, Title());
    for (const ShownBox& box : boxes) QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  }

  void failureInAFileChoice() {
    ScriptedWindow window;
    window.failNextDialog = true;
    window.BitBtn2->click();
    QCOMPARE(window.boxes.size(), size_t(1));
    QCOMPARE(window.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(window.boxes[0].caption, Title());
    QCOMPARE(window.boxes[0].text, QString(std::bad_alloc().what()));
    QCOMPARE(window.LabelOUtput->text(), QString("No file selected"));
  }

  void fullAnalysis() {
    WriteFile(input_, kComplete);
    const QString reference = folder_.filePath("reference.txt");
    WriteFile(reference, kEarlierOutput);
    for (int run = 0; run < 2; ++run) {
      QProcess batch;
      batch.setStandardOutputFile(QProcess::nullDevice());
      batch.start(VANTREL_BATCH, {input_, reference});
      QVERIFY(batch.waitForFinished());
      QCOMPARE(batch.exitCode(), 0);
    }

    ScriptedWindow window;
    ChooseFiles(window, input_, output_);
    window.MemoRapport->setPlainText("typed by the user");
    for (int run = 0; run < 2; ++run) {
      window.BitBtnAnalyse->click();
      QCOMPARE(window.MemoRapport->toPlainText(), QString("Analysis Complete"));
      QCOMPARE(window.MemoRapport->blockCount(), 1);
    }
    QVERIFY(window.boxes.empty());
    QVERIFY(ReadFile(output_).size() > 2 * qsizetype(strlen(kEarlierOutput)));
    QCOMPARE(ReadFile(output_), ReadFile(reference));
  }

  void messages_data() {
    QTest::addColumn<QByteArray>("input");  // null: the input file does not exist
    QTest::addColumn<bool>("chooseInput");
    QTest::addColumn<bool>("chooseOutput");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("status");
    const int error = QMessageBox::Critical, plain = QMessageBox::NoIcon;
    const QString kept = "typed by the user";
    QTest::newRow("no file chosen") << QByteArray(kComplete) << false << false << error << "Error"
                                    << kFilesNotChosen << kept;
    QTest::newRow("only the input chosen") << QByteArray(kComplete) << true << false << error << "Error"
                                           << kFilesNotChosen << kept;
    QTest::newRow("only the output chosen") << QByteArray(kComplete) << false << true << error << "Error"
                                            << kFilesNotChosen << kept;
    QTest::newRow("input missing") << QByteArray() << true << true << error << "Error"
                                   << "Input File do not exist." << kept;
    QTest::newRow("two populations") << QByteArray(kTwoPopulations) << true << true << error << "Error"
                                     << "The number of populations must be bigger than 2." << kept;
    QTest::newRow("malformed number") << QByteArray(kMalformed) << true << true << error << Title()
                                      << "{input}:2:3: Invalid numeric input: \"x\" is not a number" << kept;
    QTest::newRow("floating-point failure") << QByteArray(kOneEmptyPopulation) << true << true << error
                                            << Title() << "Invalid floating point operation" << "";
    QTest::newRow("out of range") << QByteArray(kAllZero) << true << true << plain << Title()
                                  << "out of range" << "PROBLEME";
  }
  void messages() {
    QFETCH(QByteArray, input);
    QFETCH(bool, chooseInput);
    QFETCH(bool, chooseOutput);
    QFETCH(int, icon);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QFETCH(QString, status);
    if (!input.isNull()) WriteFile(input_, input);
    ScriptedWindow window;
    ChooseFiles(window, chooseInput ? std::optional(input_) : std::nullopt,
                chooseOutput ? std::optional(output_) : std::nullopt);
    window.MemoRapport->setPlainText("typed by the user");
    window.BitBtnAnalyse->click();
    QCOMPARE(window.boxes.size(), size_t(1));
    QCOMPARE(int(window.boxes[0].icon), icon);
    QCOMPARE(window.boxes[0].caption, caption);
    QCOMPARE(window.boxes[0].text, text.replace("{input}", input_));
    QCOMPARE(window.boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(window.MemoRapport->toPlainText(), status);
    QCOMPARE(ReadFile(output_), QByteArray(kEarlierOutput));
    QCoreApplication::removePostedEvents(qApp, QEvent::MetaCall);  // the quit after "out of range"
  }

  // The loop ends only when the window asks for it: a window that does not
  // would keep it running until ctest's timeout.
  void outOfRangeEndsTheEventLoop() {
    WriteFile(input_, kAllZero);
    ScriptedWindow window;
    ChooseFiles(window, input_, output_);
    window.show();
    bool clickReturned = false;
    QTimer::singleShot(0, &window, [&] {
      window.BitBtnAnalyse->click();
      clickReturned = true;
    });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(clickReturned);
    QCOMPARE(window.boxes.size(), size_t(1));
    QCOMPARE(window.boxes[0].text, QString("out of range"));
    QCOMPARE(window.MemoRapport->toPlainText(), QString("PROBLEME"));
  }

  // After a floating-point failure the event loop goes on, and a corrected
  // file is analysed in the same session. Had the window asked to end, the
  // loop would stop before the second press.
  void floatingPointFailureThenCorrectedFile() {
    WriteFile(input_, kOneEmptyPopulation);
    ScriptedWindow window;
    ChooseFiles(window, input_, output_);
    window.show();
    bool secondPress = false;
    QTimer::singleShot(0, &window, [&] {
      window.BitBtnAnalyse->click();
      QTimer::singleShot(0, &window, [&] {
        WriteFile(input_, kComplete);
        window.BitBtnAnalyse->click();
        secondPress = true;
        QCoreApplication::quit();
      });
    });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(secondPress);
    QCOMPARE(window.boxes.size(), size_t(1));
    QCOMPARE(window.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(window.boxes[0].caption, Title());
    QCOMPARE(window.MemoRapport->toPlainText(), QString("Analysis Complete"));
    QVERIFY(ReadFile(output_).startsWith(kEarlierOutput));
    QVERIFY(ReadFile(output_).size() > qsizetype(strlen(kEarlierOutput)));
  }

  // Each dialog opens on the last file confirmed in it, or as it was at start
  // before any, whatever was typed or browsed in a dialog cancelled between.
  void dialogsStartFromTheLastConfirmedFile_data() {
    QTest::addColumn<bool>("save");
    QTest::newRow("open dialog") << false;
    QTest::newRow("save dialog") << true;
  }
  void dialogsStartFromTheLastConfirmedFile() {
    QFETCH(bool, save);
    TFPrincipale window;
    QPushButton& button = save ? *window.BitBtn2 : *window.BitBtn1;
    QLabel& label = save ? *window.LabelOUtput : *window.LabelInput;
    const auto chosen = [&] { return save ? window.OutputFileName() : window.InputFileName(); };
    const QString start = (save ? window.SaveDialog : window.OpenDialogChoixFichier)->directory().absolutePath();
    const QString browsed = folder_.filePath("browsed");
    QVERIFY(QDir().mkpath(browsed));
    const QString confirmed = folder_.filePath("fp.txt");
    WriteFile(confirmed, kComplete);

    const auto abandon = [&](QFileDialog& dialog) {
      Browse(dialog, browsed);
      TypeName(dialog, "zzz-cancelled.txt");
      PressCancel(dialog);
    };
    QCOMPARE(UseFileDialog(button, abandon), (QStringList{start, ""}));
    // Before any confirmed file: as at start.
    const auto confirm = [&](QFileDialog& dialog) {
      TypeName(dialog, confirmed);
      PressEnter(dialog);
    };
    QCOMPARE(UseFileDialog(button, confirm), (QStringList{start, ""}));
    QCOMPARE(chosen(), confirmed.toStdString());
    QCOMPARE(label.text(), confirmed);

    QCOMPARE(UseFileDialog(button, abandon), (QStringList{folder_.path(), "fp.txt"}));
    // After the cancel: the confirmed file again, and Enter confirms it.
    QCOMPARE(UseFileDialog(button, PressEnter), (QStringList{folder_.path(), "fp.txt"}));
    QCOMPARE(chosen(), confirmed.toStdString());
    QCOMPARE(label.text(), confirmed);
  }

  // A full path typed and confirmed with Enter while the toolkit's completion
  // list shows: the list closes with the dialog, so it cannot cover the
  // window and take the next click.
  void completionListClosesWithTheDialog() {
    TFPrincipale window;
    window.show();
    const QString confirmed = folder_.filePath("fp.txt");
    WriteFile(confirmed, kComplete);
    const auto visibleLists = [&window] {
      int visible = 0;
      for (const QCompleter* completer : window.OpenDialogChoixFichier->findChildren<QCompleter*>()) {
        visible += completer->popup()->isVisible() ? 1 : 0;
      }
      return visible;
    };
    bool listShown = false;
    UseFileDialog(*window.BitBtn1, [&](QFileDialog& dialog) {
      TypeName(dialog, confirmed);
      // The list as the toolkit shows it once the folder is read.
      QCompleter* completer = NameField(dialog).completer();
      listShown = QTest::qWaitFor([&] {
        completer->complete();
        return visibleLists() > 0;
      }, 5000);
      PressEnter(dialog);
      if (dialog.isVisible()) PressEnter(dialog);
    });
    QVERIFY(listShown);
    QCOMPARE(window.InputFileName(), confirmed.toStdString());
    QCOMPARE(visibleLists(), 0);
  }

  // What is clicked or typed while a run holds the window is dropped: a
  // press of "Analysis of data" or "Input File" queued during the run starts
  // nothing afterwards, and typed text does not reach the status box.
  void inputQueuedDuringARunIsDropped() {
    WriteFile(input_, kComplete);
    const QString reference = folder_.filePath("reference.txt");
    WriteFile(reference, kEarlierOutput);
    QProcess batch;
    batch.setStandardOutputFile(QProcess::nullDevice());
    batch.start(VANTREL_BATCH, {input_, reference});
    QVERIFY(batch.waitForFinished());

    // Posts, as the window system queues them, a click on each button and a
    // key on the status box while the run goes on.
    class QueuingWindow : public ScriptedWindow {
     public:
      void ClearStatusText() override {
        ScriptedWindow::ClearStatusText();
        for (QWidget* button : {static_cast<QWidget*>(BitBtnAnalyse), static_cast<QWidget*>(BitBtn1)}) {
          const QPointF centre = QRectF(button->rect()).center();
          for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QCoreApplication::postEvent(button, new QMouseEvent(type, centre, button->mapToGlobal(centre),
                                                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
          }
        }
        QCoreApplication::postEvent(MemoRapport->viewport(), new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));
      }
    };
    QueuingWindow window;
    ChooseFiles(window, input_, output_);
    window.offered.clear();
    window.answers = {std::nullopt};  // a dialog opened afterwards would be cancelled, and noted
    window.show();
    window.BitBtnAnalyse->click();
    QCoreApplication::processEvents();
    QCOMPARE(ReadFile(output_), ReadFile(reference));
    QVERIFY(window.offered.isEmpty());
    QCOMPARE(window.MemoRapport->toPlainText(), QString("Analysis Complete"));
  }

  // The wait cursor shows from the press to the end of the run, the normal
  // one over every message box, and none once the press has been handled,
  // however the run ended.
  void waitCursor_data() {
    QTest::addColumn<QByteArray>("input");  // null: the input file does not exist
    QTest::addColumn<bool>("chooseFiles");
    QTest::addColumn<bool>("failInBox");
    QTest::addColumn<QStringList>("cursors");
    QTest::newRow("completed") << QByteArray(kComplete) << true << false
                               << QStringList{"clear: wait", "Analysis Complete: wait"};
    QTest::newRow("files not chosen") << QByteArray(kComplete) << false << false
                                      << QStringList{QString("box ") + kFilesNotChosen + ": arrow"};
    QTest::newRow("input missing") << QByteArray() << true << false
                                   << QStringList{"box Input File do not exist.: arrow"};
    QTest::newRow("two populations")
        << QByteArray(kTwoPopulations) << true << false
        << QStringList{"box The number of populations must be bigger than 2.: arrow"};
    QTest::newRow("malformed number")
        << QByteArray(kMalformed) << true << false
        << QStringList{"box {input}:2:3: Invalid numeric input: \"x\" is not a number: arrow"};
    QTest::newRow("floating-point failure")
        << QByteArray(kOneEmptyPopulation) << true << false
        << QStringList{"clear: wait", "box Invalid floating point operation: arrow"};
    QTest::newRow("out of range") << QByteArray(kAllZero) << true << false
                                  << QStringList{"clear: wait", "box out of range: arrow", "PROBLEME: wait"};
    // A failure that leaves the run command: the general failure report
    // comes after the run.
    QTest::newRow("failure leaving the run")
        << QByteArray(kComplete) << false << true
        << QStringList{QString("box ") + kFilesNotChosen + ": arrow",
                       QString("box ") + std::bad_alloc().what() + ": none"};
  }
  void waitCursor() {
    QFETCH(QByteArray, input);
    QFETCH(bool, chooseFiles);
    QFETCH(bool, failInBox);
    QFETCH(QStringList, cursors);
    if (!input.isNull()) WriteFile(input_, input);
    ScriptedWindow window;
    if (chooseFiles) ChooseFiles(window, input_, output_);
    window.failNextBox = failInBox;
    QCOMPARE(OverrideCursorShape(), QString("none"));
    window.BitBtnAnalyse->click();
    cursors.replaceInStrings("{input}", input_);
    QCOMPARE(window.cursors, cursors);
    QCOMPARE(OverrideCursorShape(), QString("none"));
    QCoreApplication::removePostedEvents(qApp, QEvent::MetaCall);  // the quit after "out of range"
  }

  // One file dropped is the input file, two the input and the output file in
  // the order given; anything else changes nothing. Dropped on a label, the
  // drop goes to the window; on the status text box, to the box, which leaves
  // it to the window.
  void dropFiles_data() {
    QTest::addColumn<QString>("under");  // the component under the pointer
    // The files "a file.txt" and "b.txt" and the folder "folder" of the test
    // folder; "https:" and "file://server/" for a file elsewhere.
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<QString>("input");   // empty: not set
    QTest::addColumn<QString>("output");  // empty: not set
    const QString a = "a file.txt", b = "b.txt", web = "https://example.org/a.txt";
    for (const QString under : {"LabelInput", "MemoRapport"}) {
      const auto row = [&](const char* name) {
        return std::ref(QTest::addRow("%s, %s", qPrintable(under), name) << under);
      };
      row("one file") << QStringList{a} << a << "";
      row("two files") << QStringList{a, b} << a << b;
      row("two files, the other order") << QStringList{b, a} << b << a;
      row("twice the same file") << QStringList{a, a} << a << a;
      row("one file, from localhost") << QStringList{"file://localhost/" + b} << b << "";
      row("three files") << QStringList{a, b, a} << "" << "";
      row("a folder") << QStringList{"folder"} << "" << "";
      row("a file and a folder") << QStringList{a, "folder"} << "" << "";
      row("a web address") << QStringList{web} << "" << "";
      row("a file on another host") << QStringList{"file://server/" + a} << "" << "";
      row("a file and a web address") << QStringList{a, web} << "" << "";
      row("no address") << QStringList{} << "" << "";
    }
  }
  void dropFiles() {
    QFETCH(QString, under);
    QFETCH(QStringList, urls);
    QFETCH(QString, input);
    QFETCH(QString, output);
    WriteFile(folder_.filePath("a file.txt"), kComplete);
    WriteFile(folder_.filePath("b.txt"), kComplete);
    QVERIFY(QDir().mkpath(folder_.filePath("folder")));
    QList<QUrl> dropped;
    for (const QString& url : urls) {
      if (url.startsWith("file://localhost/")) {
        dropped.append(QUrl("file://localhost" + QUrl::fromLocalFile(folder_.filePath(url.mid(17))).path()));
      } else if (url.startsWith("file://server/")) {
        dropped.append(QUrl("file://server" + QUrl::fromLocalFile(folder_.filePath(url.mid(14))).path()));
      } else if (url.contains(':')) {
        dropped.append(QUrl(url));
      } else {
        dropped.append(QUrl::fromLocalFile(folder_.filePath(url)));
      }
    }
    if (!input.isEmpty()) input = folder_.filePath(input);
    if (!output.isEmpty()) output = folder_.filePath(output);
    ScriptedWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.MemoRapport->setPlainText("typed by the user");
    QMimeData data;
    data.setUrls(dropped);
    // Desktops send the paths as text too, which a text box would insert.
    QStringList text;
    for (const QUrl& url : dropped) text.append(url.toString());
    data.setText(text.join(u'\n'));
    const Drag drag = DragOver(window, *window.findChild<QWidget*>(under));
    QCOMPARE(drag.target == &window, under != "MemoRapport");
    const bool taken = !input.isEmpty();
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(drag.position, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(drag.target, &enter);
    QCOMPARE(enter.isAccepted(), taken);
    QDragMoveEvent move(drag.position, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(drag.target, &move);
    QCOMPARE(move.isAccepted(), taken);
    // Shift: the source proposes to move the files.
    QDropEvent drop(drag.position, actions, &data, Qt::LeftButton, Qt::ShiftModifier);
    QCOMPARE(drop.proposedAction(), Qt::MoveAction);
    QApplication::sendEvent(drag.target, &drop);
    QCOMPARE(drop.isAccepted(), taken);
    if (taken) QCOMPARE(drop.dropAction(), Qt::CopyAction);

    QCOMPARE(window.InputFileName(), input.toStdString());
    QCOMPARE(window.OutputFileName(), output.toStdString());
    QCOMPARE(window.LabelInput->text(), input.isEmpty() ? "No file selected" : input);
    QCOMPARE(window.LabelOUtput->text(), output.isEmpty() ? "No file selected" : output);
    QCOMPARE(window.LabelInput->size(), window.LabelInput->sizeHint());
    QCOMPARE(window.MemoRapport->toPlainText(), QString("typed by the user"));
    QVERIFY(window.boxes.empty());
    // The dialogs start from the dropped files, as from chosen ones.
    window.answers = {std::nullopt, std::nullopt};
    window.BitBtn1->click();
    window.BitBtn2->click();
    if (taken) QCOMPARE(window.offered.value(0), input);
    if (!output.isEmpty()) QCOMPARE(window.offered.value(1), output);
  }

  // A drag that carries no URL over the status text box is the box's own:
  // dropped text is inserted as before.
  void textDroppedOnTheStatusBox() {
    ScriptedWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QMimeData data;
    data.setText("dropped text");
    const Drag drag = DragOver(window, *window.MemoRapport);
    QVERIFY(drag.target != &window);
    QDragEnterEvent enter(drag.position, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(drag.target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(drag.position, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(drag.target, &drop);
    QCOMPARE(window.MemoRapport->toPlainText(), QString("dropped text"));
    QCOMPARE(window.InputFileName(), std::string());
  }

 private:
  QTemporaryDir folder_;
  QString input_;
  QString output_;
};

QTEST_MAIN(TestWindow)
#include "test_window.moc"
