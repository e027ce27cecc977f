#pragma once
// The back end without a display. Surfaces are ARGB32 pixel buffers kept by
// the window manager; this back end records what was presented, takes input
// injected by the caller, runs on a fake clock and keeps the clipboard in the
// process. Waiting with a time-out moves the fake clock forward by the
// time-out instead of sleeping, so timers fire at once and in order.
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "platform/backend/Backend.h"

class THeadlessBackend : public TBackend {
 public:
  struct TSurfaceState {
    TSurfaceKind Kind = TSurfaceKind::Normal;
    RECT Rect{};
    TSurfaceId Owner = 0;
    bool Visible = false;
    std::u16string Title;
    int CursorId = 0;
    std::uint64_t CursorImage = 0;  // the program's own cursor shown (TCursorImage::Id), else 0
    bool Minimized = false;
    int PresentCount = 0;
    RECT ImeCursor{};
    bool ImeEnabled = true;
  };

  THeadlessBackend();
  const char* Name() const override { return "headless"; }

  TSurfaceId CreateSurface(TSurfaceKind Kind, const RECT& Rect, TSurfaceId Owner) override;
  void DestroySurface(TSurfaceId Surface) override;
  void ShowSurface(TSurfaceId Surface, bool Show, bool Activate) override;
  void MoveSurface(TSurfaceId Surface, const RECT& Rect) override;
  void SetSurfaceTitle(TSurfaceId Surface, const std::u16string& Title) override;
  void SetSurfaceOwner(TSurfaceId Surface, TSurfaceId Owner) override;
  void ActivateSurface(TSurfaceId Surface) override;
  void Present(TSurfaceId Surface, cairo_surface_t* Pixels, const std::vector<RECT>& Damage) override;

  bool PollEvent(TBackendEvent& Event) override;
  void WaitForEvents(std::int64_t TimeoutMs) override;
  void Wake() override;
  std::uint64_t TickCount() override;

  void SetPointerGrab(TSurfaceId Surface, bool Grab) override;
  void SetCursorShape(TSurfaceId Surface, int CursorId) override;
  void SetCursorImage(TSurfaceId Surface, const TCursorImage& Image) override;
  void MinimizeSurface(TSurfaceId Surface, bool Minimize) override;
  void SetImeCursor(TSurfaceId Surface, const RECT& Rect) override;
  void SetImeEnabled(TSurfaceId Surface, bool Enabled) override;
  POINT PointerPosition() override;

  void ClipboardSet(const std::vector<TClipboardItem>& Items) override;
  std::vector<std::string> ClipboardTargets() override;
  std::optional<std::string> ClipboardGet(const std::string& MimeType) override;
  std::uint64_t ClipboardSequence() override;

  std::vector<TMonitor> Monitors() override;

  void DragStatus(TSurfaceId Surface, std::uint32_t Effect) override;
  std::optional<std::string> DragData(const std::string& MimeType) override;
  void DragFinished(TSurfaceId Surface, bool Accepted, std::uint32_t Effect) override;
  bool StartDragOut(TSurfaceId Surface, const std::vector<std::string>& Targets, std::uint32_t AllowedEffects,
                    TDragDataSource Data) override;
  void CancelDragOut() override;

  void Beep() override { ++Beeps; }
  std::optional<std::string> ChooseFolder(TSurfaceId Owner, const std::u16string& Title,
                                          const std::string& Initial) override {
    ++FolderChoices;
    FolderOwner = Owner;
    FolderTitle = Title;
    FolderInitial = Initial;
    return FolderAnswer;
  }
  std::optional<int> ChooseFromList(TSurfaceId, const std::u16string& Title, const std::vector<std::u16string>& Items,
                                    int Selected) override {
    ListTitle = Title;
    ListItems = Items;
    ListSelected = Selected;
    return ListAnswer;
  }

  TFileChooserId OpenFileChooser(TSurfaceId Owner, const TFileChooserRequest& Request,
                                 TFileChooserEvents Events) override;
  TFileChooserState FileChooserState(TFileChooserId Chooser) override;
  void MoveFileChooser(TFileChooserId Chooser, const RECT& Rect) override;
  void SetFileChooserFolder(TFileChooserId Chooser, const std::string& Folder) override;
  void SetFileChooserName(TFileChooserId Chooser, const std::string& Name) override;
  void SetFileChooserCombo(TFileChooserId Chooser, const std::vector<std::u16string>& Items, int Index) override;
  void RefreshFileChooserPreview(TFileChooserId Chooser) override;
  void SetFileChooserPreviewScroll(TFileChooserId Chooser, int Max, int Page, int Position) override;
  void CloseFileChooser(TFileChooserId Chooser) override;
  void ShowNotice(TSurfaceId Owner, const std::u16string& Caption, const std::u16string& Text) override {
    Notices.push_back({Owner, Caption, Text});
  }

  // ---- for tests ----
  // The scripted file chooser. While one is open, every wait of the program
  // for input plays the next step of FileChooserScript (so the program handles
  // what one step caused before the next); when the script runs out with the
  // chooser still open, the user cancels it.
  struct TScriptedChooser {
    THeadlessBackend* Backend = nullptr;
    TFileChooserId Id = 0;
    TSurfaceId Owner = 0;
    TFileChooserRequest Request;
    TFileChooserEvents Events;
    TFileChooserState State;
    std::string NameField;   // what the name field holds
    bool Open = true;        // not yet finished
    bool Accepted = false;
    std::vector<std::string> PreviewsPainted;  // paths the preview was asked for
    std::vector<std::string> OverwriteQuestions;  // files the user was asked to replace
    std::vector<std::string> MissingFiles;        // names refused because they do not exist
    // The user highlights files (names in Folder, or full paths).
    void Select(const std::vector<std::string>& Names);
    void ChangeFolder(const std::string& Folder);
    void ChangeType(int Index);                     // 0-based
    void Resize(const RECT& Rect);
    void PickCombo(int Index);
    // The user picks a way to preview, or presses the button under the preview.
    void PickPreviewChoice(int Index);
    void PressPreviewButton();
    // The preview's scroll bar as the program set it; the user moves it.
    int PreviewScrollMax = 0, PreviewScrollPage = 0, PreviewScrollPosition = 0;
    void ScrollPreview(int Position);
    // Paints the preview of the file last highlighted (recorded in PreviewsPainted).
    void PaintPreview();
    std::string PreviewedFile;
    void Check(bool On);
    // The user types a name (Save) and confirms; or confirms the highlighted
    // files; or cancels. A save over an existing file with the prompt on is
    // confirmed only when OverwriteAnswer says so.
    void Type(const std::string& Name);
    void Accept();
    void Cancel();
    bool OverwriteAnswer = true;
  };
  using TChooserStep = std::function<void(TScriptedChooser&)>;
  std::deque<TChooserStep> FileChooserScript;
  // Every chooser opened so far, the last one last (kept after closing).
  std::vector<std::unique_ptr<TScriptedChooser>> FileChoosers;
  TScriptedChooser* LastFileChooser() { return FileChoosers.empty() ? nullptr : FileChoosers.back().get(); }
  // Plain notices shown (ShowNotice).
  struct TNotice {
    TSurfaceId Owner;
    std::u16string Caption, Text;
  };
  std::vector<TNotice> Notices;

  // How often the bell rang.
  int Beeps = 0;
  // The folder chooser: what it was asked (owner, title, starting folder) and
  // the user's answer (nullopt: Cancel).
  int FolderChoices = 0;
  TSurfaceId FolderOwner = 0;
  std::u16string FolderTitle;
  std::string FolderInitial;
  std::optional<std::string> FolderAnswer;
  // The list chooser: what it showed and the index the user picks.
  std::u16string ListTitle;
  std::vector<std::u16string> ListItems;
  int ListSelected = -1;
  std::optional<int> ListAnswer;
  // Moves the fake clock on.
  void AdvanceClock(std::uint64_t Ms);
  // Injects a key by its key symbols (see xkbcommon-keysyms.h); BaseKeysym 0
  // means the same as Keysym.
  void PostKey(TSurfaceId Surface, std::uint32_t Keysym, bool Down, std::uint32_t Modifiers = 0,
               std::uint32_t BaseKeysym = 0, std::uint32_t ScanCode = 0);
  // Injects pointer input at surface coordinates.
  void PostMouse(TSurfaceId Surface, int X, int Y, TPointerButton Button = TPointerButton::None, bool Down = false,
                 std::uint32_t Modifiers = 0);
  void PostWheel(TSurfaceId Surface, int X, int Y, int Delta, std::uint32_t Modifiers = 0);
  // Injects an input-method commit.
  void PostText(TSurfaceId Surface, const std::u16string& Text);
  void PostEvent(const TBackendEvent& Event);
  // Another application takes the clipboard with these items.
  void ForeignClipboard(const std::vector<TClipboardItem>& Items);
  // Another application drags Items over a surface at (X, Y), drops them,
  // or leaves.
  void PostForeignDrag(TSurfaceId Surface, int X, int Y, const std::vector<TClipboardItem>& Items,
                       std::uint32_t AllowedEffects, std::uint32_t Modifiers = 0);
  void PostForeignDrop(TSurfaceId Surface, int X, int Y, std::uint32_t Modifiers = 0);
  void PostForeignDragLeave(TSurfaceId Surface);
  // What the program answered: the effect of the last motion, and the end.
  std::uint32_t LastDragStatus = 0;
  int DragFinishedCount = 0;
  bool LastDropAccepted = false;
  std::uint32_t LastDropEffect = 0;
  // Drags of ours to another application: taken over only while
  // AcceptDragOut is set. What was offered, and the other application's
  // part: it reads a type, shows an effect, ends the drag.
  bool AcceptDragOut = false;
  bool DragOutRunning = false;
  int DragOutCancels = 0;
  std::vector<std::string> DragOutTargets;
  std::uint32_t DragOutAllowed = 0;
  std::optional<std::string> ReadDragOut(const std::string& MimeType);
  void PostDragOutStatus(std::uint32_t Effect);
  void PostDragOutEnd(std::uint32_t Effect);
  // The desktop minimises or restores a surface.
  void PostMinimized(TSurfaceId Surface, bool Minimized);
  // The monitors, the primary first: by default one fixed monitor, so that
  // positions and metrics are the same everywhere.
  std::vector<TMonitor> MonitorList{TMonitor{RECT{0, 0, 1280, 1024}, RECT{0, 0, 1280, 984}, 96}};
  // The last program cursor shown, by id.
  TCursorImage LastCursorImage;
  // What the back end knows of a surface; nullptr once it is destroyed.
  const TSurfaceState* Surface(TSurfaceId Id) const;
  TSurfaceId ActiveSurface() const { return Active; }
  TSurfaceId Grab() const { return Grabbed; }
  // When true (the default), waiting without time-out and without anything
  // to wait for throws instead of hanging the caller.
  bool ThrowOnDeadlock = true;

 private:
  bool PlayChooserStep();
  mutable std::mutex Lock;
  std::condition_variable WakeUp;
  bool Woken = false;
  std::deque<TBackendEvent> Events;
  std::map<TSurfaceId, TSurfaceState> Surfaces;
  TSurfaceId NextSurface = 1;
  TSurfaceId Active = 0;
  TSurfaceId Grabbed = 0;
  std::uint64_t Clock = 1000;
  POINT Pointer{0, 0};
  std::vector<TClipboardItem> Clipboard;
  std::uint64_t ClipSequence = 1;
  std::vector<TClipboardItem> DragItems;
  TDragDataSource DragOutData;
  TSurfaceId DragOutSurface = 0;
};

// The headless back end of this process, or nullptr when another is in use.
THeadlessBackend* HeadlessBackend();
