#pragma once
// Helpers of the editing tests: documents filled with text or read from RTF,
// snapshots of every paragraph, typing as the document window does it, and
// a check that a change undoes and redoes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/containers/Memory.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Formats.h"
#include "files/DocDump.h"
#include "files/LoadDriver.h"
#include "operations/Editing.h"
#include "operations/Insertion.h"

namespace edittest {

// Reads RTF text into doc, as a file of that format would be; the loading
// leaves no undo history. False when the reader refused it.
inline bool LoadRtfText(TDoc& doc, const std::string& rtf) {
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Format = dfRtf;
  o.Data = rtf.data();
  o.Size = static_cast<std::int32_t>(rtf.size());
  if (!LoadDocument(doc, o)) return false;
  doc.ClearUndoHistory();
  return true;
}

// Reads RTF text into doc; the test fails when the reader refuses it.
inline void LoadWholeRtf(TDoc& doc, const std::string& rtf) { ASSERT_TRUE(LoadRtfText(doc, rtf)); }

// Reads an RTF body (what goes inside the document group) with DejaVu Sans
// as font 0; the test fails when the reader refuses it.
inline void LoadRtfBody(TDoc& doc, const std::string& body) {
  ASSERT_TRUE(LoadRtfText(doc, "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}" + body + "}"));
}

// The range from offset O1 of paragraph P1 to offset O2 of paragraph P2.
inline TFragment Range(std::int32_t p1, std::int32_t o1, std::int32_t p2, std::int32_t o2) {
  TFragment f;
  MakeFragment(p1, o1, p2, o2, f);
  return f;
}

// Field Field of the raw character format at a place.
inline std::int32_t CharField(TDoc& doc, std::int32_t par, std::int32_t offset, int field) {
  TCharFormat f;
  doc.GetRawCharFormatAt(par, offset, f);
  return f.Field(field);
}

// The document dump once the field index is brought up to date.
inline std::string DumpWithFieldIndex(TDoc& doc) {
  doc.UpdateFieldIndex();
  return DumpDocument(doc);
}

// Runs F as one operation built outside the dispatcher.
template <typename F>
void RunAsOperation(TDoc& doc, F f) {
  auto* op = new TOperation(&doc, unOperation);
  doc.BeginOperation(op);
  f();
  doc.EndOperation();
  doc.CommitOperation(op);
}

// A code field of type 1, as the content stream sees it.
class TTestField : public TField {
 public:
  TTestField() : TField(FieldKindCode) { FieldType = 1; }
};

// A shown (history-keeping) document whose main text holds the given
// paragraphs.
inline void Fill(TDoc& doc, const std::vector<std::string>& pars) {
  doc.InitNewDocument();
  std::string all;
  for (size_t i = 0; i < pars.size(); ++i) all += (i ? "\r" : "") + pars[i];
  TDoc::BeginBusy(&doc);
  doc.BeginOperation(nullptr);
  TMemory m;
  m.AppendString(all);
  InsertPlainText(doc, m, TTextPos{}, 0);
  doc.EndOperation();
  TDoc::EndBusy();
  doc.PostActions[0].Reset();
  doc.PostActions[1].Reset();
  doc.Caret = TTextPos{};
}

// Every paragraph: normalised stream, character text and paragraph format.
inline std::vector<std::string> Snapshot(TDoc& doc) {
  std::vector<std::string> out;
  for (std::int32_t i = 0; i < doc.GetParCount(); ++i) {
    TPar* p = doc.GetPar(i);
    p->NormalizeContent();
    std::string s(p->Content.View());
    s += '|';
    s += p->CharText().View();
    s += '|';
    s.append(reinterpret_cast<const char*>(&p->ParFormat()), sizeof(TParFormat));
    out.push_back(std::move(s));
  }
  for (int k = 0; k < StoryCount; ++k) out.push_back(std::to_string(doc.StoryParCounts[k]));
  return out;
}

// The character text of a paragraph without its mark.
inline std::string Text(TDoc& doc, std::int32_t par) {
  std::string t(doc.GetPar(par)->CharText().View());
  if (!t.empty()) t.pop_back();
  return t;
}

// One typed character as the document window runs it.
inline void Type(TDoc& doc, char c) {
  TMemory m;
  m.AppendByte(static_cast<std::uint8_t>(c));
  std::uint16_t flags = 0;
  doc.PerformOperation(okInputText, {&m, &flags});
  if (doc.Flag(mfCommitted)) {
    TOperation* op = doc.GetOperation(doc.HistoryIndex);
    if (c == ' ') {
      op->TypedSpace = 1;
    } else {
      op->TypedChar = 1;
    }
  }
}

// The caret as the user puts it there (with the formats it picks up).
inline void PlaceCaretAt(TDoc& doc, const TTextPos& pos) {
  MoveCaretTo(doc, pos.Par, pos.Offset, PlaceCaretCollapse, 0);
}

// UTF-16 text typed as the document window passes it on.
inline void TypeUtf16(TDoc& doc, const std::u16string& text) {
  TMemory m;
  for (char16_t c : text) {
    m.AppendByte(static_cast<std::uint8_t>(c & 0xFF));
    m.AppendByte(static_cast<std::uint8_t>(c >> 8));
  }
  std::uint16_t flags = ifUnicodeText;
  doc.PerformOperation(okInputText, {&m, &flags});
}

// Run changes the document; undo gives the dump of before and redo the dump
// of after.
inline void ExpectReversible(TDoc& doc, const std::function<void()>& run) {
  const std::string before = DumpDocument(doc);
  run();
  const std::string after = DumpDocument(doc);
  ASSERT_NE(after, before);
  doc.UndoStep(true);
  EXPECT_EQ(DumpDocument(doc), before);
  doc.RedoStep();
  EXPECT_EQ(DumpDocument(doc), after);
}

// A document whose table of three rows holds footnotes, endnotes, a code
// field, a bookmark and a hyperlink (one cell of two paragraphs), with a
// footnote before and after it and a second section.
inline constexpr const char* TableNotesRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}"
    "\\sectd\\pard Words before{\\super\\chftn{\\footnote\\pard{\\super\\chftn} Before note.}} the table.\\par"
    "\\trowd\\cellx3000\\cellx6000\\pard\\intbl One{\\super\\chftn{\\footnote\\pard{\\super\\chftn} Cell note.}}\\cell "
    "Two {\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 1}}{\\super\\chftn{\\footnote\\ftnalt\\pard{\\super\\chftn} Cell "
    "endnote.}}\\cell\\row"
    "\\trowd\\cellx3000\\cellx6000\\pard\\intbl {\\*\\bkmkstart cell}Three{\\*\\bkmkend cell}\\cell "
    "{\\field{\\*\\fldinst HYPERLINK \"http://example.com/\"}{\\fldrslt Four}}\\cell\\row"
    "\\trowd\\cellx3000\\cellx6000\\pard\\intbl Five\\par more{\\super\\chftn{\\footnote\\pard{\\super\\chftn} "
    "Five note.}}\\cell Six{\\super\\chftn{\\footnote\\ftnalt\\pard{\\super\\chftn} Six endnote.}}\\cell\\row"
    "\\pard After the table{\\super\\chftn{\\footnote\\pard{\\super\\chftn} After note.}} "
    "{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}.\\par\\sect"
    "\\sectd\\pard Second section text.\\par}";

// Every note text has a reference in the document that names it back, and
// every reference a note text. List membership is checked first, so a
// partner that was freed is caught without being read.
inline ::testing::AssertionResult NotesLinked(TDoc& doc) {
  doc.UpdateFieldIndex();
  for (std::int32_t i = 0; i < doc.Fields->Count; ++i) {
    const TField* f = doc.Fields->Get<TField>(i);
    if (f->Kind == FieldKindNoteText) {
      if (!f->Reference || !doc.Fields->ContainsItem(f->Reference))
        return ::testing::AssertionFailure() << "the note text at paragraph " << f->Range.StartPos.Par
                                             << " has no reference";
      if (f->Reference->NoteText != f)
        return ::testing::AssertionFailure() << "the reference of the note text at paragraph " << f->Range.StartPos.Par
                                             << " names another note";
    } else if (f->Kind == FieldKindNoteReference) {
      if (!f->NoteText || !doc.Fields->ContainsItem(f->NoteText))
        return ::testing::AssertionFailure() << "the reference at paragraph " << f->Range.StartPos.Par
                                             << " has no note text";
      if (f->NoteText->Reference != f)
        return ::testing::AssertionFailure() << "the note text of the reference at paragraph " << f->Range.StartPos.Par
                                             << " names another reference";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace edittest
