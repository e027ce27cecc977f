#pragma once
// What the idle pass, the update pass and the timers touch of the main
// window and of the modules built later (menus, toolbars, status bar,
// document bar, Control Board, clipboard, spelling, backups and safe copies,
// side by side, list previews), and the deferred-work flags that code
// anywhere sets for the idle pass to consume. The main window and each module
// fill their members; an empty member is a step that does nothing (or a
// question answered "no").
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/GdiTypes.h"

class TDoc;

// The main window's deferred-work flags and the values the passes keep.
struct TPassState {
  // The interface needs an update pass (TMainForm.InvalidateUI sets it).
  bool UIDirty = false;
  bool UISuspended = false;
  // The update pass is running.
  bool Updating = false;
  // Deferred flags, each consumed once by the idle pass.
  bool NewClipboardContents = false;
  bool JoiningClipboardChain = false;
  bool RefreshMouseHover = false;
  bool ActivateSideBySide = false;
  bool ShowClippyBankWindow = false;
  bool UpdateClipLibraryPreview = false;
  bool RecheckSpelling = false;
  bool RelayoutAll = false;
  bool StylesChanged = false;
  // Lists were renumbered or a style's list changed: the Lists page rebuilds.
  bool ListsChanged = false;
  bool BandForcedShow = false;
  bool ToolbarLayoutPending = false;
  // The toolbars are to be built again (the look changed).
  bool RebuildToolbars = false;
  bool ProgressShown = false;
  bool MessageQueueBusy = false;
  bool Closing = false;
  // The clipboard change time (0 none).
  std::uint32_t ClipboardChangeTime = 0;
  // The document to activate (nil none).
  TDoc* DocToActivate = nullptr;
  // The tick of the last counting step, shared by all documents.
  std::int32_t LastCountTick = 0;
  bool LastCountTickSet = false;
  // Language data prepared for the overused-words tools (once per run).
  bool LanguageDataPrepared = false;
  // Timers: the animation cycle (0-5), the backup pass runs, the time of the
  // last safe-copy pass (MaxInt while one runs), the zoom-button repeat.
  std::int32_t AnimationCycle = 0;
  bool BackupRunning = false;
  std::int32_t LastSafeCopyTime = 0;
  bool SafeCopyTimeSet = false;
  std::int32_t ZoomRepeatCount = 0;
  std::int32_t ZoomRepeatTime = 0;
  // The writing-target blink of the status bar.
  std::int32_t BlinkTime = 0;
  bool BlinkPhase = false;
  // Deferred Down key of the spelling pop-up.
  bool PressDownPending = false;
};
TPassState& PassState();

// A message waiting in the main window's queue (QueueMessage).
struct TQueuedMessage {
  std::string Text;
  std::uint8_t Kind = 0;           // 0 warning, 1 error, 2 information, 3 confirmation
  std::uint16_t Buttons = 0;
  std::uint8_t OptionalIndex = 255;  // 255: an ordinary message
};
std::vector<TQueuedMessage>& MessageQueue();

// The toolbar band as the update pass sees it.
struct TBandFacts {
  bool Exists = false;
  bool Visible = false;
  RECT Bounds{0, 0, 0, 0};  // in the main window's client coordinates
  bool Idle = true;         // no menu, combo box, pop-up or focus inside it
};

struct TPassHooks {
  // The clock the time slices are measured with (nil: the tick count).
  std::function<std::int32_t()> Now;
  // ---- The application and the main window.
  std::function<bool()> Terminated;
  std::function<bool()> StartingUp;
  std::function<bool()> HandlingException;
  std::function<bool()> HasMainForm;
  std::function<bool()> ApplicationActive;
  std::function<bool()> MainWindowEnabled;
  std::function<bool()> FullScreen;
  std::function<bool()> CustomizationMode;
  // The mouse in the main window's client coordinates, the client size, the
  // monitor's size and the sizing frame width.
  std::function<POINT()> MousePosition;
  std::function<SIZE()> ClientSize;
  std::function<SIZE()> ScreenSize;
  std::function<std::int32_t()> FrameWidth;
  std::function<void()> FreezeAlignment, ThawAlignment;
  std::function<void()> CloseMainWindow;
  // ---- Documents.
  std::function<TDoc*()> ActiveDoc;
  std::function<std::vector<TDoc*>()> OpenDocuments;
  std::function<void(TDoc*)> ActivateDocument;
  // The documents selected in the document bar besides the active one.
  std::function<std::vector<TDoc*>()> SelectedDocuments;
  std::function<void()> RelayoutAllDocuments;
  std::function<void(TDoc*)> ApplyViewOptions;
  std::function<void(TDoc*)> ApplyColorMode;
  std::function<bool(TDoc*)> IsPrinting;
  // A document's window: relayout, scroll bars, its caret wish.
  std::function<void(TDoc*)> RelayoutView;
  std::function<void(TDoc*)> RefreshScrollBars;
  std::function<bool(TDoc*)> CaretWanted;
  std::function<void(TDoc*)> ShowCaret;
  std::function<bool(TDoc*)> WindowNormal;  // neither maximised nor minimised
  std::function<void(TDoc*)> UpdateRulers;
  // ---- Per-document deferred requests (Part of the document's own state).
  std::function<bool(TDoc*)> TakeRelayoutRequest, TakeScrollBarRequest, TakeCaretIntoViewRequest,
      TakeRepaintRequest;
  std::function<void(TDoc*)> StepLocationPreview;
  std::function<void(TDoc*)> StepSpotlightRequest;
  // ---- Menus, toolbars and bars.
  std::function<void()> UpdateMenus;
  std::function<TBandFacts()> Band;
  std::function<void(bool Show)> ShowBand;
  // The band's docking: while it hides itself it floats over the documents.
  std::function<void(bool Floating)> DockBand;
  std::function<std::uint32_t()> BandVisibleSet;
  std::function<void(std::uint32_t Set, bool ScrollToLast)> SetBandVisibleSet;
  std::function<void()> MakeToolbars;
  // Builds the toolbars that exist again from the current layout.
  std::function<void()> RebuildToolbars;
  std::function<void()> UpdateToolbars;
  std::function<void()> ArrangeBand;
  std::function<void(std::uint8_t EdgeLines)> SetEdgeLines;
  std::function<void()> UpdateFloatingToolbar;
  // The toolbar layout: toolbars the user switched off, the classic style's
  // option to customize the context toolbars.
  std::function<std::uint32_t()> SwitchedOffToolbars;
  std::function<bool()> CustomizeContextToolbars;
  // Shows (refreshing it) or hides the Control Board and the document bar.
  std::function<void(bool Shown)> UpdateControlBoard;
  std::function<void()> BuildStatusTexts;
  std::function<void(bool Shown)> UpdateDocBar;
  std::function<void()> UpdateGoToWindow;
  // Keeps the docking order of band, document bar and Control Board (ComputeDocking).
  std::function<void()> ArrangeDocking;
  std::function<void()> DocBarHoverCheck;
  // Document project current, side by side on.
  std::function<bool()> ProjectCurrent;
  std::function<bool()> SideBySide;
  // The list at the selection: 0 none or mixed, 1 bullets, 2 numbers.
  std::function<std::uint8_t(TDoc*)> ListKindAtSelection;
  // ---- Clipboard, Didora Vozo, spelling, language data, side by side.
  std::function<void()> CollectClipboard;     // step 1, when its flag is set and the user is idle
  std::function<void()> RepairClipboardChain;  // step 2
  std::function<void()> RefreshMouseHover;
  std::function<void()> ActivateSideBySide;
  std::function<void()> ShowClippyBankWindow;
  std::function<void()> UpdateClipLibraryPreview;
  std::function<void()> TrackListPreview;
  // A spelling idle step: true when something is left.
  std::function<bool()> SpellcheckIdleStep;
  std::function<std::uint8_t(TDoc*)> SpellcheckState;
  std::function<void()> PrepareLanguageData;
  std::function<void()> SyncCustomizeToolbars;
  std::function<bool()> ControlBoardSelectionChanged;
  std::function<void(TDoc*)> SyncScrollPartner;
  // ---- Messages and sounds.
  std::function<void(const TQueuedMessage&)> ShowQueuedMessage;
  std::function<void(std::int32_t Event)> PlaySoundEvent;
  // ---- Timers.
  // A long operation of the command system runs (the timers wait).
  std::function<bool()> LongOperation;
  // The side-by-side pair, paginated with the active document.
  std::function<std::vector<TDoc*>()> SideBySideDocuments;
  // The Didora Vozo holds nothing but an empty paragraph.
  std::function<bool(TDoc*)> IsEmptyClippyBank;
  std::function<void()> SortSharedFonts;          // timer 2
  std::function<void(TDoc*)> BackgroundSpellPass;  // timer 9, the spell pass
  std::function<void()> PressDownKey;             // timer 9, deferred Down
  std::function<bool()> WritingTargetPanelShown;  // timer 9, blink
  std::function<void(bool Phase)> BlinkWritingTarget;
  std::function<void()> AutoScrollStep;           // timer 11
  std::function<void()> FileDialogCleanUp;        // timer 11
  std::function<void()> Timer12Callback;
  std::function<void()> DocBarDragActivate;       // timer 13
  std::function<void()> UpdatePrintDialogControls;
  // Backups: write a backup copy of a document; false when the write failed.
  std::function<bool(TDoc*)> WriteBackup;
  std::function<void(TDoc*)> WriteSafeCopy;
  std::function<void()> SaveClippyBank;
  std::function<void()> ThesaurusWindowStep;
  // The zoom buttons of the status bar: 0 none pressed, 1 zoom out, 2 zoom in, 3 another part.
  std::function<std::uint8_t()> PressedZoomPart;
  std::function<void()> StepZoom;
  // True when the program must close to run an installer.
  std::function<bool()> OfferSpellcheckerDownloads;
  std::function<bool()> MouseCaptured;
  std::function<bool()> PopupMenuOpen;
  // The page-dependent fields of a document after a long pause.
  std::function<void(TDoc*)> UpdatePageDependentFields;
};
TPassHooks& PassHooks();

// The time now for the passes' slices and pauses (ms).
std::int32_t PassNow();

// Marks the interface for the next idle update.
inline void InvalidatePassUI() { PassState().UIDirty = true; }
