#include "document/model/ContentCursor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds a stream: S("text") appends a run, R(code, value) a record, Cut(n)
// the first n bytes of a record (one cut off by the end).
struct Stream {
  std::vector<std::uint8_t> bytes;
  Stream& S(const std::string& text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    return *this;
  }
  Stream& R(std::uint8_t code, std::int32_t value = 0) {
    TContentRecord r;
    r.Code = code;
    r.SetValue(value);
    const auto* p = reinterpret_cast<const std::uint8_t*>(&r);
    bytes.insert(bytes.end(), p, p + ContentRecordSize);
    return *this;
  }
  Stream& Cut(int n) {
    R(cfBold, 1);
    bytes.resize(bytes.size() - static_cast<std::size_t>(ContentRecordSize - n));
    return *this;
  }
};

// One item as the cursor sees it: a run as its text, a record as <code:value>.
std::string item(const TContentCursor& k) {
  if (k.AtText()) return std::string(k.Text());
  return "<" + std::to_string(k.Code()) + ":" + std::to_string(k.Value()) + ">";
}

// The stream position of a character as the paragraph found it before the
// cursor existed: the oracle for ContentAt.
std::int32_t referenceStreamPos(const TMemory& c, std::int32_t Offset) {
  if (Offset < 0) Offset = 0;
  std::int32_t passed = 0, lastChar = 0, pos = 0;
  while (pos < c.Size) {
    if (c.Data[pos] != 0) {
      std::int32_t end = pos;
      while (end < c.Size && c.Data[end] != 0) ++end;
      if (Offset - passed < end - pos) return pos + (Offset - passed);
      passed += end - pos;
      lastChar = end - 1;
      pos = end;
      continue;
    }
    if (pos + ContentRecordSize > c.Size) break;
    if (IsCharCode(c.Data[pos + 1])) {
      if (passed == Offset) return pos;
      ++passed;
      lastChar = pos;
    }
    pos += ContentRecordSize;
  }
  return lastChar;
}

struct Case {
  const char* name;
  Stream stream;
  std::vector<std::string> items;  // in stream order
  std::int32_t endPos;             // where the cursor stops
};

std::vector<Case> cases() {
  return {
      {"empty", Stream(), {}, 0},
      {"text only", Stream().S("hello"), {"hello"}, 5},
      {"records only", Stream().R(cfBold, 1).R(ccSpecialChar, scTab).R(ccFieldEnd, 7),
       {"<2:1>", "<23:9>", "<31:7>"}, 24},
      {"record first and last", Stream().R(cfFont, 3).S("ab").R(ccWideChar, 0x263A).S("c").R(ccSpecialChar, scParagraphMark),
       {"<0:3>", "ab", "<24:9786>", "c", "<23:2>"}, 27},
      {"negative value", Stream().S("x").R(cfRaise, -6).S("y"), {"x", "<20:-6>", "y"}, 10},
      {"long runs after records whose values hold zero bytes",
       Stream().S("x").R(cfFont, 256).S(std::string(40, 'a')).R(cfBold, 1).S("d"),
       {"x", "<0:256>", std::string(40, 'a'), "<2:1>", "d"}, 58},
      {"cut-off record at the end", Stream().S("ab").R(ccPicture, 4).Cut(5), {"ab", "<28:4>"}, 10},
      {"cut-off record alone", Stream().Cut(1), {}, 0},
  };
}

}  // namespace

TEST(ContentCursor, WalksEveryStreamBothWays) {
  for (Case& c : cases()) {
    SCOPED_TRACE(c.name);
    TMemory m;
    m.SetData(c.stream.bytes.data(), static_cast<std::int32_t>(c.stream.bytes.size()));
    TDocRefTable refs;
    TPar* par = AllocPar(nullptr, &refs);
    par->Content.Assign(m);
    par->RebuildCharText();

    std::vector<std::string> forward;
    TContentCursor k(m);
    for (; !k.AtEnd(); k.Next()) forward.push_back(item(k));
    EXPECT_EQ(forward, c.items);
    EXPECT_EQ(k.Pos(), c.endPos);
    EXPECT_EQ(k.Offset(), par->GetLength());

    // Back from where the walk ended: the same items in reverse, offsets down to 0.
    std::vector<std::string> backward;
    while (k.Prev()) backward.insert(backward.begin(), item(k));
    EXPECT_EQ(backward, c.items);
    EXPECT_EQ(k.Pos(), 0);
    EXPECT_EQ(k.Offset(), 0);

    for (std::int32_t offset = -2; offset <= par->GetLength() + 2; ++offset) {
      const TContentCursor at = ContentAt(*par, offset);
      EXPECT_EQ(at.Pos(), referenceStreamPos(m, offset)) << "offset " << offset;
      // The cursor's offset is that of the character it stands on.
      if (par->GetLength() > 0) {
        EXPECT_EQ(at.Offset(), std::clamp(offset, 0, par->GetLength() - 1)) << "offset " << offset;
      }
    }
    ReleasePar(par);
  }
}

TEST(ContentCursor, SkipCharsStopsInsideARunAndAfterTheLastCharacter) {
  const Stream s = Stream().R(cfBold, 1).S("abcd").R(ccFieldStart, 2).R(ccSpecialChar, scTab).R(cfBold, 0).S("ef");
  TMemory m;
  m.SetData(s.bytes.data(), static_cast<std::int32_t>(s.bytes.size()));

  TContentCursor k(m);
  EXPECT_EQ(k.SkipChars(2), 2);
  EXPECT_EQ(k.Pos(), 10);  // inside "abcd"
  EXPECT_EQ(k.Offset(), 2);
  EXPECT_EQ(k.Text(), "cd");
  // Prev goes back to the start of the run the cursor stood in.
  TContentCursor back = k;
  EXPECT_TRUE(back.Prev());
  EXPECT_EQ(back.Pos(), 8);
  EXPECT_EQ(back.Offset(), 0);

  // Over the rest of the run, the field mark and the tab: stops right after the tab.
  EXPECT_EQ(k.SkipChars(3), 3);
  EXPECT_EQ(k.Pos(), 28);
  EXPECT_EQ(k.Offset(), 5);
  EXPECT_TRUE(k.AtRecord());
  EXPECT_TRUE(k.IsFormatRecord());

  // Past the end: only the characters that are there.
  EXPECT_EQ(k.SkipChars(10), 2);
  EXPECT_TRUE(k.AtEnd());
  EXPECT_EQ(k.Offset(), 7);
}

TEST(ContentCursor, NextRecordHereStopsAtTheCharacter) {
  const Stream s = Stream().S("a").R(cfBold, 1).R(ccFieldStart, 2).R(ccSpecialChar, scTab).R(cfItalic, 1);
  TMemory m;
  m.SetData(s.bytes.data(), static_cast<std::int32_t>(s.bytes.size()));
  TContentCursor k(m);
  EXPECT_FALSE(k.NextRecordHere());  // on text
  EXPECT_EQ(k.Pos(), 0);
  k.Next();
  std::vector<std::uint8_t> codes{k.Code()};
  while (k.NextRecordHere()) codes.push_back(k.Code());
  EXPECT_EQ(codes, (std::vector<std::uint8_t>{cfBold, ccFieldStart, ccSpecialChar}));
  EXPECT_TRUE(k.IsCharRecord());
  EXPECT_EQ(k.Offset(), 1);
  k.Next();
  EXPECT_FALSE(k.NextRecordHere());  // the last record: nothing after it
  EXPECT_TRUE(k.AtEnd());
}

TEST(ContentCursor, RecordMaps) {
  TCharFormat f = DefaultCharFormat;
  ApplyFormatRecord(f, cfBold, 1);
  ApplyFormatRecord(f, ccSpecialChar, scTab);  // not a format record: ignored
  EXPECT_EQ(f.Bold, 1);
  f.Bold = DefaultCharFormat.Bold;
  EXPECT_TRUE(CharFormatsEqual(f, DefaultCharFormat));

  const std::pair<std::pair<std::uint8_t, std::int32_t>, char16_t> wide[] = {
      {{ccSpecialChar, 0x109}, u'\x09'}, {{ccWideChar, 0x1263A}, u'\x263A'}, {{ccSectionBreak, 5}, u'\x03'},
      {{ccCellEnd, 0}, u'\x04'},         {{ccRowEnd, 3}, u'\x05'},          {{ccPicture, 1}, u'\x0A'},
      {{ccObject, 1}, u'\x0B'},          {{cfFont, 2}, u'\0'},              {{ccFieldStart, 1}, u'\0'}};
  for (auto [record, unit] : wide) EXPECT_EQ(WideCharOfRecord(record.first, record.second), unit) << int(record.first);

  TMemory m;
  AppendContentRecord(m, cfBold, 1);
  m.AppendString("ab");
  RemoveContentRecord(m, 8);  // text there: nothing removed
  EXPECT_EQ(m.Size, 10);
  RemoveContentRecord(m, 0);
  EXPECT_EQ(m.View(), "ab");
}

TEST(ContentCursor, TheLastCharacterRecordIsFoundAndReplaced) {
  struct Case {
    const char* name;
    Stream stream;
    std::int32_t pos;
  } cases[] = {
      {"empty", Stream(), -1},
      {"text only", Stream().S("ab"), -1},
      {"mark after text", Stream().S("ab").R(ccSpecialChar, scParagraphMark), 2},
      {"field end after the mark", Stream().S("ab").R(ccSpecialChar, scParagraphMark).R(ccFieldEnd, 3), 2},
      {"text after the mark", Stream().R(ccSpecialChar, scParagraphMark).S("ab"), -1},
      {"format records only", Stream().R(cfBold, 1).R(cfItalic, 1), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMemory m;
    m.Append(c.stream.bytes.data(), static_cast<std::int32_t>(c.stream.bytes.size()));
    ASSERT_EQ(LastCharRecordPos(m), c.pos);
    if (c.pos < 0) continue;
    ReplaceContentRecord(m, c.pos, ccCellEnd, 0);
    const TContentCursor k(m, c.pos);
    EXPECT_EQ(k.Code(), ccCellEnd);
    EXPECT_EQ(k.Value(), 0);
    EXPECT_EQ(m.Size, static_cast<std::int32_t>(c.stream.bytes.size()));
  }
}
