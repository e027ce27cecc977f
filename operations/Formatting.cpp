// The paragraph, character, tab and reset-to-style workers.
#include "operations/Formatting.h"

#include <algorithm>
#include <vector>

#include "core/Exceptions.h"
#include "core/settings/Options.h"
#include "document/history/Dispatcher.h"
#include "document/history/FormatSteps.h"
#include "document/model/Doc.h"
#include "document/model/Styles.h"
#include "document/model/TableStructure.h"
#include "document/model/TextAccess.h"
#include "operations/DocumentSettings.h"
#include "operations/FormattingSteps.h"
#include "operations/PageSettings.h"
#include "operations/SectionOperations.h"
#include "operations/SpellcheckServices.h"
#include "operations/StyleOperations.h"

namespace {

// The fragments a worker acts on: the range when given, else the fragments,
// else the selection.
TCompoundFragment* targetFragments(TDoc& doc, const TCompoundFragment* fragments, const TFragment* range) {
  // The new set is used as holding one item already, which a given range overwrites as it stands,
  // without normalizing.
  TCompoundFragment* f = AllocCompoundFragment();
  if (range) {
    *f->GetItem(0) = *range;
  } else {
    // Works on a copy, so that Normalize here and SetCount in ApplyCharFormat leave the caller's
    // fragments and the document's selection alone.
    f->Assign(fragments ? *fragments : *doc.Selection);
    f->Normalize();
  }
  return f;
}

// Releases a pooled fragment set on every way out.
struct TFragmentsHolder {
  TCompoundFragment* F;
  ~TFragmentsHolder() { ReleaseCompoundFragment(F); }
};

// A formatting change leaves the selection and the caret where they were
// (without a selection when ClearSelection is set).
void keepSelectionAndCaret(TDoc& doc, bool clearSelection) {
  TPostActions& pa = doc.GetPostActions();
  pa.CaretPos = doc.Caret;
  if (clearSelection)
    pa.Selection->Clear();
  else
    pa.Selection->Assign(*doc.Selection);
}

// Throws on a range outside the document. Since the start may not lie behind the end, testing the
// start's lower and the end's upper paragraph bound covers both positions.
void checkRange(const TDoc& doc, const TFragment& r) {
  if (r.StartPos.Par < 0 || r.EndPos.Par >= doc.GetParCount() || CompareTextPos(r.StartPos, r.EndPos) > 0 ||
      r.StartPos.Offset < 0 || r.EndPos.Offset < 0)
    throw EQuilloraError("Invalid text range.");
}

// The format a row-end paragraph receives: the default one, still in its table.
TParFormat rowEndFormat() {
  TParFormat f = DefaultParFormat;
  f.InTable = 1;
  return f;
}

// A row end consists of its mark alone, so the length test rules out ordinary text before the
// table is looked at.
bool isRowEndParagraph(const TDoc& doc, std::int32_t par) {
  return doc.GetPar(par)->GetLength() == 1 && IsRowEndPar(doc, par);
}

// The (field, value) pairs that turn Current into Format: the indent pair
// first, moving only the edge the user sees when one of the two is given.
void changedPairs(const TParFormat& format, const TParFormat& current, std::vector<std::int32_t>& pairs) {
  pairs.clear();
  // With first indent -360 and left indent 720 the visible edge is at 360. Setting the left indent
  // to 1000 must put that edge at 1000, so the stored left indent becomes 1360.
  const std::int32_t g = format.FirstIndent, x = format.LeftIndent;
  if (g != FormatUnset || x != FormatUnset) {
    const std::int32_t f = current.FirstIndent, l = current.LeftIndent;
    std::int32_t newFirst = f, newLeft = l;
    if (g != FormatUnset && x != FormatUnset) {
      newFirst = g;
      newLeft = x;
    } else if (x != FormatUnset) {
      newLeft = f < 0 ? x - f : x;
    } else {
      // Setting only the first indent keeps the visible edge. From -360 and 720 the edge is 360: a
      // new first indent of -200 gives a left indent of 560, and one of 200 gives 360.
      const std::int32_t visible = f < 0 ? l + f : l;
      newFirst = g;
      newLeft = g < 0 ? visible - g : visible;
    }
    // Values the paragraph already has are left out, so an empty result tells ApplyParFormat that
    // the paragraph needs no change.
    if (newFirst != f) pairs.insert(pairs.end(), {pfFirstIndent, newFirst});
    if (newLeft != l) pairs.insert(pairs.end(), {pfLeftIndent, newLeft});
  }
  // Starts behind the indent pair, which was worked out above and must not be added a second time
  // with its raw values.
  for (int field = pfLineSpacing; field < ParFormatFieldCount; ++field) {
    const std::int32_t v = format.Field(field);
    if (v != FormatUnset && v != current.Field(field)) pairs.insert(pairs.end(), {field, v});
  }
}

bool isUnset(const TParFormat& f) {
  for (int i = 0; i < ParFormatFieldCount; ++i)
    if (f.Field(i) != FormatUnset) return false;
  return true;
}

// With nothing selected: the word around the caret, or the mark of an empty
// paragraph, when formats without a selection go to the word. Empty when
// the format is to wait for typing.
TFragment wordTarget(TDoc& doc, const TCharFormat& format) {
  TFragment none{};
  const bool toWord = (Options.Edit.Flags & EditFormatWithoutSelection) != 0 || doc.Flag(mfFormatWordAtCaret);
  const TTextPos caret = doc.Caret;
  if (!toWord || caret.Par < 0 || caret.Par >= doc.GetParCount()) return none;
  // A format that sets the language goes to the word the spelling checker
  // would judge, so that the word is checked in its new language as a whole.
  TTextSpan word;
  if (format.Language != FormatUnset)
    FindSpellcheckWordAt(doc, caret, word);
  else
    GetWordAt(doc, caret, word);
  const std::int32_t start = word.Pos.Offset, end = word.Pos.Offset + word.Length;
  if (word.Length > 0 && word.Pos.Par == caret.Par) {
    const bool anywhere = doc.Flag(mfFormatWordAtCaret) && format.Language != FormatUnset;
    // For a word at offsets 5 to 9 a caret at 5 or 9 normally stands outside and the format waits
    // for typing. With the flag set and a language given, both edges count as inside.
    const bool inside = anywhere ? caret.Offset >= start && caret.Offset <= end
                                 : caret.Offset > start && caret.Offset < end;
    if (inside) {
      MakeFragment(caret.Par, start, caret.Par, end, none);
      return none;
    }
  }
  // A length of 1 means that the paragraph holds nothing but its mark, which then takes the
  // format.
  if (doc.GetPar(caret.Par)->GetLength() == 1) MakeFragment(caret.Par, 0, caret.Par, 1, none);
  return none;
}

// Arguments: fragments, range, format. The first two may be null, and targetFragments then falls
// back to the selection; a missing format is an error.
void parFormatWorker(TDoc& doc, TOperationArgs& a) {
  const auto* format = static_cast<const TParFormat*>(a.Arg(2));
  if (!format) throw EQuilloraError("No paragraph format to apply.");
  ApplyParFormat(doc, static_cast<const TCompoundFragment*>(a.Arg(0)), static_cast<const TFragment*>(a.Arg(1)),
                 *format);
}

void charFormatWorker(TDoc& doc, TOperationArgs& a) {
  const auto* format = static_cast<const TCharFormat*>(a.Arg(2));
  if (!format) throw EQuilloraError("No character format to apply.");
  ApplyCharFormat(doc, static_cast<const TCompoundFragment*>(a.Arg(0)), static_cast<const TFragment*>(a.Arg(1)),
                  *format, a.Byte(3));
}

void resetFormatWorker(TDoc& doc, TOperationArgs& a) {
  ResetFormatToStyle(doc, static_cast<const TCompoundFragment*>(a.Arg(0)), static_cast<const TFragment*>(a.Arg(1)),
                     a.Byte(2) != 0);
}

void tabsWorker(TDoc& doc, TOperationArgs& a) {
  const auto* record = static_cast<const TFormatTabsRecord*>(a.Arg(0));
  if (!record) throw EQuilloraError("No tab settings to apply.");
  FormatTabs(doc, *record);
}

}  // namespace

void ApplyParFormat(TDoc& Doc, const TCompoundFragment* Fragments, const TFragment* Range, const TParFormat& Format) {
  if (isUnset(Format)) return;
  TFragmentsHolder target{targetFragments(Doc, Fragments, Range)};
  const TParFormat rowEnd = rowEndFormat();
  const bool rowEndsAsOthers = Doc.Flag(mfRowEndsFormatted);
  // The last paragraph handled so far. Two fragments that meet in one paragraph would otherwise
  // format it twice; this relies on the fragments being in ascending order.
  std::int32_t lastPar = -1;
  std::vector<std::int32_t> pairs;
  bool changed = false;
  for (std::int32_t i = 0; i < target.F->GetCount(); ++i) {
    const TFragment& r = *target.F->GetItem(i);
    checkRange(Doc, r);
    std::int32_t last = r.EndPos.Par;
    // A range that ends at offset 0 takes in nothing of its last paragraph: from paragraph 3 to
    // the start of 5, paragraphs 3 and 4 are formatted. A range within one paragraph keeps that
    // paragraph.
    if (r.EndPos.Offset == 0 && last > r.StartPos.Par) --last;
    auto* step = new TFormatParsOperation(&Doc);
    for (std::int32_t par = std::max(r.StartPos.Par, lastPar + 1); par <= last; ++par) {
      // Unless the document flag treats row ends like other paragraphs, they are brought back to
      // the default format instead of receiving the requested one.
      const TParFormat& use = !rowEndsAsOthers && isRowEndParagraph(Doc, par) ? rowEnd : Format;
      changedPairs(use, Doc.GetPar(par)->ParFormat(), pairs);
      // The vector holds field and value in turn, so the number of pairs is half its size.
      if (!pairs.empty()) step->AddGroup(par, pairs.data(), static_cast<std::int32_t>(pairs.size() / 2));
      lastPar = par;
    }
    // The step belongs to this function until RunStep gets it. One without changes is deleted
    // here, so that no empty step is recorded.
    if (step->Changes.Size == 0) {
      delete step;
      continue;
    }
    RunStep(Doc, step);
    changed = true;
  }
  if (changed) keepSelectionAndCaret(Doc, false);
}

// Walks from the highest field number down: a field that is on sets its rivals to 0, so they are
// off when their own turn comes. The numbering of the fields therefore decides who wins. A rival
// that was unset becomes 0 too, which switches it off in the text.
void ApplyCharFormatExclusions(TCharFormat& f) {
  auto on = [&](int field) { return f.Field(field) != FormatUnset && f.Field(field) >= 1; };
  for (int field = CharFormatFieldCount - 1; field >= 0; --field) {
    if (!on(field)) continue;
    switch (field) {
      case cfDoubleStrike: f.Strike = 0; break;
      case cfStrike: f.DoubleStrike = 0; break;
      case cfAllCaps: f.SmallCaps = 0; break;
      case cfSmallCaps: f.AllCaps = 0; break;
      // Shadow and outline do not clear one another and can be on together.
      case cfShadow:
      case cfOutline:
        f.Emboss = 0;
        f.Engrave = 0;
        break;
      case cfEmboss:
        f.Shadow = f.Outline = f.Engrave = 0;
        break;
      case cfEngrave:
        f.Shadow = f.Outline = f.Emboss = 0;
        break;
      default: break;
    }
  }
}

void ApplyCharFormat(TDoc& Doc, const TCompoundFragment* Fragments, const TFragment* Range, const TCharFormat& Format,
                     std::uint8_t Flags) {
  TCharFormat format = Format;
  // AnyHighlight is no colour to apply. It counts as unset, so a format with nothing else in it
  // ends at the next test.
  if (format.Highlight == AnyHighlight) format.Highlight = FormatUnset;
  if (IsCharFormatUnset(format)) return;
  // Must come before the branches below, so that the typing format and the text get the same
  // exclusions.
  ApplyCharFormatExclusions(format);
  TFragmentsHolder target{targetFragments(Doc, Fragments, Range)};
  // Stays true only when no fragment covers text; a single filled one is enough to skip the search
  // for a word.
  bool empty = true;
  for (std::int32_t i = 0; i < target.F->GetCount(); ++i)
    if (!IsFragmentEmpty(*target.F->GetItem(i))) empty = false;
  if (empty) {
    const TFragment word = wordTarget(Doc, format);
    if (!IsFragmentEmpty(word)) {
      // Several empty fragments may be in the set; the word replaces them all.
      target.F->SetCount(1);
      *target.F->GetItem(0) = word;
      empty = false;
    }
  }
  if (empty) {
    // The format waits for the text typed next.
    for (int f = 0; f < CharFormatFieldCount; ++f) {
      if (format.Field(f) == FormatUnset) continue;
      // Both formats take the set fields and keep the rest, so successive changes at the caret add
      // up.
      Doc.CurrentCharFormat.Field(f) = format.Field(f);
      Doc.TypingFormat.Field(f) = format.Field(f);
    }
    if (Doc.Flag(mfRulersFollow)) Doc.SetFlag(mfCaretOwnFormat, true);
    return;
  }
  // The format waiting at the caret goes along with this change and fills the fields it leaves
  // open. Rivals that the exclusions set to 0 are no longer unset, so they are not switched on
  // again here.
  if (Doc.Flag(mfCaretOwnFormat)) {
    for (int f = 0; f < CharFormatFieldCount; ++f)
      if (format.Field(f) == FormatUnset) format.Field(f) = Doc.CurrentCharFormat.Field(f);
  }
  for (std::int32_t i = 0; i < target.F->GetCount(); ++i) {
    const TFragment& r = *target.F->GetItem(i);
    if (IsFragmentEmpty(r)) continue;
    checkRange(Doc, r);
    auto* step = new TFormatFontOperation(&Doc);
    step->StartPar = r.StartPos.Par;
    step->StartOffset = r.StartPos.Offset;
    step->EndPar = r.EndPos.Par;
    step->EndOffset = r.EndPos.Offset;
    step->Format = format;
    RunStep(Doc, step);
  }
  keepSelectionAndCaret(Doc, (Flags & 1) != 0);
}

void ResetFormatToStyle(TDoc& Doc, const TCompoundFragment* Fragments, const TFragment* Range, bool Character) {
  TFragmentsHolder target{targetFragments(Doc, Fragments, Range)};
  // With nothing selected the caret stands in. ApplyParFormat reads the empty range as the caret's
  // paragraph, ApplyCharFormat as the word there or the typing format.
  if (target.F->IsEmpty()) MakeFragment(Doc.Caret.Par, Doc.Caret.Offset, Doc.Caret.Par, Doc.Caret.Offset,
                                        *target.F->GetItem(0));
  // Pieces whose paragraphs share one style.
  std::vector<TFragment> pieces;
  for (std::int32_t i = 0; i < target.F->GetCount(); ++i) {
    const TFragment r = *target.F->GetItem(i);
    checkRange(Doc, r);
    const std::int32_t first = r.StartPos.Par, last = r.EndPos.Par;
    if (first == last) {
      pieces.push_back(r);
      continue;
    }
    TFragment piece;
    MakeFragment(first, r.StartPos.Offset, first, Doc.GetPar(first)->GetLength(), piece);
    pieces.push_back(piece);
    // Paragraphs strictly between the first and the last are joined while their style stays the
    // same. For a range over paragraphs 2 to 7 with styles A, A, B, B in 3 to 6, the middle pieces
    // are 3 to 4 and 5 to 6.
    for (std::int32_t par = first + 1; par < last;) {
      const std::int32_t style = Doc.GetPar(par)->ParFormat().StyleIndex;
      std::int32_t end = par;
      while (end + 1 < last && Doc.GetPar(end + 1)->ParFormat().StyleIndex == style) ++end;
      MakeFragment(par, 0, end, Doc.GetPar(end)->GetLength(), piece);
      pieces.push_back(piece);
      par = end + 1;
    }
    MakeFragment(last, 0, last, r.EndPos.Offset, piece);
    pieces.push_back(piece);
  }
  // The cutting is finished before the first piece is formatted, so the grouping reads the
  // paragraphs as they were.
  for (const TFragment& piece : pieces) {
    // The first paragraph speaks for its whole piece. A style that is not found is replaced by
    // style 0, and without that one the piece is left alone.
    const TStyle* style = Doc.Styles->GetStyle(Doc.GetPar(piece.StartPos.Par)->ParFormat().StyleIndex);
    if (!style) style = Doc.Styles->GetStyle(0);
    if (!style) continue;
    TCharFormat charFormat;
    TParFormat parFormat;
    ResolveStyleFormat(*style, &charFormat, &parFormat, rsfListIndents);
    if (Character) {
      ApplyCharFormat(Doc, nullptr, &piece, charFormat, 0);
    } else {
      // A paragraph of a table stays in its table.
      parFormat.InTable = FormatUnset;
      ApplyParFormat(Doc, nullptr, &piece, parFormat);
    }
  }
}

void FormatTabs(TDoc& Doc, const TFormatTabsRecord& Record) {
  // Neither a new default width nor a tab table: no step is recorded.
  if (Record.DefaultTab == Doc.DefaultTabWidth && Record.TabTable == FormatUnset) return;
  // Widths below 1 are replaced by the standard one, so the step does not receive a zero or
  // negative distance.
  const std::int32_t defaultTab = Record.DefaultTab < 1 ? DefaultTabTwips : Record.DefaultTab;
  TFragmentsHolder target{AllocCompoundFragment()};
  target.F->Assign(Record.Fragments ? *Record.Fragments : *Doc.Selection);
  if (target.F->IsEmpty()) MakeFragment(Doc.Caret.Par, Doc.Caret.Offset, Doc.Caret.Par, Doc.Caret.Offset,
                                        *target.F->GetItem(0));
  auto* step = new TFormatTabsOperation(&Doc, defaultTab, Record.TabTable, *target.F);
  RunStep(Doc, step);
}

// This one call also installs the workers of page settings, styles, sections, formatting steps and
// document settings.
void RegisterFormattingWorkers() {
  RegisterPageSettingsWorker();
  SetOperationWorker(okParFormat, parFormatWorker);
  SetOperationWorker(okCharFormat, charFormatWorker);
  SetOperationWorker(okTabs, tabsWorker);
  SetOperationWorker(okResetFormat, resetFormatWorker);
  RegisterStyleWorkers();
  RegisterSectionWorkers();
  RegisterFormattingStepWorkers();
  RegisterDocumentSettingsWorkers();
}
