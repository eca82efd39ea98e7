#include "frontend/QrCodeReader.h"

// Texts as UTF-8 std::string rather than the older wide form.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <algorithm>

#include "frontend/WipeBytes.h"

namespace ov::frontend {
namespace {

struct Found {
  int top = 0;
  int bottom = 0;
  int left = 0;
  std::string text;
};

Found Place(const ZXing::Result& result) {
  Found found;
  const auto& position = result.position();
  found.top = found.bottom = position[0].y;
  found.left = position[0].x;
  for (int i = 1; i < 4; ++i) {
    found.top = std::min(found.top, position[i].y);
    found.bottom = std::max(found.bottom, position[i].y);
    found.left = std::min(found.left, position[i].x);
  }
  return found;
}

}  // namespace

std::vector<std::string> ReadQrCodes(const GreyImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() < static_cast<std::size_t>(image.width) * image.height) {
    return {};
  }
  const ZXing::ImageView view(image.pixels.data(), image.width, image.height,
                              ZXing::ImageFormat::Lum);
  // A screenshot shows the code small and anywhere, perhaps turned: look hard, in every direction,
  // and at reduced sizes too.
  const auto hints = ZXing::DecodeHints()
                         .setFormats(ZXing::BarcodeFormat::QRCode)
                         .setTryHarder(true)
                         .setTryRotate(true)
                         .setTryDownscale(true);
  ZXing::Results results = ZXing::ReadBarcodes(view, hints);

  std::vector<Found> found;
  for (ZXing::Result& result : results) {
    if (result.isValid()) {
      found.push_back(Place(result));
      found.back().text = result.text();
    }
    // The library's copy of the content may hold a password too; the results are ours to clear.
    auto& bytes = const_cast<ZXing::ByteArray&>(result.bytes());
    WipeBytes(bytes.data(), bytes.size());
  }

  // Rows: sorted by top edge, a code whose top lies above the bottom of the row's first code
  // belongs to that row; within a row, left to right.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return a.top != b.top ? a.top < b.top : a.left < b.left;
  });
  for (std::size_t rowStart = 0; rowStart < found.size();) {
    std::size_t rowEnd = rowStart + 1;
    while (rowEnd < found.size() && found[rowEnd].top <= found[rowStart].bottom) ++rowEnd;
    std::sort(found.begin() + static_cast<std::ptrdiff_t>(rowStart),
              found.begin() + static_cast<std::ptrdiff_t>(rowEnd),
              [](const Found& a, const Found& b) { return a.left < b.left; });
    rowStart = rowEnd;
  }

  std::vector<std::string> texts;
  texts.reserve(found.size());
  for (Found& code : found) texts.push_back(std::move(code.text));
  return texts;
}

}  // namespace ov::frontend
