// Tests of the main window, run offscreen: its components, its file choices,
// a full analysis driven through its buttons and every message of the run
// command. File dialogs and message boxes are answered through the window's
// two seams, so nothing modal is ever shown.
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <deque>
#include <optional>
#include <vector>

#include "app/ApplicationTitle.h"
#include "app/UFPrincipale.h"

namespace {

constexpr const char* kComplete = "3 3 2\r\n2 1 1\r\n0 3 1\r\n1 1 0\r\n";
constexpr const char* kAllZero = "3 3 2\r\n0 0 0\r\n0 0 0\r\n0 0 0\r\n";
constexpr const char* kOneEmptyPopulation = "3 3 2\r\n0 0 0\r\n2 1 1\r\n1 1 2\r\n";
constexpr const char* kTwoPopulations = "3 2 2\r\n1 1 1\r\n2 0 1\r\n";
constexpr const char* kMalformed = "3 3 2\r\n2 x 1\r\n0 3 1\r\n1 1 0\r\n";
constexpr const char* kEarlierOutput = "an earlier report\r\n";
constexpr const char* kFilesNotChosen =
    "You must select an input and an output file before run analysis.";

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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

// The window with its dialogs answered by the test: each file dialog takes the
// next scripted answer (a path, or nothing for a cancel) and notes the name it
// offered; each message box is recorded and closed at once.
class ScriptedWindow : public TFPrincipale {
 public:
  std::deque<std::optional<QString>> answers;
  bool failNextDialog = false;
  QStringList offered;
  std::vector<ShownBox> boxes;

 protected:
  std::optional<QString> ExecFileDialog(QFileDialog& dialog) override {
    if (failNextDialog) throw std::bad_alloc();
    offered.append(dialog.selectedFiles().value(0));
    std::optional<QString> answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void ExecMessageBox(QMessageBox& box) override {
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
                                      << "Invalid numeric input: 'x' is not a number" << kept;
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
    QCOMPARE(window.boxes[0].text, text);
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

 private:
  QTemporaryDir folder_;
  QString input_;
  QString output_;
};

QTEST_MAIN(TestWindow)
#include "test_window.moc"
