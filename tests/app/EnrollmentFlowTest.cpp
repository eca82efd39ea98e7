// Whole flows from the first screen to a passcode, through the real library and the project's
// HTTPS enrollment server: manual enrollment, automatic enrollment for each kind of token, the
// soft PIN, failures, the worker thread, and a start with an enrollment string.
#include <QAbstractButton>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <memory>

#include "app/core/EnrollmentWorker.h"
#include "app/qt/MainWindow.h"
#include "app/qt/QrImages.h"
#include "app/core/Navigation.h"
#include "app/qt/Strings.h"
#include "app/core/TokenRecords.h"
#include "app/qt/screens/RHGenericChildDialog.h"
#include "app/qt/screens/TokenListDialog.h"
#include "app/qt/widgets/CustomListCtrl.h"
#include "app/qt/widgets/DualDialogWrapper.h"
#include "engine/PasscodeTime.h"
#include "support/EnrollmentServer.h"
#include "support/qr/QrTestImage.h"
#include "tests/app/AppTestSupport.h"

using namespace ov::app;
using ov::test::Drain;
using ov::test::EnrollmentServer;

namespace {

// Each policy's pwdlen is the passcode length its tests expect: 6 for the PIN policy, 8 for the
// event one. The time policy's tstick of 30 matches the 30-second steps the clock is set by. The
// challenge policy's challlen of 8 matches the 8-character challenge passed to Ocra.
const std::string kPinPolicy = ov::test::Formulate({{"mode", 0}, {"pinlen", 4}, {"pwdlen", 6}});
const std::string kEventPolicy = ov::test::Formulate({{"mode", 0}, {"pinlen", 0}, {"pwdlen", 8}});
const std::string kTimePolicy =
    ov::test::Formulate({{"mode", 1}, {"pinlen", 0}, {"pwdlen", 6}, {"tstick", 30}});
const std::string kChallengePolicy =
    ov::test::Formulate({{"mode", 2}, {"pinlen", 0}, {"pwdlen", 8}, {"challlen", 8}});

// Builds the server's user list. Every password is "pw-" plus the name, which enrollAutomatically
// relies on. Only bob carries minlen 4, maxlen 8 and alphanum, which the soft PIN test checks as
// the rule's 4 and 8 and the edit's maximum length.
std::string UsersJson() {
  auto user = [](const char* name, const std::string& policy, const char* extra = "") {
    return std::string("{\"user\": \"") + name + "\", \"password\": \"pw-" + name +
           "\", \"policy\": \"" + policy + "\", \"serial\": \"SN-" + name + "\"" + extra + "}";
  };
  return "[" + user("alice", kPinPolicy) + ", " + user("dave", kEventPolicy) + ", " +
         user("erin", kTimePolicy) + ", " + user("frank", kChallengePolicy) + ", " +
         user("bob", kEventPolicy,
              ", \"minlen\": \"4\", \"maxlen\": \"8\", \"alphanum\": \"true\"") +
         "]";
}

// Enrollment strings are the UTF-8 bytes of CRLF-separated lines, base64-encoded, as the window is
// given them at start.
QString Base64Lines(const QString& lines) { return QString::fromLatin1(lines.toUtf8().toBase64()); }

}  // namespace

class EnrollmentFlowTest : public QObject, protected ov::test::WindowDriver {
  Q_OBJECT

  std::string users;

  // The users file is put first in every server's arguments. The CA path is exported only when the
  // server started, so the library verifies its certificate. Callers must still check Ok() before
  // using it.
  std::unique_ptr<EnrollmentServer> startServer(std::vector<std::string> arguments = {}) {
    arguments.insert(arguments.begin(), {"--users", users});
    auto server = std::make_unique<EnrollmentServer>(arguments);
    if (server->Ok()) setenv("OV_ENROLL_CA_FILE", server->CaFile().c_str(), 1);
    return server;
  }
  // Drain after the click lets the resulting screen change finish before the caller inspects the
  // window. A QVERIFY2 failure here returns only from this helper, with the test marked failed.
  void click(const char* name) {
    QAbstractButton* button = visible<QAbstractButton>(name);
    QVERIFY2(button != nullptr, name);
    button->click();
    Drain();
  }
  // Sets text without Enter, so the screen does not move on; the caller presses the button that
  // submits.
  void fill(const char* name, const QString& text) {
    QLineEdit* edit = visible<QLineEdit>(name);
    QVERIFY2(edit != nullptr, name);
    edit->setText(text);
  }
  // Types into the screen's one edit box and presses Enter.
  void enter(const QString& text, const char* name = "edit") {
    QLineEdit* edit = visible<QLineEdit>(name);
    QVERIFY2(edit != nullptr, name);
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
    Drain();
  }
  // Waits for the enrollment's worker to report back.
  void waitForWorker() {
    // Busy stays true while the enrollment worker runs. This waits up to 30 seconds for it to
    // clear, then drains the events its result posted.
    QTRY_VERIFY_WITH_TIMEOUT(!window->getActiveChildDlg()->isBusy(), 30000);
    Drain();
  }
  // Yields an empty string when the label is not visible, so a comparison fails instead of
  // dereferencing null.
  QString text(const char* name) const {
    auto* label = visible<QLabel>(name);
    return label != nullptr ? label->text() : QString();
  }
  std::string shownCode() const { return text("code").toStdString(); }
  // Starts on the welcome screen and accepts the proposed token name, "Kelsa Orvanti", ending on
  // the choice between manual and automatic enrollment.
  void newTokenToTheChoice() {
    QCOMPARE(window->activeScreenCode(), Continue::kWelcome);
    click("mainButton");
    QCOMPARE(window->activeScreenCode(), Continue::kTokenName);
    QCOMPARE(visible<QLineEdit>("edit")->text(), QStringLiteral("Kelsa Orvanti"));
    click("activateButton");
    QCOMPARE(window->activeScreenCode(), Continue::kEnrollmentMethod);
  }
  // Token name, choice, URL and credentials of an automatic enrollment.
  void enrollAutomatically(const EnrollmentServer& server, const QString& user) {
    newTokenToTheChoice();
    click("autoButton");
    QCOMPARE(window->activeScreenCode(), Continue::kPortalUrl);
    enter(QString::fromStdString(server.Url()));
    QCOMPARE(window->activeScreenCode(), Continue::kCredentials);
    fill("firstEdit", user);
    fill("passwordEdit", "pw-" + user);
    click("continueButton");
    confirmServer(server, user);
  }
  // The question before the first connection: the host and the user ID, and nothing sent yet.
  void confirmServer(const EnrollmentServer& server, const QString& user) {
    // Nothing may have been sent yet, and focus must rest on Cancel, so a stray Enter declines
    // rather than connects.
    QVERIFY(!window->getActiveChildDlg()->isBusy());
    QVERIFY(text("serverQuestion").contains(EnrollmentServer::Host()));
    QVERIFY(text("serverQuestion").contains(user));
    QVERIFY2(server.Events().empty(), "no request before the user confirms");
    QCOMPARE(QApplication::focusWidget(), visible<QAbstractButton>("cancelButton"));
    click("continueButton");
  }
  // The server logs a "provisioned" event whose k_token field is the key in hex. The last such
  // event is used. With none, the result is empty, which callers check before computing passcodes.
  std::vector<uint8_t> provisionedKey(const EnrollmentServer& server) const {
    const auto provisioned = server.Events("provisioned");
    if (provisioned.empty()) return {};
    return ov::test::FromHex(EnrollmentServer::JsonValue(provisioned.back(), "k_token"));
  }
  // Releases whatever instance is open, then opens the named token and reads its state. It gives 0
  // when the token cannot be opened, and it leaves that instance open.
  int32_t tokenState(const char* name) {
    OV_ReleaseInstance();
    if (OV_CreateInstanceA(name, 0) != OV_OK) return 0;
    return ov::test::OpenTokenState();
  }

 private slots:
  // no_proxy keeps connections to the local server off any configured proxy. The users file is
  // written once and shared by every test's server.
  void initTestCase() {
    setenv("no_proxy", "127.0.0.1", 1);
    setenv("NO_PROXY", "127.0.0.1", 1);
    const auto path = ov::test::PrivateHome::Root() / "enrollment-users.json";
    std::ofstream(path) << UsersJson();
    users = path.string();
  }
  // Runs before each test. The choice text is switched on so screens can compare it with Str(147).
  void init() {
    begin();
    QCOMPARE(env->initialized, OV_OK);
    Shared().g_bShowEnrollmentChoiceText = true;
  }
  // Clears any file-dialog handler a test installed and unsets the CA path. This keeps a later
  // test from reaching a dead server's certificate.
  void cleanup() {
    FileDialogs::SetHandler({});
    end();
    unsetenv("OV_ENROLL_CA_FILE");
  }

  void manualEnrollmentFromTheWelcomeToThePasscode_data() {
    QTest::addColumn<QString>("policy");
    QTest::addColumn<QString>("pin");
    QTest::addColumn<int>("digits");
    QTest::newRow("no PIN") << QString::fromStdString(kEventPolicy) << "" << 8;
    QTest::newRow("with a PIN") << QString::fromStdString(kPinPolicy) << "2580" << 6;
  }
  // The shown activation code and the policy give the key, and the first passcode is HOTP at
  // counter 0. The title cuts the name to its first ten characters plus "...": "Kelsa Orvanti"
  // becomes "Kelsa Orva...".
  void manualEnrollmentFromTheWelcomeToThePasscode() {
    QFETCH(QString, policy);
    QFETCH(QString, pin);
    QFETCH(int, digits);
    openWindow();
    newTokenToTheChoice();
    QCOMPARE(text("text"), Str(147));
    click("manualButton");
    QCOMPARE(window->activeScreenCode(), Continue::kPolicyString);
    enter(policy);
    QCOMPARE(window->activeScreenCode(), Continue::kActivationCode);
    const std::string code = text("code").toStdString();
    const auto key = ov::test::ActivationKey(code, policy.toStdString());
    click("continueButton");
    // A PIN policy asks for the PIN twice, to set and confirm it, before the passcode shows.
    if (!pin.isEmpty()) {
      QCOMPARE(window->activeScreenCode(), Continue::kSetPin);
      enter(pin);
      enter(pin);
    }
    QCOMPARE(window->activeScreenCode(), Continue::kPasscode);
    QCOMPARE(shownCode(), ov::test::Hotp(key, 0, digits));
    QCOMPARE(window->findChild<QLabel*>("titleLabel")->text(), QStringLiteral("Kelsa Orva..."));
  }

  void activateLaterThenActivateFromTheInactiveScreen() {
    openWindow();
    click("mainButton");
    // Enter on the name acts as Activate and creates "Spare". Cancel from the choice then lands on
    // the token list with that token kept.
    enter("Spare");  // Enter on the name is Activate; go back and use Activate Later instead
    QCOMPARE(window->activeScreenCode(), Continue::kEnrollmentMethod);
    click("cancelButton");
    QCOMPARE(window->activeScreenCode(), Continue::kTokenList);
    click("addRenameButton");
    QCOMPARE(window->activeScreenCode(), Continue::kTokenName);
    QCOMPARE(visible<QLineEdit>("edit")->text(), QStringLiteral("Kelsa Orvanti"));
    fill("edit", "spare");
    click("activateLaterButton");
    // Names are compared ignoring case, so "spare" is refused while "Spare" exists.
    QCOMPARE(text("errorText"), Str(191));  // "Spare" exists, in other letters
    fill("edit", "Later");
    click("activateLaterButton");
    QCOMPARE(window->activeScreenCode(), Continue::kTokenList);
    // Activate Later leaves the token installed but not activated.
    QCOMPARE(tokenState("Later"), int32_t{INSTALLED_STATE});
    // Releases the instance tokenState opened before the window picks the token itself.
    OV_ReleaseInstance();
    choose("Later");
    QCOMPARE(window->activeScreenCode(), Continue::kInactiveToken);
    click("mainButton");  // Activate
    QCOMPARE(window->activeScreenCode(), Continue::kEnrollmentMethod);
    click("manualButton");
    enter(QString::fromStdString(kEventPolicy));
    const std::string code = text("code").toStdString();
    click("continueButton");
    QCOMPARE(shownCode(), ov::test::Hotp(ov::test::ActivationKey(code, kEventPolicy), 0, 8));
  }

  void automaticEnrollment_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QString>("challenge");
    QTest::addColumn<int>("digits");
    QTest::addColumn<bool>("timeBased");
    QTest::newRow("with a PIN") << "alice"
                                << "2580"
                                << "" << 6 << false;
    QTest::newRow("without a PIN") << "dave"
                                   << ""
                                   << "" << 8 << false;
    QTest::newRow("time-based") << "erin"
                                << ""
                                << "" << 6 << true;
    QTest::newRow("challenge-response") << "frank"
                                        << ""
                                        << "12345678" << 8 << false;
  }
  void automaticEnrollment() {
    QFETCH(QString, user);
    QFETCH(QString, pin);
    QFETCH(QString, challenge);
    QFETCH(int, digits);
    QFETCH(bool, timeBased);
    const auto server = startServer();
    QVERIFY2(server->Ok(), server->Error().c_str());
    // The clock is set 5 seconds into step 25110506 of 30 seconds: (now - base) / 30 = 25110506
    // with remainder 5. The passcode is then computed well inside one step. Only the time-based
    // row uses this step as its HOTP counter; the others use 0.
    const int64_t step = 25110506;
    env->clock.now = ov::kTimeStepBaseUnixSeconds + 30 * step + 5;
    openWindow();
    enrollAutomatically(*server, user);
    // The continue button hides while the worker runs, so the exchange cannot be started twice.
    QVERIFY(!visible<QAbstractButton>("continueButton"));  // hidden while the worker runs
    waitForWorker();
    const auto key = provisionedKey(*server);
    QVERIFY(!key.empty());
    if (!pin.isEmpty()) {
      QCOMPARE(window->activeScreenCode(), Continue::kSetPin);
      enter(pin);
      enter(pin);
    }
    if (!challenge.isEmpty()) {
      QCOMPARE(window->activeScreenCode(), Continue::kChallenge);
      enter(challenge);
    }
    QCOMPARE(window->activeScreenCode(), Continue::kPasscode);
    // The challenge row expects an OCRA answer over the 8-character challenge; every other row
    // expects HOTP.
    const std::string expected = challenge.isEmpty()
                                     ? ov::test::Hotp(key, timeBased ? step : 0, digits)
                                     : ov::test::Ocra(key, digits, 8, challenge.toStdString());
    QCOMPARE(shownCode(), expected);
    // The password must not stay in shared state once enrollment is over.
    QVERIFY(Shared().g_szPassword.empty());
  }

  void softPinRuleConfirmationAndCancel() {
    const auto server = startServer();
    QVERIFY2(server->Ok(), server->Error().c_str());
    openWindow();
    enrollAutomatically(*server, "bob");
    waitForWorker();
    QCOMPARE(window->activeScreenCode(), Continue::kSoftPin);
    QCOMPARE(text("softPinRule"), Str(216, 4, 8));
    QCOMPARE(visible<QLineEdit>("firstEdit")->maxLength(), 8);
    // Rejected before any confirmation; "Abc1", with a capital and a digit, is accepted.
    enter("abcd", "firstEdit");  // no digit, no capital
    QCOMPARE(text("errorText"), Str(171));
    enter("Abc1", "firstEdit");
    QCOMPARE(window->activeScreenCode(), Continue::kSoftPinConfirm);
    // Cancel on the confirmation goes back with the first entry erased, so both must be typed
    // again.
    click("cancelButton");  // back to the soft PIN, emptied
    QCOMPARE(window->activeScreenCode(), Continue::kSoftPin);
    QVERIFY(visible<QLineEdit>("firstEdit")->text().isEmpty());
    enter("Abc1", "firstEdit");
    enter("Abc2", "firstEdit");  // not the same
    QCOMPARE(window->activeScreenCode(), Continue::kSoftPin);
    QCOMPARE(text("errorText"), Str(215));
    enter("Abc1", "firstEdit");
    enter("Abc1", "firstEdit");
    waitForWorker();
    QCOMPARE(window->activeScreenCode(), Continue::kPasscode);
    // Exactly one provisioning happened, and it carries the confirmed soft PIN.
    const auto provisioned = server->Events("provisioned");
    QCOMPARE(provisioned.size(), std::size_t{1});
    QCOMPARE(EnrollmentServer::JsonValue(provisioned[0], "soft_pin"), std::string("Abc1"));
    QCOMPARE(shownCode(), ov::test::Hotp(provisionedKey(*server), 0, 8));
    // The soft PIN is cleared from shared state once provisioning is done.
    QVERIFY(Shared().g_szSoftPin.empty());
  }

  // After the soft PIN only success counts: a failing second exchange is a failed enrollment.
  void failureAfterTheSoftPinGoesBackToTheChoice() {
    // With wrong-mac, the exchange after the soft PIN fails. The window returns to the choice with
    // the token still only installed and no exit requested.
    const auto server = startServer({"--misbehave", "wrong-mac"});
    QVERIFY2(server->Ok(), server->Error().c_str());
    openWindow();
    enrollAutomatically(*server, "bob");
    waitForWorker();
    QCOMPARE(window->activeScreenCode(), Continue::kSoftPin);
    enter("Abc1", "firstEdit");
    enter("Abc1", "firstEdit");
    waitForWorker();
    QCOMPARE(window->activeScreenCode(), Continue::kEnrollmentMethod);
    // The choice screen's text becomes the failure string, a space, then Str(189).
    QCOMPARE(text("text"), Str(603) + ' ' + Str(189));
    QCOMPARE(tokenState("Kelsa Orvanti"), int32_t{INSTALLED_STATE});
    QVERIFY(exits.isEmpty());
  }

  void failedEnrollmentShowsItsTextOnceAndChangesNothing_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("reason");  // the string that names the kind of failure
    // Each row pairs a server setup and password with the string number the failure text should
    // start with.
    QTest::newRow("wrong password") << QStringList{} << "wrong" << 602;
    QTest::newRow("untrusted certificate")
        << QStringList{"--certificate", "untrusted"} << "pw-dave" << 601;
    QTest::newRow("server fault") << QStringList{"--misbehave", "wrong-mac"} << "pw-dave" << 603;
  }
  void failedEnrollmentShowsItsTextOnceAndChangesNothing() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, password);
    QFETCH(int, reason);
    std::vector<std::string> switches;
    // startServer takes standard strings, so the row's switches are converted one by one.
    for (const QString& a : arguments) switches.push_back(a.toStdString());
    const auto server = startServer(switches);
    QVERIFY2(server->Ok(), server->Error().c_str());
    openWindow();
    newTokenToTheChoice();
    click("autoButton");
    enter(QString::fromStdString(server->Url()));
    fill("firstEdit", "dave");
    fill("passwordEdit", password);
    click("continueButton");
    confirmServer(*server, "dave");
    waitForWorker();
    QCOMPARE(window->activeScreenCode(), Continue::kEnrollmentMethod);
    QCOMPARE(text("text"), Str(reason) + ' ' + Str(189));
    QCOMPARE(tokenState("Kelsa Orvanti"), int32_t{INSTALLED_STATE});
    QCOMPARE(CountTokens(), 1);
    QVERIFY(exits.isEmpty());
    // The failure is told once: the next showing has the usual text.
    OV_ReleaseInstance();
    QCOMPARE(OV_CreateInstanceA("Kelsa Orvanti", 0), OV_OK);
    click("autoButton");
    window->findChild<QAbstractButton*>("backButton")->click();
    Drain();
    QCOMPARE(text("text"), Str(147));
  }

  // While the server is asked the screen shows that it works; Cancel, Escape and closing the
  // window end the wait at once. The exchange finishes behind it, and the token it enrolled is
  // reset to where a failed enrollment leaves it.
  void theWaitForTheServerEndsAtOnce_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("closing the window") << "close";
  }
  void theWaitForTheServerEndsAtOnce() {
    QFETCH(QString, how);
    // The server holds its first reply for 1.5 seconds. An end of the wait measured under 1000 ms
    // therefore shows the window did not wait for it.
    const auto server = startServer({"--misbehave", "slow-hello", "--delay", "1.5"});
    QVERIFY2(server->Ok(), server->Error().c_str());
    openWindow();
    int ticks = 0;
    QTimer ticker;
    // A 50 ms timer counts ticks. Five or more while busy shows the event loop keeps running
    // during the exchange.
    connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
    ticker.start(50);
    enrollAutomatically(*server, "dave");
    QVERIFY(window->getActiveChildDlg()->isBusy());
    QVERIFY(visible<QProgressBar>("enrollmentProgress") != nullptr);
    QCOMPARE(text("enrollmentStatus"), Str(kStrEnrolling));
    QTRY_VERIFY(ticks >= 5);  // the event loop serves meanwhile
    QElapsedTimer clock;
    clock.start();
    if (how == "cancel") {
      click("cancelButton");
    } else if (how == "escape") {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
      Drain();
    } else {
      window->close();
      Drain();
    }
    QVERIFY(clock.elapsed() < 1000);
    if (how == "close") {
      // Closing the window requests exit code 0; Cancel and Escape stay in the window on the
      // choice screen.
      QCOMPARE(exits, QList<int>{0});
    } else {
      QVERIFY(exits.isEmpty());
      QCOMPARE(window->activeScreenCode(), Continue::kEnrollmentMethod);
      // The abandoned exchange still holds the library, so manual enrollment stays disabled until
      // it ends.
      QVERIFY(!visible<QAbstractButton>("manualButton")->isEnabled());  // the library is busy
    }
    QVERIFY(Shared().g_szPassword.empty());
    // The exchange ends behind the window, its result dropped and its token reset.
    QTRY_COMPARE_WITH_TIMEOUT(EnrollmentWorker::AbandonedRunning(), 0, 30000);
    QCOMPARE(server->Events("provisioned").size(), std::size_t{1});
    if (how != "close") {
      QCOMPARE(window->activeScreenCode(), Continue::kEnrollmentMethod);
      QTRY_VERIFY(visible<QAbstractButton>("manualButton")->isEnabled());
    }
    QCOMPARE(tokenState("Kelsa Orvanti"), int32_t{INSTALLED_STATE});
  }

  // A string from a link, the clipboard or typing names the server; nothing reaches it before
  // the user agrees, and a host beyond ASCII is shown in its ASCII form.
  void aLinkNamesItsServerBeforeAnyConnection() {
    const auto server = startServer();
    QVERIFY2(server->Ok(), server->Error().c_str());
    // An existing token is made first, so the start string leads to a new token's name screen.
    ov::test::MakeActivatedToken("Existing", kEventPolicy);
    openWindow(Base64Lines(QStringLiteral("EnrollmentURL=%1\r\nUserID=dave\r\nPassphrase=pw-dave")
                               .arg(QString::fromStdString(server->Url()))));
    click("activateButton");
    QCOMPARE(window->activeScreenCode(), Continue::kCredentials);
    QTest::qWait(300);  // time enough for a request, were one sent
    QVERIFY(server->Events().empty());
    QCOMPARE(text("serverQuestion"),
             Str(kStrEnrollmentServerQuestion).arg(EnrollmentServer::Host(), "dave"));
    // The string already supplies user and passphrase, so only the question shows, without edit
    // boxes.
    QVERIFY(!visible<QLineEdit>("firstEdit") && !visible<QLineEdit>("passwordEdit"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // Enter on Cancel: no
    Drain();
    QCOMPARE(window->activeScreenCode(), Continue::kEnrollmentMethod);
    QVERIFY(server->Events().empty());
    QCOMPARE(tokenState("Kelsa Orvanti"), int32_t{INSTALLED_STATE});

    OV_ReleaseInstance();
    QCOMPARE(OV_CreateInstanceA("Kelsa Orvanti", 0), OV_OK);
    click("autoButton");
    // A host with non-ASCII letters is expected in the question in its ASCII-compatible form.
    enter(QStringLiteral("https://b\u00fccher.example/dskpp"));
    fill("firstEdit", "eve");
    fill("passwordEdit", "secret");
    click("continueButton");
    QCOMPARE(text("serverQuestion"),
             Str(kStrEnrollmentServerQuestion).arg("xn--bcher-kva.example", "eve"));
  }

  // The enrollment string from a QR code (an image file dropped or chosen, the dialog answered; the
  // clipboard; the screen) goes through the checks of a typed one: the next screen names the server before anything is sent.
  // A code without a valid string leaves a message and the screen as it was.
  void aQrCodeNamesItsServerBeforeAnyConnection() {
    const auto server = startServer();
    QVERIFY2(server->Ok(), server->Error().c_str());
    // Emptied first, so the clipboard button must be absent until an image is placed there.
    QGuiApplication::clipboard()->clear();
    const QString valid = Base64Lines(QStringLiteral("EnrollmentURL=%1\r\nUserID=dave\r\nPassphrase=pw-dave")
                                          .arg(QString::fromStdString(server->Url())));
    const auto folder = ov::test::PrivateHome::Root();
    const std::string httpCode = (folder / "http.png").string();
    // The first image's string names only an http URL and is expected to be refused as no
    // enrollment.
    ov::test::WriteFile(httpCode, ov::test::EncodePng(ov::test::QrImage(
        Base64Lines(QStringLiteral("EnrollmentURL=http://enroll.example/")).toStdString())));
    // A 900 by 420 canvas holds two codes side by side: a plain link, then the enrollment string.
    // The expected text formats kStrQrCodeUsed with 2 and 2 before the question.
    ov::test::GreyImage two = ov::test::Canvas(900, 420);
    ov::test::Place(two, ov::test::QrImage("https://portal.example/help"), 10, 10);
    ov::test::Place(two, ov::test::QrImage("orvanti:enrollment=" + valid.toStdString()), 430, 10);
    const std::string twoCodes = (folder / "two.jpg").string();
    ov::test::WriteFile(twoCodes, ov::test::EncodeJpeg(two));
    QString chosen;
    // The file dialog is replaced by one returning chosen; an empty string stands for Cancel.
    FileDialogs::SetHandler([&](const QString&, const QString&) { return chosen; });

    openWindow();
    newTokenToTheChoice();
    click("autoButton");
    QCOMPARE(window->activeScreenCode(), Continue::kPortalUrl);
    QVERIFY(visible<QAbstractButton>("scanQrButton") != nullptr);
    QCOMPARE(visible<QAbstractButton>("qrImageButton")->text(), Str(kStrQrFromImage));
    QVERIFY2(visible<QAbstractButton>("qrClipboardButton") == nullptr, "no image on the clipboard");
    const QString typed = visible<QLineEdit>("edit")->text();

    // An image file dropped on the screen.
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(QString::fromStdString(httpCode))});
    QWidget* screen = visible<QLineEdit>("edit")->parentWidget();
    // The drag enter must be accepted for the screen to take the drop that follows.
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(screen, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(screen, &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(window->activeScreenCode(), Continue::kPortalUrl);
    QCOMPARE(text("message"), Str(kStrQrHoldsNoEnrollment));
    // A refused code leaves the typed URL untouched.
    QCOMPARE(visible<QLineEdit>("edit")->text(), typed);
    chosen.clear();  // Cancel in the dialog: nothing happens
    click("qrImageButton");
    QCOMPARE(text("message"), Str(kStrQrHoldsNoEnrollment));

    chosen = QString::fromStdString(twoCodes);
    click("qrImageButton");
    QCOMPARE(window->activeScreenCode(), Continue::kCredentials);
    QCOMPARE(text("serverQuestion"),
             Str(kStrQrCodeUsed, 2, 2) + "\n\n" +
                 Str(kStrEnrollmentServerQuestion).arg(EnrollmentServer::Host(), "dave"));
    QTest::qWait(300);  // time enough for a request, were one sent
    QVERIFY(server->Events().empty());
    click("cancelButton");
    QCOMPARE(window->activeScreenCode(), Continue::kEnrollmentMethod);

    // From the clipboard: the action is there only while it holds an image.
    click("autoButton");
    QCOMPARE(window->activeScreenCode(), Continue::kPortalUrl);
    const auto code = ov::test::QrImage(valid.toStdString());
    // QImage only wraps the pixel buffer, with bytes per line equal to the width; copy() gives the
    // clipboard image its own data.
    QImage image(code.pixels.data(), code.width, code.height, code.width, QImage::Format_Grayscale8);
    image = image.copy();
    QGuiApplication::clipboard()->setImage(image);
    // Draining lets the screen react to the clipboard change and show its button before it is
    // clicked.
    Drain();
    click("qrClipboardButton");
    QCOMPARE(window->activeScreenCode(), Continue::kCredentials);
    QCOMPARE(text("serverQuestion"),
             Str(kStrEnrollmentServerQuestion).arg(EnrollmentServer::Host(), "dave"));
    QVERIFY(server->Events().empty());
    click("cancelButton");

    // Scan QR code: the code shown in another window on the screen.
    click("autoButton");
    QCOMPARE(window->activeScreenCode(), Continue::kPortalUrl);
    // A separate window right of the main one shows the code. The scan reads the screen, so it
    // must be exposed first.
    QLabel portal;
    portal.setPixmap(QPixmap::fromImage(image));
    portal.move(window->geometry().right() + 20, 10);
    portal.show();
    QVERIFY(QTest::qWaitForWindowExposed(&portal));
    click("scanQrButton");
    QCOMPARE(window->activeScreenCode(), Continue::kCredentials);
    QCOMPARE(text("serverQuestion"),
             Str(kStrEnrollmentServerQuestion).arg(EnrollmentServer::Host(), "dave"));
    QVERIFY(server->Events().empty());
    FileDialogs::SetHandler({});
    QGuiApplication::clipboard()->clear();
  }

  void startWithAnEnrollmentString_data() {
    QTest::addColumn<QString>("lines");
    QTest::addColumn<int>("screen");
    // Only the URL stops at the credentials; a full string enrolls dave straight through to his
    // 8-digit passcode.
    QTest::newRow("URL only: the credentials") << "EnrollmentURL=%1" << Continue::kCredentials;
    QTest::newRow("URL, user and passphrase: enrolled at once")
        << "EnrollmentURL=%1\r\nUserID=dave\r\nPassphrase=pw-dave" << Continue::kPasscode;
  }
  void startWithAnEnrollmentString() {
    QFETCH(QString, lines);
    QFETCH(int, screen);
    const auto server = startServer();
    QVERIFY2(server->Ok(), server->Error().c_str());
    ov::test::MakeActivatedToken("Existing", kEventPolicy);
    openWindow(Base64Lines(lines.arg(QString::fromStdString(server->Url()))));
    QCOMPARE(window->activeScreenCode(), Continue::kTokenName);
    click("activateButton");
    Drain();
    // The question and the wait are optional here: URL-only starts skip them, full strings need
    // both.
    if (visible<QLabel>("serverQuestion") != nullptr) confirmServer(*server, "dave");
    if (window->getActiveChildDlg()->isBusy()) waitForWorker();
    QCOMPARE(window->activeScreenCode(), screen);
    if (screen == Continue::kCredentials) {
      QVERIFY(visible<QLineEdit>("firstEdit") && visible<QLineEdit>("passwordEdit"));
    } else {
      QCOMPARE(shownCode(), ov::test::Hotp(provisionedKey(*server), 0, 8));
    }
  }

  // A start with an enrollment string goes to the new token's name whatever the number of
  // tokens; with ten held, the name screen says so and makes no eleventh.
  void aStartWithAnEnrollmentStringMakesNoTokenBeyondTheLimit() {
    // Fills the store to the limit before starting, so the new token would be one too many.
    for (int i = 1; i <= kMaxTokens; ++i) {
      ov::test::MakeInstalledToken("Token " + std::to_string(i));
    }
    openWindow(Base64Lines(QStringLiteral(
        "EnrollmentURL=https://enroll.example/dskpp\r\nUserID=dave\r\nPassphrase=pw")));
    QCOMPARE(window->activeScreenCode(), Continue::kTokenName);
    for (const char* name : {"activateButton", "activateLaterButton"}) {
      click(name);
      QCOMPARE(window->activeScreenCode(), Continue::kTokenName);
      QCOMPARE(text("errorText"), Str(kStrTokenLimit, kMaxTokens));
      // The error's accessible name must match its shown text, so screen readers announce the
      // limit too.
      QCOMPARE(visible<QLabel>("errorText")->accessibleName(), text("errorText"));
    }
    // Neither button added a token; the count stays at the limit.
    QCOMPARE(ov::app::CountTokens(), kMaxTokens);
  }
};

OV_APP_TEST_MAIN(EnrollmentFlowTest)
#include "EnrollmentFlowTest.moc"
