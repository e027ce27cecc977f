#pragma once
// Documents for the pagination tests, built through the model and measured
// with fixed advances: at the default 12 pt every line is 240 twips high and
// a letter 120 twips wide, so a "word" of four letters and its space take 540
// twips. Pages are 2400 twips of text wide (four words a line) and ten lines
// high unless a test says otherwise.
#include <memory>
#include <string>
#include <vector>

#include "document/layout/Box.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableRow.h"
#include "tests/document/layout/FixedMeasurer.h"

constexpr std::int32_t FixtureLine = 240;        // twips
constexpr std::int32_t FixtureTextWidth = 2400;  // twips
constexpr std::int32_t FixtureMargin = 720;

struct TFixtureParOptions {
  std::int32_t KeepWithNext = 0;
  std::int32_t KeepTogether = 0;
  std::int32_t Widow = 0;
  std::int32_t PageBreakBefore = 0;
  std::int32_t SpaceBefore = 0;
  std::int32_t SpaceAfter = 0;
};

class TPageDoc {
 public:
  // A hidden document measured with fixed advances; a document with a view
  // (Hidden false) may be measured with the program's fonts instead.
  explicit TPageDoc(std::int32_t LinesPerPage = 10, bool Hidden = true, bool FixedAdvances = true) : doc(Hidden) {
    for (std::int32_t i = 0; i < doc.GetParCount(); ++i) ReleasePar(doc.GetPar(i));
    doc.Pars->Clear();
    for (int s = 0; s < StoryCount; ++s) doc.StoryParCounts[s] = 0;
    SetPage(*Section(0), LinesPerPage);
    if (FixedAdvances) SetLayoutMeasurer(doc, &measurer);
  }
  ~TPageDoc() { DiscardLayout(doc); }

  TSection* Section(std::int32_t I) { return doc.Sections->Get<TSection>(I); }

  static void SetPage(TSection& S, std::int32_t LinesPerPage) {
    TPageParams& p = S.PageParams;
    p.PageWidth = FixtureTextWidth + 2 * FixtureMargin;
    p.PageHeight = 2 * FixtureMargin + LinesPerPage * FixtureLine;
    p.LeftMargin = p.RightMargin = p.TopMargin = p.BottomMargin = FixtureMargin;
    p.HeaderDistance = p.FooterDistance = 360;
  }

  // A new section that the next paragraph ending with a section break closes.
  TSection* AddSection(std::uint8_t BreakKind) {
    auto* s = new TSection(&doc);
    SetPage(*s, 10);
    s->SectFormat.BreakKind = BreakKind;
    doc.Refs.Add(s);
    doc.Sections->Add(s);
    doc.SectionsByStart->Add(s);
    return s;
  }

  // Words of four letters, four to a line: Lines lines (the last may be short).
  static std::string Words(std::int32_t Count, char Letter = 'w') {
    std::string t;
    for (std::int32_t i = 0; i < Count; ++i) {
      if (i) t += ' ';
      t += std::string(4, static_cast<char>(Letter + (i % 3)));
    }
    return t;
  }

  using TParOptions = TFixtureParOptions;

  // A paragraph of Lines full lines of the main text (or another story).
  std::int32_t AddLines(std::int32_t Lines, TParOptions O = {}, std::int32_t Story = StoryMain) {
    return AddText(Words(4 * Lines), O, Story);
  }

  std::int32_t AddText(const std::string& Text, TParOptions O = {}, std::int32_t Story = StoryMain) {
    TPar* p = newPar(O);
    p->Content.AppendString(Text);
    AppendContentRecord(p->Content, ccSpecialChar, scParagraphMark);
    return addPar(p, Story);
  }

  // A header or footer area of one paragraph of Text at the end of the
  // headers and footers, between the marks of its field as the document
  // holds it (a field whose marks are not in the text is not the document's).
  TField* AddHeaderFooter(const std::string& Text) {
    auto* field = new TField(FieldKindHeaderFooter);
    const std::int32_t id = doc.Refs.Add(field);
    doc.Fields->Add(field);
    TPar* p = newPar({});
    AppendContentRecord(p->Content, ccFieldStart, id);
    p->Content.AppendString(Text);
    AppendContentRecord(p->Content, ccSpecialChar, scParagraphMark);
    AppendContentRecord(p->Content, ccFieldEnd, id);
    const std::int32_t at = addPar(p, StoryHeadersFooters);
    field->Range = {{at, 0, 0, 0}, {at, p->GetLength(), 0, 0}};
    return field;
  }

  // A paragraph whose content Fill writes (text and records); the paragraph mark is appended.
  template <typename F>
  std::int32_t AddContent(F Fill, TParOptions O = {}, std::int32_t Story = StoryMain) {
    TPar* p = newPar(O);
    Fill(p->Content);
    AppendContentRecord(p->Content, ccSpecialChar, scParagraphMark);
    return addPar(p, Story);
  }

  // A paragraph holding an object of Width x Height twips (a horizontal
  // rule with PctHR set, scaled to fit the page with Fit), then Text.
  std::int32_t AddObject(std::int32_t Width, std::int32_t Height, bool Fit, std::int32_t PctHR = 0,
                         const std::string& Text = "") {
    auto* o = new TDocPicture(&doc);
    o->Params->Width = Width;
    o->Params->Height = Height;
    o->Params->ScaleX = o->Params->ScaleY = 100;
    o->Params->ZoomToFitPage = Fit ? 1 : 0;
    if (PctHR) o->Params->SetProp(spPctHR, PctHR);
    const std::int32_t id = AttachObject(doc, o);
    TPar* p = newPar({});
    AppendContentRecord(p->Content, ccPicture, id);
    p->Content.AppendString(Text);
    AppendContentRecord(p->Content, ccSpecialChar, scParagraphMark);
    return addPar(p, StoryMain);
  }

  // A paragraph that ends with the break closing section S.
  std::int32_t AddSectionEnd(const std::string& Text, TSection* S) {
    TPar* p = newPar({});
    p->Content.AppendString(Text);
    AppendContentRecord(p->Content, ccSectionBreak, doc.Refs.IdOf(S));
    return addPar(p, StoryMain);
  }

  // A main-text paragraph of Text followed by a footnote reference whose
  // note text has NoteLines lines; the note's paragraphs are added by
  // AddNoteTexts once the main text is complete.
  std::int32_t AddWithFootnote(const std::string& Text, std::int32_t NoteLines, bool Endnote = false) {
    TPar* p = newPar({});
    p->Content.AppendString(Text);
    auto* ref = new TField(FieldKindNoteReference);
    auto* note = new TField(FieldKindNoteText);
    ref->NoteText = note;
    note->Reference = ref;
    note->IsEndnote = Endnote ? 1 : 0;
    ref->NoteFlags = nfAutoNumbered;
    ref->MarkText = "1";
    const std::int32_t id = doc.Refs.Add(ref);
    doc.Refs.Add(note);
    doc.Fields->Add(ref);
    doc.Fields->Add(note);
    AppendContentRecord(p->Content, ccFieldStart, id);
    AppendContentRecord(p->Content, ccSpecialChar, scNoteReference);
    AppendContentRecord(p->Content, ccFieldEnd, id);
    AppendContentRecord(p->Content, ccSpecialChar, scParagraphMark);
    const std::int32_t index = addPar(p, StoryMain);
    ref->Range = {{index, 0, 0, 0}, {index, p->GetLength(), 0, 0}};
    pendingNotes.push_back({note, NoteLines, Endnote});
    return index;
  }

  // The note texts, footnotes then endnotes, in the order of their references.
  void AddNoteTexts() {
    for (bool endnotes : {false, true}) {
      for (auto& n : pendingNotes) {
        if (n.Endnote != endnotes) continue;
        const std::int32_t story = endnotes ? StoryEndnotes : StoryFootnotes;
        TPar* p = newPar({});
        AppendContentRecord(p->Content, ccFieldStart, doc.Refs.IdOf(n.Note));
        p->Content.AppendString(Words(4 * n.Lines, 'n'));
        AppendContentRecord(p->Content, ccSpecialChar, scParagraphMark);
        const std::int32_t index = addPar(p, story);
        n.Note->Range = {{index, 0, 0, 0}, {index, p->GetLength(), 0, 0}};
      }
    }
    pendingNotes.clear();
  }

  // A table row: one paragraph of CellLines lines per cell (cells Width
  // twips wide; two words a line in cells 1200 twips wide).
  void AddRow(std::int32_t Cells, std::int32_t Width, bool Header = false, bool KeepTogether = false,
              std::int32_t CellLines = 1) {
    auto* row = new TTableRow;
    row->Values[trCellCount] = Cells;
    row->Values[trHeaderRow] = Header ? 1 : 0;
    row->Values[trKeepTogether] = KeepTogether ? 1 : 0;
    for (std::int32_t i = 0; i < Cells; ++i) {
      TableCellValue(*row, i, tcRight) = Width * (i + 1);
      TableCellValue(*row, i, tcBackground) = AutoColor;
      for (int k = 0; k < 4; ++k) TableCellValue(*row, i, tcMargin + k) = BoundaryUnset;
    }
    const std::int32_t id = doc.Refs.Add(row);
    doc.TableRows->Add(row);  // the document owns its rows
    for (std::int32_t i = 0; i < Cells; ++i) {
      TPar* p = newPar({});
      p->EditParFormat().InTable = 1;
      p->Content.AppendString(Words(CellLines > 1 ? 2 * CellLines : 1, 'c'));
      AppendContentRecord(p->Content, ccCellEnd, 0);
      addPar(p, StoryMain);
    }
    TPar* end = newPar({});
    end->EditParFormat().InTable = 1;
    AppendContentRecord(end->Content, ccRowEnd, id);
    addPar(end, StoryMain);
  }

  // A row of cells 1200 twips wide with their vertical-merge states (cmNone,
  // cmMergedFirst, cmMergedContinue) and line counts (0: an empty cell).
  void AddMergedRow(const std::vector<std::int32_t>& Merge, const std::vector<std::int32_t>& Lines) {
    auto* row = new TTableRow;
    const auto cells = static_cast<std::int32_t>(Merge.size());
    row->Values[trCellCount] = cells;
    for (std::int32_t i = 0; i < cells; ++i) {
      TableCellValue(*row, i, tcRight) = 1200 * (i + 1);
      TableCellValue(*row, i, tcMerge) = Merge[static_cast<std::size_t>(i)];
      TableCellValue(*row, i, tcBackground) = AutoColor;
      for (int k = 0; k < 4; ++k) TableCellValue(*row, i, tcMargin + k) = BoundaryUnset;
    }
    const std::int32_t id = doc.Refs.Add(row);
    doc.TableRows->Add(row);
    for (std::int32_t i = 0; i < cells; ++i) {
      TPar* p = newPar({});
      p->EditParFormat().InTable = 1;
      const std::int32_t n = Lines[static_cast<std::size_t>(i)];
      if (n > 0) p->Content.AppendString(Words(n > 1 ? 2 * n : 1, 'c'));
      AppendContentRecord(p->Content, ccCellEnd, 0);
      addPar(p, StoryMain);
    }
    TPar* end = newPar({});
    end->EditParFormat().InTable = 1;
    AppendContentRecord(end->Content, ccRowEnd, id);
    addPar(end, StoryMain);
  }

  // Layout state brought up to date for a freshly built document.
  void Ready() {
    if (!pendingNotes.empty()) AddNoteTexts();
    doc.SetFlag(mfSectionBoundsStale, true);
    doc.SetFlag(mfColumnWidthsStale, true);
    doc.ClearTableCache();
    RenewParIndices(doc, 0);
    ResetPages(doc);
  }

  void PaginateAll() {
    Ready();
    PaginateRange(doc, 0, 2147483647);
  }

  TPage* Page(std::int32_t I) { return doc.Pages->Get<TPage>(I); }
  std::int32_t PageCount() const { return doc.Pages->Count; }

  TFixedMeasurer measurer;  // outlives the document
  TDoc doc;

 private:
  struct TPendingNote {
    TField* Note;
    std::int32_t Lines;
    bool Endnote;
  };
  std::vector<TPendingNote> pendingNotes;

  TPar* newPar(const TParOptions& O) {
    TPar* p = AllocPar(&doc, &doc.Refs);
    p->SetParFormat(DefaultParFormat);
    p->EditParFormat().KeepWithNext = O.KeepWithNext;
    p->EditParFormat().KeepTogether = O.KeepTogether;
    p->EditParFormat().WidowControl = O.Widow;
    p->EditParFormat().PageBreakBefore = O.PageBreakBefore;
    p->EditParFormat().SpaceBefore = O.SpaceBefore;
    p->EditParFormat().SpaceAfter = O.SpaceAfter;
    return p;
  }
  std::int32_t addPar(TPar* P, std::int32_t Story) {
    P->RebuildCharText();
    // Stories are kept in order: a paragraph goes to the end of its story.
    std::int32_t at = 0;
    for (std::int32_t s = 0; s <= Story && s < StoryCount; ++s) at += doc.StoryParCounts[s];
    doc.Pars->InsertItem(at, P);
    ++doc.StoryParCounts[Story];
    RenewParIndices(doc, at);
    return at;
  }
};

// A page-by-page account of where the lines went: for each page its runs of
// lines of one paragraph, "P.a-b" (lines a to b of paragraph P), a run of the
// note stories prefixed with "f" (footnotes) or "e" (endnotes), columns of a
// block separated by "|", pages by " / ", and "-" for a page without lines.
inline std::string DescribeLines(TDoc& Doc) {
  std::string out;
  struct TWalker {
    std::string Text;
    const TPar* Par = nullptr;
    std::int32_t First = -1, Last = -1;
    std::uint8_t Story = 0;
    void Flush() {
      if (!Par) return;
      if (!Text.empty() && Text.back() != ' ' && Text.back() != '|') Text += ' ';
      if (Story == StoryFootnotes) Text += 'f';
      if (Story == StoryEndnotes) Text += 'e';
      Text += std::to_string(Par->Index) + "." + std::to_string(First);
      if (Last != First) Text += "-" + std::to_string(Last);
      Par = nullptr;
    }
    void Visit(TBox* B) {
      if (B->Flags & bfColumn && B->Parent && B->Parent->Child(0) != B) {
        Flush();
        Text += " | ";
      }
      for (std::int32_t i = 0; i < B->LineCount(); ++i) {
        const TLine* l = B->Line(i);
        if (!l) continue;
        if (l->Par == Par && l->Index == Last + 1) {
          Last = l->Index;
          continue;
        }
        Flush();
        Par = l->Par;
        First = Last = l->Index;
        Story = B->StoryKind;
      }
      for (std::int32_t i = 0; i < B->ChildCount(); ++i) Visit(B->Child(i));
    }
  };
  for (std::int32_t p = 0; p < Doc.Pages->Count; ++p) {
    TWalker w;
    w.Visit(Doc.Pages->Get<TPage>(p));
    w.Flush();
    if (p) out += " / ";
    out += w.Text.empty() ? "-" : w.Text;
  }
  return out;
}
