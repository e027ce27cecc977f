#pragma once
// The page and world state of a metafile being played or converted: its
// mapping mode, window, viewport and world transform, and the transform they
// make from its logical units to its reference device's pixels.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/Metafile.h"

// A record's fields, read little-endian at offsets from the record's start
// (the callers check Has or Fits first).
struct EmfRecordView {
  const BYTE* P;
  DWORD Size;
  DWORD Type;
  static EmfRecordView At(const BYTE* p) {
    EmfRecordView r{p, 0, 0};
    r.Type = r.U32(0);
    r.Size = r.U32(4);
    return r;
  }
  bool Has(std::uint64_t bytes) const { return bytes <= Size; }
  // Count items of Each bytes from At lie inside the record.
  bool Fits(std::uint64_t at, std::uint64_t count, std::uint64_t each) const {
    return count <= 0xFFFFFFFFull && at <= Size && count * each <= Size - at;
  }
  DWORD U32(size_t at) const {
    return static_cast<DWORD>(P[at]) | static_cast<DWORD>(P[at + 1]) << 8 | static_cast<DWORD>(P[at + 2]) << 16 |
           static_cast<DWORD>(P[at + 3]) << 24;
  }
  LONG I32(size_t at) const { return static_cast<LONG>(U32(at)); }
  WORD U16(size_t at) const { return static_cast<WORD>(P[at] | P[at + 1] << 8); }
  std::int16_t I16(size_t at) const { return static_cast<std::int16_t>(U16(at)); }
  float F32(size_t at) const {
    const DWORD u = U32(at);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  }
  RECT Rect(size_t at) const { return RECT{I32(at), I32(at + 4), I32(at + 8), I32(at + 12)}; }
  XFORM Xform(size_t at) const {
    return XFORM{F32(at), F32(at + 4), F32(at + 8), F32(at + 12), F32(at + 16), F32(at + 20)};
  }
};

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
    return mm > 0 && dev > 0 ? static_cast<double>(v) * dev / (mm * 100.0) : static_cast<double>(v) * 96 / 2540.0;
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

// A world transform that points can go through: finite and invertible.
inline bool UsableWorld(const XFORM& x) {
  for (float v : {x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy})
    if (!std::isfinite(v)) return false;
  return static_cast<double>(x.eM11) * x.eM22 - static_cast<double>(x.eM12) * x.eM21 != 0;
}

// Applies a record of the page or world state (mapping mode, window,
// viewport, world transform); false for any other record. Values that would
// make the transform unusable leave the state as it was.
inline bool ApplyPageRecord(const EmfRecordView& r, MetafilePageState& s) {
  const bool stretchable = s.MapMode == MM_ANISOTROPIC || s.MapMode == MM_ISOTROPIC;
  switch (r.Type) {
    case EMR_SETMAPMODE:
      if (r.Has(12)) {
        const int m = r.I32(8);
        if (m >= MM_TEXT && m <= MM_ANISOTROPIC) s.MapMode = m;
        if (m == MM_TEXT) s.WindowExt = s.ViewportExt = SIZE{1, 1};
      }
      return true;
    case EMR_SETWINDOWEXTEX:
    case EMR_SETVIEWPORTEXTEX:
      if (r.Has(16) && stretchable && r.I32(8) != 0 && r.I32(12) != 0)
        (r.Type == EMR_SETWINDOWEXTEX ? s.WindowExt : s.ViewportExt) = SIZE{r.I32(8), r.I32(12)};
      return true;
    case EMR_SETWINDOWORGEX:
    case EMR_SETVIEWPORTORGEX:
      if (r.Has(16)) (r.Type == EMR_SETWINDOWORGEX ? s.WindowOrg : s.ViewportOrg) = POINT{r.I32(8), r.I32(12)};
      return true;
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX:
      if (r.Has(24) && stretchable && r.I32(12) != 0 && r.I32(20) != 0) {
        SIZE& e = r.Type == EMR_SCALEWINDOWEXTEX ? s.WindowExt : s.ViewportExt;
        const SIZE n{GdiMulDiv(e.cx, r.I32(8), r.I32(12)), GdiMulDiv(e.cy, r.I32(16), r.I32(20))};
        if (n.cx != 0 && n.cy != 0) e = n;
      }
      return true;
    case EMR_SETWORLDTRANSFORM:
    case EMR_MODIFYWORLDTRANSFORM: {
      if (!r.Has(r.Type == EMR_SETWORLDTRANSFORM ? 32 : 36)) return true;
      const XFORM x = r.Xform(8);
      XFORM next = x;
      if (r.Type == EMR_MODIFYWORLDTRANSFORM) {
        switch (r.U32(32)) {
          case MWT_IDENTITY: next = XFORM{}; break;
          case MWT_LEFTMULTIPLY: next = Multiply(x, s.World); break;
          case MWT_RIGHTMULTIPLY: next = Multiply(s.World, x); break;
          case MWT_SET: break;
          default: return true;
        }
      }
      if (UsableWorld(next)) s.World = next;
      return true;
    }
    default:
      return false;
  }
}

// The font of EMR_EXTCREATEFONTINDIRECTW (its LOGFONTW at offset 12).
inline bool ReadRecordFont(const EmfRecordView& r, LOGFONTW& lf) {
  if (!r.Has(12 + kLogFontWSize)) return false;
  lf.lfHeight = r.I32(12), lf.lfWidth = r.I32(16), lf.lfEscapement = r.I32(20), lf.lfOrientation = r.I32(24);
  lf.lfWeight = r.I32(28);
  lf.lfItalic = r.P[32], lf.lfUnderline = r.P[33], lf.lfStrikeOut = r.P[34], lf.lfCharSet = r.P[35];
  lf.lfOutPrecision = r.P[36], lf.lfClipPrecision = r.P[37], lf.lfQuality = r.P[38], lf.lfPitchAndFamily = r.P[39];
  for (int i = 0; i < LF_FACESIZE; ++i) lf.lfFaceName[i] = static_cast<WCHAR>(r.U16(40 + 2 * i));
  lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return true;
}

// Region data (RGNDATA) at At of Bytes length: its rectangles, or none when
// the sizes do not fit.
inline std::optional<std::vector<RECT>> RecordRegionRects(const EmfRecordView& r, size_t at, DWORD bytes) {
  if (!r.Fits(at, bytes, 1) || bytes < 32) return std::nullopt;
  const DWORD headerSize = r.U32(at), count = r.U32(at + 8);
  if (headerSize < 32 || headerSize > bytes || static_cast<std::uint64_t>(count) * 16 > bytes - headerSize)
    return std::nullopt;
  std::vector<RECT> out;
  out.reserve(count);
  for (DWORD i = 0; i < count; ++i) out.push_back(r.Rect(at + headerSize + 16 * i));
  return out;
}

// A blit's rectangle whose corners can be summed in 32 bits (a damaged
// record's may not).
inline bool SaneBlitBox(LONG x, LONG y, LONG w, LONG h) {
  constexpr LONG kFar = 1 << 29;
  return x > -kFar && x < kFar && y > -kFar && y < kFar && w > -kFar && w < kFar && h > -kFar && h < kFar;
}
