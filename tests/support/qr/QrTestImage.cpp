/*
 * Builds synthetic grey test pictures that hold QR codes, and turns them into PNG or JPEG bytes.
 * QrImage draws libqrencode's module matrix onto a white Canvas. Rotated returns a turned copy,
 * while Place, AddClutter and AddNoise change a picture in place, and their fixed seeds make every
 * picture the same on each run. EncodePng and EncodeJpeg serialise a picture through libpng's
 * simplified API and libjpeg's memory destination, and WriteFile stores the bytes. Each function
 * here treats a GreyImage as row-major with one byte per pixel, so pixel (x, y) sits at y * width
 * + x.
 */
#include "support/qr/QrTestImage.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <png.h>
#include <qrencode.h>
// clang-format on

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>

namespace ov::test {

GreyImage QrImage(const std::string& text, int scale, int quietZone) {
  // Version 0 lets libqrencode pick the smallest version that fits the text at error-correction
  // level M. The unique_ptr hands the code back to QRcode_free once the image is drawn.
  std::unique_ptr<QRcode, void (*)(QRcode*)> code(
      QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M), QRcode_free);
  if (!code) throw std::runtime_error("libqrencode could not encode the text");
  // The quiet zone is added on both sides. For example, a version-1 code is 21 modules wide, which
  // with the default zone of 4 gives 29 modules, or 116 pixels at scale 4.
  const int modules = code->width + 2 * quietZone;
  GreyImage image = Canvas(modules * scale, modules * scale);
  for (int y = 0; y < code->width; ++y) {
    for (int x = 0; x < code->width; ++x) {
      // libqrencode keeps one byte per module and sets the lowest bit for a dark module. The other
      // bits describe the module's role, so they are masked off here.
      if ((code->data[y * code->width + x] & 1) == 0) continue;
      for (int dy = 0; dy < scale; ++dy) {
        // Each dark module becomes a scale-by-scale black block: one memset of `scale` bytes on
        // each of its `scale` rows, shifted right and down by the quiet zone.
        std::uint8_t* row = image.pixels.data() +
                            static_cast<std::size_t>((y + quietZone) * scale + dy) * image.width;
        std::memset(row + (x + quietZone) * scale, 0, static_cast<std::size_t>(scale));
      }
    }
  }
  return image;
}

GreyImage Canvas(int width, int height, std::uint8_t value) {
  return {width, height,
          std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, value)};
}

GreyImage Rotated(const GreyImage& image, double degrees) {
  const double angle = degrees * 3.14159265358979323846 / 180.0;
  const double c = std::cos(angle), s = std::sin(angle);
  // The side is the width of the turned bounding box, plus 2 to absorb rounding. For a 116-pixel
  // code at 30 degrees: 116 * 0.866 + 116 * 0.5 = 158.5, which rounds up to 159, plus 2 gives 161.
  // At 180 degrees the absolute values bring the side back to the original width plus 2.
  const int size =
      static_cast<int>(std::ceil(std::abs(image.width * c) + std::abs(image.height * s))) + 2;
  GreyImage out = Canvas(size, size);
  const double cx = image.width / 2.0, cy = image.height / 2.0, oc = size / 2.0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Every output pixel is rotated back about both centres to find the source pixel it came
      // from, so the output has no holes. Output pixels that land outside the source keep the
      // Canvas white.
      const double dx = x - oc, dy = y - oc;
      const int sx = static_cast<int>(std::floor(c * dx + s * dy + cx));
      const int sy = static_cast<int>(std::floor(-s * dx + c * dy + cy));
      if (sx < 0 || sy < 0 || sx >= image.width || sy >= image.height) continue;
      out.pixels[static_cast<std::size_t>(y) * size + x] =
          image.pixels[static_cast<std::size_t>(sy) * image.width + sx];
    }
  }
  return out;
}

// Rows are copied without clipping, so the image must lie wholly inside the canvas.
void Place(GreyImage& canvas, const GreyImage& image, int x, int y) {
  for (int row = 0; row < image.height; ++row) {
    std::memcpy(canvas.pixels.data() + static_cast<std::size_t>(y + row) * canvas.width + x,
                image.pixels.data() + static_cast<std::size_t>(row) * image.width,
                static_cast<std::size_t>(image.width));
  }
}

void AddClutter(GreyImage& canvas, unsigned seed, int keepX, int keepY, int keepWidth,
                int keepHeight) {
  std::mt19937 random(seed);
  // This is the usual half-open test for two rectangles overlapping.
  const auto overlapsKept = [&](int x, int y, int w, int h) {
    return x < keepX + keepWidth && keepX < x + w && y < keepY + keepHeight && keepY < y + h;
  };
  const auto fill = [&](int x, int y, int w, int h, std::uint8_t value) {
    // A box that touches the kept rectangle is dropped whole rather than trimmed. A box that runs
    // past the right or bottom edge is trimmed by the min() bounds.
    if (overlapsKept(x, y, w, h)) return;
    for (int row = y; row < std::min(y + h, canvas.height); ++row) {
      for (int col = x; col < std::min(x + w, canvas.width); ++col) {
        canvas.pixels[static_cast<std::size_t>(row) * canvas.width + col] = value;
      }
    }
  };
  // Windows and panels.
  for (int i = 0; i < 12; ++i) {
    // Twelve boxes, 40 to 439 pixels wide and 20 to 219 high, in light greys from 150 to 249.
    fill(static_cast<int>(random() % canvas.width), static_cast<int>(random() % canvas.height),
         40 + static_cast<int>(random() % 400), 20 + static_cast<int>(random() % 200),
         static_cast<std::uint8_t>(150 + random() % 100));
  }
  // Lines of small dark marks, like text.
  for (int line = 0; line < 60; ++line) {
    // Sixty lines of 40 marks each. Every mark is 3 to 8 pixels wide, 9 high and 0 to 79 grey,
    // with a gap of 2 to 5 pixels before the next. Marks that start past the right edge draw
    // nothing.
    const int y = static_cast<int>(random() % canvas.height);
    int x = static_cast<int>(random() % canvas.width);
    for (int mark = 0; mark < 40; ++mark) {
      const int w = 3 + static_cast<int>(random() % 6);
      fill(x, y, w, 9, static_cast<std::uint8_t>(random() % 80));
      x += w + 2 + static_cast<int>(random() % 4);
    }
  }
}

void AddNoise(GreyImage& image, unsigned seed, int amount) {
  std::mt19937 random(seed);
  // The pixel is widened to int before the delta is added, and the clamp keeps the sum within 0 to
  // 255.
  std::uniform_int_distribution<int> delta(-amount, amount);
  for (std::uint8_t& pixel : image.pixels)
    pixel = static_cast<std::uint8_t>(std::clamp(pixel + delta(random), 0, 255));
}

std::vector<std::uint8_t> EncodePng(const GreyImage& image) {
  png_image png;
  // libpng's simplified API needs the struct zeroed and its version set before use.
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_GRAY;
  png_alloc_size_t size = 0;
  // The first call has no buffer and only reports the needed size. The second call writes into a
  // buffer of that size, and resize trims it to the bytes actually written. A row stride of 0
  // means rows are packed width bytes apart.
  if (png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, nullptr) == 0) {
    throw std::runtime_error("libpng could not size the image");
  }
  std::vector<std::uint8_t> bytes(size);
  if (png_image_write_to_memory(&png, bytes.data(), &size, 0, image.pixels.data(), 0, nullptr) ==
      0) {
    throw std::runtime_error("libpng could not write the image");
  }
  bytes.resize(size);
  return bytes;
}

std::vector<std::uint8_t> EncodeJpeg(const GreyImage& image, int quality) {
  jpeg_compress_struct jpeg;
  jpeg_error_mgr error;
  jpeg.err = jpeg_std_error(&error);
  jpeg_create_compress(&jpeg);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // jpeg_mem_dest allocates the output buffer itself and updates buffer and size. The caller
  // releases the buffer with free once the bytes are copied out.
  jpeg_mem_dest(&jpeg, &buffer, &size);
  jpeg.image_width = static_cast<JDIMENSION>(image.width);
  jpeg.image_height = static_cast<JDIMENSION>(image.height);
  jpeg.input_components = 1;
  jpeg.in_color_space = JCS_GRAYSCALE;
  // jpeg_set_defaults reads in_color_space, so the colour space must be set first.
  jpeg_set_defaults(&jpeg);
  jpeg_set_quality(&jpeg, quality, TRUE);
  jpeg_start_compress(&jpeg, TRUE);
  while (jpeg.next_scanline < jpeg.image_height) {
    // libjpeg takes non-const row pointers, hence the const_cast. One scanline is written per call
    // until next_scanline reaches the height.
    JSAMPROW row = const_cast<std::uint8_t*>(image.pixels.data()) +
                   static_cast<std::size_t>(jpeg.next_scanline) * image.width;
    jpeg_write_scanlines(&jpeg, &row, 1);
  }
  jpeg_finish_compress(&jpeg);
  jpeg_destroy_compress(&jpeg);
  std::vector<std::uint8_t> bytes(buffer, buffer + size);
  std::free(buffer);
  return bytes;
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

}  // namespace ov::test
