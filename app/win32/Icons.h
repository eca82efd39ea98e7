// The icons the build rendered from the SVG sources, as PNG resources (ov_icon_ids.h): decoded
// once through WIC into premultiplied 32-bit bitmaps and drawn with AlphaBlend, so their
// anti-aliased edges and transparency survive on any background.
#pragma once

#include <windows.h>

namespace ov::app::win32 {

// A decoded PNG; owns its bitmap.
class Png {
 public:
  Png() = default;
  Png(HBITMAP bitmap, int width, int height) : m_bitmap(bitmap), m_width(width), m_height(height) {}
  ~Png();
  Png(Png&& other) noexcept;
  Png& operator=(Png&& other) noexcept;
  Png(const Png&) = delete;
  Png& operator=(const Png&) = delete;

  bool valid() const { return m_bitmap != nullptr; }
  HBITMAP bitmap() const { return m_bitmap; }
  int width() const { return m_width; }
  int height() const { return m_height; }

 private:
  HBITMAP m_bitmap = nullptr;
  int m_width = 0;
  int m_height = 0;
};

// The PNG of RCDATA resource `id` of this program, or an invalid Png when it is missing or does
// not decode.
Png LoadPng(int id);

// The rendering of icon `baseId` (an OV_PNG_ name) that suits a square of `pixels`: the smallest
// rendered size not below it, else the largest. Decoded on first use and kept for the process.
const Png& IconFor(int baseId, int pixels);

// The title band's background (OV_PNG_BAND), kept for the process.
const Png& BandImage();

// Draws `png` stretched into `area` of `dc`, at `opacity` (0 to 255).
void DrawPng(HDC dc, const Png& png, const RECT& area, BYTE opacity = 255);
// Draws the part of `png` that falls on `part` when the whole is stretched over `whole`, into
// `part` (both in the coordinates of `dc`). The part is cut from the image first: drawing the
// whole image far outside the target is refused by some AlphaBlend implementations.
void DrawPngPart(HDC dc, const Png& png, const RECT& whole, const RECT& part);

// Draws the icon `baseId` centred in `area` in a square of `pixels`.
void DrawIcon(HDC dc, int baseId, const RECT& area, int pixels, BYTE opacity = 255);

}  // namespace ov::app::win32
