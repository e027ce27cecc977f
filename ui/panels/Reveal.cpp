// The Control Board's Reveal formatting page (see Reveal.h).
#include "ui/panels/Reveal.h"

#include <algorithm>

#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "core/utils/Locale.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/layout/Layout.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/FormatWords.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "operations/Formatting.h"
#include "operations/LocationPreview.h"
#include "platform/nls/CodePages.h"
#include "platform/window/WinUser.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/framework/boxes/HyperBox.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/Messages.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/ToolbarAppearance.h"
#include "ui/framework/forms/App.h"
#include "ui/docwindow/DocForm.h"
#include "ui/panels/ControlBrd.h"
#include "ui/panels/PanelCommon.h"
#include "ui/panels/StylePanel.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/MainMenus.h"

namespace {

// Shows a report of formatting and turns clicks on its links into selections, dialogs and edits.
// RefreshRevealPage keeps the built text and its fragment sets in the page's Shown and hands the
// text to the box. A click goes through LinkClick to RunRevealLink, which checks the report's
// stamp against the document's history before runLink picks a handler by the link's number.
// Handlers find their places in Shown and Doc.Reveal, and the report follows at the next refresh,
// which invalidateUI requests. Hints and hover previews use the same lookup, and a refresh does
// nothing while a preview is open.
constexpr std::int32_t revealPage = 6;
constexpr std::int32_t formatWithoutSelection = 0x80;
constexpr TCommandId cmStyle = 9300;
constexpr std::int32_t helpFontFormat = 9000, helpParagraphFormat = 10000, helpLanguage = 16000;

// The allocated fragment already has an item 0, so the first range overwrites it and the others
// are appended. An empty set would leave that item as allocated, so callers test for emptiness
// first. The caller must give the result back, which TPooled does.
TCompoundFragment* compound(const TFragmentSet& Set) {
  TCompoundFragment* c = AllocCompoundFragment();
  for (std::size_t i = 0; i < Set.size(); ++i) {
    if (i == 0) *c->GetItem(0) = Set[i];
    else c->Insert(c->GetCount(), Set[i]);
  }
  return c;
}

// A pooled compound fragment given back on every exit.
struct TPooled {
  explicit TPooled(TCompoundFragment* F) : F(F) {}
  ~TPooled() { ReleaseCompoundFragment(F); }
  // A copy would release the same fragment to the pool twice.
  TPooled(const TPooled&) = delete;
  TPooled& operator=(const TPooled&) = delete;
  TCompoundFragment* F;
};

// LinkHover tests the same numbers for its previews; change both together, or hovering and
// clicking will disagree on which links lead to places.
bool isSelectLink(std::int32_t Id) {
  return Id == 200 || Id == 8000 || Id == 10500 || (Id >= 1000 && Id < 2000) || (Id >= 3000 && Id < 4000);
}

// The fragments a link acts on.
TFragmentSet fragmentsOf(const TDoc& Doc, const TRevealText& T, std::int32_t Id, std::int32_t N) {
  if (Id >= 1000 && Id < 2000) {
    // The remainder maps 1000 to kind 0, since 1024 is 4 times 256, and 1012 to kind 12. It wraps
    // at 1256, which gives 0 again. Kinds past the table yield an empty set instead of an index
    // out of range.
    const std::int32_t kind = (Id + 24) % 256;
    return kind < RevealObjectKinds ? T.Objects[static_cast<std::size_t>(kind)] : TFragmentSet{};
  }
  // The field type is carried in the link's number: 3005 collects the ranges of all revealed code
  // fields of type 5. N plays no part here.
  if (Id >= 3000 && Id < 4000) {
    TFragmentSet s;
    for (std::int32_t i = 0; i < Doc.Reveal.Fields.Count; ++i) {
      const TField* f = Doc.Reveal.Fields.Get<TField>(i);
      if (f->Kind == FieldKindCode && f->FieldType == Id - 3000) s.push_back(f->Range);
    }
    return s;
  }
  // These three links act on the whole scope of the report, and their dialogs start from the
  // common format stored with the text. The remaining links use N as the number of a set, and an
  // unknown number gives an empty set.
  if (Id == 4900 || Id == 6250 || Id == 11000) return T.ScopeFragments;
  const TFragmentSet* s = T.SetOf(N);
  return s ? *s : TFragmentSet{};
}

// The style of the paragraph where the last fragment of a set starts.
std::int32_t styleOfSet(const TDoc& Doc, const TFragmentSet& Set) {
  // The result is -1 for an empty set or a document without paragraphs. Otherwise the paragraph
  // number is clamped: 12 in a document of 10 paragraphs reads the last one, 9.
  if (Set.empty() || Doc.GetParCount() == 0) return -1;
  const std::int32_t par = std::clamp(Set.back().StartPos.Par, 0, Doc.GetParCount() - 1);
  return Doc.GetPar(par)->ParFormat().StyleIndex;
}

// Moves the caret to the start of the first fragment and scrolls it into view, without assigning
// the set to the selection. Edits call it after their operation to show where they took effect.
void selectFirst(TDoc& Doc, const TFragmentSet& Set) {
  if (Set.empty()) return;
  MoveCaretTo(Doc, Set.front().StartPos.Par, Set.front().StartPos.Offset, 0, 0);
  ScrollCaretIntoView(Doc, 1);
}

// With Ctrl the places are locked and the user's selection is kept. Without it they become the
// selection, and clicking the link again, when they are selected already, scrolls on to the next
// fragment instead.
void select(TDoc& Doc, const TFragmentSet& Set, bool Ctrl) {
  if (Set.empty()) return;
  TPooled f(compound(Set));
  if (Ctrl) {
    if (LocationPreviewState(Doc)) KeepPreviewLocation(Doc, false);
    // The fragments are locked as the selection would be, then the selection comes back.
    TPooled saved(AllocCompoundFragment());
    // okLockSelection is given no fragments and works on the document's selection, so the link's
    // places are put there for the length of the call. The old selection is copied first and
    // returns on failure too.
    saved.F->Assign(*Doc.Selection);
    Doc.Selection->Assign(*f.F);
    try {
      Doc.PerformOperation(okLockSelection, {nullptr});
    } catch (...) {
      Doc.Selection->Assign(*saved.F);
      throw;
    }
    Doc.Selection->Assign(*saved.F);
    UpdateCurrentFormat(Doc);
    RepaintDocument(Doc);
    return;
  }
  // This test comes before the assignment below; after it the two would be equal each time and
  // every click would look like a repeated one.
  if (HasSelection(Doc) && SelectionsEquivalent(Doc, *f.F, *Doc.Selection)) {
    if (LocationPreviewState(Doc)) KeepPreviewLocation(Doc, false);
    else ScrollToNextFragment(Doc);
    return;
  }
  if (LocationPreviewState(Doc)) KeepPreviewLocation(Doc, false);
  Doc.Selection->Assign(*f.F);
  Doc.SelectionAnchor = Set.front().StartPos;
  UpdateCurrentFormat(Doc);
  MoveCaretTo(Doc, Set.front().StartPos.Par, Set.front().StartPos.Offset, 0, 0);
  CaretToSelectionStart(Doc);
  // The view moves only if the selection can't be seen, so clicking a link to visible text doesn't
  // make the page jump.
  if (IsSelectionOutOfView(Doc)) ScrollCaretIntoView(Doc, 4);
  RepaintDocument(Doc);
}

// Opens the font dialog on the format of the link's fragments and applies just what the user
// changed. For link 4900 the starting format is the one computed with the report. Without a dialog
// runner or fragments nothing happens.
void fontDialog(TDoc& Doc, const TRevealText& T, std::int32_t Id, const TFragmentSet& Set) {
  const auto& dialog = CommandRunners().FontFormatDialog;
  if (!dialog || Set.empty()) return;
  TPooled f(compound(Set));
  TCharFormat format = T.CommonChar;
  if (Id != 4900) GetCharFormatOfFragments(Doc, f.F, Set.front(), format);
  // The language is cleared before the copy is taken and again after the dialog, so this link
  // can't change it, whatever the dialog returns.
  format.Language = FormatUnset;
  TCharFormat before = format;
  if (!dialog(format, 0, helpFontFormat)) return;
  // Subtracting the starting format leaves the changed fields. If the text is bold and the user
  // adds italic, italic alone is applied, and sizes that vary within the fragments stay as they
  // were. With no change no operation runs.
  SubtractCharFormat(format, before);
  format.Language = FormatUnset;
  if (IsCharFormatUnset(format)) return;
  std::uint8_t flags = 0;
  Doc.PerformOperation(okCharFormat, {f.F, nullptr, &format, &flags});
  // Link 4900 covers the whole scope, so the caret stays where the user had it.
  if (Id != 4900) selectFirst(Doc, Set);
}

// True as soon as one paragraph touched by the set has a style with a list; paragraphDialog then
// passes 2 instead of 0 to its dialog. The end paragraph counts too, and ranges reaching past the
// document stop at its last paragraph.
bool styledListIn(const TDoc& Doc, const TFragmentSet& Set) {
  for (const TFragment& f : Set)
    for (std::int32_t p = std::max(0, f.StartPos.Par); p <= f.EndPos.Par && p < Doc.GetParCount(); ++p) {
      const TStyle* s = Doc.Styles ? Doc.Styles->GetStyle(Doc.GetPar(p)->ParFormat().StyleIndex) : nullptr;
      if (s && s->HasList()) return true;
    }
  return false;
}

// Works as fontDialog does, but takes its set by value because it may add to it: with no fragments
// it falls back to the caret's paragraph, where fontDialog gives up.
void paragraphDialog(TDoc& Doc, const TRevealText& T, std::int32_t Id, TFragmentSet Set) {
  const auto& dialog = CommandRunners().ParagraphFormatDialog;
  if (!dialog) return;
  if (Set.empty()) {
    TFragment caret;
    MakeFragment(Doc.Caret.Par, Doc.Caret.Offset, Doc.Caret.Par, Doc.Caret.Offset, caret);
    Set.push_back(caret);
  }
  TPooled f(compound(Set));
  TParFormat format = T.CommonPar;
  if (Id != 6250) GetParFormatOfFragments(Doc, f.F, Set.front(), format);
  const TParFormat before = format;
  TPageParams page;
  Doc.GetCaretPageParams(page);
  if (!dialog(format, page, styledListIn(Doc, Set) ? 2 : 0, helpParagraphFormat)) return;
  // Putting the old style back makes the subtraction cancel it, so the operation can't assign
  // another style to the paragraphs.
  format.StyleIndex = before.StyleIndex;
  SubtractParFormat(format, before);
  if (IsParFormatUnset(format)) return;
  Doc.PerformOperation(okParFormat, {f.F, nullptr, &format});
  if (Id != 6250) selectFirst(Doc, Set);
}

// The fields of the revealed entries of the link's places set back to the
// style's values.
void removeDirect(TDoc& Doc, const TRevealText& T, std::int32_t Id, std::int32_t N) {
  // Links 6000 and 10000 reset character fields, 6100 and 10200 paragraph fields. The 10000 and
  // 10200 links take every entry whose places contain the first fragment; the other two take
  // entries whose places are exactly the link's set.
  const bool font = Id == 6000 || Id == 10000;
  const bool one = Id == 10000 || Id == 10200;
  const TFragmentSet* set = T.SetOf(N);
  if (!set || set->empty()) return;
  const std::int32_t par = std::clamp(one ? set->front().EndPos.Par : set->back().StartPos.Par, 0,
                                      std::max(0, Doc.GetParCount() - 1));
  const TStyle* style = Doc.Styles ? Doc.Styles->GetStyle(Doc.GetPar(par)->ParFormat().StyleIndex) : nullptr;
  // Starting from the defaults gives usable values even when the paragraph's style can't be found.
  TCharFormat sc = DefaultCharFormat;
  TParFormat sp = DefaultParFormat;
  if (style) ResolveStyleFormat(*style, &sc, &sp, 0);
  // Fields start unset and only those named by a matching entry are filled. If just bold was
  // revealed at these places, cf carries the style's bold value and nothing else, so the remaining
  // direct formatting survives.
  TCharFormat cf = UnsetCharFormat;
  TParFormat pf = UnsetParFormat;
  const TRevealedFormatting& table = Doc.Reveal.Tables[font ? RevealCharTable : RevealParTable];
  for (std::int32_t i = 0; i < table.Count(); ++i) {
    const auto& e = table.Entry(i);
    bool match = false;
    if (one) {
      match = e.Places->IndexOfContaining(set->front()) >= 0;
    } else {
      TPooled places(compound(*set));
      match = e.Places->Equals(*places.F);
    }
    if (!match) continue;
    if (font) {
      // The language is skipped, so removing direct formatting doesn't alter the language of the
      // text.
      if (e.Property != cfLanguage) cf.Field(e.Property) = sc.Field(e.Property);
    } else if (e.Property != pfStyleIndex) {
      pf.Field(e.Property) = sp.Field(e.Property);
      // One revealed entry can stand for two fields: the left indent goes with the first indent,
      // and the line spacing with its multiple. Resetting one without the other would mix direct
      // and style values.
      if (e.Property == pfLeftIndent) pf.FirstIndent = sp.FirstIndent;
      if (e.Property == pfLineSpacing) pf.LineMultiple = sp.LineMultiple;
    }
  }
  TPooled f(compound(*set));
  if (font) {
    // Stopping here avoids running an operation that changes nothing.
    if (IsCharFormatUnset(cf)) return;
    std::uint8_t flags = 0;
    Doc.PerformOperation(okCharFormat, {f.F, nullptr, &cf, &flags});
  } else {
    if (IsParFormatUnset(pf)) return;
    Doc.PerformOperation(okParFormat, {f.F, nullptr, &pf});
  }
  selectFirst(Doc, *set);
}

// The direct formatting of the link's places becomes the style's own.
void moveIntoStyle(TDoc& Doc, const TRevealText& T, std::int32_t Id, std::int32_t N) {
  const TFragmentSet* set = T.SetOf(N);
  if (!set || set->empty()) return;
  const std::int32_t style = styleOfSet(Doc, *set);
  TPooled places(compound(*set));
  TCharFormat cf = UnsetCharFormat;
  TParFormat pf = UnsetParFormat;
  const bool font = Id == 6200;
  const TRevealedFormatting& table = Doc.Reveal.Tables[font ? RevealCharTable : RevealParTable];
  for (std::int32_t i = 0; i < table.Count(); ++i) {
    const auto& e = table.Entry(i);
    if (!e.Places->Equals(*places.F)) continue;
    if (font) {
      // Language and character style are left out, and the style index below likewise, so none of
      // them can enter the style's definition through this link.
      if (e.Property != cfLanguage && e.Property != cfCharStyle) cf.Field(e.Property) = e.Value;
    } else if (e.Property != pfStyleIndex) {
      pf.Field(e.Property) = e.Value;
      // Pair holds the second value of a two-field entry, the counterpart of the double reset in
      // removeDirect.
      if (e.Property == pfLeftIndent) pf.FirstIndent = e.Pair;
      if (e.Property == pfLineSpacing) pf.LineMultiple = e.Pair;
    }
  }
  if (IsCharFormatUnset(cf) && IsParFormatUnset(pf)) return;
  MergeIntoStyle(Doc, style, cf, pf);
}

void languageDialog(TDoc& Doc, const TRevealText& T, std::int32_t Id, const TFragmentSet& Set) {
  const auto& choose = CommandRunners().ChooseLanguage;
  if (!choose || Set.empty()) return;
  TPooled f(compound(Set));
  TCharFormat current = T.CommonChar;
  if (Id != 11000) GetCharFormatOfFragments(Doc, f.F, Set.front(), current);
  // When the fragments have no common language the dialog starts at 0. Since the format built
  // below has no other field set, fonts and sizes are untouched.
  std::int32_t language = current.Language == FormatUnset ? 0 : current.Language;
  if (!choose(language, 1, "Language", helpLanguage)) return;
  TCharFormat format = UnsetCharFormat;
  format.Language = language;
  std::uint8_t flags = 0;
  // The override names the undo step as a language change, although the operation is the general
  // character one. It is cleared on both ways out, or later operations would carry the same name.
  Doc.UndoNameOverride = unChangeLanguage;
  try {
    Doc.PerformOperation(okCharFormat, {f.F, nullptr, &format, &flags});
  } catch (...) {
    Doc.UndoNameOverride = NoUndoNameOverride;
    throw;
  }
  Doc.UndoNameOverride = NoUndoNameOverride;
}

// Command 9300 on the link's fragments; the selection and caret come back.
void chooseStyle(TDoc& Doc, const TFragmentSet& Set) {
  if (Set.empty()) return;
  if (LocationPreviewState(Doc)) KeepPreviewLocation(Doc, false);
  TPooled f(compound(Set));
  TPooled saved(AllocCompoundFragment());
  // The style command takes no fragments and works on the selection, so the link's places are
  // selected for it. The old state is copied by value because the live selection and caret are
  // about to be overwritten.
  saved.F->Assign(*Doc.Selection);
  const TTextPos caret = Doc.Caret;
  Doc.PushFlag(mfNoScrollToCaret);
  // Runs once on success and once on failure. The flag is popped last, so that moving the caret
  // back still happens under mfNoScrollToCaret and the view stays put.
  auto restore = [&] {
    Doc.Selection->Assign(*saved.F);
    MoveCaretTo(Doc, caret.Par, caret.Offset, 0, 0);
    UpdateCurrentFormat(Doc);
    Doc.PopFlag();
  };
  try {
    Doc.Selection->Assign(*f.F);
    MoveCaretTo(Doc, Set.front().StartPos.Par, Set.front().StartPos.Offset, 0, 0);
    UpdateCurrentFormat(Doc);
    CommandManager().Execute(cmStyle);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// Link 65 deletes style N and link 66 the unused styles listed with the report. Index 0 is skipped
// in both cases. The indices are gathered first and handed over in one call, so none goes stale
// through an earlier deletion here.
void deleteStyles(TDoc& Doc, const TRevealText& T, std::int32_t Id, std::int32_t N) {
  std::vector<std::int32_t> doomed;
  if (Id == 65) {
    if (N > 0) doomed.push_back(N);
  } else {
    for (const auto& [name, index] : T.UnusedStyles)
      if (index > 0) doomed.push_back(index);
  }
  if (!doomed.empty()) DeleteStylesQuietly(Doc, doomed);
}

// Steps through the comparison. In state 1 link 20000 records the first fragment, in state 2 the
// second, and state 3 means that both are stored and formatting can be pasted. Link 20001 discards
// everything recorded.
void compareLink(TDoc& Doc, std::int32_t Id, std::int32_t N) {
  TCompareFormatting& c = EditCompareFormatting(Doc);
  if (Id == 20001) {
    c = TCompareFormatting{};
    return;
  }
  if (Id == 20000) {
    if ((c.State != 1 && c.State != 2) || !HasSelection(Doc)) return;
    TFragment chosen = *Doc.Selection->GetItem(0);
    // A record holds a single range, so a selection in several pieces is reduced to its bounds:
    // pieces in paragraphs 2 and 5 also take in what lies between them.
    if (Doc.Selection->GetCount() > 1) Doc.Selection->GetBounds(chosen);
    if (c.State == 2) {
      TPooled first(compound({c.Stored[0]}));
      // Refusing an identical second selection leaves the state at 2, so the user can select
      // something else and try again.
      if (SelectionsEquivalent(Doc, *first.F, *Doc.Selection)) {
        ShowInformation("Please make a selection different from the first recorded selection.");
        return;
      }
    }
    // State 1 writes slot 0 and state 2 writes slot 1, so the store must come before the
    // increment.
    c.Stored[c.State - 1] = chosen;
    ++c.State;
    MoveCaretTo(Doc, chosen.StartPos.Par, chosen.StartPos.Offset, 4, 0);
    return;
  }
  // 20005: fragment N's formatting onto the other, as one step.
  if (c.State != 3 || (N != 1 && N != 2)) return;
  // For N = 1 the source is slot 0 and the target slot 1; for N = 2 they change places. The test
  // above keeps both indices at 0 or 1.
  const TFragment from = c.Stored[N - 1], to = c.Stored[2 - N];
  TPooled source(compound({from})), target(compound({to}));
  TCharFormat cf = UnsetCharFormat;
  TParFormat pf = UnsetParFormat;
  GetCharFormatOfFragments(Doc, source.F, from, cf);
  GetParFormatOfFragments(Doc, source.F, from, pf);
  // The target keeps its own character style, language, list membership and table state; the other
  // fields that were read are copied.
  cf.CharStyle = cf.Language = FormatUnset;
  pf.List = pf.ListLevel = pf.InTable = FormatUnset;
  RunAsOperation(Doc, unPasteAllFormatting, [&] {
    if (!IsCharFormatUnset(cf)) ApplyCharFormat(Doc, target.F, nullptr, cf, 0);
    if (!IsParFormatUnset(pf)) ApplyParFormat(Doc, target.F, nullptr, pf);
  });
  selectFirst(Doc, {to});
}

// Links that change the report's settings return before any fragments are looked up, because their
// N or Key doesn't name a set. An unknown number does nothing.
void runLink(TDoc& Doc, const TRevealText& T, std::int32_t Id, std::int32_t N, const std::string& Key, bool Ctrl) {
  if (Id >= 0 && Id <= 7) {
    // Each category is one bit, so the click on link 3 flips 0x08 and leaves the other seven
    // alone. HyperBoxCommand sets or clears all eight at once.
    Options.Internal.RevealCategories ^= static_cast<std::uint8_t>(1u << Id);
    return;
  }
  if (Id == 50) {
    Options.Internal.Flags ^= InternalRevealStyleRelative;
    // Every open document reveals again on its next refresh.
    if (TDocDispatcher* docs = GetDocDispatcher())
      for (std::int32_t i = 0; i < docs->Count(); ++i)
        if (TDoc* d = docs->Get(i); d && d->RevealSelection) d->RevealSelection->Clear();
    // Covers this document even if there is no dispatcher or it isn't in its list; clearing twice
    // does no harm.
    if (Doc.RevealSelection) Doc.RevealSelection->Clear();
    return;
  }
  if (Id == 7000 || Id == 7001) {
    auto& keys = RevealExpandedKeys(Doc);
    // Removing the key before adding it keeps it in the list at most once, so a single collapse is
    // enough. The changed list also makes unchangedSinceBuilt fail, which rebuilds the text.
    keys.erase(std::remove(keys.begin(), keys.end(), Key), keys.end());
    if (Id == 7000) keys.push_back(Key);
    return;
  }
  if (Id >= 20000 && Id <= 20005) {
    compareLink(Doc, Id, N);
    return;
  }
  const TFragmentSet set = fragmentsOf(Doc, T, Id, N);
  if (isSelectLink(Id)) return select(Doc, set, Ctrl);
  switch (Id) {
    case 4900: case 5000: case 5100: case 9000: return fontDialog(Doc, T, Id, set);
    case 6250: case 6350: case 6400: case 10100: return paragraphDialog(Doc, T, Id, set);
    case 6000: case 6100: case 10000: case 10200: return removeDirect(Doc, T, Id, N);
    case 11000: case 12000: case 13000: return languageDialog(Doc, T, Id, set);
    case 60: case 61: case 62: case 63: RunStylePageCommand(Doc, 9601, N); return;
    case 65: case 66: return deleteStyles(Doc, T, Id, N);
    case 6200: case 6220: return moveIntoStyle(Doc, T, Id, N);
    case 70: case 71: return chooseStyle(Doc, set);
    default: return;
  }
}

// Describes what a style sets beyond the program's defaults, for the hints. Font and Par choose
// the halves; the half not asked for stays unset and adds nothing to the text. An unknown style
// gives an empty string.
std::string styleDefaults(const TDoc& Doc, std::int32_t Index, bool Font, bool Par) {
  const TStyle* s = Doc.Styles ? Doc.Styles->GetStyle(Index) : nullptr;
  if (!s) return {};
  TCharFormat cf = UnsetCharFormat;
  TParFormat pf = UnsetParFormat;
  ResolveStyleFormat(*s, Font ? &cf : nullptr, Par ? &pf : nullptr, 0);
  // Fields before cfBold aren't compared, so they are described even when they equal the default.
  for (int i = cfBold; i < CharFormatFieldCount; ++i)
    if (cf.Field(i) == DefaultCharFormat.Field(i)) cf.Field(i) = FormatUnset;
  SubtractParFormat(pf, DefaultParFormat);
  pf.StyleIndex = FormatUnset;
  std::string text;
  DescribeFormat(cf, pf, ", ", text, 0, &Doc.Refs);
  return text;
}

}  // namespace

TRevealColors RevealColors() {
  TRevealColors c;
  const COLORREF face = ToolbarAppearance().Face;
  c.Panel = face;
  // On a light panel each channel is cut to 97 percent with integer division, so 240 becomes 232.
  // Dark panels use a fixed colour instead.
  c.Shading = ToolbarAppearance().Dark ? 6316128u
                                       : static_cast<std::uint32_t>(RGB(GetRValue(face) * 97 / 100, GetGValue(face) * 97 / 100,
                                                                        GetBValue(face) * 97 / 100));
  c.Emphasis = ToolbarAppearance().Dark ? static_cast<std::uint32_t>(RGB(255, 112, 112))
                                        : static_cast<std::uint32_t>(RGB(192, 0, 0));
  return c;
}

void RunRevealLink(TDoc& Doc, const TRevealText& Text, std::int32_t Id, std::int32_t N, const std::string& Key,
                   bool Ctrl) {
  // A link made before the document last changed points at old places.
  const std::pair<std::int32_t, std::int32_t> now{Doc.GetLastOperationSerial(), Doc.GetNextRedoSerial()};
  // The click is dropped, not retried: its fragments and style numbers belong to the earlier
  // state. The requested update builds fresh links.
  if (now != Text.Stamp) {
    invalidateUI();
    return;
  }
  const std::int32_t savedEdit = Options.Edit.Flags;
  // The bit is off while the link runs and is put back on both ways out. Restoring that bit alone
  // keeps other changes made meanwhile: 0x81 becomes 0x01, a dialog adds 0x02, and the end value
  // is 0x83.
  Options.Edit.Flags &= ~formatWithoutSelection;
  Doc.PushFlag(mfKeepOccurrenceMode);
  try {
    runLink(Doc, Text, Id, N, Key, Ctrl);
  } catch (...) {
    Doc.PopFlag();
    Options.Edit.Flags = (Options.Edit.Flags & ~formatWithoutSelection) | (savedEdit & formatWithoutSelection);
    invalidateUI();
    throw;
  }
  Doc.PopFlag();
  Options.Edit.Flags = (Options.Edit.Flags & ~formatWithoutSelection) | (savedEdit & formatWithoutSelection);
  invalidateUI();
  if (Doc.Form && Doc.Form->CanFocus()) Doc.Form->SetFocus();
}

std::string RevealLinkHint(const TDoc& Doc, const TRevealText& Text, std::int32_t Id, std::int32_t N) {
  const TFragmentSet set = fragmentsOf(Doc, Text, Id, N);
  const bool many = set.size() > 1;
  // For links 60 to 63 and 65 N is a style index and not a set number, so the set, many and
  // setStyle mean nothing there and their hints don't use them.
  const std::string setStyle = RevealStyleName(Doc, styleOfSet(Doc, set));
  const std::string edit = "Click to edit the style's default formatting";
  // Falls back to the bare click text when the style sets nothing beyond the defaults, so the hint
  // has no empty list.
  auto styleHint = [&](bool Font, bool Par) {
    const std::string d = styleDefaults(Doc, N, Font, Par);
    if (d.empty()) return edit;
    return "Default formatting of the \"" + RevealStyleName(Doc, N) + "\" style:\r\r" + d + ".\r\r" + edit + ".";
  };
  if ((Id >= 1000 && Id < 2000) || (Id >= 3000 && Id < 4000))
    return many ? "Click to select objects in the document" : "Click to select object in the document";
  switch (Id) {
    case 60: return styleHint(true, true);
    case 61: {
      const TStyle* s = Doc.Styles ? Doc.Styles->GetStyle(N) : nullptr;
      std::string d;
      if (s) s->GetDescription(true, d);
      return d + "\r\r" + edit + ".";
    }
    case 62: return styleHint(true, false);
    case 63: return styleHint(false, true);
    case 65: return "Click to delete the style";
    case 70: case 71: return "Click to choose a different style";
    case 200: return many ? "Click to select fragments in the document" : "Click to select fragment in the document";
    case 4900: return "Click to change the font format";
    case 5000:
      return many ? "Click to change the font format of the fragments" : "Click to change the font format of the fragment";
    case 5100: return "Click to change the font format of the \"" + setStyle + "\" paragraphs";
    case 6000: case 6100: case 10000: case 10200: return "Click to remove direct formatting";
    case 6200: case 6220:
      return "Click to include this direct formatting into the default formatting of the \"" + setStyle + "\" style";
    case 6250: return "Click to change the paragraph format";
    case 6350:
      return many ? "Click to change the paragraph format of the fragments"
                  : "Click to change the paragraph format of the fragment";
    case 6400: return "Click to change the paragraph format of the \"" + setStyle + "\" paragraphs";
    case 7000: return "Click to expand fragments";
    case 7001: return "Click to collapse fragments";
    case 8000: return "Click to select fragment in the document";
    case 9000: return "Click to change the font format of the fragment";
    case 10100: return "Click to change the paragraph format of the fragment";
    case 10500: return "Click to select the \"" + setStyle + "\" paragraphs";
    case 11000: return "Click to change language";
    case 12000: return many ? "Click to change language of the fragments" : "Click to change language of the fragment";
    case 13000: return "Click to change language of the fragment";
    default: return {};
  }
}

// ---- TRevealPanel ----------------------------------------------------------------

const TClassInfo& TRevealPanel::StaticClass() {
  static const TClassInfo info{"TRevealPanel", &TCustomControl::StaticClass(), nullptr, {}};
  return info;
}

TRevealPanel::TRevealPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  StyleFlags |= sfAcceptsChildren | sfOpaque;
  Font->WriteName("Arial");
  Caption = new TNonDlgLabel(this);
  Caption->SetParent(this);
  Caption->SetText("Reveal formatting");
  ScopeBox = new TComboBox(this);
  ScopeBox->WriteStyle(csDropDownList);
  ScopeBox->SetParent(this);
  ScopeBox->OnChange = [this](TObject*) { ScopeChange(); };
  CompareCaption = new TNonDlgLabel(this);
  CompareCaption->SetParent(this);
  CompareCaption->SetText("Comparing formatting:");
  CompareCaption->Font->WriteStyle(fsBold);
  CompareCaption->Hide();
  Box = new THyperBox(this);
  Box->SetParent(this);
  Box->OnLinkClick = [this](THyperBoxHLink* Link, POINT, bool) {
    if (Link) LinkClick(*Link, (GetKeyState(VK_CONTROL) & 0x8000) != 0);
  };
  // Links 0 to 7 switch categories of the report and keep the arrow; the rest show the hand.
  Box->OnLinkCursor = [](std::int32_t Id) { return Id >= 0 && Id <= 7 ? crArrow : handCursor; };
  Box->OnLinkHint = [this](THintInfo& Info, std::int32_t Id, std::int32_t N) { LinkHint(Info, Id, N); };
  Box->OnHotLinkChange = [this](TObject*) { LinkHover(); };
  Box->PopupMenu = GetMainPopupMenu("HYPERBOX");
  // Must stay after the creation of the controls, since it uses both labels, the scope box and the
  // hyper box.
  UpdateColors();
}

// Recolours the controls but not the report, whose text was built with the old shading and
// emphasis. The next refresh sees the difference through sameColors and builds it again.
void TRevealPanel::UpdateColors() {
  SetColor(panelColor());
  for (TNonDlgLabel* l : {Caption, CompareCaption}) {
    l->SetColor(panelColor());
    l->Font->WriteColor(textColor());
  }
  ScopeBox->SetColor(ToolbarAppearance().Dark ? static_cast<TColor>(0x80000005) : panelColor());
  Box->InvertGlyphs = ToolbarAppearance().Dark;
  Box->LoadSchemeColors();
  Box->Invalidate();
}

void TRevealPanel::Layout(std::int32_t W, std::int32_t H) {
  // Leaving before LayoutPending is cleared keeps a pending layout alive until the page has a
  // width.
  if (W <= 0) return;
  const std::int32_t m = ScaleUI(2);
  LayoutPending = false;
  Caption->SetPos(m, 0);
  ScopeBox->SetBounds(m, GetCheckBoxHeight(), std::max(0, W - 2 * m), ScopeBox->Height);
  const std::int32_t top = ScopeBox->Top + ScopeBox->Height + m;
  const std::int32_t line = std::max(1, Box->GetLineHeight());
  // The box is cut to whole lines plus 8 pixels, so no line is shown half. With H 500, top 50 and
  // lines of 16, 442 / 16 gives 27 lines and a height of 440.
  const std::int32_t lines = std::max(0, (H - top - 8) / line);
  Box->SetBounds(m, top, std::max(0, W - 2 * m), lines * line + 8);
  if (TDoc* doc = GetActiveDoc()) Box->FormatText(0, &RevealFirstLine(*doc));
  CompareCaption->SetPos(m, std::max(0, (top - CompareCaption->Height) / 2));
}

void TRevealPanel::ScopeChange() {
  // Ready is false while a refresh sets the box's items and index; without this test the page
  // could take its own update for the user's choice.
  if (!Ready) return;
  if (ScopeBox->GetItemIndex() == 1) Options.Internal.Flags |= InternalRevealWholeScope;
  else Options.Internal.Flags &= ~InternalRevealWholeScope;
  invalidateUI();
}

void TRevealPanel::HyperBoxCommand(std::int32_t Command) {
  Options.Internal.RevealCategories = Command == cmExpandAll ? 255 : 0;
  invalidateUI();
}

void TRevealPanel::LinkClick(const THyperBoxHLink& Link, bool Ctrl) {
  TDoc* doc = GetActiveDoc();
  if (!doc) return;
  // The hint goes first, as the link may open a modal dialog.
  if (App) App->HideHint();
  RunRevealLink(*doc, Shown, Link.Id, Link.Id2, Link.Data, Ctrl);
}

void TRevealPanel::LinkHint(THintInfo& Info, std::int32_t Id, std::int32_t N) {
  TDoc* doc = GetActiveDoc();
  if (!doc) return;
  const std::string hint = RevealLinkHint(*doc, Shown, Id, N);
  if (hint.empty()) return;
  Info.HintStr = Utf8ToWide(hint);
  // Style descriptions are long: their window is wider than the page.
  if (Id >= 60 && Id <= 63) Info.HintMaxWidth = Width * 3 / 2;
}

// Previews the places of a link that a click would select, provided the option is on and the
// application is active. On other links, or off all links, an open preview ends, and with it the
// pause in refreshing.
void TRevealPanel::LinkHover() {
  TDoc* doc = GetActiveDoc();
  if (!doc) return;
  THyperBoxHLink* link = Box->HotLink;
  const bool can = (Options.View.Flags & hoverPreviews) && (!App || App->Active) && link;
  const std::int32_t id = link ? link->Id : -1;
  if (!can || !(id == 200 || id == 10500 || id == 8000 || (id >= 1000 && id < 2000) || (id >= 3000 && id < 4000))) {
    if (LocationPreviewState(*doc)) EndLocationPreview(*doc);
    return;
  }
  const TFragmentSet set = fragmentsOf(*doc, Shown, id, link->Id2);
  if (set.empty()) return;
  TPooled f(compound(set));
  BeginLocationPreview(*doc, f.F, nullptr, id >= 1000 && id <= 1012);
}

void TRevealPanel::Paint() {
  Canvas->Brush->WriteColor(panelColor());
  Canvas->FillRect(GetClientRect());
}

void TRevealPanel::Dispatch(TMessage& M) {
  // The inherited handling runs first, so Width and Height are up to date for the layout. With no
  // document open the layout is put off until RefreshRevealPage has one.
  TCustomControl::Dispatch(M);
  if (M.Msg != WM_SIZE) return;
  if (GetActiveDoc()) Layout(Width, Height);
  else LayoutPending = true;
}

namespace {

// A colour added to TRevealColors must be compared here too, or a change to it alone would leave
// the old report on show.
bool sameColors(const TRevealColors& A, const TRevealColors& B) {
  return A.Shading == B.Shading && A.Panel == B.Panel && A.Emphasis == B.Emphasis;
}

// Whether the text shown was built from what the document, the settings and
// the page hold now: the same document unchanged (its text, formats and
// history), the caret, the selection, the typing format, the settings, the
// expanded lines and the colours. Only the report is kept this way; the
// compare steps are built each time.
bool unchangedSinceBuilt(const TRevealPanel& Page, const TDoc& Doc, const TRevealColors& Colors) {
  const TRevealPanel::TBuiltFrom& b = Page.BuiltFrom;
  if (!b.Valid || GetCompareFormatting(Doc).State != 0) return false;
  // The box gets its text only while it has a width. This line makes a report built for a box
  // without one count as outdated, so it is delivered later.
  if (Page.Box->Width <= 0 || Page.Box->Text != Page.Shown.Text) return false;
  return b.Doc.Same(Doc) && b.Flags == Options.Internal.Flags && b.Categories == Options.Internal.RevealCategories &&
         CharFormatsEqual(b.Typing, Doc.CurrentCharFormat) && sameColors(b.Colors, Colors) &&
         b.Expanded == RevealExpandedKeys(Doc);
}

// Stores the values unchangedSinceBuilt compares; an input added to the report needs a line in
// both.
void rememberBuilt(TRevealPanel& Page, const TDoc& Doc, const TRevealColors& Colors) {
  TRevealPanel::TBuiltFrom& b = Page.BuiltFrom;
  b.Doc.Take(Doc);
  b.Flags = Options.Internal.Flags;
  b.Categories = Options.Internal.RevealCategories;
  b.Expanded = RevealExpandedKeys(Doc);
  b.Typing = Doc.CurrentCharFormat;
  b.Colors = Colors;
  b.Valid = true;
}

}  // namespace

void RefreshRevealPage(TRevealPanel& Page) {
  TDoc* doc = GetActiveDoc();
  // Returning during a preview keeps the links under the pointer in place.
  if (!doc || LocationPreviewState(*doc)) return;
  Page.Ready = false;
  const std::int32_t scope = RevealScopeOf(*doc);
  // The scope box's two items.
  const std::string first = HasSelection(*doc) ? "of current selection" : "at current cursor position";
  std::string second = "of whole document";
  if (doc->EditedHeaderFooter) second = scope == RevealFooter ? "of active footer" : "of active header";
  // The box is asked only when its items should change: reading them back
  // is a round of messages per item.
  if (Page.ScopeItems[0] != first || Page.ScopeItems[1] != second) {
    TStrings& items = *Page.ScopeBox->Items;
    while (items.GetCount() < 2) items.Add("");
    if (items.Get(0) != first) items.Put(0, first);
    if (items.Get(1) != second) items.Put(1, second);
    Page.ScopeItems[0] = first;
    Page.ScopeItems[1] = second;
  }
  const std::int32_t chosen = (Options.Internal.Flags & InternalRevealWholeScope) ? 1 : 0;
  if (Page.ScopeBox->GetItemIndex() != chosen) Page.ScopeBox->SetItemIndex(chosen);
  const bool comparing = GetCompareFormatting(*doc).State != 0;
  Page.Caption->WriteVisible(!comparing);
  Page.ScopeBox->WriteVisible(!comparing);
  Page.CompareCaption->WriteVisible(comparing);
  const TRevealColors colors = RevealColors();
  if (!unchangedSinceBuilt(Page, *doc, colors)) {
    TRevealText built;
    // Cleared before building, so that if the build throws, the next refresh tries again instead
    // of trusting a half-finished state.
    Page.BuiltFrom.Valid = false;
    BuildRevealText(*doc, colors, built);
    ++Page.Builds;
    // Compared before the move below replaces Shown. A report that comes out the same isn't
    // formatted again, so Builds can run ahead of Rebuilds.
    const bool changed = built.Text != Page.Shown.Text;
    Page.Shown = std::move(built);
    if (Page.Box->Width > 0 && (changed || Page.Box->Text != Page.Shown.Text)) {
      Page.Box->Text = Page.Shown.Text;
      Page.Box->FormatText(0, &RevealFirstLine(*doc));
      Page.Box->Invalidate();
      ++Page.Rebuilds;
    }
    rememberBuilt(Page, *doc, colors);
  }
  if (Page.LayoutPending) Page.Layout(Page.Width, Page.Height);
  Page.Ready = true;
}

// Gives null when the board has no such page yet or the page is of another class, so callers must
// test it.
TRevealPanel* RevealPage() { return dynamic_cast<TRevealPanel*>(ControlBoardPage(revealPage)); }

// Fills the board's entry for this page. The casts in the callbacks rely on Make creating a
// TRevealPanel, so the entry's functions must be replaced together. SetUp just marks the layout as
// due, and the next refresh with a document carries it out.
void RegisterRevealPage() {
  TBoardPageEntry& e = ControlBoardPages()[revealPage];
  e.Make = [](TComponent* Owner) -> TControl* { return new TRevealPanel(Owner); };
  e.Refresh = [](TControl& Page) { RefreshRevealPage(static_cast<TRevealPanel&>(Page)); };
  e.WheelTarget = [](TControl& Page) -> TControl* { return static_cast<TRevealPanel&>(Page).Box; };
  e.Appearance = [](TControl& Page) { static_cast<TRevealPanel&>(Page).UpdateColors(); };
  e.SetUp = [](TControl& Page) { static_cast<TRevealPanel&>(Page).LayoutPending = true; };
}
