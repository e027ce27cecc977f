#include "document/model/Par.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/text/FontManager.h"
#include "document/layout/Line.h"
#include "document/model/AutoList.h"

namespace {

// Builds content streams: S("text") appends a run, R(code, value) a record.
struct Stream {
  Stream() = default;
  Stream(const Stream& other) { m.Assign(other.m); }
  TMemory m;
  Stream& S(const std::string& text) {
    m.AppendString(text);
    return *this;
  }
  Stream& R(std::uint8_t code, std::int32_t value = 0) {
    AppendContentRecord(m, code, value);
    return *this;
  }
  Stream& Mark() { return R(ccSpecialChar, scParagraphMark); }
};

// Describes the items of a stream: text runs as themselves, records as <code:value>.
std::string describe(const TMemory& m) {
  std::string out;
  std::int32_t pos = 0;
  while (pos < m.Size) {
    if (m.Data[pos] != 0) {
      std::int32_t end = ContentRunEnd(m, pos);
      out.append(reinterpret_cast<const char*>(m.Data + pos), static_cast<size_t>(end - pos));
      pos = end;
    } else {
      TContentRecord r = ReadContentRecord(m.Data, pos);
      out += '<';
      out += std::to_string(r.Code);
      out += ':';
      out += std::to_string(r.GetValue());
      out += '>';
      pos += ContentRecordSize;
    }
  }
  return out;
}

struct TestField : TDocRefObject {
  TestField(std::int32_t kind, std::int32_t type) : Kind(kind), Type(type) {}
  std::int32_t Kind, Type;
  std::int32_t RefFieldKind() const override { return Kind; }
  std::int32_t RefFieldType() const override { return Type; }
};

struct TestObject : TDocRefObject {
  explicit TestObject(bool rule) : Rule(rule) {}
  bool Rule;
  bool RefIsHorizontalRule() const override { return Rule; }
};

class ParTest : public ::testing::Test {
 protected:
  TDocRefTable refs;
  TPar* par = AllocPar(nullptr, &refs);
  ~ParTest() override { ReleasePar(par); }

  void setContent(const Stream& s) {
    par->Content.Assign(s.m);
    par->Flags = 0;
    par->RebuildCharText();
  }
  std::string normalized(const Stream& s) {
    setContent(s);
    par->NormalizeContent();
    return describe(par->Content);
  }
};

}  // namespace

TEST_F(ParTest, RecordLayoutIsEightBytesBothWays) {
  Stream s;
  s.R(cfSize, -300).S("ab");
  ASSERT_EQ(s.m.Size, 10);
  EXPECT_EQ(s.m.Data[0], 0);
  EXPECT_EQ(s.m.Data[1], cfSize);
  EXPECT_EQ(s.m.Data[7], 1);
  EXPECT_EQ(ReadContentRecord(s.m.Data, 0).GetValue(), -300);
  // Walking back from the end: two text bytes, then the record.
  EXPECT_EQ(ContentPrevItem(s.m, 10), 9);
  EXPECT_EQ(ContentPrevItem(s.m, 9), 8);
  EXPECT_EQ(ContentPrevItem(s.m, 8), 0);
  InsertContentRecord(s.m, 8, ccSpecialChar, scTab);
  EXPECT_EQ(describe(s.m), "<1:-300><23:9>ab");
}

TEST_F(ParTest, CharTextHasOneBytePerPosition) {
  refs.Add(new TestObject(false));
  setContent(Stream()
                 .R(cfBold, 1)
                 .S("ab")
                 .R(ccFieldStart, 1)
                 .R(ccWideChar, 0x263A)
                 .R(ccPicture, 1)
                 .R(ccSpecialChar, scTab)
                 .R(ccFieldEnd, 1)
                 .R(ccRowEnd, 0));
  EXPECT_EQ(par->GetLength(), 6);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(par->CharText().Data), 6), std::string("ab\x12\x0a\x09\x05"));
  delete refs.Get(1);
}

// A paragraph gives its character text up and keeps its length; the text is
// made again from the content, byte for byte, when read, and single
// characters and the last caret offset are read without making it.
TEST_F(ParTest, GivenUpTextKeepsItsLengthAndIsMadeAgainAlike) {
  refs.Add(new TestObject(false));
  struct Case {
    const char* name;
    Stream content;
  };
  const std::vector<Case> cases = {
      {"plain text", Stream().S("abc def").Mark()},
      {"empty", Stream()},
      {"formatting only", Stream().R(cfBold, 1)},
      {"field, wide character, picture", Stream()
                                             .R(cfBold, 1)
                                             .S("ab")
                                             .R(ccFieldStart, 1)
                                             .R(ccWideChar, 0x263A)
                                             .R(ccPicture, 1)
                                             .R(ccFieldEnd, 1)
                                             .S("c")
                                             .Mark()},
      {"object and tab", Stream().R(ccObject, 1).R(ccSpecialChar, scTab).S("x").Mark()},
      {"section end", Stream().S("end").R(ccSectionBreak, 0)},
      {"cell end", Stream().S("cell").R(cfItalic, 1).R(ccCellEnd, 0)},
      {"row end", Stream().R(ccRowEnd, 0)},
      {"no closing mark", Stream().S("open").R(cfBold, 0)},
  };
  for (const Case& c : cases) {
    setContent(c.content);
    const std::string held(par->CharText().View());
    const std::int32_t lastCaret = par->GetLastCaretOffset();
    par->DropCharText();
    EXPECT_FALSE(par->HoldsCharText() && !held.empty()) << c.name;
    EXPECT_EQ(par->GetLength(), static_cast<std::int32_t>(held.size())) << c.name;
    EXPECT_EQ(par->GetLastCaretOffset(), lastCaret) << c.name;
    for (std::size_t i = 0; i < held.size(); ++i)
      EXPECT_EQ(par->CharAt(static_cast<std::int32_t>(i)), static_cast<std::uint8_t>(held[i])) << c.name << " " << i;
    EXPECT_FALSE(par->HoldsCharText() && !held.empty()) << c.name << ": a single character made the text";
    EXPECT_EQ(std::string(par->CharText().View()), held) << c.name;
    EXPECT_TRUE(par->HoldsCharText()) << c.name;
    // Given up twice (the second time after it was made again) alike.
    par->DropCharText();
    par->DropCharText();
    EXPECT_EQ(std::string(par->EditCharText().View()), held) << c.name;
  }
  delete refs.Get(1);
}

// A pass's scope gives up again the texts that it made, and only those.
TEST_F(ParTest, ATextScopeGivesUpWhatItMade) {
  TPar* other = AllocPar(nullptr, &refs);
  other->Content.AppendString("held");
  other->RebuildCharText();
  setContent(Stream().S("given up").Mark());
  par->DropCharText();
  {
    TParTextScope outer;
    {
      TParTextScope inner;
      EXPECT_EQ(par->CharText().View(), std::string_view("given up\x02"));
      EXPECT_EQ(other->CharText().View(), std::string_view("held"));
    }
    EXPECT_FALSE(par->HoldsCharText());
    EXPECT_TRUE(other->HoldsCharText());
    EXPECT_EQ(par->GetLength(), 9);
    EXPECT_EQ(par->CharText().View(), std::string_view("given up\x02"));
    outer.DropMade();
    EXPECT_FALSE(par->HoldsCharText());
    EXPECT_EQ(par->CharText().View(), std::string_view("given up\x02"));
  }
  EXPECT_FALSE(par->HoldsCharText());
  ReleasePar(other);
}

TEST_F(ParTest, NormalizeDropsRedundantFormatting) {
  struct Case {
    Stream in;
    std::string out;
  };
  std::vector<Case> cases;
  // A change and its cancellation before any character both go.
  cases.push_back({Stream().S("ab").R(cfBold, 1).R(cfBold, 0).S("cd").Mark(), "abcd<23:2>"});
  // Bold, Italic, Bold again: one of each stays.
  cases.push_back({Stream().R(cfBold, 1).R(cfItalic, 1).R(cfBold, 1).S("x").Mark(), "<2:1><3:1>x<23:2>"});
  // A record that repeats the value in force goes.
  cases.push_back({Stream().R(cfSize, 24).S("x").R(cfBold, 1).S("y").R(cfBold, 1).S("z").Mark(), "x<2:1>yz<23:2>"});
  // The last of two changes of one field wins.
  cases.push_back({Stream().S("a").R(cfSize, 30).R(cfSize, 40).S("b").Mark(), "a<1:40>b<23:2>"});
  // A change before the closing mark formats the mark and stays; changes behind it go.
  cases.push_back({Stream().S("abc").R(cfBold, 1).Mark().R(cfItalic, 1).R(cfSize, 30), "abc<2:1><23:2>"});
  // Special characters count as characters.
  cases.push_back({Stream().R(cfBold, 1).R(ccSpecialChar, scTab).R(cfBold, 0).S("x").Mark(), "<2:1><23:9><2:0>x<23:2>"});
  // A field start written after a formatting change at the same place ends up before it.
  cases.push_back({Stream().S("a").R(cfBold, 1).R(ccFieldStart, 5).S("b").R(ccFieldEnd, 5).Mark(),
                   "a<30:5><2:1>b<31:5><23:2>"});
  for (auto& c : cases) EXPECT_EQ(normalized(c.in), c.out);
}

TEST_F(ParTest, TrailingFormattingStaysInAShortStream) {
  // 8 + 8 bytes: longer than 15, so the trailing record goes; a lone record stays.
  EXPECT_EQ(normalized(Stream().Mark().R(cfBold, 1)), "<23:2>");
  EXPECT_EQ(normalized(Stream().R(cfBold, 1)), "<2:1>");
}

TEST_F(ParTest, NormalizeOrdersFieldMarksByKind) {
  const std::int32_t bookmark = refs.Add(new TestField(FieldKindBookmark, 0));
  const std::int32_t noteText = refs.Add(new TestField(FieldKindNoteText, 0));
  const std::int32_t noteRef = refs.Add(new TestField(FieldKindNoteReference, 0));
  const std::int32_t code = refs.Add(new TestField(FieldKindCode, 33));
  const std::int32_t entry = refs.Add(new TestField(FieldKindCode, FieldTypeIndexEntry));
  const std::int32_t picture = refs.Add(new TestObject(false));
  auto rec = [](int code, int value) {
    std::string s(1, '<');
    s += std::to_string(code);
    s += ':';
    s += std::to_string(value);
    s += '>';
    return s;
  };

  // A note text starts before the end of a bookmark at the same place.
  EXPECT_EQ(normalized(Stream().S("a").R(ccFieldEnd, bookmark).R(ccFieldStart, noteText).S("b").Mark()),
            std::string("a") + rec(30, noteText) + rec(31, bookmark) + "b<23:2>");
  // A note reference starts before a code field that starts at the same place.
  EXPECT_EQ(normalized(Stream().R(ccFieldStart, code).R(ccFieldStart, noteRef).S("1").R(ccFieldEnd, noteRef).S("x")
                           .R(ccFieldEnd, code).Mark()),
            rec(30, noteRef) + rec(30, code) + "1" + rec(31, noteRef) + "x" + rec(31, code) + "<23:2>");
  // A note text and its number mark starting together keep their order, normalised once or twice.
  const std::int32_t noteMark = refs.Add(new TestField(FieldKindNoteMark, 0));
  const std::string nested = rec(30, noteText) + rec(30, noteMark) + "1" + rec(31, noteMark) + " <23:2>";
  EXPECT_EQ(normalized(Stream().R(ccFieldStart, noteText).R(ccFieldStart, noteMark).S("1").R(ccFieldEnd, noteMark)
                           .S(" ").Mark()),
            nested);
  par->Flags = 0;
  par->NormalizeContent();
  EXPECT_EQ(describe(par->Content), nested);
  // The end of a code field comes before the end of a note field at the same place.
  EXPECT_EQ(normalized(Stream().R(ccFieldStart, code).R(ccFieldStart, noteRef).S("1").R(ccFieldEnd, noteRef)
                           .R(ccFieldEnd, code).Mark()),
            rec(30, noteRef) + rec(30, code) + "1" + rec(31, code) + rec(31, noteRef) + "<23:2>");
  // An index-entry end moves back over an object and another field's mark, and stops at its own start.
  EXPECT_EQ(normalized(Stream().S("a").R(ccFieldStart, entry).R(ccFieldStart, bookmark).R(ccPicture, picture)
                           .R(ccFieldEnd, entry).Mark()),
            std::string("a") + rec(30, entry) + rec(31, entry) + rec(30, bookmark) + rec(28, picture) + "<23:2>");
  EXPECT_EQ(normalized(Stream().S("a").R(ccFieldStart, entry).R(ccSpecialChar, scTab).R(ccFieldEnd, entry).Mark()),
            std::string("a") + rec(30, entry) + "<23:9>" + rec(31, entry) + "<23:2>");
  for (std::int32_t id = 1; id <= refs.Count(); ++id) delete refs.Get(id);
}

TEST_F(ParTest, NormalizeDerivesFlags) {
  const std::int32_t symbol = GetFontManager()->SymbolFont;
  const std::int32_t symbolField = refs.Add(new TestField(FieldKindCode, FieldTypeSymbol));
  const std::int32_t rule = refs.Add(new TestObject(true));
  const std::int32_t picture = refs.Add(new TestObject(false));
  struct Case {
    Stream in;
    std::uint16_t flags;
  };
  std::vector<Case> cases;
  cases.push_back({Stream().S("plain").Mark(), ParNormalized});
  cases.push_back({Stream().R(cfFont, symbol).S("a").Mark(), ParNormalized | ParNeedsWide});
  cases.push_back({Stream().R(ccWideChar, 0x3042).Mark(), ParNormalized | ParNeedsWide});
  cases.push_back({Stream().R(ccFieldStart, symbolField).S("a").R(ccFieldEnd, symbolField).Mark(),
                   ParNormalized | ParNeedsWide});
  cases.push_back({Stream().R(cfRaise, 3).S("a").R(cfRaise, 0).S("b").Mark(), ParNormalized | ParRaised});
  cases.push_back({Stream().R(ccPicture, rule).Mark(), ParNormalized | ParHasRule});
  cases.push_back({Stream().R(ccObject, picture).Mark(), ParNormalized | ParHasObject});
  for (auto& c : cases) {
    setContent(c.in);
    par->Flags = ParWideCurrent | ParWordsCurrent | ParLaidOut;
    par->NormalizeContent();
    EXPECT_EQ(par->Flags, c.flags | ParLaidOut) << describe(c.in.m);
  }
  // Already normalised: nothing happens.
  setContent(Stream().R(cfBold, 0).S("a").Mark());
  par->Flags = ParNormalized;
  par->NormalizeContent();
  EXPECT_EQ(describe(par->Content), "<2:0>a<23:2>");
  for (std::int32_t id = 1; id <= refs.Count(); ++id) delete refs.Get(id);
}

TEST_F(ParTest, SymbolCharOffsets) {
  const std::int32_t symbol = GetFontManager()->SymbolFont;
  const std::int32_t symbolField = refs.Add(new TestField(FieldKindCode, FieldTypeSymbol));
  auto offsets = [&](const Stream& s) {
    setContent(s);
    TList* list = par->GetSymbolCharOffsets();
    std::vector<std::intptr_t> out;
    for (std::int32_t i = 0; i < list->Count; ++i) out.push_back(list->GetInt(i));
    list->Release();
    return out;
  };
  using V = std::vector<std::intptr_t>;
  EXPECT_EQ(offsets(Stream().S("abc").Mark()), V{});
  EXPECT_EQ(offsets(Stream().S("a").R(cfFont, symbol).S("bc").R(cfFont, 0).S("d").Mark()), V({1, 2}));
  EXPECT_EQ(offsets(Stream().S("a").R(ccWideChar, 0x3042).S("b").Mark()), V({1}));
  // Inside a SYMBOL field every character counts; a font change there waits for the field's end.
  EXPECT_EQ(offsets(Stream()
                        .S("a")
                        .R(ccFieldStart, symbolField)
                        .S("b")
                        .R(cfFont, symbol)
                        .S("c")
                        .R(ccFieldEnd, symbolField)
                        .S("d")
                        .Mark()),
            V({1, 2, 3}));
  delete refs.Get(symbolField);
}

TEST_F(ParTest, CutOffRecordIsDropped) {
  Stream s;
  s.S("ab");
  s.m.AppendByte(0);
  s.m.AppendByte(cfBold);
  setContent(s);
  EXPECT_EQ(par->GetLength(), 2);
  par->NormalizeContent();
  EXPECT_EQ(describe(par->Content), "ab");
  EXPECT_EQ(par->OffsetToStreamPos(5), 1);
}

TEST_F(ParTest, OffsetToStreamPos) {
  setContent(Stream().R(cfFont, 1).S("abc").R(cfBold, 1).R(ccFieldStart, 9).R(ccSpecialChar, scTab).S("de").Mark());
  // Stream: record 0-7, "abc" 8-10, records 11-18 and 19-26, tab 27-34, "de" 35-36, mark 37-44.
  const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 8}, {2, 10}, {3, 27}, {4, 35}, {5, 36},
                                                         {6, 37}, {7, 37}, {100, 37}, {-4, 8}};
  for (auto [offset, pos] : cases) EXPECT_EQ(par->OffsetToStreamPos(offset), pos) << offset;
  setContent(Stream());
  EXPECT_EQ(par->OffsetToStreamPos(0), 0);
}

TEST_F(ParTest, WideTextConvertsInTheFontsCodePage) {
  TFontManager* fm = GetFontManager();
  const std::int32_t cyrillic = fm->FindOrAddFont("Liberation Serif", 204, false);
  const std::int32_t thai = fm->FindOrAddFont("Liberation Serif", 222, false);
  const std::int32_t chinese = fm->FindOrAddFont("Liberation Serif", 134, false);
  const std::int32_t symbol = fm->SymbolFont;
  setContent(Stream()
                 .S("\xC0")
                 .R(cfFont, cyrillic)
                 .S("\xC0")
                 .R(cfFont, thai)
                 .S("\xC0")
                 .R(cfFont, chinese)
                 .S("\xC0")
                 .R(cfFont, symbol)
                 .S("\xC0")
                 .R(ccWideChar, 0x3042)
                 .R(ccSectionBreak, 0));
  EXPECT_EQ(par->GetWideText(), std::u16string(u"\u00C0\u0410\u00C0\u00C0\u00C0\u3042\u0003"));
  EXPECT_TRUE(par->Flags & ParWideCurrent);
  EXPECT_EQ(par->WideTextBytes() / 2, par->GetLength());
}

TEST_F(ParTest, UncachedWideTextKeepsNoCopyUnlessOneIsCurrent) {
  const std::int32_t cyrillic = GetFontManager()->FindOrAddFont("Liberation Serif", 204, false);
  setContent(Stream().S("a\xC0").R(cfFont, cyrillic).S("\xC0").R(ccWideChar, 0x3042).Mark());
  const std::u16string uncached = par->GetWideTextUncached();
  EXPECT_EQ(uncached.substr(0, 4), u"a\u00C0\u0410\u3042");
  EXPECT_EQ(par->WideTextBytes(), 0);
  EXPECT_FALSE(par->Flags & ParWideCurrent);
  // The same text as the kept copy; a current copy is read and stays.
  EXPECT_EQ(par->GetWideText(), uncached);
  EXPECT_EQ(par->GetWideTextUncached(), uncached);
  EXPECT_TRUE(par->Flags & ParWideCurrent);
  // A copy gone stale by an edit is neither read nor made current.
  setContent(Stream().S("b").Mark());
  EXPECT_EQ(par->GetWideTextUncached().substr(0, 1), u"b");
  EXPECT_FALSE(par->Flags & ParWideCurrent);
  EXPECT_EQ(par->GetWideText(), par->GetWideTextUncached());
}

TEST_F(ParTest, SectionBreakOnlyWhenItEndsTheParagraph) {
  TestObject section(false);
  const std::int32_t id = refs.Add(&section);
  setContent(Stream().S("a").R(ccSectionBreak, id).S("b").Mark());
  EXPECT_EQ(par->GetSectionBreak(), nullptr);
  setContent(Stream().S("a").R(ccSectionBreak, id).R(ccFieldEnd, 4).R(ccFieldEnd, 3));
  EXPECT_EQ(par->GetSectionBreak(), &section);
  setContent(Stream().S("a").R(ccSectionBreak, id + 1));
  EXPECT_EQ(par->GetSectionBreak(), nullptr);  // an id that names nothing
}

TEST_F(ParTest, FindLine) {
  setContent(Stream().S("aaaa").R(ccSpecialChar, scLineBreak).S("bbbb").S("cccc").Mark());
  const std::int32_t lengths[] = {5, 4, 5};
  for (std::int32_t len : lengths) {
    TLine* line = AllocLine(par);
    line->SetCharCount(len);
    par->Lines.Add(line);
  }
  EXPECT_EQ(par->GetLine(2)->FirstChar, 9);
  EXPECT_TRUE(EndsWithBreak(par->GetLine(0)));
  EXPECT_FALSE(EndsWithBreak(par->GetLine(1)));
  struct Case {
    std::int32_t offset, hint;
    bool preferPrevious;
    std::int32_t line;
  };
  const Case cases[] = {
      {0, 0, false, 0},  {3, 0, false, 0}, {6, 0, false, 1},
      {5, 0, false, 1},  // line 0 ends with a line break: the position belongs to line 1
      {5, 0, true, 0},   // unless the caller prefers the previous line
      {9, 0, false, 1},  // end of line 1, which ends without a break
      {9, 2, false, 2},  // the hint asks for line 2
      {13, 0, false, 2}, {40, 0, false, 2},
  };
  for (const auto& c : cases) EXPECT_EQ(par->FindLine(c.offset, c.hint, c.preferPrevious), c.line) << c.offset;
  EXPECT_FALSE(par->IsPaginated());
  par->RebuildLines(false, 0);
  EXPECT_EQ(par->GetLineCount(), 0);
  EXPECT_EQ(par->FindLine(3, 0, false), -1);
}

// A paragraph that gave up its text saves it and gets it back with the state;
// restoring over a given-up text replaces it.
TEST_F(ParTest, SaveAndRestoreStateAfterTheTextWasGivenUp) {
  setContent(Stream().S("abc").R(ccWideChar, 0x263A).Mark());
  par->DropCharText();
  TParSavedState saved;
  par->SaveState(saved);
  EXPECT_EQ(saved.CharText.View(), std::string_view("abc\x12\x02"));
  setContent(Stream().S("longer text").Mark());
  par->DropCharText();
  par->RestoreState(saved);
  EXPECT_EQ(par->GetLength(), 5);
  EXPECT_EQ(par->CharText().View(), std::string_view("abc\x12\x02"));
  par->DropCharText();
  EXPECT_EQ(par->CharText().View(), std::string_view("abc\x12\x02"));
}

TEST_F(ParTest, SaveAndRestoreState) {
  setContent(Stream().S("abc").Mark());
  par->Lines.Add(AllocLine(par));
  par->Flags = ParLaidOut | ParNormalized;
  TParSavedState saved;
  par->SaveState(saved);
  EXPECT_EQ(par->GetLineCount(), 0);
  EXPECT_EQ(par->Flags, ParNormalized);
  setContent(Stream().S("x").Mark());
  par->RestoreState(saved);
  EXPECT_EQ(describe(par->Content), "abc<23:2>");
  EXPECT_EQ(par->GetLength(), 4);
  EXPECT_EQ(par->GetLineCount(), 1);
  EXPECT_EQ(par->Flags, ParLaidOut | ParNormalized);
}

// Run under the leak checker: lines saved and never restored, or saved over,
// are freed with the state.
TEST_F(ParTest, AStateNeverRestoredFreesItsLines) {
  setContent(Stream().S("abc").Mark());
  {
    TParSavedState saved;
    for (int i = 0; i < 2; ++i) {
          par->Lines.Add(AllocLine(par));
      par->Lines.Add(AllocLine(par));
      par->SaveState(saved);
    }
    EXPECT_EQ(saved.Lines.Count, 2);
  }
  EXPECT_EQ(par->GetLineCount(), 0);
}

TEST_F(ParTest, ListLabelText) {
  TAutoList list;
  list.LevelDefs[0].NumberStyle = nsDecimal;
  list.LevelDefs[1].NumberStyle = nsFirstBullet;
  list.LevelDefs[2].NumberStyle = nsDecimal;
  list.LevelDefs[2].Follow = ListFollowNothing;
  const std::int32_t id = refs.Add(&list);
  setContent(Stream().S("Item").Mark());
  par->LabelPar = AllocPar(nullptr, &refs);
  par->LabelPar->Content.Assign(Stream().S("1.").R(ccSpecialChar, scTab).m);
  par->LabelPar->RebuildCharText();
  par->LabelPar->Flags = 0;
  EXPECT_FALSE(par->HasListLabel());
  par->EditParFormat().List = id;
  par->EditParFormat().ListLevel = 0;
  EXPECT_TRUE(par->HasListLabel());
  EXPECT_EQ(par->GetListLabelText(), u"1. ");
  par->EditParFormat().ListLevel = 1;
  EXPECT_FALSE(par->HasListLabel());
  EXPECT_EQ(par->GetListLabelText(), u"");
  par->EditParFormat().ListLevel = 2;
  EXPECT_EQ(par->GetListLabelText(), u"1.\t");
  // An empty paragraph gets no space after its label.
  par->EditParFormat().ListLevel = 0;
  setContent(Stream().Mark());
  EXPECT_EQ(par->GetListLabelText(), u"1.");
  par->EditParFormat().ListLevel = 12;  // a level the list does not have
  EXPECT_FALSE(par->HasListLabel());
  par->EditParFormat().ListLevel = 0;
  par->EditParFormat().List = FormatUnset;
  EXPECT_FALSE(par->HasListLabel());
  par->EditParFormat().List = 0;
}

TEST_F(ParTest, SpellState) {
  const std::int32_t gen = 7;
  EXPECT_EQ(par->Spell().Stamp, 0);  // no state before the first check
  EXPECT_FALSE(par->IsRangeSpellChecked(0, 1, gen));
  par->EditSpell().LanguageMarks1.assign(2, 5);
  par->AddSpellMark(2, 6, 1, gen);
  par->AddSpellMark(2, 6, 1, gen);  // the same mark twice keeps one
  par->AddSpellMark(8, 9, SpellMarkOther, gen);
  EXPECT_EQ(par->GetSpellMarkCount(), 2);
  EXPECT_EQ(par->Spell().HasErrorMarks, 1);
  EXPECT_EQ(par->Spell().HasOtherMarks, 1);
  EXPECT_EQ(par->Spell().LanguageMarks1[0], 0);  // taking the new generation cleared them

  par->MarkSpellChecked(0, 10, gen);
  par->MarkSpellChecked(10, 14, gen);  // touches: joined
  par->MarkSpellChecked(20, 30, gen);  // disjoint: ignored
  EXPECT_EQ(par->Spell().CheckedFrom, 0);
  EXPECT_EQ(par->Spell().CheckedTo, 14);
  EXPECT_TRUE(par->IsRangeSpellChecked(3, 14, gen));
  EXPECT_FALSE(par->IsRangeSpellChecked(3, 15, gen));
  EXPECT_FALSE(par->IsRangeSpellChecked(3, 4, gen + 1));

  // Under a new generation the old marks vanish on the next access.
  par->AddSpellMark(1, 2, 1, gen + 1);
  EXPECT_EQ(par->GetSpellMarkCount(), 1);
  EXPECT_EQ(par->GetSpellMark(0).From, 1);
  EXPECT_EQ(par->Spell().HasOtherMarks, 0);
  EXPECT_EQ(par->Spell().CheckedTo, 0);
  par->MarkSpellChecked(4, 9, gen + 1);
  EXPECT_EQ(par->Spell().CheckedFrom, 4);
  EXPECT_EQ(par->Spell().CheckedTo, 9);
  par->ForgetSpellCheck();  // an edit: checked again under the same generation
  EXPECT_FALSE(par->IsRangeSpellChecked(4, 9, gen + 1));
}

TEST(ParPool, ReleaseEmptiesAndAllocReuses) {
  TPar* par = AllocPar(nullptr);
  par->Content.AppendString("abc");
  par->EditCharText().AppendString("abc");
  par->Flags = ParNormalized;
  par->EditStamp = 5;
  par->MarkSpellChecked(0, 2, 3);
  par->EditParFormat().Alignment = 2;
  par->LabelPar = AllocPar(nullptr);
  TPar* label = par->LabelPar;
  const std::int32_t before = ParPoolCount();
  ReleasePar(par);
  EXPECT_EQ(ParPoolCount(), before + 2);
  EXPECT_EQ(par->Content.Size, 0);
  EXPECT_EQ(par->LabelPar, nullptr);
  EXPECT_EQ(par->Spell().Stamp, 0);
  TPar* again = AllocPar(nullptr);
  EXPECT_EQ(again, par);
  EXPECT_EQ(again->Flags, 0);
  EXPECT_EQ(again->EditStamp, 0);
  // The released paragraph let go of its format: it comes back with the default one.
  EXPECT_TRUE(ParFormatsEqual(again->ParFormat(), DefaultParFormat));
  TPar* second = AllocPar(nullptr);
  EXPECT_EQ(second, label);
  ReleasePar(second);
  ReleasePar(again);
  EXPECT_GE(ParPoolSlots(), 0x8000);
}
