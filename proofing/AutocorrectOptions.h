#pragma once
// AutoCorrect's settings: the global flags word (Options.Autocorrect.Flags),
// the options of each primary language (TAutocorrectLangOptions, declared in
// core/text/ProofingHooks.h so that editing can read its spacing tables) and
// the manager that creates each language's options on first request, saves
// them with the other settings and installs what code below asks of them.
//
// A language's settings live in the section "Autocorrect\<language>"; its
// word lists (exceptions, replacement pairs) are kept as differences from
// the lists the program carries (WordListResources.h).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/ProofingHooks.h"

class TSettingsStorage;

// Bits of the global AutoCorrect flags.
enum : std::uint16_t {
  acfWhileTyping = 0x0001,
  acfTwoInitialCaps = 0x0002,
  acfSentenceCaps = 0x0004,
  acfCapsLock = 0x0008,
  acfSmartSpacing = 0x0010,
  acfReplaceText = 0x0020,
  acfOrdinals = 0x0040,
  acfFractions = 0x0080,
  acfHyperlinks = 0x0100,
  acfAutoLists = 0x0200,
  acfChangeAllAddsPair = 0x0400,
  acfTextTables = 0x0800,
  acfHorizontalLine = 0x1000,
};

// The switches of a language that has some (at most three).
struct TLangSpecificFlags {
  std::int32_t Lang;
  std::int32_t Count;
  const char* Descriptions[3];  // Windows-1252
};
extern const TLangSpecificFlags LangSpecificFlags[2];
// The entry of the language's switches, -1 when it has none.
std::int32_t FindLangSpecificFlags(std::int32_t Lang);

// One replacement pair as the lists hold it.
struct TReplaceTextPair {
  std::string Key;           // typed text (8-bit)
  std::string StoredValue;   // "^_#U" and hex
  std::u16string Replacement;
};

// The 8-bit code page of a primary language.
std::uint32_t AutocorrectCodePage(std::int32_t Lang);
// "^_#U" and the hex of a UTF-16 text.
std::string EncodeReplacementValue(const std::u16string& Text);

// Loading, copying and saving the options of a language.
void LoadLangOptions(TAutocorrectLangOptions& O, std::int32_t Lang);
void AssignLangOptions(TAutocorrectLangOptions& Dest, const TAutocorrectLangOptions& Source);
void SaveLangOptions(const TAutocorrectLangOptions& O, TSettingsStorage& Storage);
// The pairs from the shipped list of the language (or the default list).
void LoadReplacements(TAutocorrectLangOptions& O, const std::string& Additions, const std::string& Removals);
// The shipped list name of the language's pairs.
std::string ReplacementResourceName(std::int32_t Lang);

// The pair index.
void RebuildPairIndex(TAutocorrectLangOptions& O);
std::int32_t FindPair(const TAutocorrectLangOptions& O, const std::string& Key);
// The pairs whose keys may equal Typed but for case (and, in French, the
// accents of capitals), in list order: every pair EqualIgnoringCase accepts
// is among them, and a few others may be.
void PairCandidates(TAutocorrectLangOptions& O, std::string_view Typed, std::vector<std::int32_t>& Indices);
void GetPair(const TAutocorrectLangOptions& O, std::int32_t Index, TReplaceTextPair& Pair);
void SetPair(TAutocorrectLangOptions& O, const std::string& Key, const std::u16string& Replacement);
std::string PairKey(const std::string& Line);

// Ordinal endings.
bool SplitNumberSuffix(const std::string& Text, bool AllowRoman, std::string& Number, bool& IsRoman,
                       std::string& Suffix);
void SortOrdinals(TAutocorrectLangOptions& O);
// The length of the ordinal ending of Word (the last characters of it), 0
// when it has none.
std::int32_t FindOrdinalEnding(TAutocorrectLangOptions& O, const std::string& Word);

// Quote classes of the language's quote style (8-bit codes).
bool IsOpeningQuoteChar(const TAutocorrectLangOptions& O, std::uint8_t C);
bool IsClosingQuoteChar(const TAutocorrectLangOptions& O, std::uint8_t C);
bool IsOpeningBracketOrQuote(const TAutocorrectLangOptions& O, std::uint8_t C);
bool IsClosingBracketOrQuote(const TAutocorrectLangOptions& O, std::uint8_t C);
// The typographic quotes of a style: double open, double close.
void StyleQuotes(std::uint8_t Style, std::uint8_t& Open, std::uint8_t& Close);

// French ligatures (8-bit words).
std::string MakeLigatures(const TAutocorrectLangOptions& O, const std::string& Text);
bool SplitLigatures(const TAutocorrectLangOptions& O, std::string& Word);

// The spacing tables index the special dashes (14 em, 15 en) by their codes.
std::uint8_t SpaceIndexToChar(std::int32_t Index);
std::int32_t CharToSpaceIndex(std::uint8_t C);
// The characters the spacing tables give meaning to (no apostrophes).
bool IsAutocorrectSeparator(std::uint8_t C);

// Lists compared as AutoCorrect compares them: the item that the list finds
// for Text (without regard to case) must be case-compatible with it.
bool CaseCompatible(const std::string& Typed, const std::string& Model, std::int32_t Lang);
bool EqualIgnoringCase(const std::string& A, const std::string& B, std::int32_t Lang);
bool IsListedException(const TStringList& List, const std::string& Text, std::int32_t Lang);
bool EndsListedException(const TStringList& List, const std::string& Text, std::int32_t Lang);

// What the options dialog does with the pairs.
// "&Add" is for a key no pair has; "Re&place" for a pair whose replacement differs.
bool CanAddPair(const TAutocorrectLangOptions& O, const std::string& Key);
bool CanReplacePair(const TAutocorrectLangOptions& O, const std::string& Key, const std::u16string& With);
// The pairs from a UTF-8 file of "key<TAB>replacement" lines (a byte-order
// mark dropped; a line without a tab or starting with one dropped); false
// with the list unchanged when the file cannot be read.
bool LoadPairsFromFile(TAutocorrectLangOptions& O, const std::string& FileName);
// The same from the file's bytes.
void LoadPairsFromText(TAutocorrectLangOptions& O, std::string Data);
// The pairs as such a file: CR LF between lines, no break at the end, no mark.
std::string PairsFileText(const TAutocorrectLangOptions& O);
// The shipped pairs of the language again.
void RestoreDefaultPairs(TAutocorrectLangOptions& O);
// A capitalisation exception: at least two characters, ending in ".", "!"
// or "?", no word separator but "-" and "." before its last character.
bool IsValidCapSentException(const std::string& Text);

// The signs of the spacing tables as the rules dialog's two boxes show them
// (Windows-1252, one space between signs): those with a space before them,
// those with a space after them; and the tables back from the two texts.
void SpaceRulesTexts(const TAutocorrectLangOptions& Options, std::string& Before, std::string& After);
void ApplySpaceRulesTexts(TAutocorrectLangOptions& Options, const std::string& Before, const std::string& After);

// The one AutoCorrect manager.
class TAutocorrectManager {
 public:
  // The pop-up of the document pass, made by the interface on first use.
  void* Popup = nullptr;
  void (*FreePopup)(void* Popup) = nullptr;
  std::uint8_t PopupShown = 0;
  std::vector<std::unique_ptr<TAutocorrectLangOptions>> Languages;

  TAutocorrectManager() = default;
  ~TAutocorrectManager();
  TAutocorrectManager(const TAutocorrectManager&) = delete;
  TAutocorrectManager& operator=(const TAutocorrectManager&) = delete;

  TAutocorrectLangOptions& GetLangOptions(std::int32_t Lang);
  void Save(TSettingsStorage& Storage);
  void BeginDocumentRun();
  void EndDocumentRun();
};

// The manager while AutoCorrect runs (nil before start-up and after shutdown).
TAutocorrectManager* GetAutocorrectManager();
void CreateAutocorrectManager();
void FreeAutocorrectManager();
// The options of a language, from the manager (made when missing).
TAutocorrectLangOptions& AutocorrectLangOptions(std::int32_t Lang);

// What the document pass asks of the interface around its run.
struct TAutocorrectRunHooks {
  void (*DisableForms)() = nullptr;
  void (*EnableForms)() = nullptr;  // and the pop-up hidden, the document window focused
};
TAutocorrectRunHooks& AutocorrectRunHooks();

// Fills the hooks that editing, text access, the options writer and the
// spelling checker ask AutoCorrect through, and start-up's create and free.
void InstallAutocorrectOptions();
// Someone changed the pairs of the language (the spelling checker takes them again).
void ReplacementPairsChanged(TAutocorrectLangOptions& O);
