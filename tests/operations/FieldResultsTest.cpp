// Field results written into the text: computed codes, nested fields taken
// along by the field around them, in-place results only for plain ASCII of
// one length; every update undone exactly.
#include <gtest/gtest.h>

#include <string>

#include "document/history/Dispatcher.h"
#include "document/history/InsDel.h"
#include "document/model/DocServices.h"
#include "document/model/Selection.h"
#include "files/DocDump.h"
#include "files/LoadDriver.h"
#include "operations/FieldResults.h"
#include "tests/document/FieldMarkupFixture.h"

TEST(FieldResults, ComputedCodesShowTheDocumentsValues) {
  TMarkupDoc d;
  d.doc.Props.Title = u"Report";
  d.doc.Props.Author = u"Ann";
  d.doc.Props.FileSize = 5000;
  d.doc.FileName = "/home/ann/notes/report.rtf";
  struct Case {
    std::uint8_t Code;
    std::u16string Instruction;
    std::u16string Want;
  } cases[] = {
      {ftTitle, u"TITLE", u"Report"},
      {ftTitle, u"TITLE \\* Upper", u"REPORT"},
      {ftSubject, u"SUBJECT", u"(None)"},
      {ftLastSavedBy, u"LASTSAVEDBY", u"Ann"},  // the author when nobody saved it
      {ftFileName, u"FILENAME", u"report.rtf"},
      {ftFileName, u"FILENAME \\p", u"/home/ann/notes/report.rtf"},
      {ftFileSize, u"FILESIZE \\k", u"4"},
      {ftPageRef, u"PAGEREF Missing", u"?"},
      {ftNoteRef, u"NOTEREF Missing", u"Note reference not found!"},
  };
  d.AddMarked("x");
  for (const Case& c : cases) {
    TField f(FieldKindCode);
    f.FieldType = c.Code;
    f.Instruction = c.Instruction;
    EXPECT_EQ(ComputeFieldResult(d.doc, f), c.Want) << int(c.Code);
  }
}

TEST(FieldResults, UpdatesReplaceResultsAndUndoExactly) {
  struct Case {
    const char* Name;
    std::string Before;
    std::u16string Title;
    std::string After;
    bool InPlace;
  } cases[] = {
      {"longer", "a[told]t b", u"Report", "a[tReport]t b", false},
      {"same shape", "a[tabc]t b", u"xyz", "a[txyz]t b", true},
      {"same length, not ASCII", "a[tabc]t b", u"x\u0131z", "a[tx#z]t b", false},  // the dotless i is a wide character
      {"empty result", "a[tabc]t b", u"", "a[t(None)]t b", false},
      {"field without a result", "a[t]t b", u"Report", "a[tReport]t b", false},
      {"field without a result at the start", "[t]ta b", u"Report", "[tReport]ta b", false},
      // The author field inside the title goes with the title's old result.
      {"nested", "a[tT [aA]a]t b", u"New", "a[tNew]t b", false},
      // Marks beside the field stay on their side of it.
      {"bookmark after", "a[told]t[bz]b", u"Report", "a[tReport]t[bz]b", false},
      {"index entry after", "a[told]t[x]x b", u"Report", "a[tReport]t[x]x b", false},
      {"bookmark before", "[ba]b[told]t b", u"Report", "[ba]b[tReport]t b", false},
      {"bookmark around", "a[b[told]t]b", u"Report", "a[b[tReport]t]b", false},
      {"among marks", "[x]x[tz]t[b1]b", u"Report", "[x]x[tReport]t[b1]b", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TMarkupDoc d;
    d.Define('t', FieldKindCode, ftTitle, u"TITLE");
    d.Define('a', FieldKindCode, ftAuthor, u"AUTHOR");
    d.Define('b', FieldKindBookmark, 0, u"B");
    d.Define('x', FieldKindCode, ftIndexEntry, u"XE \"x\"");
    d.doc.Props.Title = c.Title;
    d.doc.Props.Author = u"Zed";
    d.AddMarked(c.Before);
    TFragment all{At(0, 0), At(0, d.doc.GetPar(0)->GetLength())};
    TOperation* op = d.Run([&] { UpdateFields(d.doc, nullptr, &all, ComputedFieldCodes()); });
    EXPECT_EQ(d.Show(0), c.After);
    bool inPlace = true;
    for (std::int32_t i = 0; i < op->Steps->Count; ++i)
      if (!dynamic_cast<TFastReplaceTextOperation*>(op->Steps->Get<TSubOperation>(i))) inPlace = false;
    EXPECT_EQ(inPlace, c.InPlace);
    op->Undo();
    EXPECT_EQ(d.Show(0), c.Before);
    op->Redo();
    EXPECT_EQ(d.Show(0), c.After);
  }
}

// A damaged file whose fields cross each other and their paragraphs: an
// update replaces each result where its field stands at that moment, and
// the main text keeps its paragraphs.
TEST(FieldResults, CrossingFieldsOfADamagedFileKeepTheMainText) {
  const std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}{\\info{\\title Report}{\\author Ann}}"
      "{\\field{\\*\\fldinst TITLE}{\\fldrslt old {\\field{\\*\\fldinst AUTHOR}{\\fldrslt x}}}}"
      "{\\f\\fldrslt old {\\field{\\*\\fldinst AUTHOR}{\\fldrslt x{\\*\\fldinst XE \"bREF intro}{\\fldrslt 9}} and "
      "{\\field{\\*\\fldinst TITLE}{\\fldrslt old {\\field{\\*\\fldinst AUTHOR}{\\fldrslt x}}}}"
      "\\par\\pard Next\\tab part{\\st NUMPAGES}{\\fldrslt 1}}\\par}"
      "\\pard {\\*\\bkmkstart intro}Int1 Second{\\field{\\*\\fldinst NOTEREF intro \\\\f}{\\fldrslt 1}} "
      "{\\field{\\*\\fldinst STYLEREF \"heading 1\"}{\\fldrslt x}}\\par}";
  TDoc doc(false);
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Format = dfRtf;
  o.Data = rtf.data();
  o.Size = static_cast<std::int32_t>(rtf.size());
  ASSERT_TRUE(LoadDocument(doc, o));
  RegisterFieldResultWorkers();
  const std::int32_t mainPars = doc.GetStoryLastPar(StoryMain) + 1;
  ASSERT_GE(mainPars, 2);
  TFragment range;
  GetMainAndNotesRange(doc, range);
  TFieldTypeSet all;
  all.set();
  doc.PerformOperation(okUpdateFields, {nullptr, &range, &all});
  EXPECT_GE(doc.GetStoryLastPar(StoryMain), 0) << "the main text keeps a paragraph";
  doc.UpdateFieldIndex();
  const std::string after = DumpDocument(doc);
  EXPECT_NE(after.find("Int1 Second"), std::string::npos) << after;
  while (doc.CanUndo()) doc.UndoStep(true);
  EXPECT_EQ(doc.GetStoryLastPar(StoryMain) + 1, mainPars);
}

// The clip library's documents show the user as author; saved results put
// back show exactly what was saved, with no case switch applied again.
TEST(FieldResults, UserNameAndSavedResultsReplaceTheComputedOnes) {
  DocServices().UserName = [] { return std::u16string(u"Pat"); };
  TMarkupDoc d;
  d.Define('a', FieldKindCode, ftAuthor, u"AUTHOR");
  d.Define('l', FieldKindCode, ftLastSavedBy, u"LASTSAVEDBY");
  d.Define('t', FieldKindCode, ftTitle, u"TITLE \\* Upper");
  d.doc.Props.Author = u"Ann";
  d.doc.Props.LastModifiedBy = u"Bob";
  d.doc.Props.Title = u"report";
  d.AddMarked("[ax]a [lx]l [tx]t");
  auto update = [&] {
    TFragment all{At(0, 0), At(0, d.doc.GetPar(0)->GetLength())};
    d.Run([&] { UpdateFields(d.doc, nullptr, &all, ComputedFieldCodes()); });
  };
  update();
  EXPECT_EQ(d.Show(0), "[aAnn]a [lBob]l [tREPORT]t");
  d.doc.SetFlag(mfAuthorIsUser, true);
  update();
  EXPECT_EQ(d.Show(0), "[aPat]a [lPat]l [tREPORT]t");
  d.doc.SetFlag(mfAuthorIsUser, false);
  // Only the field with a saved result keeps it; the others are computed.
  d.Get('t')->SavedResult = u"mixed Case";
  d.doc.SetFlag(mfRestoringFieldTexts, true);
  update();
  d.doc.SetFlag(mfRestoringFieldTexts, false);
  EXPECT_EQ(d.Show(0), "[aAnn]a [lBob]l [tmixed Case]t");
  DocServices() = TDocServices{};
}

// Undo puts a header field's saved text back through the field services,
// outside the history, and computes nothing while doing so.
TEST(FieldResults, ASavedTextIsPutBackAsItWas) {
  RegisterFieldResultWorkers();
  TMarkupDoc d;
  d.Define('t', FieldKindCode, ftTitle, u"TITLE");
  d.doc.Props.Title = u"Now";
  d.AddMarked("x [tSaved text]t y");
  d.doc.UpdateFieldIndex();
  ASSERT_TRUE(FieldServices().SetFieldResultText);
  FieldServices().SetFieldResultText(d.doc, *d.Get('t'), u"Then");
  EXPECT_EQ(d.Show(0), "x [tThen]t y");
  EXPECT_FALSE(d.Get('t')->SavedResult);
  EXPECT_FALSE(d.doc.Flag(mfRestoringFieldTexts));
  EXPECT_FALSE(d.doc.CanUndo());
  FieldServices() = TFieldServices{};
  for (int k = 0; k < OperationKindCount; ++k) SetOperationWorker(static_cast<std::uint8_t>(k), nullptr);
}
