// The Insert Symbol window.
#include "ui/dialogs/symbols/InsertSymbolFrm.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "core/text/FontManager.h"
#include "core/texts/UITexts.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "core/utils/Locale.h"
#include "document/history/Dispatcher.h"
#include "document/model/Doc.h"
#include "document/model/Formats.h"
#include "document/model/Selection.h"
#include "files/SaveCommands.h"
#include "operations/Insertion.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/HotKeyDialogs.h"
#include "ui/commands/HotKeys.h"
#include "ui/dialogs/symbols/CharMap.h"
#include "ui/dialogs/symbols/LargePreview.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/ComponentWatch.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/TabControls.h"
#include "ui/shell/ToolWindows.h"

// Runs the symbol window in two roles: a modeless tool that inserts into the active document, and,
// through ChooseSymbol, a modal picker that borrows the same form. Two character grids, the main
// map and the favourites, report to the form through callbacks, and ActiveMap says which of them
// the code in the edit belongs to. Selections, typed codes and font changes end in UpdateState,
// which refreshes the buttons and hot key and, in the modeless role, stores the symbol in the
// options. Refreshing marks changes made by the code itself, so that the change handlers ignore
// them. InstallInsertSymbolWindow connects the window to the commands, hot keys and options.
const std::array<TSpecSymbol, 22> SpecialSymbols = {{
    {0x97, SpecialSymbolNames[0], 3011, 11},  {0x96, SpecialSymbolNames[1], 3012, 12},
    {0x2D, SpecialSymbolNames[2], 3008, 8},   {0x2D, SpecialSymbolNames[3], 3009, 9},
    {0x20, SpecialSymbolNames[4], 3007, 7},   {0x20, SpecialSymbolNames[5], 3025, 25},
    {0x20, SpecialSymbolNames[6], 3026, 26},  {0x20, SpecialSymbolNames[7], 3027, 27},
    {0xA9, SpecialSymbolNames[8], 3004, 4},   {0xAE, SpecialSymbolNames[9], 3005, 5},
    {0x99, SpecialSymbolNames[10], 3006, 6},  {0xA7, SpecialSymbolNames[11], 3023, 23},
    {0xB6, SpecialSymbolNames[12], 3024, 24}, {0x85, SpecialSymbolNames[13], 3010, 10},
    {0x91, SpecialSymbolNames[14], 3014, 14}, {0x92, SpecialSymbolNames[15], 3015, 15},
    {0x93, SpecialSymbolNames[16], 3016, 16}, {0x94, SpecialSymbolNames[17], 3017, 17},
    {0xAB, SpecialSymbolNames[18], 3018, 18}, {0xBB, SpecialSymbolNames[19], 3019, 19},
    {0x84, SpecialSymbolNames[20], 3020, 20}, {0x93, SpecialSymbolNames[21], 3021, 21},
}};

namespace {

// The one window and a watch that tells when it was freed (at shutdown, or
// by a test's clean-up).
TInsertSymbolForm* window = nullptr;
std::unique_ptr<TComponentWatch> windowWatch;

// The pointer is not reset when the form is freed, so a non-null value proves nothing; the watch
// has to confirm it before the pointer is used.
bool windowAlive() { return window && windowWatch && windowWatch->Alive(); }

// A name made safe as a file name in the clip folder.
std::string safeFileName(std::string Name) {
  // The cast matters where char is signed: bytes from 128 up, as in UTF-8 names, would otherwise
  // be negative, pass the test for control characters and turn into underscores.
  for (char& c : Name)
    if (c == '/' || static_cast<unsigned char>(c) < 32 || c == 127) c = '_';
  if (!Name.empty() && Name[0] == '.') Name[0] = '_';
  return Name;
}

bool installedFont(const std::string& Name) {
  TFontManager* fonts = GetFontManager();
  return fonts && fonts->IndexOfFamily(Name) >= 0;
}

}  // namespace

// Symbol with code 97 gives "Symbol (#00097).rtf". The buffer holds the longest 32-bit number with
// its sign, and the cleaning runs on the finished name, so a slash in the font name is caught too.
std::string SymbolClipFileName(const std::string& Font, std::int32_t Code) {
  char code[16];
  std::snprintf(code, sizeof code, "%05d", Code);
  return safeFileName(Font + " (#" + code + ").rtf");
}

std::string SpecialClipFileName(std::string_view Name) { return safeFileName(std::string(Name) + ".rtf"); }

// Does nothing without a target document. The operation takes its arguments as pointers, so local
// copies are passed and the caller's values stay out of its reach. ExportBtnClick passes the same
// three arguments to a document of its own.
void InsertSymbolIntoActiveDocument(std::int32_t Code, const std::string& Font) {
  TDoc* doc = CommandManager().GetTargetDoc();
  if (!doc) return;
  std::int32_t value = Code;
  std::string font = Font;
  std::uint8_t mode = 2;
  doc->PerformOperation(okInsertSymbol, {&value, &font, &mode});
}

const TClassInfo& TInsertSymbolForm::StaticClass() {
  static const TClassInfo info{"TInsertSymbolForm", &TFloatingNonModalForm::StaticClass(), nullptr, {}};
  return info;
}

TInsertSymbolForm::TInsertSymbolForm(TComponent* AOwner) : TFloatingNonModalForm(AOwner) {
  // Each lambda copies the member pointer, because the loop variable is gone by the time the event
  // fires. It also holds this, so the registered methods are usable while the form lives.
  for (auto [name, handler] : std::initializer_list<std::pair<const char*, void (TInsertSymbolForm::*)(TObject*)>>{
           {"FontCmbBxChange", &TInsertSymbolForm::FontCmbBxChange},
           {"SubsetCmbBxChange", &TInsertSymbolForm::SubsetCmbBxChange},
           {"CodeEdtChange", &TInsertSymbolForm::CodeEdtChange},
           {"RadBtnClick", &TInsertSymbolForm::RadBtnClick},
           {"AddToFavBtnClick", &TInsertSymbolForm::AddToFavBtnClick},
           {"DelFavBtnClick", &TInsertSymbolForm::DelFavBtnClick},
           {"CharMapDblClick", &TInsertSymbolForm::CharMapDblClick},
           {"SpecSymbLstBxDblClick", &TInsertSymbolForm::SpecSymbLstBxDblClick},
           {"InsertBtnClick", &TInsertSymbolForm::InsertBtnClick},
           {"CloseBtnClick", &TInsertSymbolForm::CloseBtnClick},
           {"ExportBtnClick", &TInsertSymbolForm::ExportBtnClick},
           {"HotKeyBtnClick", &TInsertSymbolForm::HotKeyBtnClick}})
    RegisterMethod(name, TNotifyEvent([this, handler](TObject* s) { (this->*handler)(s); }));
  // Registered apart from the loop because drawing a row has a different signature from the plain
  // notify events.
  RegisterMethod("SpecSymbLstBxDrawItem",
                 TDrawItemEvent([this](TWinControl* c, std::int32_t i, RECT r, TOwnerDrawState s) {
                   SpecSymbLstBxDrawItem(c, i, r, s);
                 }));
}

// Gives a grid its way back to the form. The callbacks look up the form's state when they are
// called, so later changes to ActiveMap or the magnifier are seen without wiring again.
void TInsertSymbolForm::wireMap(TCharMapGrid* Map, bool Main) {
  Map->MainMap = Main;
  TCharMapOwner& o = Map->Owner;
  o.EditCode = [this] { return EditedCode(); };
  o.ShowCode = [this](const std::string& Text) {
    // The earlier value is put back instead of false, since a caller such as CodeEdtChange may
    // already have the flag raised and still need it afterwards.
    const bool quiet = Refreshing;
    Refreshing = true;
    CodeEdt->SetText(Text);
    Refreshing = quiet;
  };
  o.SelectSubset = [this](std::int32_t Block) {
    const bool quiet = Refreshing;
    Refreshing = true;
    // The combo box keeps each block's number in the item's object slot, as an integer and not as
    // a real pointer. If no item carries the block, the present choice stays.
    TStrings& items = *SubsetCmbBx->Items;
    for (std::int32_t i = 0; i < items.GetCount(); ++i)
      if (reinterpret_cast<std::intptr_t>(items.GetObject(i)) == Block) SubsetCmbBx->SetItemIndex(i);
    Refreshing = quiet;
  };
  o.SubsetItems = [this]() -> TStrings* { return SubsetCmbBx->Items.get(); };
  o.IsActive = [this, Map] { return ActiveMap == Map; };
  o.Activate = [this, Map] {
    // IsActive answers from ActiveMap, so this assignment changes the answer for the other grid as
    // well; that one is redrawn here to match.
    ActiveMap = Map;
    (Map == CharMap ? FavCharMap : CharMap)->Invalidate();
  };
  o.Refresh = [this] { UpdateState(); };
  o.PlaceMagnifier = [this, Map](const RECT* Cell) {
    if (Magnifier && MagnifierWatch && MagnifierWatch->Alive()) Magnifier->Place(Map, Cell);
  };
}

void TInsertSymbolForm::BeforeDestruction() {
  // The maps may still lose the focus while the window goes: they no longer
  // reach it.
  for (TCharMapGrid* map : {CharMap, FavCharMap})
    if (map) map->Owner = TCharMapOwner{};
  // The magnifier holds a pointer to a grid; it is cleared here while the watch can still tell
  // whether the magnifier exists.
  if (MagnifierWatch && MagnifierWatch->Alive()) Magnifier->Map = nullptr;
  TFloatingNonModalForm::BeforeDestruction();
}

void TInsertSymbolForm::Dispatch(TMessage& M) {
  // The inherited handling goes first, so the window has dealt with its move before the magnifier
  // is placed again. The null checks cover messages that arrive before AfterLoad has found the
  // grids.
  TFloatingNonModalForm::Dispatch(M);
  // The magnifier moves with the window.
  if (M.Msg == WM_WINDOWPOSCHANGED && CharMap && FavCharMap)
    for (TCharMapGrid* map : {CharMap, FavCharMap})
      if (map->IsFocused() && map->Magnifier) map->PlaceMagnifier();
}

// The order counts: the controls are found first, then the grids are wired, the lists filled, and
// last the saved symbol is selected, which needs all of these.
void TInsertSymbolForm::AfterLoad() {
  TFloatingNonModalForm::AfterLoad();
  Pages = FindComponentAs<TPageControl>("Pages");
  SpecSymbTabSheet = FindComponentAs<TTabSheet>("SpecSymbTabSheet");
  FontCmbBx = FindComponentAs<TComboBox>("FontCmbBx");
  FontLbl = FindComponentAs<TLabel>("FontLbl");
  SubsetCmbBx = FindComponentAs<TComboBox>("SubsetCmbBx");
  SubsetLbl = FindComponentAs<TLabel>("SubsetLbl");
  CharMap = FindComponentAs<TCharMapGrid>("CharMap");
  FavCharMap = FindComponentAs<TCharMapGrid>("FavCharMap");
  AddToFavBtn = FindComponentAs<TButton>("AddToFavBtn");
  DelFavBtn = FindComponentAs<TButton>("DelFavBtn");
  CodeEdt = FindComponentAs<TEdit>("CodeEdt");
  DecRadBtn = FindComponentAs<TRadioButton>("DecRadBtn");
  HexRadBtn = FindComponentAs<TRadioButton>("HexRadBtn");
  HotKeyEdt = FindComponentAs<TEdit>("HotKeyEdt");
  HotKeyBtn = FindComponentAs<TButton>("HotKeyBtn");
  SpecSymbLstBx = FindComponentAs<TListBox>("SpecSymbLstBx");
  Magnifier = new TSymbolLargePreviewForm(this);
  MagnifierWatch = std::make_unique<TComponentWatch>(Magnifier);
  FavCharMap->VisibleRows = 1;
  FavCharMap->SetSize();
  wireMap(CharMap, true);
  wireMap(FavCharMap, false);
  CharMap->OnDblClick = [this](TObject* s) { CharMapDblClick(s); };
  FavCharMap->OnDblClick = [this](TObject* s) { CharMapDblClick(s); };
  ActiveMap = CharMap;

  // Held while the radio buttons and the list get their first values, so that RadBtnClick does not
  // take the set-up for a user's choice and write the option back.
  Refreshing = true;
  const bool hex = (Options.Internal.Flags & HexCharCodesFlag) != 0;
  HexRadBtn->WriteChecked(hex);
  DecRadBtn->WriteChecked(!hex);
  HotKeyEdt->SetColor(clBtnFace);
  for (const TSpecSymbol& s : SpecialSymbols) SpecSymbLstBx->Items->Add(std::string(s.Name));
  SpecSymbLstBx->WriteItemIndex(0);
  Refreshing = false;
  LoadFavorites();
  RefreshFontList();
  const TInsertSymbolFormState& saved = Options.Internal.InsertSymbol;
  // The conditional makes a new string, even when it picks the saved font. That copy stays intact
  // while SelectSymbol, through UpdateState, writes to the very option it came from. A font that
  // is no longer installed falls back to Symbol.
  SelectSymbol(installedFont(saved.InsSymbol_Font) ? saved.InsSymbol_Font : "Symbol", saved.InsSymbol_Symbol);
}

// Codes and Fonts are filled in step, so one index serves both. "Arial", a tab and "65" gives code
// 65 with font Arial; a second tab in the line makes it invalid.
void ParseFavoriteSymbols(const std::vector<std::string>& Lines, std::vector<std::uint16_t>& Codes,
                          std::vector<std::string>& Fonts) {
  Codes.clear();
  Fonts.clear();
  for (const std::string& line : Lines) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0 || line.find('\t', tab + 1) != std::string::npos) continue;
    const std::string digits = line.substr(tab + 1);
    // Five digits at most keep stoi within range: the largest value it can meet is 99999. The
    // range test below then makes the cast to 16 bits lossless.
    if (digits.empty() || digits.size() > 5 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    const std::int32_t code = std::stoi(digits);
    // No lone surrogate reaches a document.
    if (code < 32 || code > 65535 || (code >= 0xD800 && code <= 0xDFFF)) continue;
    Codes.push_back(static_cast<std::uint16_t>(code));
    Fonts.push_back(line.substr(0, tab));
  }
}

void TInsertSymbolForm::LoadFavorites() {
  std::vector<std::uint16_t> codes;
  std::vector<std::string> fonts;
  ParseFavoriteSymbols(HotKeyManager().FavoriteSymbols, codes, fonts);
  FavCharMap->SetFavorites(codes, fonts);
  // The first favourite is selected to begin with; an empty list leaves the grid without a
  // selection made here.
  if (!codes.empty()) FavCharMap->SelectChar(codes[0], fonts[0], -1, false);
}

// Rewrites the manager's whole list from the grid, so lines that ParseFavoriteSymbols skipped on
// loading are gone after the first save. Each line joins the character and the font found at the
// same index.
void TInsertSymbolForm::SaveFavorites() const {
  std::vector<std::string>& lines = HotKeyManager().FavoriteSymbols;
  lines.clear();
  for (std::size_t i = 0; i < FavCharMap->Chars.size(); ++i)
    lines.push_back(FavCharMap->CharFonts[i] + "\t" + std::to_string(FavCharMap->Chars[i]));
}

void TInsertSymbolForm::RefreshFontList() {
  Refreshing = true;
  TStrings& items = *FontCmbBx->Items;
  items.BeginUpdate();
  items.Clear();
  if (TFontManager* fonts = GetFontManager()) fonts->FillFontNameList(items);
  items.EndUpdate();
  // Lowered before the next call because UpdateFontControls raises and lowers the flag itself.
  Refreshing = false;
  UpdateFontControls();
}

// Brings the font and subset boxes in line with the main map. It leaves Refreshing false whatever
// it was before, so a caller that needs the flag afterwards must raise it again.
void TInsertSymbolForm::UpdateFontControls() {
  Refreshing = true;
  TStrings& items = *FontCmbBx->Items;
  const std::int32_t current = FontCmbBx->GetItemIndex();
  if (current < 0 || items.Get(current) != CharMap->FontName) {
    std::int32_t found = items.IndexOf(CharMap->FontName);
    // A font that is not in the list shows as Symbol, though the map keeps its own font name. If
    // Symbol is missing too, the index is -1 and no item is chosen.
    if (found < 0) found = items.IndexOf("Symbol");
    FontCmbBx->SetItemIndex(found);
  }
  FontLbl->WriteVisible(Mode != 2);
  FontCmbBx->WriteVisible(Mode != 2);
  // A subset choice makes sense with more than one block to choose from and a font that has a
  // character map. It is left out when the chooser limits the characters.
  const bool subsets = SubsetCmbBx->Items->GetCount() > 1 && CharMap->HasCharMap && !CharMap->UseAllowed;
  SubsetLbl->WriteVisible(subsets);
  SubsetCmbBx->WriteVisible(subsets);
  Refreshing = false;
}

// The same text reads differently by the option: "41" is 65 in hexadecimal and 41 in decimal,
// while "4G" is refused in both. Signs and spaces are refused as well, since each character must
// be a digit of the base.
std::int32_t TInsertSymbolForm::EditedCode() const {
  const std::string text = CodeEdt ? CodeEdt->GetText() : std::string();
  if (text.empty() || text.size() > 8) return -1;
  const bool hex = (Options.Internal.Flags & HexCharCodesFlag) != 0;
  for (char c : text)
    if (!(hex ? std::isxdigit(static_cast<unsigned char>(c)) : std::isdigit(static_cast<unsigned char>(c)))) return -1;
  return static_cast<std::int32_t>(std::stol(text, nullptr, hex ? 16 : 10));
}

// Derives the buttons and the hot key from the code in the edit and the active grid. The early
// return covers calls made before the grids are known.
void TInsertSymbolForm::UpdateState() {
  if (!CharMap || !FavCharMap) return;
  AddToFavBtn->WriteEnabled(!CharMap->Chars.empty());
  DelFavBtn->WriteEnabled(!FavCharMap->Chars.empty());
  const std::int32_t code = EditedCode();
  std::string font;
  bool known = false;
  // The favourite is tried first because its font may differ from the main map's, and hot keys are
  // looked up by code and font together. Otherwise the code must exist in the main map's font.
  if (code >= 0 && ActiveMap == FavCharMap && FavCharMap->SelCode == code) {
    font = FavCharMap->SelFont;
    known = true;
  } else if (code >= 0 && CharMap->IndexOf(code, CharMap->FontName) >= 0) {
    font = CharMap->FontName;
    known = true;
  }
  if (known) {
    int index = -1;
    const THotKeyCode key = HotKeyManager().FindSymbolHotKey(code, font, index);
    HotKeyEdt->SetText(key ? THotKeyManager::HotKeyToText(key) : "(None)");
  } else {
    HotKeyEdt->SetText("");
  }
  HotKeyBtn->WriteEnabled(known);
  // The main map's font and character are what the settings keep.
  if (Mode == 0 && CharMap->SelCode >= 32) {
    Options.Internal.InsertSymbol.InsSymbol_Font = CharMap->FontName;
    Options.Internal.InsertSymbol.InsSymbol_Symbol = CharMap->SelCode;
  }
}

void TInsertSymbolForm::SelectSymbol(const std::string& Font, std::int32_t Code) {
  // The font name is set before UpdateFonts, and the character is selected after it, so that the
  // selection is made among the new font's characters.
  CharMap->FontName = Font;
  CharMap->UpdateFonts();
  CharMap->SelectChar(Code, Font, -1, false);
  UpdateFontControls();
  if (Pages) Pages->WriteActivePage(Pages->GetPage(0));
  UpdateState();
}

void TInsertSymbolForm::FontCmbBxChange(TObject*) {
  if (Refreshing) return;
  const std::int32_t i = FontCmbBx->GetItemIndex();
  if (i < 0) return;
  CharMap->FontName = FontCmbBx->Items->Get(i);
  CharMap->UpdateFonts();
  CharMap->Invalidate();
  FavCharMap->Invalidate();
  UpdateFontControls();
  // The hot key belongs to a font and code pair, so it is looked up again although the code in the
  // edit may be the same.
  UpdateState();
}

void TInsertSymbolForm::SubsetCmbBxChange(TObject*) {
  if (Refreshing) return;
  const std::int32_t i = SubsetCmbBx->GetItemIndex();
  if (i < 0) return;
  const auto block = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(SubsetCmbBx->Items->GetObject(i)));
  // The block's first character, with its last one kept on screen.
  std::int32_t first = -1, last = -1;
  // Scans the whole font for the block. If its characters sit at indexes 40 to 95, first becomes
  // 40 and last 95; a block without characters leaves first at -1 and the selection unchanged.
  for (std::size_t k = 0; k < CharMap->Chars.size(); ++k)
    if (FindUnicodeBlock(CharMap->Chars[k]) == block) {
      if (first < 0) first = static_cast<std::int32_t>(k);
      last = static_cast<std::int32_t>(k);
    }
  if (first < 0) return;
  CharMap->SelectChar(CharMap->Chars[static_cast<std::size_t>(first)], CharMap->FontName, last, false);
  FavCharMap->Invalidate();
}

void TInsertSymbolForm::CodeEdtChange(TObject*) {
  if (Refreshing) return;
  // A typed code refers to the main map, even if a favourite was active until now.
  ActiveMap = CharMap;
  const std::int32_t code = EditedCode();
  // A code the font lacks leaves the old selection in place. The edit and SelCode then differ, and
  // checkedSymbol relies on that difference to notice the missing character.
  if (code >= 0 && CharMap->IndexOf(code, CharMap->FontName) >= 0) {
    Refreshing = true;
    CharMap->SelectChar(code, CharMap->FontName, -1, false);
    Refreshing = false;
  }
  UpdateState();
  CharMap->Invalidate();
  FavCharMap->Invalidate();
}

void TInsertSymbolForm::RadBtnClick(TObject*) {
  if (Refreshing) return;
  // Read before the option changes, since EditedCode follows the option. Hexadecimal "41" is read
  // as 65 and then rewritten as decimal 65; read after the switch it would be taken for 41.
  const std::int32_t code = EditedCode();
  if (HexRadBtn->ReadChecked()) Options.Internal.Flags |= HexCharCodesFlag;
  else Options.Internal.Flags &= ~HexCharCodesFlag;
  // Text outside this range stays as typed and is read in the new base from now on.
  if (code >= 32 && code <= 65535) {
    Refreshing = true;
    CodeEdt->SetText(FormatCharCode(code));
    Refreshing = false;
  }
  UpdateState();
}

void TInsertSymbolForm::AddToFavBtnClick(TObject*) {
  if (CharMap->SelCode < 0) return;
  const auto code = static_cast<std::uint16_t>(CharMap->SelCode);
  std::vector<std::uint16_t> codes = FavCharMap->Chars;
  std::vector<std::string> fonts = FavCharMap->CharFonts;
  // A favourite is a pair of code and font: the same code from another font is added, while a pair
  // already present is just selected.
  if (FavCharMap->IndexOf(code, CharMap->FontName) < 0) {
    codes.push_back(code);
    fonts.push_back(CharMap->FontName);
    FavCharMap->SetFavorites(codes, fonts);
    SaveFavorites();
  }
  FavCharMap->SelectChar(code, CharMap->FontName, -1, false);
  UpdateState();
}

void TInsertSymbolForm::DelFavBtnClick(TObject*) {
  const std::int32_t at = FavCharMap->SelIndex;
  if (at < 0) return;
  std::vector<std::uint16_t> codes = FavCharMap->Chars;
  std::vector<std::string> fonts = FavCharMap->CharFonts;
  // Both lists lose the same index, which keeps each character beside its font.
  codes.erase(codes.begin() + at);
  fonts.erase(fonts.begin() + at);
  FavCharMap->SetFavorites(codes, fonts);
  SaveFavorites();
  // With no favourite left the selection is cleared by hand and the main map takes over as the
  // active grid, so that later actions do not point at an empty one.
  if (codes.empty()) {
    FavCharMap->SelCode = -1;
    FavCharMap->SelIndex = -1;
    FavCharMap->SelFont.clear();
    ActiveMap = CharMap;
    if (CharMap->CanFocus()) CharMap->SetFocus();
  } else {
    // The item that moved into the gap is selected, or the new last one if the end was removed.
    // Deleting index 2 of three leaves two items, so min(2, 1) selects index 1.
    const auto next = static_cast<std::size_t>(std::min<std::int32_t>(at, static_cast<std::int32_t>(codes.size()) - 1));
    FavCharMap->SelCode = -1;
    FavCharMap->SelectChar(codes[next], fonts[next], -1, false);
  }
  UpdateState();
}

bool TInsertSymbolForm::checkedSymbol(TCharMapGrid*& Map, std::int32_t& Code) {
  Code = EditedCode();
  // The favourites grid counts when it is active and its selection is the code in the edit; in the
  // other cases the main map decides.
  Map = ActiveMap == FavCharMap && FavCharMap->SelCode == Code && Code >= 0 ? FavCharMap : CharMap;
  if (Map->Chars.empty()) return false;
  const std::string typed = CodeEdt->GetText();
  if (Code < 0) {
    ShowWarning("The specified number is invalid.");
    if (CodeEdt->CanFocus()) CodeEdt->SetFocus();
    return false;
  }
  // A difference means a typed code that the font does not have. With 65 selected and 945 typed,
  // SelCode stays 65 if the font lacks 945, and the search below is offered.
  if (Map->SelCode == Code) return true;
  const std::string missing = "Sorry but the selected font has no character with code " + typed + ".";
  // With one fixed font there is no point in offering another, so the user is just told.
  if (Mode == 2) {
    ShowInformation(missing);
    return false;
  }
  if (ShowMessageBox(missing + "\rWould you like Quillora to search for a character with same code in your "
                                "installed fonts?",
                     mkConfirmation, mbYesNo) != mrYes)
    return false;
  std::string font;
  // The search takes a single 16-bit unit, so larger codes and surrogates are not looked up and
  // end in the message that no font has them.
  if (Code <= 0xFFFF && !(Code >= 0xD800 && Code <= 0xDFFF))
    if (TDoc* doc = CommandManager().GetTargetDoc())
      font = FindFontForChar(*doc, static_cast<char16_t>(Code), doc->CurrentCharFormat);
  if (font.empty() || FontCmbBx->Items->IndexOf(font) < 0) {
    ShowInformation("Sorry but no font on your system has a character with code " + typed + ".");
    return false;
  }
  // The found character is shown but not yet accepted: the result is still false, and the user
  // confirms it with another double click or the button.
  SelectSymbol(font, Code);
  return false;
}

void TInsertSymbolForm::CharMapDblClick(TObject*) {
  TCharMapGrid* map = nullptr;
  std::int32_t code = -1;
  if (!checkedSymbol(map, code)) return;
  // In the chooser a double click means OK. Result 1 is the one value ChooseSymbol takes as a
  // choice; it then reads the selection from the grids itself.
  if (Mode != 0) {
    ModalResult = 1;
    return;
  }
  InsertSymbolIntoActiveDocument(code, map == FavCharMap ? map->SelFont : CharMap->FontName);
}

void TInsertSymbolForm::SpecSymbLstBxDblClick(TObject*) {
  const std::int32_t i = SpecSymbLstBx->ReadItemIndex();
  if (i < 0 || i >= static_cast<std::int32_t>(SpecialSymbols.size())) return;
  // Runs the row's command instead of inserting a character directly, so it acts on whatever
  // document the command manager targets.
  CommandManager().Execute(SpecialSymbols[static_cast<std::size_t>(i)].Command);
}

void TInsertSymbolForm::SpecSymbLstBxDrawItem(TWinControl*, std::int32_t Index, RECT Rect, TOwnerDrawState State) {
  if (Index < 0 || Index >= static_cast<std::int32_t>(SpecialSymbols.size())) return;
  const TSpecSymbol& s = SpecialSymbols[static_cast<std::size_t>(Index)];
  TCanvas& canvas = *SpecSymbLstBx->Canvas;
  const bool selected = (State & odSelected) != 0;
  canvas.Brush->WriteColor(selected ? clHighlight : clWindow);
  canvas.Font->WriteColor(selected ? clHighlightText : clWindowText);
  canvas.FillRect(Rect);
  // A clear brush lets the text be drawn over the filled row without a background of its own; the
  // solid style is put back at the end for the next row.
  canvas.Brush->WriteStyle(bsClear);
  std::u16string shown;
  AnsiToWideCP(std::string(1, static_cast<char>(s.Shown)), 1252, shown);
  const std::string savedFont = canvas.Font->ReadName();
  canvas.Font->WriteName("Times New Roman");
  const std::int32_t y = Rect.top + (Rect.bottom - Rect.top - canvas.LineHeight()) / 2;
  // The sample is centred in a column 50 wide: a character 10 wide starts (50 - 10) / 2 = 20 from
  // the left edge. The name begins at 50 and the first hot key at 280.
  canvas.TextOutW(Rect.left + (50 - canvas.TextWidthW(shown)) / 2, y, shown);
  canvas.Font->WriteName(savedFont);
  canvas.TextOut(Rect.left + 50, y, std::string(s.Name));
  const std::vector<THotKeyCode> keys = HotKeyManager().GetCommandHotKeys(s.Command);
  if (!keys.empty()) canvas.TextOut(Rect.left + 280, y, THotKeyManager::HotKeyToText(keys[0]));
  canvas.Brush->WriteStyle(bsSolid);
}

void TInsertSymbolForm::InsertBtnClick(TObject* Sender) {
  if (Pages && Pages->ReadActivePage() == SpecSymbTabSheet) SpecSymbLstBxDblClick(Sender);
  else CharMapDblClick(Sender);
}

void TInsertSymbolForm::CloseBtnClick(TObject*) {
  if (Mode != 0) {
    // Any result other than 1 makes ChooseSymbol return 0, and that function hides the modal
    // window's changes afterwards.
    ModalResult = 2;
    return;
  }
  Hide();
}

namespace {

// Makes the window on first use.
TInsertSymbolForm& theWindow() {
  // The watch is renewed together with the form; one left from a freed form would go on reporting
  // the new one as gone.
  if (!windowAlive()) {
    window = CreateForm<TInsertSymbolForm>(nullptr);
    windowWatch = std::make_unique<TComponentWatch>(window);
  }
  return *window;
}

}  // namespace

void TInsertSymbolForm::HotKeyBtnClick(TObject*) {
  // The font has to come from the same grid as the code, because a favourite may belong to a font
  // other than the one on the main map.
  const bool favourite = ActiveMap == FavCharMap && FavCharMap->SelIndex >= 0;
  const std::int32_t code = favourite ? FavCharMap->SelCode : CharMap->SelCode;
  const std::string font = favourite ? FavCharMap->SelFont : CharMap->FontName;
  if (code < 0) return;
  THotKeyManager& keys = HotKeyManager();
  int index = -1;
  // Besides the key, the call reports through index where the symbol's line stands in the list; -1
  // means that it has none yet.
  THotKeyCode key = keys.FindSymbolHotKey(code, font, index);
  char caption[300];
  std::snprintf(caption, sizeof caption, "'%s' symbol #%d", font.c_str(), code);
  if (!RunHotKeyDialog(key, caption, true)) return;
  std::vector<std::string>& lines = keys.SymbolHotKeys;
  const std::string line = font + "\t" + std::to_string(code) + "\t" + std::to_string(key);
  // Key 0 stands for no hot key: an existing line is removed and a missing one needs nothing.
  // Otherwise the line is replaced in place or appended, so a symbol found in the list does not
  // get a second one.
  if (key == 0) {
    if (index >= 0) lines.erase(lines.begin() + index);
  } else if (index >= 0) {
    lines[static_cast<std::size_t>(index)] = line;
  } else {
    lines.push_back(line);
  }
  UpdateState();
}

void TInsertSymbolForm::ExportBtnClick(TObject* Sender) {
  const bool toLibrary = Sender == FindComponent("ClipBtn");
  auto temp = std::make_unique<TDoc>(true);
  temp->InitNewDocument();
  TCommandManager& commands = CommandManager();
  std::string name;
  if (Pages && Pages->ReadActivePage() == SpecSymbTabSheet) {
    const std::int32_t row = SpecSymbLstBx->ReadItemIndex();
    if (row < 0 || row >= static_cast<std::int32_t>(SpecialSymbols.size())) return;
    const TSpecSymbol& special = SpecialSymbols[static_cast<std::size_t>(row)];
    // The command works on the target document, so the temporary one is made the target while it
    // runs. The catch block takes it off again before passing the exception on; otherwise the
    // manager would keep a pointer to a freed document.
    commands.PushTargetDoc(temp.get());
    try {
      commands.Execute(special.Command);
    } catch (...) {
      commands.PopTargetDoc();
      throw;
    }
    commands.PopTargetDoc();
    name = SpecialClipFileName(special.Name);
  } else {
    TCharMapGrid* map = nullptr;
    std::int32_t code = -1;
    if (!checkedSymbol(map, code)) return;
    std::int32_t value = code;
    std::string font = map == FavCharMap ? map->SelFont : CharMap->FontName;
    std::uint8_t mode = 2;
    temp->PerformOperation(okInsertSymbol, {&value, &font, &mode});
    name = SymbolClipFileName(font, code);
  }
  if (toLibrary) {
    if (Options.ClipLib.Folder.empty()) return;
    const std::filesystem::path folder = std::filesystem::path(Options.ClipLib.Folder) / "Symbols";
    std::error_code error;
    // Errors go into the error code and do not throw. If the folder could not be made, that shows
    // in the check for the file after writing.
    std::filesystem::create_directories(folder, error);
    const std::string file = (folder / name).string();
    WriteToFile(*temp, file, 0);
    // A clip that could not be written is not selected.
    if (!std::filesystem::exists(file, error)) return;
    const TCommandRunners& r = CommandRunners();
    if (r.RefreshClipLibrary) r.RefreshClipLibrary();
    if (r.SelectClip) r.SelectClip(file);
  } else {
    SetSelection(*temp, 0, 0, 0, 1, 0);
    // As with the special characters, the temporary document is the target for this one command
    // and must be taken off on both ways out.
    commands.PushTargetDoc(temp.get());
    try {
      commands.Execute(3340);
    } catch (...) {
      commands.PopTargetDoc();
      throw;
    }
    commands.PopTargetDoc();
  }
}

TInsertSymbolForm* InsertSymbolWindow() { return windowAlive() ? window : nullptr; }

void ShowInsertSymbolWindow() {
  // A copy, because SelectSymbol leads to UpdateState, which writes to this same option. A window
  // made just now has already selected the saved symbol in AfterLoad, so the comparison is for one
  // that exists.
  const TInsertSymbolFormState state = Options.Internal.InsertSymbol;
  if (!windowAlive()) {
    theWindow();
  } else if (state.InsSymbol_Font != window->CharMap->FontName || state.InsSymbol_Symbol != window->CharMap->SelCode) {
    // A double click on a symbol in a document asked for this one.
    window->SelectSymbol(installedFont(state.InsSymbol_Font) ? state.InsSymbol_Font : "Symbol",
                         state.InsSymbol_Symbol);
  }
  if (window->Visible) window->BringToFront();
  else window->ShowFloating();
  if (window->CharMap->CanFocus()) window->CharMap->SetFocus();
}

std::int32_t ChooseSymbol(std::string& Font, std::int32_t Code, const std::vector<std::uint16_t>* Allowed,
                          std::int32_t Mode) {
  TInsertSymbolForm& w = theWindow();
  TCharMapGrid& map = *w.CharMap;
  // Font receives the result later on, so the original name is kept to find the temporary list
  // entry again.
  const std::string given = Font;
  // 1. The window becomes an ordinary modal one.
  const bool wasVisible = w.Visible;
  w.Hide();
  const RECT bounds{w.Left, w.Top, w.Left + w.Width, w.Top + w.Height};
  w.WriteFormStyle(fsNormal);
  // Set before the map is touched, so that UpdateState does not store the chooser's symbols in the
  // settings.
  w.Mode = Mode;
  map.UseAllowed = Allowed != nullptr;
  map.Allowed = Allowed ? *Allowed : std::vector<std::uint16_t>{};
  // 2.
  TButton* insert = w.FindComponentAs<TButton>("InsertBtn");
  TButton* close = w.FindComponentAs<TButton>("CloseBtn");
  insert->SetText("OK");
  close->SetText("Cancel");
  TStrings& fonts = *w.FontCmbBx->Items;
  // A font missing from the list is added for the time of the dialog, so that the font box can
  // show it; the flag makes sure an entry that was there before is not deleted.
  const bool added = !Font.empty() && fonts.IndexOf(Font) < 0;
  if (added) fonts.Add(Font);
  // 3.
  const std::int32_t savedCode = map.SelCode, savedTop = map.TopRow;
  const std::string savedFont = map.FontName;
  TCharMapGrid* savedActive = w.ActiveMap;
  if (!Font.empty()) map.FontName = Font;
  map.UpdateFonts();
  if (Code != 0) map.SelectChar(Code, map.FontName, -1, false);
  w.ActiveMap = &map;
  // 4. Only the character map and its code remain.
  const std::int32_t mapShift = Mode == 2 && Allowed ? ScaleUI(15) : 0;
  const std::int32_t shift = Mode == 2 && Allowed ? ScaleUI(70) : ScaleUI(55);
  map.Top -= mapShift;
  map.SetSize();
  w.UpdateFontControls();
  std::vector<TControl*> hidden;
  for (const char* name : {"FavLbl", "AddToFavBtn", "DelFavBtn", "FavCharMap", "HotKeyLbl", "HotKeyEdt", "HotKeyBtn",
                           "ClipBtn", "CopyBtn"})
    if (auto* c = w.FindComponentAs<TControl>(name); c && c->Visible) {
      c->WriteVisible(false);
      hidden.push_back(c);
    }
  if (w.SpecSymbTabSheet) w.SpecSymbTabSheet->WriteTabVisible(false);
  if (w.Pages) w.Pages->WriteActivePage(w.Pages->GetPage(0));
  std::vector<TControl*> moved;
  for (const char* name : {"CodeLbl", "CodeEdt", "DecRadBtn", "HexRadBtn", "InsertBtn", "CloseBtn"})
    if (auto* c = w.FindComponentAs<TControl>(name)) {
      // The lower controls move up by the same amount that the pages and the window lose in
      // height, and the identical shift is added back afterwards.
      c->SetBounds(c->Left, c->Top - shift, c->Width, c->Height);
      moved.push_back(c);
    }
  w.Pages->SetBounds(w.Pages->Left, w.Pages->Top, w.Pages->Width, w.Pages->Height - shift);
  w.SetBounds(w.Left, w.Top, w.Width, w.Height - shift);
  w.WritePosition(poScreenCenter);
  std::int32_t result = 0;
  try {
    // 5.
    if (w.RunModal() == 1) {
      TCharMapGrid* chosen = w.ActiveMap ? w.ActiveMap : &map;
      // A selection of -1 or 0 becomes 0, which the caller reads as cancelled.
      result = chosen->SelCode > 0 ? chosen->SelCode : 0;
      Font = chosen == w.FavCharMap ? chosen->SelFont : map.FontName;
    }
  } catch (...) {
    // An exception from the dialog counts as a cancel, so the restoring steps below still run and
    // the shared window does not stay in its reduced form.
    result = 0;
  }
  // 6. Everything back in reverse order.
  w.WritePosition(poDesigned);
  w.SetBounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
  w.Pages->SetBounds(w.Pages->Left, w.Pages->Top, w.Pages->Width, w.Pages->Height + shift);
  for (TControl* c : moved) c->SetBounds(c->Left, c->Top + shift, c->Width, c->Height);
  if (w.SpecSymbTabSheet) w.SpecSymbTabSheet->WriteTabVisible(true);
  for (TControl* c : hidden) c->WriteVisible(true);
  map.Top += mapShift;
  map.SetSize();
  map.UseAllowed = false;
  map.Allowed.clear();
  w.Mode = 0;
  map.FontName = savedFont;
  map.UpdateFonts();
  if (Code != 0) {
    map.SelectChar(savedCode, savedFont, -1, false);
    map.TopRow = savedTop;
    map.UpdateScrollRange();
  }
  w.ActiveMap = savedActive;
  if (added) {
    const std::int32_t at = fonts.IndexOf(given);
    if (at >= 0) fonts.Delete(at);
  }
  insert->SetText("Insert");
  close->SetText("Close");
  w.UpdateFontControls();
  w.UpdateState();
  w.WriteFormStyle(fsStayOnTop);
  if (wasVisible) w.Show();
  return result;
}

// Connects the window without creating it; that waits for the first use.
void InstallInsertSymbolWindow() {
  RegisterCharMapGrid();
  RegisterFloatingToolWindow("InsertSymbol", [] { return static_cast<TForm*>(InsertSymbolWindow()); });
  CommandRunners().ShowSymbolsWindow = ShowInsertSymbolWindow;
  HotKeyHooks().InsertSymbol = InsertSymbolIntoActiveDocument;
  OptionsHooks().GetInsertSymbolState = [](std::string& Font, std::int32_t& Symbol) {
    // False tells that there is no window to read from, and both outputs are left as they were.
    // With a window, codes below 32, including the -1 of an empty selection, are reported as 32.
    if (!windowAlive()) return false;
    Font = window->CharMap->FontName;
    Symbol = window->CharMap->SelCode >= 32 ? window->CharMap->SelCode : 32;
    return true;
  };
}
