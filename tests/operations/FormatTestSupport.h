#pragma once
// Helpers of the formatting tests: the state a formatting step may change
// (the document dump with the section, style and tab settings it leaves
// out), and a check that an operation undoes and redoes to that state.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "EditTestSupport.h"
#include "document/model/AutoList.h"
#include "document/model/Section.h"
#include "document/model/Styles.h"
#include "files/DocDump.h"

namespace formattest {

inline void dumpInts(std::ostringstream& out, const void* record, std::size_t bytes) {
  const auto* v = static_cast<const std::int32_t*>(record);
  for (std::size_t i = 0; i < bytes / 4; ++i) out << ' ' << v[i];
}

// Everything a formatting operation may change.
inline std::string State(TDoc& doc) {
  std::ostringstream out;
  doc.UpdateSectionBounds();
  out << DumpDocument(doc, ddRowDefinitions | ddSettings);
  out << "default tab " << doc.DefaultTabWidth << " language " << doc.DocCharFormat.Language << "\n";
  for (std::int32_t i = 0; i < doc.Sections->Count; ++i) {
    const TSection* s = doc.Sections->Get<TSection>(i);
    out << "section " << s->FirstPar << "-" << s->LastPar << " page";
    const TPageParams& p = s->PageParams;
    out << ' ' << p.PageWidth << ' ' << p.PageHeight << ' ' << int(p.Landscape) << ' ' << p.LeftMargin << ' '
        << p.RightMargin << ' ' << p.TopMargin << ' ' << p.BottomMargin << ' ' << p.HeaderDistance << ' '
        << p.FooterDistance << ' ' << int(p.MirrorMargins) << ' ' << int(p.FacingPages) << ' ' << int(p.TitlePage);
    const TSectFormat& f = s->SectFormat;
    out << " sect " << int(f.BreakKind) << ' ' << f.ColumnCount << ' ' << f.EqualColumns << ' ' << f.ColumnSpacing
        << ' ' << f.LineBetween;
    for (const TColumnExtent& c : f.Columns) out << ' ' << c.Width << '/' << c.Gap;
    out << " notes " << s->FootnoteSettings.Position << ' ' << s->FootnoteSettings.NumberingStyle << ' '
        << s->FootnoteSettings.StartNumber << ' ' << int(s->FootnoteSettings.Restart) << ' '
        << s->EndnoteSettings.Position << ' ' << s->EndnoteSettings.NumberingStyle << ' '
        << s->EndnoteSettings.StartNumber << ' ' << int(s->EndnoteSettings.Restart) << " numbers "
        << int(s->PageNumberFormat) << ' ' << s->PageNumberStart;
    out << " headers";
    for (const TField* h : s->HeadersFooters) out << ' ' << (h ? 1 : 0);
    out << "\n";
  }
  for (std::int32_t i = 0; i < doc.Styles->Count(); ++i) {
    const TStyle* s = doc.Styles->GetStyle(i);
    out << "style " << i << " char";
    dumpInts(out, &s->CharFormat, sizeof s->CharFormat);
    out << " par";
    dumpInts(out, &s->ParFormat, sizeof s->ParFormat);
    out << "\n";
  }
  return out.str();
}

// Ends paragraph BreakPar of a filled document with a section break, so the
// document has two sections; returns the second.
inline TSection* SplitIntoTwoSections(TDoc& doc, std::int32_t BreakPar) {
  TSection* first = doc.Sections->Get<TSection>(0);
  auto* second = new TSection(&doc);
  second->PageParams = first->PageParams;
  doc.Refs.Add(second);
  doc.Sections->Add(second);
  doc.SectionsByStart->Add(second);
  TPar* p = doc.GetPar(BreakPar);
  std::string text(p->CharText().View());
  text.pop_back();
  p->Content.Clear();
  p->Content.AppendString(text);
  AppendContentRecord(p->Content, ccSectionBreak, doc.Refs.IdOf(first));
  p->RebuildCharText();
  doc.SetFlag(mfSectionBoundsStale, true);
  doc.UpdateSectionBounds();
  return second;
}

// Runs Action and checks that undoing it gives the state before and redoing
// it the state after; returns false when the action recorded nothing.
inline bool UndoesAndRedoes(TDoc& doc, const std::function<void()>& action) {
  const std::string before = State(doc);
  const std::int32_t count = doc.History->Count;
  action();
  if (doc.History->Count == count) return false;
  const std::string after = State(doc);
  doc.UndoStep(true);
  EXPECT_EQ(State(doc), before);
  doc.RedoStep();
  EXPECT_EQ(State(doc), after);
  return true;
}

}  // namespace formattest
