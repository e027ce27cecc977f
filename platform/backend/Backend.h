#pragma once
// The one interface to a real display. The window manager (platform/window/)
// owns windows, messages and painting; a back end only shows top-level
// surfaces, presents their pixels, delivers raw input, and carries the
// clipboard and drags between applications.
//
// Two back ends exist: "headless" (no display: injected input, a fake clock,
// an in-process clipboard; every test uses it) and "gtk" (GTK 3, built as its
// own library). QUILLORA_BACKEND chooses; without it "gtk" is used when a
// display is set and registered, "headless" otherwise.
#include <cairo.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/FileChooser.h"
#include "platform/window/WinGeometry.h"

using TSurfaceId = std::uintptr_t;

class TThemeEngine;  // platform/themes/ThemeEngine.h

enum class TSurfaceKind { Normal, Dialog, Tool, Popup };

// Modifier bits of raw input.
constexpr std::uint32_t MOD_SHIFT_DOWN = 0x01;
constexpr std::uint32_t MOD_CONTROL_DOWN = 0x02;
constexpr std::uint32_t MOD_ALT_DOWN = 0x04;
constexpr std::uint32_t MOD_ALTGR_DOWN = 0x08;
constexpr std::uint32_t MOD_CAPSLOCK_ON = 0x10;

enum class TPointerButton { None, Left, Right, Middle };

struct TBackendEvent {
  enum class TKind {
    Key,         // a key went down or up
    Mouse,       // pointer moved, button pressed or released, wheel turned
    Text,        // an input method committed text
    Configure,   // the user or the desktop moved or resized a surface
    FocusIn,     // a surface became the desktop's active window
    FocusOut,    // it stopped being so
    Close,       // the user asked to close a surface
    Expose,      // part of a surface must be presented again
    Leave,       // the pointer left a surface
    DragMotion,  // another application drags data over a surface
    DragLeave,   // ...and leaves it
    DragDrop,    // ...and drops it
    DragSourceStatus,  // a drag of ours over another application: the effect it would take
    DragSourceEnd,     // that drag ended: Effect is what the target did (0: nothing)
    Minimized,   // the desktop minimised a surface (Down) or restored it (!Down)
  };
  TKind Kind = TKind::Key;
  TSurfaceId Surface = 0;
  std::uint32_t Modifiers = 0;  // MOD_* at the time of the event
  // Key: the key symbol the layout produced (with Shift, AltGr and so on),
  // the symbol of the same key without modifiers, and its hardware scan code.
  bool Down = false;
  std::uint32_t Keysym = 0;
  std::uint32_t BaseKeysym = 0;
  std::uint32_t ScanCode = 0;
  // Mouse: position in surface pixels; a button event when Button != None;
  // a wheel event when WheelDelta != 0 (120 per notch, positive away from the
  // user).
  int X = 0, Y = 0;
  TPointerButton Button = TPointerButton::None;
  int WheelDelta = 0;
  bool Horizontal = false;
  // Key: an input method turned the key into text of its own (a Text event
  // follows); the key gives key messages but no characters.
  bool TextByInputMethod = false;
  // Text: committed characters (UTF-16).
  std::u16string Text;
  // Configure: new rectangle on the screen; Expose: damaged rectangle.
  RECT Rect{};
  // Drags from other applications: the MIME types offered and the effects
  // allowed (DROPEFFECT_* bits).
  std::vector<std::string> Targets;
  std::uint32_t AllowedEffects = 0;
  // Drags of ours over other applications: the effect (DROPEFFECT_* bit).
  std::uint32_t Effect = 0;
};

// A cursor of the program's own: an ARGB picture (not premultiplied, top row
// first) and its hot spot. Id is the same for the same picture.
struct TCursorImage {
  std::uint64_t Id = 0;
  int Width = 0;
  int Height = 0;
  int HotX = 0;
  int HotY = 0;
  std::vector<std::uint32_t> Pixels;
};

// What a drag of ours gives another application: the bytes of one MIME type
// (nullopt when it cannot).
using TDragDataSource = std::function<std::optional<std::string>(const std::string& MimeType)>;

// A small picture of the desktop's: ARGB pixels (not premultiplied, top row
// first).
struct TIconImage {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;
};

struct TMonitor {
  RECT Area;
  RECT WorkArea;
  int Dpi = 96;
};

// One clipboard item at the back end: a MIME type and its bytes.
struct TClipboardItem {
  std::string MimeType;
  std::string Data;
};

class TBackend {
 public:
  virtual ~TBackend() = default;
  virtual const char* Name() const = 0;

  // Surfaces (top-level windows). Rect is in screen pixels.
  virtual TSurfaceId CreateSurface(TSurfaceKind Kind, const RECT& Rect, TSurfaceId Owner) = 0;
  virtual void DestroySurface(TSurfaceId Surface) = 0;
  virtual void ShowSurface(TSurfaceId Surface, bool Show, bool Activate) = 0;
  virtual void MoveSurface(TSurfaceId Surface, const RECT& Rect) = 0;
  virtual void SetSurfaceTitle(TSurfaceId Surface, const std::u16string& Title) = 0;
  // Ties a surface to another one (0: to none): it stays above its owner,
  // also on a display without a window manager.
  virtual void SetSurfaceOwner(TSurfaceId /*Surface*/, TSurfaceId /*Owner*/) {}
  // Minimises a surface to the desktop's task bar, or restores it.
  virtual void MinimizeSurface(TSurfaceId /*Surface*/, bool /*Minimize*/) {}
  virtual void ActivateSurface(TSurfaceId Surface) = 0;
  // Shows the damaged rectangles of a surface's pixel buffer (ARGB32 image).
  virtual void Present(TSurfaceId Surface, cairo_surface_t* Pixels, const std::vector<RECT>& Damage) = 0;

  // Events. PollEvent takes the next waiting event; WaitForEvents returns
  // when one waits, when Wake is called from any thread, or after TimeoutMs
  // (negative: no time-out).
  virtual bool PollEvent(TBackendEvent& Event) = 0;
  virtual void WaitForEvents(std::int64_t TimeoutMs) = 0;
  virtual void Wake() = 0;
  // Milliseconds since an arbitrary start.
  virtual std::uint64_t TickCount() = 0;

  // Pointer and input method.
  virtual void SetPointerGrab(TSurfaceId Surface, bool Grab) = 0;
  virtual void SetCursorShape(TSurfaceId Surface, int CursorId) = 0;
  // A cursor of the program's own; a back end that cannot show it shows the
  // arrow.
  virtual void SetCursorImage(TSurfaceId Surface, const TCursorImage& /*Image*/) { SetCursorShape(Surface, 32512); }
  virtual void SetImeCursor(TSurfaceId Surface, const RECT& Rect) = 0;
  // Switches input methods off for a surface (keys reach the program
  // unfiltered, nothing is composed) or on again.
  virtual void SetImeEnabled(TSurfaceId /*Surface*/, bool /*Enabled*/) {}
  virtual POINT PointerPosition() = 0;
  // Keeps the pointer inside a screen rectangle (nullptr: frees it again)
  // and hides or shows it, for ClipCursor and ShowCursor. A back end
  // without a pointer of its own keeps neither.
  virtual void ConfinePointer(const RECT* /*Screen*/) {}
  virtual void SetPointerHidden(bool /*Hidden*/) {}

  // Clipboard between applications. Set offers every item at once;
  // Sequence changes whenever another application takes the clipboard.
  virtual void ClipboardSet(const std::vector<TClipboardItem>& Items) = 0;
  virtual std::vector<std::string> ClipboardTargets() = 0;
  virtual std::optional<std::string> ClipboardGet(const std::string& MimeType) = 0;
  virtual std::uint64_t ClipboardSequence() = 0;

  virtual std::vector<TMonitor> Monitors() = 0;

  // The desktop theme's drawing of controls (platform/themes/), or nullptr
  // when the back end has none and controls draw in the classic look.
  virtual TThemeEngine* ThemeEngine() { return nullptr; }

  // The keyboard layouts the user set up, as xkb layout names ("us",
  // "de", "ru"), the active one first. By default those of
  // XKB_DEFAULT_LAYOUT (a comma list), else "us".
  virtual std::vector<std::string> KeyboardLayoutNames();
  // Sounds the warning bell.
  virtual void Beep() {}
  // Switches the keyboard's Caps Lock on or off; nothing where the display
  // has no such call.
  virtual void SetCapsLock(bool /*On*/) {}

  // The desktop's icon for the type of the file at Path, Size x Size
  // pixels. The type comes from the name and, unless NameOnly, from the
  // first bytes of a regular file there; no file needs to exist. The base
  // gives a plain page, also what a back end gives for a type its desktop
  // has no icon for.
  virtual TIconImage FileTypeIcon(const std::string& Path, int Size, bool NameOnly);
  // The plain page of FileTypeIcon.
  static TIconImage PlainDocumentIcon(int Size);

  // The desktop's folder chooser, modal over Owner (0: none), showing Title
  // and starting in Initial (when it exists). The chosen folder's full path,
  // or nullopt when the user cancels (a back end without one cancels).
  virtual std::optional<std::string> ChooseFolder(TSurfaceId /*Owner*/, const std::u16string& /*Title*/,
                                                  const std::string& /*Initial*/) {
    return std::nullopt;
  }
  // A modal list of Items over Owner with Title, Selected (or none, -1)
  // chosen at first. The index the user confirms, or nullopt on Cancel.
  virtual std::optional<int> ChooseFromList(TSurfaceId /*Owner*/, const std::u16string& /*Title*/,
                                            const std::vector<std::u16string>& /*Items*/, int /*Selected*/) {
    return std::nullopt;
  }

  // The desktop's file chooser for opening or saving (FileChooser.h), over
  // Owner (0: none). It opens without waiting and reports through Events;
  // 0 when the back end has none. The caller runs its message loop until
  // Finished, reads the outcome with FileChooserState and then closes it.
  virtual TFileChooserId OpenFileChooser(TSurfaceId /*Owner*/, const TFileChooserRequest& /*Request*/,
                                         TFileChooserEvents /*Events*/) {
    return 0;
  }
  virtual TFileChooserState FileChooserState(TFileChooserId /*Chooser*/) { return {}; }
  // While it is open: moves and sizes it, shows another folder, puts a name
  // into its name field.
  virtual void MoveFileChooser(TFileChooserId /*Chooser*/, const RECT& /*Rect*/) {}
  virtual void SetFileChooserFolder(TFileChooserId /*Chooser*/, const std::string& /*Folder*/) {}
  virtual void SetFileChooserName(TFileChooserId /*Chooser*/, const std::string& /*Name*/) {}
  // Replaces the strings of its list and selects Index (-1: none), without
  // reporting that as the user's choice.
  virtual void SetFileChooserCombo(TFileChooserId /*Chooser*/, const std::vector<std::u16string>& /*Items*/,
                                   int /*Index*/) {}
  // Paints the preview of the file it shows again (its way of preview changed).
  virtual void RefreshFileChooserPreview(TFileChooserId /*Chooser*/) {}
  // The preview's scroll bar: positions 0..Max - Page, Page shown at once;
  // a Max not above Page leaves nothing to scroll.
  virtual void SetFileChooserPreviewScroll(TFileChooserId /*Chooser*/, int /*Max*/, int /*Page*/, int /*Position*/) {}
  // While Held, the chooser leaves the input to a window the program shows
  // over it (it keeps no grab); afterwards it is modal again.
  virtual void HoldFileChooser(TFileChooserId /*Chooser*/, bool /*Held*/) {}
  // Ends it (a chooser still open counts as cancelled) and forgets it.
  virtual void CloseFileChooser(TFileChooserId /*Chooser*/) {}
  // A plain notice with an OK button, modal over Owner, shown by the
  // desktop's own means so that it works when the program's windows cannot.
  // A back end without one writes it to the standard error stream.
  virtual void ShowNotice(TSurfaceId Owner, const std::u16string& Caption, const std::u16string& Text);

  // Drops from other applications: the effect the program would take for
  // the last DragMotion, the dropped data by MIME type (during DragDrop
  // only), and the end of the drop.
  virtual void DragStatus(TSurfaceId, std::uint32_t /*Effect*/) {}
  virtual std::optional<std::string> DragData(const std::string& /*MimeType*/) { return std::nullopt; }
  virtual void DragFinished(TSurfaceId, bool /*Accepted*/, std::uint32_t /*Effect*/) {}

  // Drags from the program to other applications: a drag that left the
  // program's windows is handed over with the MIME types it offers and the
  // effects it allows. True when the back end took it; it then reports
  // DragSourceStatus and, once, DragSourceEnd, and asks Data for the bytes
  // when the target reads them. CancelDragOut ends it (Escape).
  virtual bool StartDragOut(TSurfaceId /*Surface*/, const std::vector<std::string>& /*Targets*/,
                            std::uint32_t /*AllowedEffects*/, TDragDataSource /*Data*/) {
    return false;
  }
  virtual void CancelDragOut() {}
};

// The back end of this process, made on first use by the chosen factory.
TBackend& CurrentBackend();
// Replaces the back end (tests; the gtk library at start-up). The previous one
// is destroyed. Windows must all be destroyed first.
void SetBackend(std::unique_ptr<TBackend> Backend);
// A factory that the gtk library registers so that CurrentBackend can make it
// when QUILLORA_BACKEND or the display asks for it.
using TBackendFactory = std::unique_ptr<TBackend> (*)();
void RegisterDisplayBackend(TBackendFactory Factory);
// True when a back end has been made.
bool HasBackend();
