// The token list, its side bar, token information and the confirmation screens, through the real
// library: what each shows, and what each does to the tokens.
#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/qt/MainWindow.h"
#include "app/core/Navigation.h"
#include "app/qt/SecretClipboard.h"
#include "app/qt/Strings.h"
#include "app/qt/screens/BlackPortionDialog.h"
#include "app/qt/screens/RHGenericChildDialog.h"
#include "app/qt/screens/TokenListDialog.h"
#include "app/qt/widgets/CustomListCtrl.h"
#include "app/qt/widgets/DualDialogWrapper.h"
#include "engine/PasscodeTime.h"
#include "support/TokenFixtures.h"
#include "tests/app/AppTestSupport.h"

using namespace ov::app;
using ov::test::Drain;

class ScreensTest : public QObject, protected ov::test::WindowDriver {
  Q_OBJECT

  // The image index of each row, by token name.
  QMap<QString, int> images() const {
    // Keyed by the shown name, so two rows with the same text would fold into one entry; tests
    // compare the whole map, so a missing or extra row fails.
    QMap<QString, int> result;
    CustomListCtrl* control = list()->list();
    for (int row = 0; row < control->topLevelItemCount(); ++row) {
      QTreeWidgetItem* item = control->topLevelItem(row);
      // The value is the row's own kImageRole data; the tests below expect -1 for a plain token, 0
      // for one not activated and 1 for a locked one.
      result[item->text(0)] = item->data(0, TokenListDialog::kImageRole).toInt();
    }
    return result;
  }
  // Searches row by row on the shown text and gives -1 when nothing matches; topLevelItem(-1)
  // returns null, so callers that chain on it need the name to be present.
  int rowOf(const QString& name) const {
    CustomListCtrl* control = list()->list();
    for (int row = 0; row < control->topLevelItemCount(); ++row) {
      if (control->topLevelItem(row)->text(0) == name) return row;
    }
    return -1;
  }
  // visible<T> comes from WindowDriver and can give null when no such visible widget exists, which
  // the side-bar test uses to prove a button is absent.
  QAbstractButton* button(const char* name) const { return visible<QAbstractButton>(name); }
  QString visibleText(const char* name) const {
    QLabel* label = visible<QLabel>(name);
    // An absent or hidden label reads as an empty string, so an empty comparison cannot tell a
    // missing label from a blank one.
    return label != nullptr ? label->text() : QString();
  }
  // Locks "Locked" (PIN 1234) with two wrong PINs; gives the seconds the lock-out lasts.
  int32_t lockToken() {
    // The PIN checks and the info query need an open instance; it is released at the end so that
    // the window later opens tokens on its own.
    OV_CreateInstanceA("Locked", 0);
    OV_ValidatePinA("0000");
    OV_ValidatePinA("0000");
    OVTokenInfoA info{};
    OV_GetTokenInfoA(&info);
    // The remaining lock time is read before OV_FreeTokenInfoA, and the instance is released only
    // after the info call, while the token is still open.
    const int32_t left = info.m_nLockTimeLeft;
    OV_FreeTokenInfoA(&info);
    OV_ReleaseInstance();
    return left;
  }

 private slots:
  // QtTest calls init and cleanup around every test function and every data row, so each case
  // starts from what begin() sets up; a failed library start stops the case here instead of
  // misleading later checks.
  void init() {
    begin();
    QCOMPARE(env->initialized, OV_OK);
  }
  void cleanup() { end(); }

  void listShowsNotActivatedAndLockedImages() {
    ov::test::MakeActivatedToken("Plain", ov::test::kEventPolicy);
    ov::test::MakeInstalledToken("Waiting");
    ov::test::MakeActivatedToken("Locked", ov::test::kPinPolicy, "1234");
    // The lock is set before the window opens, so the list sees it when it first fills.
    QVERIFY(lockToken() > 0);
    openWindow();
    const QMap<QString, int> expected{{"Plain", -1}, {"Waiting", 0}, {"Locked", 1}};
    QCOMPARE(images(), expected);
    CustomListCtrl* control = list()->list();
    // The locked row's accessible text must carry Str(203), so a screen reader hears about the
    // lock and not only the image does.
    QVERIFY(control->topLevelItem(rowOf("Locked"))
                ->data(0, Qt::AccessibleTextRole)
                .toString()
                .contains(Str(203)));
  }

  void listRefreshesItselfWhenTheLockEnds() {
    ov::test::MakeActivatedToken("Plain", ov::test::kEventPolicy);
    ov::test::MakeActivatedToken("Locked", ov::test::kPinPolicy, "1234");
    const int32_t left = lockToken();
    QVERIFY(left > 0);
    openWindow();
    QCOMPARE(images()["Locked"], 1);
    // The list's refresh timer is found by its object name as a child of the list dialog.
    QTimer* refresh = list()->findChild<QTimer*>("timer223");
    QVERIFY(refresh != nullptr && refresh->isActive());
    // The interval is the remaining lock in milliseconds; for example, 30 seconds left would give
    // 30000, so the refresh lands just as the lock ends.
    QCOMPARE(refresh->interval(), left * 1000);
    // The test clock moves first; a refresh before this would still find the token locked and keep
    // image 1.
    env->clock.now += left;
    refresh->start(1);  // the lock has run out by the test's clock: let the refresh come now
    // QTRY_COMPARE polls the event loop, which lets the 1 ms timer fire and the list rebuild.
    QTRY_COMPARE(images()["Locked"], -1);
    // With no token still locked, the refresh is not armed again.
    QVERIFY(!refresh->isActive());
  }

  // Leaving the list stops its refresh; coming back (Back from the information, Cancel on a new
  // token's name) arms it again, so the lock image still goes when the lock ends.
  void listRefreshComesBackWithTheList_data() {
    // Both columns are button object names: the first leaves the list, the second leads back to
    // it.
    QTest::addColumn<QString>("away");
    QTest::addColumn<QString>("back");
    QTest::newRow("application information, Back") << "infoButton"
                                                   << "backButton";
    QTest::newRow("Add, then Cancel") << "addRenameButton"
                                      << "cancelButton";
  }
  void listRefreshComesBackWithTheList() {
    QFETCH(QString, away);
    QFETCH(QString, back);
    ov::test::MakeActivatedToken("Plain", ov::test::kEventPolicy);  // two tokens: the list first
    ov::test::MakeActivatedToken("Locked", ov::test::kPinPolicy, "1234");
    const int32_t left = lockToken();
    QVERIFY(left > 0);
    openWindow();
    // Checking for null before clicking turns a missing button into a failed check rather than a
    // crash.
    QVERIFY(button(qPrintable(away)) != nullptr);
    button(qPrintable(away))->click();
    Drain();
    // Proves the first click really left the list, so the later check shows a return and not a
    // screen that never changed.
    QVERIFY(window->activeScreenCode() != Continue::kTokenList);
    QVERIFY(button(qPrintable(back)) != nullptr);
    button(qPrintable(back))->click();
    Drain();
    QCOMPARE(window->activeScreenCode(), Continue::kTokenList);
    // Looked up after the return, so the check applies to the timer the list has now.
    QTimer* refresh = list()->findChild<QTimer*>("timer223");
    QVERIFY(refresh != nullptr && refresh->isActive());
    // As in the test above, the clock passes the lock before the timer is hurried.
    env->clock.now += left;
    refresh->start(1);
    QTRY_COMPARE(images()["Locked"], -1);
  }

  void tokensAreListedByNameIgnoringCase() {
    // Mixed case and "bravo 2" beside "Bravo" test an order that ignores case and puts the shorter
    // name first.
    for (const char* name : {"delta", "Charlie", "bravo 2", "Echo", "alpha", "Bravo"}) {
      ov::test::MakeInstalledToken(name);
    }
    openWindow();
    QStringList names;
    CustomListCtrl* control = list()->list();
    for (int row = 0; row < control->topLevelItemCount(); ++row) {
      names << control->topLevelItem(row)->text(0);
    }
    // A case-sensitive order would put Bravo, Charlie and Echo before alpha, so this order holds
    // only when case is ignored.
    QCOMPARE(names, (QStringList{"alpha", "Bravo", "bravo 2", "Charlie", "delta", "Echo"}));
  }

  // A stored name with a line break (older files did not check names) is shown escaped, in the
  // list and in the title, and still opens under its real name.
  void aStoredNameWithALineBreakIsShownEscapedAndStillOpens() {
    QVERIFY(ov::test::MakeOv3Token("Line\nBreak", "", INSTALLED_STATE));
    // A second token keeps the window on the list, as in the other tests.
    ov::test::MakeActivatedToken("Other", ov::test::kEventPolicy);
    openWindow();
    // The newline is shown as the text \x0a; if the row is missing, the failure message lists
    // every shown name, joined by "|".
    QVERIFY2(images().contains("Line\\x0aBreak"), qPrintable(images().keys().join("|")));
    // choose() finds the row by its shown, escaped text.
    choose("Line\\x0aBreak");
    QCOMPARE(window->activeScreenCode(), Continue::kInactiveToken);
    // The shared state keeps the real name with the newline, and that is the name the token is
    // opened under.
    QCOMPARE(ToQString(Shared().g_szTokenName), QStringLiteral("Line\nBreak"));
    // The title's accessible name is also the escaped form.
    QCOMPARE(window->findChild<QLabel*>("titleLabel")->accessibleName(),
             QStringLiteral("Line\\x0aBreak"));
  }

  void choosingATokenOpensItsScreen_data() {
    // Each row gives a token name and the Continue screen code its choice must lead to.
    QTest::addColumn<QString>("token");
    QTest::addColumn<int>("screen");
    QTest::newRow("event token: passcode") << "Event" << Continue::kPasscode;
    QTest::newRow("not activated: inactive notice") << "Waiting" << Continue::kInactiveToken;
  }
  void choosingATokenOpensItsScreen() {
    QFETCH(QString, token);
    QFETCH(int, screen);
    ov::test::MakeActivatedToken("Event", ov::test::kEventPolicy);
    ov::test::MakeInstalledToken("Waiting");
    openWindow();
    choose(token);
    QCOMPARE(window->activeScreenCode(), screen);
    // Choosing a token stores its name in the shared state, and the title shows the same name.
    QCOMPARE(ToQString(Shared().g_szTokenName), token);
    QCOMPARE(window->findChild<QLabel*>("titleLabel")->text(), token);
  }

  void passcodesFollowTheCounterAndTheButtonWaitsFiveSeconds() {
    const auto key = ov::test::MakeActivatedToken("Event", ov::test::kEventPolicy);
    ov::test::MakeActivatedToken("Other", ov::test::kEventPolicy);
    openWindow();
    choose("Event");
    // Hotp(key, counter, digits): the first passcode of an event token uses counter 0 and 8
    // digits.
    QCOMPARE(visibleText("code"), QString::fromStdString(ov::test::Hotp(key, 0, 8)));
    QAbstractButton* next = button("continueButton");
    QVERIFY(!next->isEnabled());
    // This timer belongs to the passcode screen and holds the Continue button disabled.
    auto* lock = window->getActiveChildDlg()->findChild<QTimer*>("timer222");
    QVERIFY(lock->isActive());
    // The interval must lie above 4000 ms and at most 5000 ms.
    QVERIFY(lock->interval() > 4000 && lock->interval() <= 5000);
    // Restarting the timer at 1 ms skips the wait without changing what happens when it fires.
    lock->start(1);
    QTRY_VERIFY(next->isEnabled());
    // Each click moves the counter on by one and locks the button again until the timer fires.
    next->click();
    QCOMPARE(visibleText("code"), QString::fromStdString(ov::test::Hotp(key, 1, 8)));
    QVERIFY(!next->isEnabled());
    lock->start(1);
    QTRY_VERIFY(next->isEnabled());
    next->click();
    QCOMPARE(visibleText("code"), QString::fromStdString(ov::test::Hotp(key, 2, 8)));
  }

  void timeTokenCountsDownAndShowsTheNextStepsPasscode() {
    const auto key = ov::test::MakeActivatedToken("Time", ov::test::kTimePolicy);
    ov::test::MakeActivatedToken("Other", ov::test::kEventPolicy);
    // Step number used to place the test clock inside one 30-second time step.
    const int64_t step = 25110506;
    // now = base + 30 × step + 20 is 20 seconds into the step, which leaves 30 − 20 = 10 seconds.
    env->clock.now = ov::kTimeStepBaseUnixSeconds + 30 * step + 20;  // 10 seconds left
    openWindow();
    choose("Time");
    // A time token's passcode has 6 digits, with the step number as its counter.
    QCOMPARE(visibleText("code"), QString::fromStdString(ov::test::Hotp(key, step, 6)));
    QCOMPARE(visibleText("secondsValue"), QStringLiteral("10"));
    env->clock.now += 3;
    // 10 − 3 = 7, shown padded to two digits as "07".
    QTRY_COMPARE(visibleText("secondsValue"), QStringLiteral("07"));
    // 20 + 3 + 7 = 30 seconds reaches base + 30 × (step + 1), so the counter becomes step + 1 and
    // the count-down starts again at 30.
    env->clock.now += 7;  // the next step
    QTRY_COMPARE(visibleText("code"), QString::fromStdString(ov::test::Hotp(key, step + 1, 6)));
    QTRY_COMPARE(visibleText("secondsValue"), QStringLiteral("30"));
  }

  // Under the count-down a line says that the system does not keep the clock in step, named as it
  // reads for a screen reader; it goes at the next tick once the system does.
  void clockNoteFollowsTheSystem() {
    ov::test::MakeActivatedToken("Time", ov::test::kTimePolicy);
    ov::test::MakeActivatedToken("Other", ov::test::kEventPolicy);
    // The clock state is set through the test environment before the window opens, so the first
    // time screen already sees it.
    env->clock.sync = ov::platform::Clock::Sync::NotSynchronized;
    openWindow();
    choose("Time");
    const QString note =
        QStringLiteral("Your computer's clock is not synchronized; time-based passcodes may be refused.");
    QCOMPARE(visibleText("clockNote"), note);
    QCOMPARE(window->findChild<QLabel*>("clockNote")->accessibleName(), note);
    env->clock.sync = ov::platform::Clock::Sync::Synchronized;
    // visible gives null once the note is hidden; QTRY_VERIFY waits through the screen's ticks for
    // that.
    QTRY_VERIFY(visible<QLabel>("clockNote") == nullptr);
  }

  // The passcode copied with Ctrl+C or Copy: marked as a secret, and taken off the clipboard after
  // the delay, when the screen closes or the passcode expires, unless the user copied something
  // else since.
  void passcodeCopyLeavesTheClipboardInTime_data() {
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("after 30 seconds") << "delay" << true;
    QTest::newRow("something else copied since") << "other" << false;
    QTest::newRow("the screen closes") << "close" << true;
    QTest::newRow("the next time step") << "step" << true;
  }
  void passcodeCopyLeavesTheClipboardInTime() {
    // The ending says which event ends the copy; cleared says whether the clipboard must then be
    // empty.
    QFETCH(QString, ending);
    QFETCH(bool, cleared);
    ov::test::MakeActivatedToken("Time", ov::test::kTimePolicy);
    ov::test::MakeActivatedToken("Other", ov::test::kEventPolicy);
    // 25 seconds into the step leaves 5, which the "step" ending crosses by adding 5 to the clock.
    env->clock.now = ov::kTimeStepBaseUnixSeconds + 30 * 25110506 + 25;
    openWindow();
    choose("Time");
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Clearing first shows that the copy itself put the passcode there.
    clipboard->clear();
    const QString passcode = visibleText("code");
    if (ending == "delay") {
      button("copyButton")->click();
    } else {
      // The key sequence only reaches the window once it is active, so the test waits for that
      // before sending the copy shortcut.
      QApplication::setActiveWindow(window.get());
      QVERIFY(QTest::qWaitForWindowActive(window.get()));
      QTest::keySequence(window.get(), QKeySequence::Copy);
    }
    QCOMPARE(clipboard->text(), passcode);
    // Checks the password-manager hint entry "x-kde-passwordManagerHint" with the value "secret"
    // in the copied data.
    QCOMPARE(clipboard->mimeData()->data("x-kde-passwordManagerHint"), QByteArray("secret"));
    // The delay timer belongs to the SecretClipboard singleton, not to the screen, and runs for
    // 30000 ms after a copy.
    QTimer* delay = SecretClipboard::Instance().timer();
    QVERIFY(delay->isActive());
    QCOMPARE(delay->interval(), 30000);
    if (ending == "delay") delay->start(1);
    if (ending == "other") {
      // The user's own text replaces the passcode before the delay fires, and the clearing must
      // then leave it alone.
      clipboard->setText("my own text");
      delay->start(1);
    }
    // Back closes the passcode screen.
    if (ending == "close") window->findChild<QAbstractButton*>("backButton")->click();
    if (ending == "step") env->clock.now += 5;
    // The step ending waits 1500 ms so the screen can see the passcode expire; the other endings
    // only need queued work to run.
    QTest::qWait(ending == "step" ? 1500 : 50);
    Drain();
    QCOMPARE(clipboard->text(), cleared ? QString() : QStringLiteral("my own text"));
    // In every case the singleton stops holding the secret, even when it leaves the user's text in
    // place.
    QVERIFY(!SecretClipboard::Instance().holdsSecret());
  }

  // A passcode belongs to the token it was made for: choosing another token forgets it, so no
  // screen can show one token's passcode under another's name.
  void aPasscodeIsShownOnlyForItsOwnToken() {
    // Works on the shared state directly, with no window open.
    Shared().setTokenName(L"First");
    Shared().setPasscode(L"123456");
    QCOMPARE(QString::fromStdWString(std::wstring(Shared().currentPasscode())),
             QStringLiteral("123456"));
    Shared().setTokenName(L"Second");
    QVERIFY(Shared().currentPasscode().empty());
    // Going back to the first name does not bring its passcode back, so a change of name discards
    // it and does not keep one for each token.
    Shared().setTokenName(L"First");
    QVERIFY(Shared().currentPasscode().empty());
    // Both the accessor and the stored field are empty.
    QVERIFY(Shared().g_szPasscode.empty());
  }

  void sideBarOffersWhatTheTokenAllows() {
    ov::test::MakeActivatedToken("Event", ov::test::kEventPolicy);
    ov::test::MakeInstalledToken("Waiting");
    openWindow();
    // On the list there is no chosen token, so only information and Add are shown, and the Add
    // button is named Str(104).
    QVERIFY(button("infoButton") && button("addRenameButton"));
    QCOMPARE(button("addRenameButton")->accessibleName(), Str(104));
    QVERIFY(!button("deleteButton") && !button("deactivateButton") && !button("changePinButton"));
    choose("Event");
    // With a token chosen, the same button is named Str(193).
    QCOMPARE(button("addRenameButton")->accessibleName(), Str(193));
    QVERIFY(!button("changePinButton")->isEnabled());  // no PIN to change
    QVERIFY(button("deactivateButton")->isEnabled() && button("deleteButton")->isEnabled());
    window->findChild<QAbstractButton*>("backButton")->click();
    Drain();
    choose("Waiting");
    // A token that is not activated shows neither the add/rename button nor the change-PIN button.
    QVERIFY(!button("addRenameButton") && !button("changePinButton"));
    QVERIFY(!button("deactivateButton")->isEnabled());  // nothing to deactivate yet
    QVERIFY(button("deleteButton")->isEnabled());
  }

  void tokenInformationShowsTheTokensFacts() {
    ov::test::MakeActivatedToken("Time", ov::test::kTimePolicy);
    ov::test::MakeActivatedToken("Other", ov::test::kEventPolicy);
    openWindow();
    choose("Time");
    button("infoButton")->click();
    Drain();
    QCOMPARE(window->activeScreenCode(), Continue::kTokenInfo);
    // The information screen of a time token shows Str(198) for its mode, its policy text, a
    // "Level" line, Str(208) for the PIN and the app's version.
    QCOMPARE(visibleText("modeValue"), Str(198));
    QCOMPARE(visibleText("policyValue"), QString::fromStdString(ov::test::kTimePolicy));
    QVERIFY(visibleText("levelValue").startsWith("Level "));
    QCOMPARE(visibleText("pinSetValue"), Str(208));
    QCOMPARE(visibleText("versionValue"), QStringLiteral(OV_APP_VERSION));
    // Captions and values alike are in the information grey.
    for (const char* name : {"modeLabel", "policyLabel", "levelLabel", "pinSetLabel",
                             "versionLabel", "modeValue", "policyValue"}) {
      QLabel* label = visible<QLabel>(name);
      QVERIFY2(label != nullptr, name);
      // RGB 88, 89, 91 is the grey that both captions and values must use as their window text
      // colour.
      QVERIFY2(label->palette().color(QPalette::WindowText) == QColor(88, 89, 91), name);
    }
    // indicatorB is visible on the information screen and must be hidden again once the list
    // returns.
    QVERIFY(window->findChild<QLabel*>("indicatorB")->isVisible());
    // timer221 on the information screen runs for 60000 ms, a minute.
    auto* inactivity = window->getActiveChildDlg()->findChild<QTimer*>("timer221");
    QVERIFY(inactivity != nullptr && inactivity->isActive());
    QCOMPARE(inactivity->interval(), 60000);
    inactivity->start(1);  // a minute without activity: back to the list
    QTRY_COMPARE(window->activeScreenCode(), Continue::kTokenList);
    QVERIFY(!window->findChild<QLabel*>("indicatorB")->isVisible());
  }

  void thePinFieldTypesInTheValueGrey() {
    ov::test::MakeActivatedToken("Guarded", ov::test::kPinPolicy, "2580");
    ov::test::MakeActivatedToken("Other", ov::test::kEventPolicy);
    openWindow();
    choose("Guarded");
    // A token with a PIN policy opens on the PIN screen, not on a passcode.
    QCOMPARE(window->activeScreenCode(), Continue::kTokenPin);
    QLineEdit* pin = visible<QLineEdit>("edit");
    QVERIFY(pin != nullptr);
    // The field's text colour is the same grey as the information values.
    QCOMPARE(pin->palette().color(QPalette::Text), QColor(88, 89, 91));
  }

  void applicationInformationFromTheListShowsNoTokenRows() {
    ov::test::MakeActivatedToken("First", ov::test::kEventPolicy);
    ov::test::MakeActivatedToken("Second", ov::test::kEventPolicy);
    openWindow();
    QCOMPARE(window->activeScreenCode(), Continue::kTokenList);
    QVERIFY(button("infoButton") != nullptr);
    button("infoButton")->click();
    Drain();
    QCOMPARE(window->activeScreenCode(), Continue::kApplicationInfo);
    QVERIFY(visibleText("modeValue").isEmpty());
    QCOMPARE(visibleText("copyright"), Str(123));
    // No inactivity timer here: a hidden screen never sends the user anywhere.
    auto* inactivity = window->getActiveChildDlg()->findChild<QTimer*>("timer221");
    QVERIFY(inactivity == nullptr || !inactivity->isActive());
  }

  void deactivateSendsTheTokenBackToEnrollment() {
    ov::test::MakeActivatedToken("Event", ov::test::kEventPolicy);
    ov::test::MakeActivatedToken("Other", ov::test::kEventPolicy);
    openWindow();
    choose("Event");
    button("deactivateButton")->click();
    Drain();
    // The confirmation screen shows Str(142), and its main button carries the deactivation out.
    QCOMPARE(window->activeScreenCode(), Continue::kDeactivateConfirm);
    QCOMPARE(visibleText("text"), Str(142));
    button("mainButton")->click();
    Drain();
    QCOMPARE(window->activeScreenCode(), Continue::kEnrollmentMethod);
    // After deactivation the token is back in INSTALLED_STATE and the window goes to the
    // enrollment method.
    QCOMPARE(ov::test::OpenTokenState(), int32_t{INSTALLED_STATE});
  }

  void deleteLeadsToTheListOrTheWelcome() {
    ov::test::MakeActivatedToken("First", ov::test::kEventPolicy);
    ov::test::MakeActivatedToken("Second", ov::test::kEventPolicy);
    openWindow();
    choose("First");
    button("deleteButton")->click();
    Drain();
    // The delete confirmation shows Str(145); with one token left the list remains, and deleting
    // the last one leads to the welcome screen without a Back button.
    QCOMPARE(visibleText("text"), Str(145));
    button("mainButton")->click();
    Drain();
    QCOMPARE(window->activeScreenCode(), Continue::kTokenList);
    QCOMPARE(images().keys(), QStringList{"Second"});
    choose("Second");
    button("deleteButton")->click();
    Drain();
    button("mainButton")->click();
    Drain();
    QCOMPARE(window->activeScreenCode(), Continue::kWelcome);
    QVERIFY(!window->findChild<QAbstractButton*>("backButton")->isVisible());
  }

  void failedDeactivationOrDeletionSaysSoAndStays_data() {
    // Each row gives the confirmation screen code and the string id its failure message must use.
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("message");
    QTest::newRow("deactivate") << Continue::kDeactivateConfirm << kStrDeactivateFailed;
    QTest::newRow("delete") << Continue::kDeleteConfirm << kStrDeleteFailed;
  }
  void failedDeactivationOrDeletionSaysSoAndStays() {
    QFETCH(int, code);
    QFETCH(int, message);
    ov::test::MakeActivatedToken("Event", ov::test::kEventPolicy);
    ov::test::MakeActivatedToken("Other", ov::test::kEventPolicy);
    openWindow();
    choose("Event");
    // Posting the navigation event opens the confirmation screen directly for the chosen token;
    // Drain delivers it.
    QCoreApplication::postEvent(window.get(), new NavigationEvent(WM_CONTINUE_MSG, code));
    Drain();
    OV_ReleaseInstance();  // the library now refuses: no token is open
    button("mainButton")->click();
    Drain();
    QCOMPARE(window->activeScreenCode(), code);
    QCOMPARE(visibleText("errorText"), Str(message));
    // No timer may still run on the failed screen, so nothing moves the user away; a failure names
    // the timer.
    for (QTimer* timer : window->getActiveChildDlg()->findChildren<QTimer*>()) {
      QVERIFY2(!timer->isActive(), qPrintable(timer->objectName()));
    }
    // exits stays empty: the failure did not end the application.
    QVERIFY(exits.isEmpty());
  }

  void failingOpenShowsTheErrorAndStaysOnTheList() {
    ov::test::MakeActivatedToken("Event", ov::test::kEventPolicy);
    ov::test::MakeActivatedToken("Other", ov::test::kEventPolicy);
    openWindow();
    auto* shown = window->getActiveChildDlg();
    QCOMPARE(OV_Finalize(), OV_OK);  // from here on every open fails
    choose("Event");
    // Exactly one message box appears, with Str(213).
    QCOMPARE(env->boxes, QStringList{Str(213)});
    // The same list dialog stays active and visible; no other screen replaced it.
    QCOMPARE(window->getActiveChildDlg(), shown);
    QVERIFY(shown->isVisible());
    QVERIFY(exits.isEmpty());
  }

  void addButtonIsInertAtTenTokensOrMore_data() {
    // Rows 9, 10 and 11 sit on either side of the ten-token limit.
    QTest::addColumn<int>("tokens");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("9") << 9 << true;
    QTest::newRow("10") << 10 << false;
    QTest::newRow("11") << 11 << false;
  }
  void addButtonIsInertAtTenTokensOrMore() {
    QFETCH(int, tokens);
    QFETCH(bool, enabled);
    for (int i = 0; i < tokens; ++i) {
      ov::test::MakeInstalledToken("Token " + std::to_string(i));
    }
    // A copy of a token's file under another name is no token and takes no place in the limit.
    const std::filesystem::path folder = ov::GetFilePath(ov::kTokenFolderOv3);
    // The copy is in the same folder with the same .tk3 extension but under another file name; the
    // list must still show exactly as many rows as tokens were made.
    std::filesystem::copy_file(folder / (ov::OVEngineStore::GetFileName("Token 0") + ".tk3"),
                               folder / "copy-of-a-token.tk3");
    openWindow();
    QCOMPARE(images().size(), tokens);
    QCOMPARE(button("addRenameButton")->isEnabled(), enabled);
    // On the list the active child is a DualDialogWrapper whose second() is the side bar; both
    // static casts rely on that layout.
    auto* sideBar = static_cast<BlackPortionDialog*>(
        static_cast<DualDialogWrapper*>(window->getActiveChildDlg())->second());
    // Calling the click handler directly goes past the button's disabled state, so the check below
    // proves that the handler itself refuses: from 10 tokens on, the window stays on the list.
    sideBar->OnBnClickedBlackDlgChangeTokenNameBtn();
    Drain();
    QCOMPARE(window->activeScreenCode(), enabled ? Continue::kTokenName : Continue::kTokenList);
  }
};

OV_APP_TEST_MAIN(ScreensTest)
#include "ScreensTest.moc"
