// Reading the enrollment string from QR codes: images decoded to grey pixels, codes found in
// reading order, and the first valid enrollment string picked from their texts.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "frontend/GreyImage.h"
#include "frontend/QrCodeReader.h"
#include "frontend/QrEnrollment.h"
#include "support/Base64Reference.h"
#include "support/qr/QrTestImage.h"

namespace {

using ov::frontend::DecodeGreyImage;
using ov::frontend::FindQrEnrollment;
using ov::frontend::GreyImage;
using ov::frontend::ImageError;
using ov::frontend::QrEnrollment;
using ov::frontend::ReadQrCodes;
using ov::test::Base64;

// An enrollment string is base64 over CRLF-separated key=value lines. kValid carries an https
// EnrollmentURL and the tables expect it to be accepted. kOtherScheme is the same with http, and
// kNoUrl has no EnrollmentURL at all; the enrollment table expects both to be rejected.
const std::string kValid =
    Base64("EnrollmentURL=https://enroll.example.net/portal\r\nUserID=ann\r\nPassphrase=s3cret");
const std::string kOtherScheme =
    Base64("EnrollmentURL=http://enroll.example.net/portal\r\nUserID=ann");
const std::string kNoUrl = Base64("UserID=ann\r\nPassphrase=s3cret");

std::vector<std::string> Codes(const GreyImage& image) { return ReadQrCodes(image); }

QrEnrollment Find(std::vector<std::string> texts) { return FindQrEnrollment(texts); }

TEST(GreyImageTest, DecodesPngAndJpegAndRefusesWhatIsNotOne) {
  // Width and height differ, so a decoder that swapped them would fail the size checks. The single
  // black pixel at the start lets the checks tell the first pixel from the rest.
  GreyImage image = ov::test::Canvas(37, 11, 200);
  image.pixels[0] = 0;
  const auto png = ov::test::EncodePng(image);
  const auto jpeg = ov::test::EncodeJpeg(image, 100);
  auto truncatedPng = png;
  truncatedPng.resize(png.size() / 2);
  auto truncatedJpeg = jpeg;
  truncatedJpeg.resize(jpeg.size() / 2);
  auto badPngCrc = png;
  // Byte 30 lies in the CRC of the IHDR chunk (bytes 29 to 32 in a PNG). The stored CRC then no
  // longer matches, though the header fields are unchanged.
  badPngCrc[30] ^= 0xff;
  // Headers that claim 20000 x 20000 pixels (about 381 Mi): refused before any pixel is read.
  auto hugePng = png;
  const std::uint8_t dims[] = {0, 0, 0x4e, 0x20, 0, 0, 0x4e, 0x20};
  std::copy(std::begin(dims), std::end(dims), hugePng.begin() + 16);
  // The CRC covers the chunk type at offset 12 and the 13 IHDR data bytes, 17 bytes in all. It is
  // recomputed so that only the claimed size, written over the width and height at offset 16,
  // makes the file fail.
  const uLong crc = crc32(crc32(0, nullptr, 0), hugePng.data() + 12, 17);
  for (int i = 0; i < 4; ++i) hugePng[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  auto hugeJpeg = jpeg;
  // The scan starts after the 2-byte SOI and stops at the first SOF0 marker. Past the marker come
  // a 2-byte length and a precision byte, then height at i+5 and width at i+7. The bound i + 9
  // keeps i + 8 in range.
  for (std::size_t i = 2; i + 9 < hugeJpeg.size(); ++i) {
    if (hugeJpeg[i] != 0xff || hugeJpeg[i + 1] != 0xc0) continue;
    hugeJpeg[i + 5] = 0x4e, hugeJpeg[i + 6] = 0x20, hugeJpeg[i + 7] = 0x4e, hugeJpeg[i + 8] = 0x20;
    break;
  }
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    ImageError error;
  };
  const Case cases[] = {
      {"png", png, ImageError::None},
      {"jpeg", jpeg, ImageError::None},
      {"empty", {}, ImageError::UnknownFormat},
      {"text", {'h', 'e', 'l', 'l', 'o'}, ImageError::UnknownFormat},
      {"png signature only", {png.begin(), png.begin() + 8}, ImageError::Broken},
      {"truncated png", truncatedPng, ImageError::Broken},
      {"png with a broken header", badPngCrc, ImageError::Broken},
      {"jpeg marker only", {0xff, 0xd8, 0xff}, ImageError::Broken},
      {"truncated jpeg", truncatedJpeg, ImageError::Broken},
      {"png too large", hugePng, ImageError::TooLarge},
      {"jpeg too large", hugeJpeg, ImageError::TooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto decoded = DecodeGreyImage(c.bytes);
    EXPECT_EQ(decoded.error, c.error);
    // Pixel checks apply only to the inputs expected to decode.
    if (c.error != ImageError::None) continue;
    EXPECT_EQ(decoded.image.width, 37);
    EXPECT_EQ(decoded.image.height, 11);
    ASSERT_EQ(decoded.image.pixels.size(), 37u * 11u);
    // Loose bounds, because JPEG is lossy even at quality 100 and smears the lone black pixel.
    EXPECT_LT(decoded.image.pixels[0], 40);
    EXPECT_NEAR(decoded.image.pixels.back(), 200, 4);
  }

  // A path that cannot be opened gives CannotOpen rather than a format error.
  EXPECT_EQ(ov::frontend::ReadGreyImageFile("/nonexistent-folder/missing.png").error,
            ImageError::CannotOpen);
}

// The codes a picture holds, read in reading order whatever their size, angle and surroundings.
TEST(QrCodeReaderTest, FindsEveryCodeInReadingOrder) {
  using namespace ov::test;
  // Returns the code as is, so each table row builds its image the same way.
  const auto alone = [](const GreyImage& code) { return code; };
  const auto twoInARow = [] {
    GreyImage canvas = Canvas(700, 360);
    // The right-hand code sits a little higher: reading order still goes left to right.
    Place(canvas, QrImage("left"), 20, 60);
    Place(canvas, QrImage("right"), 380, 30);
    return canvas;
  }();
  const auto twoInAColumn = [] {
    // The lower code is placed first and sits further right. Expecting "upper" first shows that
    // order follows vertical position, not placement order or x.
    GreyImage canvas = Canvas(400, 700);
    Place(canvas, QrImage("lower"), 150, 380);
    Place(canvas, QrImage("upper"), 10, 20);
    return canvas;
  }();
  const auto screenshot = [] {
    // The code is drawn at scale 3 after the clutter, which leaves the code's rectangle free. The
    // noise comes last, so it falls on the code too.
    GreyImage canvas = Canvas(1920, 1080, 235);
    const GreyImage code = QrImage(kValid, 3);
    AddClutter(canvas, 7, 1300, 600, code.width, code.height);
    Place(canvas, code, 1300, 600);
    AddNoise(canvas, 11, 12);
    return canvas;
  }();
  struct Case {
    const char* name;
    GreyImage image;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"one code", alone(QrImage(kValid)), {kValid}},
      {"small code, 2 pixels a module", alone(QrImage(kValid, 2)), {kValid}},
      {"turned by 30 degrees", Rotated(QrImage(kValid, 4), 30), {kValid}},
      {"upside down", Rotated(QrImage("turned"), 180), {"turned"}},
      {"two in a row", twoInARow, {"left", "right"}},
      {"two in a column", twoInAColumn, {"upper", "lower"}},
      {"a noisy 1920x1080 screenshot", screenshot, {kValid}},
      {"no code", Canvas(640, 480, 128), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Codes(c.image), c.texts);
  }

  // The desktop application decodes a screen grab on its UI thread: that has to stay well under
  // a second.
  const auto start = std::chrono::steady_clock::now();
  // This is timed separately from the table above, as a second decode of the same screenshot.
  Codes(screenshot);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(800));
}

TEST(QrEnrollmentTest, TakesTheFirstValidStringAndSaysWhichCodeHeldIt) {
  struct Case {
    const char* name;
    std::vector<std::string> texts;
    QrEnrollment::Outcome outcome;
    std::string found;
    std::string message;
  };
  // In the padding row, '=' appears in base64 only as padding, so cutting at the first '=' drops
  // any padding. The result is also wrapped in blanks, and the expected string is trimmed but left
  // unpadded. The message is empty when only one code was read; with several it names the code's
  // position.
  const Case cases[] = {
      {"bare string", {kValid}, QrEnrollment::Outcome::Found, kValid, ""},
      {"link", {"orvanti:enrollment=" + kValid}, QrEnrollment::Outcome::Found, kValid, ""},
      {"padding cut off, blanks around",
       {" " + kValid.substr(0, kValid.find('=')) + "\n"},
       QrEnrollment::Outcome::Found,
       kValid.substr(0, kValid.find('=')),
       ""},
      {"second of three",
       {"https://example.net/", "orvanti:enrollment=" + kValid, kNoUrl},
       QrEnrollment::Outcome::Found,
       kValid,
       "QR code 2 of 3 holds the enrollment string."},
      {"first valid wins",
       {kValid, "orvanti:enrollment=" + Base64("EnrollmentURL=https://x.example/")},
       QrEnrollment::Outcome::Found,
       kValid,
       "QR code 1 of 2 holds the enrollment string."},
      {"http URL",
       {kOtherScheme},
       QrEnrollment::Outcome::NoEnrollmentString,
       "",
       "The QR code holds no valid enrollment string."},
      {"link to an http URL",
       {"orvanti:enrollment=" + kOtherScheme},
       QrEnrollment::Outcome::NoEnrollmentString,
       "",
       "The QR code holds no valid enrollment string."},
      {"only the prefix",
       {"orvanti:enrollment="},
       QrEnrollment::Outcome::NoEnrollmentString,
       "",
       "The QR code holds no valid enrollment string."},
      {"none of two",
       {kNoUrl, "hello"},
       QrEnrollment::Outcome::NoEnrollmentString,
       "",
       "None of the 2 QR codes holds a valid enrollment string."},
      {"no code", {}, QrEnrollment::Outcome::NoCode, "", "No QR code was found in the image."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // FindQrEnrollment takes the texts by reference and wipes them, so each case works on a copy.
    // The count is checked against the case's own list.
    std::vector<std::string> texts = c.texts;
    const QrEnrollment found = FindQrEnrollment(texts);
    EXPECT_EQ(found.outcome, c.outcome);
    EXPECT_EQ(found.enrollmentString, c.found);
    EXPECT_EQ(found.count, c.texts.size());
    EXPECT_EQ(ov::frontend::QrEnrollmentMessage(found), c.message);
    for (const std::string& text : texts) EXPECT_TRUE(text.empty()) << "the texts are wiped";
  }
}

}  // namespace
