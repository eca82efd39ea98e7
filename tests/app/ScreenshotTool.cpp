// orvanti-screenshots OUTPUT-FOLDER: shows the application's main screens in a private token store
// with a fixed clock and writes a PNG of the window for each (scripts/screenshots runs it under
// Xvfb, so the pictures are what a person sees on an X display).
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <cstdio>
#include <functional>

#include "app/qt/MainWindow.h"
#include "app/qt/MessageBoxes.h"
#include "app/qt/QrImages.h"
#include "app/core/Navigation.h"
#include "app/core/SharedValues.h"
#include "app/qt/screens/TokenListDialog.h"
#include "app/qt/widgets/CustomListCtrl.h"
#include "app/qt/widgets/DualDialogWrapper.h"
#include "support/qr/QrTestImage.h"
#include "tests/app/AppTestSupport.h"

using namespace ov::app;

namespace {

// Drains pending events first so queued navigation and timers settle, then repaints so the grab
// shows the current state. A failed write is reported on stderr, but the path is still printed on
// stdout and the run goes on.
void Save(MainWindow& window, const QDir& folder, const char* name) {
  ov::test::Drain();
  window.repaint();
  const QString path = folder.filePath(QString::fromLatin1(name) + ".png");
  if (!window.grab().save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  std::printf("%s\n", qPrintable(path));
}

// Queues a navigation event for the window, then drains so the screen change is complete before
// the caller saves or posts again.
void Post(MainWindow& window, int message, int code) {
  QCoreApplication::postEvent(&window, new NavigationEvent(message, code));
  ov::test::Drain();
}

// static_cast does no check, so call this only while the token list pair is the active child.
// Every row whose first column equals the name goes through the item-changed handler, the same
// path a user's selection takes.
void Choose(MainWindow& window, const QString& name) {
  auto* pair = static_cast<DualDialogWrapper*>(window.getActiveChildDlg());
  auto* list = static_cast<TokenListDialog*>(pair->first());
  for (int row = 0; row < list->list()->topLevelItemCount(); ++row) {
    if (list->list()->topLevelItem(row)->text(0) == name) list->OnLvnItemchangedList1(row);
  }
  ov::test::Drain();
}

}  // namespace

int main(int argc, char** argv) {
  // Returns 2 on wrong usage, before any Qt object exists.
  if (argc != 2) {
    std::fprintf(stderr, "usage: orvanti-screenshots OUTPUT-FOLDER\n");
    return 2;
  }
  // The private home is made before QApplication and the environment; as the first local it is
  // destroyed last, after both windows.
  ov::test::PrivateHome home;
  QApplication application(argc, argv);
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  // mkpath also creates missing parents. Its result is not checked, so a folder that cannot be
  // made shows up only as failed writes in Save.
  QDir().mkpath(folder.path());
  ov::test::AppEnvironment env;
  // 2026-12-10 09:30:20 UTC: ten seconds into a time step.
  env.clock.now = 1796895020;

  {
    // Taken with an empty store, in its own scope, so this window is gone before the tokens are
    // made and the second window starts on the list.
    MainWindow window;
    window.start();
    window.show();
    Save(window, folder, "welcome");
  }

  ov::test::MakeActivatedToken("Work VPN", ov::test::kEventPolicy);
  ov::test::MakeActivatedToken("Bank", ov::test::kTimePolicy);
  ov::test::MakeActivatedToken("Build server", ov::test::kPinPolicy, "1234");
  ov::test::MakeInstalledToken("Laptop");
  ov::test::MakeActivatedToken(
      "Mail", ov::test::Formulate({{"mode", 0}, {"pinlen", 4}, {"maxattacks", 10}}), "1234");
  // Two wrong PINs against the build server token set the state that the pin-locked picture shows
  // later. Releasing the instance leaves no token open when the window starts.
  OV_CreateInstanceA("Build server", 0);
  OV_ValidatePinA("0000");
  OV_ValidatePinA("0000");
  OV_ReleaseInstance();

  MainWindow window;
  window.start();
  window.show();
  Save(window, folder, "token-list");
  Choose(window, "Work VPN");
  Save(window, folder, "passcode-event");
  // Each screen is cancelled back to the token list before the next Choose, because Choose needs
  // the list active.
  Post(window, WM_CONTINUE_MSG, Continue::kTokenInfo);
  Save(window, folder, "token-information");
  Post(window, WM_CANCEL_MSG, Cancel::kToTokenList);
  Choose(window, "Bank");
  Save(window, folder, "passcode-time");
  Post(window, WM_CONTINUE_MSG, Continue::kDeleteConfirm);
  Save(window, folder, "delete-token");
  Post(window, WM_CANCEL_MSG, Cancel::kToTokenList);
  Choose(window, "Laptop");
  Save(window, folder, "inactive-token");
  Post(window, WM_CONTINUE_MSG, Continue::kInactiveToken);
  Post(window, WM_CANCEL_MSG, Cancel::kToTokenList);
  // Buffer of OV_ACTIVATION_CODE_SIZE null wide characters. The view built from c_str stops at the
  // first null, so the padding is not copied into the shared values.
  std::wstring code(OV_ACTIVATION_CODE_SIZE, L'\0');
  OV_CreateInstanceW(L"Laptop", 0);
  Shared().setTokenName(L"Laptop");
  OV_GenerateActivationCodeW(nullptr, code.data());
  Shared().g_szActivationCode.assign(std::wstring_view(code.c_str()));
  Post(window, WM_CONTINUE_MSG, Continue::kActivationCode);
  Save(window, folder, "activation-code");
  Post(window, WM_CANCEL_MSG, Cancel::kToTokenList);
  Post(window, WM_CONTINUE_MSG, Continue::kApplicationInfo);
  Save(window, folder, "application-information");
  Post(window, WM_CANCEL_MSG, Cancel::kToTokenList);
  Choose(window, "Build server");
  Save(window, folder, "pin-locked");
  Post(window, WM_CANCEL_MSG, Cancel::kToTokenList);
  Choose(window, "Mail");
  // Only visible fields named edit get the wrong PIN 9999 (the token's PIN is 1234). Return is
  // then sent as a key press, so the entry is handled as if typed.
  for (QLineEdit* edit : window.findChildren<QLineEdit*>("edit")) {
    if (!edit->isVisible()) continue;
    edit->setText(QStringLiteral("9999"));
    QMetaObject::invokeMethod(edit, [edit] {
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QCoreApplication::sendEvent(edit, &enter);
    });
  }
  Save(window, folder, "pin-entry");

  // A time-based passcode just after its enrollment, whose server's clock was 4 minutes behind,
  // on a clock the system does not keep in step.
  Post(window, WM_CANCEL_MSG, Cancel::kToTokenList);
  // Unsynchronized clock and a -240 second server offset are set before Choose, so the time
  // passcode screen is built with them. Sync is restored after the picture.
  env.clock.sync = ov::platform::Clock::Sync::NotSynchronized;
  Shared().setTokenName(L"Bank");
  Shared().setServerClockOffset(-240);
  Choose(window, "Bank");
  Save(window, folder, "passcode-time-clock");
  env.clock.sync = ov::platform::Clock::Sync::Synchronized;

  // The enrollment screens of a new token.
  Post(window, WM_CANCEL_MSG, Cancel::kToTokenList);
  Post(window, WM_CONTINUE_MSG, Continue::kTokenName);
  Save(window, folder, "token-name");
  // The new token's instance is created and its name shared before the enrollment method screen is
  // posted.
  OV_CreateInstanceW(L"Kelsa Orvanti", 0);
  Shared().setTokenName(L"Kelsa Orvanti");
  Post(window, WM_CONTINUE_MSG, Continue::kEnrollmentMethod);
  Save(window, folder, "enrollment-choice");
  // The enrollment URL must be in the shared values before the credentials screen opens.
  Shared().g_szEnrollmentUrl.assign(std::wstring_view(L"https://enroll.example.com/dskpp"));
  Post(window, WM_CONTINUE_MSG, Continue::kCredentials);
  Save(window, folder, "credentials");
  // The question that names the server before anything is sent to it.
  for (const char* name : {"firstEdit", "passwordEdit"}) {
    for (QLineEdit* edit : window.findChildren<QLineEdit*>(name)) {
      if (edit->isVisible()) edit->setText(QStringLiteral("dave"));
    }
  }
  for (QAbstractButton* button : window.findChildren<QAbstractButton*>("continueButton")) {
    if (button->isVisible()) button->click();
  }
  Save(window, folder, "credentials-confirm");
  // Soft PIN rule for the next screen: length 4 to 8, complexity 1.
  Shared().g_nSoftPinMinLength = 4;
  Shared().g_nSoftPinMaxLength = 8;
  Shared().g_nSoftPinComplexity = 1;
  Post(window, WM_CONTINUE_MSG, Continue::kSoftPin);
  Save(window, folder, "soft-pin");

  // The enrollment string from a QR code: the screen's actions (an image on the clipboard shows
  // all three), then an image with two codes read, the second holding the string.
  Post(window, WM_CONTINUE_MSG, Continue::kEnrollmentMethod);
  Post(window, WM_CONTINUE_MSG, Continue::kPortalUrl);
  // CRLF-separated lines, Base64-encoded, then prefixed to form the QR text.
  const std::string enrollment = QByteArray("EnrollmentURL=https://enroll.example.com/dskpp\r\n"
                                            "UserID=dave\r\nPassphrase=pw-dave")
                                     .toBase64()
                                     .toStdString();
  const auto qrCode = ov::test::QrImage("orvanti:enrollment=" + enrollment);
  // One byte per pixel with the width as row stride. This QImage does not own qrCode's pixels, so
  // copy() gives the clipboard its own data.
  QGuiApplication::clipboard()->setImage(
      QImage(qrCode.pixels.data(), qrCode.width, qrCode.height, qrCode.width, QImage::Format_Grayscale8).copy());
  Save(window, folder, "qr-scan");
  // Two codes on one 900 by 420 canvas: a help link at the left and the enrollment code at x 430,
  // so the reader finds two codes and the second holds the string.
  ov::test::GreyImage two = ov::test::Canvas(900, 420);
  ov::test::Place(two, ov::test::QrImage("https://portal.example.com/help"), 10, 10);
  ov::test::Place(two, qrCode, 430, 10);
  const auto image = ov::test::PrivateHome::Root() / "portal.png";
  ov::test::WriteFile(image, ov::test::EncodePng(two));
  // The handler returns the written PNG path instead of showing a dialog. It captures image by
  // reference, so it is reset below while image is still alive.
  FileDialogs::SetHandler([&](const QString&, const QString&) { return QString::fromStdString(image.string()); });
  for (QAbstractButton* button : window.findChildren<QAbstractButton*>("qrImageButton")) {
    if (button->isVisible()) button->click();
  }
  Save(window, folder, "qr-found");
  FileDialogs::SetHandler({});
  // Removes the QR image left on the clipboard for the qr-scan picture.
  QGuiApplication::clipboard()->clear();
  return 0;
}
