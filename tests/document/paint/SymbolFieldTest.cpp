// A SYMBOL field's font: the field's own text is measured and drawn in it,
// and the text after the field in the paragraph's font again.
#include "document/model/Field.h"
#include "tests/document/paint/LinePaintFixture.h"

namespace {

class SymbolField : public LinePaintFixture {};

TEST_F(SymbolField, TheFontCoversTheFieldsOwnTextOnly) {
  TField symbol(FieldKindCode);
  symbol.FieldType = ftSymbol;
  symbol.Instruction = u"SYMBOL 105 \\f \"Liberation Mono\" \\s 12";
  const std::int32_t id = Doc.Refs.Add(&symbol);
  Resize(200, 100);
  // The same letters with the fonts given by records.
  SetPar({"i", Rec(ccFieldStart, id), "i", Rec(ccFieldEnd, id), "i"}, 180, 0);
  SetPar({"i", Rec(cfFont, Mono), "i", Rec(cfFont, Serif), "i"}, 180, 1);
  auto widths = [](const TLine* L) {
    std::vector<std::int32_t> w;
    for (std::int32_t i = 0; i < 3; ++i) w.push_back(L->Positions()[i + 1] - L->Positions()[i]);
    return w;
  };
  const auto field = widths(Line(0, 0));
  EXPECT_EQ(field, widths(Line(0, 1)));
  EXPECT_GT(field[1], field[0]);  // a monospaced i is wider
  EXPECT_EQ(field[2], field[0]);

  Paint(Line(0, 0), 10, 5);
  Paint(Line(0, 1), 10, 45);
  std::int32_t ink = 0, differing = 0;
  for (std::int32_t y = 0; y < 40; ++y)
    for (std::int32_t x = 0; x < 200; ++x) {
      if (Px(x, y + 5) != Px(x, y + 45)) ++differing;
      if ((Px(x, y + 5) & 0xFF) < 0x80) ++ink;
    }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(ink, 0);
  Doc.Refs.Remove(id);
}

}  // namespace
