/*
 * Checks how a cursor walks a paragraph buffer made of text runs, content records, piece ends and
 * optional paragraph formats. The first test fills a buffer per case, turns each cursor stop into
 * a short string and compares the list, then checks the piece count against the same buffer. The
 * second test jumps to piece ends and checks byte positions.
 */
#include "document/history/InsDel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One item as the cursor sees it.
std::string item(const TPieceCursor& k) {
  // Piece ends and formats are ruled out first, so whatever is neither of these nor text is
  // printed as a record's code and value.
  if (k.AtPieceEnd()) return "|";
  if (k.AtParFormat()) {
    TParFormat f;
    k.GetParFormat(f);
    return "[fmt " + std::to_string(f.LeftIndent) + "]";
  }
  if (k.AtText()) return std::string(k.Text());
  return "<" + std::to_string(k.Code()) + ":" + std::to_string(k.Value()) + ">";
}

std::vector<std::string> items(const TMemory& m) {
  std::vector<std::string> out;
  for (TPieceCursor k(m); !k.AtEnd(); k.Next()) out.push_back(item(k));
  return out;
}

}  // namespace

TEST(PieceCursor, ReadsPiecesFormatsAndTheFinalPart) {
  TParFormat indented = DefaultParFormat;
  indented.LeftIndent = 720;
  struct Case {
    const char* name;
    std::vector<std::string> items;
    // Counts piece ends, so text after the last one adds nothing: "tail" below leaves the count at
    // 2.
    std::int32_t pieces;
    // The lambdas capture nothing, which lets them convert to this plain pointer; the format
    // therefore comes in as an argument.
    void (*fill)(TMemory&, const TParFormat&);
  };
  const Case cases[] = {
      {"empty", {}, 0, [](TMemory&, const TParFormat&) {}},
      {"within one paragraph",
       {"ab", "<2:1>", "c"},
       0,
       [](TMemory& m, const TParFormat&) {
         m.AppendString("ab");
         AppendContentRecord(m, cfBold, 1);
         m.AppendString("c");
       }},
      {"pieces with and without a format, then the final part",
       {"one", "<23:2>", "|", "[fmt 720]", "<30:4>", "<23:2>", "|", "tail"},
       2,
       [](TMemory& m, const TParFormat& f) {
         m.AppendString("one");
         AppendContentRecord(m, ccSpecialChar, scParagraphMark);
         AppendPieceEnd(m, &f);
         AppendContentRecord(m, ccFieldStart, 4);
         AppendContentRecord(m, ccSpecialChar, scParagraphMark);
         AppendPieceEnd(m, nullptr);
         m.AppendString("tail");
       }},
      {"a record that holds the piece bytes in its value",
       {"<24:7709>", "|"},
       1,
       [](TMemory& m, const TParFormat&) {
         // The value is 29 + 30 * 256 = 7709, so a scan byte by byte would mistake it for a piece
         // end with a format.
         AppendContentRecord(m, ccWideChar, PieceEnd | PieceFormat << 8);
         AppendPieceEnd(m, nullptr);
       }},
      {"a cut-off format and a cut-off record end the buffer",
       {"x", "|"},
       1,
       [](TMemory& m, const TParFormat& f) {
         m.AppendString("x");
         AppendPieceEnd(m, &f);
         // Drops the format's last byte; the piece end before it still counts, but no format item
         // is reported.
         m.SetSize(m.Size - 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMemory m;
    c.fill(m, indented);
    EXPECT_EQ(items(m), c.items);
    EXPECT_EQ(CountPieces(m), c.pieces);
  }
}

TEST(PieceCursor, SkipToPieceEndStopsAtTheEndOfEachPiece) {
  TMemory m;
  m.AppendString("ab");
  AppendContentRecord(m, cfItalic, 1);
  AppendPieceEnd(m, &DefaultParFormat);
  m.AppendString("cd");
  TPieceCursor k(m);
  k.SkipToPieceEnd();
  // Two bytes of text plus eight for the record.
  EXPECT_EQ(k.Pos(), 10);
  EXPECT_TRUE(k.AtPieceEnd());
  k.Next();
  ASSERT_TRUE(k.AtParFormat());
  k.Next();
  EXPECT_EQ(item(k), "cd");
  k.SkipToPieceEnd();  // the final part runs to the end of the buffer
  EXPECT_TRUE(k.AtEnd());
  EXPECT_EQ(k.Pos(), m.Size);
}
