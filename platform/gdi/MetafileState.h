#pragma once
// The page and world state of a metafile being played or converted: its
// mapping mode, window, viewport and world transform, and the transform they
// make from its logical units to its reference device's pixels.
#include <algorithm>
#include <cmath>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Metafile.h"

struct MetafilePageState {
  int MapMode = MM_TEXT;
  POINT WindowOrg{0, 0}, ViewportOrg{0, 0};
  SIZE WindowExt{1, 1}, ViewportExt{1, 1};
  XFORM World;
};

inline XFORM Multiply(const XFORM& a, const XFORM& b) {
  XFORM r;
  CombineTransform(&r, &a, &b);
  return r;
}

// Logical units per millimetre of the fixed mapping modes.
inline double MetafileUnitsPerMm(int mode) {
  switch (mode) {
    case MM_LOMETRIC: return 10;
    case MM_HIMETRIC: return 100;
    case MM_LOENGLISH: return 100 / 25.4;
    case MM_HIENGLISH: return 1000 / 25.4;
    case MM_TWIPS: return 1440 / 25.4;
    default: return 0;
  }
}

// The page transform: logical units to reference-device pixels.
inline XFORM MetafilePageTransform(const MetafilePageState& s, SIZEL device, SIZEL mm) {
  double sx = 1, sy = 1;
  if (s.MapMode == MM_ANISOTROPIC || s.MapMode == MM_ISOTROPIC) {
    if (s.WindowExt.cx != 0) sx = static_cast<double>(s.ViewportExt.cx) / s.WindowExt.cx;
    if (s.WindowExt.cy != 0) sy = static_cast<double>(s.ViewportExt.cy) / s.WindowExt.cy;
    if (s.MapMode == MM_ISOTROPIC) {
      const double m = std::min(std::abs(sx), std::abs(sy));
      sx = sx < 0 ? -m : m, sy = sy < 0 ? -m : m;
    }
  } else if (s.MapMode != MM_TEXT) {
    const double u = MetafileUnitsPerMm(s.MapMode);
    const double pxPerMmX = mm.cx > 0 && device.cx > 0 ? static_cast<double>(device.cx) / mm.cx : 96 / 25.4;
    const double pxPerMmY = mm.cy > 0 && device.cy > 0 ? static_cast<double>(device.cy) / mm.cy : 96 / 25.4;
    sx = pxPerMmX / u, sy = -pxPerMmY / u;
  }
  XFORM x;
  x.eM11 = static_cast<float>(sx), x.eM22 = static_cast<float>(sy);
  x.eDx = static_cast<float>(s.ViewportOrg.x - s.WindowOrg.x * sx);
  x.eDy = static_cast<float>(s.ViewportOrg.y - s.WindowOrg.y * sy);
  return x;
}

// The transform that lays the picture's frame (hundredths of a millimetre,
// in the header's reference device) over Rect: reference pixels to Rect's units.
inline XFORM FrameToRect(const ENHMETAHEADER& h, const RECT& rect) {
  auto px = [](LONG v, LONG dev, LONG mm) {
    return mm > 0 && dev > 0 ? static_cast<double>(v) * dev / (mm * 100.0) : v * 96 / 2540.0;
  };
  double fl = px(h.rclFrame.left, h.szlDevice.cx, h.szlMillimeters.cx);
  double fr = px(h.rclFrame.right, h.szlDevice.cx, h.szlMillimeters.cx);
  double ft = px(h.rclFrame.top, h.szlDevice.cy, h.szlMillimeters.cy);
  double fb = px(h.rclFrame.bottom, h.szlDevice.cy, h.szlMillimeters.cy);
  if (fr - fl == 0 || fb - ft == 0) {
    // No frame: the bounds stand in.
    fl = h.rclBounds.left, fr = h.rclBounds.right, ft = h.rclBounds.top, fb = h.rclBounds.bottom;
  }
  const double sx = fr != fl ? (rect.right - rect.left) / (fr - fl) : 1.0;
  const double sy = fb != ft ? (rect.bottom - rect.top) / (fb - ft) : 1.0;
  XFORM fit;
  fit.eM11 = static_cast<float>(sx), fit.eM22 = static_cast<float>(sy);
  fit.eDx = static_cast<float>(rect.left - fl * sx), fit.eDy = static_cast<float>(rect.top - ft * sy);
  return fit;
}
