/*
 * Keeps a document's selection, answers questions about it and changes it. A selection is a list
 * of fragments, and a fragment is a start and an end given as paragraph and character offset; the
 * caret, the anchor and the current formats sit beside it in the same document object.
 * SetSelection is the main path: it clamps and clips the bounds, stores the fragment, widens it to
 * table cells or rows, joins touching pieces, refreshes the current formats and repaints. Many
 * queries fall back to the caret's paragraph when nothing is selected. Code that writes the list
 * directly has to refresh the formats and repaint by itself, as InvertSelection does.
 */
#include "document/model/Selection.h"

#include <algorithm>
#include <vector>

#include "core/containers/List.h"
#include "core/text/CharClasses.h"
#include "core/text/Units.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/model/CaretFormats.h"
#include "document/model/CompoundFragment.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/Styles.h"
#include "document/model/TableStructure.h"

namespace {

// A paragraph index out of range counts as an empty paragraph, so callers can pass -1 or the
// paragraph count without a test.
std::int32_t parLength(const TDoc& doc, std::int32_t par) {
  return par >= 0 && par < doc.GetParCount() ? doc.GetPar(par)->GetLength() : 0;
}

// Gives 0 for a position outside the text, including the offset just after the last character, so
// callers can probe one step over an edge.
std::uint8_t charAt(const TDoc& doc, std::int32_t par, std::int32_t offset) {
  if (par < 0 || par >= doc.GetParCount()) return 0;
  const TPar* p = doc.GetPar(par);
  return offset >= 0 && offset < p->GetLength() ? p->CharText().Data[offset] : 0;
}

bool isNoteStory(std::int32_t story) { return story == StoryFootnotes || story == StoryEndnotes; }

// A list that counts as empty still has a writable item 0. The first fragment goes there and later
// ones are appended; the flag belongs to the caller and is cleared by the first call.
void addFragment(TCompoundFragment& list, const TFragment& f, bool& first) {
  if (first) {
    *list.GetItem(0) = f;
    first = false;
  } else {
    list.Insert(list.GetCount(), f);
  }
}

// A format at an offset is that of the character before it: offset 5 reads character 4. Offset 0
// has nothing before it and reads character 0.
void rawFormatBefore(const TDoc& doc, std::int32_t par, std::int32_t offset, TCharFormat& f) {
  doc.GetRawCharFormatAt(par, offset > 0 ? offset - 1 : 0, f);
}

// PaintDocument takes a list, so a single range is wrapped in a temporary one that is released
// afterwards. A null range repaints the whole document, and NoSelectionRepaint turns both forms
// off.
void repaint(TDoc& doc, const TFragment* range) {
  if (doc.NoSelectionRepaint) return;
  if (!range) {
    PaintDocument(doc, nullptr);
    return;
  }
  TCompoundFragment* f = AllocCompoundFragment();
  *f->GetItem(0) = *range;
  PaintDocument(doc, f);
  ReleaseCompoundFragment(f);
}

// Cells have no identity of their own here: two paragraphs share a cell when their cell ranges are
// equal. A paragraph outside tables shares a cell with nothing, not even with itself.
bool sameCell(const TDoc& doc, std::int32_t a, std::int32_t b) {
  if (!IsParInTable(doc, a) || !IsParInTable(doc, b)) return false;
  TFragment ca, cb;
  GetCellRange(doc, a, ca);
  GetCellRange(doc, b, cb);
  return FragmentsEqual(ca, cb);
}

bool sameRow(const TDoc& doc, std::int32_t a, std::int32_t b) {
  if (!IsParInTable(doc, a) || !IsParInTable(doc, b)) return false;
  TFragment ra, rb;
  GetRowRange(doc, a, ra);
  GetRowRange(doc, b, rb);
  return FragmentsEqual(ra, rb);
}

}  // namespace

// One set of hooks shared by all documents, built at the first call. SetSelection tests a hook for
// null before calling it.
TSelectionServices& SelectionServices() {
  static TSelectionServices services;
  return services;
}

bool HasSelection(const TDoc& Doc) { return Doc.Selection && !Doc.Selection->IsEmpty(); }

bool HasSingleSelection(const TDoc& Doc) {
  return Doc.Selection && Doc.Selection->GetCount() == 1 && !IsFragmentEmpty(*Doc.Selection->GetItem(0));
}

// Unlike HasSelection this reads the list without a null test, so the document must have its
// selection list.
bool IsPosInSelection(const TDoc& Doc, const TTextPos& Pos) { return PosInCompoundFragment(Pos, *Doc.Selection); }

std::int32_t GetCurrentPar(const TDoc& Doc) {
  return HasSelection(Doc) ? Doc.Selection->GetItem(0)->StartPos.Par : Doc.Caret.Par;
}

// The caller owns the result and gives it back with ReleaseCompoundFragment. With no selection it
// holds a zero-length fragment at offset 0 of the caret's paragraph, which is enough for loops
// that run from the start paragraph to the end paragraph inclusive.
TCompoundFragment* GetSelectionOrCaretPar(const TDoc& Doc) {
  TCompoundFragment* result = AllocCompoundFragment();
  if (HasSelection(Doc))
    result->Assign(*Doc.Selection);
  else
    result->SetFragment(Doc.Caret.Par, 0, Doc.Caret.Par, 0);
  return result;
}

// A fragment is judged by the story of its start paragraph; its end is not looked at. Starts in
// different stories give SeveralStories, which callers must be ready for.
std::int32_t GetSelectionStory(const TDoc& Doc) {
  if (!HasSelection(Doc)) return Doc.GetStoryOfPar(Doc.Caret.Par);
  const std::int32_t story = Doc.GetStoryOfPar(Doc.Selection->GetItem(0)->StartPos.Par);
  for (std::int32_t i = 1; i < Doc.Selection->GetCount(); ++i)
    if (Doc.GetStoryOfPar(Doc.Selection->GetItem(i)->StartPos.Par) != story) return SeveralStories;
  return story;
}

// One fragment that starts in a footnote or endnote is enough, even if the others are in the main
// text.
bool IsInNoteStory(const TDoc& Doc) {
  if (!HasSelection(Doc)) return isNoteStory(Doc.GetStoryOfPar(Doc.Caret.Par));
  for (std::int32_t i = 0; i < Doc.Selection->GetCount(); ++i)
    if (isNoteStory(Doc.GetStoryOfPar(Doc.Selection->GetItem(i)->StartPos.Par))) return true;
  return false;
}

// An object takes up one character position, so the fragment must span exactly one offset in one
// paragraph, such as 4 to 5.
bool IsObjectFragment(const TDoc& Doc, const TFragment& Fragment) {
  if (Fragment.StartPos.Par != Fragment.EndPos.Par || Fragment.EndPos.Offset - Fragment.StartPos.Offset != 1)
    return false;
  const std::uint8_t c = charAt(Doc, Fragment.StartPos.Par, Fragment.StartPos.Offset);
  return c == ctPicture || c == ctObject;
}

bool IsObjectSelected(const TDoc& Doc) {
  return HasSingleSelection(Doc) && IsObjectFragment(Doc, *Doc.Selection->GetItem(0));
}

// Two views of the paragraph must agree: the character text has to show an object at the offset,
// and the content stream has to hold a picture or object record there. The record's value is then
// the key into the paragraph's reference list.
TDocObject* GetObjectAt(const TDoc& Doc, const TTextPos& Pos) {
  const std::uint8_t c = charAt(Doc, Pos.Par, Pos.Offset);
  if (c != ctPicture && c != ctObject) return nullptr;
  const TPar* p = Doc.GetPar(Pos.Par);
  const TContentCursor k = ContentAt(*p, Pos.Offset);
  if (!k.AtRecord() || (k.Code() != ccPicture && k.Code() != ccObject)) return nullptr;
  return p->Refs ? p->Refs->GetAs<TDocObject>(k.Value()) : nullptr;
}

// Kinds is a bit mask: 1 takes objects other than horizontal rules, 2 takes horizontal rules, 3
// takes both. List is emptied first, while Fragments is added to. With no selection the method
// returns before touching either, so look at the result before reading List.
bool FindObjectsInSelection(const TDoc& Doc, TList* List, TCompoundFragment* Fragments, std::uint8_t Kinds) {
  if (!HasSelection(Doc)) return false;
  if (List) List->Clear();
  bool firstAdd = Fragments ? Fragments->IsEmpty() : false;
  std::int32_t count = 0;
  const TCompoundFragment& sel = *Doc.Selection;
  for (std::int32_t k = 0; k < sel.GetCount(); ++k) {
    const TFragment& f = *sel.GetItem(k);
    for (std::int32_t par = f.StartPos.Par; par <= f.EndPos.Par && par < Doc.GetParCount(); ++par) {
      // The first paragraph is read from the start offset, the last up to the end offset and those
      // between in full. A fragment from (2, 5) to (4, 3) covers paragraph 2 from 5 on, all of 3,
      // and characters 0 to 2 of 4.
      const std::int32_t from = par == f.StartPos.Par ? f.StartPos.Offset : 0;
      const std::int32_t to = par == f.EndPos.Par ? f.EndPos.Offset : parLength(Doc, par);
      for (std::int32_t i = from; i < to; ++i) {
        const std::uint8_t c = charAt(Doc, par, i);
        if (c != ctPicture && c != ctObject) continue;
        TDocObject* obj = GetObjectAt(Doc, {par, i, 0, 0});
        // An object character whose record cannot be resolved counts as not being a rule. It is
        // still counted and added to Fragments, but not to List, so the two can differ in length.
        const bool rule = obj && obj->IsHorizontalRule();
        if (!((Kinds & 1) && !rule) && !((Kinds & 2) && rule)) continue;
        ++count;
        if (List && obj) {
          // The object's paragraph index is brought up to date here, so a caller that walks List
          // can find where the object stands.
          obj->ParIndex = par;
          List->Add(obj);
        }
        if (Fragments) {
          TFragment one;
          MakeFragment(par, i, par, i + 1, one);
          addFragment(*Fragments, one, firstAdd);
        }
      }
    }
  }
  return count > 0;
}

// Both edges have to fall on a word boundary: a paragraph's start or end, or a separator on either
// side. In "one two" the range 0 to 3 passes, as the space follows it; 1 to 3 does not, as its
// start lies between two letters. Empty fragments and lone objects are refused.
bool IsWholeWordsFragment(const TDoc& Doc, const TFragment& Fragment) {
  if (IsFragmentEmpty(Fragment) || IsObjectFragment(Doc, Fragment)) return false;
  auto edgeOk = [&](const TTextPos& p) {
    if (p.Offset == 0 || p.Offset >= parLength(Doc, p.Par)) return true;
    return InClass(WordSeparators, charAt(Doc, p.Par, p.Offset - 1)) ||
           InClass(WordSeparators, charAt(Doc, p.Par, p.Offset));
  };
  return edgeOk(Fragment.StartPos) && edgeOk(Fragment.EndPos);
}

// One fragment that is empty or a lone object makes the whole test fail, since
// IsWholeWordsFragment refuses both.
bool IsWholeWordsSelection(const TDoc& Doc, const TCompoundFragment& Fragments) {
  for (std::int32_t i = 0; i < Fragments.GetCount(); ++i)
    if (!IsWholeWordsFragment(Doc, *Fragments.GetItem(i))) return false;
  return true;
}

bool FragmentHasControlChars(const TDoc& Doc, const TFragment& Fragment) {
  for (std::int32_t par = Fragment.StartPos.Par; par <= Fragment.EndPos.Par && par < Doc.GetParCount(); ++par) {
    const std::int32_t from = par == Fragment.StartPos.Par ? Fragment.StartPos.Offset : 0;
    const std::int32_t to = par == Fragment.EndPos.Par ? Fragment.EndPos.Offset : parLength(Doc, par);
    for (std::int32_t i = from; i < to; ++i)
      if (charAt(Doc, par, i) < 32) return true;
  }
  return false;
}

// Relies on CurrentParFormat matching the present selection, so UpdateCurrentFormat must have run
// since the last change. A caret in a table with nothing selected counts as cellwise.
bool IsCellwiseSelection(const TDoc& Doc) {
  if (Doc.CurrentParFormat.InTable <= 0) return false;
  if (!HasSelection(Doc)) return true;
  const TTextPos& a = Doc.Selection->GetItem(0)->StartPos;
  const TTextPos& b = Doc.Selection->LastFragment->EndPos;
  if (!IsParInTable(Doc, a.Par) || !IsParInTable(Doc, b.Par)) return false;
  TFragment ta, tb;
  GetTableRange(Doc, a.Par, ta);
  GetTableRange(Doc, b.Par, tb);
  // The first and last positions may each be in a table and still belong to two different ones, so
  // the table ranges are compared.
  return FragmentsEqual(ta, tb);
}

bool IsWholeCellsFragment(const TDoc& Doc, const TCompoundFragment& Fragments) {
  if (Fragments.IsEmpty()) return false;
  const std::int32_t a = Fragments.GetItem(0)->StartPos.Par;
  const std::int32_t b = Fragments.GetItem(Fragments.GetCount() - 1)->EndPos.Par;
  if (!IsParInTable(Doc, a) || !IsParInTable(Doc, b)) return false;
  TFragment ta, tb;
  GetTableRange(Doc, a, ta);
  GetTableRange(Doc, b, tb);
  if (ta.StartPos.Par != tb.StartPos.Par) return false;
  for (std::int32_t k = Fragments.GetCount() - 1; k >= 0; --k) {
    const TFragment& f = *Fragments.GetItem(k);
    // A fragment that stays in one cell has to reach the cell's end. The start is not compared,
    // and a fragment that runs from one cell into another is accepted as it is.
    if (sameCell(Doc, f.StartPos.Par, f.EndPos.Par)) {
      TFragment cell;
      GetCellRange(Doc, f.StartPos.Par, cell);
      if (CompareTextPos(f.EndPos, cell.EndPos) < 0) return false;
    }
  }
  return true;
}

// Tells whether a fragment takes part of a table row but not the whole of it. Selecting all of the
// first of two cells cuts the row: the start equals the row's start but the end lies before the
// row's end.
bool FragmentCutsTableRow(const TDoc& Doc, const TFragment& Fragment) {
  // A selection in one cell that stops before the cell's end is plain text and cuts nothing, so it
  // must be let through before the row tests, which would refuse it.
  if (sameCell(Doc, Fragment.StartPos.Par, Fragment.EndPos.Par)) {
    TFragment cell;
    GetCellRange(Doc, Fragment.StartPos.Par, cell);
    if (CompareTextPos(Fragment.EndPos, cell.EndPos) < 0) return false;
  }
  TFragment row;
  if (IsParInTable(Doc, Fragment.StartPos.Par)) {
    GetRowRange(Doc, Fragment.StartPos.Par, row);
    if (CompareTextPos(Fragment.StartPos, row.StartPos) > 0) return true;
  }
  if (IsParInTable(Doc, Fragment.EndPos.Par)) {
    GetRowRange(Doc, Fragment.EndPos.Par, row);
    if (CompareTextPos(Fragment.EndPos, row.EndPos) < 0) return true;
  }
  return false;
}

// Finds the last field in the list that contains the position and matches. Fields are sorted by
// start, so for nested fields this is the innermost. The value 255 for Kind or Code matches
// everything.
TField* FindFieldAt(const TDoc& Doc, const TTextPos& Pos, std::int32_t Kind, std::int32_t Code) {
  if (!Doc.Fields) return nullptr;
  TField* found = nullptr;
  for (std::int32_t i = 0; i < Doc.Fields->Count; ++i) {
    TField* f = Doc.Fields->Get<TField>(i);
    // Fields after this one start even later and cannot contain the position, so the walk ends
    // here. This holds only while the list stays sorted by start.
    if (CompareTextPos(f->Range.StartPos, Pos) > 0) break;
    if (!PosInFragment(Pos, f->Range)) continue;
    if (Kind != 255 && f->Kind != Kind) continue;
    if (Code != 255 && f->FieldType != Code) continue;
    // The loop goes on after a match, because a field nested deeper comes later in the list and
    // has to win.
    found = f;
  }
  return found;
}

// True when the position is the last character of a note text field. Range ends are exclusive, so
// a field ending at offset 8 has it at 7. The paragraph counts come first to avoid the field
// search in a document without notes.
bool IsNoteMarkAt(const TDoc& Doc, const TTextPos& Pos) {
  if (Doc.StoryParCounts[StoryFootnotes] + Doc.StoryParCounts[StoryEndnotes] <= 0) return false;
  const TField* f = FindFieldAt(Doc, Pos, FieldKindNoteText);
  return f && f->Range.EndPos.Par == Pos.Par && f->Range.EndPos.Offset == Pos.Offset + 1;
}

// Looks at fields that run over several paragraphs; one held in a single paragraph is passed over.
bool FragmentCutsComplexField(const TDoc& Doc, const TFragment& Fragment) {
  if (!Doc.Fields) return false;
  for (std::int32_t i = 0; i < Doc.Fields->Count; ++i) {
    const TField* f = Doc.Fields->Get<TField>(i);
    if (f->Range.StartPos.Par == f->Range.EndPos.Par) continue;
    if (!IntersectFragments(nullptr, f->Range, Fragment)) continue;
    // A field over paragraphs 3 to 6 counts as cut by an intersecting fragment that reaches
    // paragraph 3 or 6, and not by one that stays within 4 and 5.
    if (Fragment.StartPos.Par <= f->Range.StartPos.Par || Fragment.EndPos.Par >= f->Range.EndPos.Par) return true;
  }
  return false;
}

void GetWholeRange(const TDoc& Doc, TFragment& Range) {
  const std::int32_t last = Doc.GetParCount() - 1;
  MakeFragment(0, 0, last, parLength(Doc, last), Range);
}

void GetMainTextRange(const TDoc& Doc, TFragment& Range) {
  const std::int32_t last = Doc.GetStoryLastPar(StoryMain);
  MakeFragment(0, 0, last, parLength(Doc, last), Range);
}

namespace {
// While a header or footer is being edited, its field's range stands in for the story range. The
// cast gives null both when nothing is edited and when the object is not a field, and Range is
// then left unset.
bool editedHeaderFooterRange(const TDoc& doc, TFragment& range) {
  const auto* f = dynamic_cast<const TField*>(doc.EditedHeaderFooter);
  if (!f) return false;
  range = f->Range;
  return true;
}
}  // namespace

void GetCaretStoryRange(const TDoc& Doc, TFragment& Range) {
  if (editedHeaderFooterRange(Doc, Range)) return;
  const std::int32_t story = Doc.GetStoryOfPar(Doc.Caret.Par);
  const std::int32_t first = Doc.GetStoryFirstPar(story), last = Doc.GetStoryLastPar(story);
  MakeFragment(first, 0, last, parLength(Doc, last), Range);
}

void GetMainAndNotesRange(const TDoc& Doc, TFragment& Range) {
  if (editedHeaderFooterRange(Doc, Range)) return;
  // The main text, footnotes and endnotes lie one after another in the paragraph list, so their
  // counts add up to the last index plus one: 10, 2 and 1 give paragraph 12.
  const std::int32_t last = Doc.StoryParCounts[StoryMain] + Doc.StoryParCounts[StoryFootnotes] +
                            Doc.StoryParCounts[StoryEndnotes] - 1;
  MakeFragment(0, 0, last, parLength(Doc, last), Range);
}

void AddStoryRanges(const TDoc& Doc, TCompoundFragment& Fragments) {
  TFragment range;
  if (editedHeaderFooterRange(Doc, range)) {
    *Fragments.GetItem(Fragments.GetCount() - 1) = range;
    return;
  }
  for (std::int32_t story = StoryMain; story <= StoryEndnotes; ++story) {
    // A story without paragraphs has no first or last paragraph to build a range from.
    if (Doc.StoryParCounts[story] <= 0) continue;
    const std::int32_t first = Doc.GetStoryFirstPar(story), last = Doc.GetStoryLastPar(story);
    MakeFragment(first, 0, last, parLength(Doc, last), range);
    if (Fragments.IsEmpty())
      *Fragments.GetItem(0) = range;
    else
      Fragments.Insert(Fragments.GetCount(), range);
  }
}

// Reads the format of the character before the offset, then, at the edge of some fields, swaps in
// attributes from the text outside. Text typed right after a hyperlink can thus avoid taking over
// the link's underline and colour.
void GetCharFormatInPar(const TDoc& Doc, std::int32_t Par, std::int32_t Offset, TCharFormat& Format) {
  rawFormatBefore(Doc, Par, Offset, Format);
  // With the raw flag set, the plain format is the answer. UpdateCaretFormats pushes that flag
  // around its raw reads.
  if (Doc.Flag(mfRawCharFormat) || Par < 0 || Par >= Doc.GetParCount()) return;
  // Looks up the field at the same character whose format was just read, one before the offset or
  // character 0.
  const TField* field = FindFieldAt(Doc, {Par, Offset > 0 ? Offset - 1 : 0, 0, 0});
  if (!field) return;
  const TFragment& r = field->Range;
  // At offset 0 the field must start there and end in this paragraph. At other offsets it must end
  // exactly at the offset; inside a field its own format stands.
  const bool atBoundary = Offset == 0 ? (r.StartPos.Par == Par && r.StartPos.Offset == 0 && r.EndPos.Par == Par)
                                      : (r.EndPos.Par == Par && r.EndPos.Offset == Offset);
  if (!atBoundary) return;
  TCharFormat outside;
  bool found = false;
  // Before the field; a field at the paragraph's start has no text before it
  // and takes the text after it instead.
  if (Offset > 0 && r.StartPos.Par == Par && r.StartPos.Offset > 0) {
    // Steps left over fields that touch one another until it finds free text. With fields at 3 to
    // 5 and 5 to 8 and offset 8, q starts at 5, character 4 lies in the first field, so q becomes
    // 3. Character 2 is free, and its format is used.
    std::int32_t q = r.StartPos.Offset;
    found = true;
    while (q > 0) {
      const TField* g = FindFieldAt(Doc, {Par, q - 1, 0, 0});
      if (!g) break;
      // A field that began in an earlier paragraph leaves no free text before it in this one, so
      // nothing is replaced.
      if (g->Range.StartPos.Par != Par) {
        found = false;
        break;
      }
      // A field that does not start before q would leave q where it is and the loop would not end.
      if (g->Range.StartPos.Offset >= q) break;
      q = g->Range.StartPos.Offset;
    }
    if (found) rawFormatBefore(Doc, Par, q, outside);
  } else {
    // The mirror walk to the right, for a field at the paragraph's start or one that began in an
    // earlier paragraph.
    std::int32_t q = r.EndPos.Offset;
    found = true;
    for (;;) {
      const TField* g = FindFieldAt(Doc, {Par, q, 0, 0});
      if (!g) break;
      if (g->Range.EndPos.Par != Par) {
        found = false;
        break;
      }
      if (g->Range.EndPos.Offset <= q) break;
      q = g->Range.EndPos.Offset;
    }
    // Here q is already the first character after the fields, so its format is read directly and
    // not one character back.
    if (found) Doc.GetRawCharFormatAt(Par, q, outside);
  }
  if (!found) return;
  // A field gives up just the attribute that marks it: note references and note marks their
  // script, symbols their font, hyperlinks their underline and colour. Other fields keep the raw
  // format in full.
  if (field->Kind == FieldKindNoteReference || field->Kind == FieldKindNoteMark) {
    Format.Script = outside.Script;
  } else if (field->FieldType == FieldTypeSymbol) {
    Format.Font = outside.Font;
  } else if (field->FieldType == ftHyperlink) {
    Format.Underline = outside.Underline;
    Format.Color = outside.Color;
  }
}

void GetCharFormatAt(const TDoc& Doc, const TTextPos& Pos, TCharFormat& Format) {
  GetCharFormatInPar(Doc, Pos.Par, Pos.Offset, Format);
}

std::int32_t GetLanguageAt(const TDoc& Doc, std::int32_t Par, std::int32_t Offset) {
  TCharFormat f;
  GetCharFormatInPar(Doc, Par, Offset, f);
  return f.Language;
}

// The first paragraph sets the format, and a field in which a later one differs becomes
// FormatUnset, meaning mixed: values 0, 0, 2 end as unset. With a null list the single Fragment is
// used. Row end paragraphs are left out, and if nothing remains the default format is returned.
void GetParFormatOfFragments(const TDoc& Doc, const TCompoundFragment* Fragments, const TFragment& Fragment,
                             TParFormat& Format) {
  bool taken = false;
  const std::int32_t n = Fragments ? Fragments->GetCount() : 1;
  for (std::int32_t k = 0; k < n; ++k) {
    const TFragment& f = Fragments ? *Fragments->GetItem(k) : Fragment;
    for (std::int32_t par = f.StartPos.Par; par <= f.EndPos.Par && par < Doc.GetParCount(); ++par) {
      if (par < 0 || IsRowEndPar(Doc, par)) continue;
      const TParFormat& pf = Doc.GetPar(par)->ParFormat();
      if (!taken) {
        Format = pf;
        taken = true;
      } else {
        for (int i = 0; i < ParFormatFieldCount; ++i)
          if (Format.Field(i) != pf.Field(i)) Format.Field(i) = FormatUnset;
      }
    }
  }
  if (!taken) Format = DefaultParFormat;
}

// Replays the format records of the paragraphs' content streams to find which character attributes
// are uniform over the selection. The parameters work as in GetParFormatOfFragments.
void GetCharFormatOfFragments(const TDoc& Doc, const TCompoundFragment* Fragments, const TFragment& Fragment,
                              TCharFormat& Format) {
  bool taken = false;
  const std::int32_t n = Fragments ? Fragments->GetCount() : 1;
  for (std::int32_t k = 0; k < n; ++k) {
    const TFragment& f = Fragments ? *Fragments->GetItem(k) : Fragment;
    for (std::int32_t par = f.StartPos.Par; par <= f.EndPos.Par && par < Doc.GetParCount(); ++par) {
      if (par < 0 || IsRowEndPar(Doc, par)) continue;
      const TPar* p = Doc.GetPar(par);
      // An empty paragraph has no characters, so it must not turn a uniform format into a mixed
      // one.
      if (p->GetLength() <= 0) continue;
      const TMemory& c = p->Content;
      const std::int32_t s = par == f.StartPos.Par ? p->OffsetToStreamPos(f.StartPos.Offset) : 0;
      std::int32_t e = c.Size;
      // The end is the stream position of the last selected character, not the one after it. A
      // format record behind that character therefore cannot make a field look mixed.
      if (par == f.EndPos.Par) e = f.EndPos.Offset > 0 ? p->OffsetToStreamPos(f.EndPos.Offset - 1) : s;
      if (e < s) e = s;
      TCharFormat r = DefaultCharFormat;
      // Records up to the first selected character give its format; only
      // those after it can make a field mixed.
      bool inside = false;
      // Records hold changes, not whole formats, so the replay has to begin at the start of the
      // stream even when the selection begins later.
      for (TContentCursor k(c); !k.AtEnd() && k.Pos() < e; k.Next()) {
        if (k.AtText() || !k.IsFormatRecord()) {
          // Reaching the first selected character ends the warm-up: either a text run that extends
          // past s or a character record at or after s.
          if (k.AtText() ? k.ItemEnd() > s : (k.IsCharRecord() && k.Pos() >= s)) inside = true;
          continue;
        }
        const std::uint8_t code = k.Code();
        std::int32_t& field = r.Field(code);
        const std::int32_t v = k.Value();
        // Before the selection a record simply replaces the value. Inside it a different value
        // makes the field mixed, and it stays mixed for this paragraph. Two font values for the
        // same face count as equal.
        if (!inside)
          field = v;
        else if (field != FormatUnset && field != v && !(code == cfFont && SameFontFace(field, v)))
          field = FormatUnset;
      }
      if (!taken) {
        Format = r;
        taken = true;
      } else {
        MergeCharFormat(Format, r);
      }
    }
  }
  if (!taken) Format = DefaultCharFormat;
}

// Works out the cached current formats again, from the whole selection or from the caret. Call it
// after any change of the selection, since table tests and the typing format read these caches.
void UpdateCurrentFormat(TDoc& Doc) {
  Doc.ResetOccurrenceState();
  if (HasSelection(Doc)) {
    GetParFormatOfFragments(Doc, Doc.Selection, ZeroFragment, Doc.CurrentParFormat);
    // ZeroFragment only fills the parameter; it is not read when a list is passed.
    GetCharFormatOfFragments(Doc, Doc.Selection, ZeroFragment, Doc.CurrentCharFormat);
  } else {
    if (Doc.Caret.Par >= 0 && Doc.Caret.Par < Doc.GetParCount())
      Doc.CurrentParFormat = Doc.GetPar(Doc.Caret.Par)->ParFormat();
    // The flag protects a character format chosen at the caret, which the text there does not
    // carry yet.
    if (!Doc.Flag(mfKeepCurrentCharFormat)) GetCharFormatAt(Doc, Doc.Caret, Doc.CurrentCharFormat);
  }
  if (!Doc.Flag(mfFindRunning)) Doc.ResetSearchStart();
  // The formatting revealed for the old selection is worked out again when asked for.
  if (Doc.RevealSelection) Doc.RevealSelection->Clear();
  Doc.DesiredCaretX = NoCaretX;
}

// Puts the bounds in range and in order, then moves them off edges where they cover no characters.
// Works in place on the caller's four values.
void ClipFragmentBounds(const TDoc& Doc, std::int32_t& StartPar, std::int32_t& StartOffset, std::int32_t& EndPar,
                        std::int32_t& EndOffset) {
  const std::int32_t last = Doc.GetParCount() - 1;
  auto clampPar = [&](std::int32_t& p) { p = p < 0 ? 0 : (p > last ? last : p); };
  clampPar(StartPar);
  clampPar(EndPar);
  // Offsets are clamped after the paragraphs, because the limit is the length of the clamped
  // paragraph.
  auto clampOffset = [&](std::int32_t p, std::int32_t& o) {
    const std::int32_t L = parLength(Doc, p);
    o = o < 0 ? 0 : (o > L ? L : o);
  };
  clampOffset(StartPar, StartOffset);
  clampOffset(EndPar, EndOffset);
  if (EndPar < StartPar) {
    std::swap(StartPar, EndPar);
    std::swap(StartOffset, EndOffset);
  } else if (EndPar == StartPar && EndOffset < StartOffset) {
    std::swap(StartOffset, EndOffset);
  }
  // A start at the end of a paragraph covers none of its text and moves on: with length 7, (2, 7)
  // becomes (3, 0).
  if (StartOffset >= parLength(Doc, StartPar) && StartPar < last) {
    bool move = true;
    // In a table the start stays at the end of a cell's last paragraph, since moving on would put
    // it in another cell.
    if (IsParInTable(Doc, StartPar)) move = !IsCellEndPar(Doc, StartPar);
    if (move) {
      ++StartPar;
      StartOffset = 0;
    }
  }
  // An end at offset 0 covers nothing of its paragraph and moves back to the end of the one
  // before: (5, 0) becomes the end of paragraph 4. In a table it stays, so that it does not slip
  // into the cell before.
  if (EndOffset == 0 && EndPar > 0 && !IsParInTable(Doc, EndPar)) {
    --EndPar;
    EndOffset = parLength(Doc, EndPar);
  }
  // The two moves can pass each other. A range over just a paragraph break, (2, 7) to (3, 0) with
  // length 7, becomes a start of (3, 0) and an end of (2, 7), and is collapsed to (3, 0).
  if (EndPar < StartPar || (EndPar == StartPar && EndOffset < StartOffset)) {
    EndPar = StartPar;
    EndOffset = StartOffset;
  }
}

namespace {
void clipFragment(const TDoc& doc, TFragment& f) {
  ClipFragmentBounds(doc, f.StartPos.Par, f.StartPos.Offset, f.EndPos.Par, f.EndPos.Offset);
}

// Decides whether e and the fragment f right after it may be joined when a table is involved. Pass
// 0 joins pieces inside cells and neighbouring cells of a row; pass 1 joins whole rows with each
// other or with text outside the table.
bool joinTableRule(const TDoc& doc, const TFragment& e, const TFragment& f, int pass) {
  if (pass == 0) {
    if (!IsParInTable(doc, e.StartPos.Par) || !IsParInTable(doc, e.EndPos.Par) || !IsParInTable(doc, f.StartPos.Par) ||
        !IsParInTable(doc, f.EndPos.Par))
      return false;
    if (sameCell(doc, e.StartPos.Par, f.StartPos.Par) && sameCell(doc, e.EndPos.Par, f.EndPos.Par)) return true;
    if (sameRow(doc, f.EndPos.Par, e.StartPos.Par)) {
      TFragment ce, cf;
      GetCellRange(doc, e.StartPos.Par, ce);
      GetCellRange(doc, f.EndPos.Par, cf);
      // Two pieces in one row join only if the result starts at a cell's start and ends at a
      // cell's end, so no cell is left half covered.
      return TextPosEqual(e.StartPos, ce.StartPos) && TextPosEqual(f.EndPos, cf.EndPos);
    }
    return false;
  }
  if (IsParInTable(doc, e.EndPos.Par)) {
    TFragment row;
    GetRowRange(doc, e.EndPos.Par, row);
    // Before the join crosses a row boundary, e has to cover its last row completely: it ends
    // exactly at the row's end and starts no later than its start.
    if (!TextPosEqual(e.EndPos, row.EndPos) || CompareTextPos(e.StartPos, row.StartPos) > 0) return false;
  }
  if (!IsParInTable(doc, f.StartPos.Par)) return true;
  TFragment row;
  GetRowRange(doc, f.StartPos.Par, row);
  // The same rule for f: it starts exactly at a row's start and covers at least that row.
  return TextPosEqual(f.StartPos, row.StartPos) && CompareTextPos(f.EndPos, row.EndPos) >= 0;
}
}  // namespace

// Merges fragments that follow each other with no text between them, so that equal selections get
// one form. Changes the list it is given, which is why the comparing methods pass copies.
void JoinTouchingFragments(const TDoc& Doc, TCompoundFragment& Fragments) {
  for (std::int32_t k = 0; k < Fragments.GetCount(); ++k) {
    TFragment& f = *Fragments.GetItem(k);
    // A fragment in a cell's last paragraph that reaches the cell's end is widened to the cell's
    // start. In a cell of paragraphs 4 to 6, a piece at the end of 6 then starts at 4. Row end
    // paragraphs are excluded.
    if (f.StartPos.Par == f.EndPos.Par && IsParInTable(Doc, f.EndPos.Par) &&
        f.EndPos.Offset == parLength(Doc, f.EndPos.Par) && IsCellEndPar(Doc, f.EndPos.Par) &&
        !IsRowEndPar(Doc, f.EndPos.Par)) {
      TFragment cell;
      GetCellRange(Doc, f.EndPos.Par, cell);
      f.StartPos = cell.StartPos;
    }
  }
  Fragments.Normalize();
  const bool tables = DocHasTables(Doc);
  // The passes must run in this order: cells joined in the first can form the full rows that the
  // second asks for. Without tables one pass does it.
  for (int pass = 0; pass < (tables ? 2 : 1); ++pass) {
    // Runs backwards so that deleting item k does not shift the items still to come. The widened k
    // - 1 is the next f, so a whole chain folds into its first fragment.
    for (std::int32_t k = Fragments.GetCount() - 1; k >= 1; --k) {
      TFragment& e = *Fragments.GetItem(k - 1);
      const TFragment f = *Fragments.GetItem(k);
      // Touching means one fragment ends at the end of its paragraph and the next starts at offset
      // 0 of the following one.
      if (f.StartPos.Offset != 0 || f.StartPos.Par != e.EndPos.Par + 1) continue;
      if (e.EndPos.Offset != parLength(Doc, e.EndPos.Par)) continue;
      // Stories lie next to each other in the paragraph list, so the end of one touches the start
      // of the next without belonging together.
      if (Doc.GetStoryOfPar(e.StartPos.Par) != Doc.GetStoryOfPar(f.StartPos.Par)) continue;
      if (!tables || (!IsParInTable(Doc, e.EndPos.Par) && !IsParInTable(Doc, f.StartPos.Par)) ||
          joinTableRule(Doc, e, f, pass)) {
        e.EndPos = f.EndPos;
        Fragments.Delete(k);
      }
    }
  }
}

// Turns fragments that reach across cells into whole cells or whole rows and then joins the
// pieces. SetSelection runs it on each new selection.
void ExpandSelectionToCells(TDoc& Doc) {
  TCompoundFragment& sel = *Doc.Selection;
  if (sel.IsEmpty()) return;
  if (sel.GetCount() == 1) {
    const TFragment& f = *sel.GetItem(0);
    if (IsParInTable(Doc, f.StartPos.Par)) {
      TFragment table;
      GetTableRange(Doc, f.StartPos.Par, table);
      // A selection of exactly one whole table is kept as one fragment; the steps below could
      // break it up into cells.
      if (FragmentsEqual(f, table)) return;
    }
  }
  // Runs backwards because one item may be replaced by several, which shifts the items after it.
  for (std::int32_t k = sel.GetCount() - 1; k >= 0; --k) {
    TFragment f = *sel.GetItem(k);
    clipFragment(Doc, f);
    if (IsParInTable(Doc, f.EndPos.Par)) {
      TFragment cell;
      GetCellRange(Doc, f.EndPos.Par, cell);
      // Taking the end of a cell means taking the cell, so a fragment that starts in the same cell
      // is widened to the cell's start.
      if (TextPosEqual(f.EndPos, cell.EndPos) && f.StartPos.Par >= cell.StartPos.Par &&
          f.StartPos.Par <= cell.EndPos.Par)
        f.StartPos = cell.StartPos;
    }
    const bool startIn = IsParInTable(Doc, f.StartPos.Par), endIn = IsParInTable(Doc, f.EndPos.Par);
    // Nothing to widen: either the fragment stays in one paragraph, or both ends lie outside
    // tables and a table between them is covered in full.
    if (f.StartPos.Par == f.EndPos.Par || (!startIn && !endIn)) {
      *sel.GetItem(k) = f;
      continue;
    }
    TFragment ta{}, tb{};
    if (startIn) GetTableRange(Doc, f.StartPos.Par, ta);
    if (endIn) GetTableRange(Doc, f.EndPos.Par, tb);
    // Both ends in one table select a block of cells, unless RowSelection asks for whole rows. If
    // the cell bounds or the cells cannot be had, the row rule further down takes over.
    if (startIn && endIn && FragmentsEqual(ta, tb) && !Doc.RowSelection) {
      TFragment firstCell;
      GetCellRange(Doc, f.StartPos.Par, firstCell);
      // The fragment ends in the cell it started in, so it stays a text selection over several
      // paragraphs.
      if (firstCell.EndPos.Par >= f.EndPos.Par) {
        *sel.GetItem(k) = f;
        continue;
      }
      // The cell bounds come from the table's layout: lay it out through the paragraph after it.
      PaginateThroughPar(Doc, std::min(ta.EndPos.Par + 1, Doc.GetParCount() - 1));
      std::int32_t l1, r1, l2, r2;
      if (GetCellBounds(Doc, f.StartPos.Par, l1, r1) && GetCellBounds(Doc, f.EndPos.Par, l2, r2)) {
        // The block spans from the smaller left to the larger right edge of the two end cells.
        // Cells at 100 to 200 and 300 to 400 give 100 to 400, whichever was first.
        TCompoundFragment* cells = GetColumnCells(Doc, ta, std::min(l1, l2), std::max(r1, r2),
                                                  GetRowNumber(Doc, f.StartPos.Par), GetRowNumber(Doc, f.EndPos.Par));
        if (!cells->IsEmpty()) {
          sel.Delete(k);
          // Inserting from the last cell to the first at the same index leaves them in their
          // original order.
          for (std::int32_t i = cells->GetCount() - 1; i >= 0; --i) sel.Insert(k, *cells->GetItem(i));
          ReleaseCompoundFragment(cells);
          continue;
        }
        ReleaseCompoundFragment(cells);
      }
    }
    TFragment row;
    // Each end that lies in a table moves out to the edge of its row; an end in ordinary text
    // stays where it is.
    if (startIn) {
      GetRowRange(Doc, f.StartPos.Par, row);
      f.StartPos = row.StartPos;
    }
    if (endIn) {
      GetRowRange(Doc, f.EndPos.Par, row);
      f.EndPos = row.EndPos;
    }
    *sel.GetItem(k) = f;
  }
  JoinTouchingFragments(Doc, sel);
}

// Replaces the selection, or adds a fragment to the remembered one. The order matters: the old
// list is copied before it is overwritten, cells are expanded before formats are worked out, and
// the hooks run when the new state is in place.
void SetSelection(TDoc& Doc, std::int32_t StartPar, std::int32_t StartOffset, std::int32_t EndPar,
                  std::int32_t EndOffset, std::uint8_t Flags) {
  Doc.ResetOccurrenceState();
  Doc.RepetitionShown = 0;
  if (!Doc.Flag(mfKeepLabelSelection)) Doc.SetFlag(mfLabelSelection, false);
  TCompoundFragment* old = AllocCompoundFragment();
  // With either flag the copy stays empty, and the repaint below then works from the new selection
  // alone.
  if (!(Flags & (ssNoOldRepaint | ssKeepFormat))) old->Assign(*Doc.Selection);
  const bool hadSelection = HasSelection(Doc);
  const std::int32_t last = Doc.GetParCount() - 1;
  StartPar = StartPar < 0 ? 0 : (StartPar > last ? last : StartPar);
  EndPar = EndPar < 0 ? 0 : (EndPar > last ? last : EndPar);
  StartOffset = std::max(0, std::min(StartOffset, parLength(Doc, StartPar)));
  EndOffset = std::max(0, std::min(EndOffset, parLength(Doc, EndPar)));
  TTextPos start{StartPar, StartOffset, 0, 0}, end{EndPar, EndOffset, 0, 0};
  // An anchor that still lies between the new bounds is kept. Otherwise it moves to the requested
  // start, taken before clipping, which may shift the bounds to a neighbouring paragraph.
  if (!hadSelection || CompareTextPos(Doc.SelectionAnchor, start) < 0 || CompareTextPos(Doc.SelectionAnchor, end) > 0)
    MakeTextPos(StartPar, StartOffset, Doc.SelectionAnchor);
  ClipFragmentBounds(Doc, StartPar, StartOffset, EndPar, EndOffset);
  Doc.Selection->ColumnBlock = 0;
  TFragment f;
  MakeFragment(StartPar, StartOffset, EndPar, EndOffset, f);
  f.StartPos.Line = LastLineHint;
  f.EndPos.Line = 0;
  // Adding starts again from the remembered selection and not from the current one. Repeated calls
  // therefore replace the piece being selected and do not pile up its earlier states.
  if ((Flags & ssAddFragment) && !(Flags & ssNoOldRepaint)) {
    Doc.Selection->Assign(*Doc.RememberedSelection);
    Doc.Selection->Insert(0, f);
  } else {
    Doc.Selection->Clear();
    *Doc.Selection->GetItem(0) = f;
    Doc.RememberedSelection->Clear();
  }
  ExpandSelectionToCells(Doc);
  if (Doc.Selection->IsEmpty()) *Doc.Selection->GetItem(0) = ZeroFragment;
  if (!(Flags & ssKeepFormat)) UpdateCurrentFormat(Doc);
  if (!Doc.NoSelectionRepaint) {
    TFragment oldBounds{}, newBounds{};
    old->GetBounds(oldBounds);
    Doc.Selection->GetBounds(newBounds);
    if (old->GetCount() == 1 && Doc.Selection->GetCount() == 1) {
      // An object that was selected alone and is part of the new selection lies in both. The
      // difference would leave it out, so the new bounds are painted in full.
      if (IsObjectFragment(Doc, *old->GetItem(0)) && PosInFragment(old->GetItem(0)->StartPos, newBounds))
        repaint(Doc, &newBounds);
      else
        RepaintSelectionChange(Doc, *old->GetItem(0));
    } else if (Doc.Selection->IsEmpty()) {
      RepaintFragments(Doc, *old);
    } else {
      TFragment span;
      // The span runs from the earlier start to the later end. An empty old selection is left out
      // of the start, or its bounds could pull the span towards the top of the document.
      span.StartPos = CompareTextPos(oldBounds.StartPos, newBounds.StartPos) < 0 && !old->IsEmpty()
                          ? oldBounds.StartPos : newBounds.StartPos;
      span.EndPos = CompareTextPos(oldBounds.EndPos, newBounds.EndPos) > 0 ? oldBounds.EndPos : newBounds.EndPos;
      repaint(Doc, &span);
    }
  }
  ReleaseCompoundFragment(old);
  if (!Doc.Flag(mfFindRunning)) Doc.ResetSearchStart();
  Doc.DesiredCaretX = NoCaretX;
  if (!(Flags & ssNoUIUpdate))
    if (auto* f2 = DocServices().InvalidateUI) f2();
  // This hook runs even when ssNoUIUpdate holds back the general one, and by now the list, the
  // formats and the anchor are the new ones.
  if (auto* f3 = SelectionServices().SelectionChanged) f3(Doc);
  // The fields at the old selection are collected again when next asked for.
  if (!Doc.HoldFieldCaches) Doc.SetFlag(mfFieldCachesValid, false);
}

// Joins a copy, so the stored selection keeps its pieces.
bool IsSingleFragmentAfterJoin(const TDoc& Doc) {
  TCompoundFragment* copy = AllocCompoundFragment();
  copy->Assign(*Doc.Selection);
  JoinTouchingFragments(Doc, *copy);
  const bool one = copy->GetCount() == 1;
  ReleaseCompoundFragment(copy);
  return one;
}

// Compares what is covered, not how it is cut up. Outside tables, two fragments over all of
// paragraphs 1 and 2 equal one fragment from the start of 1 to the end of 2.
bool SelectionsEquivalent(const TDoc& Doc, const TCompoundFragment& A, const TCompoundFragment& B) {
  TCompoundFragment* a = AllocCompoundFragment();
  TCompoundFragment* b = AllocCompoundFragment();
  a->Assign(A);
  b->Assign(B);
  JoinTouchingFragments(Doc, *a);
  JoinTouchingFragments(Doc, *b);
  const bool equal = a->Equals(*b);
  ReleaseCompoundFragment(a);
  ReleaseCompoundFragment(b);
  return equal;
}

// Stores the selection that SetSelection adds to under ssAddFragment, with fragments that run over
// table cells cut up into single cells. Text in paragraph 3, one-paragraph cells 4 and 5 and text
// in 6 become four pieces.
void RememberSelection(TDoc& Doc) {
  TCompoundFragment& r = *Doc.RememberedSelection;
  r.Assign(*Doc.Selection);
  // New pieces are gathered here and inserted after the loop, so the indexes of the list stay
  // valid while it is walked.
  std::vector<TFragment> pieces;
  for (std::int32_t k = r.GetCount() - 1; k >= 0; --k) {
    TFragment f = *r.GetItem(k);
    for (std::int32_t par = f.EndPos.Par; par >= f.StartPos.Par && par >= 0; --par) {
      if (!IsParInTable(Doc, par)) continue;
      TFragment cell;
      GetCellRange(Doc, par, cell);
      const int cs = CompareTextPos(cell.StartPos, f.StartPos);
      // A cell is cut out when the fragment begins before it, or begins with it and goes on past
      // it. A fragment that is exactly one cell is left whole.
      if (!(cs > 0 || (cs == 0 && CompareTextPos(cell.EndPos, f.EndPos) < 0))) continue;
      // What follows the cell becomes a piece of its own. In the loop's backward order, f ends at
      // the remainder not yet cut up.
      if (cell.EndPos.Par + 1 <= f.EndPos.Par) {
        TFragment after;
        MakeFragment(cell.EndPos.Par + 1, 0, f.EndPos.Par, f.EndPos.Offset, after);
        pieces.push_back(after);
      }
      pieces.push_back(cell);
      if (cell.StartPos.Par - 1 >= f.StartPos.Par) {
        f.EndPos.Par = cell.StartPos.Par - 1;
        f.EndPos.Offset = parLength(Doc, f.EndPos.Par);
      } else {
        // The cell was the first thing in the fragment, so nothing is left and the fragment
        // becomes empty.
        f.EndPos = f.StartPos;
      }
      // Jumps to the cell's first paragraph; the loop's decrement then goes on before the cell and
      // does not cut it out again.
      par = cell.StartPos.Par;
    }
    *r.GetItem(k) = f;
  }
  for (const TFragment& p : pieces) r.Insert(r.GetCount(), p);
  r.Normalize();
}

// Puts the anchor on an edge of a fragment after the selection has been widened around it.
void SnapAnchorToSelection(TDoc& Doc) {
  if (!HasSelection(Doc)) return;
  const TCompoundFragment& sel = *Doc.Selection;
  TTextPos& a = Doc.SelectionAnchor;
  for (std::int32_t k = sel.GetCount() - 1; k >= 0; --k) {
    const TFragment& f = *sel.GetItem(k);
    if (!PosInFragmentInclusive(a, f)) continue;
    if (TextPosEqual(a, f.StartPos) || TextPosEqual(a, f.EndPos)) return;
    std::int64_t toStart, toEnd;
    // In one paragraph the distance is counted in characters, otherwise in paragraphs. For offsets
    // 2 to 10 and an anchor at 5 the distances are 3 and 5, so it goes to the start; a tie goes
    // there too.
    if (f.StartPos.Par == f.EndPos.Par) {
      toStart = a.Offset - f.StartPos.Offset;
      toEnd = f.EndPos.Offset - a.Offset;
    } else {
      toStart = a.Par - f.StartPos.Par;
      toEnd = f.EndPos.Par - a.Par;
    }
    a = toStart <= toEnd ? f.StartPos : f.EndPos;
    return;
  }
  // The anchor lies in none of the fragments, so it takes the start of the first.
  a = sel.GetItem(0)->StartPos;
}

// Covers the caret's story or the edited header or footer, not the whole document, and takes its
// paragraphs in full.
void SelectAll(TDoc& Doc) {
  TFragment range;
  GetCaretStoryRange(Doc, range);
  SetSelection(Doc, range.StartPos.Par, 0, range.EndPos.Par, parLength(Doc, range.EndPos.Par), 0);
}

// An empty range at the document's start stands for no selection. The caret keeps its place, as
// SetSelection does not write it.
void CollapseSelection(TDoc& Doc, std::uint8_t Flags) {
  if (HasSelection(Doc)) SetSelection(Doc, 0, 0, 0, 0, Flags);
}

// Replaces the fragments by the gaps between them within Range. They must be in document order and
// must not overlap: in a range of 0 to 20, a fragment 5 to 8 leaves 0 to 5 and 8 to 20.
void ComplementFragments(const TDoc& Doc, TCompoundFragment& Fragments, const TFragment& Range) {
  std::vector<TFragment> gaps;
  TTextPos from = Range.StartPos;
  if (!Fragments.IsEmpty())
    for (std::int32_t k = 0; k < Fragments.GetCount(); ++k) {
      const TFragment& f = *Fragments.GetItem(k);
      gaps.push_back({from, f.StartPos});
      from = f.EndPos;
    }
  gaps.push_back({from, Range.EndPos});
  // Runs backwards because empty gaps are erased on the way.
  for (std::size_t k = gaps.size(); k > 0; --k) {
    TFragment& g = gaps[k - 1];
    // As in ClipFragmentBounds, edges that cover no characters move to the next or previous
    // paragraph, but they stay inside Range.
    if (g.StartPos.Par < Range.EndPos.Par && g.StartPos.Offset >= parLength(Doc, g.StartPos.Par)) {
      ++g.StartPos.Par;
      g.StartPos.Offset = 0;
    }
    if (g.EndPos.Offset == 0 && g.EndPos.Par > Range.StartPos.Par) {
      --g.EndPos.Par;
      g.EndPos.Offset = parLength(Doc, g.EndPos.Par);
    }
    // A gap that was just a paragraph break has its ends crossed by the moves above, and is made
    // empty here.
    if (CompareTextPos(g.EndPos, g.StartPos) < 0) g.EndPos = g.StartPos;
    // The last remaining gap is kept even if empty, so inverting a full selection leaves one empty
    // fragment and not a list of none.
    if (IsFragmentEmpty(g) && gaps.size() > 1) gaps.erase(gaps.begin() + static_cast<std::ptrdiff_t>(k - 1));
  }
  Fragments.SetCount(static_cast<std::int32_t>(gaps.size()));
  for (std::size_t k = 0; k < gaps.size(); ++k) *Fragments.GetItem(static_cast<std::int32_t>(k)) = gaps[k];
  if (Fragments.IsEmpty()) *Fragments.GetItem(0) = ZeroFragment;
}

void InvertSelection(TDoc& Doc) {
  TFragment range;
  GetCaretStoryRange(Doc, range);
  // Writes the list without SetSelection, so the format refresh, the UI hook and the repaint have
  // to follow here.
  ComplementFragments(Doc, *Doc.Selection, range);
  UpdateCurrentFormat(Doc);
  if (auto* f = DocServices().InvalidateUI) f();
  repaint(Doc, nullptr);
}

void RepaintFragments(TDoc& Doc, const TCompoundFragment& Fragments) {
  if (Fragments.IsEmpty()) return;
  if (DocHasTables(Doc)) {
    for (std::int32_t k = 0; k < Fragments.GetCount(); ++k) {
      const TFragment& f = *Fragments.GetItem(k);
      for (std::int32_t par = f.StartPos.Par; par <= f.EndPos.Par && par < Doc.GetParCount(); ++par) {
        const std::int32_t to = par == f.EndPos.Par ? f.EndPos.Offset : parLength(Doc, par);
        const std::uint8_t c = charAt(Doc, par, parLength(Doc, par) - 1);
        // A fragment that takes a cell's or row's end mark repaints the whole view, not just its
        // text. One such paragraph settles it.
        if (to >= parLength(Doc, par) && (c == ctCellEnd || c == ctRowEnd)) {
          repaint(Doc, nullptr);
          return;
        }
      }
    }
  }
  // A spotlight that moves, or one whose repaint is pending, needs the whole view.
  if (Doc.IsSpotlightOn()) {
    TFragment spotlight;
    GetSpotlightRange(Doc, spotlight);
    if (Doc.Flag(mfSpotlightRepaint) || !FragmentsEqual(spotlight, GetDocLayout(Doc).SpotlightShown)) {
      repaint(Doc, nullptr);
      return;
    }
  }
  // PaintDocument is called directly here, so the switch that repaint tests has to be tested
  // again.
  if (Doc.NoSelectionRepaint) return;
  PaintDocument(Doc, &Fragments);
}

void RepaintSelectionChange(TDoc& Doc, const TFragment& Old) {
  TFragment bounds, r1, r2;
  Doc.Selection->GetBounds(bounds);
  // The XOR gives the parts covered by one of the two ranges but not both. From 2 to 8 growing to
  // 2 to 12, only 8 to 12 is painted; if both ends move there are two parts, and for equal ranges
  // none.
  const int n = XorFragments(r1, r2, Old, bounds);
  if (n >= 1) repaint(Doc, &r1);
  if (n >= 2) repaint(Doc, &r2);
}

bool HasHeadingInFragments(const TDoc& Doc, const TCompoundFragment& Fragments) {
  if (!Doc.Styles) return false;
  for (std::int32_t k = 0; k < Fragments.GetCount(); ++k) {
    const TFragment& f = *Fragments.GetItem(k);
    // A zero-length fragment still has its paragraph looked at, which is what lets
    // SelectionHasHeading answer for a bare caret.
    for (std::int32_t par = f.StartPos.Par; par <= f.EndPos.Par && par < Doc.GetParCount(); ++par) {
      if (par < 0) continue;
      const TStyle* style = Doc.Styles->GetStyle(Doc.GetPar(par)->ParFormat().StyleIndex);
      if (style && style->IsHeading()) return true;
    }
  }
  return false;
}

bool SelectionHasHeading(const TDoc& Doc) {
  TCompoundFragment* f = GetSelectionOrCaretPar(Doc);
  const bool heading = HasHeadingInFragments(Doc, *f);
  ReleaseCompoundFragment(f);
  return heading;
}

bool SelectionIsRowEndsOnly(const TDoc& Doc) {
  if (Doc.CurrentParFormat.InTable <= 0 || !HasSelection(Doc)) return false;
  // Every selected paragraph is a row end.
  for (std::int32_t k = 0; k < Doc.Selection->GetCount(); ++k) {
    const TFragment& f = *Doc.Selection->GetItem(k);
    for (std::int32_t par = f.StartPos.Par; par <= f.EndPos.Par && par < Doc.GetParCount(); ++par) {
      const std::int32_t from = par == f.StartPos.Par ? f.StartPos.Offset : 0;
      const std::int32_t to = par == f.EndPos.Par ? f.EndPos.Offset : parLength(Doc, par);
      // A paragraph in which nothing is actually selected, such as one where the fragment ends at
      // offset 0, does not count against the result.
      if (to > from && !IsRowEndPar(Doc, par)) return false;
    }
  }
  return true;
}

bool IsAtRowEnd(const TDoc& Doc) {
  if (Doc.CurrentParFormat.InTable <= 0) return false;
  return HasSelection(Doc) ? SelectionIsRowEndsOnly(Doc) : IsRowEndPar(Doc, Doc.Caret.Par);
}

// Lists the story's notes in paragraph order. List is emptied even for an invalid or empty story,
// and an outer note hides those that start in paragraphs it covers.
void CollectStoryNotes(const TDoc& Doc, TList& List, std::int32_t Story) {
  List.Clear();
  if (Story < 0 || Story >= StoryCount || Doc.StoryParCounts[Story] <= 0) return;
  const std::int32_t first = Doc.GetStoryFirstPar(Story);
  const std::int32_t last = Doc.GetStoryLastPar(Story);
  if (!Doc.Fields || last < first) return;
  // The note text that starts each paragraph: the last of the kind in the
  // field list (the innermost) that starts at its beginning, as FindFieldAt
  // finds it, collected in one walk of the list (editing runs this after
  // every change, so it must not look the list through once a paragraph).
  std::vector<TField*> starting(static_cast<std::size_t>(last - first + 1), nullptr);
  // The list is sorted by start: the story's fields follow the first that
  // starts in it.
  std::int32_t lo = 0, hi = Doc.Fields->Count;
  // A binary search for the first field whose start paragraph is not before the story, so fields
  // of earlier stories are not walked.
  while (lo < hi) {
    const std::int32_t mid = lo + (hi - lo) / 2;
    if (Doc.Fields->Get<TField>(mid)->Range.StartPos.Par < first) lo = mid + 1;
    else hi = mid;
  }
  for (std::int32_t i = lo; i < Doc.Fields->Count; ++i) {
    TField* f = Doc.Fields->Get<TField>(i);
    const TTextPos& s = f->Range.StartPos;
    if (s.Par > last) break;
    if (s.Par < first || s.Offset != 0 || f->Kind != FieldKindNoteText) continue;
    // A later field with the same start overwrites an earlier one, which leaves the innermost.
    if (PosInFragment({s.Par, 0, 0, 0}, f->Range)) starting[static_cast<std::size_t>(s.Par - first)] = f;
  }
  for (std::int32_t par = first; par <= last;) {
    TField* f = starting[static_cast<std::size_t>(par - first)];
    if (f) {
      List.Add(f);
      // Goes on after the paragraphs the note covers. A note ending at (7, 3) leads to paragraph
      // 8, one ending at (7, 0) to 7, as it holds nothing of it. The maximum makes sure the loop
      // moves forward.
      par = std::max(par + 1, f->Range.EndPos.Par + (f->Range.EndPos.Offset > 0 ? 1 : 0));
    } else {
      ++par;
    }
  }
}

bool FragmentTouchesNoteEnd(const TDoc& Doc, const TFragment& Fragment) {
  if (!isNoteStory(Doc.GetStoryOfPar(Fragment.StartPos.Par)) && !isNoteStory(Doc.GetStoryOfPar(Fragment.EndPos.Par)))
    return false;
  if (!Doc.Fields) return false;
  for (std::int32_t i = 0; i < Doc.Fields->Count; ++i) {
    const TField* f = Doc.Fields->Get<TField>(i);
    if (f->Kind != FieldKindNoteText || !IntersectFragments(nullptr, f->Range, Fragment)) continue;
    // The range's end is exclusive, so the last character is one before it. At offset 0 that is
    // the last character of the previous paragraph.
    TTextPos last = f->Range.EndPos;
    if (last.Offset > 0) {
      --last.Offset;
    } else if (last.Par > 0) {
      --last.Par;
      last.Offset = parLength(Doc, last.Par) - 1;
    }
    if (PosInFragment(last, Fragment)) return true;
  }
  return false;
}

bool SelectionTouchesNoteEnd(const TDoc& Doc) {
  for (std::int32_t k = 0; k < Doc.Selection->GetCount(); ++k)
    if (FragmentTouchesNoteEnd(Doc, *Doc.Selection->GetItem(k))) return true;
  return false;
}

// Sets the format for newly typed text and the formats on either side of the caret. There are
// three cases: a selection, unless Force is set; a position that is forced or not the caret's; and
// the caret itself. All three end with the format brush, which must come last to override what was
// set.
void UpdateCaretFormats(TDoc& Doc, const TTextPos& Pos, bool Force) {
  TTextPos pos = Pos;
  const std::int32_t lastPar = Doc.GetParCount() - 1;
  if (pos.Par > lastPar) MakeTextPos(lastPar, parLength(Doc, lastPar), pos);
  // The pushed flag makes GetCharFormatInPar stop before its field edge rules. Push and pop must
  // stay paired, or later reads would be raw too.
  auto rawAt = [&](std::int32_t par, std::int32_t offset, TCharFormat& f) {
    Doc.PushFlag(mfRawCharFormat);
    GetCharFormatInPar(Doc, par, offset, f);
    Doc.PopFlag();
  };
  auto highlightAt = [&](const TTextPos& p) {
    TCharFormat f;
    Doc.GetRawCharFormatAt(p.Par, p.Offset, f);
    return f.Highlight;
  };
  // The format at the end of a paragraph (the end-of-paragraph flag).
  auto atParagraphEnd = [&](std::int32_t par, TCharFormat& f) {
    GetCharFormatAt(Doc, TTextPos{par, parLength(Doc, par), 0, 0}, f);
  };
  if (HasSelection(Doc) && !Force) {
    const TFragment& first = *Doc.Selection->GetItem(0);
    if (Doc.TypeAtParagraphEnd)
      atParagraphEnd(first.EndPos.Par, Doc.TypingFormat);
    else
      GetCharFormatAt(Doc, first.StartPos, Doc.TypingFormat);
    Doc.FormatBeforeCaret = first.StartPos.Offset != 0 ? Doc.TypingFormat : DefaultCharFormat;
    // Formats are read one character before an offset, so the position is moved one past the first
    // selected-out character: an end at offset 4 becomes 5 and reads character 4. At a paragraph's
    // end the next paragraph's character 0 is read.
    TTextPos after = first.EndPos;
    if (after.Offset >= parLength(Doc, after.Par) && after.Par < Doc.GetStoryLastPar(StoryMain)) {
      ++after.Par;
      after.Offset = 0;
    }
    if (after.Offset < parLength(Doc, after.Par)) ++after.Offset;
    GetCharFormatAt(Doc, after, Doc.FormatAfterCaret);
    // A mixed highlight cannot be typed with, so it becomes the automatic colour.
    Doc.TypingFormat.Highlight =
        Doc.CurrentCharFormat.Highlight == FormatUnset ? AutoColor : Doc.CurrentCharFormat.Highlight;
    ApplyFormatBrushToTyping(Doc);
    return;
  }
  if (Force || !TextPosEqual(pos, Doc.Caret)) {
    // CurrentCharFormat belongs to the caret and says nothing about another position, so the
    // formats are read from the text here.
    rawAt(pos.Par, pos.Offset, Doc.FormatBeforeCaret);
    Doc.FormatAfterCaret = Doc.FormatBeforeCaret;
    GetCharFormatAt(Doc, pos, Doc.TypingFormat);
    if (pos.Offset < parLength(Doc, pos.Par)) Doc.TypingFormat.Highlight = highlightAt(pos);
    ApplyFormatBrushToTyping(Doc);
    return;
  }
  if (Doc.TypeAtParagraphEnd) {
    atParagraphEnd(pos.Par, Doc.TypingFormat);
  } else {
    // Builds on the cached current format, so UpdateCurrentFormat must already have run for this
    // caret.
    Doc.TypingFormat = Doc.CurrentCharFormat;
    ApplyInputLanguageToTyping(Doc);
  }
  // Beside a field mark the formats on either side are read raw.
  const int mark = FieldMarkBesideCaret(Doc, pos.Par, pos.Offset);
  if (mark == bmFieldEnd) {
    rawAt(pos.Par, pos.Offset, Doc.FormatBeforeCaret);
    rawAt(pos.Par, pos.Offset + 1, Doc.FormatAfterCaret);
  } else if (mark == bmFieldStart) {
    // With the caret at offset 6 the format after it comes from character 6 and the one before it
    // from character 4; character 5 is stepped over.
    rawAt(pos.Par, pos.Offset + 1, Doc.FormatAfterCaret);
    if (pos.Offset > 0)
      rawAt(pos.Par, pos.Offset - 1, Doc.FormatBeforeCaret);
    else
      Doc.FormatBeforeCaret = Doc.FormatAfterCaret;
  } else if (Doc.Flag(mfCaretOwnFormat)) {
    GetCharFormatAt(Doc, pos, Doc.FormatBeforeCaret);
    Doc.FormatAfterCaret = Doc.FormatBeforeCaret;
  } else {
    Doc.FormatBeforeCaret = Doc.CurrentCharFormat;
    GetCharFormatAt(Doc, pos, Doc.FormatAfterCaret);
  }
  const std::int32_t h = Doc.TypingFormat.Highlight;
  // A highlight is taken from the character after the caret and dropped near the paragraph's end.
  // With length 10, offset 8 reads character 8, while 9 and 10 give the automatic colour.
  if (h != FormatUnset && h != AutoColor)
    Doc.TypingFormat.Highlight = pos.Offset < parLength(Doc, pos.Par) - 1 ? highlightAt(pos) : AutoColor;
  ApplyFormatBrushToTyping(Doc);
}

// ---- Showing the selection ----------------------------------------------------

void CaretToSelectionStart(TDoc& Doc) {
  if (!Doc.Selection || Doc.Selection->GetCount() == 0) return;
  const TTextPos start = Doc.Selection->GetItem(0)->StartPos;
  Doc.SelectionAnchor = start;
  MoveCaretTo(Doc, start.Par, start.Offset, 0, LastLineHint);
}

bool IsSelectionOutOfView(TDoc& Doc) {
  // Visibility is judged from the layout, so the pages must be up to date first. One visible
  // fragment is enough to make the answer false.
  PaginateIfNeeded(Doc);
  for (std::int32_t k = 0; k < Doc.Selection->GetCount(); ++k)
    if (IsRangeVisible(Doc, *Doc.Selection->GetItem(k))) return false;
  return true;
}

// Brings another part of the selection into view. It first finishes a visible fragment that runs
// out of the window, then looks for the nearest fragment below, and otherwise goes back to the
// first. The caret is borrowed for measuring and ends where it was.
void ScrollToNextFragment(TDoc& Doc) {
  if (!HasSelection(Doc)) return;
  PaginateIfNeeded(Doc);
  const TTextPos saved = Doc.Caret;
  TDocLayout& s = GetDocLayout(Doc);
  const TCompoundFragment& sel = *Doc.Selection;
  std::vector<std::int32_t> visible, invisible;
  for (std::int32_t k = 0; k < sel.GetCount(); ++k)
    (IsRangeVisible(Doc, *sel.GetItem(k)) ? visible : invisible).push_back(k);
  // 1. A visible fragment that runs out below the window: a page down.
  for (std::int32_t k : visible) {
    const TFragment& f = *sel.GetItem(k);
    TFragment last = f;
    // Narrows the fragment to its last character to see whether its end is in view; an empty
    // fragment is tested at its end point.
    if (last.EndPos.Offset > 0 && !(last.EndPos.Par == last.StartPos.Par && last.EndPos.Offset <= last.StartPos.Offset))
      last.StartPos = TTextPos{last.EndPos.Par, last.EndPos.Offset - 1, 0, 0};
    else
      last.StartPos = last.EndPos;
    if (!IsRangeVisible(Doc, last)) {
      // Scrolls by nine tenths of the window, so the last tenth stays visible: 720 for a height of
      // 800.
      Doc.ScrollToY(Doc.ViewOrigin.Y + MulDiv(s.ClientHeight, 90, 100));
      return;
    }
  }
  // 2. The caret's top and bottom at each fragment's start (the caret display held off).
  auto measure = [&](std::int32_t K, std::int32_t& Top, std::int32_t& Bottom) {
    // The caret's height and place are known only for the document's caret, so it is moved to the
    // fragment's start and measured there. The caller has to put it back.
    TTextPos pos = sel.GetItem(K)->StartPos;
    pos.Line = LastLineHint;
    LocatePos(Doc, pos, false);
    Doc.Caret = pos;
    UpdateCaretPoint(Doc);
    Top = s.CaretY;
    Bottom = s.CaretY + s.CaretHeight;
  };
  std::int32_t chosen = -1;
  const std::int32_t viewTop = Doc.ViewOrigin.Y, viewBottom = Doc.ViewOrigin.Y + s.ClientHeight;
  if (!invisible.empty()) {
    std::int32_t best = 0;
    for (std::int32_t k : invisible) {
      std::int32_t top = 0, bottom = 0;
      measure(k, top, bottom);
      // Of the fragments below the window, the one with the smallest bottom is the nearest.
      if (bottom > viewBottom && (chosen < 0 || bottom < best)) {
        chosen = k;
        best = bottom;
      }
    }
    // Nothing lies further down, so the search wraps round to the first fragment.
    if (chosen < 0) chosen = 0;
  } else {
    std::int32_t best = 0;
    for (std::int32_t k : visible) {
      std::int32_t top = 0, bottom = 0;
      measure(k, top, bottom);
      // When all fragments are at least partly visible, the one starting highest above the
      // window's top is taken. If none does, nothing is scrolled.
      if (top < viewTop && (chosen < 0 || top < best)) {
        chosen = k;
        best = top;
      }
    }
  }
  Doc.Caret = saved;
  // 3.
  if (chosen >= 0) {
    const TTextPos start = sel.GetItem(chosen)->StartPos;
    // Keeps MoveCaretTo from scrolling by itself, so the view moves once, through
    // ScrollCaretIntoView.
    Doc.PushFlag(mfNoScrollToCaret);
    MoveCaretTo(Doc, start.Par, start.Offset, 0, LastLineHint);
    Doc.PopFlag();
    ScrollCaretIntoView(Doc, ScrollOrdinary);
    RepaintDocument(Doc);
  }
  // 4.
  Doc.Caret = saved;
  // Measuring left the layout's caret point at another fragment, so it is worked out again for the
  // restored caret before the caret is shown.
  UpdateCaretPoint(Doc);
  SetDocCaretPos(Doc);
}

bool HasLockedSelectionToPaint(const TDoc& Doc) {
  return Doc.LockedFieldRanges && !Doc.LockedFieldRanges->IsEmpty() && !Doc.Flag(mfRenderingPreview) &&
         !Doc.PrintPreview;
}

// Swaps the two list pointers without copying, so a second call undoes the first. Calls must come
// in pairs, or the locked ranges stay in place as the selection.
void SwapLockedSelection(TDoc& Doc) { std::swap(Doc.Selection, Doc.LockedSelection); }
