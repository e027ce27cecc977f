#pragma once
// Builds small documents for the text-access, selection and statistics tests.
// A paragraph is given as 8-bit text in which bytes below 32 stand for the
// special characters of the same code (9 tab, 12 non-breaking space, 14 em
// dash ...); the paragraph's end (mark, cell end or row end) is added.
#include <memory>
#include <string>
#include <vector>

#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableRow.h"

enum class TParEnd { Mark, Cell, Row };

class TTextDoc {
 public:
  TTextDoc() {
    for (std::int32_t i = 0; i < doc.GetParCount(); ++i) ReleasePar(doc.GetPar(i));
    doc.Pars->Clear();
    for (int s = 0; s < StoryCount; ++s) doc.StoryParCounts[s] = 0;
  }
  ~TTextDoc() {
    for (auto* r : rows) {
      const std::int32_t id = doc.Refs.IdOf(r);
      if (id) doc.Refs.Remove(id);
      delete r;
    }
  }

  // Appends a paragraph to a story (stories must be added in order).
  std::int32_t Add(const std::string& Text, TParEnd End = TParEnd::Mark, std::int32_t Story = StoryMain,
                   std::int32_t Language = 0) {
    TPar* p = AllocPar(&doc, &doc.Refs);
    p->EditParFormat().InTable = 0;  // a pooled paragraph keeps its last format
    if (Language) AppendContentRecord(p->Content, cfLanguage, Language);
    std::string run;
    auto flush = [&] {
      if (!run.empty()) p->Content.AppendString(run);
      run.clear();
    };
    for (char ch : Text) {
      const auto c = static_cast<std::uint8_t>(ch);
      if (c < 32) {
        flush();
        AppendContentRecord(p->Content, ccSpecialChar, c);
      } else {
        run += ch;
      }
    }
    flush();
    if (End == TParEnd::Mark) {
      AppendContentRecord(p->Content, ccSpecialChar, scParagraphMark);
    } else if (End == TParEnd::Cell) {
      AppendContentRecord(p->Content, ccCellEnd, 0);
      p->EditParFormat().InTable = 1;
    } else {
      AppendContentRecord(p->Content, ccRowEnd, lastRowId);
      p->EditParFormat().InTable = 1;
    }
    p->RebuildCharText();
    p->Index = doc.GetParCount();
    doc.Pars->Add(p);
    ++doc.StoryParCounts[Story];
    return p->Index;
  }

  // A table row of cells of equal width (1000 twips) with one paragraph each;
  // Merge gives each cell's vertical-merge state (cmNone when shorter).
  void AddRow(const std::vector<std::string>& Cells, std::int32_t Serial, std::vector<std::int32_t> Merge = {}) {
    auto* row = new TTableRow;
    row->Values[trCellCount] = static_cast<std::int32_t>(Cells.size());
    row->Values[trSerial] = Serial;
    for (std::size_t i = 0; i < Cells.size(); ++i) {
      TableCellValue(*row, static_cast<std::int32_t>(i), tcRight) = 1000 * static_cast<std::int32_t>(i + 1);
      TableCellValue(*row, static_cast<std::int32_t>(i), tcMerge) = i < Merge.size() ? Merge[i] : cmNone;
    }
    rows.push_back(row);
    lastRowId = doc.Refs.Add(row);
    for (const auto& c : Cells) Add(c, TParEnd::Cell);
    Add("", TParEnd::Row);
  }

  // A table of Rows x Cols cells named "rRcC".
  void AddTable(int Rows, int Cols) {
    for (int r = 0; r < Rows; ++r) {
      std::vector<std::string> cells;
      for (int c = 0; c < Cols; ++c) cells.push_back("r" + std::to_string(r) + "c" + std::to_string(c));
      AddRow(cells, r);
    }
  }

  TDoc doc{true};

 private:
  std::vector<TTableRow*> rows;
  std::int32_t lastRowId = 0;
};

inline std::vector<TFragment> Fragments(const TCompoundFragment& F) {
  std::vector<TFragment> out;
  for (std::int32_t i = 0; i < F.GetCount(); ++i) out.push_back(*F.GetItem(i));
  return out;
}
