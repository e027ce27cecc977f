/*
 * Builds a reproducible long document straight into a TDoc's paragraph list, without going through
 * editing operations. BuildPagesDocument runs a one-use TGenerator, which empties the list, adds
 * the main story paragraph by paragraph and then writes the notes collected on the way into the
 * footnote story. Words and lengths come from one seeded random sequence, so adding, dropping or
 * reordering a draw changes the text after it. Nothing is laid out here; pagination is left to the
 * caller.
 */
#pragma once
// The generated document of about 1,000 letter pages that the pagination and
// clipboard benchmarks share: body paragraphs of 40-110 words with widow
// control, a heading that keeps with the next paragraph every eight
// paragraphs, and every ten pages a footnote and a table of four rows of
// three cells. The same seed gives the same document every run.
#include <random>
#include <string>
#include <vector>

#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableRow.h"

namespace bench {

// Headings, tables and notes come on top: 6250 body paragraphs bring 782 headings, 104 tables of
// 16 paragraphs each and 104 notes, 8,800 paragraphs in all.
constexpr int bodyParagraphs = 6250;  // about 1,000 pages at 12 pt

// The size of this array is the modulus of each word draw, so adding or removing a word changes
// the whole text. The repetition search benchmark makes its ignored pairs from the same array, so
// body text must take its words from here alone.
inline const char* const vocabulary[] = {
    "the",     "of",      "layout", "page",    "paragraph", "and",      "a",       "document", "line",
    "to",      "in",      "column", "section", "table",     "footnote", "is",      "that",     "with",
    "for",     "text",    "width",  "height",  "box",       "as",       "on",      "margin",   "break",
    "keep",    "widow",   "orphan", "header",  "footer",    "balance",  "numbers", "editing",  "typing",
    "quickly", "measure", "fonts",  "inches",  "points",    "twips",    "review",  "chapter"};

// Good for one Build: the random state and the collected notes carry over from one call to the
// next.
class TGenerator {
 public:
  explicit TGenerator(TDoc& D, int BodyParagraphs = bodyParagraphs) : Doc(D), Paragraphs(BodyParagraphs) {}

  void Build() {
    for (std::int32_t i = 0; i < Doc.GetParCount(); ++i) ReleasePar(Doc.GetPar(i));
    Doc.Pars->Clear();
    // add finds its position by summing these counts, so they must be zero once the list is empty.
    for (int s = 0; s < StoryCount; ++s) Doc.StoryParCounts[s] = 0;
    for (int i = 0; i < Paragraphs; ++i) {
      if (i % 8 == 0) heading(i / 8 + 1);
      // 30 + 60k is never a multiple of 8, so a heading is always followed by a body paragraph,
      // never by a table.
      if (i % 60 == 30) {
        table();
        body(true);
      } else {
        body(false);
      }
    }
    // Notes wait until the main text is complete, because each Range stores a paragraph index that
    // a later insertion ahead of it would make stale.
    for (TField* note : notes) {
      TPar* p = newPar();
      AppendContentRecord(p->Content, ccFieldStart, Doc.Refs.IdOf(note));
      p->Content.AppendString(words(25));
      AppendContentRecord(p->Content, ccSpecialChar, scParagraphMark);
      // The note's text closes after its paragraph mark, as a loaded note's does.
      AppendContentRecord(p->Content, ccFieldEnd, Doc.Refs.IdOf(note));
      const std::int32_t at = add(p, StoryFootnotes);
      note->Range = {{at, 0, 0, 0}, {at, p->GetLength(), 0, 0}};
    }
    Doc.SetFlag(mfSectionBoundsStale, true);
    RenewParIndices(Doc, 0);
    ResetPages(Doc);
  }

 private:
  TDoc& Doc;
  int Paragraphs;
  std::mt19937 random{12345};
  std::vector<TField*> notes;

  std::string words(int N) {
    std::string t;
    for (int i = 0; i < N; ++i) {
      if (i) t += ' ';
      t += vocabulary[random() % (sizeof vocabulary / sizeof vocabulary[0])];
    }
    return t;
  }
  TPar* newPar() {
    TPar* p = AllocPar(&Doc, &Doc.Refs);
    p->SetParFormat(DefaultParFormat);
    return p;
  }
  // P's content must be complete, closing records included, before the call, as its character text
  // is rebuilt from it here.
  std::int32_t add(TPar* P, std::int32_t Story) {
    P->RebuildCharText();
    std::int32_t at = 0;
    // Ends just past the last paragraph of Story: with counts 3 and 2 in the first two stories,
    // adding to the first gives 3 and to the second 5.
    for (std::int32_t s = 0; s <= Story; ++s) at += Doc.StoryParCounts[s];
    Doc.Pars->InsertItem(at, P);
    ++Doc.StoryParCounts[Story];
    P->Index = at;
    return at;
  }
  void heading(int N) {
    TPar* p = newPar();
    p->EditParFormat().KeepWithNext = 1;
    p->EditParFormat().SpaceBefore = 240;
    p->EditParFormat().SpaceAfter = 120;
    AppendContentRecord(p->Content, cfBold, 1);
    AppendContentRecord(p->Content, cfSize, 32);
    p->Content.AppendString("Chapter " + std::to_string(N) + " " + words(3));
    AppendContentRecord(p->Content, ccSpecialChar, scParagraphMark);
    add(p, StoryMain);
  }
  void body(bool Footnote) {
    TPar* p = newPar();
    p->EditParFormat().WidowControl = 1;
    p->EditParFormat().SpaceAfter = 120;
    // 40 to 109 words; the length is drawn before the words themselves.
    p->Content.AppendString(words(40 + static_cast<int>(random() % 70)));
    if (Footnote) {
      auto* ref = new TField(FieldKindNoteReference);
      auto* note = new TField(FieldKindNoteText);
      // The two fields point at each other; the id of ref goes into this paragraph, that of note
      // into the footnote paragraph Build adds later.
      ref->NoteText = note;
      note->Reference = ref;
      ref->NoteFlags = nfAutoNumbered;
      ref->MarkText = std::to_string(notes.size() + 1);
      const std::int32_t id = Doc.Refs.Add(ref);
      Doc.Refs.Add(note);
      Doc.Fields->Add(ref);
      Doc.Fields->Add(note);
      AppendContentRecord(p->Content, ccFieldStart, id);
      AppendContentRecord(p->Content, ccSpecialChar, scNoteReference);
      AppendContentRecord(p->Content, ccFieldEnd, id);
      p->Content.AppendString(" " + words(10));
      notes.push_back(note);
    }
    AppendContentRecord(p->Content, ccSpecialChar, scParagraphMark);
    add(p, StoryMain);
  }
  // Each row is four paragraphs: three cells closed by ccCellEnd instead of a paragraph mark, then
  // one holding only ccRowEnd with the row's id.
  void table() {
    for (int r = 0; r < 4; ++r) {
      auto* row = new TTableRow;
      row->Values[trCellCount] = 3;
      row->Values[trHeaderRow] = r == 0;
      for (int c = 0; c < 3; ++c) {
        // Right edges are cumulative, not widths: 2880, 5760, 8640.
        TableCellValue(*row, c, tcRight) = 2880 * (c + 1);
        for (int k = 0; k < 4; ++k) TableCellValue(*row, c, tcMargin + k) = BoundaryUnset;
        for (int side = 0; side < 4; ++side) {
          // Each side has three consecutive values, of which the first two are set: side 2 writes
          // offsets 6 and 7.
          TableCellValue(*row, c, tcBorders + side * 3) = 15;
          TableCellValue(*row, c, tcBorders + side * 3 + 1) = 1;
        }
      }
      row->Values[trCellMargin] = row->Values[trCellMargin + 2] = 108;
      const std::int32_t id = Doc.Refs.Add(row);
      Doc.TableRows->Add(row);
      for (int c = 0; c < 3; ++c) {
        TPar* p = newPar();
        p->EditParFormat().InTable = 1;
        p->Content.AppendString(words(3 + static_cast<int>(random() % 8)));
        AppendContentRecord(p->Content, ccCellEnd, 0);
        add(p, StoryMain);
      }
      TPar* end = newPar();
      end->EditParFormat().InTable = 1;
      AppendContentRecord(end->Content, ccRowEnd, id);
      add(end, StoryMain);
    }
  }
};

// Replaces Doc's text by the generated document (BodyParagraphs body
// paragraphs, about 1,000 pages per bodyParagraphs).
inline void BuildPagesDocument(TDoc& Doc, int BodyParagraphs = bodyParagraphs) {
  TGenerator(Doc, BodyParagraphs).Build();
}

}  // namespace bench
