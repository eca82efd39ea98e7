// PNG and JPEG images as 8-bit grey pixels, the form the QR code reader takes. Images come from
// outside (a file the user picked, standard input, a screenshot), so every failure is an answer,
// never a crash, and an image too large to decode in reasonable memory is refused from its header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace ov::frontend {

// 64 Mi pixels: far above any screen, and a grey copy of 64 MiB at most.
constexpr std::uint64_t kMaxImagePixels = 64ull * 1024 * 1024;
// A file larger than this is no image we decode (and standard input is not read without end).
constexpr std::size_t kMaxImageFileBytes = 256u * 1024 * 1024;

struct GreyImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // row by row, one byte a pixel, no padding
};

enum class ImageError {
  None,
  CannotOpen,     // the file could not be read
  UnknownFormat,  // neither PNG nor JPEG
  Broken,         // a PNG or JPEG that does not decode
  TooLarge,       // more than kMaxImagePixels, or a file above kMaxImageFileBytes
};

struct DecodedImage {
  GreyImage image;
  ImageError error = ImageError::None;
};

// The image in `bytes`, told apart by its signature.
DecodedImage DecodeGreyImage(std::span<const std::uint8_t> bytes);
// The image in the file at `path`.
DecodedImage ReadGreyImageFile(const std::filesystem::path& path);

// The string-table number of the text that tells the user about `error` (0 for None).
int ImageErrorStringId(ImageError error);

}  // namespace ov::frontend
