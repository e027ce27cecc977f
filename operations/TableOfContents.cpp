#include "operations/TableOfContents.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/containers/Memory.h"
#include "core/utils/Locale.h"
#include "document/history/Dispatcher.h"
#include "document/model/CompoundFragment.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "document/model/Tabs.h"
#include "files/FileServices.h"
#include "operations/Bookmarks.h"
#include "operations/Deletion.h"
#include "operations/DocumentSettings.h"
#include "operations/Formatting.h"
#include "operations/Hyperlinks.h"
#include "operations/Insertion.h"
#include "operations/StyleOperations.h"
#include "operations/TocStyles.h"

namespace {

// The longest heading text an entry copies.
constexpr std::int32_t MaxEntryText = 256;

TFragment wholePar(TDoc& doc, std::int32_t par) {
  return TFragment{TTextPos{par, 0, 0, 0}, TTextPos{par, std::max(0, doc.GetPar(par)->GetLength() - 1), 0, 0}};
}

std::int32_t builtInIdOf(TDoc& doc, const TPar& par) {
  const TStyle* style = doc.Styles->GetStyle(par.ParFormat().StyleIndex);
  return style ? style->BuiltInId : -1;
}

bool isTocStyle(std::int32_t id) { return id >= bsToc1 && id < bsToc1 + 9; }

void typeText(TDoc& doc, const std::u16string& text, const TTextPos& at) {
  TMemory m;
  m.Append(text.data(), static_cast<std::int32_t>(text.size() * 2));
  InsertPlainText(doc, m, at, ifUnicodeText);
}

// The field marks standing at the start of a paragraph, taken out of the
// text (to be put back at the start of the paragraph that text moves to).
struct TMark {
  TField* Field;
  bool IsEnd;
};

std::vector<TMark> liftMarksAtStart(TDoc& doc, std::int32_t par) {
  std::vector<TMark> marks;
  for (TContentCursor k(doc.GetPar(par)->Content); !k.AtEnd() && !k.AtText() && !k.IsCharRecord(); k.Next())
    if (k.IsFieldMark())
      if (auto* f = doc.Refs.GetAs<TField>(k.Value())) marks.push_back({f, k.Code() == ccFieldEnd});
  for (auto it = marks.rbegin(); it != marks.rend(); ++it) doc.InsertOrRemoveFieldMark(it->Field, par, 0, it->IsEnd, true, 0);
  return marks;
}

void restoreMarksAtStart(TDoc& doc, const std::vector<TMark>& marks, std::int32_t par) {
  for (const TMark& m : marks) doc.InsertOrRemoveFieldMark(m.Field, par, 0, m.IsEnd, false, TDoc::FieldSlotLast);
}

// The paragraph is a heading of the table: a heading style of a level taken,
// with text or a list label.
bool isHeading(TDoc& doc, std::int32_t par, std::int32_t levels) {
  TPar* p = doc.GetPar(par);
  const std::int32_t id = builtInIdOf(doc, *p);
  if (id < bsHeading1 || id > levels) return false;
  return p->GetLength() > 1 || !p->GetListLabelText().empty();
}

// The first paragraph at or after From that holds the start of another table.
std::int32_t nextTablePar(TDoc& doc, std::int32_t from) {
  doc.UpdateFieldIndex();
  std::int32_t found = -1;
  for (std::int32_t i = 0; i < doc.Fields->Count; ++i) {
    const TField* f = doc.Fields->Get<TField>(i);
    if (f->Kind != FieldKindCode || f->FieldType != ftToc || f->Range.StartPos.Par < from) continue;
    if (found < 0 || f->Range.StartPos.Par < found) found = f->Range.StartPos.Par;
  }
  return found;
}

// The bookmark an entry links to: the first one starting in the heading, else
// a new one over the heading's text.
std::u16string headingBookmark(TDoc& doc, std::int32_t heading) {
  doc.UpdateFieldIndex();
  for (std::int32_t i = 0; i < doc.Fields->Count; ++i) {
    const TField* f = doc.Fields->Get<TField>(i);
    if (f->Kind == FieldKindBookmark && f->Range.StartPos.Par == heading) return f->Instruction;
  }
  TPar* p = doc.GetPar(heading);
  const std::string_view chars = p->CharText().View();
  const std::int32_t end = std::max(0, p->GetLength() - 1);
  std::int32_t start = 0;
  while (start < end && chars[static_cast<std::size_t>(start)] >= 2 && chars[static_cast<std::size_t>(start)] <= 8)
    ++start;
  const TFragment range{TTextPos{heading, start, 0, 0}, TTextPos{heading, end, 0, 0}};
  // (An empty heading names the empty sentence at its start, so its list label.)
  std::string name;
  const TTextPos caret = doc.Caret;
  doc.Caret = range.StartPos;
  MakeBookmarkName(doc, range, name);
  doc.Caret = caret;
  auto* bookmark = new TField(FieldKindBookmark);
  Utf8ToWide(name, bookmark->Instruction);
  doc.InsertFieldAround(bookmark, heading, start, heading, end);
  return bookmark->Instruction;
}

// One entry in the empty paragraph Entry for the heading paragraph Heading
// (below it); leaves an empty paragraph after the entry.
void addTocEntry(TDoc& doc, const TGenerateTOC_Options& options, std::int32_t entry, std::int32_t heading) {
  const std::int32_t level = builtInIdOf(doc, *doc.GetPar(heading));
  const std::u16string bookmark = headingBookmark(doc, heading);
  // The heading's text with its formatting.
  const std::int32_t textLength = std::min(MaxEntryText, std::max(0, doc.GetPar(heading)->GetLength() - 1));
  if (textLength > 0)
    CopyRangeTo(doc, TFragment{TTextPos{heading, 0, 0, 0}, TTextPos{heading, textLength, 0, 0}},
                TTextPos{entry, 0, 0, 0}, 0);
  const std::u16string label = doc.GetPar(heading)->GetListLabelText();
  if (!label.empty()) typeText(doc, label, TTextPos{entry, 0, 0, 0});
  // Breaks and tabs become spaces (none at the start), note numbers go.
  for (std::int32_t i = doc.GetPar(entry)->GetLength() - 2; i >= 0; --i) {
    const auto c = static_cast<std::uint8_t>(doc.GetPar(entry)->CharText().View()[static_cast<std::size_t>(i)]);
    if ((c < 6 || c > 9) && c != scNoteReference) continue;
    DeleteText(doc, nullptr, TTextPos{entry, i, 0, 0}, TTextPos{entry, i + 1, 0, 0}, dfInternal);
    if (c != scNoteReference && i > 0) typeText(doc, u" ", TTextPos{entry, i, 0, 0});
  }
  std::int32_t end = doc.GetPar(entry)->GetLength() - 1;
  std::u16string tail;
  if (options.PageNum) tail = options.RightAlign ? u"\t?" : u" ?";
  typeText(doc, tail + u"\r", TTextPos{entry, end, 0, 0});
  end = doc.GetPar(entry)->GetLength() - 1;
  if (options.PageNum) {
    auto* reference = new TField(FieldKindCode);
    reference->FieldType = ftPageRef;
    reference->Instruction = u"PAGEREF " + bookmark;
    doc.InsertFieldAround(reference, entry, end - 1, entry, end);
  }
  std::u16string instruction;
  BuildHyperlinkInstruction(u"", bookmark, u"", instruction);
  doc.Selection->SetFragment(entry, 0, entry, end);
  InsertHyperlinks(doc, instruction, u"");
  doc.Selection->Clear();
  const std::int32_t style = doc.Styles->IndexOfBuiltIn(bsToc1 + level - 1);
  if (style >= 0) {
    const TFragment par = wholePar(doc, entry);
    ApplyStyle(doc, nullptr, &par, style, 1, nullptr, nullptr);
  }
  // The empty paragraph left for the next entry took the heading's format
  // with the copied text; like the one that opened the table, it is body
  // text, so that the last one, which stays after the table, is no heading.
  const std::int32_t next = entry + 1;
  if (doc.GetPar(next)->GetLength() <= 1 && doc.GetPar(next)->ParFormat().StyleIndex != 0) {
    const TFragment empty = wholePar(doc, next);
    ApplyStyle(doc, nullptr, &empty, 0, 1, nullptr, nullptr);
  }
}

// The position of the page numbers' right tab: the first column's width in
// a section of several columns, else the text width at the caret.
std::int32_t tabPosition(TDoc& doc, std::int32_t par) {
  TPageParams params;
  doc.GetCaretPageParams(params);
  if (const TSection* s = doc.GetSectionOfPar(par); s && s->SectFormat.ColumnCount > 1) {
    TColumnExtent column;
    s->GetColumnExtent(params, 0, column);
    return column.Width;
  }
  return params.TextWidth;
}

// A template loaded for the table, freed unless it is an open document.
struct TLoadedTemplate {
  TDoc* Doc = nullptr;
  bool Shared = false;
  ~TLoadedTemplate() {
    if (!Shared) delete Doc;
  }
};

// The styles the table takes: from the sample document, the template the
// options name (not when rebuilding) and the document's default template
// (unless the document is itself a template of the templates folder).
void prepareTocStyles(TDoc& doc, const TGenerateTOC_Options& options, TDoc* source, bool rebuilding) {
  const TFileServices& files = FileServices();
  TLoadedTemplate chosen, fallback;
  if (!rebuilding && !options.Template.empty() && files.LoadNamedTemplate)
    chosen.Doc = files.LoadNamedTemplate(options.Template, chosen.Shared);
  const bool isTemplate = !doc.FileName.empty() && files.IsInTemplatesFolder && files.IsInTemplatesFolder(doc.FileName);
  if (!isTemplate && files.LoadTemplate) fallback.Doc = files.LoadTemplate(doc.Format, fallback.Shared);
  EnsureTocStyles(doc, source, chosen.Doc, options.Levels, fallback.Doc, rebuilding);
}

std::int32_t lastLeader(const TPar& par) {
  const TTabTable* table = GetTabManager()->GetTable(par.ParFormat().TabTable);
  if (!table || table->Count() == 0) return 1;
  return TabStopLeader(table->GetStop(table->Count() - 1));
}

// Regenerating keeps the old table's look: the TOC styles are redefined from
// the first paragraph of each in the table, and the old instruction stands,
// with page numbers and their tab as the table shows them.
void keepOldLook(TDoc& doc, const TFragment& range, const std::u16string& instruction, TGenerateTOC_Options& options) {
  const std::int32_t last = range.EndPos.Offset == 0 ? range.EndPos.Par - 1 : range.EndPos.Par;
  for (const std::int32_t id : {static_cast<std::int32_t>(bsTocTitle), bsToc1, bsToc1 + 1, bsToc1 + 2, bsToc1 + 3,
                                bsToc1 + 4, bsToc1 + 5, bsToc1 + 6, bsToc1 + 7, bsToc1 + 8}) {
    const std::int32_t style = doc.Styles->IndexOfBuiltIn(id);
    if (style < 0) continue;
    for (std::int32_t p = range.StartPos.Par; p <= last; ++p) {
      if (doc.GetPar(p)->ParFormat().StyleIndex != style) continue;
      doc.Selection->SetFragment(p, 0, p, id == bsTocTitle ? 0 : std::min(1, doc.GetPar(p)->GetLength() - 1));
      doc.Caret = TTextPos{p, 0, 0, 0};
      UpdateStyleFromSelection(doc, style);
      break;
    }
  }
  doc.Selection->Clear();
  options = TGenerateTOC_Options{};
  ParseTocInstruction(instruction, options);
  options.PageNum = 0;
  options.RightAlign = 0;
  for (std::int32_t p = range.StartPos.Par; p <= last; ++p) {
    const TPar* par = doc.GetPar(p);
    if (!isTocStyle(builtInIdOf(doc, *par))) continue;
    const TTabTable* table = GetTabManager()->GetTable(par->ParFormat().TabTable);
    if (table && par->CharText().View().find('\t') != std::string_view::npos) {
      for (std::int32_t i = table->Count() - 1; i >= 0; --i) {
        if (TabStopAlignment(table->GetStop(i)) != taRight) continue;
        options.RightAlign = 1;
        options.TabLeader = static_cast<std::uint8_t>(TabStopLeader(table->GetStop(i)));
        break;
      }
    }
    break;
  }
  doc.UpdateFieldIndex();
  for (std::int32_t i = 0; i < doc.Fields->Count; ++i) {
    const TField* f = doc.Fields->Get<TField>(i);
    if (f->Kind == FieldKindCode && f->FieldType == ftPageRef && PosInFragment(f->Range.StartPos, range))
      options.PageNum = 1;
  }
}

}  // namespace

bool TocEntryNeedsTab(const TPar& Par, std::int32_t Position, std::int32_t Leader) {
  const TTabTable* table = GetTabManager()->GetTable(Par.ParFormat().TabTable);
  if (!table || table->Count() != 1) return true;
  const std::int32_t stop = table->GetStop(0);
  return !(TabStopAlignment(stop) == taRight && TabStopPosition(stop) <= Position && TabStopLeader(stop) == Leader);
}

namespace {

// The paragraph's one tab stop is at Position.
bool tabAt(const TPar& Par, std::int32_t Position) {
  const TTabTable* table = GetTabManager()->GetTable(Par.ParFormat().TabTable);
  return table && table->Count() == 1 && TabStopPosition(table->GetStop(0)) == Position;
}

}  // namespace

std::int32_t BuildTableOfContents(TDoc& Doc, TGenerateTOC_Options Options, bool Regenerate, TDoc* Source) {
  // 1. The place, and a table standing there.
  TTextPos at = Doc.Selection->GetCount() > 0 && !Doc.Selection->IsEmpty() ? Doc.Selection->GetItem(0)->StartPos
                                                                             : Doc.Caret;
  TFragment old;
  TField* table = Doc.FindFieldAt(TTextPos{at.Par, std::max(0, at.Offset - 1), 0, 0}, &old, nullptr, ftToc,
                                  FieldKindCode);
  std::u16string oldInstruction;
  // 2. The old table goes, its look kept when regenerating.
  if (table) {
    oldInstruction = table->Instruction;
    if (Regenerate) keepOldLook(Doc, old, oldInstruction, Options);
    const std::int32_t last = old.EndPos.Offset == 0 && old.EndPos.Par > old.StartPos.Par ? old.EndPos.Par - 1
                                                                                          : old.EndPos.Par;
    DeleteText(Doc, nullptr, TTextPos{old.StartPos.Par, 0, 0, 0},
               TTextPos{last, Doc.GetPar(last)->GetLength(), 0, 0}, 0);
    at = TTextPos{old.StartPos.Par, 0, 0, 0};
  }
  Options.Levels = std::clamp(Options.Levels, 1, 9);
  // 3.
  Doc.Selection->Clear();
  at.Offset = 0;
  at.Line = 0;
  const std::int32_t top = at.Par;
  // 4. As far as the main text, or the next table, goes.
  std::int32_t scanEnd = Doc.GetStoryLastPar(StoryMain);
  if (top > scanEnd) return 0;
  if (const std::int32_t next = nextTablePar(Doc, top); next >= 0) scanEnd = std::min(scanEnd, next - 1);
  std::int32_t count = 0;
  bool opened = false;
  for (std::int32_t par = top; par <= scanEnd; ++par) {
    // 5.
    if (!isHeading(Doc, par, Options.Levels)) continue;
    // 6. The first heading opens the table with an empty paragraph at the top.
    if (!opened) {
      opened = true;
      prepareTocStyles(Doc, Options, Source, Regenerate);
      const std::int32_t ownStyle = Doc.GetPar(par)->ParFormat().StyleIndex;
      const std::vector<TMark> marks = liftMarksAtStart(Doc, top);
      typeText(Doc, u"\r", TTextPos{top, 0, 0, 0});
      restoreMarksAtStart(Doc, marks, top + 1);
      ++par;
      ++scanEnd;
      const TFragment empty = wholePar(Doc, top);
      ApplyStyle(Doc, nullptr, &empty, 0, 1, nullptr, nullptr);
      if (Doc.GetPar(par)->ParFormat().StyleIndex != ownStyle) {
        const TFragment heading = wholePar(Doc, par);
        ApplyStyle(Doc, nullptr, &heading, ownStyle, 1, nullptr, nullptr);
      }
      if (Options.ShowTitle) {
        typeText(Doc, Options.Title + u"\r", TTextPos{top, 0, 0, 0});
        const std::int32_t title = Doc.Styles->IndexOfBuiltIn(bsTocTitle);
        if (title >= 0) {
          const TFragment first = wholePar(Doc, top);
          ApplyStyle(Doc, nullptr, &first, title, 1, nullptr, nullptr);
        }
        ++count;
        ++par;
        ++scanEnd;
      }
    }
    // 7. The entry, then on past it and the heading.
    addTocEntry(Doc, Options, top + count, par);
    ++count;
    ++par;
    ++scanEnd;
  }
  // 8.
  if (count == 0) return 0;
  // 9. The table's paragraphs as their styles make them.
  const std::int32_t last = top + count - 1;
  const TFragment all{TTextPos{top, 0, 0, 0}, TTextPos{last, std::max(0, Doc.GetPar(last)->GetLength() - 1), 0, 0}};
  ResetFormatToStyle(Doc, nullptr, &all, false);
  ResetFormatToStyle(Doc, nullptr, &all, true);
  // 10. Page numbers at a right tab.
  if (Options.PageNum && Options.RightAlign) {
    const std::int32_t position = tabPosition(Doc, top);
    for (std::int32_t p = top; p <= last; ++p) {
      const std::int32_t leader = Options.TabLeader == 255 ? lastLeader(*Doc.GetPar(p)) : Options.TabLeader;
      // A rebuilt table took its old tab into its styles: that tab stands
      // only while it is still at the text width (a page made landscape
      // or given other margins moves it).
      if (!TocEntryNeedsTab(*Doc.GetPar(p), position, leader) && (!Regenerate || tabAt(*Doc.GetPar(p), position)))
        continue;
      TTabTable tabs;
      tabs.AddStop(MakeTabStop(position, taRight, leader));
      TParFormat format = UnsetParFormat;
      format.TabTable = GetTabManager()->FindOrAddTable(tabs);
      const TFragment par = wholePar(Doc, p);
      ApplyParFormat(Doc, nullptr, &par, format);
    }
  }
  // 11. One field around the table, paragraph marks included.
  auto* field = new TField(FieldKindCode);
  field->FieldType = ftToc;
  if (table && Regenerate) {
    field->Instruction = oldInstruction;
  } else {
    BuildTocInstruction(Options, field->Instruction);
  }
  Doc.InsertFieldAround(field, top, 0, last, Doc.GetPar(last)->GetLength());
  // 12. The paragraph mark the old table left behind goes.
  if (table && last + 1 <= Doc.GetStoryLastPar(StoryMain) && Doc.GetPar(last + 1)->GetLength() == 1)
    DeleteText(Doc, nullptr, TTextPos{last + 1, 0, 0, 0}, TTextPos{last + 1, 1, 0, 0}, 0);
  // 13. The table's own bookmark.
  std::u16string name = u"_Table_Of_Contents";
  for (std::int32_t n = 2; Doc.BookmarkExists(name, nullptr); ++n) {
    name = u"_Table_Of_Contents_";
    for (const char c : std::to_string(n)) name += static_cast<char16_t>(c);
  }
  auto* bookmark = new TField(FieldKindBookmark);
  bookmark->Instruction = name;
  Doc.InsertFieldAround(bookmark, top, 0, last, Doc.GetPar(last)->GetLength());
  Doc.Selection->Clear();
  const TTextPos end{last, std::max(0, Doc.GetPar(last)->GetLength() - 1), 0, 0};
  Doc.Caret = end;
  TPostActions& post = Doc.GetPostActions();
  post.CaretPos = end;
  post.Selection->Clear();
  return count;
}

void RegisterTableOfContentsWorker() {
  SetOperationWorker(okTableOfContents, [](TDoc& doc, TOperationArgs& args) {
    const auto* options = static_cast<const TGenerateTOC_Options*>(args.Arg(0));
    args.HeadingCount = BuildTableOfContents(doc, options ? *options : TGenerateTOC_Options{}, args.Byte(1) != 0,
                                             static_cast<TDoc*>(args.Arg(2)));
  });
}
