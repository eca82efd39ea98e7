/*
 * Decodes PNG or JPEG bytes, chosen by their leading signature, into one grey byte per pixel,
 * reading a file fully into memory first when given a path. Each decoder checks the header's pixel
 * count before sizing the pixel buffer. Every failure comes back as an ImageError inside
 * DecodedImage, which ImageErrorStringId maps to a string-table number.
 */
#include "frontend/GreyImage.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE declared first
#include <csetjmp>
#include <jpeglib.h>
#include <png.h>
// clang-format on

#include <algorithm>
#include <cstring>
#include <fstream>

namespace ov::frontend {
namespace {

constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::uint8_t kJpegSignature[] = {0xff, 0xd8, 0xff};

bool StartsWith(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// Both factors arrive as 64-bit values, so the product of two 32-bit header dimensions cannot
// overflow before the comparison.
bool TooManyPixels(std::uint64_t width, std::uint64_t height) {
  return width * height > kMaxImagePixels;
}

// libpng's simplified reading reports errors by its return value, so no setjmp reaches this code.
DecodedImage DecodePng(std::span<const std::uint8_t> bytes) {
  DecodedImage result;
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()) == 0) {
    result.error = ImageError::Broken;
    return result;
  }
  if (TooManyPixels(png.width, png.height)) {
    png_image_free(&png);
    result.error = ImageError::TooLarge;
    return result;
  }
  png.format = PNG_FORMAT_GRAY;
  // Transparent parts count as white paper, as a viewer usually shows them.
  png_color white{255, 255, 255};
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(png.width) * png.height);
  // The row stride equals the width because grey output has one byte per pixel and no padding; the
  // white background is what an alpha channel is blended against.
  if (png_image_finish_read(&png, &white, pixels.data(), static_cast<png_int_32>(png.width),
                            nullptr) == 0) {
    png_image_free(&png);
    result.error = ImageError::Broken;
    return result;
  }
  result.image = {static_cast<int>(png.width), static_cast<int>(png.height), std::move(pixels)};
  return result;
}

// The manager is the first member, so the err pointer libjpeg holds, which points at it, can be
// cast back to the whole struct in JpegErrorExit.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// Replaces libjpeg's default error exit, which ends the process, with a jump back to the setjmp in
// DecodeJpegInto.
extern "C" void JpegErrorExit(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}
// Drops libjpeg's warning and trace messages instead of printing them.
extern "C" void JpegQuiet(j_common_ptr, int) {}

// Where libjpeg's longjmp lands. Only plain C objects live in this frame, so the jump skips no
// destructor; the caller's vector is sized through `size`, which is set before any jump can come.
// Returns the error, or None with the pixels in `out`.
ImageError DecodeJpegInto(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out,
                          int& width, int& height) {
  jpeg_decompress_struct jpeg;
  JpegError error;
  jpeg.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegErrorExit;
  error.manager.emit_message = JpegQuiet;
  // setjmp has to run before any libjpeg call that can fail; a later error comes back here a
  // second time with a nonzero value.
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_decompress(&jpeg);
    return ImageError::Broken;
  }
  jpeg_create_decompress(&jpeg);
  jpeg_mem_src(&jpeg, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&jpeg, TRUE);
  // Checked right after the header, before jpeg_start_decompress and before the output vector is
  // sized.
  if (TooManyPixels(jpeg.image_width, jpeg.image_height)) {
    jpeg_destroy_decompress(&jpeg);
    return ImageError::TooLarge;
  }
  // Asking for grey output makes libjpeg convert colour images to one component, so each row is
  // exactly width bytes.
  jpeg.out_color_space = JCS_GRAYSCALE;
  jpeg_start_decompress(&jpeg);
  width = static_cast<int>(jpeg.output_width);
  height = static_cast<int>(jpeg.output_height);
  out.resize(static_cast<std::size_t>(width) * height);
  while (jpeg.output_scanline < jpeg.output_height) {
    JSAMPROW row = out.data() + static_cast<std::size_t>(jpeg.output_scanline) * width;
    jpeg_read_scanlines(&jpeg, &row, 1);
  }
  jpeg_finish_decompress(&jpeg);
  jpeg_destroy_decompress(&jpeg);
  return ImageError::None;
}

DecodedImage DecodeJpeg(std::span<const std::uint8_t> bytes) {
  DecodedImage result;
  std::vector<std::uint8_t> pixels;
  int width = 0, height = 0;
  result.error = DecodeJpegInto(bytes, pixels, width, height);
  if (result.error == ImageError::None) result.image = {width, height, std::move(pixels)};
  return result;
}

}  // namespace

DecodedImage DecodeGreyImage(std::span<const std::uint8_t> bytes) {
  if (StartsWith(bytes, kPngSignature)) return DecodePng(bytes);
  if (StartsWith(bytes, kJpegSignature)) return DecodeJpeg(bytes);
  DecodedImage result;
  result.error = ImageError::UnknownFormat;
  return result;
}

DecodedImage ReadGreyImageFile(const std::filesystem::path& path) {
  DecodedImage result;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    result.error = ImageError::CannotOpen;
    return result;
  }
  std::vector<std::uint8_t> bytes;
  char buffer[65536];
  // A short last read sets the fail state yet leaves gcount above zero, so its bytes are still
  // appended; for example, 100,000 bytes arrive as 65,536 then 34,464, and the third pass, with
  // gcount 0, ends the loop.
  while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
    // Checked before appending, so the vector never grows past kMaxImageFileBytes.
    if (bytes.size() + static_cast<std::size_t>(file.gcount()) > kMaxImageFileBytes) {
      result.error = ImageError::TooLarge;
      return result;
    }
    bytes.insert(bytes.end(), buffer, buffer + file.gcount());
  }
  // End of file sets only eof and fail; bad marks a real read error.
  if (file.bad()) {
    result.error = ImageError::CannotOpen;
    return result;
  }
  return DecodeGreyImage(bytes);
}

int ImageErrorStringId(ImageError error) {
  switch (error) {
    case ImageError::None:
      return 0;
    case ImageError::CannotOpen:
      return 706;
    case ImageError::UnknownFormat:
      return 707;
    case ImageError::Broken:
      return 708;
    case ImageError::TooLarge:
      return 709;
  }
  // Reached only for a value outside the enumerators, which gets the damaged-image text.
  return 708;
}

}  // namespace ov::frontend
