// The QR codes in an image. The one place that talks to the barcode library, so that a change of
// library, or of how hard it looks, stays here.
#pragma once

#include <string>
#include <vector>

#include "frontend/GreyImage.h"

namespace ov::frontend {

// The texts of all QR codes found in `image`, in reading order: row by row from the top, and
// left to right within a row (codes whose vertical extents overlap share a row). The texts may
// hold an enrollment string with its password: the caller wipes them.
std::vector<std::string> ReadQrCodes(const GreyImage& image);

}  // namespace ov::frontend
