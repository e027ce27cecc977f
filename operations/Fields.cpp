#include "operations/Fields.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Exceptions.h"
#include "core/containers/Memory.h"
#include "core/utils/Locale.h"
#include "document/history/Dispatcher.h"
#include "document/layout/Layout.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "operations/AlphaIndex.h"
#include "operations/DocumentSettings.h"
#include "operations/Insertion.h"
#include "operations/StyleOperations.h"
#include "document/history/FormatSteps.h"
#include "document/history/InsDel.h"
#include "document/history/StructSteps.h"
#include "document/model/Styles.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableStructure.h"
#include "document/model/Tabs.h"
#include "document/model/Par.h"
#include "operations/Bookmarks.h"
#include "operations/Hyperlinks.h"
#include "operations/Notes.h"
#include "operations/TableOfContents.h"
#include "operations/Editing.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "platform/nls/Nls.h"

namespace {

TFieldOptions fieldOptions;

bool fieldMeetsFragment(const TFragment& field, const TFragment& fragment) {
  if (TextPosEqual(field.StartPos, field.EndPos)) {
    if (IsFragmentEmpty(fragment)) return TextPosEqual(field.StartPos, fragment.StartPos);
    return PosInFragment(field.StartPos, fragment);
  }
  return IntersectFragments(nullptr, field, fragment);
}

void addOnce(TList* list, TField* f) {
  if (f && !list->ContainsItem(f)) list->Add(f);
}

// The field of Code (kind Kind) at the caret, or ending right at it.
TField* fieldNearCaret(TDoc& doc, std::uint8_t code, std::uint8_t kind) {
  if (TField* f = doc.FindFieldAt(doc.Caret, nullptr, nullptr, code, kind)) return f;
  doc.PushFlag(mfFieldEndInclusive);
  TField* f = doc.FindFieldAt(doc.Caret, nullptr, nullptr, code, kind);
  doc.PopFlag();
  return f;
}

// A stable insertion sort by start position.
void sortByPosition(TList* list) {
  for (std::int32_t i = 1; i < list->Count; ++i) {
    TField* f = list->Get<TField>(i);
    std::int32_t j = i;
    while (j > 0 && CompareTextPos(list->Get<TField>(j - 1)->Range.StartPos, f->Range.StartPos) > 0) {
      list->PutItem(j, list->GetItem(j - 1));
      --j;
    }
    list->PutItem(j, f);
  }
}

void addNote(TDoc& doc, TField* note) {
  if (!note) return;
  addOnce(doc.FieldLists[note->IsEndnote ? faEndnotes : faFootnotes], note);
}

}  // namespace

TFieldOptions& FieldOptions() { return fieldOptions; }

void CollectFieldsAtSelection(TDoc& Doc, std::uint8_t Code) {
  if (Code == 255 && Doc.Flag(mfFieldCachesValid)) return;
  for (int l = faRequested; l <= faIndexes; ++l)
    if (l != faRequested || Code != 255) Doc.FieldLists[static_cast<std::size_t>(l)]->Clear();
  TList* requested = Doc.FieldLists[faRequested];
  if (Doc.Selection && !Doc.Selection->IsEmpty()) {
    // A list of its own, freed however the collection ends (reading the
    // field index may throw).
    TList candidates;
    const TCompoundFragment& s = *Doc.Selection;
    for (std::int32_t n = 0; n < s.GetCount(); ++n) {
      const TFragment& fragment = *s.GetItem(n);
      candidates.Count = 0;
      Doc.GetFieldsInRange(fragment, candidates);
      for (std::int32_t i = 0; i < candidates.Count; ++i) {
        TField* f = candidates.Get<TField>(i);
        if (!fieldMeetsFragment(f->Range, fragment)) continue;
        if (f->Kind == FieldKindCode) {
          if (f->FieldType == ftHyperlink) addOnce(Doc.FieldLists[faHyperlinks], f);
          if (Code != 255 && f->FieldType == Code) addOnce(requested, f);
        } else if (f->Kind == FieldKindNoteText) {
          addNote(Doc, f);
        } else if (f->Kind == FieldKindNoteReference) {
          addNote(Doc, f->NoteText);
        }
      }
    }
    // The table of contents and the index around the selection's start.
    TFragment bounds;
    s.GetBounds(bounds);
    const TTextPos start = s.GetItem(0)->StartPos;
    for (auto [code, list] : {std::pair{ftToc, faTablesOfContents}, std::pair{ftIndex, faIndexes}}) {
      TField* f = Doc.FindFieldAt(start, nullptr, nullptr, code, FieldKindCode);
      if (f && (CompareTextPos(f->Range.StartPos, bounds.StartPos) <= 0 ||
                CompareTextPos(f->Range.EndPos, bounds.EndPos) >= 0))
        addOnce(Doc.FieldLists[list], f);
    }
  } else {
    if (Code != 255) addOnce(requested, fieldNearCaret(Doc, Code, FieldKindCode));
    addOnce(Doc.FieldLists[faHyperlinks], fieldNearCaret(Doc, ftHyperlink, FieldKindCode));
    if (TField* ref = fieldNearCaret(Doc, 255, FieldKindNoteReference))
      addNote(Doc, ref->NoteText);
    else
      addNote(Doc, fieldNearCaret(Doc, 255, FieldKindNoteText));
    addOnce(Doc.FieldLists[faTablesOfContents], fieldNearCaret(Doc, ftToc, FieldKindCode));
    addOnce(Doc.FieldLists[faIndexes], fieldNearCaret(Doc, ftIndex, FieldKindCode));
  }
  sortByPosition(Doc.FieldLists[faFootnotes]);
  sortByPosition(Doc.FieldLists[faEndnotes]);
  TList* notes = Doc.FieldLists[faNotes];
  notes->AppendList(*Doc.FieldLists[faFootnotes]);
  notes->AppendList(*Doc.FieldLists[faEndnotes]);
  sortByPosition(notes);
  Doc.SetFlag(mfFieldCachesValid, true);
}

int CompareIndexEntries(const TField& A, const TField& B) {
  const int r = CompareStringW(LOCALE_USER_DEFAULT, SORT_STRINGSORT, A.Instruction, B.Instruction);
  if (r == CSTR_LESS_THAN) return -1;
  if (r == CSTR_GREATER_THAN) return 1;
  return CompareTextPos(A.Range.StartPos, B.Range.StartPos);
}

void UpdateIndexEntryList(TDoc& Doc) {
  Doc.UpdateFieldIndex();
  if (Doc.Flag(mfIndexEntriesCurrent) && Doc.IndexEntries) return;
  if (!Doc.IndexEntries) Doc.IndexEntries = new TList;
  TList* list = Doc.IndexEntries;
  list->Clear();
  for (std::int32_t i = 0; i < Doc.Fields->Count; ++i) {
    TField* f = Doc.Fields->Get<TField>(i);
    if (f->Kind == FieldKindCode && f->FieldType == ftIndexEntry) list->Add(f);
  }
  if (fieldOptions.IndexEntriesAlphabetical && fieldOptions.IndexEntriesAlphabetical()) {
    // An insertion sort: stable, and the list is short or nearly in order.
    for (std::int32_t i = 1; i < list->Count; ++i) {
      TField* f = list->Get<TField>(i);
      std::int32_t j = i;
      while (j > 0 && CompareIndexEntries(*list->Get<TField>(j - 1), *f) > 0) {
        list->PutItem(j, list->GetItem(j - 1));
        --j;
      }
      list->PutItem(j, f);
    }
  }
  Doc.SetFlag(mfIndexEntriesCurrent, true);
}

namespace {

std::int32_t pageOf(TDoc& doc, const TTextPos& at) {
  TTextPos pos = at;
  LocatePos(doc, pos, false);
  return pos.Page;
}

// The page number as the index shows it: counted from the section that
// restarts the numbering, in its number style. The sections' page ranges
// are taken once for the whole index.
class TIndexPageNumbers {
 public:
  explicit TIndexPageNumbers(TDoc& doc) : doc_(doc) { doc.ComputeSectionPageRanges(nullptr); }
  std::u16string operator()(std::int32_t page) const {
    std::string text;
    TSection* section = doc_.GetSectionOfPage(page);
    std::int32_t number = page + 1;
    std::int32_t style = 0;
    if (section) {
      TSection* restart = section;
      std::int32_t i = doc_.Sections->IndexOfItem(section);
      while (i > 0 && restart->PageNumberStart < 0) restart = doc_.Sections->Get<TSection>(--i);
      if (restart->PageNumberStart >= 0) number = page + restart->PageNumberStart - restart->FirstPage;
      style = restart->PageNumberFormat;
    }
    FormatPageNumber(number, style, text);
    std::u16string wide;
    Utf8ToWide(text, wide);
    return wide;
  }

 private:
  TDoc& doc_;
};

// The formats an index style gives its paragraphs, in the index's language.
struct TIndexStyleFormat {
  TCharFormat Char = DefaultCharFormat;
  TParFormat Par = DefaultParFormat;
};

TIndexStyleFormat indexStyleFormat(TDoc& doc, std::int32_t builtInId, std::int32_t language, std::int32_t inTable) {
  TIndexStyleFormat out;
  std::int32_t index = doc.Styles->IndexOfBuiltIn(builtInId);
  if (index < 0) index = 0;
  if (const TStyle* style = doc.Styles->GetStyle(index)) {
    TCharFormat c = UnsetCharFormat;
    TParFormat p = UnsetParFormat;
    ResolveStyleFormat(*style, &c, &p, 0);
    FillUnsetCharFormat(c, DefaultCharFormat);
    FillUnsetParFormat(p, DefaultParFormat);
    out.Char = c;
    out.Par = p;
  }
  out.Par.StyleIndex = index;
  out.Par.InTable = inTable;
  if (language > 0) out.Char.Language = language;
  return out;
}

// The text of one run: characters beyond ASCII as wide characters, a tab
// as the tab character.
void appendIndexText(TMemory& content, const std::u16string& text) {
  for (const char16_t c : text) {
    if (c == u'\t')
      AppendContentRecord(content, ccSpecialChar, scTab);
    else if (c < 32)
      continue;
    else if (c > 127)
      AppendContentRecord(content, ccWideChar, c);
    else
      content.AppendByte(static_cast<std::uint8_t>(c));
  }
}

// The index's right tab stop for page numbers: the text width of the page
// settings that govern At, or the width of the first column of the index's
// section (Columns of its own, else the columns of At's section).
std::int32_t indexTabPosition(TDoc& doc, const TTextPos& at, std::int32_t columns) {
  // In a table cell: the cell's width less its left and right padding (the
  // cell's own, else the row's).
  if (doc.GetPar(at.Par)->ParFormat().InTable) {
    std::int32_t left = 0, right = 0;
    const TTableRow* row = GetTableRow(doc, at.Par);
    if (row && GetCellBounds(doc, at.Par, left, right)) {
      const std::int32_t cell = GetCellNumber(doc, at.Par);
      auto padding = [&](int cellItem, int rowItem) {
        const std::int32_t own = cell >= 0 && cell < GetTableRowCellCount(*row) ? TableCellValue(*row, cell, cellItem)
                                                                                 : BoundaryUnset;
        const std::int32_t value = own != BoundaryUnset ? own : row->Values[static_cast<std::size_t>(rowItem)];
        return value == BoundaryUnset ? 0 : value;
      };
      return std::max(0, right - left - padding(tcPadLeft, trPadLeft) - padding(tcPadRight, trPadRight));
    }
  }
  const TTextPos caret = doc.Caret;
  doc.Caret = at;
  TPageParams params;
  doc.GetCaretPageParams(params);
  doc.Caret = caret;
  TSectFormat format;
  if (const TSection* s = doc.GetSectionOfPar(at.Par)) format = s->SectFormat;
  if (columns > 0) {
    format.ColumnCount = columns;
    format.EqualColumns = 1;
  }
  if (format.ColumnCount > 1) {
    TColumnExtent column;
    GetColumnExtent(format, params, 0, column);
    return column.Width;
  }
  return params.TextWidth;
}

// Gives the index styles of levels 1 to Deepest + 1 one right-aligned stop.
void setIndexTabStops(TDoc& doc, std::int32_t position, std::int32_t leader, std::int32_t deepest) {
  TTabTable tabs;
  tabs.AddStop(MakeTabStop(position, taRight, leader));
  const std::int32_t table = GetTabManager()->FindOrAddTable(tabs);
  auto sheet = std::make_unique<TStyleList>(&doc);
  sheet->Refs = doc.Styles->Refs;
  sheet->Assign(*doc.Styles);
  bool changed = false;
  for (std::int32_t i = 0; i < sheet->Count(); ++i) {
    TStyle* style = sheet->GetStyle(i);
    if (style->BuiltInId < bsIndex1 || style->BuiltInId > bsIndex1 + std::min(8, deepest)) continue;
    changed |= style->ParFormat.TabTable != table;
    style->ParFormat.TabTable = table;
  }
  if (!changed) return;
  auto* info = new TFormatStyleListInfo();
  info->NewStyles = sheet.release();
  FormatDocumentStyles(doc, nullptr, nullptr, info);
}

}  // namespace

void BuildIndex(TDoc& Doc, const std::u16string& Instruction, TList& Entries) {
  // 1. Where: the selection's start or the caret; an index there is replaced.
  TTextPos at = Doc.Selection && !Doc.Selection->IsEmpty() ? Doc.Selection->GetItem(0)->StartPos : Doc.Caret;
  if (at.Par < 0 || at.Par >= Doc.GetParCount()) throw EQuilloraError("Invalid text range.");
  at.Offset = std::min(at.Offset, std::max(0, Doc.GetPar(at.Par)->GetLength() - 1));
  if (TField* old = Doc.FindFieldAt(at, nullptr, nullptr, ftIndex, FieldKindCode)) {
    TFragment range;
    Doc.GetFieldRange(old, range);
    Doc.RemoveField(old);
    Doc.LiftFieldMarks(range.StartPos, range.EndPos, 0);
    DeleteRange(Doc, range, 0);
    Doc.RestoreFieldMarks(range.StartPos, range.StartPos);
    at = range.StartPos;
  }
  at.Line = 0;
  // Index paragraphs made in a table cell stay in it.
  const std::int32_t inTable = Doc.GetPar(at.Par)->ParFormat().InTable;
  TIndexOptions options;
  ParseIndexInstruction(Instruction, options);
  const std::int32_t language = options.Language > 0 ? options.Language : static_cast<std::int32_t>(GetUserDefaultLangID());
  // 2. The entries with their pages.
  std::vector<TIndexEntryInput> inputs;
  for (std::int32_t i = 0; i < Entries.Count; ++i) {
    const TField* f = Entries.Get<TField>(i);
    TIndexEntryInput in;
    ParseXEInstruction(f->Instruction, in.Options);
    in.Start = f->Range.StartPos;
    in.Page = pageOf(Doc, f->Range.StartPos);
    if (!in.Options.Bookmark.empty()) {
      std::u16string name;
      Utf8ToWide(in.Options.Bookmark, name);
      if (const TField* b = FindBookmark(Doc, name)) {
        in.BookmarkFound = true;
        in.BookmarkFirstPage = pageOf(Doc, b->Range.StartPos);
        in.BookmarkLastPage = pageOf(Doc, b->Range.EndPos);
      }
    }
    inputs.push_back(std::move(in));
  }
  const TIndexPageNumbers pageText(Doc);
  std::int32_t deepest = 0;
  const std::vector<TIndexParagraph> paragraphs =
      LayoutIndex(inputs, options, [&](std::int32_t page) { return pageText(page); }, &deepest);
  const bool hasEntries = !(paragraphs.size() == 1 && paragraphs[0].Style == StyleNormal);
  // 3. The styles the index uses, and their tab stop for page numbers.
  if (hasEntries) {
    for (std::int32_t level = 0; level <= deepest; ++level) EnsureBuiltInStyles(Doc, {bsIndex1 + level});
    if (options.Headings) EnsureBuiltInStyles(Doc, {StyleIndexHeading});
    if (options.TabPageNumbers && !options.RunIn)
      setIndexTabStops(Doc, indexTabPosition(Doc, at, inTable ? 0 : options.ColumnCount), options.TabLeader, deepest);
  }
  // 4. The paragraphs as one piece of content, each in its style, bold,
  // italic and colour switched on and back for their runs.
  TMemory content;
  std::int32_t parCount = 0;
  // A paragraph in the "Normal" style holding only a section break that
  // closes the text before it with Section.
  auto sectionBreakPar = [&](TSection* section) {
    const TIndexStyleFormat normal = indexStyleFormat(Doc, StyleNormal, language, 0);
    for (int k = 0; k < CharFormatFieldCount; ++k)
      AppendContentRecord(content, static_cast<std::uint8_t>(k), normal.Char.Field(k));
    AppendContentRecord(content, ccSectionBreak, Doc.Refs.Add(section));
    AppendPieceEnd(content, &normal.Par);
    ++parCount;
  };
  // Columns: the index stands in a continuous section of its own between
  // two breaks; the text before it keeps its settings, the text after it
  // stays in the section it was in.
  const bool columns = options.ColumnCount > 0 && !inTable;
  TSection* before = nullptr;
  if (columns) {
    TSection* current = Doc.GetSectionOfPar(at.Par);
    before = new TSection(&Doc);
    if (current) {
      before->Assign(*current);
      // The first part takes over the headers and footers of the section it splits.
      before->HeadersFooters = current->HeadersFooters;
      auto* links = new TChangeSectHeadersOperation(&Doc);
      links->Section = current;
      links->Headers = {};
      RunStep(Doc, links);
    }
    before->SectFormat.BreakKind = bkContinuous;
    sectionBreakPar(before);
  }
  for (const TIndexParagraph& p : paragraphs) {
    const TIndexStyleFormat format = indexStyleFormat(Doc, p.Style, language, inTable);
    for (int k = 0; k < CharFormatFieldCount; ++k)
      AppendContentRecord(content, static_cast<std::uint8_t>(k), format.Char.Field(k));
    for (const TIndexRun& run : p.Runs) {
      if (run.Bold) AppendContentRecord(content, cfBold, 1);
      if (run.Italic) AppendContentRecord(content, cfItalic, 1);
      if (run.Red) AppendContentRecord(content, cfColor, 0x0000C0);
      appendIndexText(content, run.Text);
      if (run.Bold) AppendContentRecord(content, cfBold, format.Char.Bold);
      if (run.Italic) AppendContentRecord(content, cfItalic, format.Char.Italic);
      if (run.Red) AppendContentRecord(content, cfColor, format.Char.Color);
    }
    AppendContentRecord(content, ccSpecialChar, scParagraphMark);
    AppendPieceEnd(content, &format.Par);
    ++parCount;
  }
  if (columns) {
    auto* index = new TSection(&Doc);
    index->Assign(*before);
    index->SectFormat.BreakKind = bkContinuous;
    index->SectFormat.ColumnCount = options.ColumnCount;
    index->SectFormat.EqualColumns = 1;
    index->PageNumberStart = -1;  // the numbering runs on through the index
    sectionBreakPar(index);
  }
  const TTextPos end = InsertContentAt(Doc, content, at, 0, Doc.GetStoryOfPar(at.Par), parCount);
  // 5. The INDEX field around it, its end after the last paragraph mark.
  auto* field = new TField(FieldKindCode);
  field->FieldType = ftIndex;
  field->Instruction = Instruction;
  Doc.InsertFieldAround(field, at.Par, at.Offset, end.Par, end.Offset);
  TPostActions& post = Doc.GetPostActions();
  post.CaretPos = at;
  post.Selection->Clear();
  Doc.Caret = at;
}

void InstallFieldWorkers() {
  TFieldWorkers& w = FieldWorkers();
  w.CollectFieldsAtSelection = CollectFieldsAtSelection;
  w.UpdateIndexEntryList = UpdateIndexEntryList;
  w.BuildIndex = BuildIndex;
  RegisterBookmarkWorkers();
  RegisterHyperlinkWorkers();
  RegisterNoteWorkers();
  RegisterTableOfContentsWorker();
}
