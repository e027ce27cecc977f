/*
 * Plays a window system in memory: surfaces, clipboard, drags, clock and file choosers are plain
 * records that a test drives and then inspects. Simulated input enters one queue through
 * PostEvent, which wakes a waiting thread; PollEvent takes events out in order. WaitForEvents also
 * moves the simulated clock and plays the file chooser's script, so a modal wait goes on without a
 * user. The Post helpers that need shared state read or change it under Lock, then leave that
 * scope before calling PostEvent, which takes Lock itself.
 */
#include "platform/backend/headless/HeadlessBackend.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

THeadlessBackend::THeadlessBackend() = default;

TSurfaceId THeadlessBackend::CreateSurface(TSurfaceKind Kind, const RECT& Rect, TSurfaceId Owner) {
  std::lock_guard guard(Lock);
  // Ids come from a rising counter, not from free slots, so an id left over from a destroyed
  // surface does not find a newer one.
  TSurfaceId id = NextSurface++;
  TSurfaceState& s = Surfaces[id];
  s.Kind = Kind;
  s.Rect = Rect;
  s.Owner = Owner;
  return id;
}

void THeadlessBackend::DestroySurface(TSurfaceId Surface) {
  std::lock_guard guard(Lock);
  Surfaces.erase(Surface);
  // 0 means no surface in both Active and Grabbed; clearing them keeps either from naming an
  // erased record.
  if (Active == Surface) Active = 0;
  if (Grabbed == Surface) Grabbed = 0;
}

// Showing changes the active surface only when Activate is set, while hiding the active one leaves
// none active. No event is posted for either change.
void THeadlessBackend::ShowSurface(TSurfaceId Surface, bool Show, bool Activate) {
  std::lock_guard guard(Lock);
  auto it = Surfaces.find(Surface);
  if (it == Surfaces.end()) return;
  it->second.Visible = Show;
  if (Show && Activate) Active = Surface;
  if (!Show && Active == Surface) Active = 0;
}

void THeadlessBackend::SetSurfaceOwner(TSurfaceId Surface, TSurfaceId Owner) {
  std::lock_guard guard(Lock);
  auto it = Surfaces.find(Surface);
  if (it != Surfaces.end()) it->second.Owner = Owner;
}

void THeadlessBackend::MoveSurface(TSurfaceId Surface, const RECT& Rect) {
  std::lock_guard guard(Lock);
  auto it = Surfaces.find(Surface);
  if (it != Surfaces.end()) it->second.Rect = Rect;
}

void THeadlessBackend::SetSurfaceTitle(TSurfaceId Surface, const std::u16string& Title) {
  std::lock_guard guard(Lock);
  auto it = Surfaces.find(Surface);
  if (it != Surfaces.end()) it->second.Title = Title;
}

void THeadlessBackend::ActivateSurface(TSurfaceId Surface) {
  std::lock_guard guard(Lock);
  if (Surfaces.count(Surface)) Active = Surface;
}

// The pixels and the changed areas are ignored; only the number of presents is kept, and an
// unknown surface counts nothing.
void THeadlessBackend::Present(TSurfaceId Surface, cairo_surface_t*, const std::vector<RECT>&) {
  std::lock_guard guard(Lock);
  auto it = Surfaces.find(Surface);
  if (it != Surfaces.end()) ++it->second.PresentCount;
}

bool THeadlessBackend::PollEvent(TBackendEvent& Event) {
  std::lock_guard guard(Lock);
  if (Events.empty()) return false;
  Event = std::move(Events.front());
  Events.pop_front();
  return true;
}

// Tries the cheapest reason to return first: a queued event or an earlier Wake, then a file
// chooser step, then the time-out, and only then a real block. Returning does not promise an
// event, so callers must still look at what PollEvent answers.
void THeadlessBackend::WaitForEvents(std::int64_t TimeoutMs) {
  {
    std::lock_guard guard(Lock);
    if (!Events.empty() || Woken) {
      // A Wake that came before the wait is remembered in Woken and used up here, so it ends one
      // wait and is not lost.
      Woken = false;
      return;
    }
  }
  // An open file chooser is the user's turn: its next scripted step.
  if (PlayChooserStep()) return;
  // The chooser step above runs without Lock because its callbacks may call back into this object.
  // Another thread may have posted or woken in that gap, hence the second test.
  std::unique_lock guard(Lock);
  if (!Events.empty() || Woken) {
    Woken = false;
    return;
  }
  // A time-out of 0 or more is added to the simulated clock without sleeping: at Clock 500, a wait
  // of 250 returns at once with Clock 750. A negative time-out means no limit.
  if (TimeoutMs >= 0) {
    // Nothing can arrive from outside in the time-out: let it pass at once.
    Clock += static_cast<std::uint64_t>(TimeoutMs);
    return;
  }
  // Only another thread can wake us now. A test that waits for input nobody
  // will ever inject must fail, not hang.
  if (ThrowOnDeadlock) {
    // These ten seconds are real time, not Clock. The predicate is tested again after each
    // wake-up, so a spurious one does not end the wait.
    if (!WakeUp.wait_for(guard, std::chrono::seconds(10), [&] { return Woken || !Events.empty(); }))
      throw std::logic_error("headless back end: waiting for input that nothing will send");
  } else {
    WakeUp.wait(guard, [&] { return Woken || !Events.empty(); });
  }
  Woken = false;
}

void THeadlessBackend::Wake() {
  {
    // Setting the flag under Lock closes the gap between a waiter's test of the predicate and its
    // going to sleep; otherwise the notification could fall in between and be missed.
    std::lock_guard guard(Lock);
    Woken = true;
  }
  WakeUp.notify_all();
}

std::uint64_t THeadlessBackend::TickCount() {
  std::lock_guard guard(Lock);
  return Clock;
}

// A release counts only from the surface that holds the grab, so a late release by one surface
// does not take the grab from another.
void THeadlessBackend::SetPointerGrab(TSurfaceId Surface, bool Grab) {
  std::lock_guard guard(Lock);
  if (Grab)
    Grabbed = Surface;
  else if (Grabbed == Surface)
    Grabbed = 0;
}

void THeadlessBackend::SetCursorShape(TSurfaceId Surface, int CursorId) {
  std::lock_guard guard(Lock);
  auto it = Surfaces.find(Surface);
  if (it != Surfaces.end()) it->second.CursorId = CursorId;
}

void THeadlessBackend::SetCursorImage(TSurfaceId Surface, const TCursorImage& Image) {
  std::lock_guard guard(Lock);
  // Recorded even when the surface is unknown.
  LastCursorImage = Image;
  auto it = Surfaces.find(Surface);
  if (it == Surfaces.end()) return;
  // A picture replaces the stock shape, so the shape id goes back to 0.
  it->second.CursorId = 0;
  it->second.CursorImage = Image.Id;
}

void THeadlessBackend::MinimizeSurface(TSurfaceId Surface, bool Minimize) {
  std::lock_guard guard(Lock);
  auto it = Surfaces.find(Surface);
  if (it == Surfaces.end()) return;
  it->second.Minimized = Minimize;
  // Minimizing gives up activation, but restoring does not give it back; that takes
  // ActivateSurface or ShowSurface.
  if (Minimize && Active == Surface) Active = 0;
}

// Plays a minimize or restore that comes from outside the program. The record changes before the
// event is queued, so its handler finds the new state; Down carries that state. Active is left as
// it is, unlike in MinimizeSurface.
void THeadlessBackend::PostMinimized(TSurfaceId Surface, bool Minimized) {
  {
    std::lock_guard guard(Lock);
    auto it = Surfaces.find(Surface);
    if (it != Surfaces.end()) it->second.Minimized = Minimized;
  }
  TBackendEvent e;
  e.Kind = TBackendEvent::TKind::Minimized;
  e.Surface = Surface;
  e.Down = Minimized;
  PostEvent(e);
}

// Only records the drag and returns at once; it then runs until PostDragOutEnd. It is refused when
// AcceptDragOut is off or another drag is running, and the running drag's data stays untouched.
bool THeadlessBackend::StartDragOut(TSurfaceId Surface, const std::vector<std::string>& Targets,
                                    std::uint32_t AllowedEffects, TDragDataSource Data) {
  std::lock_guard guard(Lock);
  if (!AcceptDragOut || DragOutRunning) return false;
  DragOutRunning = true;
  DragOutSurface = Surface;
  DragOutTargets = Targets;
  DragOutAllowed = AllowedEffects;
  DragOutData = std::move(Data);
  return true;
}

// Counts the cancel and ends the drag with effect 0, by the same path as a normal end. With no
// drag running it neither counts nor posts.
void THeadlessBackend::CancelDragOut() {
  {
    std::lock_guard guard(Lock);
    if (!DragOutRunning) return;
    ++DragOutCancels;
  }
  PostDragOutEnd(0);
}

std::optional<std::string> THeadlessBackend::ReadDragOut(const std::string& MimeType) {
  TDragDataSource data;
  {
    std::lock_guard guard(Lock);
    if (!DragOutRunning) return std::nullopt;
    // The source is copied so that it can be called after Lock is released: it may use this back
    // end itself, and PostDragOutEnd may clear the member meanwhile.
    data = DragOutData;
  }
  return data ? data(MimeType) : std::nullopt;
}

void THeadlessBackend::PostDragOutStatus(std::uint32_t Effect) {
  TBackendEvent e;
  e.Kind = TBackendEvent::TKind::DragSourceStatus;
  e.Effect = Effect;
  {
    std::lock_guard guard(Lock);
    if (!DragOutRunning) return;
    e.Surface = DragOutSurface;
  }
  PostEvent(e);
}

void THeadlessBackend::PostDragOutEnd(std::uint32_t Effect) {
  TBackendEvent e;
  e.Kind = TBackendEvent::TKind::DragSourceEnd;
  e.Effect = Effect;
  {
    std::lock_guard guard(Lock);
    if (!DragOutRunning) return;
    e.Surface = DragOutSurface;
    // The drag is over before its end event is queued, so the handler can start a new one, and a
    // second call posts nothing. Clearing the source also releases whatever it captured.
    DragOutRunning = false;
    DragOutData = nullptr;
  }
  PostEvent(e);
}

void THeadlessBackend::SetImeCursor(TSurfaceId Surface, const RECT& Rect) {
  std::lock_guard guard(Lock);
  auto it = Surfaces.find(Surface);
  if (it != Surfaces.end()) it->second.ImeCursor = Rect;
}

void THeadlessBackend::SetImeEnabled(TSurfaceId Surface, bool Enabled) {
  std::lock_guard guard(Lock);
  auto it = Surfaces.find(Surface);
  if (it != Surfaces.end()) it->second.ImeEnabled = Enabled;
}

POINT THeadlessBackend::PointerPosition() {
  std::lock_guard guard(Lock);
  return Pointer;
}

// Replaces the whole content and leaves ClipSequence alone; ForeignClipboard is the one that
// raises it.
void THeadlessBackend::ClipboardSet(const std::vector<TClipboardItem>& Items) {
  std::lock_guard guard(Lock);
  Clipboard = Items;
}

std::vector<std::string> THeadlessBackend::ClipboardTargets() {
  std::lock_guard guard(Lock);
  std::vector<std::string> out;
  for (const auto& item : Clipboard) out.push_back(item.MimeType);
  return out;
}

std::optional<std::string> THeadlessBackend::ClipboardGet(const std::string& MimeType) {
  std::lock_guard guard(Lock);
  // The match is exact, and of two items with the same type the first wins.
  for (const auto& item : Clipboard)
    if (item.MimeType == MimeType) return item.Data;
  return std::nullopt;
}

std::uint64_t THeadlessBackend::ClipboardSequence() {
  std::lock_guard guard(Lock);
  return ClipSequence;
}

std::vector<TMonitor> THeadlessBackend::Monitors() {
  std::lock_guard guard(Lock);
  return MonitorList;
}

void THeadlessBackend::AdvanceClock(std::uint64_t Ms) {
  std::lock_guard guard(Lock);
  Clock += Ms;
}

void THeadlessBackend::PostEvent(const TBackendEvent& Event) {
  {
    std::lock_guard guard(Lock);
    Events.push_back(Event);
    // Mouse coordinates are relative to the surface, while Pointer is in the coordinates of Rect:
    // an event at 10,20 on a surface whose corner is at 100,50 puts Pointer at 110,70. It moves
    // when the event is posted, not when it is polled, and stays put for an unknown surface.
    if (Event.Kind == TBackendEvent::TKind::Mouse) {
      auto it = Surfaces.find(Event.Surface);
      if (it != Surfaces.end()) Pointer = POINT{it->second.Rect.left + Event.X, it->second.Rect.top + Event.Y};
    }
  }
  WakeUp.notify_all();
}

void THeadlessBackend::PostKey(TSurfaceId Surface, std::uint32_t Keysym, bool Down, std::uint32_t Modifiers,
                               std::uint32_t BaseKeysym, std::uint32_t ScanCode) {
  TBackendEvent e;
  e.Kind = TBackendEvent::TKind::Key;
  e.Surface = Surface;
  e.Keysym = Keysym;
  // A BaseKeysym of 0 means the key's base symbol is the same as Keysym.
  e.BaseKeysym = BaseKeysym ? BaseKeysym : Keysym;
  e.Down = Down;
  e.Modifiers = Modifiers;
  e.ScanCode = ScanCode;
  PostEvent(e);
}

void THeadlessBackend::PostMouse(TSurfaceId Surface, int X, int Y, TPointerButton Button, bool Down,
                                 std::uint32_t Modifiers) {
  TBackendEvent e;
  e.Kind = TBackendEvent::TKind::Mouse;
  e.Surface = Surface;
  e.X = X;
  e.Y = Y;
  e.Button = Button;
  e.Down = Down;
  e.Modifiers = Modifiers;
  PostEvent(e);
}

// A wheel turn travels as a Mouse event with WheelDelta set, so it moves Pointer too; Button and
// Down keep their defaults.
void THeadlessBackend::PostWheel(TSurfaceId Surface, int X, int Y, int Delta, std::uint32_t Modifiers) {
  TBackendEvent e;
  e.Kind = TBackendEvent::TKind::Mouse;
  e.Surface = Surface;
  e.X = X;
  e.Y = Y;
  e.WheelDelta = Delta;
  e.Modifiers = Modifiers;
  PostEvent(e);
}

void THeadlessBackend::PostText(TSurfaceId Surface, const std::u16string& Text) {
  TBackendEvent e;
  e.Kind = TBackendEvent::TKind::Text;
  e.Surface = Surface;
  e.Text = Text;
  PostEvent(e);
}

// Plays a copy made by another program: the new sequence number lets a caller that remembers the
// old one notice the change.
void THeadlessBackend::ForeignClipboard(const std::vector<TClipboardItem>& Items) {
  std::lock_guard guard(Lock);
  Clipboard = Items;
  ++ClipSequence;
}

// Gives a pointer into the table, not a copy, and null for an unknown id. DestroySurface ends the
// record it points to.
const THeadlessBackend::TSurfaceState* THeadlessBackend::Surface(TSurfaceId Id) const {
  std::lock_guard guard(Lock);
  auto it = Surfaces.find(Id);
  return it == Surfaces.end() ? nullptr : &it->second;
}

void THeadlessBackend::DragStatus(TSurfaceId, std::uint32_t Effect) { LastDragStatus = Effect; }

// Answers from the items of the latest PostForeignDrag.
std::optional<std::string> THeadlessBackend::DragData(const std::string& MimeType) {
  std::lock_guard guard(Lock);
  for (const auto& item : DragItems)
    if (item.MimeType == MimeType) return item.Data;
  return std::nullopt;
}

void THeadlessBackend::DragFinished(TSurfaceId, bool Accepted, std::uint32_t Effect) {
  ++DragFinishedCount;
  LastDropAccepted = Accepted;
  LastDropEffect = Effect;
}

void THeadlessBackend::PostForeignDrag(TSurfaceId Surface, int X, int Y, const std::vector<TClipboardItem>& Items,
                                       std::uint32_t AllowedEffects, std::uint32_t Modifiers) {
  TBackendEvent e;
  e.Kind = TBackendEvent::TKind::DragMotion;
  e.Surface = Surface;
  e.X = X;
  e.Y = Y;
  e.Modifiers = Modifiers;
  e.AllowedEffects = AllowedEffects;
  // The event names only the types on offer. The data is stored before the event is queued, so a
  // handler can fetch it through DragData straight away.
  for (const auto& item : Items) e.Targets.push_back(item.MimeType);
  {
    std::lock_guard guard(Lock);
    DragItems = Items;
  }
  PostEvent(e);
}

// Carries no items of its own: the drop's data is what the last PostForeignDrag left, so that call
// has to come first.
void THeadlessBackend::PostForeignDrop(TSurfaceId Surface, int X, int Y, std::uint32_t Modifiers) {
  TBackendEvent e;
  e.Kind = TBackendEvent::TKind::DragDrop;
  e.Surface = Surface;
  e.X = X;
  e.Y = Y;
  e.Modifiers = Modifiers;
  PostEvent(e);
}

void THeadlessBackend::PostForeignDragLeave(TSurfaceId Surface) {
  TBackendEvent e;
  e.Kind = TBackendEvent::TKind::DragLeave;
  e.Surface = Surface;
  PostEvent(e);
}

// Null when the current back end is of another kind.
THeadlessBackend* HeadlessBackend() { return dynamic_cast<THeadlessBackend*>(&CurrentBackend()); }

// ---- the scripted file chooser ----

namespace {
// Joins with exactly one slash: "/tmp" and "a.txt" give "/tmp/a.txt", "/" and "a.txt" give
// "/a.txt". An absolute name ignores the folder, and an empty folder leaves the name as it is.
std::string InFolder(const std::string& Folder, const std::string& Name) {
  if (!Name.empty() && Name.front() == '/') return Name;
  if (Folder.empty()) return Name;
  return Folder.back() == '/' ? Folder + Name : Folder + "/" + Name;
}
}  // namespace

TFileChooserId THeadlessBackend::OpenFileChooser(TSurfaceId Owner, const TFileChooserRequest& Request,
                                                 TFileChooserEvents Events) {
  auto c = std::make_unique<TScriptedChooser>();
  c->Backend = this;
  // Ids start at 1 and follow the list's length. They stay unique because CloseFileChooser keeps
  // the record in the list; removing one would let an id come up twice.
  c->Id = static_cast<TFileChooserId>(FileChoosers.size() + 1);
  c->Owner = Owner;
  c->Request = Request;
  c->Events = std::move(Events);
  c->State.Folder = Request.Folder;
  c->State.FilterIndex = Request.FilterIndex;
  c->State.Rect = Request.Rect;
  // An empty request rectangle becomes 800 by 600 at 100,100.
  if (IsRectEmpty(&c->State.Rect)) c->State.Rect = RECT{100, 100, 900, 700};
  c->State.ComboIndex = Request.ComboIndex;
  c->State.PreviewChoice = Request.PreviewChoice;
  c->State.Checked = Request.Checked;
  // A full path in the name field opens its folder.
  c->NameField = Request.FileName;
  if (const auto slash = c->NameField.rfind('/'); slash != std::string::npos) {
    // "/tmp/a.txt" splits into folder "/tmp" and name "a.txt", overriding the requested folder.
    // For "/a.txt" the slash is at 0, where the part before it would be empty, so the root is set
    // by hand.
    c->State.Folder = slash == 0 ? "/" : c->NameField.substr(0, slash);
    c->NameField.erase(0, slash + 1);
  }
  FileChoosers.push_back(std::move(c));
  // Shown runs after the record is in the list but before the caller has received the id. The
  // reference is to the heap object, so it holds even if the callback opens another chooser and
  // the list grows.
  TScriptedChooser& made = *FileChoosers.back();
  if (made.Events.Shown) made.Events.Shown();
  return made.Id;
}

// Plays one step on the newest chooser and answers whether anything was done. An exhausted script
// cancels the chooser, so a caller waiting for it to finish is not left hanging.
bool THeadlessBackend::PlayChooserStep() {
  TScriptedChooser* c = LastFileChooser();
  if (!c || !c->Open) return false;
  if (FileChooserScript.empty()) {
    c->Cancel();
    return true;
  }
  // The step leaves the queue before it runs, because it may wait for events again and so reach
  // this method; it must not be played twice.
  TChooserStep step = std::move(FileChooserScript.front());
  FileChooserScript.pop_front();
  step(*c);
  return true;
}

// Returns a snapshot, and an empty state for an unknown id. The typed name replaces the selection
// only in the copy; Accept does the same to the real state.
TFileChooserState THeadlessBackend::FileChooserState(TFileChooserId Chooser) {
  for (auto& c : FileChoosers)
    if (c->Id == Chooser) {
      TFileChooserState s = c->State;
      // While open, a typed name is the current file.
      if (c->Open && !c->NameField.empty())
        s.Files = {WithDefaultExtension(InFolder(s.Folder, c->NameField),
                                        c->Request.Save ? SaveTypeExtension(c->Request, s.FilterIndex) : "")};
      return s;
    }
  return {};
}

void THeadlessBackend::MoveFileChooser(TFileChooserId Chooser, const RECT& Rect) {
  for (auto& c : FileChoosers)
    if (c->Id == Chooser) c->State.Rect = Rect;
}

// Goes through ChangeFolder, so the caller gets FolderChanged for its own change as well.
void THeadlessBackend::SetFileChooserFolder(TFileChooserId Chooser, const std::string& Folder) {
  for (auto& c : FileChoosers)
    if (c->Id == Chooser && c->Open) c->ChangeFolder(Folder);
}

void THeadlessBackend::SetFileChooserName(TFileChooserId Chooser, const std::string& Name) {
  for (auto& c : FileChoosers)
    if (c->Id == Chooser && c->Open) c->NameField = Name;
}

void THeadlessBackend::SetFileChooserCombo(TFileChooserId Chooser, const std::vector<std::u16string>& Items,
                                           int Index) {
  for (auto& c : FileChoosers)
    if (c->Id == Chooser && c->Open) {
      c->Request.ComboItems = Items;
      // An index past the end means no choice: with three items 2 is kept and 3 becomes -1.
      c->State.ComboIndex = Index < static_cast<int>(Items.size()) ? Index : -1;
    }
}

void THeadlessBackend::RefreshFileChooserPreview(TFileChooserId Chooser) {
  for (auto& c : FileChoosers)
    if (c->Id == Chooser && c->Open) c->PaintPreview();
}

void THeadlessBackend::SetFileChooserPreviewScroll(TFileChooserId Chooser, int Max, int Page, int Position) {
  for (auto& c : FileChoosers)
    if (c->Id == Chooser && c->Open) {
      c->PreviewScrollMax = Max;
      c->PreviewScrollPage = Page;
      c->PreviewScrollPosition = Position;
    }
}

void THeadlessBackend::TScriptedChooser::ScrollPreview(int Position) {
  // The last position still shows a full page: with Max 100 and Page 30 the range is 0 to 70, so
  // 90 becomes 70. A page larger than Max leaves only 0.
  PreviewScrollPosition = std::clamp(Position, 0, std::max(0, PreviewScrollMax - PreviewScrollPage));
  if (Events.PreviewScrolled) Events.PreviewScrolled(PreviewScrollPosition);
}

// Closes without calling Finished, since the request comes from the caller itself.
void THeadlessBackend::CloseFileChooser(TFileChooserId Chooser) {
  for (auto& c : FileChoosers)
    if (c->Id == Chooser) {
      c->Open = false;
      c->Events = {};  // the caller's state is gone; the record stays for tests
    }
}

void THeadlessBackend::TScriptedChooser::Select(const std::vector<std::string>& Names) {
  State.Files.clear();
  for (const auto& n : Names) State.Files.push_back(InFolder(State.Folder, n));
  // A typed name would win over the selection in Accept and FileChooserState, so selecting clears
  // it.
  NameField.clear();
  if (Events.SelectionChanged) Events.SelectionChanged();
  // Only a single file is previewed; with none or several, PreviewedFile stays as it was and
  // nothing is painted.
  if (State.Files.size() == 1) {
    PreviewedFile = State.Files[0];
    PaintPreview();
  }
}

void THeadlessBackend::TScriptedChooser::PaintPreview() {
  if (!Request.Preview || !Events.PaintPreview || PreviewedFile.empty()) return;
  // Each paint gets a fresh transparent surface, released right after the callback; a callback
  // that wants to keep it must take its own reference.
  cairo_surface_t* pixels = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Request.PreviewWidth, Request.PreviewHeight);
  PreviewsPainted.push_back(PreviewedFile);
  Events.PaintPreview(PreviewedFile, pixels);
  cairo_surface_destroy(pixels);
}

void THeadlessBackend::TScriptedChooser::PickPreviewChoice(int Index) {
  State.PreviewChoice = Index;
  if (Events.PreviewChoiceChanged) Events.PreviewChoiceChanged(Index);
}

void THeadlessBackend::TScriptedChooser::PressPreviewButton() {
  if (Events.PreviewButtonPressed) Events.PreviewButtonPressed();
}

// The selection belonged to the old folder and is dropped, while a typed name stays and is joined
// to the new folder on Accept. The state changes first so that the handler reads the new one.
void THeadlessBackend::TScriptedChooser::ChangeFolder(const std::string& Folder) {
  State.Folder = Folder;
  State.Files.clear();
  if (Events.FolderChanged) Events.FolderChanged();
}

void THeadlessBackend::TScriptedChooser::ChangeType(int Index) {
  State.FilterIndex = Index;
  if (Events.TypeChanged) Events.TypeChanged();
}

void THeadlessBackend::TScriptedChooser::Resize(const RECT& Rect) {
  State.Rect = Rect;
  if (Events.Moved) Events.Moved(Rect);
}

void THeadlessBackend::TScriptedChooser::PickCombo(int Index) {
  State.ComboIndex = Index;
  if (Events.ComboChanged) Events.ComboChanged(Index);
}

void THeadlessBackend::TScriptedChooser::Check(bool On) {
  State.Checked = On;
  if (Events.CheckChanged) Events.CheckChanged(On);
}

void THeadlessBackend::TScriptedChooser::Type(const std::string& Name) { NameField = Name; }

// Acts as the accept button. The checks run in order, and each one that fails returns with the
// chooser still open and Finished not called, so the script's next step can correct the choice.
void THeadlessBackend::TScriptedChooser::Accept() {
  if (!NameField.empty()) {
    std::string path = InFolder(State.Folder, NameField);
    if (Request.Save) path = WithDefaultExtension(path, SaveTypeExtension(Request, State.FilterIndex));
    State.Files = {path};
  }
  if (State.Files.empty()) return;  // nothing chosen: the button does nothing
  // The first missing file stops the accept and is noted in MissingFiles, where a user would see a
  // message.
  if (Request.FileMustExist)
    for (const auto& f : State.Files)
      if (access(f.c_str(), F_OK) != 0) {
        MissingFiles.push_back(f);
        return;
      }
  // The question is asked only when the target exists. OverwriteAnswer, set beforehand, stands for
  // the user's reply; false leaves the chooser open.
  if (Request.Save && Request.OverwritePrompt && access(State.Files[0].c_str(), F_OK) == 0) {
    OverwriteQuestions.push_back(State.Files[0]);
    if (!OverwriteAnswer) return;
  }
  NameField.clear();
  // The outcome is complete before Finished runs, because the handler may read the state or close
  // the chooser.
  Open = false;
  Accepted = true;
  if (Events.Finished) Events.Finished(true);
}

void THeadlessBackend::TScriptedChooser::Cancel() {
  Open = false;
  Accepted = false;
  // Emptied before Finished, so a handler that reads the state finds no files after a cancel.
  State.Files.clear();
  if (Events.Finished) Events.Finished(false);
}
