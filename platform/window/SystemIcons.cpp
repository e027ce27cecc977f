// The system icons: the four message-kind icons (a red disc with a cross, a
// yellow triangle with "!", blue discs with "i" and "?") and a plain
// application window. They are drawn as shapes at any size, so a handle is
// only a tagged number, like the system cursors' handles. Drawing any icon
// goes through PictureIcons.cpp, which holds the icons made of pictures.
#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/gdi/Gdi.h"
#include "platform/window/SystemIcons.h"
#include "platform/window/WinUser.h"

namespace {

constexpr std::uintptr_t systemIconBase = 0x7E000000;
constexpr std::uintptr_t firstIcon = 32512, lastIcon = 32516;

// The system icon id (32512...) of a handle, or 0.
std::uintptr_t iconId(HICON Icon) {
  const auto v = reinterpret_cast<std::uintptr_t>(Icon);
  return v >= systemIconBase + firstIcon && v <= systemIconBase + lastIcon ? v - systemIconBase : 0;
}

void drawApplication(HDC DC, RECT Box) {
  const int w = Box.right - Box.left, h = Box.bottom - Box.top;
  RECT window{Box.left + w / 16, Box.top + h / 8, Box.right - w / 16, Box.bottom - h / 8};
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  HBRUSH title = CreateSolidBrush(RGB(0, 0, 128));
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ oldBrush = SelectObject(DC, white);
  HGDIOBJ oldPen = SelectObject(DC, pen);
  Rectangle(DC, window.left, window.top, window.right, window.bottom);
  RECT bar{window.left + 1, window.top + 1, window.right - 1, window.top + std::max(2, h / 6)};
  FillRect(DC, &bar, title);
  SelectObject(DC, oldPen);
  SelectObject(DC, oldBrush);
  DeleteObject(pen);
  DeleteObject(title);
  DeleteObject(white);
}

void drawMessageKind(HDC DC, std::uintptr_t Id, RECT Box) {
  const int w = Box.right - Box.left, h = Box.bottom - Box.top;
  const bool warning = Id == 32515;
  const COLORREF fill = warning ? RGB(255, 204, 0) : Id == 32513 ? RGB(204, 0, 0) : RGB(0, 80, 200);
  HBRUSH brush = CreateSolidBrush(fill);
  HPEN pen = CreatePen(PS_SOLID, 1, warning ? RGB(120, 90, 0) : RGB(40, 40, 40));
  HGDIOBJ oldBrush = SelectObject(DC, brush);
  HGDIOBJ oldPen = SelectObject(DC, pen);
  if (warning) {
    const POINT triangle[3] = {{Box.left + w / 2, Box.top + 1}, {Box.right - 1, Box.bottom - 2}, {Box.left, Box.bottom - 2}};
    Polygon(DC, triangle, 3);
  } else {
    Ellipse(DC, Box.left + 1, Box.top + 1, Box.right - 1, Box.bottom - 1);
  }
  SelectObject(DC, oldPen);
  SelectObject(DC, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
  const char16_t mark = Id == 32513 ? u'\u00D7' : Id == 32514 ? u'?' : Id == 32515 ? u'!' : u'i';
  LOGFONTW lf{};
  lf.lfHeight = -h * 2 / 3;
  lf.lfWeight = FW_BOLD;
  const std::u16string face = u"Liberation Sans";
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ oldFont = SelectObject(DC, font);
  const int oldMode = SetBkMode(DC, TRANSPARENT);
  const COLORREF oldColor = SetTextColor(DC, warning ? RGB(0, 0, 0) : RGB(255, 255, 255));
  RECT r = Box;
  if (warning) r.top += h / 6;
  DrawTextW(DC, reinterpret_cast<const WCHAR*>(&mark), 1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
  SetTextColor(DC, oldColor);
  SetBkMode(DC, oldMode);
  SelectObject(DC, oldFont);
  DeleteObject(font);
}

}  // namespace

HICON LoadIconW(HINSTANCE Instance, const WCHAR* Name) {
  if (Instance || !Name || !IS_INTRESOURCE(Name)) return nullptr;
  const auto id = reinterpret_cast<std::uintptr_t>(Name);
  if (id < firstIcon || id > lastIcon) return nullptr;
  return reinterpret_cast<HICON>(systemIconBase + id);
}

bool IsSystemIcon(HICON Icon) { return iconId(Icon) != 0; }

void DrawSystemIcon(HDC DC, HICON Icon, const RECT& Box) {
  const std::uintptr_t id = iconId(Icon);
  if (id == 32512) drawApplication(DC, Box);
  else if (id) drawMessageKind(DC, id, Box);
}
