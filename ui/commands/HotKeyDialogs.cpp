// The four hot-key dialogs.
#include "ui/commands/HotKeyDialogs.h"

#include <algorithm>
#include <cctype>

#include "core/containers/StringList.h"
#include "core/graphics/Graphics.h"
#include "core/settings/Options.h"
#include "core/text/Colors.h"
#include "core/text/FontManager.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "ui/commands/CommandNames.h"
#include "ui/commands/CommandRunners.h"
#include "ui/framework/controls/HotKeyEdit.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/DlgButtons.h"

// Builds the hot-key dialogs and the functions that run them. In THotKeysFrm a choice of category
// refills the item list, a choice of item refills the key lists, and each edit goes through one
// THotKeyEditor that RunHotKeysDialog cancels unless the dialog is accepted. THotKeyForm obtains
// one key for a caller, TChooseHotKeyFrm offers the free keys to both of these, and
// TAssignedHotKeysForm lists the keys in use. List rows carry an id, key, colour or flag as a
// plain number in their object slot. InstallHotKeyDialogs registers the form classes and publishes
// the main dialog.
THotKeyDialogHooks& HotKeyDialogHooks() {
  static THotKeyDialogHooks hooks;
  return hooks;
}

namespace {

constexpr TColor SelectedItemColor = 0xF1CDA8;  // a light blue
constexpr TColor SilverColor = 0xC0C0C0;
// Ids from here up are dropped from the command lists, because fonts, sizes and colours have
// categories of their own.
constexpr std::int32_t FirstParameterisedId = 200000;
const char* const NoneText = "(None)";
const char* const AllCommandsText = "All Commands";

std::string Fill(std::string Pattern, const std::vector<std::string>& Values) {
  std::size_t from = 0;
  for (const std::string& v : Values) {
    const auto at = Pattern.find("%s", from);
    if (at == std::string::npos) break;
    Pattern.replace(at, 2, v);
    // The search resumes behind the inserted value, so a "%s" inside a value stays as text: "%s to
    // %s" with "a%s" and "b" gives "a%s to b". Surplus placeholders stay and surplus values are
    // ignored.
    from = at + v.size();
  }
  return Pattern;
}

bool isButton(TObject* Sender, std::uint8_t Kind) {
  const auto* b = dynamic_cast<TDlgButton*>(Sender);
  return b && b->Kind == Kind;
}

void enable(TControl* Control, bool On) {
  if (Control) Control->WriteEnabled(On);
}

// A size in half points as the list shows it: "10 pt", "10.5 pt".
std::string sizeText(std::int32_t HalfPoints) {
  return std::to_string(HalfPoints / 2) + (HalfPoints % 2 ? ".5" : "") + " pt";
}

std::string categoryName(const char* Name) {
  std::string name = Name;
  // A category name may hold a carriage return as a line break; the list needs it on one line.
  std::replace(name.begin(), name.end(), '\r', ' ');
  return name;
}

// The object slots in these lists hold numbers cast to pointers, so they must not be dereferenced
// or freed.
std::intptr_t objectOf(TListBox* List, std::int32_t Index) {
  return reinterpret_cast<std::intptr_t>(List->Items->GetObject(Index));
}

void* asObject(std::intptr_t Value) { return reinterpret_cast<void*>(Value); }

}  // namespace

std::string FitWithEllipsis(const std::string& Text, std::int32_t Width,
                            const std::function<std::int32_t(const std::string&)>& Measure, bool* Cut) {
  if (Cut) *Cut = false;
  // Text that fits comes back untouched; trailing punctuation is trimmed only from a shortened
  // one.
  if (Measure(Text) <= Width) return Text;
  if (Cut) *Cut = true;
  // The longest head (whole UTF-8 characters) that leaves room for the dots.
  std::size_t lo = 0, hi = Text.size();
  // Steps back to the start of a UTF-8 character: bytes of the form 10xxxxxx continue one, and
  // cutting before them would split it. The full length needs no step.
  auto boundary = [&](std::size_t n) {
    while (n > 0 && n < Text.size() && (static_cast<unsigned char>(Text[n]) & 0xC0) == 0x80) --n;
    return n;
  };
  while (lo < hi) {
    // lo is a length that fits, or 0, and hi is the longest still considered. Rounding up
    // guarantees progress: with lo 4 and hi 5 it tries 5, where rounding down would try 4 for
    // ever.
    const std::size_t mid = boundary((lo + hi + 1) / 2);
    // Stepping back to a character start can bring mid down to lo again; without this exit the
    // loop would repeat the same step.
    if (mid <= lo) {
      hi = lo;
      break;
    }
    if (Measure(Text.substr(0, mid) + "...") <= Width) lo = mid;
    else hi = mid - 1;
  }
  // Blanks and punctuation before the dots are dropped, so the head "Copy, " becomes "Copy...".
  // When no character fits, the result is the dots alone, even if they are wider than Width.
  std::size_t n = boundary(lo);
  while (n > 0 && (std::isspace(static_cast<unsigned char>(Text[n - 1])) ||
                   std::ispunct(static_cast<unsigned char>(Text[n - 1]))))
    --n;
  return Text.substr(0, n) + "...";
}

// ---- THotKeysFrm

const TClassInfo& THotKeysFrm::StaticClass() {
  static const TClassInfo info{"THotKeysFrm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

THotKeysFrm::THotKeysFrm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  // One editor serves the whole life of the form, so its Cancel can cover everything done in the
  // dialog.
  Editor = std::make_unique<THotKeyEditor>(HotKeyManager());
  // Binds a member function to a handler name, so the names here must agree with those under which
  // the handlers are looked up.
  auto notify = [this](const char* Name, void (THotKeysFrm::*Method)(TObject*)) {
    RegisterMethod(Name, TNotifyEvent([this, Method](TObject* s) { (this->*Method)(s); }));
  };
  notify("CategoryLstBxClick", &THotKeysFrm::CategoryLstBxClick);
  notify("CmdLstBxClick", &THotKeysFrm::CmdLstBxClick);
  notify("HotKeyChange", &THotKeysFrm::HotKeyChange);
  notify("AssignBtnClick", &THotKeysFrm::AssignBtnClick);
  notify("RmvBtnClick", &THotKeysFrm::RmvBtnClick);
  notify("RestoreBtnClick", &THotKeysFrm::RestoreBtnClick);
  notify("RestoreAllBtnClick", &THotKeysFrm::RestoreAllBtnClick);
  notify("ShowAllBtnClick", &THotKeysFrm::ShowAllBtnClick);
  notify("ChooseBtnClick", &THotKeysFrm::ChooseBtnClick);
  RegisterMethod("CategoryLstBxDrawItem",
                 TDrawItemEvent([this](TWinControl* c, std::int32_t i, RECT r, TOwnerDrawState s) {
                   CategoryLstBxDrawItem(c, i, r, s);
                 }));
  RegisterMethod("CategoryLstBxMeasureItem", TMeasureItemEvent([this](TWinControl* c, std::int32_t i, std::int32_t& h) {
                   CategoryLstBxMeasureItem(c, i, h);
                 }));
  RegisterMethod("CmdLstBxDrawItem", TDrawItemEvent([this](TWinControl* c, std::int32_t i, RECT r, TOwnerDrawState s) {
                   CmdLstBxDrawItem(c, i, r, s);
                 }));
  RegisterMethod("CmdLstBxMouseMove", TMouseMoveEvent([this](TObject* s, TShiftState sh, int x, int y) {
                   CmdLstBxMouseMove(s, sh, x, y);
                 }));
}

void THotKeysFrm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  CategoryLstBx = FindComponentAs<TListBox>("CategoryLstBx");
  CmdLstBx = FindComponentAs<TListBox>("CmdLstBx");
  AssignedLstBx = FindComponentAs<TListBox>("AssignedLstBx");
  OriginalLstBx = FindComponentAs<TListBox>("OriginalLstBx");
  HotKey = FindComponentAs<THotKey>("HotKey");
  RmvBtn = FindComponentAs<TButton>("RmvBtn");
  ChooseBtn = FindComponentAs<TButton>("ChooseBtn");
  AssignBtn = FindComponentAs<TButton>("AssignBtn");
  RestoreBtn = FindComponentAs<TButton>("RestoreBtn");
  // This list is for reading only. It stays disabled and grey because fillKeyList is called for it
  // with Enable false.
  OriginalLstBx->WriteEnabled(false);
  OriginalLstBx->SetColor(clBtnFace);
  CategoryLstBx->SetBounds(CategoryLstBx->Left, CategoryLstBx->Top, CategoryLstBx->Width, CmdLstBx->Height);

  TStrings& items = *CategoryLstBx->Items;
  items.BeginUpdate();
  // Categories 7 to 9 and the last one are skipped, so 10 follows directly on 6 and a row number
  // is no category number. The real number goes into the object slot.
  for (int c = 0; c < CommandCategoryCount - 1; ++c)
    if (c <= 6 || c >= 10) items.AddObject(categoryName(CommandCategories[c].Name), asObject(c));
  items.AddObject(AllCommandsText, asObject(AllCommandsCategory));
  const char* const paramNames[4] = {"Fonts", "Font Sizes", "Font Colors", "Highlight Colors"};
  // The names must stand in the order of the kinds from phFont to phHighlight, since the kind is
  // the index.
  for (int kind = phFont; kind <= phHighlight; ++kind) items.AddObject(paramNames[kind], asObject(ParamCategory(kind)));
  items.EndUpdate();
  // Fills the other lists through the click handlers, so it has to follow the lookup of all
  // controls.
  SelectCategory(0);
}

std::intptr_t THotKeysFrm::SelectedCategory() {
  const std::int32_t i = CategoryLstBx->ReadItemIndex();
  // With no row selected the first category, 0, is assumed.
  return i < 0 ? 0 : objectOf(CategoryLstBx, i);
}

THotKeyTarget THotKeysFrm::SelectedTarget() {
  const std::int32_t i = CmdLstBx->ReadItemIndex();
  // A disabled list is an empty one. The target returned then has no command and no parameter
  // kind, which callers treat as nothing selected.
  if (i < 0 || !CmdLstBx->ReadEnabled()) return {};
  const std::intptr_t category = SelectedCategory();
  if (category >= 0) return THotKeyTarget{static_cast<TCommandId>(objectOf(CmdLstBx, i)), -1, ""};
  // Parameter categories are stored as the complement of their kind, which makes them negative:
  // kind 2 is -3, and ~(-3) is 2 again.
  const int kind = static_cast<int>(~category);
  // A font is identified by its name, the other kinds by their number as text: the row "10.5 pt"
  // carries 21 and gives "21".
  if (kind == phFont) return THotKeyTarget{0, kind, CmdLstBx->Items->Get(i)};
  return THotKeyTarget{0, kind, std::to_string(static_cast<std::int32_t>(objectOf(CmdLstBx, i)))};
}

void THotKeysFrm::SelectCategory(std::int32_t Index) {
  CategoryLstBx->WriteItemIndex(Index);
  // The handler is called directly, so the dependent lists refresh without waiting for the control
  // to report a click.
  CategoryLstBxClick(CategoryLstBx);
}

void THotKeysFrm::SelectItem(std::int32_t Index) {
  CmdLstBx->WriteItemIndex(Index);
  CmdLstBxClick(CmdLstBx);
}

void THotKeysFrm::CategoryLstBxClick(TObject*) {
  const std::intptr_t category = SelectedCategory();
  TStrings& items = *CmdLstBx->Items;
  items.BeginUpdate();
  items.Clear();
  // The flags belong to the old rows; drawing the new ones fills the map again.
  CutItems.clear();
  if (category >= 0) {
    // One bit stands for one category: category 3 alone gives 8, while all commands set bits 0 to
    // 28.
    const std::uint32_t bits = category == AllCommandsCategory ? (1u << 29) - 1 : 1u << category;
    auto list = CommandTexts().ListCategoryCommands(bits);
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& e) { return e.second >= FirstParameterisedId; }),
               list.end());
    // Only the joined list is sorted by name; a single category keeps the order it was delivered
    // in. The stable sort keeps commands of equal name in their given order.
    if (category == AllCommandsCategory)
      std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, id] : list) items.AddObject(name, asObject(id));
  } else {
    switch (static_cast<int>(~category)) {
      case phFont:
        if (TFontManager* fonts = GetFontManager()) fonts->FillFontNameList(items);
        break;
      case phSize:
        for (std::int32_t size : Options.General.FontSizes) items.AddObject(sizeText(size), asObject(size));
        break;
      case phFontColor:
      case phHighlight: {
        const bool font = ~category == phFontColor;
        // The first row carries a marker instead of a colour, which CmdLstBxDrawItem replaces by a
        // palette colour when it paints the swatch.
        items.AddObject(font ? "Auto" : NoneText, asObject(static_cast<std::int32_t>(AutoColorMarker)));
        const auto& palette = Options.Colors.Palette;
        // Entry 0 of the palette is passed over, so the colours listed begin with entry 1.
        for (std::size_t k = 1; k < palette.size(); ++k) {
          const auto color = static_cast<std::int32_t>(palette[k]);
          items.AddObject(TColorManager::GetColorName(color), asObject(color));
        }
        break;
      }
      default: break;
    }
  }
  items.EndUpdate();
  // An empty category disables the list and selects no row, and the click handler below then
  // clears the key lists and buttons as well.
  const bool any = items.GetCount() > 0;
  CmdLstBx->WriteEnabled(any);
  CmdLstBx->WriteItemIndex(any ? 0 : -1);
  CmdLstBxClick(CmdLstBx);
}

void THotKeysFrm::fillKeyList(TListBox* List, const std::vector<THotKeyCode>& Keys, bool Enable) {
  TStrings& items = *List->Items;
  items.BeginUpdate();
  items.Clear();
  for (THotKeyCode key : Keys) items.AddObject(THotKeyManager::HotKeyToText(key), asObject(key));
  // This row has no key behind it. In the assigned list it always goes with a disabled list, which
  // RmvBtnClick checks before it reads a key.
  if (Keys.empty()) items.Add(NoneText);
  items.EndUpdate();
  // With Enable false only the rows change; enabled state, colour and selection stay as they were.
  if (!Enable) return;
  List->WriteEnabled(!Keys.empty());
  List->SetColor(Keys.empty() ? clBtnFace : clWindow);
  if (!Keys.empty()) List->WriteItemIndex(0);
}

void THotKeysFrm::CmdLstBxClick(TObject*) {
  const THotKeyTarget target = SelectedTarget();
  if (!target.IsParam() && target.Id == 0) {
    fillKeyList(AssignedLstBx, {}, true);
    fillKeyList(OriginalLstBx, {}, false);
    // AssignBtn is missing here because updateAssignBtn switches it off once the hot-key field is
    // empty.
    for (TControl* c : std::initializer_list<TControl*>{RmvBtn, HotKey, ChooseBtn, RestoreBtn}) enable(c, false);
    HotKey->SetHotKey(0);
    updateAssignBtn();
    return;
  }
  const auto current = Editor->CurrentKeys(target);
  // Parameter items have no default keys, so for them Restore is available as soon as one key is
  // assigned.
  const auto defaults = target.IsParam() ? std::vector<THotKeyCode>{} : HotKeyManager().GetDefaultHotKeys(target.Id);
  fillKeyList(AssignedLstBx, current, true);
  fillKeyList(OriginalLstBx, defaults, false);
  enable(RmvBtn, !current.empty());
  // The vectors are compared in order, so the same keys in another order also count as changed.
  enable(RestoreBtn, current != defaults);
  enable(ChooseBtn, true);
  enable(HotKey, true);
  HotKey->SetHotKey(0);
  updateAssignBtn();
}

void THotKeysFrm::updateAssignBtn() {
  const THotKeyTarget target = SelectedTarget();
  // The first half of a two-key chord is not a complete key yet and counts as none.
  const THotKeyCode key = HotKey->WaitingForSecondKey ? 0 : HotKey->HotKey;
  bool on = key != 0 && (target.IsParam() || target.Id != 0);
  if (on) {
    const auto current = Editor->CurrentKeys(target);
    // A key this item already has cannot be assigned again. A key held by another item does not
    // switch the button off here.
    on = std::find(current.begin(), current.end(), key) == current.end();
  }
  AssignBtn->WriteEnabled(on);
}

void THotKeysFrm::HotKeyChange(TObject*) {
  // A change can be reported before AfterLoad has found the controls. AssignBtn is looked up after
  // HotKey, so testing it covers both.
  if (AssignBtn) updateAssignBtn();
}

void THotKeysFrm::AssignBtnClick(TObject*) {
  const THotKeyTarget target = SelectedTarget();
  const THotKeyCode key = HotKey->HotKey;
  Editor->Assign(target, key);
  // The lists are read again whatever came of the assignment. The refresh also empties the hot-key
  // field, so the Assign button goes off.
  CmdLstBxClick(CmdLstBx);
  updateAssignBtn();
  if (HotKey->CanFocus()) HotKey->SetFocus();
}

void THotKeysFrm::RmvBtnClick(TObject*) {
  const THotKeyTarget target = SelectedTarget();
  const std::int32_t i = AssignedLstBx->ReadItemIndex();
  if (target.IsParam()) {
    // For a parameter item the key is given as 0 and the selected row plays no part; a command
    // needs the exact key.
    Editor->Remove(target, 0);
  } else {
    if (i < 0 || !AssignedLstBx->ReadEnabled()) return;
    Editor->Remove(target, static_cast<THotKeyCode>(objectOf(AssignedLstBx, i)));
  }
  CmdLstBxClick(CmdLstBx);
}

void THotKeysFrm::RestoreBtnClick(TObject*) {
  Editor->RestoreOriginal(SelectedTarget());
  CmdLstBxClick(CmdLstBx);
}

void THotKeysFrm::RestoreAllBtnClick(TObject*) {
  if (Editor->RestoreAll()) CmdLstBxClick(CmdLstBx);
}

void THotKeysFrm::ShowAllBtnClick(TObject*) { ShowAssignedHotKeys(); }

void THotKeysFrm::ChooseBtnClick(TObject*) {
  THotKeyCode key = 0;
  if (!RunChooseHotKey(key, true)) return;
  // The chosen key only goes into the field; the user still has to press Assign.
  HotKey->SetHotKey(key);
  updateAssignBtn();
  if (HotKey->CanFocus()) HotKey->SetFocus();
}

void THotKeysFrm::DlgButtonClick(TObject* Sender) {
  // An enabled Assign button means that a complete key was entered but not assigned, so OK would
  // lose it.
  if (isButton(Sender, dbOK) && AssignBtn->ReadEnabled()) {
    const std::int32_t i = CmdLstBx->ReadItemIndex();
    const std::string question =
        Fill("Are you sure that you want to close this dialog without assigning the \"%s\" hot key to the \"%s\" "
             "command?",
             {THotKeyManager::HotKeyToText(HotKey->HotKey), i >= 0 ? CmdLstBx->Items->Get(i) : std::string()});
    if (ShowMessageBox(question, mkConfirmation, mbYesNo) != mrYes) {
      // Clearing the result keeps the dialog open; any answer but Yes comes here.
      ModalResult = 0;
      return;
    }
  }
  TStdDlgForm::DlgButtonClick(Sender);
}

void THotKeysFrm::CategoryLstBxMeasureItem(TWinControl*, std::int32_t Index, std::int32_t& Height) {
  const bool all = Index >= 0 && Index < CategoryLstBx->Items->GetCount() &&
                   CategoryLstBx->Items->Get(Index) == AllCommandsText;
  // The heights must agree with CategoryLstBxDrawItem, which gives 13 units to the text and leaves
  // the other 12 to the separator.
  Height = ScaleUI(all ? 25 : 13);
}

void THotKeysFrm::CategoryLstBxDrawItem(TWinControl*, std::int32_t Index, RECT Rect, TOwnerDrawState) {
  TCanvas& canvas = *CategoryLstBx->Canvas;
  canvas.FillRect(Rect);
  const std::string text = CategoryLstBx->Items->Get(Index);
  std::int32_t top = Rect.top;
  if (objectOf(CategoryLstBx, Index) == AllCommandsCategory) {
    // The separator bar above the item that joins every category.
    const std::int32_t extra = (Rect.bottom - Rect.top) - ScaleUI(13);
    // At scale 1 the row is 25 high, so extra is 12, the two-pixel bar covers offsets 5 and 6, and
    // the text starts 12 lower.
    const std::int32_t mid = Rect.top + extra / 2;
    const TColor brush = canvas.Brush->ReadColor();
    canvas.Brush->WriteColor(SilverColor);
    canvas.FillRect(RECT{Rect.left + ScaleUI(2), mid - 1, Rect.right - ScaleUI(2), mid + 1});
    canvas.Brush->WriteColor(brush);
    top += extra;
  }
  // A clear brush lets the text stand on the background already painted; the solid style is put
  // back for the next FillRect.
  canvas.Brush->WriteStyle(bsClear);
  canvas.TextOut(Rect.left + ScaleUI(2), top + (ScaleUI(13) - canvas.LineHeight()) / 2, text);
  canvas.Brush->WriteStyle(bsSolid);
}

void THotKeysFrm::CmdLstBxDrawItem(TWinControl*, std::int32_t Index, RECT Rect, TOwnerDrawState State) {
  TCanvas& canvas = *CmdLstBx->Canvas;
  const TColor background = (State & odSelected) ? SelectedItemColor : clWhite;
  canvas.Brush->WriteColor(background);
  canvas.FillRect(Rect);
  canvas.Font->WriteColor(clBlack);
  canvas.Brush->WriteStyle(bsClear);
  const std::string text = CmdLstBx->Items->Get(Index);
  const std::intptr_t object = objectOf(CmdLstBx, Index);
  const std::intptr_t category = SelectedCategory();
  const std::int32_t height = Rect.bottom - Rect.top;
  auto centredTop = [&](TCanvas& c) { return Rect.top + (height - c.LineHeight()) / 2; };
  auto measure = [&canvas](const std::string& s) { return canvas.MeasureTextWidth(s); };

  if (category >= 0) {
    // The glyph in a square at the left, the name beside it.
    const std::int32_t inset = ScaleUI(3);
    // The cell is square because its width also derives from the row height: a height of 24 with
    // an inset of 3 gives 18 by 18.
    const RECT cell{Rect.left + inset, Rect.top + inset, Rect.left + height - inset, Rect.bottom - inset};
    if (HotKeyDialogHooks().DrawCommandGlyph) {
      HotKeyDialogHooks().DrawCommandGlyph(static_cast<TCommandId>(object), canvas, cell);
      // The hook paints on the same canvas and may leave another brush behind, so colour and style
      // are set again before the text.
      canvas.Brush->WriteColor(background);
      canvas.Brush->WriteStyle(bsClear);
    }
    const std::int32_t x = Rect.left + height + ScaleUI(2);
    bool cut = false;
    const std::string shown = FitWithEllipsis(text, Rect.right - x - ScaleUI(2), measure, &cut);
    // Recorded while painting, as only here is the available width known; CmdLstBxMouseMove reads
    // it to decide on a hint.
    CutItems[Index] = cut;
    canvas.TextOut(x, centredTop(canvas), shown);
  } else if (~category == phFont) {
    canvas.TextOut(Rect.left + ScaleUI(4), centredTop(canvas), text);
    // The name in its own face, right-aligned in what the name leaves.
    TFont saved;
    // The canvas font is shared with the rows painted next, so it is copied here and put back
    // after the sample.
    saved.Assign(canvas.Font.get());
    canvas.Font->WriteName(text);
    canvas.Font->WriteHeight(-ScaleUI(18));
    // At scale 1 a row 300 wide leaves 246 for the sample. It is measured in its own face, as the
    // cut and the right alignment depend on that width.
    const std::int32_t room = Rect.right - Rect.left - ScaleUI(50) - ScaleUI(4);
    const std::string sample = FitWithEllipsis(text, room, measure);
    canvas.TextOut(Rect.right - ScaleUI(4) - canvas.MeasureTextWidth(sample), centredTop(canvas), sample);
    canvas.Font->Assign(&saved);
  } else if (~category == phSize) {
    canvas.TextOut(Rect.left + ScaleUI(4), centredTop(canvas), text);
  } else {
    // A swatch in a silver frame, the name after it.
    TColor swatch = static_cast<TColor>(object);
    // The marker was stored through a signed 32-bit value and may have been sign-extended in the
    // slot, so only the low 32 bits are compared.
    if (static_cast<std::uint32_t>(object) == AutoColorMarker) {
      const TColorManager* colors = GetColorManager();
      // Automatic font colour shows palette entry 0 and no highlight shows entry 3; without an
      // active palette they fall back to black and white.
      const int entry = ~category == phFontColor ? 0 : 3;
      swatch = colors && colors->ActivePalette ? static_cast<TColor>(colors->ActivePalette->Entries[entry].Color)
                                               : (entry == 0 ? clBlack : clWhite);
    }
    const std::int32_t inset = ScaleUI(6);
    const RECT frame{Rect.left + ScaleUI(4), Rect.top + inset, Rect.left + ScaleUI(32), Rect.bottom - inset};
    canvas.Brush->WriteStyle(bsSolid);
    canvas.Brush->WriteColor(SilverColor);
    canvas.FrameRect(frame);
    canvas.Brush->WriteColor(swatch & 0xFFFFFF);
    canvas.FillRect(RECT{frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1});
    canvas.Brush->WriteStyle(bsClear);
    canvas.TextOut(Rect.left + ScaleUI(38), centredTop(canvas), text);
  }
  // Each branch ends with a clear brush, and the next row's FillRect needs a solid one.
  canvas.Brush->WriteStyle(bsSolid);
}

void THotKeysFrm::CmdLstBxMouseMove(TObject*, TShiftState, int X, int Y) {
  const std::int32_t index = CmdLstBx->ItemAtPos(POINT{X, Y});
  const auto it = CutItems.find(index);
  const bool cut = index >= 0 && it != CutItems.end() && it->second;
  // No row and a row whose name fits both give -1, so moving among such rows changes nothing. Only
  // a different cut name, or leaving one, updates the hint.
  const std::int32_t hintItem = cut ? index : -1;
  if (hintItem == HintItem) return;
  HintItem = hintItem;
  CmdLstBx->WriteHint(cut ? CmdLstBx->Items->Get(index) : std::string());
  // Drops the hint on display, which still belongs to the previous row.
  if (App) App->CancelHint();
}

// ---- THotKeyForm

const TClassInfo& THotKeyForm::StaticClass() {
  static const TClassInfo info{"THotKeyForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

THotKeyForm::THotKeyForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("ChooseBtnClick", TNotifyEvent([this](TObject* s) { ChooseBtnClick(s); }));
  RegisterMethod("ClearBtnClick", TNotifyEvent([this](TObject* s) { ClearBtnClick(s); }));
}

void THotKeyForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  HotKey = FindComponentAs<THotKey>("HotKey");
  WriteActiveControl(HotKey);
}

// Must run after loading and before the form is shown, since DlgButtonClick compares the entered
// key with OpenedKey.
void THotKeyForm::Setup(THotKeyCode Key, const std::string& Target, bool Chords) {
  OpenedKey = Key;
  TargetName = Target;
  AllowChords = Chords;
  HotKey->WriteSupportsComplexHotKeys(Chords);
  HotKey->SetHotKey(Key);
}

void THotKeyForm::ChooseBtnClick(TObject*) {
  THotKeyCode key = 0;
  if (!RunChooseHotKey(key, AllowChords)) return;
  HotKey->SetHotKey(key);
  if (HotKey->CanFocus()) HotKey->SetFocus();
}

void THotKeyForm::ClearBtnClick(TObject*) {
  HotKey->SetHotKey(0);
  if (HotKey->CanFocus()) HotKey->SetFocus();
}

void THotKeyForm::DlgButtonClick(TObject* Sender) {
  const THotKeyCode key = HotKey->WaitingForSecondKey ? 0 : HotKey->HotKey;
  // Cancelling, leaving no complete key or keeping the opened key takes nothing from another
  // command, so the form closes without further tests.
  if (isButton(Sender, dbCancel) || key == 0 || key == OpenedKey) return TStdDlgForm::DlgButtonClick(Sender);
  // Used by both refusals below: the dialog stays open with the cursor in the field, ready for
  // another key.
  auto stay = [this] {
    ModalResult = 0;
    if (HotKey->CanFocus()) HotKey->SetFocus();
  };
  if (IsReservedHotKey(key)) {
    ShowInformation(
        Fill("The \"%s\" hot key is reserved. Please choose another hot key.", {THotKeyManager::HotKeyToText(key)}));
    return stay();
  }
  THotKeyEditor editor(HotKeyManager());
  // The target is empty because this form only frees the key; storing it is left to the caller of
  // RunHotKeyDialog. A false answer returns the user to the field.
  if (!editor.TakeKeyAfterAsking(key, THotKeyTarget{}, TargetName)) return stay();
  TStdDlgForm::DlgButtonClick(Sender);
}

// ---- TChooseHotKeyFrm

const TClassInfo& TChooseHotKeyFrm::StaticClass() {
  static const TClassInfo info{"TChooseHotKeyFrm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TChooseHotKeyFrm::TChooseHotKeyFrm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("LstBxDblClick", TNotifyEvent([this](TObject* s) { LstBxDblClick(s); }));
}

void TChooseHotKeyFrm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  LstBx = FindComponentAs<TListBox>("LstBx");
}

// Has to run before the form is shown. The first free key is preselected, so OK works at once;
// with no free key the selection stays empty.
void TChooseHotKeyFrm::Fill(bool WithChords) {
  TStrings& items = *LstBx->Items;
  items.BeginUpdate();
  items.Clear();
  for (THotKeyCode key : HotKeyManager().ListFreeHotKeys(WithChords))
    items.AddObject(THotKeyManager::HotKeyToText(key), asObject(key));
  items.EndUpdate();
  if (items.GetCount() > 0) LstBx->WriteItemIndex(0);
}

THotKeyCode TChooseHotKeyFrm::SelectedKey() {
  const std::int32_t i = LstBx->ReadItemIndex();
  return i < 0 ? 0 : static_cast<THotKeyCode>(objectOf(LstBx, i));
}

void TChooseHotKeyFrm::LstBxDblClick(TObject* Sender) {
  // A double click with a key selected closes the form by the same route as a button.
  if (SelectedKey() != 0) DlgButtonClick(Sender);
}

// ---- TAssignedHotKeysForm

const TClassInfo& TAssignedHotKeysForm::StaticClass() {
  static const TClassInfo info{"TAssignedHotKeysForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TAssignedHotKeysForm::TAssignedHotKeysForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  // A single "Close" button, which is both the default and the cancel button.
  Buttons->ButtonIndexes = "1";
  RegisterMethod("CopyBtnClick", TNotifyEvent([this](TObject* s) { CopyBtnClick(s); }));
  RegisterMethod("LstBxDrawItem", TDrawItemEvent([this](TWinControl* c, std::int32_t i, RECT r, TOwnerDrawState s) {
                   LstBxDrawItem(c, i, r, s);
                 }));
}

void TAssignedHotKeysForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  LstBx = FindComponentAs<TListBox>("LstBx");
  if (TDlgButton* close = Buttons->ButtonsByKind[dbCancel]) {
    close->SetText("Close");
    close->WriteDefault(true);
  }
  const auto& palette = HotKeyDialogHooks().PaletteItems;
  // Without the PaletteItems hook the list is built from the manager's keys alone.
  Lines = ListAssignedHotKeys(HotKeyManager(), palette ? palette() : std::vector<std::pair<std::string, THotKeyCode>>{});
  TStrings& items = *LstBx->Items;
  items.BeginUpdate();
  for (const TAssignedHotKey& line : Lines) items.AddObject(line.Text, asObject(line.Marked ? 1 : 0));
  items.EndUpdate();
}

void TAssignedHotKeysForm::CopyBtnClick(TObject*) {
  std::string text;
  // The line break goes in front of each line but the first, so the copied text does not end in an
  // empty line.
  for (std::size_t i = 0; i < Lines.size(); ++i) text += (i ? "\r\n" : "") + Lines[i].Text;
  if (HotKeyDialogHooks().PutTextOnClipboard) HotKeyDialogHooks().PutTextOnClipboard(text);
}

void TAssignedHotKeysForm::LstBxDrawItem(TWinControl*, std::int32_t Index, RECT Rect, TOwnerDrawState) {
  TCanvas& canvas = *LstBx->Canvas;
  canvas.FillRect(Rect);
  const std::string line = LstBx->Items->Get(Index);
  const auto tab = line.find('\t');
  // A tab separates the key from the rest. Without one, substr takes the whole line as the key and
  // the rest is empty.
  const std::string key = line.substr(0, tab), rest = tab == std::string::npos ? "" : line.substr(tab + 1);
  const bool marked = objectOf(LstBx, Index) != 0;
  const auto* hotKeys = FindComponentAs<TControl>("HotKeysLbl");
  const auto* commands = FindComponentAs<TControl>("CommandsLbl");
  // The distance between the two heading labels sets the column, so the text lines up under them;
  // 150 units serve if either is missing. The added 5 matches the margin of the key.
  const std::int32_t column = (hotKeys && commands ? commands->Left - hotKeys->Left : ScaleUI(150)) + ScaleUI(5);
  canvas.Brush->WriteStyle(bsClear);
  const TFontStyles style = canvas.Font->ReadStyle();
  if (marked) canvas.Font->WriteStyle(style | fsBold);
  canvas.TextOut(Rect.left + ScaleUI(5), Rect.top + (Rect.bottom - Rect.top - canvas.LineHeight()) / 2, key);
  // The style goes back before the second column is drawn, so only the key is bold and later rows
  // are unaffected.
  canvas.Font->WriteStyle(style);
  canvas.TextOut(Rect.left + column, Rect.top + (Rect.bottom - Rect.top - canvas.LineHeight()) / 2, rest);
  canvas.Brush->WriteStyle(bsSolid);
}

// ---- Running them

namespace {
// Creates a form, passes it to Run and frees it on return as well as on an exception. The result
// is held by value across Free, so Run must return something, and nothing that points into the
// form.
template <class T, class TRun>
auto runForm(TRun&& Run) {
  T* form = CreateForm<T>(nullptr);
  try {
    auto result = Run(*form);
    form->Free();
    return result;
  } catch (...) {
    form->Free();
    throw;
  }
}
}  // namespace

void RunHotKeysDialog() {
  THotKeyManager& keys = HotKeyManager();
  // Global hot keys are off while the dialog is open. Both ways out register them again, so they
  // then follow the assignments as the dialog left them.
  keys.UnregisterGlobalHotKeys();
  try {
    runForm<THotKeysFrm>([](THotKeysFrm& Form) {
      if (Form.RunModal() == 1) {
        if (HotKeyDialogHooks().HotKeysChanged) HotKeyDialogHooks().HotKeysChanged();
      } else {
        // Any result but 1 ends here, and the editor takes back what was edited while the dialog
        // was open.
        Form.Editor->Cancel();
      }
      return true;
    });
  } catch (...) {
    keys.RegisterGlobalHotKeys(GlobalHotKeyCommands.data(), static_cast<int>(GlobalHotKeyCommands.size()) - 1);
    throw;
  }
  keys.RegisterGlobalHotKeys(GlobalHotKeyCommands.data(), static_cast<int>(GlobalHotKeyCommands.size()) - 1);
}

bool RunHotKeyDialog(THotKeyCode& Key, const std::string& TargetName, bool AllowChords) {
  return runForm<THotKeyForm>([&](THotKeyForm& Form) {
    Form.Setup(Key, TargetName, AllowChords);
    if (Form.RunModal() != 1) return false;
    // Key is written only on acceptance and may become 0, which means that the user cleared it or
    // left a chord half entered.
    Key = Form.HotKey->WaitingForSecondKey ? 0 : Form.HotKey->HotKey;
    return true;
  });
}

bool RunChooseHotKey(THotKeyCode& Key, bool WithChords) {
  return runForm<TChooseHotKeyFrm>([&](TChooseHotKeyFrm& Form) {
    Form.Fill(WithChords);
    if (Form.RunModal() != 1) return false;
    const THotKeyCode key = Form.SelectedKey();
    // Accepting with no row selected counts as cancelling, so Key keeps its old value whenever
    // false is returned.
    if (key == 0) return false;
    Key = key;
    return true;
  });
}

void ShowAssignedHotKeys() {
  runForm<TAssignedHotKeysForm>([](TAssignedHotKeysForm& Form) { return Form.RunModal(); });
}

void InstallHotKeyDialogs() {
  for (const TClassInfo* info : {&THotKeysFrm::StaticClass(), &THotKeyForm::StaticClass(),
                                 &TChooseHotKeyFrm::StaticClass(), &TAssignedHotKeysForm::StaticClass()})
    RegisterComponentClass(*info);
  // Commands reach the dialog through this handler, so this function has to run before the
  // hot-keys command can be used.
  CommandRunners().RunHotKeysDialog = RunHotKeysDialog;
}
