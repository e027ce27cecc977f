// The working copy of a style list (see StyleListWork.h).
#include "ui/dialogs/styles/StyleListWork.h"

#include <algorithm>
#include <map>

#include "core/containers/StringList.h"
#include "core/ui/MessageBox.h"
#include "document/history/FormatSteps.h"
#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "document/model/Styles.h"
#include "ui/commands/HotKeys.h"

namespace {

// Pattern with each "%s" replaced by the next value.
std::string fillPlaceholders(std::string Pattern, const std::vector<std::string>& Values) {
  std::size_t from = 0;
  for (const std::string& v : Values) {
    const std::size_t at = Pattern.find("%s", from);
    if (at == std::string::npos) break;
    Pattern.replace(at, 2, v);
    // The search goes on behind the inserted value, so a "%s" inside a style name is not taken for
    // a placeholder: "A %s B %s" with "x%s" and "y" has from at 5 after the first value and ends
    // as "A x%s B y".
    from = at + v.size();
  }
  return Pattern;
}

std::vector<std::int32_t> derivedOf(const TStyleList& Styles, std::int32_t Index) {
  TList list;
  Styles.GetDerivedStyles(Index, list, true);
  std::vector<std::int32_t> out;
  for (std::int32_t i = 0; i < list.Count; ++i) out.push_back(static_cast<std::int32_t>(list.GetInt(i)));
  return out;
}

bool contains(const TList& List, std::int32_t Value) {
  return List.ContainsItem(reinterpret_cast<TListItem>(static_cast<std::intptr_t>(Value)));
}

void removeValue(TList& List, std::int32_t Value) {
  List.RemoveItem(reinterpret_cast<TListItem>(static_cast<std::intptr_t>(Value)));
}

}  // namespace

// Initial maps each working index to the index the style had at construction, -1 for styles added
// since; additions and deletions must keep it in step. With three styles it is {0, 1, 2}; deleting
// style 1 leaves {0, 2}, and a change to working style 1 is then recorded as 2.
TStyleListWork::TStyleListWork(TFormatStyleListInfo& AInfo) : Info(AInfo) {
  for (std::int32_t i = 0; i < Styles().Count(); ++i) Initial.push_back(i);
}

TStyleList& TStyleListWork::Styles() const { return *Info.NewStyles; }

// RedefinedStyles holds original indexes, each once. A style added since has no original to
// redefine and is not recorded.
void TStyleListWork::RecordChanged(std::int32_t Index) {
  if (Index < 0 || Index >= static_cast<std::int32_t>(Initial.size())) return;
  const std::int32_t initial = Initial[static_cast<std::size_t>(Index)];
  if (initial >= 0 && !contains(*Info.RedefinedStyles, initial)) Info.RedefinedStyles->AddInt(initial);
}

// Styles based on Index, directly or not, are recorded with it, since its change reaches them
// through their bases.
void TStyleListWork::RecordChangedWithDerived(std::int32_t Index) {
  RecordChanged(Index);
  for (std::int32_t d : derivedOf(Styles(), Index)) RecordChanged(d);
}

// Tries "Style 1", "Style 2" and so on against both names of each style, so with "Style 1" and
// "Style 3" present the result is "Style 2".
std::string TStyleListWork::NewStyleName(const TStyleList& Styles) {
  for (std::int32_t n = 1;; ++n) {
    const std::string name = "Style " + std::to_string(n);
    bool used = false;
    for (std::int32_t i = 0; i < Styles.Count() && !used; ++i) {
      const TStyle* s = Styles.GetStyle(i);
      used = LocaleCompareText(s->Name, name) == 0 || LocaleCompareText(s->DisplayName, name) == 0;
    }
    if (!used) return name;
  }
}

std::int32_t TStyleListWork::AddNewStyle() {
  TStyleList& styles = Styles();
  auto* made = new TStyle(&styles);
  made->Name = made->DisplayName = NewStyleName(styles);
  made->BasedOn = 0;
  styles.Add(made);
  const std::int32_t index = styles.Count() - 1;
  // The new style is its own next style, and its index is known only after Add.
  made->NextStyle = index;
  Initial.push_back(-1);
  if (TStyleManager* manager = GetStyleManager()) manager->AssignBuiltInIds(styles);
  return index;
}

void TStyleListWork::DropNewStyle(std::int32_t Index) {
  if (!Styles().GetStyle(Index)) return;
  Styles().DeleteStyle(Index);
  Initial.erase(Initial.begin() + Index);
}

void TStyleListWork::StoreModifiedStyle(std::int32_t Index, const TStyle& Edited) {
  TStyle* style = Styles().GetStyle(Index);
  if (!style) return;
  // Recording before and after the assignment makes no duplicates, because RecordChanged skips
  // indexes already listed.
  RecordChangedWithDerived(Index);
  style->Assign(Edited);
  style->Owner = &Styles();
  style->ParFormat.StyleIndex = Index;
  if (TStyleManager* manager = GetStyleManager()) manager->AssignBuiltInIds(Styles());
  // A new base may have made it derived from other styles.
  RecordChangedWithDerived(Index);
}

bool TStyleListWork::CanReparent(std::int32_t Source, std::int32_t Target) const {
  const TStyle* source = Styles().GetStyle(Source);
  if (!source || !Styles().GetStyle(Target) || Source == Target || source->BasedOn == Target) return false;
  const std::vector<std::int32_t> derived = derivedOf(Styles(), Source);
  // A target derived from the source is refused, as it would close a circle of bases: with B based
  // on A, A cannot be dropped on B.
  return std::find(derived.begin(), derived.end(), Target) == derived.end();
}

bool TStyleListWork::Reparent(std::int32_t Source, std::int32_t Target) {
  if (!CanReparent(Source, Target)) return false;
  Styles().GetStyle(Source)->BasedOn = Target;
  RecordChangedWithDerived(Source);
  return true;
}

// Deleted holds indexes from before the deletion. With {2, 5} deleted, a StyleIndex of 7 becomes
// 5, 3 becomes 2, and 5 becomes -1 for no style.
void TStyleListWork::renumberAfterDelete(const std::vector<std::int32_t>& Deleted) {
  auto newIndex = [&](std::int32_t Old) -> std::int32_t {
    if (std::find(Deleted.begin(), Deleted.end(), Old) != Deleted.end()) return -1;
    return Old - static_cast<std::int32_t>(std::count_if(Deleted.begin(), Deleted.end(),
                                                         [&](std::int32_t d) { return d < Old; }));
  };
  if (Info.StyleIndex >= 0) Info.StyleIndex = newIndex(Info.StyleIndex);
}

// Asks unless Quiet, records the loss by original index, deletes the styles and moves the
// highlight to the base. On false the list and the records are untouched.
bool TStyleListWork::DeleteStyle(std::int32_t Index, bool Quiet) {
  TStyleList& styles = Styles();
  const TStyle* style = styles.GetStyle(Index);
  if (!style) return false;
  const std::string name = style->DisplayName;
  if (style->BuiltInId == bsNormal) {
    if (!Quiet) ShowInformation(fillPlaceholders("Style \"%s\" is the default style and cannot be deleted.", {name}));
    return false;
  }
  const std::vector<std::int32_t> derived = derivedOf(styles, Index);
  bool withDerived = false;
  if (!derived.empty()) {
    std::vector<std::string> names;
    for (std::int32_t d : derived) names.push_back(styles.GetStyle(d)->DisplayName);
    std::sort(names.begin(), names.end(),
              [](const std::string& A, const std::string& B) { return LocaleCompareText(A, B) < 0; });
    std::string joined;
    for (const std::string& n : names) joined += (joined.empty() ? "" : ", ") + n;
    // This answer stands when Quiet, so a quiet deletion takes the derived styles too.
    TModalResult answer = mrYes;
    if (!Quiet)
      answer = ShowMessageBox(
          fillPlaceholders("The following styles are based on the \"%s\" style:\r\r\r%s\r\r\rClick \"Yes\" to "
                           "delete \"%s\" with all its derivatives.\r\rClick \"No\" to delete \"%s\" alone.",
                           {name, joined, name, name}),
          mkConfirmation, mbYesNoCancel);
    if (answer != mrYes && answer != mrNo) return false;
    withDerived = answer == mrYes;
  } else if (!Quiet && ShowMessageBox(fillPlaceholders("Are you sure that you want to delete style \"%s\"?", {name}),
                                      mkConfirmation, mbYesNo) != mrYes) {
    return false;
  }
  std::vector<std::int32_t> doomed{Index};
  if (withDerived) doomed.insert(doomed.end(), derived.begin(), derived.end());
  std::sort(doomed.begin(), doomed.end());
  for (std::int32_t d : doomed) {
    const std::int32_t initial = Initial[static_cast<std::size_t>(d)];
    // A style added in the working copy has no original, so its deletion needs no record.
    if (initial < 0) continue;
    if (!contains(*Info.DeletedStyles, initial)) Info.DeletedStyles->AddInt(initial);
    // A deleted style must not also be listed as redefined.
    removeValue(*Info.RedefinedStyles, initial);
  }
  if (!withDerived)
    for (std::int32_t d : derived) RecordChanged(d);
  // The base the highlight moves to, by its identity across the deletion.
  const TStyle* base = styles.GetStyle(style->BasedOn);
  if (!base || std::find(doomed.begin(), doomed.end(), style->BasedOn) != doomed.end()) base = styles.GetStyle(0);
  // Highest first, so the indexes still to come stay valid: with {2, 5}, deleting 2 first would
  // leave the old style 5 at 4.
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
    styles.DeleteStyle(*it);
    Initial.erase(Initial.begin() + *it);
  }
  renumberAfterDelete(doomed);
  // Read only now, since the deletion may have moved the base to a lower index.
  Highlighted = base ? base->ParFormat.StyleIndex : 0;
  return true;
}

bool TStyleListWork::MergeImport(TImportStylesInfo& Import, TDoc* Source) {
  TStyleList& styles = Styles();
  if (!styles.ImportStyles(Import, true)) return false;
  // Styles added by the import lie beyond the old size and get -1, which keeps Initial as long as
  // the list.
  Initial.resize(static_cast<std::size_t>(styles.Count()), -1);
  for (std::int32_t i = 0; i < Import.Replaced.Count; ++i) RecordChanged(static_cast<std::int32_t>(Import.Replaced.GetInt(i)));
  if (Import.Added.Count > 0) Highlighted = static_cast<std::int32_t>(Import.Added.GetInt(0));
  else if (Import.Replaced.Count > 0) Highlighted = static_cast<std::int32_t>(Import.Replaced.GetInt(0));
  // The imported styles name lists of their own document: those lists are
  // copied into this one, once each, and the styles name the copies.
  TDoc* doc = styles.Doc;
  if (!Source || !doc || Source == doc) return true;
  std::map<std::int32_t, std::int32_t> copies;
  auto fix = [&](std::int32_t Index) {
    TStyle* s = styles.GetStyle(Index);
    if (!s || !s->HasList()) return;
    const std::int32_t id = s->ParFormat.List;
    if (auto found = copies.find(id); found != copies.end()) {
      s->ParFormat.List = found->second;
      return;
    }
    const auto* list = Source->Refs.GetAs<TAutoList>(id);
    // With no such list in the source, the style gives up its list and level; the id belongs to
    // the other document and means nothing in this one.
    if (!list) {
      s->ParFormat.List = FormatUnset;
      s->ParFormat.ListLevel = FormatUnset;
      return;
    }
    TAutoList* copy = TAutoList::CopyFor(*list, *doc);
    doc->Lists->Add(copy);
    doc->Refs.Add(copy);
    // The id is taken after Refs has the copy. Remembering it under the source id lets later
    // styles share the copy: two styles naming source list 4 end up naming one new list.
    copies[id] = doc->Refs.IdOf(copy);
    s->ParFormat.List = copies[id];
  };
  for (std::int32_t i = 0; i < Import.Added.Count; ++i) fix(static_cast<std::int32_t>(Import.Added.GetInt(i)));
  for (std::int32_t i = 0; i < Import.Replaced.Count; ++i) fix(static_cast<std::int32_t>(Import.Replaced.GetInt(i)));
  return true;
}

// Returns 0 when the dialog may go on, 1 for two equal display names, and 2 when the user cancels
// at a shared hot key. Rename is set only with 1, to the later of the pair: for names A, B, A, i
// is 0 and j is 2, so Rename is 2.
std::int32_t TStyleListWork::Check(std::int32_t& Rename) const {
  const TStyleList& styles = Styles();
  for (std::int32_t i = 0; i < styles.Count(); ++i) {
    const TStyle* a = styles.GetStyle(i);
    for (std::int32_t j = 0; j < styles.Count(); ++j) {
      if (i == j) continue;
      const TStyle* b = styles.GetStyle(j);
      if (LocaleCompareText(a->DisplayName, b->DisplayName) == 0) {
        ShowInformation(
            fillPlaceholders("The style list contains several styles with the same \"%s\" name. Duplicate names are "
                             "not allowed. Please rename style(s).",
                             {b->DisplayName}));
        Rename = j;
        return 1;
      }
      // Hot key 0 stands for none, so styles without a key do not clash.
      if (a->HotKey != 0 && a->HotKey == b->HotKey && a->Name != b->Name) {
        const TModalResult answer =
            ShowMessageBox(fillPlaceholders("Styles \"%s\" and \"%s\" have same hot key (%s).",
                                {a->DisplayName, b->DisplayName, THotKeyManager::HotKeyToText(a->HotKey)}),
                           mkWarning, MsgButton(mbIgnore) | MsgButton(mbCancel));
        return answer == mrIgnore ? 0 : 2;
      }
    }
  }
  return 0;
}
