#pragma once
// Document languages and keyboard layouts.
//
// TLangManager knows the names of all languages and the languages the user
// chose recently; TLayoutManager the installed keyboard layouts and how a
// character typed on one layout is typed on another. Main thread only.
//
// A language id is 16 bits: the primary language in bits 0-9 and the
// sublanguage in bits 10-15. LangNotSet and LangNone both mean "no language".
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/containers/List.h"
#include "core/containers/Object.h"
#include "core/containers/StringList.h"
#include "platform/keyboard/Keyboard.h"
#include "platform/window/WinGeometry.h"

class TBitmap;
class TCanvas;

constexpr std::int32_t LangNotSet = static_cast<std::int32_t>(0x80000000u);
constexpr std::int32_t LangNone = 1024;
// Length of the list of recent languages.
constexpr std::int32_t LangHistoryLength = 8;

// One entry of a per-language table (AutoCorrect keeps such tables).
struct TLangEntry {
  std::int32_t Lang = 0;
  std::int32_t Count = 0;
};

// Reading and writing integers of the "LangHistory" settings section: a read
// passes the value name, the minimum, the default and the maximum, and gets
// the default for an absent value and a stored value clamped to the bounds.
using TLangHistoryRead =
    std::function<std::int32_t(const std::string& Name, std::int32_t Min, std::int32_t Default, std::int32_t Max)>;
using TLangHistoryWrite = std::function<void(const std::string& Name, std::int32_t Value)>;

class TLangManager : public TObject {
 public:
  TLangManager() = default;
  TLangManager(const TLangManager&) = delete;
  TLangManager& operator=(const TLangManager&) = delete;

  // (language name, language id as object), sorted by name.
  TStringList Languages;
  // Language ids, most recent first, at most LangHistoryLength.
  TList History;

  // Fills Languages with every language the system names.
  void LoadLanguages();
  // Reads the history from the "LangHistory" section through Read. Without a
  // stored count the history is the user's default language and then the
  // languages of the spellcheckers (CheckerLanguages, asked only then), each
  // put in front.
  void LoadHistory(const TLangHistoryRead& Read, const std::function<std::vector<std::int32_t>()>& CheckerLanguages);
  // Writes the history through Write: item n under "A" + n, from the last item
  // to the first, then "Count".
  void SaveHistory(const TLangHistoryWrite& Write) const;

  // "<none>" for LangNotSet and LangNone, the language's name, or
  // "<Another language (ID: %d)>" for an id without a name.
  void GetLanguageName(std::int32_t Lang, std::string& Name) const;
  std::string GetLanguageName(std::int32_t Lang) const;
  // Draws the list item of Lang into Rect of Canvas: Rect filled with the
  // brush; the spellchecker glyph 3 pixels from the left when a spellchecker
  // serves Lang; the name after the glyph's column, both centred vertically;
  // with Separator, two lines in the font colour on the rows Rect.bottom - 3
  // and Rect.bottom - 1, under the last of the recent languages.
  void DrawLanguageItem(std::int32_t Lang, TCanvas* Canvas, bool Separator, const RECT& Rect) const;
  // Moves Lang to the front of History and cuts it to LangHistoryLength.
  void AddToHistory(std::int32_t Lang);
  std::int32_t HistoryItem(std::int32_t Index) const { return static_cast<std::int32_t>(History.GetInt(Index)); }

  // Index of the first of the entries 0..LastIndex of Table with that language
  // and a positive count; -1 when none.
  static std::int32_t FindLangEntry(const TLangEntry* Table, std::int32_t LastIndex, std::int32_t Lang);
};

// The value name of history item Index ("A" for the most recent).
std::string LangHistoryValueName(std::int32_t Index);

// How GetLangManager reads the history on its first call: the settings code
// sets the reader and the spellcheck code the languages of its checkers.
// Without a reader the history starts as if nothing were stored.
struct TLangHistorySource {
  TLangHistoryRead Read;
  std::function<std::vector<std::int32_t>()> CheckerLanguages;
};
void SetLangHistorySource(TLangHistorySource Source);
const TLangHistorySource& LangHistorySource();
// Sets only the spellcheckers' languages of the source (the settings code
// sets the reader).
void SetLangCheckerLanguages(std::function<std::vector<std::int32_t>()> CheckerLanguages);

// What drawing a language item asks of the layers above: Bitmap becomes
// glyph Index of the program's shared glyph strip on Colour (the resource
// code installs it; without it no glyph is drawn).
struct TLangServices {
  void (*DrawSharedGlyph)(int Index, TBitmap& Bitmap, std::int32_t Colour) = nullptr;
};
TLangServices& LangServices();
// The shared glyph that marks a language with a spellchecker.
constexpr int SpellcheckerGlyph = 13;

// The language manager of the run, created and loaded on the first call.
TLangManager* GetLangManager();
// Frees it (at shutdown; the next call of GetLangManager makes a new one).
void FreeLangManager();

// The user's default language (from the process locale; 1033 when unknown).
std::int32_t UserDefaultLanguage();
// The system's name of a language in 8-bit text; empty when it has none.
std::string SystemLanguageName(std::int32_t Lang);

// ---- keyboard layouts -------------------------------------------------------------

class TLayout : public TObject {
 public:
  explicit TLayout(HKL Handle);

  // The layout handle; its low word is the layout's language id.
  HKL Handle = nullptr;
  std::string LanguageName;
  // For each 8-bit character: the key (low byte) and shift state (high byte:
  // bit 0 Shift, bit 1 Ctrl, bit 2 Alt) that types it; -1 when none.
  std::int16_t VkKeys[256] = {};
  // Character set of the layout's language.
  std::int32_t Charset = 0;

  std::int32_t Language() const { return LanguageOfLayout(Handle); }
};

class TLayoutManager : public TObject {
 public:
  TLayoutManager() = default;
  ~TLayoutManager() override;
  TLayoutManager(const TLayoutManager&) = delete;
  TLayoutManager& operator=(const TLayoutManager&) = delete;

  TList Layouts;  // of TLayout, owned
  std::int32_t ActiveIndex = 0;

  TLayout* GetLayout(std::int32_t Index) const { return Layouts.Get<TLayout>(Index); }
  // Reads the installed layouts afresh; ActiveIndex becomes the index of the
  // active layout (the last entry with its handle).
  void LoadLayouts();
  // Index of the last layout of that language; ActiveIndex when none.
  std::int32_t IndexOfLanguage(std::int32_t Lang) const;
  // The character that the key typing Char on FromLayout types on ToLayout
  // (Shift kept, Ctrl and Alt dropped); Char when FromLayout cannot type it
  // or the key types nothing on ToLayout. A dead key or a result below 32
  // gives a space.
  std::uint8_t TranslateChar(std::uint8_t Char, const TLayout& FromLayout, const TLayout& ToLayout) const;
  // The active keyboard layout.
  HKL GetActiveLayout() const;
};

// The layout manager of the run: made empty by the first call (at start-up,
// after the other managers) and freed by FreeLayoutManager at shutdown.
TLayoutManager* GetLayoutManager();
void FreeLayoutManager();
