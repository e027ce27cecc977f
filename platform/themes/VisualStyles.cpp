// Visual styles over the back end's theme engine: theme data by class, parts
// drawn off screen by the engine and blended onto any device context, so
// clipping, origins and scaling of the DC apply as to any other drawing.
#include "platform/themes/VisualStyles.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <unordered_set>

#include "platform/backend/Backend.h"
#include "platform/gdi/TopDownPicture.h"
#include "platform/themes/ThemeEngine.h"
#include "platform/window/ScrollBarLogic.h"

// An open theme records only its control class. Parts and states come with each call, and the
// engine is looked up afresh each time, so a theme holds nothing of the desktop's current look.
struct HTHEME__ {
  TThemeClass Class = TThemeClass::Button;
};

namespace {

DWORD appProperties = STAP_ALLOW_NONCLIENT | STAP_ALLOW_CONTROLS | STAP_ALLOW_WEBCONTENT;

// Every theme handed out and not yet closed. The set owns them: themes still
// open when the program ends (the controls' shared ones among them) are freed
// with it.
struct TLiveThemes {
  std::unordered_set<HTHEME> Themes;
  ~TLiveThemes() {
    for (HTHEME t : Themes) delete t;
  }
};

// The other functions reach the set through this accessor, which creates it on first use. An entry
// must leave the set when its theme is deleted, or the destructor would delete it again.
std::unordered_set<HTHEME>& liveThemes() {
  static TLiveThemes live;
  return live.Themes;
}

// HasBackend is asked first so that a mere query does not create a back end, as
// VisualStylesAvailable may.
TThemeEngine* backendEngine() { return HasBackend() ? CurrentBackend().ThemeEngine() : nullptr; }

// The engine when the program lets its controls be themed.
TThemeEngine* activeEngine() { return (appProperties & STAP_ALLOW_CONTROLS) ? backendEngine() : nullptr; }

// The shared themes by class name, spelt exactly as the caller gave it. A null entry records a
// name that matched no class, so it is not parsed again. The pointers are also in liveThemes,
// which owns them.
std::map<std::u16string, HTHEME>& controlThemes() {
  static std::map<std::u16string, HTHEME> themes;
  return themes;
}

// The map is emptied because CloseThemeData deletes the themes its pointers refer to. The next
// ControlTheme call for a name then opens a new one.
void closeControlThemes() {
  for (auto& [name, theme] : controlThemes())
    if (theme) CloseThemeData(theme);
  controlThemes().clear();
}

// Looks up the pointer's value without dereferencing it, so a handle that has already been closed
// can be tested too.
bool live(HTHEME Theme) { return Theme && liveThemes().count(Theme) != 0; }

// Matches whole names and folds only A to Z: "ScrollBar" becomes "scrollbar" and is found, while
// "scroll" fails the length test. Class is left untouched when nothing matches.
bool classNamed(std::u16string_view Name, TThemeClass& Class) {
  static const struct {
    const char* Name;
    TThemeClass Class;
  } names[] = {{"button", TThemeClass::Button},   {"edit", TThemeClass::Edit},     {"status", TThemeClass::Status},
               {"toolbar", TThemeClass::Toolbar}, {"window", TThemeClass::Window}, {"scrollbar", TThemeClass::ScrollBar},
               {"combobox", TThemeClass::ComboBox}, {"tab", TThemeClass::Tab},     {"trackbar", TThemeClass::TrackBar},
               {"spin", TThemeClass::Spin},         {"progress", TThemeClass::Progress}};
  for (const auto& n : names) {
    const std::size_t len = std::strlen(n.Name);
    if (Name.size() != len) continue;
    bool same = true;
    for (std::size_t i = 0; i < len && same; ++i) {
      char16_t c = Name[i];
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
      same = c == static_cast<char16_t>(n.Name[i]);
    }
    if (same) {
      Class = n.Class;
      return true;
    }
  }
  return false;
}

std::u16string_view trimmed(std::u16string_view s) {
  while (!s.empty() && s.front() == u' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == u' ') s.remove_suffix(1);
  return s;
}

// The text colour of a part. Captions beside a check or a radio, over a
// group box and on a tab lie on the parent's background, which keeps the program's
// colours whatever the desktop's theme: they take the program's text colours
// so that a dark theme leaves them readable.
COLORREF textColorOf(TThemeEngine* Engine, HTHEME Theme, int Part, int State) {
  if (Theme->Class == TThemeClass::Button && Part >= BP_RADIOBUTTON && Part <= BP_GROUPBOX) {
    // Radio and check states come in groups of four that end with the disabled one, so 4, 8 and 12
    // leave remainder 0. A group box has just two states and is compared directly.
    const bool disabled = Part == BP_GROUPBOX ? State == GBS_DISABLED : State % 4 == 0;
    return GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
  }
  if (Theme->Class == TThemeClass::Tab && Part == TABP_TABITEM)
    return GetSysColor(State == TIS_DISABLED ? COLOR_GRAYTEXT : State == TIS_HOT ? COLOR_HOTLIGHT : COLOR_BTNTEXT);
  return Engine->TextColor(Theme->Class, Part, State);
}

}  // namespace

// The back end that will run is made here when none is yet, so that the
// answer holds for the run.
bool VisualStylesAvailable() { return CurrentBackend().ThemeEngine() != nullptr; }

BOOL IsThemeActive() { return activeEngine() != nullptr; }

// A change of flags closes the shared themes, so pointers obtained earlier from ControlTheme must
// not be used afterwards. Themes opened directly stay open, but drawing with them returns E_FAIL
// while the controls bit is off.
void SetThemeAppProperties(DWORD Flags) {
  if (Flags != appProperties) closeControlThemes();
  appProperties = Flags;
}

// Opens a theme on the first request for a name and returns the same one after that. Callers must
// not close it, since the map would keep the deleted pointer. The engine check comes before the
// map is touched, so an answer given while theming is off is not remembered.
HTHEME ControlTheme(const char16_t* ClassName) {
  if (!activeEngine()) return nullptr;
  auto [it, added] = controlThemes().try_emplace(ClassName, nullptr);
  if (added) it->second = OpenThemeData(nullptr, ClassName);
  return it->second;
}
DWORD GetThemeAppProperties() { return appProperties; }

HTHEME OpenThemeData(HWND, const char16_t* ClassList) {
  if (!ClassList || !activeEngine()) return nullptr;
  std::u16string_view rest(ClassList);
  // Tries the names from left to right. For "Foo; Button", "Foo" fails and rest becomes " Button";
  // with no semicolon left, substr takes all of it, and the trimmed name matches.
  while (true) {
    const std::size_t semi = rest.find(u';');
    TThemeClass c{};
    if (classNamed(trimmed(rest.substr(0, semi)), c)) {
      auto* t = new HTHEME__{c};
      liveThemes().insert(t);
      return t;
    }
    if (semi == std::u16string_view::npos) return nullptr;
    rest.remove_prefix(semi + 1);
  }
}

HRESULT CloseThemeData(HTHEME Theme) {
  // A handle leaves the set when it is closed, so closing it twice returns E_INVALIDARG instead of
  // deleting it twice.
  if (!live(Theme)) return E_INVALIDARG;
  liveThemes().erase(Theme);
  delete Theme;
  return S_OK;
}

HRESULT DrawThemeBackground(HTHEME Theme, HDC DC, int Part, int State, const RECT* Rect, const RECT* Clip) {
  TThemeEngine* engine = activeEngine();
  if (!live(Theme) || !DC || !Rect) return E_INVALIDARG;
  if (!engine) return E_FAIL;
  const int w = Rect->right - Rect->left, h = Rect->bottom - Rect->top;
  // An empty rectangle counts as success and never reaches the picture or cairo with a zero or
  // negative size.
  if (w <= 0 || h <= 0) return S_OK;
  // The part is drawn into a premultiplied ARGB picture of its own and
  // blended over what the DC holds.
  void* bits = nullptr;
  HBITMAP picture = CreateTopDownPicture(DC, w, h, bits);
  if (!picture || !bits) {
    if (picture) DeleteObject(picture);
    return E_FAIL;
  }
  // Starts fully transparent, so pixels the engine does not touch let the DC's content show
  // through the blend.
  std::memset(bits, 0, static_cast<std::size_t>(w) * h * 4);
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(static_cast<unsigned char*>(bits), CAIRO_FORMAT_ARGB32, w, h, w * 4);
  cairo_t* cr = cairo_create(surface);
  const bool drawn = engine->DrawPart(cr, Theme->Class, Part, State, w, h);
  // Drawing must be finished and flushed before the blend reads the bits. The surface only borrows
  // the picture's memory, so it is destroyed before the picture is.
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  if (drawn) {
    HDC source = CreateCompatibleDC(DC);
    HGDIOBJ old = SelectObject(source, picture);
    const int saved = SaveDC(DC);
    // Clip narrows the DC's existing clip region, and the RestoreDC below undoes that for the
    // caller.
    if (Clip) IntersectClipRect(DC, Clip->left, Clip->top, Clip->right, Clip->bottom);
    // The constant alpha of 255 leaves the strength to each pixel's own alpha, which AC_SRC_ALPHA
    // expects to be premultiplied, as cairo's ARGB32 is.
    AlphaBlend(DC, Rect->left, Rect->top, w, h, source, 0, 0, w, h, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
    RestoreDC(DC, saved);
    // Takes the picture out of the memory DC before both are deleted.
    SelectObject(source, old);
    DeleteDC(source);
  }
  DeleteObject(picture);
  // Also returned when the engine had nothing to draw for the part, so success does not mean that
  // pixels changed.
  return S_OK;
}

HRESULT DrawThemeText(HTHEME Theme, HDC DC, int Part, int State, const char16_t* Text, int Count, DWORD Flags,
                      DWORD Flags2, const RECT* Rect) {
  TThemeEngine* engine = activeEngine();
  if (!live(Theme) || !DC || !Rect || !Text) return E_INVALIDARG;
  if (!engine) return E_FAIL;
  // DrawTextW can write to its rectangle, as it does with DT_CALCRECT. The copy protects the
  // caller's Rect, but it also means a measured size is not passed back.
  RECT r = *Rect;
  const COLORREF color =
      (Flags2 & DTT_GRAYED) ? GetSysColor(COLOR_GRAYTEXT) : textColorOf(engine, Theme, Part, State);
  const COLORREF oldColor = SetTextColor(DC, color);
  const int oldMode = SetBkMode(DC, TRANSPARENT);
  DrawTextW(DC, Text, Count, &r, Flags);
  SetBkMode(DC, oldMode);
  SetTextColor(DC, oldColor);
  return S_OK;
}

HRESULT GetThemeBackgroundContentRect(HTHEME Theme, HDC, int Part, int State, const RECT* Bounds, RECT* Content) {
  TThemeEngine* engine = activeEngine();
  if (!live(Theme) || !Bounds || !Content) return E_INVALIDARG;
  if (!engine) return E_FAIL;
  const TThemeMargins m = engine->ContentMargins(Theme->Class, Part, State);
  // Margins of 6 on both sides of a part spanning 0 to 10 give left 6 and right 4; the check below
  // sets both to 5.
  RECT r{Bounds->left + m.Left, Bounds->top + m.Top, Bounds->right - m.Right, Bounds->bottom - m.Bottom};
  // A frame wider than the part leaves an empty inside at its middle.
  if (r.right < r.left) r.left = r.right = (Bounds->left + Bounds->right) / 2;
  if (r.bottom < r.top) r.top = r.bottom = (Bounds->top + Bounds->bottom) / 2;
  *Content = r;
  return S_OK;
}

HRESULT DrawThemeIcon(HTHEME Theme, HDC DC, int Part, int State, const RECT* Rect, HIMAGELIST Images, int Index) {
  if (!live(Theme) || !DC || !Rect || !Images) return E_INVALIDARG;
  if (!activeEngine()) return E_FAIL;
  int w = 0, h = 0;
  ImageList_GetIconSize(Images, &w, &h);
  // Only toolbar items and push buttons have a state that fades the image here; with other classes
  // and parts it is drawn at full strength.
  const bool disabled = (Theme->Class == TThemeClass::Toolbar && State == TS_DISABLED) ||
                        (Theme->Class == TThemeClass::Button && Part == BP_PUSHBUTTON && State == PBS_DISABLED);
  (void)Part;
  if (!disabled) {
    ImageList_DrawEx(Images, Index, DC, Rect->left, Rect->top, 0, 0, CLR_NONE, CLR_DEFAULT, ILD_TRANSPARENT);
    return S_OK;
  }
  // A disabled image: drawn off screen and blended at a third of its strength.
  HDC source = CreateCompatibleDC(DC);
  void* bits = nullptr;
  HBITMAP picture = CreateTopDownPicture(DC, w, h, bits);
  if (picture && bits && w > 0 && h > 0) {
    HGDIOBJ old = SelectObject(source, picture);
    // The background is copied in first, because the blend below uses one alpha for the whole
    // rectangle. Where the image leaves the copy unchanged, blending it over itself changes
    // nothing; elsewhere the image shows at 96/255, about 38 percent.
    BitBlt(source, 0, 0, w, h, DC, Rect->left, Rect->top, SRCCOPY);
    ImageList_DrawEx(Images, Index, source, 0, 0, 0, 0, CLR_NONE, CLR_DEFAULT, ILD_TRANSPARENT);
    AlphaBlend(DC, Rect->left, Rect->top, w, h, source, 0, 0, w, h, BLENDFUNCTION{AC_SRC_OVER, 0, 96, 0});
    SelectObject(source, old);
  }
  if (picture) DeleteObject(picture);
  DeleteDC(source);
  return S_OK;
}

HRESULT GetThemeColor(HTHEME Theme, int Part, int State, int Property, COLORREF* Color) {
  TThemeEngine* engine = activeEngine();
  // The text colour is the one property supported; any other is rejected as an invalid argument.
  if (!live(Theme) || !Color || Property != TMT_TEXTCOLOR) return E_INVALIDARG;
  if (!engine) return E_FAIL;
  *Color = textColorOf(engine, Theme, Part, State);
  return S_OK;
}

BOOL IsThemeBackgroundPartiallyTransparent(HTHEME Theme, int Part, int State) {
  TThemeEngine* engine = activeEngine();
  if (!live(Theme) || !engine) return FALSE;
  return engine->PartiallyTransparent(Theme->Class, Part, State) ? TRUE : FALSE;
}

HRESULT DrawThemeParentBackground(HWND Child, HDC DC, const RECT* Rect) {
  HWND parent = Child ? GetParent(Child) : nullptr;
  if (!parent || !DC) return E_INVALIDARG;
  // Maps the child's top left corner into the parent's coordinates. For a child at (20, 10), the
  // window origin moves by that much, so what the parent paints at (20, 10) lands on the child's
  // (0, 0).
  POINT origin{0, 0};
  MapWindowPoints(Child, parent, &origin, 1);
  const int saved = SaveDC(DC);
  // Must come before the origin moves, since Rect is in the child's coordinates.
  if (Rect) IntersectClipRect(DC, Rect->left, Rect->top, Rect->right, Rect->bottom);
  OffsetWindowOrgEx(DC, origin.x, origin.y, nullptr);
  SendMessageW(parent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), 0);
  RestoreDC(DC, saved);
  return S_OK;
}

// Lays the pieces out along the bar's long axis: an arrow from each end to the track, the track
// between them, and the thumb last so that it covers the track.
bool DrawThemedScrollBar(HDC DC, const TScrollBarGeometry& G, bool Enabled) {
  HTHEME theme = ControlTheme(u"SCROLLBAR");
  if (!theme) return false;
  const bool v = G.Vertical;
  // Turns a span along the bar into a rectangle of the bar's full thickness, so the code below
  // serves both directions.
  auto part = [&](int From, int To) {
    return v ? RECT{G.Bar.left, From, G.Bar.right, To} : RECT{From, G.Bar.top, To, G.Bar.bottom};
  };
  const int start = v ? G.Bar.top : G.Bar.left, end = v ? G.Bar.bottom : G.Bar.right;
  const int off = Enabled ? 0 : 3;  // the disabled state of each group of four
  const RECT track = part(G.TrackStart, G.TrackEnd);
  DrawThemeBackground(theme, DC, v ? SBP_LOWERTRACKVERT : SBP_LOWERTRACKHORZ, Enabled ? SCRBS_NORMAL : SCRBS_DISABLED,
                      &track, nullptr);
  const RECT first = part(start, G.TrackStart), last = part(G.TrackEnd, end);
  // Adding 3 moves from a group's normal state to its disabled one: up goes from 1 to 4, left from
  // 9 to 12.
  DrawThemeBackground(theme, DC, SBP_ARROWBTN, (v ? ABS_UPNORMAL : ABS_LEFTNORMAL) + off, &first, nullptr);
  DrawThemeBackground(theme, DC, SBP_ARROWBTN, (v ? ABS_DOWNNORMAL : ABS_RIGHTNORMAL) + off, &last, nullptr);
  if (Enabled && G.ThumbEnd > G.ThumbStart) {
    const RECT thumb = part(G.ThumbStart, G.ThumbEnd);
    DrawThemeBackground(theme, DC, v ? SBP_THUMBBTNVERT : SBP_THUMBBTNHORZ, SCRBS_NORMAL, &thumb, nullptr);
  }
  return true;
}

bool DrawThemedClientEdge(HDC DC, const RECT& Outer, int Edge, HWND Window) {
  HTHEME theme = ControlTheme(u"EDIT");
  if (!theme) return false;
  (void)Window;
  const int saved = SaveDC(DC);
  // Cuts the inside out of the clip, so drawing the whole edit part paints only the ring. An Outer
  // of 0, 0, 100, 20 with Edge 2 excludes 2, 2, 98, 18.
  ExcludeClipRect(DC, Outer.left + Edge, Outer.top + Edge, Outer.right - Edge, Outer.bottom - Edge);
  DrawThemeBackground(theme, DC, EP_EDITTEXT, ETS_NORMAL, &Outer, nullptr);
  RestoreDC(DC, saved);
  return true;
}

// Closes the shared themes first, so that controls painting afterwards open new ones. The engine's
// Reset is not called here, and themes opened directly through OpenThemeData stay valid.
void DesktopThemeChanged() {
  closeControlThemes();
  // Posted rather than sent, so this function does not wait for windows to handle the message.
  PostMessageW(HWND_BROADCAST, WM_THEMECHANGED, 0, 0);
  EnumWindows(
      [](HWND Window, LPARAM) -> BOOL {
        RedrawWindow(Window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        return TRUE;
      },
      0);
}
