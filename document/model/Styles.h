#pragma once
// Styles and style lists. A paragraph format names a style of its document's
// list by index (StyleIndex); the style manager holds the built-in styles and
// recognises built-in style names (English and French) in any list.
#include <cstdint>
#include <memory>
#include <string>

#include "core/containers/List.h"
#include "core/containers/Object.h"
#include "core/containers/StringList.h"
#include "document/model/Formats.h"

class TDoc;
class TDocRefTable;
class TStyleList;

constexpr int BuiltInStyleNameCount = 92;
// Built-in ids used by the program itself.
constexpr std::int32_t bsNormal = 0, bsHeading1 = 1, bsHeading9 = 9, bsIndex1 = 10, bsToc1 = 19,
                       bsFootnoteText = 29, bsHeader = 31, bsFooter = 32, bsEndnoteText = 43, bsTocTitle = 91;

// The canonical and the display names (both English) and the French names, by built-in id.
// The built-in names themselves are the interface texts' BuiltInStyleNames (core/texts/UITexts.h).
extern const char* const BuiltInStyleDisplayNames[BuiltInStyleNameCount];
// The built-in id of the style that Name (shown or canonical name, case
// ignored) means; -1 when no built-in style has that name.
std::int32_t BuiltInStyleIdOfName(const std::string& Name);
extern const char* const FrenchStyleNames[BuiltInStyleNameCount];  // in code page 1252

// ResolveStyleFormat flags.
constexpr std::uint32_t rsfUnsetBase = 0x01;     // start from unset records, not the defaults
constexpr std::uint32_t rsfKeepLanguage = 0x02;  // keep the language the styles set
constexpr std::uint32_t rsfListIndents = 0x04;   // indents from the style's list level

// What styles need of subsystems that come later (the message box, hot keys,
// the user's unit). Those subsystems install their handlers at start-up.
struct TStyleServices {
  // The import question with Yes, No, Cancel, No to All and Yes to All;
  // answers one of the srAnswer values. Unset: Yes.
  std::int32_t (*AskReplaceStyle)(const std::string& Text) = nullptr;
  // The text of a hot key (THotKeyManager.HotKeyToText). Unset: empty.
  std::string (*HotKeyToText)(std::int32_t Key) = nullptr;
  // The user's unit of measurement (the Measurements option). Unset: inches.
  std::uint8_t (*Measurements)() = nullptr;
};
TStyleServices& StyleServices();
constexpr std::int32_t srYes = 0, srNo = 1, srCancel = 2, srNoToAll = 3, srYesToAll = 4;

class TStyle : public TObject {
 public:
  explicit TStyle(TStyleList* List);
  TStyle(TStyleList* List, const TStyle& Source);  // CreateCopy
  TStyle(const TStyle&) = delete;
  TStyle& operator=(const TStyle&) = delete;

  TStyleList* Owner = nullptr;
  std::int32_t BuiltInId = -1;
  std::string Name;
  std::string DisplayName;
  std::int32_t BasedOn = -1;
  std::int32_t NextStyle = -1;
  std::int32_t HotKey = 0;
  // The style's number in the file it was read from; -1 for styles made otherwise.
  std::int32_t FileNumber = -1;
  TCharFormat CharFormat = UnsetCharFormat;
  TParFormat ParFormat = UnsetParFormat;

  void Assign(const TStyle& Source);
  bool IsHeading() const { return BuiltInId >= 1 && BuiltInId <= 9; }
  bool HasList() const { return ParFormat.List != 0 && ParFormat.List != FormatUnset; }
  bool HasLowerCaseRtfName() const { return BuiltInId >= 1 && BuiltInId <= 46 && BuiltInId != 28 && BuiltInId != 45; }
  // The style's formatting in words (FormatWords.cpp).
  void GetDescription(bool Full, std::string& Text) const;
};

// The formatting a style gives a paragraph; either output may be nil.
void ResolveStyleFormat(const TStyle& Style, TCharFormat* CharFormat, TParFormat* ParFormat, std::uint32_t Flags);

class TImportStylesInfo : public TObject {
 public:
  std::uint8_t Mode = 0;  // 1 replaces same-named styles (asking first), 0 only adds missing ones
  TStyleList* Source = nullptr;
  TList ToImport;  // source indices
  TList Added;     // destination indices
  TList Replaced;  // destination indices
  std::uint8_t ListedOnly = 0;
};

class TStyleList : public TObject {
 public:
  explicit TStyleList(TDoc* Doc);
  ~TStyleList() override;
  TStyleList(const TStyleList&) = delete;
  TStyleList& operator=(const TStyleList&) = delete;

  TList Styles;  // of TStyle, owned
  TDoc* Doc = nullptr;
  // The document's reference table in which the styles' list ids live; nil
  // for the built-in list.
  TDocRefTable* Refs = nullptr;

  std::int32_t Count() const { return Styles.Count; }
  TStyle* GetStyle(std::int32_t Index) const {
    return Index >= 0 && Index < Styles.Count ? Styles.Get<TStyle>(Index) : nullptr;
  }
  void Add(TStyle* Style);
  void Assign(const TStyleList& Source);
  void Clear();
  void DeleteStyle(std::int32_t Index);
  std::int32_t IndexOfName(const std::string& Name) const;
  std::int32_t IndexOfDisplayName(const std::string& Name) const;
  std::int32_t IndexOfBuiltIn(std::int32_t Id) const;
  std::int32_t IndexOfHotKey(std::int32_t Key) const;
  bool HotKeyInUse(std::int32_t Key) const { return Key != 0 && IndexOfHotKey(Key) != -1; }
  void GetBasedOnChain(std::int32_t Index, TList& List) const;
  void GetDerivedStyles(std::int32_t Index, TList& List, bool Recursive) const;
  std::int32_t FindStyleForListLevel(std::int32_t List, std::int32_t Level) const;
  void FillDisplayNames(TStrings& Strings) const;
  bool ImportStyles(TImportStylesInfo& Info, bool Prompt);
  // Sets every style's StyleIndex to its place in the list.
  void RenumberStyles();
};

class TStyleManager : public TObject {
 public:
  TStyleManager();
  ~TStyleManager() override;
  TStyleManager(const TStyleManager&) = delete;
  TStyleManager& operator=(const TStyleManager&) = delete;

  std::unique_ptr<TStyleList> BuiltInStyles;
  std::uint8_t Locked = 0;

  void AssignBuiltInIds(TStyleList& List) const;
  void AddNormalStyle(TStyleList& List) const;
};

// The one style manager of the run, made on first use (after the font manager).
TStyleManager* GetStyleManager();

// The canonical name of the built-in style whose French name is Name; empty when none.
void FrenchStyleNameToEnglish(const std::string& Name, std::string& English);
