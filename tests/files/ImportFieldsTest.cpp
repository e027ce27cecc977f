// The import services the readers use for styles read by number, fields read
// from their instructions, and list membership.
#include <gtest/gtest.h>

#include <string>

#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Styles.h"
#include "files/ImportServices.h"
#include "files/LoadDriver.h"

namespace {

// Both numbers are the ones a file would hold. ResolveNextStyles later turns NextStyle into an
// index in the list, so a test that calls it must add every style first.
TStyle* addStyle(TStyleList& list, std::int32_t fileNumber, std::int32_t next) {
  auto* s = new TStyle(&list);
  s->FileNumber = fileNumber;
  s->NextStyle = next;
  list.Add(s);
  return s;
}

// Writes paragraph content as readable text so that a test can compare it in one string. A nonzero
// byte is copied as a character; a zero byte begins a record of ContentRecordSize bytes, shown as
// its code and value. A bold record with value 1 followed by an x gives "<2:1>x".
std::string records(const TPar* par) {
  std::string out;
  const auto* data = reinterpret_cast<const std::uint8_t*>(par->Content.Data);
  for (std::int32_t pos = 0; pos < par->Content.Size;) {
    if (data[pos] != 0) {
      out += static_cast<char>(data[pos++]);
      continue;
    }
    const TContentRecord r = ReadContentRecord(data, pos);
    out += "<" + std::to_string(r.Code) + ":" + std::to_string(r.GetValue()) + ">";
    pos += ContentRecordSize;
  }
  return out;
}

}  // namespace

TEST(ImportServices, StylesByTheirNumbersInTheFile) {
  TStyleList list(nullptr);
  addStyle(list, 0, 0);
  addStyle(list, 5, 7);
  addStyle(list, 7, 99);
  addStyle(list, 5, 5);
  // The last style with a number answers; none gives the first style.
  EXPECT_EQ(StyleIndexByNumber(list, 5), 3);
  EXPECT_EQ(StyleIndexByNumber(list, 7), 2);
  EXPECT_EQ(StyleIndexByNumber(list, 42), 0);
  // Next styles go from file numbers to indexes by the same lookup: 7 becomes 2, 99 matches
  // nothing and becomes 0, and 5 becomes 3, the later of the two styles with that number. Each
  // style also gets its own index in ParFormat.StyleIndex.
  ResolveNextStyles(list);
  EXPECT_EQ(list.GetStyle(1)->NextStyle, 2);
  EXPECT_EQ(list.GetStyle(2)->NextStyle, 0);
  EXPECT_EQ(list.GetStyle(3)->NextStyle, 3);
  for (std::int32_t i = 0; i < list.Count(); ++i) EXPECT_EQ(list.GetStyle(i)->ParFormat.StyleIndex, i);
}

TEST(ImportServices, FieldsFromInstructions) {
  struct Case {
    const char16_t* instruction;
    bool skipIndexAndToc;
    int code;  // -1: no field
    const char16_t* stored;
  };
  // The stored text is trimmed, its field name is in capitals, and the line break is gone.
  // FORMATVERBINDEN turns into MERGEFORMAT only outside quotes, and a tab inside quotes survives.
  // The same TOC instruction gives a field or none depending on the skip flag.
  const Case cases[] = {
      {u"  TOC \\o \"1-3\" \\h  ", true, -1, u""},
      {u"  TOC \\o \"1-3\" \\h  ", false, ftToc, u"TOC \\o \"1-3\" \\h"},
      {u"page \\* FORMATVERBINDEN", false, ftPage, u"PAGE \\* MERGEFORMAT"},
      {u"PAGE \\* \"FORMATVERBINDEN\"", false, ftPage, u"PAGE \\* \"FORMATVERBINDEN\""},
      {u"E \"entry\"", false, FieldTypeIndexEntry, u"XE \"entry\""},
      {u"ex \"entry\"", true, -1, u""},
      {u"NOTAFIELD x", false, -1, u""},
      {u"   ", false, -1, u""},
      {u"DATE\r\n \\@ \"d\tM\"", false, ftDate, u"DATE \\@ \"d\tM\""},
      {u"= 2 + 2", false, 34, u"= 2 + 2"},
  };
  for (const Case& c : cases) {
    // A new document for each case keeps the field count and the content of paragraph 0 free of
    // earlier cases.
    TDoc doc(true);
    TLoadContext context;
    context.Doc = &doc;
    context.CurrentPar = doc.GetPar(0);
    TField* f = StartImportedField(context, c.instruction, 255, c.skipIndexAndToc);
    if (c.code < 0) {
      // Index 2 is within even the shortest instruction, the one of three spaces.
      EXPECT_EQ(f, nullptr) << static_cast<int>(c.instruction[2]);
      EXPECT_EQ(doc.Fields->Count, 0);
      continue;
    }
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->FieldType, c.code);
    EXPECT_EQ(f->Instruction, c.stored);
    EXPECT_EQ(context.OpenFields.Count, 1);
    // Only the start record is there, since the field is still open.
    EXPECT_EQ(records(doc.GetPar(0)), "<30:" + std::to_string(doc.Refs.IdOf(f)) + ">");
  }
}

TEST(ImportServices, OpenFieldsAndFieldStarts) {
  TDoc doc(true);
  TLoadContext context;
  context.Doc = &doc;
  TPar* par = doc.GetPar(0);
  context.CurrentPar = par;
  // Formatting ahead of a field start does not count as text, nor does another field's start, so
  // the first two fields both pass; the x before the third makes it fail.
  AppendContentRecord(par->Content, cfBold, 1);
  TField* first = AddImportedField(context, u"AUTHOR", ftAuthor, false);
  TField* second = AddImportedField(context, u"PAGE", ftPage, false);
  EXPECT_TRUE(StartsWithFieldStart(context, first));
  EXPECT_TRUE(StartsWithFieldStart(context, second));
  par->Content.AppendString("x");
  par->RebuildCharText();
  TField* third = AddImportedField(context, u"DATE", ftDate, false);
  EXPECT_FALSE(StartsWithFieldStart(context, third));
  // Closing: the last opened first; the field list in the order of their starts.
  CloseOpenFields(context);
  EXPECT_EQ(context.OpenFields.Count, 0);
  // Records refer to a field by its id in doc.Refs, so the expected text is built from those ids.
  const auto id = [&](TField* f) { return std::to_string(doc.Refs.IdOf(f)); };
  EXPECT_EQ(records(par), "<2:1><30:" + id(first) + "><30:" + id(second) + ">x<30:" + id(third) + "><31:" + id(third) +
                              "><31:" + id(second) + "><31:" + id(first) + ">");
  ASSERT_EQ(doc.Fields->Count, 3);
  EXPECT_EQ(doc.Fields->Get<TField>(2), third);
}

TEST(ImportServices, ListMembers) {
  TDoc doc(true);
  // The repeated 10 puts two lists with the same id at indexes 0 and 2.
  for (int id : {10, 20, 10}) {
    auto* list = new TAutoList();
    list->ListId = id;
    doc.Lists->Add(list);
  }
  EXPECT_TRUE(AddParagraphToList(doc, 10, 4));
  EXPECT_FALSE(AddParagraphToList(doc, 30, 4));
  // The last list with the id takes the number.
  EXPECT_EQ(doc.Lists->Get<TAutoList>(2)->Overrides->Count, 1);
  EXPECT_EQ(doc.Lists->Get<TAutoList>(0)->Overrides->Count, 0);
}
