/*
 * Decodes PNG data stored as RCDATA resources of the running program, through WIC, into
 * premultiplied 32-bit top-down DIB sections, and draws them with AlphaBlend. LoadPng finds and
 * locks a resource, and Decode turns its bytes into a Png, which owns the bitmap and deletes it
 * when it goes. IconFor picks a rendered size and caches the result by resource id; BandImage
 * keeps a single image. DrawPng stretches a whole image, DrawPngPart draws only the slice under a
 * target rectangle, and DrawIcon centres a square.
 */
#include "app/win32/Icons.h"

#include <wincodec.h>

#include <algorithm>
#include <map>
#include <utility>

#include "ov_icon_ids.h"

namespace ov::app::win32 {
namespace {

// Releases a COM interface when it goes.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() {
    if (m_pointer != nullptr) m_pointer->Release();
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  T* operator->() const { return m_pointer; }
  T* get() const { return m_pointer; }
  // Hands out the slot for a COM call to fill; each use here is on a fresh, empty pointer.
  T** put() { return &m_pointer; }

 private:
  T* m_pointer = nullptr;
};

// COM for the thread that decodes, from its first PNG to its end. Not set up and torn down per
// PNG: ending an apartment destroys its hidden window, and the window manager then moves the
// keyboard focus.
class ComScope {
 public:
  // CoInitializeEx can fail, for example when the thread is already in a multithreaded apartment;
  // CoUninitialize is then skipped. Each successful call, S_FALSE included, is balanced by exactly
  // one CoUninitialize.
  ComScope() : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(m_result)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  HRESULT m_result;
};

Png Decode(const BYTE* bytes, DWORD size) {
  // Built on the first decode in each thread and destroyed when that thread ends.
  thread_local ComScope com;
  ComPtr<IWICImagingFactory> factory;
  // Each decode creates its own factory. Any failing step returns an invalid Png, and the ComPtrs
  // release whatever was already created.
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, reinterpret_cast<void**>(factory.put())))) {
    return {};
  }
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICFormatConverter> converter;
  if (FAILED(factory->CreateStream(stream.put())) ||
      FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(bytes), size)) ||
      FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                              decoder.put())) ||
      FAILED(decoder->GetFrame(0, frame.put())) ||
      FAILED(factory->CreateFormatConverter(converter.put())) ||
      FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppPBGRA,
                                   WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom))) {
    return {};
  }
  UINT width = 0;
  UINT height = 0;
  // A zero width or height would give an empty bitmap, so it counts as a failure.
  if (FAILED(converter->GetSize(&width, &height)) || width == 0 || height == 0) return {};

  // A top-down DIB section in the premultiplied layout AlphaBlend expects.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = static_cast<LONG>(width);
  // A negative height makes the DIB top-down, so its first row is the image's top row, the order
  // CopyPixels writes.
  info.bmiHeader.biHeight = -static_cast<LONG>(height);
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  if (bitmap == nullptr) return {};
  // The Png takes the bitmap at once, so the early return after a failed copy still deletes it.
  Png png(bitmap, static_cast<int>(width), static_cast<int>(height));
  // At 4 bytes a pixel, rows need no padding to match a 32-bit DIB; a 20-pixel-wide image has a
  // stride of 80 and needs 80 times its height in bytes.
  const UINT stride = width * 4;
  if (FAILED(converter->CopyPixels(nullptr, stride, stride * height, static_cast<BYTE*>(pixels)))) {
    return {};
  }
  return png;
}

}  // namespace

Png::~Png() {
  if (m_bitmap != nullptr) DeleteObject(m_bitmap);
}

// The source is left without a bitmap, so only one Png deletes it.
Png::Png(Png&& other) noexcept
    : m_bitmap(std::exchange(other.m_bitmap, nullptr)),
      m_width(other.m_width),
      m_height(other.m_height) {}

// Deletes the bitmap it held before taking the other's; moving onto itself changes nothing.
Png& Png::operator=(Png&& other) noexcept {
  if (this != &other) {
    if (m_bitmap != nullptr) DeleteObject(m_bitmap);
    m_bitmap = std::exchange(other.m_bitmap, nullptr);
    m_width = other.m_width;
    m_height = other.m_height;
  }
  return *this;
}

// Looks in the running program's module. A missing or empty resource yields an invalid Png without
// any decode attempt.
Png LoadPng(int id) {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (found == nullptr) return {};
  HGLOBAL loaded = LoadResource(module, found);
  const DWORD size = SizeofResource(module, found);
  const auto* bytes = static_cast<const BYTE*>(LockResource(loaded));
  if (bytes == nullptr || size == 0) return {};
  return Decode(bytes, size);
}

// Takes the first entry of OV_PNG_SIZES that is at least `pixels`. With sizes 16, 24 and 32, for
// example, a request of 20 gives index 1 and id baseId + 1, and a request of 40 falls back to the
// last index. One icon's sizes thus have ids following baseId in the order of that list.
const Png& IconFor(int baseId, int pixels) {
  static constexpr int kSizes[] = {OV_PNG_SIZES};
  int index = OV_PNG_SIZE_COUNT - 1;
  for (int i = 0; i < OV_PNG_SIZE_COUNT; ++i) {
    if (kSizes[i] >= pixels) {
      index = i;
      break;
    }
  }
  // Drawn on the window's thread only, so the cache needs no lock.
  static std::map<int, Png> cache;
  const int id = baseId + index;
  auto found = cache.find(id);
  // A failed load is cached too, as an invalid Png, so a missing resource is looked up only once.
  if (found == cache.end()) found = cache.emplace(id, LoadPng(id)).first;
  return found->second;
}

const Png& BandImage() {
  // Loaded on the first call and kept until the process ends.
  static const Png band = LoadPng(OV_PNG_BAND);
  return band;
}

// Selects the bitmap into a memory DC and restores that DC's previous bitmap before deleting it.
// The constant alpha is `opacity`, and AC_SRC_ALPHA also applies each pixel's own alpha, which
// AlphaBlend takes as premultiplied, the layout Decode produces.
void DrawPng(HDC dc, const Png& png, const RECT& area, BYTE opacity) {
  if (!png.valid()) return;
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ previous = SelectObject(source, png.bitmap());
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, opacity, AC_SRC_ALPHA};
  SetStretchBltMode(dc, HALFTONE);
  AlphaBlend(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, source, 0, 0,
             png.width(), png.height(), blend);
  SelectObject(source, previous);
  DeleteDC(source);
}

void DrawPngPart(HDC dc, const Png& png, const RECT& whole, const RECT& part) {
  const int wholeWidth = whole.right - whole.left;
  const int wholeHeight = whole.bottom - whole.top;
  if (!png.valid() || wholeWidth <= 0 || wholeHeight <= 0) return;
  const int left = MulDiv(part.left - whole.left, png.width(), wholeWidth);
  const int top = MulDiv(part.top - whole.top, png.height(), wholeHeight);
  const int right = MulDiv(part.right - whole.left, png.width(), wholeWidth);
  const int bottom = MulDiv(part.bottom - whole.top, png.height(), wholeHeight);
  const int sourceLeft = std::clamp(left, 0, png.width());
  const int sourceTop = std::clamp(top, 0, png.height());
  const int sourceWidth = std::clamp(right, 0, png.width()) - sourceLeft;
  const int sourceHeight = std::clamp(bottom, 0, png.height()) - sourceTop;
  if (sourceWidth <= 0 || sourceHeight <= 0) return;
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ previous = SelectObject(source, png.bitmap());
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  SetStretchBltMode(dc, HALFTONE);
  AlphaBlend(dc, part.left, part.top, part.right - part.left, part.bottom - part.top, source,
             sourceLeft, sourceTop, sourceWidth, sourceHeight, blend);
  SelectObject(source, previous);
  DeleteDC(source);
}

// Centres the square: in an area from 0 to 100 with pixels 32, left is (0 + 100 - 32) / 2 = 34.
// The chosen rendering may be smaller or larger than `pixels`, and DrawPng stretches it to the
// square.
void DrawIcon(HDC dc, int baseId, const RECT& area, int pixels, BYTE opacity) {
  const Png& png = IconFor(baseId, pixels);
  const int left = (area.left + area.right - pixels) / 2;
  const int top = (area.top + area.bottom - pixels) / 2;
  DrawPng(dc, png, RECT{left, top, left + pixels, top + pixels}, opacity);
}

}  // namespace ov::app::win32
