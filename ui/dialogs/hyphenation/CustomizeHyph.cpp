// The "Customize Hyphenation" dialog: the user's hyphenated words of one
// language. The list box shows the hyphenated forms; item n always belongs to
// key n of the sorted key list (the word without its hyphens, in lower case,
// as the engine looks it up).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/Exceptions.h"
#include "core/containers/StringList.h"
#include "core/settings/OptionsHolder.h"
#include "core/text/Languages.h"
#include "core/ui/MessageBox.h"
#include "core/ui/ModalResult.h"
#include "core/utils/Locale.h"
#include "platform/nls/CodePages.h"
#include "proofing/WordCase.h"
#include "ui/dialogs/hyphenation/HyphenationDialogs.h"
#include "ui/dialogs/hyphenation/HyphenationText.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/dialogs/Dialogs.h"
#include "ui/framework/forms/FormBases.h"

namespace {
// Lets the user add, replace, delete, load and save hyphenated words while keeping two parallel
// lists: 8-bit keys in Keys and UTF-8 forms in the list box. Each edit must change both at the
// same index, or a form would be paired with the wrong key. UpdateControls runs after edits,
// typing and clicks to select the matching item and set the buttons.
// ShowCustomizeHyphenationDialog fills the form from the caller's lists and writes them back only
// after OK.
constexpr std::int32_t helpCustomize = 37500;
}  // namespace

std::string TCustomizeHyphForm::GetPattern() const { return NormalizeHyphPattern(PatternEdt->GetText()); }

// The hyphens go first, then the text is converted to the language's 8-bit form, and only then
// lowered, since LowerCase8 works on 8-bit text.
std::string TCustomizeHyphForm::key8(const std::string& Pattern) const {
  return LowerCase8(HyphToAnsi(HyphPatternKey(Pattern), Language));
}

// The range test comes first, so -1 for no selection simply gives false.
bool TCustomizeHyphForm::sameKey(std::int32_t Item, const std::string& Pattern) const {
  return Item >= 0 && Item < PatternLstBx->Items->GetCount() &&
         LocaleCompareText(HyphPatternKey(PatternLstBx->Items->Get(Item)), HyphPatternKey(Pattern)) == 0;
}

const TClassInfo& TCustomizeHyphForm::StaticClass() {
  static const TClassInfo info{"TCustomizeHyphForm", &TFormEx::StaticClass(), nullptr, {}};
  return info;
}

TCustomizeHyphForm::TCustomizeHyphForm(TComponent* AOwner) : TFormEx(AOwner) {
  RegisterMethod("PatternEdtChange", TNotifyEvent([this](TObject*) { UpdateControls(); }));
  RegisterMethod("AddBtnClick", TNotifyEvent([this](TObject*) { AddOrReplace(); }));
  RegisterMethod("DeleteBtnClick", TNotifyEvent([this](TObject*) { Delete(); }));
  RegisterMethod("PatternLstBxClick", TNotifyEvent([this](TObject*) {
                   // Selecting an item from code may raise this event too; the flag keeps such a
                   // selection from overwriting what the user is typing.
                   if (!honourClicks_) return;
                   const std::int32_t i = PatternLstBx->ReadItemIndex();
                   if (i < 0) return;
                   honourClicks_ = false;
                   PatternEdt->SetText(PatternLstBx->Items->Get(i));
                   honourClicks_ = true;
                   // Tells UpdateControls not to scroll, so the row the user has just clicked
                   // stays where it is.
                   fromListClick_ = true;
                   UpdateControls();
                   fromListClick_ = false;
                 }));
  RegisterMethod("LoadBtnClick", TNotifyEvent([this](TObject*) { chooseFile(false); }));
  RegisterMethod("SaveBtnClick", TNotifyEvent([this](TObject*) { chooseFile(true); }));
  RegisterMethod("OKBtnClick", TNotifyEvent([this](TObject*) {
                   // An enabled Add button means the edit holds a pattern that is not in the list,
                   // so closing now would lose it. Any answer but Yes leaves the dialog open.
                   if (AddBtn->ReadEnabled() &&
                       ShowMessageBox(FormatMessage("Are you sure that you want to close this dialog without adding "
                                                    "the \"%s\" pattern?",
                                                    GetPattern().c_str()),
                                      mkConfirmation, mbYesNo) != mrYes)
                     return;
                   ModalResult = mrOk;
                 }));
}

void TCustomizeHyphForm::AfterLoad() {
  TFormEx::AfterLoad();
  PatternEdt = FindComponentAs<TEdit>("PatternEdt");
  PatternLstBx = FindComponentAs<TListBox>("PatternLstBx");
  AddBtn = FindComponentAs<TButton>("AddBtn");
  DeleteBtn = FindComponentAs<TButton>("DeleteBtn");
}

void TCustomizeHyphForm::UpdateControls() {
  // The old value is put back at the end instead of true, because the click handler can reach this
  // method with the flag already off.
  const bool honoured = honourClicks_;
  honourClicks_ = false;
  const std::string pattern = GetPattern();
  const std::string key = HyphPatternKey(pattern);
  if (!key.empty() && !Keys.empty()) {
    TStringList shown;
    // Keys are 8-bit while the typed key is UTF-8, so they are converted before the search. The
    // order is kept, which makes the index found valid for the list box as well.
    for (const std::string& k : Keys) shown.Add(HyphToUtf8(k, Language));
    const std::int32_t i = FindBestPrefixMatch(shown, key, false);
    if (i >= 0) {
      PatternLstBx->WriteItemIndex(i);
      if (!fromListClick_) PatternLstBx->SetTopIndex(i);
    }
  }
  const std::int32_t selected = PatternLstBx->ReadItemIndex();
  // An exact form already listed leaves nothing to add. A different form with the selected item's
  // key turns the button into Replace: with "hy-phen" selected, typing "hyph-en" gives the same
  // key "hyphen".
  AddBtn->WriteEnabled(!pattern.empty() && PatternLstBx->Items->IndexOf(pattern) < 0);
  AddBtn->SetText(selected >= 0 && !pattern.empty() && sameKey(selected, pattern) ? "&Replace" : "&Add");
  DeleteBtn->WriteEnabled(selected >= 0);
  honourClicks_ = honoured;
}

void TCustomizeHyphForm::AddOrReplace() {
  const std::string pattern = GetPattern();
  if (pattern.empty()) return;
  const std::int32_t selected = PatternLstBx->ReadItemIndex();
  if (selected >= 0 && sameKey(selected, pattern)) {
    // The key is the same with either set of hyphens, so Keys needs no change and the item keeps
    // its place.
    PatternLstBx->Items->Put(selected, pattern);
    PatternLstBx->WriteItemIndex(selected);
  } else {
    const std::string key = key8(pattern);
    // The insertion point keeps Keys sorted, after any equal key. With keys "abc" and "def", the
    // key "cde" gets index 1, and the form goes into the list box at 1 too. The index is taken
    // before the insert, which invalidates the iterator.
    const auto at = std::upper_bound(Keys.begin(), Keys.end(), key);
    const auto index = static_cast<std::int32_t>(at - Keys.begin());
    Keys.insert(at, key);
    PatternLstBx->Items->Insert(index, pattern);
    PatternLstBx->WriteItemIndex(index);
  }
  UpdateControls();
}

void TCustomizeHyphForm::Delete() {
  const std::int32_t i = PatternLstBx->ReadItemIndex();
  if (i < 0 || i >= static_cast<std::int32_t>(Keys.size())) return;
  Keys.erase(Keys.begin() + i);
  PatternLstBx->Items->Delete(i);
  const std::int32_t count = PatternLstBx->Items->GetCount();
  if (count > 0) {
    // Selects the item that moved up into the gap, or the new last one: deleting row 2 of three
    // leaves two, so row 1 is selected. When the list becomes empty, the edit keeps its text.
    const std::int32_t next = std::min(i, count - 1);
    PatternLstBx->WriteItemIndex(next);
    PatternEdt->SetText(PatternLstBx->Items->Get(next));
  }
  UpdateControls();
}

// Replaces the whole list, not merging with it. A file that cannot be opened leaves both lists
// untouched.
void TCustomizeHyphForm::LoadFromFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  if (!in) {
    ShowError(FormatMessage("Cannot open file \"%s\".", Path.c_str()));
    return;
  }
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    // The stream is binary, so the carriage return of a CR LF line end is still there.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Lines as they stand: UTF-8, or 8-bit text of the language.
    lines.push_back(IsValidUtf8(line) ? line : HyphToUtf8(line, Language));
  }
  THyphKeys keys;
  for (std::size_t n = 0; n < lines.size(); ++n)
    keys.emplace_back(key8(lines[n]), static_cast<std::int32_t>(n));
  // Each key carries its line number, so sorting the keys also gives the order of the forms. Lines
  // "zo-o" and "a-ble" give ("zoo", 0) and ("able", 1), and "a-ble" is then added first. The
  // stable sort leaves lines with equal keys in file order.
  std::stable_sort(keys.begin(), keys.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
  Keys.clear();
  PatternLstBx->Items->BeginUpdate();
  PatternLstBx->Items->Clear();
  for (const auto& [key, line] : keys) {
    Keys.push_back(key);
    PatternLstBx->Items->Add(lines[static_cast<std::size_t>(line)]);
  }
  PatternLstBx->Items->EndUpdate();
  PatternEdt->SetText("");
  UpdateControls();
}

void TCustomizeHyphForm::SaveToFile(const std::string& Path) const {
  std::ofstream out(Path, std::ios::binary | std::ios::trunc);
  for (std::int32_t i = 0; out && i < PatternLstBx->Items->GetCount(); ++i) out << PatternLstBx->Items->Get(i) << "\n";
  // Closing before the test flushes the buffer, so a write that fails only at this point is
  // reported too.
  out.close();
  if (!out) ShowError(FormatMessage("Cannot write file \"%s\".", Path.c_str()));
}

void TCustomizeHyphForm::chooseFile(bool Save) {
  std::error_code ec;
  // A file chooser can change the process's current folder, so it is noted here and restored
  // afterwards, even when the user cancels. If it cannot be read, the path is empty and the
  // restore is skipped.
  const std::filesystem::path current = std::filesystem::current_path(ec);
  const std::string folder = GetInitialDocFolder();
  std::string path;
  if (Save) {
    // The first "Hyphenation Patterns %d.txt" not yet in the documents folder.
    for (int n = 1;; ++n) {
      path = (std::filesystem::path(folder) / FormatMessage("Hyphenation Patterns %d.txt", n)).string();
      if (!std::filesystem::exists(path, ec)) break;
    }
  }
  bool chosen = false;
  // A hook, when set, takes the place of both choosers. For saving, path already holds the
  // proposed name; for loading it is empty.
  if (HyphenationDialogHooks().ChooseFile) {
    chosen = HyphenationDialogHooks().ChooseFile(Save, path);
  } else if (Save) {
    auto* dialog = new TSaveDialog(this);
    dialog->Title = "Save Hyphenation Patterns";
    dialog->Filter = "Text Files (*.txt)|*.txt";
    dialog->DefaultExt = "txt";
    dialog->Options |= OpenOption(ofOverwritePrompt);
    dialog->WriteInitialDir(folder);
    dialog->FileName = path;
    chosen = dialog->Execute();
    path = dialog->FileName;
    dialog->Free();
  } else {
    auto* dialog = new TOpenDialog(this);
    dialog->Title = "Load Hyphenation Patterns";
    dialog->Filter = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*";
    dialog->DefaultExt = "txt";
    dialog->Options |= OpenOption(ofPathMustExist) | OpenOption(ofFileMustExist);
    dialog->WriteInitialDir(folder);
    chosen = dialog->Execute();
    path = dialog->FileName;
    dialog->Free();
  }
  if (!current.empty()) std::filesystem::current_path(current, ec);
  if (!chosen || path.empty()) return;
  if (Save) SaveToFile(path);
  else LoadFromFile(path);
}

// Forms must be in the order of Keys, since item n is paired with key n from here on. The line
// numbers in Keys are not carried into the form.
bool ShowCustomizeHyphenationDialog(THyphKeys& Keys, std::vector<std::string>& Forms, std::int32_t Language,
                                    const std::string& InitialPattern) {
  auto* form = CreateForm<TCustomizeHyphForm>(nullptr);
  bool ok = false;
  try {
    form->SetHelpId(helpCustomize);
    form->SetText(FormatMessage("Customize Hyphenation: %s", GetLangManager()->GetLanguageName(Language).c_str()));
    form->Language = Language;
    for (TControl* c : {static_cast<TControl*>(form->PatternEdt), static_cast<TControl*>(form->PatternLstBx)}) {
      c->Font->WriteName("Arial");
      SetFontCharsetForLocale(*c->Font, static_cast<LCID>(Language));
    }
    for (const auto& key : Keys) form->Keys.push_back(key.first);
    for (const std::string& f : Forms) form->PatternLstBx->Items->Add(HyphToUtf8(f, Language));
    form->PatternEdt->SetText(InitialPattern);
    form->UpdateControls();
    ok = form->RunModal() == mrOk;
    if (ok) {
      Keys.clear();
      Forms.clear();
      for (std::size_t n = 0; n < form->Keys.size(); ++n) {
        // The second value is renumbered to n, so it again points at the form pushed in the same
        // step.
        Keys.emplace_back(form->Keys[n], static_cast<std::int32_t>(n));
        Forms.push_back(HyphToAnsi(form->PatternLstBx->Items->Get(static_cast<std::int32_t>(n)), Language));
      }
    }
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}

THyphenationDialogHooks& HyphenationDialogHooks() {
  // Created on the first call and shared by later ones, so a hook stays set until it is replaced.
  static THyphenationDialogHooks hooks;
  return hooks;
}
