// Message queues: sending and posting, the loop's retrieval order, WM_PAINT
// and WM_TIMER generation, cross-thread sends and timers.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

#include <sys/syscall.h>
#include <unistd.h>

#include "platform/controls/TextMessages.h"
#include "platform/nls/CodePages.h"
#include "platform/system/Errors.h"
#include "platform/window/Clipboard.h"
#include "platform/window/WindowManager.h"

void ReleaseGraveyard();

namespace {

// Guards the map below, which holds weak references only: a queue is kept alive by its thread and
// by others that hold a shared pointer to it, such as a waiting sender, not by being listed here.
std::mutex queuesLock;
std::map<DWORD, std::weak_ptr<TMessageQueue>>& Queues() {
  static std::map<DWORD, std::weak_ptr<TMessageQueue>> queues;
  return queues;
}

thread_local std::shared_ptr<TMessageQueue> threadQueue;
// Counts the window and timer procedures now running on this thread, nested ones included.
// PeekInternal calls ReleaseGraveyard only when this and inSend are both zero.
thread_local int dispatchDepth = 0;
thread_local int inSend = 0;
std::atomic<UINT_PTR> nextTimerId{0x7000};

// Bounds are inclusive, and 0, 0 means no filter rather than message 0 alone.
bool InRange(UINT msg, UINT lo, UINT hi) {
  if (lo == 0 && hi == 0) return true;
  return msg >= lo && msg <= hi;
}

// A filter of -1 picks messages that belong to no window; a real window also picks up those of its
// descendants.
bool MatchesWindow(HWND msgWnd, HWND filter) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(-1)) return msgWnd == nullptr;
  return msgWnd == filter || IsChild(filter, msgWnd);
}

// Answers the messages other threads sent to this one.
void ProcessSent(TMessageQueue& q) {
  // Takes one message per round and drops the lock before running it, because the procedure may
  // itself send, post or pump this same queue. A nested call simply continues with whatever is
  // still at the front.
  for (;;) {
    std::shared_ptr<TSentMessage> m;
    {
      std::lock_guard guard(q.Lock);
      if (q.Sent.empty()) return;
      m = q.Sent.front();
      q.Sent.pop_front();
    }
    // Written under the sender's lock, since SendToThread reads the flag under that lock to tell a
    // message that can still be withdrawn from one that is running.
    if (m->Sender) {
      std::lock_guard guard(m->Sender->Lock);
      m->Started = true;
    }
    ++inSend;
    LRESULT r = 0;
    // When the window has gone by now the answer stays 0, but the message is still marked done so
    // that the sender is released.
    if (m->Task) r = m->Task();
    else if (TWnd* w = Find(m->Wnd)) r = CallProc(w, m->Msg, m->W, m->L);
    --inSend;
    if (!m->Sender) continue;
    {
      std::lock_guard guard(m->Sender->Lock);
      m->Result = r;
      m->Done = true;
    }
    m->Sender->Wake();
  }
}

std::int64_t SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Carries a message (or a task) to the queue of another thread. With Wait
// the caller waits for the answer, still answering what is sent to it
// unless Block, for at most TimeoutMs (negative: no limit). A message that
// timed out before it was taken is withdrawn; one already running finishes
// and its answer is dropped. False on time-out or when the window went away.
bool SendToThread(const std::shared_ptr<TMessageQueue>& target, const std::shared_ptr<TSentMessage>& m, bool Wait,
                  bool Block, std::int64_t TimeoutMs) {
  // Sender is set before the message is queued: once it is in Sent, the other thread may take it
  // at once. It stays null without Wait, which tells ProcessSent that nobody wants the answer.
  std::shared_ptr<TMessageQueue> self = Wait ? CurrentQueuePtr() : nullptr;
  m->Sender = self;
  {
    std::lock_guard guard(target->Lock);
    target->Sent.push_back(m);
  }
  target->Wake();
  if (!Wait) return true;
  std::int64_t deadline = TimeoutMs < 0 ? INT64_MAX : SteadyMs() + TimeoutMs;
  for (;;) {
    // Must run before self->Lock is taken, as ProcessSent locks the same queue itself. With Block,
    // sends to this thread stay queued until the wait is over.
    if (!Block) ProcessSent(*self);
    std::unique_lock guard(self->Lock);
    if (m->Done) return true;
    std::int64_t left = deadline - SteadyMs();
    if (left <= 0) {
      bool started = m->Started;
      // The own lock is given up before the target's is taken, so the two are never held together
      // and two threads timing out on each other cannot deadlock.
      guard.unlock();
      if (!started) {
        std::lock_guard tg(target->Lock);
        auto it = std::find(target->Sent.begin(), target->Sent.end(), m);
        if (it != target->Sent.end()) {
          target->Sent.erase(it);
          return false;
        }
      }
      // The message was not in the queue, so the target has taken it. Done is looked at again
      // because the answer may have come while the lock was free; if Started is not yet set, the
      // loop goes round until it is.
      guard.lock();
      if (m->Done) return true;
      if (!m->Started) continue;  // taken meanwhile: it runs now
      return false;
    }
    // Sleeps for 200 ms at most even without a time-out, so that the IsWindow check below is
    // repeated. A window that vanishes without answering then ends the wait instead of leaving it
    // hanging.
    self->Signal.wait_for(guard, std::chrono::milliseconds(std::min<std::int64_t>(left, 200)),
                          [&] { return m->Done || (!Block && !self->Sent.empty()); });
    if (m->Done) return true;
    guard.unlock();
    if (m->Wnd && !IsWindow(m->Wnd)) return false;
  }
}

// Takes the back end's events into the input queue (UI thread only).
void PumpBackend(TMessageQueue& q) {
  if (!q.IsUiThread || !HasBackend()) return;
  TBackendEvent e;
  while (CurrentBackend().PollEvent(e)) HandleBackendEvent(e);
}

// The earliest timer, or UINT64_MAX.
std::uint64_t NextTimerDue(TMessageQueue& q) {
  std::uint64_t due = UINT64_MAX;
  for (const auto& t : q.Timers) due = std::min(due, t.Due);
  return due;
}

// The caret's blink and the hover are internal: they never become
// messages themselves (the hover posts one).
void RunSystemTimers(TMessageQueue& q) {
  std::uint64_t now = LayerClockNow();
  bool hover = false;
  for (auto& t : q.Timers)
    if (t.System && t.Due <= now) {
      // Counted from now, not from the old due time, so missed periods collapse into one. With an
      // interval of 500, due at 1000 and reached at 2300, there is one blink and the next is due
      // at 2800.
      t.Due = now + t.Interval;
      if (t.Id == 0) CaretBlink();
      else hover = true;
    }
  if (hover) MouseHoverTimer();
}

bool TakeTimer(TMessageQueue& q, MSG* msg, HWND filter, UINT lo, UINT hi, bool remove) {
  std::uint64_t now = LayerClockNow();
  if (!InRange(WM_TIMER, lo, hi)) return false;
  TTimer* best = nullptr;
  // Among the timers that are due, the one waiting longest wins, and on a tie the one set first.
  // With due times 100 and 80 at clock 120, the second is delivered now and the first on a later
  // call.
  for (auto& t : q.Timers)
    if (!t.System && t.Due <= now && MatchesWindow(t.Wnd, filter) && (!best || t.Due < best->Due)) best = &t;
  if (!best) return false;
  *msg = MSG{best->Wnd, WM_TIMER, best->Id, reinterpret_cast<LPARAM>(best->Proc), static_cast<DWORD>(now), {}};
  GetCursorPos(&msg->pt);
  // A peek without removal leaves the timer due, so the same WM_TIMER is found again. Removal
  // schedules the next one from now, so a slow loop gets no backlog of ticks.
  if (remove) best->Due = now + best->Interval;
  return true;
}

// One pass of retrieval without waiting. Sent messages are answered first, whatever the filter;
// then the order is posted messages, input, WM_QUIT, WM_PAINT and timers, so that painting and
// timers only get their turn when nothing else matches. Returns false when nothing fits the
// filter.
bool PeekInternal(MSG* Msg, HWND Wnd, UINT Min, UINT Max, UINT Remove) {
  TMessageQueue& q = CurrentQueue();
  q.LastRetrieval = SteadyMs();
  // Held back while any procedure of this thread is still on the stack, because a nested loop,
  // such as that of a modal dialog, comes through here too.
  if (dispatchDepth == 0 && inSend == 0) ReleaseGraveyard();
  ProcessSent(q);
  PumpBackend(q);
  RunSystemTimers(q);
  if (q.IsUiThread && HasBackend()) ClipboardPoll();
  bool remove = Remove & PM_REMOVE;
  // Posted messages.
  {
    // Other threads append to Posted, hence the lock. Input is walked below without it.
    std::lock_guard guard(q.Lock);
    for (auto it = q.Posted.begin(); it != q.Posted.end(); ++it) {
      if (!InRange(it->message, Min, Max) || !MatchesWindow(it->hwnd, Wnd)) continue;
      *Msg = *it;
      if (remove) q.Posted.erase(it);
      q.Current = *Msg;
      return true;
    }
  }
  // Input.
  for (auto it = q.Input.begin(); it != q.Input.end(); ++it) {
    if (!InRange(it->message, Min, Max) || !MatchesWindow(it->hwnd, Wnd)) continue;
    *Msg = *it;
    if (remove) {
      q.Input.erase(it);
      // Only for a key message really taken out; a peek that leaves it in place must not count it
      // as retrieved.
      OnKeyMessageRetrieved(*Msg);
    }
    q.Current = *Msg;
    return true;
  }
  // WM_QUIT is a flag and not a queued entry, so messages already posted and pending input are
  // delivered before the loop ends. The window filter is not applied to it.
  if (q.QuitPosted && InRange(WM_QUIT, Min, Max)) {
    *Msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.QuitCode), 0, GetTickCount(), {}};
    if (remove) q.QuitPosted = false;
    return true;
  }
  if (InRange(WM_PAINT, Min, Max)) {
    // Nothing is taken from a queue here, even with PM_REMOVE: WM_PAINT is made afresh for as long
    // as FindPaintWindow reports a window.
    if (HWND p = FindPaintWindow(q.ThreadId, Wnd)) {
      *Msg = MSG{p, WM_PAINT, 0, 0, GetTickCount(), {}};
      q.Current = *Msg;
      return true;
    }
  }
  if (TakeTimer(q, Msg, Wnd, Min, Max, remove)) {
    q.Current = *Msg;
    return true;
  }
  return false;
}

void WaitForWork(TMessageQueue& q) {
  q.LastRetrieval = SteadyMs();
  // Sleeps no longer than until the next timer, system timers included. Due at 1500 with the clock
  // at 1200 gives a timeout of 300; an overdue timer gives 0, and no timer at all gives -1, an
  // unlimited wait.
  std::uint64_t due = NextTimerDue(q);
  std::int64_t timeout = -1;
  if (due != UINT64_MAX) {
    std::uint64_t now = LayerClockNow();
    timeout = due > now ? static_cast<std::int64_t>(due - now) : 0;
  }
  // The UI thread must wait in the back end, since a wait on Signal would not notice input events.
  // Work from other threads is checked first, under the lock, so that it is not slept over.
  if (q.IsUiThread && HasBackend()) {
    {
      std::lock_guard guard(q.Lock);
      if (!q.Posted.empty() || !q.Sent.empty()) return;
    }
    CurrentBackend().WaitForEvents(timeout);
    return;
  }
  std::unique_lock guard(q.Lock);
  auto ready = [&] { return !q.Posted.empty() || !q.Sent.empty(); };
  if (timeout < 0)
    q.Signal.wait(guard, ready);
  else
    q.Signal.wait_for(guard, std::chrono::milliseconds(timeout), ready);
}

}  // namespace

// Two kinds of sleeper need waking: a thread waiting on Signal, in WaitForWork or SendToThread,
// and the UI thread waiting inside the back end.
void TMessageQueue::Wake() {
  Signal.notify_all();
  if (IsUiThread && HasBackend()) CurrentBackend().Wake();
}

// A thread gets its queue on first use. Until then QueueOfThread does not find it and
// PostThreadMessageW to it fails.
std::shared_ptr<TMessageQueue> CurrentQueuePtr() {
  if (!threadQueue) {
    threadQueue = std::make_shared<TMessageQueue>();
    threadQueue->ThreadId = GetCurrentThreadId();
    std::lock_guard guard(queuesLock);
    Queues()[threadQueue->ThreadId] = threadQueue;
  }
  return threadQueue;
}

TMessageQueue& CurrentQueue() { return *CurrentQueuePtr(); }

std::shared_ptr<TMessageQueue> QueueOfThread(DWORD ThreadId) {
  std::lock_guard guard(queuesLock);
  auto it = Queues().find(ThreadId);
  return it == Queues().end() ? nullptr : it->second.lock();
}

DWORD GetCurrentThreadId() {
  thread_local DWORD id = static_cast<DWORD>(::syscall(SYS_gettid));
  return id;
}

std::uint64_t LayerClockNow() {
  // Code without windows (tools, worker threads before start-up) must not
  // need a display for the time.
  if (!HasBackend()) {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }
  return CurrentBackend().TickCount();
}
// The cut to 32 bits makes the value wrap to 0 after about 49.7 days; subtract two unsigned values
// rather than comparing them.
DWORD GetTickCount() { return static_cast<DWORD>(LayerClockNow()); }
std::uint64_t GetTickCount64() { return LayerClockNow(); }

// ---- calling procedures ----

namespace {
// Messages that carry text reach an ANSI procedure in the ANSI code page.
LRESULT CallAnsi(WNDPROC proc, HWND h, UINT Msg, WPARAM Wp, LPARAM Lp) {
  switch (Msg) {
    case WM_NCCREATE:
    case WM_CREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCTW*>(Lp);
      if (!cs) return proc(h, Msg, Wp, Lp);
      std::string name, cls;
      CREATESTRUCTA a;
      // Both forms of the structure have the same layout and differ only in what the string
      // pointers point to, so a byte copy followed by replacing the pointers is enough. Names that
      // are really atoms or resource ids are left alone. The strings live only until the procedure
      // returns.
      std::memcpy(&a, cs, sizeof a);
      if (cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
        name = WideToAnsi(cs->lpszName);
        a.lpszName = name.c_str();
      }
      if (cs->lpszClass && !IS_INTRESOURCE(cs->lpszClass)) {
        cls = WideToAnsi(cs->lpszClass);
        a.lpszClass = cls.c_str();
      }
      return proc(h, Msg, Wp, reinterpret_cast<LPARAM>(&a));
    }
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_DEADCHAR:
    case WM_SYSDEADCHAR: {
      // A character of two bytes in a double-byte code page arrives as two
      // messages, the lead byte first.
      bool usedDefault = false;
      std::string a = WideToAnsi(std::u16string(1, static_cast<char16_t>(Wp)), CP_ACP, &usedDefault);
      // A character the code page lacks is delivered as a question mark instead of being dropped.
      if (usedDefault || a.empty() || a.size() > 2) return proc(h, Msg, '?', Lp);
      if (a.size() == 2) proc(h, Msg, static_cast<unsigned char>(a[0]), Lp);
      return proc(h, Msg, static_cast<unsigned char>(a.back()), Lp);
    }
    default:
      if (TextCarrierOf(h, Msg) == TTextCarrier::None) return proc(h, Msg, Wp, Lp);
      return DeliverWideToAnsi(h, Msg, Wp, Lp, [proc, h](UINT m, WPARAM w, LPARAM l) { return proc(h, m, w, l); });
  }
}
}  // namespace

LRESULT CallProc(TWnd* W, UINT Msg, WPARAM Wp, LPARAM Lp) {
  WNDPROC proc = W->Proc;
  if (!proc) return 0;
  ++dispatchDepth;
  // The destructor lowers the count after the return expression has been evaluated, on each way
  // out. W is not used after the procedure has run, as the procedure may have destroyed the
  // window.
  struct TLeave {
    ~TLeave() { --dispatchDepth; }
  } leave;
  if (W->Ansi) return CallAnsi(proc, W->Handle, Msg, Wp, Lp);
  return proc(W->Handle, Msg, Wp, Lp);
}

LRESULT Send(HWND Wnd, UINT Msg, WPARAM Wp, LPARAM Lp) { return SendMessageW(Wnd, Msg, Wp, Lp); }

LRESULT CallWindowProcW(WNDPROC Proc, HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  if (!Proc) return 0;
  ++dispatchDepth;
  LRESULT r = Proc(Wnd, Msg, W, L);
  --dispatchDepth;
  return r;
}

LRESULT SendMessageW(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  if (Wnd == HWND_BROADCAST) {
    // A copy of the list is walked, so that the table lock is not held while procedures run and
    // windows may come and go meanwhile. The individual results are dropped.
    std::vector<HWND> tops;
    {
      std::lock_guard guard(Table().Lock);
      tops = Table().TopLevels;
    }
    for (HWND h : tops) SendMessageW(h, Msg, W, L);
    return 0;
  }
  std::shared_ptr<TMessageQueue> target;
  {
    // The lookup and the copy of the queue pointer form one step under the lock, since the
    // window's own thread may be destroying it. The shared pointer then keeps the queue alive
    // after the lock is released.
    std::lock_guard guard(Table().Lock);
    TWnd* w = Find(Wnd);
    if (!w) return 0;
    target = w->Queue;
  }
  if (!target || target.get() == threadQueue.get()) {
    // Same thread: a plain call.
    TWnd* w = Find(Wnd);
    return w ? CallProc(w, Msg, W, L) : 0;
  }
  // Another thread: carry the message there and wait, answering our own
  // incoming sends meanwhile so that two threads sending to each other do
  // not lock up.
  auto m = std::make_shared<TSentMessage>();
  m->Wnd = Wnd;
  m->Msg = Msg;
  m->W = W;
  m->L = L;
  return SendToThread(target, m, true, false, -1) ? m->Result : 0;
}

// Runs Task on the thread that owns the window, using the path of sent messages. On that thread
// itself it runs at once, whatever Wait says. False means that the window does not exist or went
// away before an answer came.
bool RunOnWindowThread(HWND Wnd, std::function<LRESULT()> Task, bool Wait, LRESULT* Result) {
  std::shared_ptr<TMessageQueue> target;
  {
    std::lock_guard guard(Table().Lock);
    TWnd* w = Find(Wnd);
    if (!w) return false;
    target = w->Queue;
  }
  if (!target || target.get() == threadQueue.get()) {
    LRESULT r = Task();
    if (Result) *Result = r;
    return true;
  }
  auto m = std::make_shared<TSentMessage>();
  m->Wnd = Wnd;
  m->Msg = 0;
  m->W = 0;
  m->L = 0;
  m->Task = std::move(Task);
  if (!SendToThread(target, m, Wait, false, -1)) return false;
  if (Result) *Result = m->Result;
  return true;
}

namespace {
// A character message in the ANSI code page becomes one in UTF-16; the lead
// byte of a double-byte character waits for its trail byte (false: nothing
// to deliver yet).
thread_local BYTE pendingLead = 0;
bool AnsiCharToWide(UINT Msg, WPARAM& W) {
  if (Msg != WM_CHAR && Msg != WM_SYSCHAR && Msg != WM_DEADCHAR && Msg != WM_SYSDEADCHAR) return true;
  if (W > 0xFF) return true;  // already a wide character
  BYTE b = static_cast<BYTE>(W);
  char bytes[2];
  int n = 0;
  // In code page 932, for example, byte 0x82 is a lead byte: it is stored and false is returned.
  // The next call, with 0xA0, joins both to 0x82 0xA0 and yields U+3042. The stored byte is one
  // per thread, shared by SendMessageA, PostMessageA and CallWindowProcA.
  if (pendingLead) {
    bytes[n++] = static_cast<char>(pendingLead);
    pendingLead = 0;
  } else if (IsDBCSLeadByteEx(GetACP(), b)) {
    pendingLead = b;
    return false;
  }
  bytes[n++] = static_cast<char>(b);
  std::u16string w = AnsiToWide(std::string_view(bytes, static_cast<std::size_t>(n)));
  W = w.empty() ? u'?' : w[0];
  return true;
}
}  // namespace

LRESULT SendMessageA(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  switch (Msg) {
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_DEADCHAR:
    case WM_SYSDEADCHAR:
      if (!AnsiCharToWide(Msg, W)) return 0;
      return SendMessageW(Wnd, Msg, W, L);
    default:
      if (TextCarrierOf(Wnd, Msg) == TTextCarrier::None) return SendMessageW(Wnd, Msg, W, L);
      return DeliverAnsiToWide(Wnd, Msg, W, L, [Wnd](UINT m, WPARAM w, LPARAM l) { return SendMessageW(Wnd, m, w, l); });
  }
}

// A procedure of a system class takes UTF-16 text even when ANSI code
// (subclassing with the A calls) passes messages on to it.
LRESULT CallWindowProcA(WNDPROC Proc, HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  // A procedure that is not known to take wide text gets the arguments unchanged.
  if (!Proc || !IsWideProc(Proc)) return CallWindowProcW(Proc, Wnd, Msg, W, L);
  switch (Msg) {
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_DEADCHAR:
    case WM_SYSDEADCHAR:
      if (!AnsiCharToWide(Msg, W)) return 0;
      return CallWindowProcW(Proc, Wnd, Msg, W, L);
    case WM_NCCREATE:
    case WM_CREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCTA*>(L);
      if (!cs) return CallWindowProcW(Proc, Wnd, Msg, W, L);
      CREATESTRUCTW w;
      std::memcpy(&w, cs, sizeof w);
      std::u16string name, cls;
      if (cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
        name = AnsiToWide(cs->lpszName);
        w.lpszName = name.c_str();
      }
      if (cs->lpszClass && !IS_INTRESOURCE(cs->lpszClass)) {
        cls = AnsiToWide(cs->lpszClass);
        w.lpszClass = cls.c_str();
      }
      return CallWindowProcW(Proc, Wnd, Msg, W, reinterpret_cast<LPARAM>(&w));
    }
    default:
      if (TextCarrierOf(Wnd, Msg) == TTextCarrier::None) return CallWindowProcW(Proc, Wnd, Msg, W, L);
      return DeliverAnsiToWide(Wnd, Msg, W, L,
                               [Proc, Wnd](UINT m, WPARAM w, LPARAM l) { return CallWindowProcW(Proc, Wnd, m, w, l); });
  }
}

LRESULT SendMessageTimeoutW(HWND Wnd, UINT Msg, WPARAM W, LPARAM L, UINT Flags, UINT Timeout, DWORD_PTR* Result) {
  std::shared_ptr<TMessageQueue> target;
  {
    std::lock_guard guard(Table().Lock);
    TWnd* w = Find(Wnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    target = w->Queue;
  }
  if (!target || target.get() == threadQueue.get()) {
    // The window's own thread: a plain call, whatever the time-out.
    LRESULT r = SendMessageW(Wnd, Msg, W, L);
    if (Result) *Result = static_cast<DWORD_PTR>(r);
    return 1;
  }
  if ((Flags & SMTO_ABORTIFHUNG) && SteadyMs() - target->LastRetrieval.load() > 5000) {
    SetLastError(ERROR_TIMEOUT);
    return 0;
  }
  auto m = std::make_shared<TSentMessage>();
  m->Wnd = Wnd;
  m->Msg = Msg;
  m->W = W;
  m->L = L;
  // Timeout is unsigned and widens to a value that is never negative, so the largest one means
  // about 49.7 days and not an unlimited wait. With 0, a message the target has not yet taken is
  // withdrawn again.
  if (!SendToThread(target, m, true, Flags & SMTO_BLOCK, Timeout)) {
    SetLastError(IsWindow(Wnd) ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (Result) *Result = static_cast<DWORD_PTR>(m->Result);
  return 1;
}

BOOL InSendMessage() { return inSend > 0; }

BOOL PostMessageW(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  std::shared_ptr<TMessageQueue> target;
  // Without a window the message goes to the calling thread's own queue, and DispatchMessageW
  // later ignores it because no window is found; the loop has to handle it itself.
  if (!Wnd) {
    target = CurrentQueuePtr();
  } else if (Wnd == HWND_BROADCAST) {
    std::vector<HWND> tops;
    {
      std::lock_guard guard(Table().Lock);
      tops = Table().TopLevels;
    }
    for (HWND h : tops) PostMessageW(h, Msg, W, L);
    return TRUE;
  } else {
    std::lock_guard guard(Table().Lock);
    TWnd* w = Find(Wnd);
    if (!w) return FALSE;
    target = w->Queue;
  }
  if (!target) return FALSE;
  MSG m{Wnd, Msg, W, L, static_cast<DWORD>(HasBackend() ? LayerClockNow() : 0), {}};
  {
    std::lock_guard guard(target->Lock);
    target->Posted.push_back(m);
  }
  target->Wake();
  return TRUE;
}

BOOL PostMessageA(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  // A lead byte counts as posted although nothing is queued yet; the whole character goes out with
  // its trail byte.
  if (!AnsiCharToWide(Msg, W)) return TRUE;
  return PostMessageW(Wnd, Msg, W, L);
}

BOOL PostThreadMessageW(DWORD ThreadId, UINT Msg, WPARAM W, LPARAM L) {
  auto target = QueueOfThread(ThreadId);
  if (!target) return FALSE;
  {
    std::lock_guard guard(target->Lock);
    target->Posted.push_back(MSG{nullptr, Msg, W, L, 0, {}});
  }
  target->Wake();
  return TRUE;
}

void PostQuitMessage(int ExitCode) {
  TMessageQueue& q = CurrentQueue();
  q.QuitPosted = true;
  q.QuitCode = ExitCode;
  q.Wake();
}

// ---- retrieval ----

BOOL PeekMessageW(MSG* Msg, HWND Wnd, UINT Min, UINT Max, UINT Remove) {
  if (!Msg) return FALSE;
  return PeekInternal(Msg, Wnd, Min, Max, Remove) ? TRUE : FALSE;
}

BOOL PeekMessageA(MSG* Msg, HWND Wnd, UINT Min, UINT Max, UINT Remove) {
  return PeekMessageW(Msg, Wnd, Min, Max, Remove);
}

BOOL GetMessageW(MSG* Msg, HWND Wnd, UINT Min, UINT Max) {
  // This -1 is not zero, so a loop that only tests for zero does not end on it.
  if (!Msg) return -1;
  TMessageQueue& q = CurrentQueue();
  while (!PeekInternal(Msg, Wnd, Min, Max, PM_REMOVE)) WaitForWork(q);
  return Msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WaitMessage() {
  TMessageQueue& q = CurrentQueue();
  MSG m;
  // The message is left in place for the next retrieval. After a wait TRUE only means that the
  // thread woke, so callers must look again.
  if (PeekInternal(&m, nullptr, 0, 0, PM_NOREMOVE)) return TRUE;
  WaitForWork(q);
  return TRUE;
}

LRESULT DispatchMessageW(const MSG* Msg) {
  if (!Msg) return 0;
  if (Msg->message == WM_TIMER && Msg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(Msg->lParam);
    // Only a timer that still exists with that procedure may run it.
    TMessageQueue& q = CurrentQueue();
    // The message may have been retrieved before KillTimer or a SetTimer with another procedure,
    // and lParam would then name a procedure that is no longer wanted.
    bool known = std::any_of(q.Timers.begin(), q.Timers.end(), [&](const TTimer& t) {
      return t.Wnd == Msg->hwnd && t.Id == Msg->wParam && t.Proc == proc;
    });
    if (!known) return 0;
    ++dispatchDepth;
    proc(Msg->hwnd, WM_TIMER, Msg->wParam, GetTickCount());
    --dispatchDepth;
    return 0;
  }
  TWnd* w = Find(Msg->hwnd);
  if (!w) return 0;
  if (Msg->message == WM_PAINT) {
    bool wasPending = !w->Update.Empty() || w->InternalPaint || w->FrameNeeded;
    LRESULT r = CallProc(w, WM_PAINT, Msg->wParam, Msg->lParam);
    // A procedure that neither painted nor validated would get WM_PAINT
    // forever; the internal-paint flag at least is spent.
    if (Find(Msg->hwnd) && wasPending) w->InternalPaint = false;
    return r;
  }
  return CallProc(w, Msg->message, Msg->wParam, Msg->lParam);
}

LRESULT DispatchMessageA(const MSG* Msg) { return DispatchMessageW(Msg); }

// Current is filled by peeks that leave the message in place as well as by removals.
DWORD GetMessageTime() { return CurrentQueue().Current.time; }

DWORD GetMessagePos() {
  POINT pt = CurrentQueue().Current.pt;
  // The x coordinate goes in the low word and y in the high one: (300, 200) becomes 0x00C8012C.
  // Coordinates left of or above the origin must be read back as signed 16-bit values.
  return MAKELONG(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y));
}

LPARAM GetMessageExtraInfo() { return 0; }

DWORD GetQueueStatus(UINT Flags) {
  TMessageQueue& q = CurrentQueue();
  PumpBackend(q);
  DWORD status = 0;
  {
    std::lock_guard guard(q.Lock);
    if (!q.Posted.empty()) status |= QS_POSTMESSAGE;
    if (!q.Sent.empty()) status |= QS_SENDMESSAGE;
  }
  for (const MSG& m : q.Input) {
    if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) status |= QS_KEY;
    else if (m.message == WM_MOUSEMOVE) status |= QS_MOUSEMOVE;
    else status |= QS_MOUSEBUTTON;
  }
  if (FindPaintWindow(q.ThreadId, nullptr)) status |= QS_PAINT;
  std::uint64_t now = LayerClockNow();
  for (const auto& t : q.Timers)
    if (!t.System && t.Due <= now) status |= QS_TIMER;
  status &= Flags;
  // Both halves carry the same bits, everything pending now; what is new since the last call is
  // not tracked separately.
  return (status << 16) | status;
}

// ---- timers ----

UINT_PTR SetTimer(HWND Wnd, UINT_PTR Id, UINT Elapse, TIMERPROC Proc) {
  if (Wnd && !IsWindow(Wnd)) return 0;
  TMessageQueue& q = CurrentQueue();
  UINT interval = std::max(Elapse, USER_TIMER_MINIMUM);
  if (!Wnd) Id = nextTimerId++;
  // Setting a timer that exists restarts it with the new interval and procedure instead of adding
  // a second one. Timers without a window took a new id above, so they do not replace one another.
  for (auto& t : q.Timers)
    if (t.Wnd == Wnd && t.Id == Id && !t.System) {
      t.Interval = interval;
      t.Due = LayerClockNow() + interval;
      t.Proc = Proc;
      return Wnd ? (Id ? Id : 1) : Id;
    }
  q.Timers.push_back(TTimer{Wnd, Id, interval, LayerClockNow() + interval, Proc, false});
  return Wnd ? (Id ? Id : 1) : Id;
}

BOOL KillTimer(HWND Wnd, UINT_PTR Id) {
  TMessageQueue& q = CurrentQueue();
  // System timers are left out, so an application killing its own id 0 or 1 cannot stop the caret
  // or the hover.
  auto it = std::find_if(q.Timers.begin(), q.Timers.end(),
                         [&](const TTimer& t) { return !t.System && t.Wnd == Wnd && t.Id == Id; });
  if (it == q.Timers.end()) return FALSE;
  q.Timers.erase(it);
  // A WM_TIMER already posted for it is dropped too.
  std::lock_guard guard(q.Lock);
  q.Posted.erase(std::remove_if(q.Posted.begin(), q.Posted.end(),
                                [&](const MSG& m) { return m.message == WM_TIMER && m.hwnd == Wnd && m.wParam == Id; }),
                 q.Posted.end());
  return TRUE;
}

// Works on the calling thread's queue, so it has to run on the thread that owns the window. It
// clears more than timers: posted messages and input for the window go too, so none is retrieved
// for it later.
void KillWindowTimers(HWND Wnd) {
  TMessageQueue& q = CurrentQueue();
  q.Timers.erase(std::remove_if(q.Timers.begin(), q.Timers.end(),
                                [&](const TTimer& t) { return !t.System && t.Wnd == Wnd; }),
                 q.Timers.end());
  std::lock_guard guard(q.Lock);
  q.Posted.erase(std::remove_if(q.Posted.begin(), q.Posted.end(), [&](const MSG& m) { return m.hwnd == Wnd; }),
                 q.Posted.end());
  q.Input.erase(std::remove_if(q.Input.begin(), q.Input.end(), [&](const MSG& m) { return m.hwnd == Wnd; }),
                q.Input.end());
}

// The window manager's own timers: the caret's blink (Caret.cpp, id 0) and
// the mouse hover (Input.cpp, id 1).
void SetSystemTimer(UINT Interval, bool On, UINT_PTR Id) {
  TMessageQueue& q = CurrentQueue();
  // Removing first keeps at most one system timer per id and makes a repeated call restart the
  // interval. With On false this removal is all that happens.
  q.Timers.erase(std::remove_if(q.Timers.begin(), q.Timers.end(),
                                [Id](const TTimer& t) { return t.System && t.Id == Id; }),
                 q.Timers.end());
  if (On) q.Timers.push_back(TTimer{nullptr, Id, Interval, LayerClockNow() + Interval, nullptr, true});
}
void SetSystemTimer(UINT Interval, bool On) { SetSystemTimer(Interval, On, 0); }
