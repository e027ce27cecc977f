#pragma once
// Documents with a view (but no window), built through the model, laid out
// with the Liberation fonts (or fixed advances) and painted a page at a time
// into an off-screen surface as the document view paints them.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/graphics/ServiceBitmap.h"
#include "core/settings/Options.h"
#include "core/text/Colors.h"
#include "core/text/FontManager.h"
#include "document/layout/Box.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/layout/ViewServices.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Section.h"
#include "document/model/TableGeometry.h"
#include "document/paint/DocPaint.h"
#include "tests/document/layout/PageDocFixture.h"
#include "tests/document/paint/LinePaintFixture.h"

class PagePaintFixture : public ::testing::Test {
 protected:
  std::unique_ptr<TPageDoc> D;
  TServiceBitmap Surface;
  std::int32_t Serif = 0, Sans = 0;
  TViewOptions SavedView;
  std::int32_t SavedSelection = 0;

  void SetUp() override {
    CreateServiceBitmaps();
    Serif = GetFontManager()->FindOrAddFont("Liberation Serif", 0, false);
    Sans = GetFontManager()->FindOrAddFont("Liberation Sans", 0, false);
    SavedView = Options.View;
    // No special symbols, field shading, margin guides, gridlines or spotlight effects unless a test asks.
    Options.View.Flags &= static_cast<std::uint16_t>(~(0x40 | 0x20 | 0x08 | 0x04));
    Options.View.FldShading = 0;
    GetColorManager()->UseScreenColors();
    SavedSelection = GetColorManager()->ActivePalette->Entries[scSelection].Color;
  }
  void TearDown() override {
    D.reset();
    Options.View = SavedView;
    GetColorManager()->ScreenPalette->Entries[scSelection].SetColor(SavedSelection);
    ViewServices() = TViewServices{};
  }

  // A document with a view on pages of Width x Height twips with 720-twip
  // margins (360 to the header and footer), laid out with the program's fonts
  // unless Fixed.
  TPageDoc& Make(std::int32_t Width = 5760, std::int32_t Height = 4320, bool Fixed = false) {
    D = std::make_unique<TPageDoc>(10, false, Fixed);
    SetPage(*D->Section(0), Width, Height);
    return *D;
  }
  static void SetPage(TSection& S, std::int32_t Width, std::int32_t Height) {
    TPageParams& p = S.PageParams;
    p.PageWidth = Width;
    p.PageHeight = Height;
    p.LeftMargin = p.RightMargin = p.TopMargin = p.BottomMargin = 720;
    p.HeaderDistance = p.FooterDistance = 360;
  }
  TDoc& Doc() { return D->doc; }
  TDocLayout& View() { return GetDocLayout(D->doc); }

  // A paragraph of pieces in Liberation Serif.
  std::int32_t Par(std::initializer_list<TPiece> Pieces, TFixtureParOptions O = {}, std::int32_t Story = StoryMain) {
    return D->AddContent(
        [&](TMemory& C) {
          AppendContentRecord(C, cfFont, Serif);
          for (const TPiece& p : Pieces) {
            if (p.Code < 0)
              C.AppendString(p.Text);
            else
              AppendContentRecord(C, static_cast<std::uint8_t>(p.Code), p.Value);
          }
        },
        O, Story);
  }
  // A header or footer of section S in slot Slot holding one paragraph.
  // Its marks enclose the paragraph, its mark included, as a read document's do.
  TField* HeaderFooter(TSection& S, int Slot, std::initializer_list<TPiece> Pieces) {
    auto* field = new TField(FieldKindHeaderFooter);
    const std::int32_t id = Doc().Refs.Add(field);
    const std::int32_t p = D->AddContent(
        [&](TMemory& C) {
          AppendContentRecord(C, ccFieldStart, id);
          AppendContentRecord(C, cfFont, Serif);
          for (const TPiece& piece : Pieces) {
            if (piece.Code < 0)
              C.AppendString(piece.Text);
            else
              AppendContentRecord(C, static_cast<std::uint8_t>(piece.Code), piece.Value);
          }
        },
        {}, StoryHeadersFooters);
    AppendContentRecord(Doc().GetPar(p)->Content, ccFieldEnd, id);
    field->Range = {{p, 0, 0, 0}, {p, Doc().GetPar(p)->GetLength(), 0, 0}};
    Doc().Fields->Add(field);
    S.HeadersFooters[static_cast<size_t>(Slot)] = field;
    return field;
  }
  // The last table row added.
  TTableRow& LastRow() { return *Doc().TableRows->Get<TTableRow>(Doc().TableRows->Count - 1); }
  static void SetBorder(TTableRow& Row, std::int32_t Cell, int Side, std::int32_t Width, std::int32_t Style,
                        std::int32_t Color) {
    TableCellValue(Row, Cell, tcBorders + Side * BorderRecordSize + brWidth) = Width;
    TableCellValue(Row, Cell, tcBorders + Side * BorderRecordSize + brStyle) = Style;
    TableCellValue(Row, Cell, tcBorders + Side * BorderRecordSize + brColor) = Color;
  }
  static void SetAllBorders(TTableRow& Row, std::int32_t Width, std::int32_t Style, std::int32_t Color) {
    for (std::int32_t c = 0; c < GetTableRowCellCount(Row); ++c)
      for (int side = 0; side < 4; ++side) SetBorder(Row, c, side, Width, Style, Color);
  }

  // Paints page Page (0-based) at Zoom into Surface.
  void Render(std::int32_t Page = 0, std::int32_t Zoom = 100) {
    ASSERT_TRUE(RenderPage(D->doc, Page, Zoom, Surface));
  }
  // Paints the current view into Surface (sized to the view).
  void Repaint(const TCompoundFragment* Fragments = nullptr) { PaintDocument(D->doc, Surface.DC, Fragments); }

  std::int32_t Px(std::int32_t X, std::int32_t Y) const { return Surface.GetPixel(X, Y); }
  std::int32_t CountOf(std::int32_t Color, const RECT& R) const {
    std::int32_t n = 0;
    for (std::int32_t y = R.top; y < R.bottom; ++y)
      for (std::int32_t x = R.left; x < R.right; ++x)
        if (Px(x, y) == Color) ++n;
    return n;
  }
  std::vector<std::int32_t> RowsOf(std::int32_t X, std::int32_t Color) const {
    std::vector<std::int32_t> r;
    for (std::int32_t y = 0; y < Surface.Height; ++y)
      if (Px(X, y) == Color) r.push_back(y);
    return r;
  }
  std::vector<std::int32_t> ColumnsOf(std::int32_t Y, std::int32_t Color) const {
    std::vector<std::int32_t> r;
    for (std::int32_t x = 0; x < Surface.Width; ++x)
      if (Px(x, Y) == Color) r.push_back(x);
    return r;
  }
  // Where a box lies on the surface (its pixel bounds moved to the view).
  RECT OnSurface(const TBox& B) {
    std::int32_t x = 0, y = 0;
    B.GetAbsolutePos(0, 0, x, y);
    const TDocLayout& s = View();
    x += s.TextAreaX - Doc().ViewOrigin.X;
    y += s.TextAreaY - Doc().ViewOrigin.Y;
    return RECT{x, y, x + B.PixelBounds.Width(), y + B.PixelBounds.Height()};
  }
  // The band a line paints (its box's text origin plus the line's top), on the surface.
  RECT LineBand(const TLine& L) {
    const RECT b = OnSurface(*L.Box);
    const std::int32_t top = b.top + L.Box->PixelMargins().Top + Doc().TwipsToPixelsX(L.Top);
    return RECT{b.left, top, b.right, top + PaintHeight(&L, Doc())};
  }
  // The first box of the page tree (depth first) for which Match holds.
  template <typename F>
  static TBox* FindBox(TBox* Root, F Match) {
    if (Match(Root)) return Root;
    for (std::int32_t i = 0; i < Root->ChildCount(); ++i)
      if (TBox* b = FindBox(Root->Child(i), Match)) return b;
    return nullptr;
  }
};
