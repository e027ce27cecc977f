// Conversion of text-carrying messages between ANSI and wide sides.
#include "platform/controls/TextMessages.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>

#include "platform/controls/Controls.h"
#include "platform/nls/CodePages.h"

namespace {

// Carries text messages between callers and receivers that disagree on ANSI or wide text. Both
// delivery functions classify the message with TextCarrierOf, then either convert the caller's
// string before delivery, or fetch the receiver's whole text through FetchWide or FetchAnsi and
// convert it into the caller's buffer or a length. The receiver is reached through the Deliver
// callback alone. A separate set, guarded by a mutex, remembers which window procedures take wide
// text.
bool ListHasStrings(HWND Wnd) {
  const DWORD style = static_cast<DWORD>(GetWindowLongW(Wnd, GWL_STYLE));
  return (style & LBS_HASSTRINGS) || !(style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE));
}

bool ComboHasStrings(HWND Wnd) {
  // A false answer matters for memory access: lParam of an add or find message is then a plain
  // value, and converting it would read through it as a pointer.
  const DWORD style = static_cast<DWORD>(GetWindowLongW(Wnd, GWL_STYLE));
  return (style & CBS_HASSTRINGS) || !(style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE));
}

// The length answered for an item or text (a negative answer is an error).
std::size_t Count(LRESULT r) { return r > 0 ? static_cast<std::size_t>(r) : 0; }

// The companion message that measures what an output message fills.
UINT LengthMessageOf(UINT Msg) {
  switch (Msg) {
    case LB_GETTEXT: return LB_GETTEXTLEN;
    case CB_GETLBTEXT: return CB_GETLBTEXTLEN;
    // Length messages map to themselves, so a fetch can start from either the length or the output
    // message of a pair.
    case LB_GETTEXTLEN: return LB_GETTEXTLEN;
    case CB_GETLBTEXTLEN: return CB_GETLBTEXTLEN;
    default: return WM_GETTEXTLENGTH;
  }
}

UINT OutputMessageOf(UINT Msg) {
  switch (Msg) {
    case LB_GETTEXTLEN: return LB_GETTEXT;
    case CB_GETLBTEXTLEN: return CB_GETLBTEXT;
    case LB_GETTEXT: return LB_GETTEXT;
    case CB_GETLBTEXT: return CB_GETLBTEXT;
    default: return WM_GETTEXT;
  }
}

// The whole text a wide receiver holds for a text or item message; false
// when it answers an error.
bool FetchWide(UINT Msg, WPARAM W, const TDeliver& Deliver, std::u16string& Out, LRESULT& Error) {
  // For WM_GETTEXT wParam is a buffer size, not an item index, so the length query below gets 0
  // instead.
  const bool item = Msg != WM_GETTEXT && Msg != WM_GETTEXTLENGTH;
  LRESULT len = Deliver(LengthMessageOf(Msg), item ? W : 0, 0);
  if (len < 0) {
    Error = len;
    return false;
  }
  // Item messages carry no buffer size, so the buffer must hold the full answered length plus the
  // terminator the receiver writes.
  std::u16string buf(Count(len) + 1, u'\0');
  LRESULT got = item ? Deliver(OutputMessageOf(Msg), W, reinterpret_cast<LPARAM>(buf.data()))
                     : Deliver(WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()));
  if (got < 0) {
    Error = got;
    return false;
  }
  // The text ends at the first zero or at the answered count, whichever comes first: an answer of
  // 10 with "abc" in the buffer gives 3 characters.
  buf.resize(std::min(Count(got), std::char_traits<char16_t>::length(buf.c_str())));
  Out = std::move(buf);
  return true;
}

// The byte twin of FetchWide: lengths and buffer sizes count ANSI bytes here. On failure Out is
// left alone and the receiver's negative answer goes into Error, to be returned unchanged.
bool FetchAnsi(UINT Msg, WPARAM W, const TDeliver& Deliver, std::string& Out, LRESULT& Error) {
  const bool item = Msg != WM_GETTEXT && Msg != WM_GETTEXTLENGTH;
  LRESULT len = Deliver(LengthMessageOf(Msg), item ? W : 0, 0);
  if (len < 0) {
    Error = len;
    return false;
  }
  std::string buf(Count(len) + 1, '\0');
  LRESULT got = item ? Deliver(OutputMessageOf(Msg), W, reinterpret_cast<LPARAM>(buf.data()))
                     : Deliver(WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()));
  if (got < 0) {
    Error = got;
    return false;
  }
  buf.resize(std::min(Count(got), std::strlen(buf.c_str())));
  Out = std::move(buf);
  return true;
}

std::mutex wideProcsLock;
// The set is built on first use, so marking a procedure during static initialisation elsewhere
// finds it ready. Callers hold wideProcsLock while using the reference.
std::unordered_set<WNDPROC>& WideProcs() {
  static std::unordered_set<WNDPROC> procs;
  return procs;
}

}  // namespace

TTextCarrier TextCarrierOf(HWND Wnd, UINT Msg) {
  switch (Msg) {
    case WM_SETTEXT:
    case EM_REPLACESEL: return TTextCarrier::StringIn;
    case WM_GETTEXT: return TTextCarrier::TextOut;
    case WM_GETTEXTLENGTH: return TTextCarrier::TextLength;
    case EM_GETLINE: return TTextCarrier::LineOut;
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_SELECTSTRING:
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
      return ListHasStrings(Wnd) ? TTextCarrier::StringIn : TTextCarrier::None;
    // No style check here: lParam is a path or file name even when the items themselves are not
    // strings.
    case LB_DIR:
    case LB_ADDFILE: return TTextCarrier::StringIn;
    case LB_GETTEXT: return ListHasStrings(Wnd) ? TTextCarrier::ItemOut : TTextCarrier::None;
    case LB_GETTEXTLEN: return ListHasStrings(Wnd) ? TTextCarrier::ItemLength : TTextCarrier::None;
    case CB_ADDSTRING:
    case CB_INSERTSTRING:
    case CB_SELECTSTRING:
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
      return ComboHasStrings(Wnd) ? TTextCarrier::StringIn : TTextCarrier::None;
    case CB_DIR: return TTextCarrier::StringIn;
    case CB_GETLBTEXT: return ComboHasStrings(Wnd) ? TTextCarrier::ItemOut : TTextCarrier::None;
    case CB_GETLBTEXTLEN: return ComboHasStrings(Wnd) ? TTextCarrier::ItemLength : TTextCarrier::None;
    default: return TTextCarrier::None;
  }
}

LRESULT DeliverAnsiToWide(HWND Wnd, UINT Msg, WPARAM W, LPARAM L, const TDeliver& Deliver) {
  switch (TextCarrierOf(Wnd, Msg)) {
    case TTextCarrier::None: return Deliver(Msg, W, L);
    case TTextCarrier::StringIn: {
      // A null string is passed on as it is, since the conversion would read through it.
      if (!L) return Deliver(Msg, W, L);
      // The converted copy lives until Deliver returns, so the receiver can use the pointer only
      // during the call.
      std::u16string w = AnsiToWide(reinterpret_cast<const char*>(L));
      return Deliver(Msg, W, reinterpret_cast<LPARAM>(w.c_str()));
    }
    case TTextCarrier::TextOut:
    case TTextCarrier::ItemOut: {
      auto* out = reinterpret_cast<char*>(L);
      const bool item = Msg != WM_GETTEXT;
      // WM_GETTEXT without room for a terminator answers 0 here, which also keeps W - 1 below from
      // wrapping round. An item message with no buffer is left to the receiver.
      if (!out || (!item && W == 0)) return item ? Deliver(Msg, W, L) : 0;
      std::u16string text;
      LRESULT error = 0;
      if (!FetchWide(Msg, W, Deliver, text, error)) return error;
      std::string a = WideToAnsi(text);
      // An item buffer was sized by the length the caller asked for, which
      // is this conversion's length; WM_GETTEXT says its size.
      std::size_t n = item ? a.size() : std::min<std::size_t>(a.size(), W - 1);
      // With W = 5 and 8 converted bytes, n is 4 and the terminator goes into out[4].
      std::memcpy(out, a.data(), n);
      out[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case TTextCarrier::TextLength:
    case TTextCarrier::ItemLength: {
      std::u16string text;
      LRESULT error = 0;
      // The whole text is fetched because a wide length does not give the byte count: two
      // characters of two bytes each must answer 4.
      if (!FetchWide(Msg, W, Deliver, text, error)) return error;
      return static_cast<LRESULT>(WideToAnsi(text).size());
    }
    case TTextCarrier::LineOut: {
      auto* out = reinterpret_cast<char*>(L);
      if (!out) return 0;
      WORD size = 0;
      std::memcpy(&size, out, sizeof size);
      if (size == 0) return 0;
      std::u16string buf(std::max<std::size_t>(size, 1), u'\0');
      // One WORD fills exactly the first UTF-16 unit, where the receiver looks for the capacity.
      // The buffer has as many units as the caller has bytes.
      std::memcpy(buf.data(), &size, sizeof size);
      LRESULT got = Deliver(Msg, W, reinterpret_cast<LPARAM>(buf.data()));
      std::string a = WideToAnsi(std::u16string_view(buf.data(), std::min<std::size_t>(Count(got), buf.size())));
      // The line is cut to the caller's bytes and gets no terminator: 6 converted bytes with size
      // 4 copy 4.
      std::size_t n = std::min<std::size_t>(a.size(), size);
      std::memcpy(out, a.data(), n);
      return static_cast<LRESULT>(n);
    }
  }
  return Deliver(Msg, W, L);
}

LRESULT DeliverWideToAnsi(HWND Wnd, UINT Msg, WPARAM W, LPARAM L, const TDeliver& Deliver) {
  switch (TextCarrierOf(Wnd, Msg)) {
    case TTextCarrier::None: return Deliver(Msg, W, L);
    case TTextCarrier::StringIn: {
      if (!L) return Deliver(Msg, W, L);
      std::string a = WideToAnsi(reinterpret_cast<const WCHAR*>(L));
      return Deliver(Msg, W, reinterpret_cast<LPARAM>(a.c_str()));
    }
    case TTextCarrier::TextOut:
    case TTextCarrier::ItemOut: {
      auto* out = reinterpret_cast<WCHAR*>(L);
      const bool item = Msg != WM_GETTEXT;
      if (!out || (!item && W == 0)) return item ? Deliver(Msg, W, L) : 0;
      std::string text;
      LRESULT error = 0;
      if (!FetchAnsi(Msg, W, Deliver, text, error)) return error;
      std::u16string w = AnsiToWide(text);
      // W and n count UTF-16 units here, so W = 5 leaves room for 4 units and the terminator.
      std::size_t n = item ? w.size() : std::min<std::size_t>(w.size(), W - 1);
      std::copy(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(n), out);
      out[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case TTextCarrier::TextLength:
    case TTextCarrier::ItemLength: {
      std::string text;
      LRESULT error = 0;
      if (!FetchAnsi(Msg, W, Deliver, text, error)) return error;
      return static_cast<LRESULT>(AnsiToWide(text).size());
    }
    case TTextCarrier::LineOut: {
      auto* out = reinterpret_cast<WCHAR*>(L);
      if (!out) return 0;
      WORD size = 0;
      std::memcpy(&size, out, sizeof size);
      if (size == 0) return 0;
      // Two bytes a character at most in the code pages the layer knows.
      std::string buf(std::max<std::size_t>(std::min<std::size_t>(2u * size, 0xFFFF), 2), '\0');
      // The capacity told to the receiver is in bytes and must fit a WORD: size 10 gives 20, while
      // size 40000 would give 80000 and is held at 65535.
      const WORD bytes = static_cast<WORD>(buf.size());
      std::memcpy(buf.data(), &bytes, sizeof bytes);
      LRESULT got = Deliver(Msg, W, reinterpret_cast<LPARAM>(buf.data()));
      std::u16string w = AnsiToWide(std::string_view(buf.data(), std::min<std::size_t>(Count(got), buf.size())));
      std::size_t n = std::min<std::size_t>(w.size(), size);
      std::copy(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(n), out);
      return static_cast<LRESULT>(n);
    }
  }
  return Deliver(Msg, W, L);
}

void MarkProcWide(WNDPROC Proc) {
  std::lock_guard guard(wideProcsLock);
  // Marking the same procedure again changes nothing, and marks stay for the life of the process.
  WideProcs().insert(Proc);
}

bool IsWideProc(WNDPROC Proc) {
  std::lock_guard guard(wideProcsLock);
  return WideProcs().count(Proc) > 0;
}
