#include "app/UFPrincipale.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QTimer>

#include "app/ApplicationTitle.h"
#include "base/Version.h"

namespace {

constexpr int kWindowWidth = 590;
constexpr int kWindowHeight = 680;

QString ApplicationCaption() {
  return QString::fromStdString(vantrel::ApplicationTitle(
      QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString()));
}

// A label that sizes itself to its text from its top-left corner.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int left, int top,
                  bool bold, Qt::Alignment alignment) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setAlignment(alignment | Qt::AlignVCenter);
  QFont font = label->font();
  font.setBold(bold);
  label->setFont(font);
  label->move(left, top);
  label->adjustSize();
  return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, int left,
                        int top, int width, int height) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setGeometry(left, top, width, height);
  // Enter presses the button that has the focus.
  button->setAutoDefault(true);
  return button;
}

QFileDialog* MakeFileDialog(QWidget* parent, const char* name, QFileDialog::AcceptMode mode) {
  auto* dialog = new QFileDialog(parent);
  dialog->setObjectName(name);
  dialog->setAcceptMode(mode);
  // Any name is accepted, also one of a file that does not exist yet.
  dialog->setFileMode(QFileDialog::AnyFile);
  // The report is appended to an existing output file, so choosing one asks nothing.
  if (mode == QFileDialog::AcceptSave) dialog->setOption(QFileDialog::DontConfirmOverwrite);
  return dialog;
}

}  // namespace

QFont WindowFont() {
  QFont font;
  font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  return font;
}

TFPrincipale::TFPrincipale(QWidget* parent) : QWidget(parent) {
  setObjectName("FPrincipale");
  setWindowTitle("Vantrel");
  setFont(WindowFont());
  QPalette buttonFace = palette();
  buttonFace.setColor(QPalette::Window, buttonFace.color(QPalette::Button));
  setPalette(buttonFace);
  setAutoFillBackground(true);

  const QString noFile = "No file selected";
  Label4 = MakeLabel(this, "Label4", QString("Vantrel Version ") + vantrel::kVersion, 270, 8,
                     true, Qt::AlignHCenter);
  Label6 = MakeLabel(this, "Label6", "Vantrel project", 252, 32, true, Qt::AlignHCenter);
  Label5 = MakeLabel(this, "Label5", "ANALYSIS OF DIVERSITY FOR HAPLOID DATA", 172, 56, false,
                     Qt::AlignHCenter);
  BitBtn1 = MakeButton(this, "BitBtn1", "Input File", 24, 112, 75, 25);
  LabelInput = MakeLabel(this, "LabelInput", noFile, 112, 120, false, Qt::AlignLeft);
  BitBtn2 = MakeButton(this, "BitBtn2", "Output File", 24, 152, 75, 25);
  LabelOUtput = MakeLabel(this, "LabelOUtput", noFile, 112, 160, false, Qt::AlignLeft);
  BitBtnAnalyse = MakeButton(this, "BitBtnAnalyse", "Analysis of data", 24, 192, 113, 25);

  MemoRapport = new QPlainTextEdit(this);
  MemoRapport->setObjectName("MemoRapport");
  MemoRapport->setGeometry(16, 240, 553, 399);
  MemoRapport->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MemoRapport->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  MemoRapport->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  MemoRapport->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  MemoRapport->setTabChangesFocus(true);

  OpenDialogChoixFichier = MakeFileDialog(this, "OpenDialogChoixFichier", QFileDialog::AcceptOpen);
  SaveDialog = MakeFileDialog(this, "SaveDialog", QFileDialog::AcceptSave);

  setTabOrder(BitBtnAnalyse, MemoRapport);
  setTabOrder(MemoRapport, BitBtn1);
  setTabOrder(BitBtn1, BitBtn2);
  BitBtnAnalyse->setFocus();

  connect(BitBtn1, &QPushButton::clicked, this, [this] { HandleClick(&TFPrincipale::BitBtn1Click); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { HandleClick(&TFPrincipale::BitBtn2Click); });
  connect(BitBtnAnalyse, &QPushButton::clicked, this,
          [this] { HandleClick(&TFPrincipale::BitBtnAnalyseClick); });

  // The window's own area, centred on the screen; a window manager adds its
  // frame around it.
  QRect area(0, 0, kWindowWidth, kWindowHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    area.moveCenter(screen->availableGeometry().center());
  }
  setGeometry(area);
}

void TFPrincipale::HandleClick(void (TFPrincipale::*handler)()) {
  try {
    (this->*handler)();
  } catch (const std::exception& failure) {
    ShowFailureReport(failure);
  }
}

void TFPrincipale::ChooseFile(QFileDialog& dialog, std::string& fileName, QLabel& label) {
  const std::optional<QString> chosen = ExecFileDialog(dialog);
  if (!chosen) return;
  fileName = QFile::encodeName(*chosen).toStdString();
  label.setText(*chosen);
  label.adjustSize();
  dialog.selectFile(*chosen);
}

void TFPrincipale::BitBtn1Click() { ChooseFile(*OpenDialogChoixFichier, command_.InputFileName, *LabelInput); }

void TFPrincipale::BitBtn2Click() { ChooseFile(*SaveDialog, command_.OutputFileName, *LabelOUtput); }

void TFPrincipale::BitBtnAnalyseClick() { command_.BitBtnAnalyseClick(); }

void TFPrincipale::ClearStatusText() { MemoRapport->clear(); }

void TFPrincipale::AddStatusLine(const std::string& line) {
  MemoRapport->appendPlainText(QString::fromStdString(line));
  MemoRapport->repaint();
}

void TFPrincipale::ShowErrorBox(const std::string& text) {
  ShowBox(QMessageBox::Critical, tr("Error"), QString::fromStdString(text));
}

void TFPrincipale::ShowPlainBox(const std::string& text, const std::string&) {
  ShowBox(QMessageBox::NoIcon, ApplicationCaption(), QString::fromStdString(text));
}

void TFPrincipale::RequestTerminate() {
  // Queued: the event loop ends once the current click has been handled.
  QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void TFPrincipale::ShowFailureReport(const std::exception& failure) {
  ShowBox(QMessageBox::Critical, ApplicationCaption(), QString::fromLocal8Bit(failure.what()));
}

void TFPrincipale::ShowBox(QMessageBox::Icon icon, const QString& caption, const QString& text) {
  // Without a parent the box is centred on the screen and modal to the whole application.
  QMessageBox box(icon, caption, text, QMessageBox::Ok);
  ExecMessageBox(box);
}

std::optional<QString> TFPrincipale::ExecFileDialog(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

void TFPrincipale::ExecMessageBox(QMessageBox& box) { box.exec(); }
