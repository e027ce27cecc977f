// Keyboard layouts from xkbcommon keymaps: which key types a character and
// what a key types, for the layouts the user set up.
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <map>
#include <memory>
#include <mutex>

#include "platform/nls/CodePages.h"
#include "platform/nls/Lcid.h"
#include "platform/window/Keyboard.h"
#include "platform/window/WindowManager.h"

namespace {

// Name is the layout name without its variant; LayoutLanguage compares it exactly.
struct TLayoutEntry {
  const char* Name;
  LANGID Language;
};

constexpr TLayoutEntry layoutLanguages[] = {
    {"us", 0x0409}, {"gb", 0x0809}, {"de", 0x0407}, {"ch", 0x0807}, {"at", 0x0C07}, {"fr", 0x040C},
    {"be", 0x080C}, {"ca", 0x0C0C}, {"es", 0x0C0A}, {"latam", 0x080A}, {"it", 0x0410}, {"pt", 0x0816},
    {"br", 0x0416}, {"nl", 0x0413}, {"dk", 0x0406}, {"no", 0x0414}, {"se", 0x041D}, {"fi", 0x040B},
    {"is", 0x040F}, {"ie", 0x1809}, {"pl", 0x0415}, {"cz", 0x0405}, {"sk", 0x041B}, {"hu", 0x040E},
    {"si", 0x0424}, {"hr", 0x041A}, {"ro", 0x0418}, {"bg", 0x0402}, {"ru", 0x0419}, {"ua", 0x0422},
    {"by", 0x0423}, {"rs", 0x0C1A}, {"gr", 0x0408}, {"tr", 0x041F}, {"il", 0x040D}, {"ara", 0x0401},
    {"ee", 0x0425}, {"lv", 0x0426}, {"lt", 0x0427}, {"th", 0x041E}, {"vn", 0x042A}, {"jp", 0x0411},
    {"kr", 0x0412}, {"cn", 0x0804}, {"tw", 0x0404},
};

// Holds one reference to Keymap, which Loaded or the TLayouts destructor gives back. The struct
// does not release it itself, so dropping an entry from List must be paired with an unref.
struct TLayout {
  std::string Name;
  LANGID Language = 0;
  xkb_keymap* Keymap = nullptr;
};

// Active is an index into List and means something only while List is not empty. Us is kept apart
// from List because VkOfKey needs the US positions even when the user has no US layout.
struct TLayouts {
  xkb_context* Context = nullptr;
  std::vector<std::unique_ptr<TLayout>> List;
  xkb_keymap* Us = nullptr;
  std::size_t Active = 0;
  bool Loaded = false;
  ~TLayouts() {
    for (auto& layout : List) xkb_keymap_unref(layout->Keymap);
    if (Us) xkb_keymap_unref(Us);
    if (Context) xkb_context_unref(Context);
  }
};

// Loaded, FindLayout and VkOfKey do not lock; their callers hold this lock, because any of them
// may rebuild the list and free the keymaps in it.
std::recursive_mutex layoutLock;
TLayouts& Layouts() {
  static TLayouts layouts;
  return layouts;
}

// Splits a name such as "de(nodeadkeys)" into layout "de" and variant "nodeadkeys"; without a
// closing bracket the rest of the string is the variant. The caller owns the returned keymap,
// which is null when the layout cannot be compiled.
xkb_keymap* Compile(xkb_context* ctx, const std::string& layout) {
  std::string name = layout, variant;
  if (auto open = name.find('('); open != std::string::npos) {
    auto close = name.find(')', open);
    variant = name.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    name = name.substr(0, open);
  }
  xkb_rule_names names{nullptr, nullptr, name.c_str(), variant.empty() ? nullptr : variant.c_str(), nullptr};
  return xkb_keymap_new_from_names(ctx, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
}

// Compared only by address, to notice that the back end has changed since the last load.
TBackend* loadedFor = nullptr;

// Loads the layouts on first use and again after a change of back end. Layout pointers obtained
// earlier do not survive such a reload.
TLayouts& Loaded() {
  TLayouts& l = Layouts();
  TBackend* backend = HasBackend() ? &CurrentBackend() : nullptr;
  if (l.Loaded && loadedFor == backend) return l;
  // A new back end may bring other layouts.
  for (auto& layout : l.List) xkb_keymap_unref(layout->Keymap);
  l.List.clear();
  if (l.Us) xkb_keymap_unref(l.Us);
  l.Us = nullptr;
  if (l.Context) xkb_context_unref(l.Context);
  l.Context = nullptr;
  l.Active = 0;
  // Set before the work is done, so a failed load is not tried again on each call; the list simply
  // stays empty until the back end changes.
  l.Loaded = true;
  loadedFor = backend;
  // With this flag xkbcommon ignores its environment variables for default names, so the result
  // depends on the names passed to Compile and the library's built-in defaults.
  l.Context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  if (!l.Context) return l;
  l.Us = Compile(l.Context, "us");
  std::vector<std::string> names = HasBackend() ? CurrentBackend().KeyboardLayoutNames() : std::vector<std::string>{"us"};
  for (const auto& n : names) {
    auto layout = std::make_unique<TLayout>();
    layout->Name = n;
    // The variant is cut off before the lookup: "ch(fr)" is looked up as "ch" and gives 0x0807. An
    // unknown name becomes 0x0409, so a loaded layout always has a language to build its handle
    // from.
    layout->Language = LayoutLanguage(n.substr(0, n.find('(')));
    if (!layout->Language) layout->Language = 0x0409;
    layout->Keymap = Compile(l.Context, n);
    // A layout that does not compile is left out, so positions in List need not match positions in
    // names.
    if (!layout->Keymap) continue;
    l.List.push_back(std::move(layout));
  }
  return l;
}

// The language stands in both halves of the handle: German, 0x0407, gives 0x04070407. FindLayout
// reads only the low half back.
HKL HandleOf(const TLayout& layout) {
  return reinterpret_cast<HKL>(static_cast<std::uintptr_t>(MAKELONG(layout.Language, layout.Language)));
}

// A null handle means the active layout. Otherwise the first layout with the handle's language is
// taken, and null is returned when there is none.
TLayout* FindLayout(HKL hkl) {
  TLayouts& l = Loaded();
  if (l.List.empty()) return nullptr;
  if (!hkl) return l.List[l.Active].get();
  auto v = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(hkl));
  for (auto& layout : l.List)
    if (layout->Language == LOWORD(v)) return layout.get();
  return nullptr;
}

// Looks only at the key's first group and takes the first symbol of the level. A key without that
// level gives XKB_KEY_NoSymbol, so callers may ask for levels that do not exist.
xkb_keysym_t SymAt(xkb_keymap* km, xkb_keycode_t kc, xkb_level_index_t level) {
  const xkb_keysym_t* syms = nullptr;
  int n = xkb_keymap_key_get_syms_by_level(km, kc, 0, level, &syms);
  return n > 0 ? syms[0] : XKB_KEY_NoSymbol;
}

// The virtual key of a key: from its own label when that names one (Latin
// layouts), else from the position it has on the US layout.
int VkOfKey(const TLayout& layout, xkb_keycode_t kc) {
  // On a Russian layout the key labelled with a Cyrillic letter has no virtual key of its own, so
  // the same key code is looked up on the US keymap: the key in the Q position gives 'Q'.
  int vk = VirtualKeyFromKeysym(SymAt(layout.Keymap, kc, 0));
  if (!vk && Loaded().Us) vk = VirtualKeyFromKeysym(SymAt(Loaded().Us, kc, 0));
  return vk;
}

}  // namespace

LANGID LayoutLanguage(const std::string& XkbLayout) {
  for (const auto& e : layoutLanguages)
    if (XkbLayout == e.Name) return e.Language;
  return 0;
}

HKL GetKeyboardLayout(DWORD) {
  std::lock_guard guard(layoutLock);
  TLayout* l = FindLayout(nullptr);
  // With no layout loaded, callers still get a usable US English handle.
  return l ? HandleOf(*l) : reinterpret_cast<HKL>(std::uintptr_t{0x04090409});
}

int GetKeyboardLayoutList(int Count, HKL* List) {
  std::lock_guard guard(layoutLock);
  TLayouts& l = Loaded();
  int n = static_cast<int>(l.List.size());
  // A call without a buffer, or with no room in it, only asks how many layouts there are.
  if (Count <= 0 || !List) return n;
  int written = std::min(Count, n);
  for (int i = 0; i < written; ++i) List[i] = HandleOf(*l.List[static_cast<std::size_t>(i)]);
  return written;
}

HKL ActivateKeyboardLayout(HKL Layout, UINT) {
  std::lock_guard guard(layoutLock);
  TLayouts& l = Loaded();
  if (l.List.empty()) return nullptr;
  HKL previous = HandleOf(*l.List[l.Active]);
  if (Layout == HKL_NEXT) {
    l.Active = (l.Active + 1) % l.List.size();
  } else if (Layout == HKL_PREV) {
    // Adding the size before subtracting keeps the unsigned index from wrapping below zero: from 0
    // of 3 it gives 2.
    l.Active = (l.Active + l.List.size() - 1) % l.List.size();
  } else {
    TLayout* target = FindLayout(Layout);
    // An unknown handle changes nothing and returns null, so null here means failure and not a
    // previous layout.
    if (!target) return nullptr;
    for (std::size_t i = 0; i < l.List.size(); ++i)
      if (l.List[i].get() == target) l.Active = i;
  }
  return previous;
}

SHORT VkKeyScanExW(WCHAR Char, HKL Layout) {
  std::lock_guard guard(layoutLock);
  TLayout* layout = FindLayout(Layout);
  if (!layout) return -1;
  // Control characters come from Ctrl with a letter, as on Windows.
  if (Char >= 1 && Char <= 26 && Char != 8 && Char != 9 && Char != 13) return static_cast<SHORT>(0x200 | ('A' + Char - 1));
  switch (Char) {
    case 8: return VK_BACK;
    case 9: return VK_TAB;
    case 13: return VK_RETURN;
    case 27: return VK_ESCAPE;
    case 32: return VK_SPACE;
    default: break;
  }
  // Indexed by keymap level: plain, Shift, AltGr, Shift with AltGr. The high byte has 1 for Shift,
  // 2 for Ctrl and 4 for Alt, and AltGr counts as Ctrl with Alt. On a German layout '@' is on
  // level 2 of the Q key, which gives 0x600 | 0x51 = 0x651.
  static const SHORT levelShift[4] = {0, 0x100, 0x600, 0x700};
  xkb_keymap* km = layout->Keymap;
  // Levels form the outer loop, so the answer is the one with the fewest modifiers over all keys,
  // not the first key that happens to carry the character.
  for (xkb_level_index_t level = 0; level < 4; ++level)
    for (xkb_keycode_t kc = xkb_keymap_min_keycode(km); kc <= xkb_keymap_max_keycode(km); ++kc) {
      if (level >= xkb_keymap_num_levels_for_key(km, kc, 0)) continue;
      xkb_keysym_t sym = SymAt(km, kc, level);
      if (sym == XKB_KEY_NoSymbol || xkb_keysym_to_utf32(sym) != Char) continue;
      if (sym >= XKB_KEY_KP_Space && sym <= XKB_KEY_KP_9) continue;  // the main keys first
      int vk = VkOfKey(*layout, kc);
      // A key without a virtual key does not end the search; another key may type the same
      // character.
      if (vk) return static_cast<SHORT>(levelShift[level] | vk);
    }
  return -1;
}

SHORT VkKeyScanExA(char Char, HKL Layout) {
  TLayout* layout;
  {
    std::lock_guard guard(layoutLock);
    layout = FindLayout(Layout);
  }
  UINT cp = layout ? LcidAnsiCodePage(layout->Language) : CP_ACP;
  std::u16string w = AnsiToWide(std::string(1, Char), cp);
  // A byte that does not convert to exactly one UTF-16 unit in the layout's code page has no
  // answer, hence -1.
  return w.size() == 1 ? VkKeyScanExW(w[0], Layout) : -1;
}

SHORT VkKeyScanW(WCHAR Char) { return VkKeyScanExW(Char, nullptr); }

// Finds the first key of the layout with this virtual key and reads the symbol its modifiers
// select. Returns the number of units written, 0 for no character and -1 for a dead key. Unlike
// TKeyTranslator it remembers no dead key between calls.
int ToUnicodeEx(UINT VirtKey, UINT, const BYTE* KeyState, WCHAR* Buffer, int Size, UINT, HKL Layout) {
  std::lock_guard guard(layoutLock);
  TLayout* layout = FindLayout(Layout);
  if (!layout || !Buffer || Size <= 0) return 0;
  BYTE none[256] = {};
  const BYTE* ks = KeyState ? KeyState : none;
  bool shift = ks[VK_SHIFT] & 0x80, ctrl = ks[VK_CONTROL] & 0x80, alt = ks[VK_MENU] & 0x80;
  bool caps = ks[VK_CAPITAL] & 0x01;
  xkb_keymap* km = layout->Keymap;
  for (xkb_keycode_t kc = xkb_keymap_min_keycode(km); kc <= xkb_keymap_max_keycode(km); ++kc) {
    if (VkOfKey(*layout, kc) != static_cast<int>(VirtKey)) continue;
    xkb_keysym_t base = SymAt(km, kc, 0);
    if (base >= XKB_KEY_KP_Space && base <= XKB_KEY_KP_Equal) continue;
    // Caps Lock affects only keys whose symbol has separate upper and lower forms, so digits and
    // punctuation ignore it.
    bool letter = xkb_keysym_to_upper(base) != xkb_keysym_to_lower(base);
    // Shift and Caps Lock cancel out on a letter: with both, A is read at level 0 and gives 'a'.
    // Ctrl with Alt adds 2, so Shift with AltGr reads level 3.
    xkb_level_index_t level = ((shift != (caps && letter)) ? 1 : 0) + ((ctrl && alt) ? 2 : 0);
    xkb_keysym_t sym = SymAt(km, kc, level);
    // A key with nothing on its AltGr level falls back to what it types without AltGr, keeping the
    // Shift part of the level.
    if (sym == XKB_KEY_NoSymbol) sym = SymAt(km, kc, level & 1);
    if (WCHAR dead = DeadKeySpacingChar(sym)) {
      Buffer[0] = dead;
      return -1;
    }
    char32_t c = xkb_keysym_to_utf32(sym);
    // xkbcommon gives 0x7F for Delete, but the key types no character in a key message.
    if (sym == XKB_KEY_Delete || sym == XKB_KEY_KP_Delete) c = 0;
    if (ctrl && !alt) {
      if (c >= U'a' && c <= U'z') c = c - U'a' + 1;
      else if (c >= U'A' && c <= U'Z') c = c - U'A' + 1;
      else if (c != 0x1B && c != 0x0D && c != 0x08) c = 0;
    }
    if (!c) return 0;
    if (c >= 0x10000) {
      // A surrogate pair is written whole or not at all.
      if (Size < 2) return 0;
      c -= 0x10000;
      Buffer[0] = static_cast<WCHAR>(0xD800 + (c >> 10));
      Buffer[1] = static_cast<WCHAR>(0xDC00 + (c & 0x3FF));
      return 2;
    }
    Buffer[0] = static_cast<WCHAR>(c);
    return 1;
  }
  return 0;
}

int ToAsciiEx(UINT VirtKey, UINT ScanCode, const BYTE* KeyState, WORD* Char, UINT Flags, HKL Layout) {
  if (!Char) return 0;
  WCHAR buf[2];
  int n = ToUnicodeEx(VirtKey, ScanCode, KeyState, buf, 2, Flags, Layout);
  if (n == 0) return 0;
  TLayout* layout;
  {
    std::lock_guard guard(layoutLock);
    layout = FindLayout(Layout);
  }
  UINT cp = layout ? LcidAnsiCodePage(layout->Language) : CP_ACP;
  bool usedDefault = false;
  // For a dead key, n is -1 and the buffer holds one unit, the spacing accent. usedDefault reports
  // that the code page lacks the character; the call then returns 0 rather than passing on a
  // substitute.
  std::string a = WideToAnsi(std::u16string(buf, n < 0 ? 1 : static_cast<std::size_t>(n)), cp, &usedDefault);
  if (a.empty() || usedDefault) return 0;
  Char[0] = static_cast<BYTE>(a[0]);
  return n < 0 ? -1 : 1;
}

BOOL MessageBeep(UINT) {
  if (HasBackend()) CurrentBackend().Beep();
  return TRUE;
}
