// QR code images for the tests, made with libqrencode: a code drawn into a grey image at a given
// scale and quiet zone, turned, placed in a larger picture with clutter and noise, and written
// as PNG or JPEG.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/GreyImage.h"

namespace ov::test {

using frontend::GreyImage;

// The code for `text`: `scale` pixels a module, `quietZone` white modules around it.
GreyImage QrImage(const std::string& text, int scale = 4, int quietZone = 4);
// A plain image of one grey value.
GreyImage Canvas(int width, int height, std::uint8_t value = 255);
// `image` turned by `degrees` about its centre, the corners filled white.
GreyImage Rotated(const GreyImage& image, double degrees);
// Copies `image` into `canvas` with its top left corner at (x, y).
void Place(GreyImage& canvas, const GreyImage& image, int x, int y);
// What a screenshot holds besides the code: filled boxes and lines of text-like marks, drawn
// from `seed`, leaving the rectangle (keepX, keepY, keepWidth, keepHeight) free.
void AddClutter(GreyImage& canvas, unsigned seed, int keepX, int keepY, int keepWidth,
                int keepHeight);
// Each pixel moved up or down by up to `amount`.
void AddNoise(GreyImage& image, unsigned seed, int amount);

std::vector<std::uint8_t> EncodePng(const GreyImage& image);
std::vector<std::uint8_t> EncodeJpeg(const GreyImage& image, int quality = 90);
void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

}  // namespace ov::test
