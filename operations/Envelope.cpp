// Making the envelope section, and counting the envelope pages for printing.
#include "operations/Envelope.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <string>

#include "core/settings/Options.h"
#include "document/history/Dispatcher.h"
#include "document/history/FormatSteps.h"
#include "document/layout/Box.h"
#include "document/layout/Line.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Section.h"
#include "document/model/Styles.h"
#include "files/DocFormats.h"
#include "files/LoadDriver.h"
#include "formats/resources/ResourceData.h"
#include "operations/Formatting.h"
#include "operations/Insertion.h"
#include "operations/PageSettings.h"
#include "operations/SectionOperations.h"
#include "operations/StyleOperations.h"
#include "operations/Typing.h"
#include "platform/nls/CodePages.h"

namespace {

// Both ids serve two purposes: finding the styles in the document and in the template, and
// recognising an envelope page later in holdsEnvelopeStyle, which goes by id and not by style
// name.
constexpr std::int32_t EnvelopeAddressStyle = 36, EnvelopeReturnStyle = 37;

// Loads RTF held in memory into Doc. The size test comes first because the options carry the
// length as a 32-bit integer; empty text returns false with Doc untouched. The options only point
// at Text, so it has to stay alive until the load has ended.
bool loadRtf(TDoc& Doc, const std::string& Text) {
  if (Text.empty() || Text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return false;
  TDocOpeningOptions options;
  options.FromMemory = 1;
  options.Format = dfRtf;
  options.Data = Text.data();
  options.Size = static_cast<std::int32_t>(Text.size());
  const bool loaded = LoadDocument(Doc, options);
  // Runs whether or not the load succeeded.
  CloseDocumentFile(Doc);
  return loaded;
}

// One style alone is not enough: a template with only one of them is treated like one with
// neither.
bool hasEnvelopeStyles(const TDoc& Doc) {
  return Doc.Styles->IndexOfBuiltIn(EnvelopeAddressStyle) >= 0 && Doc.Styles->IndexOfBuiltIn(EnvelopeReturnStyle) >= 0;
}

// The template of the envelope styles: the options' text, else the built-in one
// (whose text the options keep from then on).
std::unique_ptr<TDoc> loadTemplate() {
  // A reference, so the assignment further down changes the options themselves and the next call
  // starts from the new text.
  std::string& text = Options.Internal.Envelopes.AddrFont;
  auto doc = std::make_unique<TDoc>(true);
  if (loadRtf(*doc, text) && hasEnvelopeStyles(*doc)) return doc;
  const void* data = nullptr;
  std::size_t size = 0;
  GetResourceData("ENVADDRFNT", "DOCTEMPLATE", data, size);
  // Without the resource the document is returned as it is, possibly lacking the styles;
  // makeEnvelope tests for them again before it imports anything.
  if (!data) return doc;
  text.assign(static_cast<const char*>(data), size);
  // A fresh document, so that nothing a failed or incomplete first load left behind mixes with the
  // built-in template.
  doc = std::make_unique<TDoc>(true);
  loadRtf(*doc, text);
  return doc;
}

// "A\r\nB\r\n\r\n" becomes "A\r\nB". Text made only of line ends becomes empty, which makes
// makeEnvelope skip the return address.
std::string withoutTrailingBreaks(std::string Text) {
  while (!Text.empty() && (Text.back() == '\r' || Text.back() == '\n')) Text.pop_back();
  return Text;
}

std::int32_t layoutWidth(TDoc& Doc, std::int32_t Par) {
  const TSection* s = Doc.GetPageSection(Par);
  if (!s) return 12240;
  const TPageParams& p = s->PageParams;
  // Margins wider than the page give 0, not a negative width.
  return std::max(0, p.PageWidth - p.LeftMargin - p.RightMargin);
}

// Inserts one address block at the caret in a style of the template; returns
// its height in twips.
std::int32_t insertBlock(TDoc& Doc, const TDoc& Template, const std::string& Text, bool Utf8, std::int32_t BuiltIn,
                         std::int32_t Left, std::int32_t Before) {
  TMemory text;
  std::uint32_t flags = 0;
  if (Utf8) {
    const std::u16string wide = Utf8ToWide(Text);
    // The length is in bytes: two for each UTF-16 unit.
    text.Append(wide.data(), static_cast<std::int32_t>(wide.size() * sizeof(char16_t)));
    flags = ifUnicodeText;
  } else {
    text.AppendString(Text);
  }
  const TTextPos start = Doc.Caret;
  Doc.PushFlag(mfNoInputLanguage);
  const TTextPos end = InsertPlainText(Doc, text, start, flags);
  Doc.PopFlag();
  const std::int32_t first = start.Par;
  // Text that ends with a line end leaves the end position at offset 0 of the following paragraph,
  // which is not part of the block. Starting in paragraph 5, an end at paragraph 7, offset 0 gives
  // last = 6; an end inside paragraph 7 gives 7.
  const std::int32_t last = end.Offset == 0 && end.Par > first ? end.Par - 1 : end.Par;
  TFragment pars;
  pars.StartPos = TTextPos{first, 0, 0, 0};
  pars.EndPos = TTextPos{last, Doc.GetPar(last)->GetLength(), 0, 0};
  const std::int32_t style = Doc.Styles->IndexOfBuiltIn(BuiltIn);
  if (style >= 0) {
    ApplyStyle(Doc, nullptr, &pars, style, 0, nullptr, nullptr);
    // The template's style is also resolved to a full character format and applied to the text
    // directly, with gaps filled from DefaultCharFormat.
    if (const TStyle* source = Template.Styles->GetStyle(Template.Styles->IndexOfBuiltIn(BuiltIn))) {
      TCharFormat format = UnsetCharFormat;
      ResolveStyleFormat(*source, &format, nullptr, rsfUnsetBase);
      FillUnsetCharFormat(format, DefaultCharFormat);
      TFragment block;
      block.StartPos = start;
      block.EndPos = end;
      // Empty text inserts nothing, and there is then no range to format.
      if (end.Par != start.Par || end.Offset != start.Offset) ApplyCharFormat(Doc, nullptr, &block, format, 1);
    }
  }
  if (Left != 0) {
    TParFormat change = UnsetParFormat;
    // Every other field stays unset, so only the indent changes.
    change.LeftIndent = Left;
    ApplyParFormat(Doc, nullptr, &pars, change);
  }
  if (Before != 0) {
    TParFormat change = UnsetParFormat;
    change.SpaceBefore = Before;
    // Only the first paragraph takes the space; given to all of them, it would spread the address
    // lines apart.
    TFragment firstPar;
    firstPar.StartPos = firstPar.EndPos = TTextPos{first, 0, 0, 0};
    ApplyParFormat(Doc, nullptr, &firstPar, change);
  }
  // The block's height: its first line's height for every line.
  std::int32_t lines = 0, lineHeight = 0;
  const std::int32_t width = layoutWidth(Doc, first);
  for (std::int32_t p = first; p <= last; ++p) {
    TPar* par = Doc.GetPar(p);
    // Lines are built here at once because the caller needs the height before it can place the
    // next block.
    par->RebuildLines(true, width);
    if (p == first && par->GetLineCount() > 0) lineHeight = Doc.LayoutPixelsToTwips(par->GetLine(0)->Height);
    lines += par->GetLineCount();
  }
  // The next block is inserted at the caret, so it has to stand at this one's end.
  Doc.Caret = end;
  // Three lines of 240 twips with 500 before them give 1220.
  return lineHeight * lines + Before;
}

void makeEnvelope(TDoc& Doc, const std::string& Address, const std::string& Return, bool KeepSection, bool Utf8) {
  const TEnvelopeOptions& env = Options.Internal.Envelopes;
  // The bounds must be current before the caret's paragraph is compared with the section's first
  // one.
  Doc.UpdateSectionBounds();
  const TSection* section = Doc.GetSectionOfPar(Doc.Caret.Par);
  const bool firstOfSection = section && section->FirstPar == Doc.Caret.Par;
  // The length counts the paragraph's end, so 1 still means empty.
  const bool empty = Doc.GetPar(Doc.Caret.Par)->GetLength() <= 1;
  // 1. A section of its own, with empty headers and footers.
  if (!firstOfSection || !empty || (!KeepSection && Doc.Sections->Count == 1)) {
    const TTextPos caret = Doc.Caret;
    TMemory sectionBreak;
    // The same three-byte record that insertSectionBreak in Editing.cpp builds; the last byte is
    // the break kind.
    const std::uint8_t bytes[] = {12, 0, 1};
    sectionBreak.Append(bytes, 3);
    Doc.PushFlag(mfNoInputLanguage);
    Doc.PushFlag(mfMoveBookmarkStarts);
    InputText(Doc, sectionBreak, 0);
    Doc.PopFlags(2);
    // At the start of its section the envelope goes before the break (what
    // followed becomes the next section); after text (the end of a
    // document, a previous envelope) it goes after the break.
    const TTextPos afterBreak = Doc.Caret;
    const bool before = firstOfSection && caret.Offset == 0;
    std::array<TField*, HeaderFooterCount> links{};
    // Empty headers and footers one point high, so that they take no room on the envelope.
    for (auto& link : links) {
      link = InsertHeaderFooterPiece(Doc, 2);
      TFragment range = link->Range;
      ApplyParFormat(Doc, nullptr, &range, DefaultParFormat);
    }
    Doc.Caret = before ? caret : afterBreak;
    Doc.SetFlag(mfCaretOwnFormat, false);
    // The break has changed the sections, so the bounds are renewed before the envelope's section
    // is looked up by paragraph.
    Doc.UpdateSectionBounds();
    SetSectionHeaders(Doc, Doc.GetSectionOfPar(Doc.Caret.Par), links);
  }
  TFragment here;
  here.StartPos = here.EndPos = TTextPos{Doc.Caret.Par, 0, 0, 0};
  // 2. The envelope's page, without margins.
  TPageParams page;
  InitPageParams(page);
  page.PageWidth = env.Width;
  page.PageHeight = env.Height;
  page.Landscape = 1;
  // With no margins, indents and spacing count from the page edges, which is how the address
  // positions below are computed.
  page.LeftMargin = page.RightMargin = page.TopMargin = page.BottomMargin = 0;
  page.HeaderDistance = page.FooterDistance = 0;
  ApplyPageParams(Doc, page, here);
  // 3.
  FormatSections(Doc, here, DefaultSectFormat);
  // 4. The envelope styles.
  const std::unique_ptr<TDoc> loaded = loadTemplate();
  const TDoc& templateDoc = *loaded;
  if (hasEnvelopeStyles(templateDoc)) {
    // The import works on a copy of the style list, which FormatDocumentStyles then receives as
    // the new list. This has to precede insertBlock, which looks the styles up in the document.
    auto* styles = new TStyleList(&Doc);
    styles->Refs = &Doc.Refs;
    styles->Assign(*Doc.Styles);
    TImportStylesInfo import;
    import.Mode = 1;
    import.Source = templateDoc.Styles;
    import.ToImport.AddInt(templateDoc.Styles->IndexOfBuiltIn(EnvelopeAddressStyle));
    import.ToImport.AddInt(templateDoc.Styles->IndexOfBuiltIn(EnvelopeReturnStyle));
    styles->ImportStyles(import, false);
    auto* info = new TFormatStyleListInfo();
    info->NewStyles = styles;
    FormatDocumentStyles(Doc, nullptr, nullptr, info);
  }
  // 64-bit, so that the products below cannot overflow before the division. Positions are
  // ten-thousandths of the page size: 500 on a width of 13680 gives 684.
  const std::int64_t width = env.Width, height = env.Height;
  // 5. The return address, ending with one line end.
  std::int32_t returnHeight = 0;
  const std::string returnText = withoutTrailingBreaks(Return);
  if (!returnText.empty())
    returnHeight = insertBlock(Doc, templateDoc, returnText + "\r\n", Utf8, EnvelopeReturnStyle,
                               static_cast<std::int32_t>(width * env.RA_Left / 10000),
                               static_cast<std::int32_t>(height * env.RA_Top / 10000));
  // 6. The delivery address below it.
  const std::int32_t top = static_cast<std::int32_t>(height * env.DA_Top / 10000);
  // The delivery address follows the return block, so that block's height, its own space before
  // included, is taken off. With a height of 5940 and DA_Top 4000, top is 2376; a return block of
  // 1200 leaves 1176. A return block taller than top leaves 0, and the address follows directly.
  insertBlock(Doc, templateDoc, withoutTrailingBreaks(Address), Utf8, EnvelopeAddressStyle,
              static_cast<std::int32_t>(width * env.DA_Left / 10000), std::max(0, top - returnHeight));
  // 7.
  Doc.SetFlag(mfKeepCurrentCharFormat, false);
  TPostActions& pa = Doc.GetPostActions();
  pa.CaretPos = Doc.Caret;
  // An empty selection at the caret, behind the delivery address.
  pa.Selection->SetFragment(Doc.Caret.Par, Doc.Caret.Offset, Doc.Caret.Par, Doc.Caret.Offset);
}

// Null texts count as empty. The fourth argument is optional, so its pointer is tested before the
// byte is read.
void envelopeWorker(TDoc& Doc, TOperationArgs& Args) {
  const auto* address = static_cast<const std::string*>(Args.Arg(0));
  const auto* ret = static_cast<const std::string*>(Args.Arg(1));
  makeEnvelope(Doc, address ? *address : std::string(), ret ? *ret : std::string(), Args.Byte(2) != 0,
               Args.Arg(3) && Args.Byte(3) != 0);
}

// Searches the box's own lines, then its child boxes recursively, and stops at the first hit.
bool holdsEnvelopeStyle(const TDoc& Doc, const TBox& Box) {
  for (std::int32_t i = 0; i < Box.LineCount(); ++i) {
    const TLine* line = Box.Line(i);
    if (!line || !line->Par) continue;
    const TStyle* style = Doc.Styles->GetStyle(line->Par->ParFormat().StyleIndex);
    if (style && (style->BuiltInId == EnvelopeAddressStyle || style->BuiltInId == EnvelopeReturnStyle)) return true;
  }
  for (std::int32_t i = 0; i < Box.ChildCount(); ++i)
    if (holdsEnvelopeStyle(Doc, *Box.Child(i))) return true;
  return false;
}

}  // namespace

std::int32_t CountEnvelopePages(TDoc& Doc) {
  std::int32_t count = 0;
  if (!Doc.Pages) return 0;
  // The run has to be unbroken: of pages 0 to 4, with envelopes on 1, 3 and 4, the result is 2,
  // because page 2 ends the count.
  for (std::int32_t i = Doc.Pages->Count - 1; i >= 1; --i) {
    const TBox* page = Doc.Pages->Get<TBox>(i);
    if (!page || !holdsEnvelopeStyle(Doc, *page)) break;
    ++count;
  }
  return count;
}

bool PageHoldsEnvelope(TDoc& Doc, std::int32_t Page) {
  if (!Doc.Pages || Page < 0 || Page >= Doc.Pages->Count) return false;
  const TBox* box = Doc.Pages->Get<TBox>(Page);
  return box && holdsEnvelopeStyle(Doc, *box);
}

void RegisterEnvelopeWorker() { SetOperationWorker(okEnvelope, envelopeWorker); }
