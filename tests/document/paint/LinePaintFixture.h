#pragma once
// A document of one paragraph laid out with the Liberation fonts and painted
// into an off-screen surface. A paragraph is written as pieces: text, or a
// record (formatting, a special character, field marks).
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/graphics/ServiceBitmap.h"
#include "core/settings/Options.h"
#include "core/text/Colors.h"
#include "core/text/FontManager.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/layout/LayoutFonts.h"
#include "document/layout/Line.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/paint/LinePaint.h"

struct TPiece {
  std::string Text;  // appended as text when Code < 0
  std::int32_t Code = -1;
  std::int32_t Value = 0;
  TPiece(const char* T) : Text(T) {}  // NOLINT: pieces read as a list
  TPiece(std::int32_t C, std::int32_t V) : Code(C), Value(V) {}
};

// Shorthands for records.
inline TPiece Rec(std::int32_t Code, std::int32_t Value) { return TPiece(Code, Value); }
inline TPiece Special(std::int32_t Char) { return TPiece(ccSpecialChar, Char); }

class LinePaintFixture : public ::testing::Test {
 protected:
  TDoc Doc{false};
  TFontLayoutMeasurer Measurer;
  TLayoutContext Context;
  TServiceBitmap Surface;
  TPaintPass Pass;
  TLineBox Box;
  std::int32_t Serif = 0, Sans = 0, Mono = 0;
  std::uint16_t SavedViewFlags = 0;
  std::uint8_t SavedKinds = 0, SavedShading = 0;
  std::uint16_t SavedSpellFlags = 0;

  void SetUp() override {
    Doc.InitNewDocument();
    // Paragraphs come from a pool: the first one may carry another document's index.
    RenewParIndices(Doc, 0);
    Serif = GetFontManager()->FindOrAddFont("Liberation Serif", 0, false);
    Sans = GetFontManager()->FindOrAddFont("Liberation Sans", 0, false);
    Mono = GetFontManager()->FindOrAddFont("Liberation Mono", 0, false);
    PrepareLayoutContext(Context, Doc);
    Context.Measurer = &Measurer;
    SavedViewFlags = Options.View.Flags;
    SavedKinds = Options.View.SpecSymbTypesEx;
    SavedShading = Options.View.FldShading;
    SavedSpellFlags = Options.Spellcheck.Flags2;
    Options.View.Flags &= ~0x40;
    Options.View.FldShading = 0;
    Resize(400, 60);
  }
  void TearDown() override {
    Options.View.Flags = SavedViewFlags;
    Options.View.SpecSymbTypesEx = SavedKinds;
    Options.View.FldShading = SavedShading;
    Options.Spellcheck.Flags2 = SavedSpellFlags;
    LinePaintServices() = TLinePaintServices{};
  }
  void Resize(std::int32_t W, std::int32_t H) {
    Surface.Width = W;
    Surface.Height = H;
    Surface.AllocateBits();
    Surface.FillRect(RECT{0, 0, W, H}, 0xFFFFFF);
    Pass.DC = Surface.DC;
    Pass.Bitmap = &Surface;
    Box.PixelWidth = W;
  }
  void ShowSymbols(std::uint8_t Kinds = 0xFF) {
    Options.View.Flags |= 0x40;
    Options.View.SpecSymbTypesEx = Kinds;
  }

  // Replaces paragraph Index (0 or 1) and lays it out at Width pixels.
  TPar* SetPar(std::initializer_list<TPiece> Pieces, std::int32_t Width = 380, std::int32_t Index = 0,
               bool EndMark = true) {
    while (Doc.GetParCount() <= Index) {
      TPar* p = AllocPar(&Doc, &Doc.Refs);
      p->Index = Doc.GetParCount();
      Doc.Pars->Add(p);
      ++Doc.StoryParCounts[StoryMain];
    }
    TPar* par = Doc.GetPar(Index);
    par->Content.Clear();
    AppendContentRecord(par->Content, cfFont, Serif);
    for (const TPiece& p : Pieces) {
      if (p.Code < 0)
        par->Content.AppendString(p.Text);
      else
        AppendContentRecord(par->Content, static_cast<std::uint8_t>(p.Code), p.Value);
    }
    if (EndMark) AppendContentRecord(par->Content, ccSpecialChar, scParagraphMark);
    par->RebuildCharText();
    LayoutDocPar(Context, Doc, *par, Width * 8);
    return par;
  }
  TLine* Line(std::int32_t I = 0, std::int32_t Par = 0) { return Doc.GetPar(Par)->GetLine(I); }
  void Paint(TLine* L, std::int32_t X = 10, std::int32_t Y = 10) { PaintLine(*L, Context, Pass, Box, X, Y); }
  std::int32_t Px(std::int32_t X, std::int32_t Y) const { return Surface.GetPixel(X, Y); }
  // The zoomed x of a character boundary of a line painted at X.
  std::int32_t XOf(TLine* L, std::int32_t I, std::int32_t X = 10) {
    return X + Box.LeftMargin + Doc.ZoomValue(L->GetCharX(Context, I));
  }
  // Rows of column X (from Y0 to Y1) whose pixel is exactly Color.
  std::vector<std::int32_t> RowsOf(std::int32_t X, std::int32_t Color, std::int32_t Y0 = 0, std::int32_t Y1 = -1) const {
    if (Y1 < 0) Y1 = Surface.Height;
    std::vector<std::int32_t> r;
    for (std::int32_t y = Y0; y < Y1; ++y)
      if (Px(X, y) == Color) r.push_back(y);
    return r;
  }
  std::vector<std::int32_t> ColumnsOf(std::int32_t Y, std::int32_t Color, std::int32_t X0, std::int32_t X1) const {
    std::vector<std::int32_t> r;
    for (std::int32_t x = X0; x < X1; ++x)
      if (Px(x, Y) == Color) r.push_back(x);
    return r;
  }
  std::int32_t CountOf(std::int32_t Color, const RECT& R) const {
    std::int32_t n = 0;
    for (std::int32_t y = R.top; y < R.bottom; ++y)
      for (std::int32_t x = R.left; x < R.right; ++x)
        if (Px(x, y) == Color) ++n;
    return n;
  }
  // The painted line's baseline at zoom 100.
  std::int32_t BaselineOf(TLine* L, std::int32_t Y = 10) { return Y + L->SpaceBefore(Context) + L->RawAscent() / 8; }
};
