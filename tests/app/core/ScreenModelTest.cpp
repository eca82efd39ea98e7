// What every screen shares, without a window: its timers live and die with its showing, inactivity
// sends the user back to the list, and the way from an open token to its passcode.
#include <gtest/gtest.h>

#include "app/core/Routes.h"
#include "app/core/Text.h"
#include "engine/PasscodeTime.h"
#include "frontend/StringTable.h"
#include "support/TokenFixtures.h"
#include "tests/app/core/CoreTestSupport.h"

using namespace ov::app;
using namespace ov::test;

namespace {

// A screen that counts inactivity.
class CountingModel : public ScreenModel {
 public:
  // Returning true is what makes a shown screen start the inactivity timer; a plain ScreenModel,
  // as the later test shows, never starts it even when reset.
  bool isTimer1Added() const override { return true; }
};

class ScreenModelTest : public ::testing::Test {
 protected:
  // Each test talks to the library through this environment, so a failed start stops the test
  // before it can report misleading failures.
  void SetUp() override { ASSERT_EQ(env.initialized, OV_OK); }
  CoreEnvironment env;
};

TEST_F(ScreenModelTest, TimersLiveOnlyWhileTheScreenIsShown) {
  Shown<CountingModel> screen;
  EXPECT_TRUE(screen.effects.running(TimerId::kInactivity));
  // Showing starts the inactivity count at once, with the shared kInactivityMs interval.
  EXPECT_EQ(screen.effects.timers[TimerId::kInactivity].milliseconds, kInactivityMs);
  // The final true makes the timer single-shot; the next test shows such a timer ending when it
  // fires.
  screen.model.startTimer(TimerId::kFocus, 200, true);
  // Hiding removes every timer from the effects record, the inactivity one and the single-shot
  // focus timer alike.
  screen.model.show(false);
  EXPECT_TRUE(screen.effects.timers.empty());
  EXPECT_FALSE(screen.model.isTimerRunning(TimerId::kFocus));
  // Hidden, typing does not restart the count that would later send the user to the list.
  screen.model.resetTimer(0);
  EXPECT_FALSE(screen.effects.running(TimerId::kInactivity));
  screen.model.show(true);
  screen.model.startTimer(TimerId::kButtonState, kButtonLockMs);
  // Destroying stops timers started after the screen was shown again, not only those from the
  // first showing.
  screen.model.destroy();
  EXPECT_TRUE(screen.effects.timers.empty());
}

TEST_F(ScreenModelTest, ASingleShotTimerEndsWhenItFires) {
  Shown<ScreenModel> screen;
  screen.model.startTimer(TimerId::kFocus, 200, true);
  screen.model.startTimer(TimerId::kButtonState, kButtonLockMs);
  // Both fire once: the single-shot focus timer stops, while the button-state timer, started
  // without the flag, keeps running.
  screen.model.fireTimer(TimerId::kFocus);
  screen.model.fireTimer(TimerId::kButtonState);
  EXPECT_FALSE(screen.model.isTimerRunning(TimerId::kFocus));
  EXPECT_TRUE(screen.model.isTimerRunning(TimerId::kButtonState));
}

TEST_F(ScreenModelTest, InactivityReturnsToTheListAndStopsEveryTimer) {
  Shown<CountingModel> screen;
  screen.model.startTimer(TimerId::kButtonState, kButtonLockMs);
  // Firing inactivity also stops the button-state timer it never started, as the empty timer
  // record after it shows.
  screen.model.fireTimer(TimerId::kInactivity);
  EXPECT_EQ(screen.effects.take(),
            (std::vector<Posted>{Cancelled(Cancel::kToTokenList), Indicated(Indicator::kHideA)}));
  EXPECT_TRUE(screen.effects.timers.empty());
}

TEST_F(ScreenModelTest, ScreensThatDoNotCountInactivityNeverStartIt) {
  Shown<ScreenModel> screen;
  // Resetting the inactivity timer on a screen that does not count inactivity must not start it.
  screen.model.resetTimer(TimerId::kInactivity);
  EXPECT_FALSE(screen.effects.running(TimerId::kInactivity));
}

// Where an open, activated token leads, and what GenerateOTP leaves behind.
TEST_F(ScreenModelTest, ContinueToPasscodeFollowsTheTokensPolicy) {
  struct Case {
    const char* name;
    std::string policy;
    bool setPinFirst;
    std::vector<Posted> posted;
  };
  // Only event and time policies reach the passcode and hide indicator A; challenge and
  // PIN-setting policies lead to their own screens and show it.
  const Case cases[] = {
      {"event", kEventPolicy, true,
       {Continued(Continue::kPasscode), Indicated(Indicator::kHideA)}},
      {"time", kTimePolicy, false,
       {Continued(Continue::kPasscode), Indicated(Indicator::kHideA)}},
      {"challenge", kChallengePolicy, true,
       {Continued(Continue::kChallenge), Indicated(Indicator::kShowA)}},
      {"pin to set", kPinPolicy, true,
       {Continued(Continue::kSetPin), Indicated(Indicator::kShowA)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> key = MakeActivatedToken(c.name, c.policy);
    ASSERT_FALSE(key.empty());
    // The token name given to the library is also set on the shared state, which the screen reads.
    ASSERT_EQ(OV_CreateInstanceA(c.name, 0), OV_OK);
    Shared().setTokenName(FromUtf8(c.name));
    Shown<ScreenModel> screen;
    Text refusal;
    const bool moved = screen.model.ContinueToPasscode(c.setPinFirst,
                                                       ScreenModel::WithoutInfo::Abort, &refusal);
    EXPECT_TRUE(moved);
    EXPECT_EQ(screen.effects.take(), c.posted);
    if (c.posted.front() == Continued(Continue::kPasscode)) {
      // The passcode waiting for its screen is the token's next one.
      const bool timeBased = c.policy == kTimePolicy;
      // A time-based passcode uses 30-second steps counted from the base; with the clock 95
      // seconds past the base, the step is 3. An event token's first passcode uses counter 0 and 8
      // digits instead of 6.
      const int64_t step = (env.clock.now - ov::kTimeStepBaseUnixSeconds) / 30;
      const std::string expected = Hotp(key, timeBased ? step : 0, timeBased ? 6 : 8);
      EXPECT_EQ(ToUtf8(Shared().currentPasscode()), expected);
    }
    // Releasing the instance lets the next case open its own token with a clean state.
    OV_ReleaseInstance();
  }
}

// Such tokens come only from older files; asking for a passcode must not end the application.
TEST_F(ScreenModelTest, AMultiHostTokenIsRefusedOnTheLineOrInABox) {
  // The token is made with mode 3 in its policy and PIN 1234, which is validated so that only the
  // mode can cause the refusal.
  ASSERT_TRUE(MakeLegacyToken("Hosts", ACTIVATED_STATE, "1234", Formulate({{"mode", 3}})));
  ASSERT_EQ(OV_CreateInstanceA("Hosts", 0), OV_OK);
  ASSERT_EQ(OV_ValidatePinA("1234"), OV_OK);
  Shown<ScreenModel> screen;
  Text refusal;
  // Given a Text to fill, the refusal goes there and no message box appears; without one (the next
  // call) the same reason appears in a box.
  EXPECT_FALSE(screen.model.ContinueToPasscode(false, ScreenModel::WithoutInfo::Abort, &refusal));
  EXPECT_EQ(refusal, Text::Of(kStrMultiHostRefused));
  EXPECT_TRUE(screen.effects.boxes.empty());
  EXPECT_FALSE(screen.model.ContinueToPasscode(false, ScreenModel::WithoutInfo::Abort));
  ASSERT_EQ(screen.effects.boxes.size(), 1u);
  EXPECT_EQ(screen.effects.boxes[0].text, Text::Of(kStrMultiHostRefused).str());
  EXPECT_TRUE(screen.effects.take().empty());
  // Neither refusal posts a move or leaves a passcode behind.
  EXPECT_TRUE(Shared().currentPasscode().empty());
}

TEST_F(ScreenModelTest, WithoutAnOpenTokenTheApplicationIsAbortedOnlyWhenAsked) {
  Shown<ScreenModel> screen;
  // With DoNothing, a missing token posts nothing; with Abort, it posts kAbort, and GenerateOTP
  // without a token returns 1 and posts kAbort too.
  EXPECT_FALSE(screen.model.ContinueToPasscode(false, ScreenModel::WithoutInfo::DoNothing));
  EXPECT_TRUE(screen.effects.take().empty());
  EXPECT_FALSE(screen.model.ContinueToPasscode(false, ScreenModel::WithoutInfo::Abort));
  EXPECT_EQ(screen.effects.take(), std::vector<Posted>{Cancelled(Cancel::kAbort)});
  EXPECT_EQ(screen.model.GenerateOTP(nullptr, false).result, 1);
  EXPECT_EQ(screen.effects.take(), std::vector<Posted>{Cancelled(Cancel::kAbort)});
}

TEST_F(ScreenModelTest, ResettingATokenWhoseActivationCodeWaitsAsksFirst) {
  MakeInstalledToken("Fresh");
  ASSERT_EQ(OV_CreateInstanceA("Fresh", 0), OV_OK);
  Shared().setTokenName(L"Fresh");
  Shown<ScreenModel> screen;
  // Nothing handed out: no question.
  EXPECT_EQ(screen.model.ResetTokenAfterAsking(), std::optional<int32_t>(OV_OK));
  EXPECT_TRUE(screen.effects.boxes.empty());
  Shared().setActivationCode(L"1234-5678");
  screen.effects.answers = {false};
  // The first box is answered no, so the call returns no result and the code stays pending.
  EXPECT_EQ(screen.model.ResetTokenAfterAsking(), std::nullopt);
  EXPECT_TRUE(Shared().activationCodePending());
  // The second call goes through; two boxes in all, the second saying the activation code is
  // voided.
  EXPECT_EQ(screen.model.ResetTokenAfterAsking(), std::optional<int32_t>(OV_OK));
  EXPECT_EQ(screen.effects.boxes.size(), 2u);
  EXPECT_EQ(screen.effects.boxes[1].text, Text::Of(kStrActivationCodeVoided).str());
  EXPECT_FALSE(Shared().activationCodePending());
}

TEST(TextTest, WideTextsRoundTripThroughUtf8) {
  // The empty string and a code point beyond U+FFFF cover the edge cases of the conversion in both
  // directions.
  const std::wstring samples[] = {L"", L"Kelsa Orvanti 2", L"Gr\u00fc\u00dfe \u20ac",
                                  L"emoji \U0001F511 key"};
  for (const std::wstring& sample : samples) EXPECT_EQ(FromUtf8(ToUtf8(sample)), sample);
  // One code point each needs two, three and four bytes.
  EXPECT_EQ(ToUtf8(L"\u00e9\u20ac\U0001F511"), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x94\x91");
  // Broken UTF-8 becomes U+FFFD, never a read past the end.
  EXPECT_EQ(FromUtf8("a\xC3"), L"a\uFFFD");
  // A continuation byte with no lead byte before it.
  EXPECT_EQ(FromUtf8("\x80z"), L"\uFFFDz");
  // Each byte of a sequence that may not be used becomes its own replacement.
  EXPECT_EQ(FromUtf8("\xC0\xAF"), L"\uFFFD\uFFFD");
  EXPECT_EQ(FromUtf8("\xED\xA0\x80"), L"\uFFFD\uFFFD\uFFFD");
  // Code points with no UTF-8 form are written as U+FFFD, never as bytes another reader misreads.
  for (const char32_t invalid : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}}) {
    std::string out;
    AppendUtf8(out, invalid);
    // Streaming the code point names the one that failed.
    EXPECT_EQ(out, "\xEF\xBF\xBD") << static_cast<uint32_t>(invalid);
  }
}

TEST(TextTest, TextsOfTheTableFillTheirNumbers) {
  // Text::Of with only an id gives the string table's text unchanged; with a number it matches
  // LoadOVString's filled form.
  EXPECT_EQ(Text::Of(178).str(), std::string(ov::frontend::OVString(178)));
  EXPECT_EQ(Text::Literal("Name").str(), "Name");
  EXPECT_TRUE(Text{}.empty());
  EXPECT_EQ(Text::Of(152, 3).str(), ov::frontend::LoadOVString(152, 3));
}

// Every edit box is trimmed of the same white space, whatever the process's locale: Unicode's
// White_Space code points, and nothing that only looks empty (a zero-width space stays).
TEST(TextTest, TypedTextsAreTrimmedOfUnicodeWhiteSpace) {
  // Tab to carriage return, space, NEL, no-break space and the wider Unicode spaces and
  // separators.
  const wchar_t blanks[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,
                            0x1680, 0x2000, 0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F,
                            0x3000};
  for (const wchar_t blank : blanks) {
    const std::wstring typed = std::wstring(1, blank) + L"a b" + std::wstring(2, blank);
    EXPECT_EQ(Trimmed(typed), L"a b") << static_cast<int>(blank);
  }
  // Zero-width and format characters and soft hyphens are not blank, and neither is an ordinary
  // letter.
  for (const wchar_t kept : {L'\u200B', L'\u180E', L'\uFEFF', L'\u00AD', L'x'}) {
    EXPECT_FALSE(IsBlank(kept)) << static_cast<int>(kept);
  }
  // A field of nothing but blanks trims to the empty string.
  EXPECT_EQ(Trimmed(L" \u3000 "), L"");
}

}  // namespace
