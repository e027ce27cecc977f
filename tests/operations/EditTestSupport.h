#pragma once
// Helpers of the editing tests: documents filled with text, snapshots of
// every paragraph, typing as the document window does it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/containers/Memory.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "files/LoadDriver.h"
#include "operations/Editing.h"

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
    s += p->CharText.View();
    s += '|';
    s.append(reinterpret_cast<const char*>(&p->ParFormat()), sizeof(TParFormat));
    out.push_back(std::move(s));
  }
  for (int k = 0; k < StoryCount; ++k) out.push_back(std::to_string(doc.StoryParCounts[k]));
  return out;
}

// The character text of a paragraph without its mark.
inline std::string Text(TDoc& doc, std::int32_t par) {
  std::string t(doc.GetPar(par)->CharText.View());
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
