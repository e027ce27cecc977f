#include "platform/backend/headless/HeadlessBackend.h"

#include <chrono>
#include <stdexcept>

THeadlessBackend::THeadlessBackend() = default;

TSurfaceId THeadlessBackend::CreateSurface(TSurfaceKind Kind, const RECT& Rect, TSurfaceId Owner) {
  std::lock_guard guard(Lock);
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
  if (Active == Surface) Active = 0;
  if (Grabbed == Surface) Grabbed = 0;
}

void THeadlessBackend::ShowSurface(TSurfaceId Surface, bool Show, bool Activate) {
  std::lock_guard guard(Lock);
  auto it = Surfaces.find(Surface);
  if (it == Surfaces.end()) return;
  it->second.Visible = Show;
  if (Show && Activate) Active = Surface;
  if (!Show && Active == Surface) Active = 0;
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

void THeadlessBackend::WaitForEvents(std::int64_t TimeoutMs) {
  std::unique_lock guard(Lock);
  if (!Events.empty() || Woken) {
    Woken = false;
    return;
  }
  if (TimeoutMs >= 0) {
    // Nothing can arrive from outside in the time-out: let it pass at once.
    Clock += static_cast<std::uint64_t>(TimeoutMs);
    return;
  }
  // Only another thread can wake us now. A test that waits for input nobody
  // will ever inject must fail, not hang.
  if (ThrowOnDeadlock) {
    if (!WakeUp.wait_for(guard, std::chrono::seconds(10), [&] { return Woken || !Events.empty(); }))
      throw std::logic_error("headless back end: waiting for input that nothing will send");
  } else {
    WakeUp.wait(guard, [&] { return Woken || !Events.empty(); });
  }
  Woken = false;
}

void THeadlessBackend::Wake() {
  {
    std::lock_guard guard(Lock);
    Woken = true;
  }
  WakeUp.notify_all();
}

std::uint64_t THeadlessBackend::TickCount() {
  std::lock_guard guard(Lock);
  return Clock;
}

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
  LastCursorImage = Image;
  auto it = Surfaces.find(Surface);
  if (it == Surfaces.end()) return;
  it->second.CursorId = 0;
  it->second.CursorImage = Image.Id;
}

void THeadlessBackend::MinimizeSurface(TSurfaceId Surface, bool Minimize) {
  std::lock_guard guard(Lock);
  auto it = Surfaces.find(Surface);
  if (it == Surfaces.end()) return;
  it->second.Minimized = Minimize;
  if (Minimize && Active == Surface) Active = 0;
}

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

void THeadlessBackend::ForeignClipboard(const std::vector<TClipboardItem>& Items) {
  std::lock_guard guard(Lock);
  Clipboard = Items;
  ++ClipSequence;
}

const THeadlessBackend::TSurfaceState* THeadlessBackend::Surface(TSurfaceId Id) const {
  std::lock_guard guard(Lock);
  auto it = Surfaces.find(Id);
  return it == Surfaces.end() ? nullptr : &it->second;
}

void THeadlessBackend::DragStatus(TSurfaceId, std::uint32_t Effect) { LastDragStatus = Effect; }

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
  for (const auto& item : Items) e.Targets.push_back(item.MimeType);
  {
    std::lock_guard guard(Lock);
    DragItems = Items;
  }
  PostEvent(e);
}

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

THeadlessBackend* HeadlessBackend() { return dynamic_cast<THeadlessBackend*>(&CurrentBackend()); }
