// The status bar control: panel painting, mouse handling, the zoom slider and
// the status-text step of the update pass.
#include "ui/shell/StatusBar.h"

#include <algorithm>

#include "core/graphics/Bitmap.h"
#include "core/graphics/Graphics.h"
#include "core/graphics/ServiceBitmap.h"
#include "core/settings/OptionsHolder.h"
#include "core/text/Units.h"
#include "core/ui/MessageBox.h"
#include "document/history/Operation.h"
#include "document/layout/DocLayout.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Statistics.h"
#include "files/DocFormats.h"
#include "files/FileServices.h"
#include "codecs/images/PictureColors.h"
#include "codecs/zip/Zip.h"
#include "formats/resources/ResourceData.h"
#include "document/model/ModeFlags.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "platform/window/WinUser.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandNames.h"
#include "ui/commands/HotKeys.h"
#include "ui/commands/ParamCommands.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/ToolbarManager.h"
#include "ui/docwindow/DocContextMenu.h"
#include "ui/framework/widgets/Menus.h"
#include "ui/framework/boxes/HyperBox.h"
#include "ui/framework/controls/FrameworkHooks.h"
#include "document/model/CompoundFragment.h"
#include "document/layout/Layout.h"
#include "operations/LocationPreview.h"
#include "operations/Hyperlinks.h"
#include "operations/WritingStatistics.h"
#include "core/text/Languages.h"
#include "platform/nls/CodePages.h"
#include "ui/shell/MainForm.h"
#ifdef QUILLORA_HAVE_SHELL_PASSES
#include "ui/shell/passes/Counting.h"
#include "ui/shell/passes/PassHooks.h"
#endif

// Keeps the strip at the bottom of the main window: it turns the active document's state into
// panel texts, paints them and answers the mouse. BuildStatusTexts gathers the facts and stores
// texts, widths and icons in the bar's fields. Render later paints from those fields, or paints a
// message with progress cells while MessageKind is not 0. The mouse handlers find their panel
// through PanelAt, remember what is hovered and pressed, and mostly act by running numbered
// commands. InstallStatusBar has to run before the main window makes its bars, because it chains
// onto that hook. The progress callbacks it installs reach the bar through one file-level pointer
// and do nothing while no bar exists.
TStatusBarHooks& StatusBarHooks() {
  static TStatusBarHooks hooks;
  return hooks;
}

namespace {

// Set by CreateStatusBar and cleared by the destructor. It does not own the bar; the form is
// passed to the bar as its owner.
TStatusBar* statusBar = nullptr;

constexpr TColor FrameColor = static_cast<TColor>(RGB(160, 160, 160));
constexpr TColor ErrorColor = static_cast<TColor>(RGB(192, 0, 0));
constexpr TColor SelectionTextColor = static_cast<TColor>(RGB(0, 0, 160));
// Edit options of the instances of the selected text: Enter selects them; no previews on hover.
constexpr std::int32_t EnterSelectsInstancesFlag = 0x40000, NoInstancePreviewsFlag = 0x80000;

// Sizes given at 96 pixels per inch, at the screen's (truncated, as the
// screen scaling of the other modules).
std::int32_t scaled(std::int32_t V) { return ScaleByScreenDpi(V); }

// Milliseconds since the system started, squeezed into a signed 32-bit value. It turns negative
// after about 24.8 days, so use it for short differences and not as an absolute time.
std::int32_t now() { return static_cast<std::int32_t>(GetTickCount()); }

// Each pixel's blue channel set to full and red and green scaled by Tenths / 10.
void tint(TCanvas& C, const RECT& R, std::int32_t Tenths) {
  for (std::int32_t y = R.top; y < R.bottom; ++y)
    for (std::int32_t x = R.left; x < R.right; ++x) {
      // Red sits in the low byte and green in the next one. With Tenths 8 a white pixel becomes
      // (204, 204, 255). Tenths above 10 could overflow the byte casts.
      const COLORREF p = ResolveColorToRGB(C.ReadPixel(x, y));
      const BYTE r = static_cast<BYTE>((p & 0xFF) * Tenths / 10);
      const BYTE g = static_cast<BYTE>(((p >> 8) & 0xFF) * Tenths / 10);
      C.WritePixel(x, y, static_cast<TColor>(RGB(r, g, 255)));
    }
}

// This helper and fill leave the canvas brush solid in Color. Text painted afterwards has to set
// bsClear first, or it would get a box of that colour behind it.
void frame(TCanvas& C, const RECT& R, TColor Color) {
  C.Brush->WriteStyle(bsSolid);
  C.Brush->WriteColor(Color);
  C.FrameRect(R);
}

void fill(TCanvas& C, const RECT& R, TColor Color) {
  C.Brush->WriteStyle(bsSolid);
  C.Brush->WriteColor(Color);
  C.FillRect(R);
}

// The panels' colour: the button face darkened to 90 %.
TColor panelColor() {
  // clBtnFace names a system colour, so it is resolved to real channel values before the
  // arithmetic. A channel of 240 becomes 216.
  const COLORREF face = ResolveColorToRGB(clBtnFace);
  return static_cast<TColor>(RGB(static_cast<BYTE>((face & 0xFF) * 9 / 10),
                                 static_cast<BYTE>(((face >> 8) & 0xFF) * 9 / 10),
                                 static_cast<BYTE>(((face >> 16) & 0xFF) * 9 / 10)));
}

// Every fifth pixel of a 3-pixel band inside R's edges inverted (drawing it
// again removes it): the counting panels of several selected documents.
void dottedBorder(TCanvas& C, const RECT& R) {
  const std::int32_t band = scaled(3);
  for (std::int32_t y = R.top; y < R.bottom; ++y) {
    const bool edgeRow = y < R.top + band || y >= R.bottom - band;
    for (std::int32_t x = R.left; x < R.right; ++x) {
      if (!edgeRow && x >= R.left + band && x < R.right - band) continue;
      // The sum is counted from R's own corner, so the same pixels are hit on each drawing and a
      // second inversion restores them. In the top row these are offsets 0, 5, 10, in the next row
      // 4, 9, 14, which gives slanted dots.
      if ((x - R.left + y - R.top) % 5 == 0) PatBlt(C.Handle, x, y, 1, 1, DSTINVERT);
    }
  }
}

}  // namespace

const TClassInfo& TStatusBar::StaticClass() {
  static const TClassInfo info{"TStatusBar", &TCustomControl::StaticClass(),
                               [](TComponent* o) -> TComponent* { return new TStatusBar(o); },
                               {}};
  return info;
}

TStatusBar::TStatusBar(TComponent* AOwner) : TCustomControl(AOwner) {
  StyleFlags = static_cast<std::uint16_t>(StyleFlags | sfOpaque);
  TextInset = scaled(6);
  TextTop = scaled(3);
  // Never 0, even where the scaling truncates to nothing. PaintPanel steps its strokes by 2 * Unit
  // and would loop forever on a zero step.
  Unit = std::max(1, scaled(1));
  for (int i = 0; i < StatusPanelCount; ++i) Widths[i] = scaled(StatusPanelDefaultWidths[i]);
  Progress.Maximum = 100;
}

TStatusBar::~TStatusBar() {
  // Without this the progress callbacks would go on writing to a freed bar. The test keeps a newer
  // bar's pointer intact when an older bar is destroyed.
  if (statusBar == this) statusBar = nullptr;
}

// One text line with TextTop above and below, plus one pixel for the frame line Render draws along
// the top. A 15-pixel line with a TextTop of 3 gives 22.
std::int32_t TStatusBar::NeededHeight() { return Canvas->LineHeight() + 2 * TextTop + 1; }

// Works out again which of the shown panels do not fit the present width. Painting and hit testing
// both call it first, so they agree on the layout. The repaint is asked for just on a change,
// because Render calls this too and would otherwise request a new paint from each paint.
void TStatusBar::ArrangePanels() {
  const std::uint32_t hidden = HiddenStatusPanels(Shown, Widths, Width);
  if (hidden != Hidden) {
    Hidden = hidden;
    Invalidate();
  }
}

RECT TStatusBar::GetPanelRect(int Panel) { return StatusPanelRect(Panel, Shown, Hidden, Widths, Width, Height); }

// Takes client coordinates. MouseInside must be true already, which is why MouseMove and MouseDown
// set it themselves before asking. An inactive application or a missing document also gives
// NoStatusPanel, so hovering and clicking stop together.
std::uint8_t TStatusBar::PanelAt(POINT P) {
  if (!MouseInside || !GetActiveDoc() || (App && !App->Active)) return NoStatusPanel;
  // A disabled main window (a modal dialog, a print job) answers no panel.
  if (const TMainForm* m = GetMainForm(); m && m->Handle && !IsWindowEnabled(m->Handle)) return NoStatusPanel;
  ArrangePanels();
  return StatusPanelAt(P, Shown, Hidden, Widths, Width, Height);
}

// Worked out afresh on each call because the thumb's place depends on the document's zoom. Without
// a document the zoom counts as 100.
TSliderRects TStatusBar::GetSliderRects() {
  TDoc* doc = GetActiveDoc();
  return StatusSliderRects(GetPanelRect(ZoomSliderPanel), doc ? doc->Zoom : 100, Canvas->LineHeight(), Unit,
                           TextInset);
}

// Kind 0 brings the panels back, 1 shows the progress cells before the text, and other values show
// the text alone. An unchanged message returns early and paints nothing, so beginProgress resets
// the kind first when it needs a fresh start.
void TStatusBar::SetMessage(std::uint8_t Kind, const std::string& Text) {
  if (Kind == MessageKind && Text == MessageText) return;
  MessageKind = Kind;
  MessageText = Text;
  Repaint();
}

void TStatusBar::SetProgress(std::int32_t Position) {
  // SetPosition's answer decides about painting, so an operation that reports very often does not
  // repaint the bar for each report that returns false.
  if (Progress.SetPosition(Position)) Repaint();
}

// The zoom is changed by running command 206100 with the value, not by writing to the document
// here. An equal zoom is dropped, which matters while the thumb is dragged: MouseMove calls this
// for each movement.
void TStatusBar::ApplyZoom(std::int32_t Zoom) {
  TDoc* doc = GetActiveDoc();
  if (!doc || doc->Zoom == Zoom) return;
  TCommandParam p;
  p.Value = Zoom;
  CommandManager().ExecuteWithParam(206100, &p);
  Invalidate();
}

// One step in the direction given by PressedPart, which must be set before the call. It serves
// both the hook that repeats while a button is held and the short click in MouseUp. Stepped tells
// MouseUp that the press has had its effect, even if the zoom was already at its limit and did not
// change.
void TStatusBar::StepZoom() {
  TDoc* doc = GetActiveDoc();
  if (!doc || (PressedPart != spZoomOut && PressedPart != spZoomIn)) return;
  ApplyZoom(SteppedZoom(doc->Zoom, PressedPart == spZoomIn));
  Stepped = true;
  RepeatTime = now();
  ++RepeatCount;
}

void TStatusBar::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_RBUTTONUP:
      // Both coordinates are signed 16-bit halves of LParam. Without the casts a position of -1
      // would be read as 65535. The message ends here and does not go on to the base class.
      ShowPanelPopup(POINT{static_cast<std::int16_t>(Message.LParam & 0xFFFF),
                           static_cast<std::int16_t>((Message.LParam >> 16) & 0xFFFF)});
      Message.Result = 1;
      return;
    case cmHintShow:
      if (auto* info = reinterpret_cast<THintInfo*>(Message.LParam)) {
        PlaceHint(*info);
        Message.Result = info->HintStr.empty() ? 1 : 0;
      }
      return;
    case cmMouseEnter: MouseInside = true; break;
    case cmMouseLeave:
    case WM_CANCELMODE:
      // A cancelled mouse mode is treated like the mouse leaving. PanelAt then answers no panel
      // until the mouse enters, moves or is pressed over the bar again.
      MouseInside = false;
      if (HoveredPanel != NoStatusPanel || HoveredPart != spNone) {
        HoveredPanel = NoStatusPanel;
        HoveredPart = spNone;
        Invalidate();
      }
      break;
    default: break;
  }
  TCustomControl::Dispatch(Message);
}

namespace {

bool spellExcluded(TDoc& Doc) { return StatusBarHooks().SpellExcluded && StatusBarHooks().SpellExcluded(Doc); }

TStatusIcons statusIconsOf(const TDoc& Doc) {
  TStatusIcons i;
  i.SafeCopy = Doc.HasSafeCopy != 0;
  i.Restored = Doc.FromSafeCopy != 0;
  i.Encrypted = Doc.Format == dfEncrypted;
  return i;
}

TSpellSnapshot spellingOf(TDoc& Doc) {
  TSpellSnapshot s;
  s.Excluded = spellExcluded(Doc);
#ifdef QUILLORA_HAVE_SHELL_PASSES
  // With checking as you type switched off the state keeps its default. The painted glyph and the
  // hint both take their facts from this function, so they cannot disagree about it.
  if ((Options.Spellcheck.Flags2 & SpellAsYouTypeFlag) && PassHooks().SpellcheckState)
    s.State = PassHooks().SpellcheckState(&Doc);
  s.Cycle = PassState().AnimationCycle;
#endif
  return s;
}

}  // namespace

void TStatusBar::ShowPanelPopup(POINT P) {
  if (CommandManager().ToolbarCustomizationMode) return;
  const std::uint8_t panel = PanelAt(P);
  TDoc* doc = GetActiveDoc();
  TStatusBarHooks& h = StatusBarHooks();
  // Bookmarks are offered on panels 0 and 1 alone, and just when the hook finds some in the
  // document. StatusPopupFor receives this as one of its facts and picks the kind of menu.
  const bool bookmarks = doc && panel <= 1 && h.HasBookmarks && h.HasBookmarks(*doc);
  const bool languages = GetLangManager() && GetLangManager()->History.Count > 0;
  const TStatusPopup popup = StatusPopupFor(panel, bookmarks, languages, doc && spellExcluded(*doc));
  const POINT at = ClientToScreenPoint(P);
  switch (popup.Kind) {
    case TStatusPopupKind::Bookmarks: {
      // The bookmarks in order of name; choosing one goes there.
      static TPopupMenu* list = nullptr;
      // The menu pointer is static, so the menu outlives this call and can still deliver the
      // click. The items are made with the menu as their owner.
      NewSlotPopup(list);
      for (std::int32_t i = 0; i < doc->SortedBookmarkNames.Count; ++i) {
        auto* item = new TMenuItem(list);
        item->Caption = doc->SortedBookmarkNames.Get(i);
        // The handler captures nothing and asks for the active document again, since the one at
        // hand when the list was built may no longer be active. It finds the bookmark by the
        // caption, so the caption has to stay the plain name.
        item->OnClick = [](TObject* Sender) {
          TDoc* active = GetActiveDoc();
          if (!active) return;
          GoToBookmark(*active, Utf8ToWide(static_cast<TMenuItem*>(Sender)->Caption), true, nullptr);
        };
        list->Items->Add(item);
      }
      list->Popup(at.x, at.y);
      return;
    }
    case TStatusPopupKind::Languages: {
      TToolbarManager* m = GetToolbarManager();
      if (!m || !m->LanguageMenu) return;
      // The drop-down fills itself for the component that opens it.
      const std::intptr_t tag = Tag;
      // The same number PanelClick executes for panel 5. The bar carries it just around the Popup
      // call and then gets its own tag back.
      Tag = 12440;
      m->LanguageMenu->PopupComponent = this;
      m->LanguageMenu->Popup(at.x, at.y);
      Tag = tag;
      return;
    }
    case TStatusPopupKind::Menu: ShowMergedPopup(at.x, at.y, {popup.Menu}, nullptr); return;
  }
}

void TStatusBar::UpdateHint(POINT P) {
  TDoc* doc = GetActiveDoc();
  if (!doc || HoveredPanel == NoStatusPanel) {
    Hint.clear();
    return;
  }
  THintFacts h;
  h.Modified = doc->Modified != 0;
  h.HasBookmarks = StatusBarHooks().HasBookmarks && StatusBarHooks().HasBookmarks(*doc);
  const TStatusIcons icons = statusIconsOf(*doc);
  h.Encrypted = icons.Encrypted;
  h.Restored = icons.Restored;
  h.SafeCopy = icons.SafeCopy;
  // The icon slot under the mouse, counted from 0. At 40 pixels from the panel's left edge, with
  // an inset of 6 and slots of 15, (40 - 6) / 15 gives slot 2. The lower bound of 1 prevents a
  // division by zero.
  h.IconSlot = (P.x - GetPanelRect(4).left - TextInset) / std::max(1, scaled(15));
  // A selection wins over several selected documents, as it does in BuildStatusTexts, which sets
  // both flags. 0 stands for the active document's own counts.
  h.CountSource = CountsOfSelection ? 2 : CountsOfSelectedDocs ? 1 : 0;
  h.SpeedShown = !Texts[12].empty();
  const TSpellSnapshot spelling = spellingOf(*doc);
  h.SpellExcluded = spelling.Excluded;
  h.SpellState = spelling.State;
#ifdef QUILLORA_HAVE_SHELL_PASSES
  h.TargetNegative = doc->WritingTarget > 0 && CountingOf(*doc).TargetProgress < 0;
#endif
  if (HoveredPanel >= 14 && HoveredPanel <= 16) {
    // The order follows panels 14, 15 and 16 and must match the commands PanelClick runs for them,
    // or the hint would name the wrong view.
    static const TCommandId views[3] = {8100, 8102, 8101};
    h.CommandHint = CommandTexts().GetCommandName(views[HoveredPanel - 14], true, false, true);
  }
  const TSliderRects s = GetSliderRects();
  h.SliderPart = HoveredPart;
  h.ZoomAtMouse = ZoomAtX(s, P.x, Unit);
  Hint = StatusPanelHint(HoveredPanel, h);
}

void TStatusBar::PlaceHint(THintInfo& Info) {
  const POINT p = Info.CursorPos;
  UpdateHint(p);
  Info.HintStr = AnsiToWide(Hint);
  if (HoveredPanel == NoStatusPanel) return;
  std::int32_t x = GetPanelRect(HoveredPanel).left;
  // Stays 0 except over the track. HintData below holds it above bit 16, the panel in bits 8 to 15
  // and the part in the low byte. The added 1 keeps the value from being null if all three are 0.
  // Because the zoom takes part, moving along the track to another zoom counts as a new hint.
  std::int32_t zoom = 0;
  if (HoveredPanel == ZoomSliderPanel) {
    const TSliderRects s = GetSliderRects();
    switch (HoveredPart) {
      case spZoomOut: x = s.ZoomOut.left; break;
      case spZoomIn: x = s.ZoomIn.left; break;
      case spThumb: x = s.Thumb.left; break;
      case spTrack:
        x = p.x;
        zoom = ZoomAtX(s, p.x, Unit);
        break;
      default: break;
    }
  }
  Info.ShowAbove = 1;
  // Just the horizontal place is set: the left edge of the panel or slider part, or the mouse
  // itself over the track. The 0 for y is a filler, as the converted y is not used.
  Info.HintPos.x = ClientToScreenPoint(POINT{x, 0}).x;
  // Looked at again while the mouse rests: another panel, part or zoom gets its own hint.
  Info.HintData = reinterpret_cast<void*>(static_cast<std::intptr_t>(
      (static_cast<std::intptr_t>(zoom) << 16) | (HoveredPanel << 8) | (static_cast<std::intptr_t>(HoveredPart) & 0xFF)) + 1);
  Info.ReshowTimeout = 100;
}

void TStatusBar::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  MouseInside = true;
  const POINT p{X, Y};
  const std::uint8_t panel = PanelAt(p);
  const TSliderPart part = panel == ZoomSliderPanel ? StatusSliderPartAt(GetSliderRects(), p) : spNone;
  // Moving within the same panel and part causes no repaint. The hint is still rebuilt on each
  // move, since the zoom it names over the track follows the pointer.
  if (panel != HoveredPanel || part != HoveredPart) {
    HoveredPanel = panel;
    HoveredPart = part;
    Invalidate();
  }
  UpdateHint(p);
  // Tests what was pressed, not what lies under the mouse now, so a drag goes on when the pointer
  // slips off the slider while moves still arrive.
  if (PressedPanel == ZoomSliderPanel && PressedPart == spThumb) ApplyZoom(ZoomAtX(GetSliderRects(), X, Unit));
}

void TStatusBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  // Cleared on each press, so that a repeat step left from an earlier one cannot swallow this
  // click in MouseUp.
  Stepped = false;
  const POINT p{X, Y};
  MouseInside = true;
  const std::uint8_t panel = PanelAt(p);
  if (panel == NoStatusPanel) return;
  if (panel == ZoomSliderPanel) {
    PressedPanel = panel;
    const TSliderPart part = StatusSliderPartAt(GetSliderRects(), p);
    // The track is remembered as no part at all. MouseUp recognises the click by the pressed
    // slider panel with spNone and sets the zoom on release, so nothing on the track is drawn as
    // pressed.
    PressedPart = part == spTrack ? spNone : part;
    if (part != spTrack) Invalidate();
    // The repeat counters start at the press; StepZoom then updates them with each step.
    RepeatTime = now();
    RepeatCount = 0;
    return;
  }
  if (!((ClickableStatusPanels >> panel) & 1u)) return;
  // While command 180 is disabled the press is not recorded, so MouseUp finds no matching panel
  // and does not run the command.
  if (panel == 2 && !CommandManager().IsEnabled(180)) return;
  PressedPanel = panel;
  Invalidate();
}

void TStatusBar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  const POINT p{X, Y};
  const std::uint8_t panel = PanelAt(p);
  // The pressed state is copied and cleared before anything runs. A command started below may open
  // a dialog, and meanwhile the bar would look pressed and the PressedZoomPart hook would still
  // report a held button.
  const std::uint8_t pressed = PressedPanel;
  const TSliderPart pressedPart = PressedPart;
  PressedPanel = NoStatusPanel;
  PressedPart = spNone;
  const bool stepped = Stepped;
  Stepped = false;
  // A click counts when press and release fall on the same panel; moving off before the release
  // cancels it.
  if (pressed != NoStatusPanel && pressed == panel) {
    if (panel == ZoomSliderPanel) {
      // If the button already stepped while it was held, the release adds no further step.
      if (!stepped) {
        const TSliderRects s = GetSliderRects();
        const TSliderPart part = StatusSliderPartAt(s, p);
        if (pressedPart == spNone && part == spTrack) {
          ApplyZoom(ZoomAtX(s, X, Unit));
        } else if (pressedPart == spThumb && part == spThumb) {
          const std::int32_t t = now();
          // Two clicks on the thumb within the double-click time run command 6200, as panel 18
          // does. 0 means that no first click is waiting. With a limit of 500, clicks at 1000 and
          // 1300 make a pair, and a third at 1500 starts a new one because the time was reset.
          if (ThumbClickTime != 0 && t - ThumbClickTime <= static_cast<std::int32_t>(GetDoubleClickTime())) {
            ThumbClickTime = 0;
            CommandManager().Execute(6200);
          } else {
            ThumbClickTime = t;
          }
        } else if ((pressedPart == spZoomOut || pressedPart == spZoomIn) && part == pressedPart) {
          // StepZoom reads its direction from PressedPart, which was cleared above, so it is put
          // back for this one call. StepZoom also sets Stepped, which must not remain set once the
          // button is up.
          PressedPart = pressedPart;
          StepZoom();
          PressedPart = spNone;
          Stepped = false;
        }
      }
    } else {
      PanelClick(panel, p);
    }
  }
  Invalidate();
}

void TStatusBar::PanelClick(std::uint8_t Panel, POINT P) {
  TDoc* doc = GetActiveDoc();
  if (!doc) return;
  TCommandManager& m = CommandManager();
  // The place is passed by name as the command's text parameter, so these strings must be ones
  // that command 203600 understands.
  auto goTo = [&](const char* Place) {
    TCommandParam param;
    param.Text = Place;
    m.ExecuteWithParam(203600, &param);
  };
  const std::int32_t sections = doc->Sections ? doc->Sections->Count : 1;
  const RECT r = GetPanelRect(Panel);
  switch (Panel) {
    // The panel is split at its middle, and the click's half is passed on together with the view
    // mode and the number of sections. A document without a section list counts as one section.
    case 0: goTo(StatusGoToPlace(doc->ViewMode, P.x >= (r.left + r.right) / 2, sections)); break;
    case 1: goTo("Line"); break;
    case 2: m.Execute(180); break;
    case 3: m.Execute(3720); break;
    case 5: m.Execute(12440); break;
    case 7:
    case 8:
    case 9:
    case 10: {
      // With several documents selected in the document bar: their statistics
      // together (the counting panels only while the active one has no selection).
      const TDocDispatcher* docs = GetDocDispatcher();
      // Panel 10 shows the statistics of all selected documents even when the active one has a
      // selection; panels 7 to 9 then stay with the active document.
      const bool several = docs && docs->SelectedDocs.size() >= 2 && (Panel == 10 || !HasSelection(*doc));
      m.Execute(several ? 1426 : 600);
      break;
    }
    case 6:
      // The spell checker's status action: start the automatic check, or
      // move on to the next reported word.
      if (spellExcluded(*doc)) break;
      HotKeyManager().UnregisterEscapeKey();
#ifdef QUILLORA_HAVE_SHELL_PASSES
      if (PassHooks().SpellcheckIdleStep) PassHooks().SpellcheckIdleStep();
#endif
      break;
    case 13:
#ifdef QUILLORA_HAVE_SHELL_PASSES
      // A target reached is done with: the dialog then sets a new one.
      if (doc->WritingTarget > 0 && CountingOf(*doc).TargetProgress >= doc->WritingTarget) {
        doc->WritingTarget = 0;
        if (TMainForm* main = GetMainForm()) main->InvalidateUI();
      }
#endif
      if (StatusBarHooks().WritingTargetDialog) {
        // Read after a reached target was set to 0 above, so whatever the dialog sets then counts
        // as new. With 500 reached and 800 entered, target is 0 here and the progress starts
        // again. Raising an unreached 500 to 800 with the same base and unit does not reset the
        // progress here, but does restart the counting.
        const std::int32_t target = doc->WritingTarget, base = doc->WritingTargetRelTo;
        const std::uint8_t unit = doc->WritingTargetType;
        StatusBarHooks().WritingTargetDialog(*doc);
#ifdef QUILLORA_HAVE_SHELL_PASSES
        // A target set anew starts its progress again; any change is counted afresh.
        if (doc->WritingTarget > 0 && (target <= 0 || base != doc->WritingTargetRelTo || unit != doc->WritingTargetType))
          CountingOf(*doc).TargetProgress = 0;
        if (target != doc->WritingTarget || base != doc->WritingTargetRelTo || unit != doc->WritingTargetType)
          RestartCounting(*doc);
#else
        (void)target;
        (void)base;
        (void)unit;
#endif
      }
      break;
    case 14: m.Execute(8100); break;
    case 15: m.Execute(8102); break;
    case 16: m.Execute(8101); break;
    case 18: m.Execute(6200); break;
    default: break;
  }
}

void TStatusBar::BuildStatusTexts() {
  // Full screen keeps the bar only when its elements say so.
  const TMainForm* main = GetMainForm();
  const bool fullScreen = main && main->FullScreen;
  const bool show = !CommandManager().ToolbarCustomizationMode && Options.View.StatusBar &&
                    (!fullScreen || (Options.View.FS_GUI & 0x40));
  Shown = Options.View.SBarPanels3 & ((1u << StatusPanelCount) - 1);
  TDoc* doc = GetActiveDoc();
  const std::uint8_t view = doc ? doc->ViewMode : 1;
  // Widths otherwise just grow, so a change of view mode lets panels 0 and 1 measure themselves
  // anew for their different texts. Having no document counts as view mode 1.
  if (view != LastViewMode) {
    Widths[0] = Widths[1] = 0;
    LastViewMode = view;
  }
  TStatusFacts f;
  if (doc) {
    TStatusBarHooks& h = StatusBarHooks();
    f.HasDocument = true;
    f.ViewMode = doc->ViewMode;
    const std::int32_t pages = doc->Pages ? doc->Pages->Count : 1;
    // While pagination runs again (after an edit) the count does not drop
    // to the pages laid out so far: the highest count seen stays until
    // pagination completes.
    const bool complete = doc->Flag(mfLayoutComplete);
    const std::int32_t seen = complete || !doc->LayoutState ? 0 : doc->LayoutState->SavedPageCount;
    // If 120 pages were seen and 15 are laid out again after an edit, this stays 120. Once the
    // layout is complete, seen is 0 and the real count applies, even if it is lower. The 1 keeps
    // the range for the caret's page valid.
    f.PageCount = std::max({1, pages, seen});
    // Background pagination stops at 1000 pages; a document paginated to its end shows its count.
    f.PageCountOpen = f.PageCount >= 1000 && !complete;
    // The caret's page counts from 0 and the panel's from 1. The limits hold it between 1 and the
    // page count shown beside it.
    f.CaretPage = std::clamp(doc->Caret.Page + 1, 1, f.PageCount);
    f.SectionCount = doc->Sections ? std::max(1, doc->Sections->Count) : 1;
    if (doc->Sections) {
      const std::int32_t i = doc->Sections->IndexOfItem(doc->GetSectionOfPar(doc->Caret.Par));
      f.CaretSection = i >= 0 ? i + 1 : 1;
    }
    if (h.CaretLine) h.CaretLine(*doc, f.LineTop, f.LineOnPage, f.LineInDocument);
    f.Unit = Options.General.Measurements;
    f.Offset = doc->Caret.Offset;
    f.Modified = doc->Modified != 0;
    f.Overwrite = h.Overwrite && h.Overwrite();
    if (h.LanguageName) f.Language = h.LanguageName(*doc);
    // The counts are the active document's (its selection's when it has one)
    // unless several documents are selected on the document bar: then the
    // sums of their whole-document counts and their file sizes.
    const TDocDispatcher* dispatcher = GetDocDispatcher();
    const std::vector<TDoc*> selected = dispatcher ? dispatcher->SelectedDocs : std::vector<TDoc*>{};
    SeveralSelected = selected.size() >= 2;
    CountsOfSelection = HasSelection(*doc);
    CountsOfSelectedDocs = SeveralSelected && !CountsOfSelection;
    const std::vector<TDoc*> counted = CountsOfSelectedDocs ? selected : std::vector<TDoc*>{doc};
    // Documents without a file name add nothing. With one saved and one unsaved document selected,
    // the size is that of the saved one and the panel still counts as having a file.
    for (TDoc* d : counted) {
      if (!d->FileName.empty()) {
        f.HasFile = true;
        f.FileSize += d->Props.FileSize;
      }
    }
#ifdef QUILLORA_HAVE_SHELL_PASSES
    for (TDoc* d : counted) {
      const TCountingInfo& c = CountingOf(*d);
      const TCounts& n = CountsOfSelectedDocs ? c.DocumentCounts : c.Counts;
      f.CharsNoSpaces += n.CharsNoSpaces;
      f.CharsWithSpaces += n.CharsWithSpaces;
      f.Words += n.Words;
    }
    const TCountingInfo& c = CountingOf(*doc);
    if (doc->WritingTarget > 0) {
      f.TargetKind = doc->WritingTargetType == 2 ? 1 : 2;
      f.Target = doc->WritingTarget;
      f.TargetProgress = c.TargetProgress;
    }
#endif
    Icons = statusIconsOf(*doc);
    Spelling = spellingOf(*doc);
    if (h.WritingData) h.WritingData(*doc, f.WritingTimeMs, f.CharsTyped);
    f.Zoom = doc->Zoom;
  }
  // Panels that are not shown keep their old text and width. A shown panel's width never shrinks
  // here, so neighbours do not jump while numbers change: with an inset of 6 a 50-pixel text gives
  // at least 62, and a later 40-pixel text leaves that as it is.
  for (int i = StatusPanelCount - 1; i >= 0; --i) {
    if (!((Shown >> i) & 1u)) continue;
    Texts[i] = StatusPanelText(i, f);
    if (!Texts[i].empty()) Widths[i] = std::max(Widths[i], Canvas->MeasureTextWidth(Texts[i]) + 2 * TextInset);
  }
  // The loop asks for texts even without a document, so they are all emptied here, including those
  // of panels not shown.
  if (!doc) Texts.fill(std::string());
  // Comes after the loop because the context panel is placed around the panel rectangles, which
  // depend on the widths just measured.
  UpdateContextPanel(doc);
  Invalidate();
  // Written last, once texts and widths are ready, and just when it changes.
  if (show != Visible) WriteVisible(show);
}

void TStatusBar::UpdateContextPanel(TDoc* Doc) {
  TContextPanelFacts f;
  if (Doc) {
    // OccurrenceState is 0 or more during the scan and -2 when it has finished. Closing the
    // message in ContextLinkClick sets -1, which makes both facts false.
    f.Scanning = Doc->OccurrenceState >= 0;
    f.Finished = Doc->OccurrenceState == -2;
    f.Steps = OccurrenceSearchReports(*Doc);
    f.Count = Doc->OccurrenceSelection->IsEmpty() ? 0 : Doc->OccurrenceSelection->GetCount();
    f.HeaderFooter = Doc->EditedHeaderFooter != nullptr;
  }
  const std::string text = StatusContextMessage(f);
  if (text.empty()) {
    // The box is hidden and kept for the next message. The empty rectangle goes with it, so no old
    // position remains.
    if (ContextBox && ContextBox->Visible) ContextBox->Hide();
    ContextRect = RECT{0, 0, 0, 0};
    return;
  }
  if (!ContextBox) {
    // Made when the first message appears, with the bar as its owner. Its handlers capture this,
    // so the box must not outlive the bar.
    ContextBox = new THyperBox(this);
    ContextBox->Border = false;
    ContextBox->BackgroundColor = static_cast<TColor>(RGB(255, 255, 192));
    ContextBox->OnLinkClick = [this](THyperBoxHLink* Link, POINT, bool) {
      // The handler ignores the point it is given and asks for the cursor's screen position,
      // because ContextLinkClick places a popup menu in screen coordinates.
      POINT at;
      GetCursorPos(&at);
      if (Link) ContextLinkClick(Link->Id, at);
    };
    ContextBox->OnLinkCursor = [](std::int32_t) { return 20; };
    ContextBox->OnHotLinkChange = [this](TObject*) { ContextHotLinkChanged(); };
    ContextBox->OnLinkHint = [](THintInfo& Info, std::int32_t Id, std::int32_t) {
      std::string hint;
      switch (Id) {
        case 1:
          hint = "Click to select all the highlighted instances.";
          if (Options.Edit.Flags & EnterSelectsInstancesFlag) hint += "\r\rAlternatively, press the Enter key.";
          break;
        case 2: hint = "Options"; break;
        case 3: {
          std::int32_t context = 0;
          hint = CommandTexts().GetCommandTip(100000, context);
          break;
        }
        case 4: hint = "Close"; break;
        default: break;
      }
      Info.HintStr = Utf8ToWide(hint);
    };
    ContextBox->SetParent(this);
  }
  ContextBox->Text = text;
  // The narrowest width from 128 pixels up, in steps of 4, that keeps the message on one line.
  std::int32_t width = scaled(128);
  // Each width is tried by really formatting the text. At 96 pixels per inch the tries are 128,
  // 132, 136 and so on. At 4096 the search gives up, and a longer message stays on several lines.
  for (; width < 4096; width += 4) {
    ContextBox->FormatText(width);
    if (ContextBox->Lines.size() <= 1) break;
  }
  std::array<RECT, StatusPanelCount> panels{};
  for (int i = 0; i < StatusPanelCount; ++i) panels[static_cast<std::size_t>(i)] = GetPanelRect(i);
  // The 2 extra pixels make room for the one-pixel frame that Render draws around the box. The box
  // itself is set one pixel inside on each side.
  ContextRect = StatusContextRect(panels, width + 2, GetClientWidth(), 0, GetClientHeight());
  ContextBox->SetBounds(ContextRect.left + 1, ContextRect.top + 1, ContextRect.right - ContextRect.left - 2,
                        ContextRect.bottom - ContextRect.top - 2);
  // The last formatting was for a trial width, so the text is laid out once more now that the box
  // has its bounds.
  ContextBox->FormatText(0);
  if (!ContextBox->Visible) ContextBox->Show();
  ContextBox->Invalidate();
}

// Resting on link 1 shows each highlighted instance in turn; leaving it goes back.
void TStatusBar::ContextHotLinkChanged() {
  if (PassState().Updating) return;
  TDoc* doc = GetActiveDoc();
  const bool onCount = ContextBox && ContextBox->HotLink && ContextBox->HotLink->Id == 1;
  if (onCount && !PreviewingInstances) {
    if (!doc || (Options.Edit.Flags & NoInstancePreviewsFlag) || doc->OccurrenceSelection->IsEmpty()) return;
    // Kept to pair the end of the preview with its beginning. On leaving, the pointer is compared
    // with the active document and not followed, so it does not matter here if the document was
    // closed meanwhile.
    PreviewingInstances = doc;
    BeginLocationPreview(*doc, doc->OccurrenceSelection, nullptr, false);
  } else if (!onCount && PreviewingInstances) {
    // The preview belongs to the document it began in, if that is still the active one.
    if (PreviewingInstances == doc) EndLocationPreview(*doc);
    PreviewingInstances = nullptr;
  }
}

void TStatusBar::ContextLinkClick(std::int32_t Id, POINT Screen) {
  TDoc* doc = GetActiveDoc();
  if (!doc) return;
  switch (Id) {
    case 1: SelectRememberedOccurrences(*doc); break;
    case 2: ShowMergedPopup(Screen.x - 10, Screen.y, {"SELINSTANCES"}, nullptr); break;
    case 3:
      if (FrameworkHooks().ShowHelpContext) FrameworkHooks().ShowHelpContext(234000);
      break;
    case 4:
      // The highlighting ends.
      doc->OccurrenceState = -1;
      doc->OccurrenceSelection->Clear();
      RepaintDocument(*doc);
      if (TMainForm* main = GetMainForm()) main->InvalidateUI();
      break;
    default: break;
  }
}

void TStatusBar::PaintPanel(int Panel, const RECT& R) {
  TCanvas& c = *Canvas;
  TDoc* doc = GetActiveDoc();
  const std::int32_t textY = TextTop;
  switch (Panel) {
    case 14:
    case 15:
    case 16: {
      // A small page sketch: strokes across the window for the draft views,
      // a framed page with strokes for print layout.
      const std::int32_t w = R.right - R.left, h = R.bottom - R.top;
      // The sheet takes the middle half of the panel's width and the middle three fifths of its
      // height. In a panel 40 pixels wide it runs from 10 to 30, and the strokes of panel 14, 16
      // pixels long, from 12 to 28.
      const RECT page{R.left + w / 4, R.top + h / 5, R.right - w / 4, R.bottom - h / 5};
      if (Panel == 16) frame(c, page, clWindowText);
      const std::int32_t len = Panel == 14 ? w * 40 / 100 : w * 55 / 100;
      for (std::int32_t y = page.top + 3 * Unit; y < page.bottom - 2 * Unit; y += 2 * Unit)
        fill(c, RECT{R.left + (w - len) / 2, y, R.left + (w + len) / 2, y + Unit}, clWindowText);
      break;
    }
    case ZoomSliderPanel: {
      const TSliderRects s = GetSliderRects();
      const std::int32_t mid = (s.Track.top + s.Track.bottom) / 2;
      fill(c, RECT{s.Track.left, mid, s.Track.right, mid + Unit}, clWindowText);
      const std::int32_t centre = (s.Track.left + s.Track.right) / 2;
      fill(c, RECT{centre, s.Track.top, centre + Unit, s.Track.bottom}, clWindowText);
      auto button = [&](const RECT& B, TSliderPart Part, bool Plus) {
        const bool hot = HoveredPart == Part || PressedPart == Part;
        if (hot) fill(c, B, static_cast<TColor>(PressedPart == Part ? RGB(160, 160, 255) : RGB(208, 208, 255)));
        frame(c, B, clWindowText);
        // The arms reach a quarter of the button's width from the centre. The added Unit makes up
        // for the thickness of the centre stroke, so both sides look equally long.
        const std::int32_t cx = (B.left + B.right) / 2, cy = (B.top + B.bottom) / 2, a = (B.right - B.left) / 4;
        fill(c, RECT{cx - a, cy, cx + a + Unit, cy + Unit}, clWindowText);
        if (Plus) fill(c, RECT{cx, cy - a, cx + Unit, cy + a + Unit}, clWindowText);
      };
      button(s.ZoomOut, spZoomOut, false);
      button(s.ZoomIn, spZoomIn, true);
      const bool hot = HoveredPart == spThumb || PressedPart == spThumb;
      fill(c, s.Thumb, static_cast<TColor>(hot ? RGB(96, 96, 224) : RGB(64, 64, 64)));
      break;
    }
    case 13: {
      if (!doc || Texts[13].empty()) break;
      const RECT in{R.left + Unit, R.top + Unit, R.right - Unit, R.bottom - Unit};
#ifdef QUILLORA_HAVE_SHELL_PASSES
      const std::int32_t progress = CountingOf(*doc).TargetProgress;
      // A reached target fills the whole panel and changes between two greens with BlinkPhase; the
      // BlinkWritingTarget hook asks for the repaint.
      if (progress >= doc->WritingTarget) {
        fill(c, in, static_cast<TColor>(PassState().BlinkPhase ? RGB(0, 240, 0) : RGB(0, 208, 0)));
      } else if (progress > 0) {
        // Here the progress lies between 0 and the target, so the divisor is positive and the bar
        // stays inside the panel. An inner width of 80 with 150 of 600 done gives 20 pixels.
        const RECT part{in.left, in.top, in.left + MulDiv(in.right - in.left, progress, doc->WritingTarget), in.bottom};
        fill(c, part, static_cast<TColor>(RGB(0, 224, 0)));
        frame(c, part, static_cast<TColor>(RGB(0, 160, 0)));
      } else if (progress < 0) {
        frame(c, in, ErrorColor);
        // A second frame one pixel further in makes the red border two pixels thick.
        frame(c, RECT{in.left + 1, in.top + 1, in.right - 1, in.bottom - 1}, ErrorColor);
      }
#endif
      const std::int32_t w = c.MeasureTextWidth(Texts[13]);
      // The fills above left a solid brush, which would wipe out the progress bar behind the text.
      c.Brush->WriteStyle(bsClear);
      c.TextOut((R.left + R.right - w) / 2, textY, Texts[13]);
      break;
    }
    case 4:
    case 6: {
      // Glyphs of the shared strip on the panel colour: the status icons in
      // 15-pixel slots, the spell-check state.
      const std::vector<int> glyphs =
          Panel == 4 ? StatusIconGlyphs(Icons) : std::vector<int>{SpellStatusGlyph(Spelling)};
      std::int32_t x = R.left + TextInset;
      for (const int g : glyphs) {
        // A negative number means no glyph and takes up no slot, so the glyphs after it move left.
        if (g < 0) continue;
        TBitmap glyph;
        DrawSharedGlyph(g, glyph, panelColor());
        c.Draw(x, R.top + (R.bottom - R.top - glyph.GetHeight()) / 2, &glyph);
        // UpdateHint divides by the same 15 to find the icon under the mouse. Change both
        // together, or the hints will belong to the wrong icons.
        x += scaled(15);
      }
      break;
    }
    default: {
      if (Panel >= 7 && Panel <= 10 && SeveralSelected) dottedBorder(c, R);
      if (Texts[Panel].empty()) break;
      TColor color = clWindowText;
      // Overwrite mode is recognised by the text itself, so this string has to match what
      // StatusPanelText gives for panel 3.
      if (Panel == 2 || (Panel == 3 && Texts[3] == "Ovr")) color = ErrorColor;
      if (Panel >= 7 && Panel <= 9 && CountsOfSelection) color = SelectionTextColor;
      c.Font->WriteColor(color);
      c.Brush->WriteStyle(bsClear);
      c.TextOut(R.left + TextInset, textY, Texts[Panel]);
      // The panels share one canvas, so the colour is put back for those painted after this one.
      c.Font->WriteColor(clWindowText);
      break;
    }
  }
}

void TStatusBar::Paint() {
  // Composed on the shared off-screen surface, then copied in one piece.
  HDC screen = Canvas->Handle;
  // Without the shared surface, or with a bar larger than it, the bar is drawn straight to its own
  // canvas.
  if (!screen || !ServiceBitmap || !ServiceDC || Width > ServiceBitmap->Width || Height > ServiceBitmap->Height) {
    Render();
    return;
  }
  // The surface is shared, so its state is saved for the other users. Any clip region or origin
  // they left is removed, as it could cut or shift the bar.
  const int saved = SaveDC(ServiceDC);
  SelectClipRgn(ServiceDC, nullptr);
  SetViewportOrgEx(ServiceDC, 0, 0, nullptr);
  // Swapping the handle lets Render draw the same way to either target. It has to be put back on
  // every way out, exceptions included, or the bar's canvas would go on drawing on the shared
  // surface.
  Canvas->SetHandle(ServiceDC);
  try {
    Render();
  } catch (...) {
    Canvas->SetHandle(screen);
    RestoreDC(ServiceDC, saved);
    throw;
  }
  Canvas->SetHandle(screen);
  RestoreDC(ServiceDC, saved);
  BitBlt(screen, 0, 0, Width, Height, ServiceDC, 0, 0, SRCCOPY);
}

void TStatusBar::Render() {
  TCanvas& c = *Canvas;
  ArrangePanels();
  const RECT all{0, 0, Width, Height};
  fill(c, all, panelColor());
  fill(c, RECT{0, 0, Width, 1}, FrameColor);
  c.Font->WriteColor(clWindowText);
  // A message replaces all the panels, and the method returns before the context panel's frame as
  // well.
  if (MessageKind != 0) {
    std::int32_t x = TextInset;
    if (MessageKind == 1) {
      // The side of a square progress cell, roughly three tenths of the bar's height. A height of
      // 22 gives 63 / 10 = 6, plus 1 for an even height, so 7. With a Unit of 1 the cells then
      // start at x + 1, x + 9, x + 17.
      const std::int32_t h = (Height * 3 - 3) / 10 + (Height % 2 == 0 ? 1 : 0);
      const std::int32_t top = (Height - h) / 2;
      const std::int32_t boxWidth = ProgressCells * (h + Unit) + Unit;
      frame(c, RECT{x, top - Unit, x + boxWidth + Unit, top + h + Unit}, static_cast<TColor>(RGB(105, 105, 105)));
      const std::int32_t lit = Progress.LitCells();
      for (std::int32_t i = 0; i < lit; ++i) {
        const std::int32_t cx = x + Unit + i * (h + Unit);
        fill(c, RECT{cx, top, cx + h, top + h}, static_cast<TColor>(RGB(123, 104, 238)));
      }
      x += boxWidth + 2 * TextInset;
    }
    c.Brush->WriteStyle(bsClear);
    c.TextOut(x, TextTop, MessageText);
    return;
  }
  TDoc* doc = GetActiveDoc();
  if (!doc) return;
  for (int i = 0; i < StatusPanelCount; ++i) {
    const RECT r = GetPanelRect(i);
    // An empty rectangle marks a panel that takes no room, so it gets neither content nor a
    // separator.
    if (r.right <= r.left) continue;
    PaintPanel(i, r);
    const bool clickable = (ClickableStatusPanels >> i) & 1u;
    // Panels 14, 15 and 16 stand for view modes 1, 2 and 0. The panel of the current view stays
    // highlighted without the mouse.
    const bool activeView = i >= 14 && i <= 16 && doc->ViewMode == (i == 14 ? 1 : i == 15 ? 2 : 0);
    const bool hovered = HoveredPanel == i, pressed = PressedPanel == i;
    if (i != 4 && i != ZoomSliderPanel && ((clickable && (hovered || pressed)) || activeView)) {
      const bool usable = i != 2 || CommandManager().IsEnabled(180);
      if (usable || activeView) {
        // Hovered gives 10, pressed under the mouse 8, the active view 9, the active view hovered
        // 8, and all of these together 6. The tint comes after PaintPanel because it reads the
        // finished pixels back and recolours them, text included.
        const std::int32_t tenths = 10 - (pressed && hovered ? 2 : 0) - (activeView ? 1 : 0) - (activeView && hovered ? 1 : 0);
        tint(c, r, tenths);
        frame(c, r, static_cast<TColor>(RGB(0, 0, 255)));
      } else if (hovered) {
        frame(c, r, static_cast<TColor>(RGB(128, 128, 192)));
      }
    } else if (hovered && !clickable && i != ZoomSliderPanel && i != 4) {
      frame(c, r, static_cast<TColor>(RGB(128, 128, 192)));
    }
    // The separator lies just outside the panel's rectangle, so the tint and frame of a hovered
    // panel do not cover it. Panels from FirstRightPanel on have none.
    if (i < FirstRightPanel) fill(c, RECT{r.right, 1, r.right + 1, Height}, FrameColor);
  }
  // The context panel's frame around its box.
  if (ContextBox && ContextBox->Visible) frame(c, ContextRect, static_cast<TColor>(RGB(208, 128, 128)));
}

TStatusBar* GetStatusBar() { return statusBar; }

namespace {

// Long operations report 64-bit sizes; the bar keeps 32-bit positions, so
// large ranges are scaled down by a power of two.
int progressShift = 0;

void beginProgress(std::int64_t Max, const std::string& Text) {
  TStatusBar* b = GetStatusBar();
  if (!b) return;
  // The shift is found anew for each operation and then applied to its positions as well, so
  // maximum and position stay in proportion. A maximum of 4294967296 needs a shift of 3 and
  // becomes 536870912. A negative maximum counts as 0.
  progressShift = 0;
  while ((Max >> progressShift) > 0x3FFFFFFF) ++progressShift;
  b->Progress.Minimum = 0;
  b->Progress.Maximum = static_cast<std::int32_t>(std::max<std::int64_t>(Max, 0) >> progressShift);
  b->Progress.Position = 0;
  // Clears the kind without painting, so that SetMessage sees a change and repaints even when the
  // same text is shown twice in a row.
  b->MessageKind = 0;
  b->SetMessage(1, Text);
}

void setProgress(std::int64_t Position) {
  // Reports are ignored unless a progress message is showing, so one that arrives after
  // clearMessage cannot disturb the panels.
  if (TStatusBar* b = GetStatusBar(); b && b->MessageKind == 1)
    b->SetProgress(static_cast<std::int32_t>(std::max<std::int64_t>(Position, 0) >> progressShift));
}

void clearMessage() {
  if (TStatusBar* b = GetStatusBar()) b->SetMessage(0, std::string());
}

}  // namespace

TStatusBar* CreateStatusBar(TWinControl& Form) {
  auto* b = new TStatusBar(&Form);
  b->Align = alBottom;
  b->SetParent(&Form);
  // Starts at the form's last pixel row, below the bars placed earlier.
  b->SetBounds(0, Form.Height - 1, Form.Width, b->NeededHeight());
  statusBar = b;
  return b;
}

void InstallStatusBar() {
  // The bar is made after the other bars so that it takes the bottom edge.
  auto previous = MainFormHooks().CreateBars;
  // The earlier hook is copied into the new one and runs first. Install once only: a second call
  // would chain a second bar onto the same form.
  MainFormHooks().CreateBars = [previous](TForm& Form) {
    if (previous) previous(Form);
    CreateStatusBar(Form);
  };
  FillStatusBarFacts();
  // Progress of loading and saving, undoing and redoing, and statistics.
  FileServices().BeginProgress = [](std::int64_t Max, const std::string& Text) { beginProgress(Max, Text); };
  FileServices().SetProgress = [](std::int64_t Position) { setProgress(Position); };
  FileServices().EndProgress = [](bool) { clearMessage(); };
  FileServices().ClearStatusMessage = [] { clearMessage(); };
  FileServices().IsShowingProgress = [] { return GetStatusBar() && GetStatusBar()->MessageKind == 1; };
  FileServices().SaveProgress = [] {
    if (TMainForm* main = GetMainForm()) main->SaveProgress();
  };
  FileServices().RestoreProgress = [] {
    if (TMainForm* main = GetMainForm()) main->RestoreProgress();
  };
  DocServices().ClearStatusMessage = [] { clearMessage(); };
  THistoryProgress& history = HistoryProgress();
  history.IsShowingProgress = [] { return GetStatusBar() && GetStatusBar()->MessageKind == 1; };
  // History and statistics pass the text first and the maximum second, the reverse of the file
  // services, so the arguments are swapped here.
  history.BeginProgress = [](const std::string& Text, std::int32_t Max) { beginProgress(Max, Text); };
  history.SetProgress = [](std::int32_t Position) { setProgress(Position); };
  history.EndProgress = [] { clearMessage(); };
  TStatisticsServices& statistics = StatisticsServices();
  statistics.BeginProgress = [](const std::string& Text, std::int32_t Max) { beginProgress(Max, Text); };
  statistics.Progress = [](std::int32_t Position) { setProgress(Position); };
  statistics.EndProgress = [] { clearMessage(); };
  // The word frequencies of the overused-words window ("... Press Esc to
  // cancel."), picture colour reduction and zipping.
  TWritingStatisticsServices& words = WritingStatisticsServices();
  words.BeginProgress = [](const std::string& Text, std::int32_t Max) { beginProgress(Max, Text); };
  words.Progress = [](std::int32_t Position) { setProgress(Position); };
  words.EndProgress = [] { clearMessage(); };
  // Sets positions without beginning a message of its own, so it moves a progress that someone
  // else has started and otherwise does nothing.
  PictureProgress().SetProgress = [](std::int32_t Position) { setProgress(Position); };
  ZipUiHooks.ShowError = [](const std::string& Message) { ShowError(Message); };
  ZipUiHooks.BeginProgress = [](std::int64_t Max, const std::string& Text) { beginProgress(Max, Text); };
  ZipUiHooks.SetProgress = [](std::int64_t Position) { setProgress(Position); };
  ZipUiHooks.EndProgress = [](bool) { clearMessage(); };
#ifdef QUILLORA_HAVE_SHELL_PASSES
  TPassHooks& h = PassHooks();
  h.BuildStatusTexts = [] {
    if (TStatusBar* b = GetStatusBar()) b->BuildStatusTexts();
  };
  // 0 means that the slider is not pressed, 1 zoom out, 2 zoom in, and 3 any other press on the
  // slider, such as the thumb or the track.
  h.PressedZoomPart = []() -> std::uint8_t {
    TStatusBar* b = GetStatusBar();
    if (!b || b->PressedPanel != ZoomSliderPanel) return 0;
    return b->PressedPart == spZoomOut ? 1 : b->PressedPart == spZoomIn ? 2 : 3;
  };
  h.StepZoom = [] {
    if (TStatusBar* b = GetStatusBar()) b->StepZoom();
  };
  h.WritingTargetPanelShown = [] {
    TStatusBar* b = GetStatusBar();
    // The panel must be chosen, must not be hidden for lack of room and must have a text. The
    // shift binds before the &, so bit 13 of the visible set is tested.
    return b && b->Visible && ((b->Shown & ~b->Hidden) >> 13 & 1u) && !b->Texts[13].empty();
  };
  // The argument is ignored because PaintPanel reads the phase from PassState when it paints.
  h.BlinkWritingTarget = [](bool) {
    if (TStatusBar* b = GetStatusBar()) b->Invalidate();
  };
#endif
}
