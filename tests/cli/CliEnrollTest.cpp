// orvanti-cli enroll against the test enrollment server over HTTPS: the program as a user runs
// it, with the token's passcodes checked against the K_TOKEN the server provisioned.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "support/Base64Reference.h"
#include "support/EnrollmentServer.h"
#include "support/PasscodeReference.h"
#include "support/TestEnvironment.h"
#ifndef _WIN32
#include "support/qr/QrTestImage.h"
#endif

namespace {

using ov::test::CliResult;
using ov::test::EnrollmentServer;
using ov::test::Formulate;

// pwdlen 6 matches the 6-digit passcodes alice's test expects. pinlen 4 is why her enrollment
// reads a second line, the PIN, from standard input.
const std::string kPinPolicy = Formulate({{"mode", 0}, {"pinlen", 4}, {"pwdlen", 6}});
// dave and bob get passcodes of 8 digits and no token PIN. bob's soft-PIN rule comes from his
// entry in the users file.
const std::string kNoPinPolicy = Formulate({{"mode", 0}, {"pinlen", 0}, {"pwdlen", 8}});

using ov::test::Base64;
using ov::test::FromHex;

// Each test gets a fresh folder, a users file and a running enrollment server. Tests check
// server->Ok() themselves, because a constructor cannot fail a test with ASSERT.
class CliEnrollTest : public ::testing::Test {
 protected:
  CliEnrollTest() : cli(ov::test::FreshTestFolder()) {
    // The users file has to exist before the server starts, since the server reads it through
    // --users. bob's minlen, maxlen and alphanum drive the soft-PIN test.
    const auto users = cli.Root() / "users.json";
    std::ofstream(users)
        << "[{\"user\": \"alice\", \"password\": \"secret\", \"policy\": \"" << kPinPolicy
        << "\", \"serial\": \"OVT-A\"},"
        << " {\"user\": \"dave\", \"password\": \"password1\", \"policy\": \"" << kNoPinPolicy
        // A serial number with a C1 control, a direction override and a zero-width space, which
        // XML lets through and a terminal would act on or hide.
        << "\", \"serial\": \"OVT-D\\u009b2J\\u202e\\u200b\"},"
        << " {\"user\": \"bob\", \"password\": \"password2\", \"policy\": \"" << kNoPinPolicy
        << "\", \"serial\": \"OVT-B\", \"minlen\": \"4\", \"maxlen\": \"8\", \"alphanum\": \"true\"}]";
    server = std::make_unique<EnrollmentServer>(std::vector<std::string>{"--users", users.string()});
    // The program trusts the server's certificate through this CA file. no_proxy keeps loopback
    // requests away from any proxy set in the environment.
    cli.SetEnv("OV_ENROLL_CA_FILE", server->CaFile().string());
    cli.SetEnv("no_proxy", "127.0.0.1");
  }

  // The OTP key the server provisioned in its latest enrollment.
  std::vector<uint8_t> ProvisionedKey() const {
    const auto provisioned = server->Events("provisioned");
    // Before any enrollment, the key is empty.
    if (provisioned.empty()) return {};
    // The first 32 bytes of k_token are the key the passcodes are checked against.
    const auto key = FromHex(EnrollmentServer::JsonValue(provisioned.back(), "k_token"));
    return std::vector<uint8_t>(key.begin(), key.begin() + 32);
  }

  ov::test::CliRunner cli;
  std::unique_ptr<EnrollmentServer> server;
};

TEST_F(CliEnrollTest, EnrollsThenSetsThePinAndGivesTheServersPasscodes) {
  ASSERT_TRUE(server->Ok()) << server->Error();
  const CliResult enrolled = cli.Run(
      {"enroll", "Work", "--url", server->Url(), "--user", "alice", "--password-stdin"}, "secret\n2468\n");
  ASSERT_EQ(enrolled.exitCode, 0) << enrolled.err;
  EXPECT_EQ(enrolled.out, "The token \"Work\" is enrolled (Serial Number: OVT-A).\n");
  const CliResult code = cli.Run({"code", "Work", "--pin-stdin"}, "2468\n");
  // A freshly enrolled token's first passcode uses counter 0.
  EXPECT_EQ(code.out, ov::test::Hotp(ProvisionedKey(), 0, 6) + "\n") << code.err;

  const CliResult again = cli.Run(
      {"enroll", "Work", "--url", server->Url(), "--user", "alice", "--password-stdin"}, "secret\n");
  // Enrolling the same name again is refused with exit code 8.
  EXPECT_EQ(again.exitCode, 8) << again.err;
}

TEST_F(CliEnrollTest, TakesAnEnrollmentStringWithoutItsPadding) {
  ASSERT_TRUE(server->Ok()) << server->Error();
  // Base64 of CRLF-separated key=value lines. The trailing '=' padding is stripped to show that
  // the program accepts the string without it.
  std::string text = Base64("EnrollmentURL=" + server->Url() + "\r\nUserID=dave\r\nPassphrase=password1");
  while (text.back() == '=') text.pop_back();
  const CliResult enrolled = cli.Run({"enroll", "Plain", "--enrollment-string", text});
  ASSERT_EQ(enrolled.exitCode, 0) << enrolled.err;
#ifndef _WIN32  // there the server's UTF-8 reaches the program as text of the ANSI code page
  const std::string serial = "OVT-D\\u009b2J\\u202e\\u200b";
  EXPECT_EQ(enrolled.out, "The token \"Plain\" is enrolled (Serial Number: " + serial + ").\n");
  EXPECT_NE(cli.Run({"info", "Plain"}).out.find("Serial Number:    " + serial + "\n"),
            std::string::npos);
#endif
  // dave's policy has pwdlen 8, so the passcode has 8 digits.
  EXPECT_EQ(cli.Run({"code", "Plain"}).out, ov::test::Hotp(ProvisionedKey(), 0, 8) + "\n");

  // Each enrollment provisions a new key, and ProvisionedKey reads the latest, so this token also
  // starts at counter 0.
  const CliResult fromStdin = cli.Run({"enroll", "Piped", "--enrollment-string", "-"}, text + "\n");
  ASSERT_EQ(fromStdin.exitCode, 0) << "\"-\" reads it from standard input: " << fromStdin.err;
  EXPECT_EQ(cli.Run({"code", "Piped"}).out, ov::test::Hotp(ProvisionedKey(), 0, 8) + "\n");

  // A string with only a UserID is refused with exit code 2 and the requirements message.
  const CliResult notOne = cli.Run({"enroll", "Other", "--enrollment-string", Base64("UserID=dave")});
  EXPECT_EQ(notOne.exitCode, 2);
  EXPECT_EQ(notOne.err, "The enrollment string does not meet requirements.\n");
}

TEST_F(CliEnrollTest, AsksForTheSoftPinTheServerRequires) {
  ASSERT_TRUE(server->Ok()) << server->Error();
  const std::vector<std::string> args = {"enroll", "Guarded", "--url", server->Url(), "--user", "bob",
                                         "--password-stdin"};
  // The password, then a soft PIN that breaks bob's rule: "abcd" has no numeral and no upper-case
  // letter. Both the rule and the refusal are printed.
  const CliResult weak = cli.Run(args, "password2\nabcd\n");
  EXPECT_EQ(weak.exitCode, 2);
  EXPECT_EQ(weak.err,
            "OTP PIN should contain between 4 to 8 alphanumeric characters and have at least one "
            "numeral, lower-case and upper-case character.\nOTP PIN does not meet requirements.\n");
  const CliResult enrolled = cli.Run(args, "password2\nAb12cd\n");
  ASSERT_EQ(enrolled.exitCode, 0) << enrolled.err;
  // The server records the soft PIN it received.
  EXPECT_EQ(EnrollmentServer::JsonValue(server->Events("provisioned").back(), "soft_pin"), "Ab12cd");
}

TEST_F(CliEnrollTest, FailureLeavesNoTokenBehind) {
  ASSERT_TRUE(server->Ok()) << server->Error();
  const CliResult wrong = cli.Run(
      {"enroll", "Work", "--url", server->Url(), "--user", "alice", "--password-stdin"}, "wrong-one\n");
  // A refused password gives exit code 10, and the list stays empty, so no half-made token
  // remains.
  EXPECT_EQ(wrong.exitCode, 10);
  EXPECT_EQ(wrong.err,
            "The enrollment server refused the user ID or password. "
            "Auto Enrollment failed. Try again, or contact your administrator for help. You can "
            "also try Manual Enrollment.\n");
  EXPECT_EQ(cli.Run({"list", "--json"}).out, "[]\n");

  ASSERT_EQ(cli.Run({"new", "Kept"}).exitCode, 0);
  // A failed enrollment into an existing token's name keeps that token.
  EXPECT_EQ(cli.Run({"enroll", "Kept", "--url", server->Url(), "--user", "alice", "--password-stdin"},
                    "wrong-one\n").exitCode, 10);
  EXPECT_EQ(cli.Run({"list"}).exitCode, 0);
  EXPECT_NE(cli.Run({"list"}).out.find("Kept"), std::string::npos) << "a token that existed stays";

  const CliResult plainHttp = cli.Run({"enroll", "Work", "--url", "http://127.0.0.1/", "--user", "alice",
                                       "--password-stdin"}, "secret\n");
  EXPECT_EQ(plainHttp.exitCode, 2);
  EXPECT_EQ(plainHttp.err, "Portal URL does not meet requirements. Enter a value beginning with https://\n");
}

// The server's clock, from its Date header, against the computer's: more than a minute apart is
// told on standard error after the enrollment; less, or no header, says nothing.
TEST_F(CliEnrollTest, TellsHowFarTheClockIsFromTheServers) {
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  // An offset of 300 s puts the server ahead, so the computer is "5 minutes behind". -7200 s is "2
  // hours ahead". 30 s is within a minute, so nothing is said. no-date removes the header, so
  // nothing is said despite 300.
  const Case cases[] = {
      {{"--clock-offset", "300"},
       "Your computer's clock is 5 minutes behind the enrollment server's.\n"},
      {{"--clock-offset", "-7200"},
       "Your computer's clock is 2 hours ahead of the enrollment server's.\n"},
      {{"--clock-offset", "30"}, ""},
      {{"--clock-offset", "300", "--misbehave", "no-date"}, ""},
  };
  // Numbers the tokens "Token 1" to "Token 4", so each enrollment uses a name not yet taken.
  int n = 0;
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"--users", (cli.Root() / "users.json").string()};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    // Each case gets its own server with the same users. The program is pointed at that server's
    // CA file.
    const EnrollmentServer skewed(arguments);
    ASSERT_TRUE(skewed.Ok()) << skewed.Error();
    cli.SetEnv("OV_ENROLL_CA_FILE", skewed.CaFile().string());
    const CliResult enrolled = cli.Run({"enroll", "Token " + std::to_string(++n), "--url",
                                        skewed.Url(), "--user", "dave", "--password-stdin"},
                                       "password1\n");
    ASSERT_EQ(enrolled.exitCode, 0) << enrolled.err;
    // On failure, names the offset that was given.
    EXPECT_EQ(enrolled.err, c.err) << c.arguments[1];
  }
}
#ifndef _WIN32
// The enrollment string read from a QR code goes through the checks of a typed one, and the user
// learns which code and which server before anything is sent.
TEST_F(CliEnrollTest, ReadsTheEnrollmentStringFromAQrCode) {
  ASSERT_TRUE(server->Ok()) << server->Error();
  const std::string text = Base64("EnrollmentURL=" + server->Url() + "\r\nUserID=dave\r\nPassphrase=password1");
  const auto image = cli.Root() / "portal.png";
  // This code holds the string behind an orvanti:enrollment= prefix, while the second image below
  // holds it bare. Both are accepted.
  ov::test::WriteFile(image, ov::test::EncodePng(ov::test::QrImage("orvanti:enrollment=" + text)));
  const CliResult enrolled = cli.Run({"enroll", "Scanned", "--qr", image.string()});
  ASSERT_EQ(enrolled.exitCode, 0) << enrolled.err;
  // The server is named on standard error, and the passcode then shows that the enrollment
  // happened.
  EXPECT_EQ(enrolled.err, "Enrollment server: " + server->Url() + "\n");
  EXPECT_EQ(cli.Run({"code", "Scanned"}).out, ov::test::Hotp(ProvisionedKey(), 0, 8) + "\n");

  // Two codes side by side, as JPEG on standard input: the second holds the string.
  ov::test::GreyImage two = ov::test::Canvas(900, 420);
  // The first code holds a plain URL, not an enrollment string, so the program reports using code
  // 2 of 2.
  ov::test::Place(two, ov::test::QrImage("https://portal.example/help"), 10, 10);
  ov::test::Place(two, ov::test::QrImage(text), 430, 10);
  const auto jpeg = ov::test::EncodeJpeg(two);
  const CliResult piped = cli.Run({"enroll", "Piped", "--qr", "-"}, std::string(jpeg.begin(), jpeg.end()));
  ASSERT_EQ(piped.exitCode, 0) << piped.err;
  EXPECT_EQ(piped.err, "QR code 2 of 2 holds the enrollment string.\nEnrollment server: " +
                           server->Url() + "\n");
  // The count after two successful enrollments. None of the refusals below may add to it.
  const auto provisioned = server->Events("provisioned").size();

  struct Refusal {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string err;
  };
  const auto httpCode = cli.Root() / "http.png";
  // The string decodes but fails the https check a typed string gets, so it counts as no valid
  // enrollment string.
  ov::test::WriteFile(httpCode, ov::test::EncodePng(ov::test::QrImage(
                                    Base64("EnrollmentURL=http://127.0.0.1:1/\r\nUserID=dave"))));
  const auto blank = cli.Root() / "blank.png";
  ov::test::WriteFile(blank, ov::test::EncodePng(ov::test::Canvas(300, 200)));
  const auto notAnImage = cli.Root() / "notes.txt";
  std::ofstream(notAnImage) << text;
  // Each case must end with exit code 2 and its own message. A missing file is told apart from a
  // file that is not an image. Empty standard input counts as not an image. --qr - cannot share
  // standard input with --password-stdin.
  const Refusal refusals[] = {
      {"http URL", {"--qr", httpCode.string()}, "", "The QR code holds no valid enrollment string.\n"},
      {"no code", {"--qr", blank.string()}, "", "No QR code was found in the image.\n"},
      {"not an image", {"--qr", notAnImage.string()}, "", "The file is not a PNG or JPEG image.\n"},
      {"missing file", {"--qr", (cli.Root() / "none.png").string()}, "",
       "The image file could not be read.\n"},
      {"empty standard input", {"--qr", "-"}, "", "The file is not a PNG or JPEG image.\n"},
      {"with a typed string", {"--qr", image.string(), "--enrollment-string", text}, "",
       "Give the enrollment string with --enrollment-string or --qr, not both.\n"},
      {"image and password on standard input", {"--qr", "-", "--password-stdin"},
       std::string(jpeg.begin(), jpeg.end()),
       "With --qr - the image takes standard input: give --password-stdin an image file instead.\n"},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    std::vector<std::string> args = {"enroll", "Refused"};
    args.insert(args.end(), refusal.args.begin(), refusal.args.end());
    const CliResult result = cli.Run(args, refusal.input);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, refusal.err);
  }
  EXPECT_EQ(server->Events("provisioned").size(), provisioned) << "nothing was sent";
  // Exit code 6 for info means none of the refusals created the token "Refused".
  EXPECT_EQ(cli.Run({"info", "Refused"}).exitCode, 6);
}
#else
TEST_F(CliEnrollTest, QrCodesAreNotReadOnWindows) {
  // The path need not exist: on Windows the refusal comes regardless.
  const CliResult result = cli.Run({"enroll", "Scanned", "--qr", "portal.png"});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.err, "Reading QR codes is not available on Windows.\n");
}
#endif

}  // namespace
