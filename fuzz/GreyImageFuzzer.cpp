// Images come from files the user picks, standard input and the clipboard: any bytes at all.
// Besides not crashing or leaking (libjpeg leaves by longjmp): a decoded image has as many pixels
// as its size says, and never more than the limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "frontend/GreyImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto decoded = ov::frontend::DecodeGreyImage(std::span<const uint8_t>(data, size));
  if (decoded.error != ov::frontend::ImageError::None) {
    if (!decoded.image.pixels.empty()) std::abort();
    return 0;
  }
  const auto& image = decoded.image;
  if (image.width <= 0 || image.height <= 0) std::abort();
  const auto pixels =
      static_cast<std::uint64_t>(image.width) * static_cast<std::uint64_t>(image.height);
  if (pixels > ov::frontend::kMaxImagePixels || image.pixels.size() != pixels) std::abort();
  return 0;
}
