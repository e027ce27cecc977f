// The RTF reader's destinations that carry content and document properties:
// fields, bookmarks, index entries, pictures and objects, notes, headers and
// footers, shape text, note separators, the document information and the
// Unicode pairs.
#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <strings.h>

#include "core/Exceptions.h"
#include "core/graphics/Picture.h"
#include "core/text/FontManager.h"
#include "core/utils/DateTime.h"
#include "core/utils/Locale.h"
#include "document/model/Doc.h"
#include "document/model/ContentCursor.h"
#include "document/model/DocObjects.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableRow.h"
#include "files/LoadDriver.h"
#include "files/rtf/RtfPictureConversions.h"
#include "files/rtf/RtfReaderState.h"
#include "codecs/images/PictureClasses.h"
#include "codecs/images/Png.h"
#include "platform/nls/CodePages.h"

namespace {

// The pixel size of a picture's data through the picture-format registry.
bool naturalPixelSize(std::uint8_t kind, bool fromWmf, const std::vector<std::uint8_t>& data, std::int32_t& width,
                      std::int32_t& height) {
  // Metafiles of both sorts share one image kind, so fromWmf decides between their two extensions.
  const char* ext = kind == ikPng ? "png" : kind == ikJpeg ? "jpeg" : fromWmf ? "wmf" : "emf";
  const TGraphicClass cls = FileFormats().ClassForExtension(ext);
  if (!cls) return false;
  std::unique_ptr<TGraphic> graphic = cls->Create();
  std::istringstream stream(std::string(reinterpret_cast<const char*>(data.data()), data.size()));
  graphic->LoadFromStream(stream);
  width = graphic->GetWidth();
  height = graphic->GetHeight();
  // A size of zero counts as a failure, so ReadPicture does not derive an empty picture size from
  // it.
  return width > 0 && height > 0;
}

// The array holds year, month, day, hour, minute and second. February is listed with 29 days and
// the leap year is tested apart: 29 February 2000 passes because 2000 divides by 400, while 29
// February 1900 is refused.
bool validDate(const std::array<std::int32_t, 6>& d) {
  static constexpr int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d[0] < 1 || d[0] > 9999 || d[1] < 1 || d[1] > 12 || d[2] < 1) return false;
  const bool leap = (d[0] % 4 == 0 && d[0] % 100 != 0) || d[0] % 400 == 0;
  if (d[2] > days[d[1] - 1] || (d[1] == 2 && d[2] == 29 && !leap)) return false;
  return d[3] >= 0 && d[3] < 24 && d[4] >= 0 && d[4] < 60 && d[5] >= 0 && d[5] < 60;
}

// Removes the last record of a code and value from a paragraph's stream.
bool removeRecord(TPar* par, std::uint8_t code, std::int32_t value) {
  // The cursor starts at the end and walks backwards, so the first match is the last such record.
  TContentCursor k(par->Content, par->Content.Size);
  while (k.Prev()) {
    if (k.AtRecord() && k.Code() == code && k.Value() == value) {
      RemoveContentRecord(par->Content, k.Pos());
      return true;
    }
  }
  return false;
}

// Builds a paragraph with no text of its own for a story (a note or header body).
TPar* newStoryPar(TDoc& doc) {
  TPar* par = AllocPar(&doc, &doc.Refs);
  // The default format has to be set before the widow control, which it would otherwise overwrite.
  par->SetParFormat(DefaultParFormat);
  par->EditParFormat().WidowControl = doc.WidowControl;
  return par;
}

}  // namespace

// ---- fields -----------------------------------------------------------------------------------

void TRtfReader::ReadField() {
  // A field inside another field's instruction, or where no text is kept, is passed over whole.
  // Otherwise the group is parsed with CurField cleared, ReadFieldInstruction sets CurField when
  // it meets the instruction, and the steps after the parse supply a missing result and close the
  // field.
  if (KeepsNoText() || (Flags & rfInstruction)) {
    Tokens.SkipGroup();
    return;
  }
  // 1.
  TField* outer = CurField;
  const std::uint16_t outerToc = Flags & rfTocResult;
  // Paragraph count and text length are noted before the group is read; if both are the same
  // afterwards, the field had no result.
  const std::int32_t parCount = doc.Pars->Count;
  const std::int32_t textLength = c.CurrentPar->GetLength();
  CurField = nullptr;
  // 2.
  SaveRtfState();
  ParseGroupContents(true);
  TField* field = CurField;
  if (field && c.OpenFields.ContainsItem(field)) {
    // 3. An empty result.
    bool removed = false;
    TPar* par = c.CurrentPar;
    const std::int32_t id = doc.Refs.IdOf(field);
    // The start record and the list entries go before the field itself is deleted. The flag then
    // keeps the end-mark step away from the pointer, which is no longer valid.
    auto removeField = [&] {
      removeRecord(par, ccFieldStart, id);
      c.OpenFields.RemoveItem(field);
      doc.Fields->RemoveItem(field);
      doc.Refs.Remove(id);
      delete field;
      removed = true;
    };
    if (doc.Pars->Count == parCount && par->GetLength() == textLength) {
      switch (field->FieldType) {
        case FieldTypeIndexEntry: break;
        case ftSymbol: {
          std::u16string fontName;
          // Codes below 32 become a space, so no control character gets into the text.
          const std::int32_t code = std::max(32, ParseSymbolInstruction(field->Instruction, fontName));
          std::int32_t font = CharFmt.Font;
          if (!fontName.empty()) {
            const std::int32_t f =
                GetFontManager()->FindOrAddFont(WideToAnsi(fontName, 1252), TFontManager::DefaultCharset(), true);
            if (f >= 0) font = f;
          }
          // The symbol's font applies to this one character; the second font record after it
          // switches back to the font of the current format.
          AppendRecord(cfFont, font);
          if (code < 256) {
            par->Content.AppendByte(static_cast<std::uint8_t>(code));
            par->EditCharText().AppendByte(static_cast<std::uint8_t>(code));
          } else {
            // A code above 255 does not fit a byte. It goes into the content as a record, and the
            // character text gets one ctWideChar byte in its place, so both still describe one
            // character.
            AppendRecord(ccWideChar, code & 0xFFFF);
            par->EditCharText().AppendByte(ctWideChar);
          }
          AppendRecord(cfFont, CharFmt.Font);
          break;
        }
        case ftIncludePicture: {
          // A linked picture that was never fetched: a one-pixel placeholder.
          EnsurePictureCodecs();
          auto picture = std::make_unique<TDocPicture>(&doc);
          TRaster pixel;
          pixel.Reset(1, 1, 24, 16);
          pixel.Row(0)[0] = pixel.Row(0)[1] = pixel.Row(0)[2] = 255;
          const std::string png = WritePng(pixel);
          picture->Image->ImageKind = ikPng;
          picture->Image->StoreData({}, reinterpret_cast<const std::uint8_t*>(png.data()), png.size());
          // Sizes are in twips, so the placeholder takes up one inch each way.
          picture->Params->Width = picture->Params->Height = 1440;
          TDocObject* p = picture.release();
          AppendRecord(ccPicture, AttachObject(doc, p));
          par->EditCharText().AppendByte(ctPicture);
          break;
        }
        case ftPrivate: removeField(); break;
        case ftHyperlink: {
          // A hyperlink around a picture written before it.
          bool adopted = false;
          std::int32_t startPos = -1;
          // Walks back from the end over records alone, since any text stops it. It first finds
          // this field's own start mark and then looks before it for a picture. The end of another
          // hyperlink stops the search, because that picture already has its link; ends of other
          // fields are passed over.
          for (TContentCursor k(par->Content, par->Content.Size); k.Prev();) {
            if (!k.AtRecord()) break;
            if (startPos < 0) {
              if (k.Code() == ccFieldStart && k.Value() == id) startPos = k.Pos();
              continue;
            }
            if (k.Code() == ccFieldEnd) {
              const auto* other = doc.Refs.GetAs<TField>(k.Value());
              if (other && other->FieldType == ftHyperlink) break;
              continue;
            }
            if (k.Code() == ccPicture) {
              const std::int32_t picture = k.Value();
              RemoveContentRecord(par->Content, k.Pos());
              // Taking out the picture's record pulls the start mark towards the beginning, so the
              // old startPos now lies behind the mark and the picture lands inside the link. This
              // counts on both records taking up the same room.
              InsertContentRecord(par->Content, startPos, ccPicture, picture);
              adopted = true;
              break;
            }
            if (k.IsCharRecord()) break;
          }
          // A hyperlink with neither a result nor a picture to surround would have nothing to
          // show, so it is dropped.
          if (!adopted) removeField();
          break;
        }
        default:
          // Other fields get a question mark as their result, so that they cover one character.
          par->Content.AppendByte('?');
          par->EditCharText().AppendByte('?');
          break;
      }
    }
    // 4. The end mark.
    if (!removed) {
      c.OpenFields.RemoveItem(field);
      std::int32_t index = doc.Pars->Count - 1;
      // When the result ended with a paragraph end, the current paragraph is still empty and the
      // end mark belongs to the one before: with five paragraphs the index goes from 4 to 3. Index
      // entries are left out of this and close in the current paragraph.
      if (c.CurrentPar->GetLength() == 0 && doc.Pars->Count > 1 && field->FieldType != FieldTypeIndexEntry) --index;
      TPar* target = index == doc.Pars->Count - 1 ? c.CurrentPar : doc.GetPar(index);
      AppendContentRecord(target->Content, ccFieldEnd, doc.Refs.IdOf(field));
      MakeTextPos(index, target->GetLength(), field->Range.EndPos);
    }
  }
  // 5.
  Flags = static_cast<std::uint16_t>((Flags & ~rfTocResult) | outerToc);
  CurField = outer;
}

// Reads the instruction as plain text and starts the field from it. While the text is read,
// rfInstruction is set, which makes ReadField and ReadIndexEntry skip their groups. The new field
// is left in CurField for ReadField to finish.
void TRtfReader::ReadFieldInstruction() {
  const std::uint16_t before = Flags & rfInstruction;
  Flags |= rfInstruction;
  std::u16string text;
  SaveRtfState();
  ReadWholeGroupText(nullptr, &text);
  RestoreRtfState();
  // The flag is cleared only if this call set it, so an enclosing instruction stays marked.
  if (!before) Flags &= static_cast<std::uint16_t>(~rfInstruction);
  if (KeepsNoText()) return;
  TField* field = StartImportedField(c, text, 255, (Flags & rfHeaderFooter) != 0);
  if (!field) return;
  CurField = field;
  if (field->FieldType == ftToc) Flags |= rfTocResult;
}

// Builds a finished PAGE field in one go: start, a question mark as its result, and the end. As no
// closing group will follow for it, the field is taken off the open list here.
void TRtfReader::AppendPageNumberField() {
  if (KeepsNoText() || (Flags & rfInstruction)) return;
  TField* field = AddImportedField(c, u"PAGE", ftPage, (Flags & rfHeaderFooter) != 0);
  if (!field) return;
  c.CurrentPar->Content.AppendByte('?');
  c.CurrentPar->EditCharText().AppendByte('?');
  c.OpenFields.RemoveItem(field);
  AppendContentRecord(c.CurrentPar->Content, ccFieldEnd, doc.Refs.IdOf(field));
  MakeTextPos(doc.Pars->Count - 1, c.CurrentPar->GetLength(), field->Range.EndPos);
}

// ---- bookmarks --------------------------------------------------------------------------------

void TRtfReader::ReadBookmarkStart() {
  std::u16string name;
  // The name is read before the tests so that the group is consumed even when the bookmark is
  // dropped. A name already seen is dropped too, so the first of two equal bookmarks counts.
  ReadWholeGroupText(nullptr, &name);
  // (Nothing of a list table reaches the text.)
  if ((Flags & rfHeaderFooter) || c.CurrentPar == Scratch || Bookmarks.count(name)) return;
  auto* field = new TField(FieldKindBookmark);
  field->Instruction = name;
  doc.Fields->Add(field);
  // The bookmark stays in the open list until ReadBookmarkEnd finds it there by its name.
  c.OpenFields.Add(field);
  MakeTextPos(doc.Pars->Count - 1, c.CurrentPar->GetLength(), field->Range.StartPos);
  AppendRecord(ccFieldStart, doc.Refs.Add(field));
  std::string utf8;
  WideToUtf8(name, utf8);
  doc.BookmarkNames.Add(utf8);
  Bookmarks.insert(name);
}

// Looks through the open fields from the newest to the oldest and closes the first bookmark of
// that name. An end without a matching start changes nothing.
void TRtfReader::ReadBookmarkEnd() {
  std::string name8;
  ReadWholeGroupText(&name8, nullptr);
  if (Flags & rfSkipText) return;
  const std::u16string name = AnsiToWide(name8, CurrentCodePage());
  for (std::int32_t i = c.OpenFields.Count - 1; i >= 0; --i) {
    auto* field = c.OpenFields.Get<TField>(i);
    if (field->Kind != FieldKindBookmark || field->Instruction != name) continue;
    std::int32_t index = doc.Pars->Count - 1;
    // An end at the beginning of an empty paragraph goes to the paragraph before, unless the
    // bookmark itself starts in the empty one; its end would then come before its start.
    if (c.CurrentPar->GetLength() == 0 && !StartsWithFieldStart(c, field) && doc.Pars->Count > 1) --index;
    TPar* target = index == doc.Pars->Count - 1 ? c.CurrentPar : doc.GetPar(index);
    AppendContentRecord(target->Content, ccFieldEnd, doc.Refs.IdOf(field));
    MakeTextPos(index, target->GetLength(), field->Range.EndPos);
    c.OpenFields.DeleteAt(i);
    return;
  }
}

// ---- index entries ----------------------------------------------------------------------------

void TRtfReader::ReadIndexEntry() {
  // The entry's text goes into a field instruction and not into the paragraph, so the group is
  // read by a collector of its own.
  if (KeepsNoText() || (Flags & (rfInstruction | rfHeaderFooter))) {
    Tokens.SkipGroup();
    return;
  }
  std::u16string text, bookmark, textArg;
  bool hasBookmark = false, hasTextArg = false, bold = false, italic = false;
  // Collects the text of the group the read position is in, up to its closing brace (consumed).
  // Bytes wait for the next character of another kind, word or group: the two
  // bytes of a double-byte character may come in two runs.
  auto collect = [&](auto& self, std::u16string& into) -> void {
    std::string bytes;
    auto flush = [&] {
      if (bytes.empty()) return;
      std::u16string w;
      AnsiToWideCP(bytes, CurrentCodePage(), w);
      while (!w.empty() && w.back() == 0) w.pop_back();
      into += w;
      bytes.clear();
    };
    for (;;) {
      const TRtfToken t = Tokens.Next();
      // Waiting bytes are converted before any other token is handled; a Unicode character or a
      // nested group would otherwise be added ahead of the text that came before it.
      if (t.Kind != TRtfTokenKind::Text && t.Kind != TRtfTokenKind::HexBytes) flush();
      switch (t.Kind) {
        case TRtfTokenKind::End:
        case TRtfTokenKind::GroupEnd: return;
        case TRtfTokenKind::GroupStart: {
          if (t.Star) {
            Tokens.SkipGroup();
            continue;
          }
          const TRtfToken& first = Tokens.Peek();
          // These two groups hold arguments of the entry, so their text is kept apart from the
          // entry's text.
          if (first.IsWord(rw_rxe) || first.IsWord(rw_txe)) {
            const std::int32_t id = Tokens.Next().WordId;
            std::u16string arg;
            ReadWholeGroupText(nullptr, &arg);
            (id == rw_rxe ? bookmark : textArg) = arg;
            (id == rw_rxe ? hasBookmark : hasTextArg) = true;
            continue;
          }
          if (first.Kind == TRtfTokenKind::Word && first.WordId >= 0 && IsRtfDestinationWord(first.WordId)) {
            Tokens.SkipGroup();
            continue;
          }
          // A plain group, such as one for formatting, adds its text to the same string.
          self(self, into);
          continue;
        }
        case TRtfTokenKind::Word:
          if (t.WordId == rw_bxe) {
            bold = true;
          } else if (t.WordId == rw_ixe) {
            italic = true;
          } else if (t.WordId == rw_u) {
            // The parameter is a signed 16-bit number in the file: -4064 becomes 61472 through the
            // cast. The fallback characters after it are skipped, or the character would appear
            // twice.
            into += static_cast<char16_t>(static_cast<std::uint16_t>(t.Param()));
            Tokens.SkipFallback(Uc);
          }
          continue;
        case TRtfTokenKind::HexBytes:
          bytes.append(reinterpret_cast<const char*>(t.Bytes), static_cast<std::size_t>(t.Count));
          continue;
        case TRtfTokenKind::Symbol:
          if (t.Symbol == ':' || t.Symbol == '\\' || t.Symbol == '{' || t.Symbol == '}')
            into += static_cast<char16_t>(t.Symbol);
          continue;
        case TRtfTokenKind::Text:
          if (t.Bytes[0] < 32) continue;  // a tab
          bytes.append(reinterpret_cast<const char*>(t.Bytes), static_cast<std::size_t>(t.Count));
          continue;
      }
    }
  };
  collect(collect, text);
  if (text.empty()) return;
  // The instruction is put together as a field code would be typed: the text Cats with the bold
  // word gives XE "Cats" \b. Each argument is escaped first, so that quotes or backslashes in it
  // do not end it early.
  std::u16string instruction = u"XE \"", escaped;
  EscapeFieldArgument(text, escaped);
  instruction += escaped + u"\"";
  if (hasBookmark) {
    EscapeFieldArgument(bookmark, escaped);
    instruction += u" \\r \"" + escaped + u"\"";
  }
  if (hasTextArg) {
    EscapeFieldArgument(textArg, escaped);
    instruction += u" \\t \"" + escaped + u"\"";
  }
  if (bold) instruction += u" \\b";
  if (italic) instruction += u" \\i";
  auto* field = new TField(FieldKindCode);
  field->FieldType = FieldTypeIndexEntry;
  field->Instruction = instruction;
  doc.Fields->Add(field);
  MakeTextPos(doc.Pars->Count - 1, c.CurrentPar->GetLength(), field->Range.StartPos);
  // An index entry covers no text, so its end equals its start and its two records are written one
  // after the other. It never enters the open list.
  field->Range.EndPos = field->Range.StartPos;
  const std::int32_t id = doc.Refs.Add(field);
  AppendRecord(ccFieldStart, id);
  AppendRecord(ccFieldEnd, id);
}

// ---- pictures and objects ---------------------------------------------------------------------

void TRtfReader::ReadPicture() {
  EnsurePictureCodecs();
  std::unique_ptr<TDocObject> owned;
  TDocObject* picture = CurObject;
  // Inside an object the picture data fills that object's image; elsewhere a new picture is made
  // and held by the smart pointer until StorePicture takes it. A picture that is not kept is freed
  // with the pointer.
  if (!picture) {
    owned = std::make_unique<TDocPicture>(&doc);
    picture = owned.get();
  }
  TDocObject* outer = CurPicture;
  CurPicture = picture;
  std::int32_t kind = -1;
  bool fromWmf = false;
  std::int32_t mapMode = 8;
  Hex.clear();
  Jpeg.clear();
  // Cleared so that a value of ikJpeg after the nested group can only come from ReadJpegData.
  PicKind = -1;
  TDocObjFormatParams& params = *picture->Params;
  for (;;) {
    const TRtfToken& next = Tokens.Peek();
    // The end of input is only peeked at and stays in place for the callers.
    if (next.Kind == TRtfTokenKind::End) break;
    const TRtfToken t = Tokens.Next();
    if (t.Kind == TRtfTokenKind::GroupEnd) break;
    if (t.Kind == TRtfTokenKind::Word) {
      switch (t.WordId) {
        case rw_emfblip: kind = ikMetafile; fromWmf = false; break;
        case rw_wmetafile:
          kind = ikMetafile;
          fromWmf = true;
          mapMode = t.Param();
          break;
        case rw_pngblip: kind = ikPng; break;
        case rw_jpegblip: kind = ikJpeg; break;
        case rw_picw: picture->Image->SourceWidth = t.Param(); break;
        case rw_pich: picture->Image->SourceHeight = t.Param(); break;
        case rw_picwgoal: params.Width = t.Param(); break;
        case rw_pichgoal: params.Height = t.Param(); break;
        // Scales are held between 1 and 1000, so 0 becomes 1 and 5000 becomes 1000.
        case rw_picscalex: params.ScaleX = std::clamp(t.Param(), 1, 1000); break;
        case rw_picscaley: params.ScaleY = std::clamp(t.Param(), 1, 1000); break;
        case rw_zoomtofitpage: params.ZoomToFitPage = 1; break;
        default: break;
      }
      continue;
    }
    if (t.Kind == TRtfTokenKind::GroupStart) {
      const TRtfToken& first = Tokens.Peek();
      if (t.Star && first.IsWord(rw_jpegdata)) {
        Tokens.Next();
        ReadJpegData();
        if (PicKind == ikJpeg) kind = ikJpeg;
      } else if (t.Star && first.IsWord(rw_picprop)) {
        Tokens.Next();
        ReadPictureProperties();
      } else {
        Tokens.SkipGroup();
      }
      continue;
    }
    if (t.Kind == TRtfTokenKind::Text) {
      // The data starts at the first hexadecimal digit.
      std::int32_t i = 0;
      while (i < t.Count && !isHexDigit(t.Bytes[i])) ++i;
      if (i < t.Count) {
        // Of a text token of 32 bytes that begins with two spaces, the last 30 are put back for
        // ReadHexData. The loop ends after the data, so picture words behind it are not looked at.
        Tokens.UnreadText(t, t.Count - i);
        ReadHexData(Hex);
        break;
      }
    }
  }
  CurPicture = outer;

  TDocObjectImage& image = *picture->Image;
  bool keep = false;
  // A horizontal rule draws its own image from its parameters and needs no picture data; the
  // property group read above may have made it one.
  if (picture->IsHorizontalRule()) {
    // 3.
    SetHorizontalLineDefaults(params);
    try {
      picture->MakeRuleImage();
      keep = true;
    } catch (const std::exception&) {
      keep = false;
    }
  } else if (kind >= 0 && (!Hex.empty() || !Jpeg.empty())) {
    // 4.
    try {
      // For a JPEG the bytes of the separate JPEG group are preferred, and the ordinary
      // hexadecimal data is the second choice.
      const std::vector<std::uint8_t>& data = kind == ikJpeg && !Jpeg.empty() ? Jpeg : Hex;
      image.ImageKind = static_cast<std::uint8_t>(kind);
      image.FromWmf = fromWmf ? 1 : 0;
      image.MapMode = mapMode;
      image.StoreData({}, data.data(), data.size());
      // Without a usable target size the picture's natural pixel size is used. The scales go back
      // to 100 then, as they were meant for a size that was not given. Data that cannot be
      // measured throws and the picture is dropped.
      if (params.Width <= 0 || params.Height <= 0) {
        std::int32_t w = 0, h = 0;
        if (!naturalPixelSize(image.ImageKind, fromWmf, data, w, h)) throw EFormatError("bad picture");
        params.ScaleX = params.ScaleY = 100;
        params.Width = doc.Pixels96ToTwips(w);
        params.Height = doc.Pixels96ToTwips(h);
      }
      keep = true;
    } catch (const EAbort&) {
      keep = false;
    } catch (const std::exception&) {
      keep = false;
    }
  }
  Hex.clear();
  // clear() alone keeps the buffer allocated, so the memory of a large picture is given back here.
  Hex.shrink_to_fit();
  Jpeg.clear();
  Jpeg.shrink_to_fit();
  if (picture == CurObject) return;  // the object's image; the object decides
  if (!keep || (Flags & rfSkipText)) return;
  StorePicture(owned.release(), false);
}

// Takes over Object and attaches it to the document. A picture for a list is only added to
// PictureBullets and does not show up in the text. Others get a record in the content and one byte
// in the character text, which have to be written together.
void TRtfReader::StorePicture(TDocObject* Object, bool IsObject) {
  const std::int32_t id = AttachObject(doc, Object);
  if (!IsObject && (Flags & rfListPicture)) {
    PictureBullets.push_back(Object);
    return;
  }
  AppendRecord(IsObject ? ccObject : ccPicture, id);
  c.CurrentPar->EditCharText().AppendByte(IsObject ? ctObject : ctPicture);
}

// Fills the Jpeg buffer for ReadPicture and reports it through PicKind. Without a current picture
// nobody would use the data, so the group is skipped.
void TRtfReader::ReadJpegData() {
  if (!CurPicture) {
    Tokens.SkipGroup();
    return;
  }
  Jpeg.clear();
  ReadHexData(Jpeg);
  PicKind = ikJpeg;
}

// Reads name and value pairs: rw_sn gives the name and a following rw_sv sets the property of that
// name. Groups other than these and rw_sp are skipped whole.
void TRtfReader::ReadPictureProperties() {
  if (!CurPicture) {
    Tokens.SkipGroup();
    return;
  }
  TDocObjFormatParams& params = *CurPicture->Params;
  std::int32_t nesting = 0;
  std::string name;
  for (;;) {
    const TRtfToken t = Tokens.Next();
    if (t.Kind == TRtfTokenKind::End) return;
    if (t.Kind == TRtfTokenKind::GroupEnd) {
      // The group's own closing brace is met at nesting 0; braces met deeper only close a property
      // group.
      if (nesting-- == 0) return;
      continue;
    }
    if (t.Kind != TRtfTokenKind::GroupStart) continue;
    const TRtfToken& first = Tokens.Peek();
    if (first.IsWord(rw_sp) && nesting < MaxRtfDepth) {
      Tokens.Next();
      ++nesting;
      // The name is cleared for each property, so a value without a name is not applied to the
      // property before it.
      name.clear();
      continue;
    }
    if ((first.IsWord(rw_sn) || first.IsWord(rw_sv)) && nesting > 0) {
      const std::int32_t id = Tokens.Next().WordId;
      std::string text;
      ReadWholeGroupText(&text, nullptr);
      if (id == rw_sn) {
        name = text;
      } else if (!name.empty()) {
        const std::int32_t prop = LookupRtfShapeProp(name.c_str(), static_cast<std::int32_t>(name.size()));
        if (prop >= 0) {
          char* end = nullptr;
          const long long v = std::strtoll(text.c_str(), &end, 10);
          // A value that does not begin with a number, or lies outside 32 bits, is stored as 1:
          // "25" gives 25, while "abc" and "99999999999" give 1. Digits followed by other
          // characters still count as their number.
          const bool number = end && end != text.c_str() && v >= INT32_MIN && v <= INT32_MAX;
          params.SetProp(prop, number ? static_cast<std::int32_t>(v) : 1);
        }
      }
      continue;
    }
    Tokens.SkipGroup();
  }
}

// Makes the object current while its group is parsed; ReadObjectText, ReadObjectData and
// ReadPicture fill it through CurObject. The outer object is put back afterwards, so an object
// inside a result does not end the one around it.
void TRtfReader::ReadObject() {
  auto object = std::make_unique<TDocOLEObject>(&doc);
  TDocOLEObject* outer = CurObject;
  CurObject = object.get();
  SaveRtfState();
  ParseGroupContents(true);
  CurObject = outer;
  const TDocObjectImage& image = *object->Image;
  // An object without an image has nothing to show and is dropped, together with its data, when
  // the smart pointer goes out of scope.
  if ((image.Data.empty() && image.FileName.empty()) || (Flags & rfSkipText)) return;
  if (object->ObjectKind == 0) object->ObjectKind = okEmbedded;
  StorePicture(object.release(), true);
}

// The text is read even without a current object, so that the group is consumed either way.
void TRtfReader::ReadObjectText(bool Name) {
  std::string text;
  ReadWholeGroupText(&text, nullptr);
  if (!CurObject) return;
  (Name ? CurObject->ObjectName : CurObject->ClassName) = text;
}

void TRtfReader::ReadObjectData() {
  if (!CurObject) {
    Tokens.SkipGroup();
    return;
  }
  // A second data group replaces the first instead of being added to it.
  CurObject->Data.clear();
  ReadHexData(CurObject->Data);
}

void TRtfReader::ReadObjectResult() {
  // Only nested destinations count (the result's picture becomes the object's image).
  for (;;) {
    const TRtfToken t = Tokens.Next();
    if (t.Kind == TRtfTokenKind::End || t.Kind == TRtfTokenKind::GroupEnd) return;
    if (t.Kind != TRtfTokenKind::GroupStart) continue;
    if (t.Star) {
      ParseStarGroup();
      continue;
    }
    const TRtfToken& first = Tokens.Peek();
    if (first.Kind == TRtfTokenKind::Word && first.WordId >= 0 && IsRtfDestinationWord(first.WordId)) {
      const TRtfToken word = Tokens.Next();
      DispatchRtfDestination(word.WordId, word.Word);
      continue;
    }
    // Plain groups are searched for nested destinations as well, while their own text is passed
    // over.
    ReadObjectResult();
  }
}

// ---- notes, headers and footers, shape text ---------------------------------------------------

namespace {

// What a story body puts aside of the main text's table state.
struct TTableStateSaver {
  TRtfReader& r;
  TTableRow* row;
  TImportedCellFormat cell;
  std::int32_t cellEnds;
  // The constructor copies the row, cell format and cell count and gives the reader a fresh set. A
  // table inside the story body can then be read without touching the half-read row of the main
  // text.
  explicit TTableStateSaver(TRtfReader& reader) : r(reader), row(reader.Row), cell(reader.Cell), cellEnds(reader.CellEnds) {
    r.Row = nullptr;
    r.NewTableRow();
    ResetImportedCellFormat(r.Cell);
    r.Cell[tcCount] = 1;
    r.CellEnds = 0;
  }
  ~TTableStateSaver() {
    // The reader's row is never one of the document's (a row end copies it).
    if (r.Row && !(r.doc.TableRows->Count > 0 && r.doc.TableRows->LastItem() == r.Row)) delete r.Row;
    r.Row = row;
    r.Cell = cell;
    r.CellEnds = cellEnds;
    // These pointers were set while the body was read and must not be used to write border values
    // into the restored cell.
    r.BorderStyle = r.BorderWidth = r.BorderColor = nullptr;
  }
  TTableStateSaver(const TTableStateSaver&) = delete;
  TTableStateSaver& operator=(const TTableStateSaver&) = delete;
};

// Swaps a story body's paragraph list in for the document's while it is read.
struct TStoryBody {
  TRtfReader& r;
  TList* saved;
  TPar* savedPar;
  TList* body;
  // Story text goes through the same calls as main text because doc.Pars and the current paragraph
  // are exchanged. Code that runs while a body is active therefore sees only the story's
  // paragraphs, and positions count from its first one.
  explicit TStoryBody(TRtfReader& reader) : r(reader), saved(reader.doc.Pars), savedPar(reader.c.CurrentPar) {
    body = new TList();
    TPar* par = newStoryPar(r.doc);
    body->Add(par);
    r.doc.Pars = body;
    r.c.CurrentPar = par;
  }
  // Gives the paragraphs to Story (nil: they are released) and switches back.
  void Finish(TList* Story) {
    r.doc.Pars = saved;
    r.c.CurrentPar = savedPar;
    // The list is handed over once; the destructor calls this again, and the null body makes that
    // second call harmless.
    if (!body) return;
    for (std::int32_t i = 0; i < body->Count; ++i) {
      if (Story)
        Story->Add(body->GetItem(i));
      else
        ReleasePar(body->Get<TPar>(i));
    }
    delete body;
    body = nullptr;
  }
  // If reading throws, or no story takes the paragraphs, they are released here and the document
  // gets its own list back.
  ~TStoryBody() { Finish(nullptr); }
  TStoryBody(const TStoryBody&) = delete;
  TStoryBody& operator=(const TStoryBody&) = delete;
};

}  // namespace

// Works in two halves: it marks the last character of the main text as the reference, then reads
// the group into a body of its own. The reference has to be finished first, since TStoryBody
// switches the current paragraph.
void TRtfReader::ReadNote() {
  if (doc.Flag(mfNoSectionStructure) || KeepsNoText()) {
    Tokens.SkipGroup();
    return;
  }
  // 1.
  const bool tablesExcluded = doc.Flag(mfTablesExcluded);
  // Tables are allowed in a note even when the text around it, such as a shape's, excludes them;
  // the old value returns at the end.
  doc.SetFlag(mfTablesExcluded, false);
  SaveRtfState();
  {
    TTableStateSaver tableState(*this);
    // 2. The reference.
    TPar* par = c.CurrentPar;
    // The reference field has to cover a character, so an empty paragraph gets a reference mark
    // first.
    if (par->GetLength() == 0) AppendSpecialChar(scNoteReference);
    auto* reference = new TField(FieldKindNoteReference);
    const std::uint8_t last = static_cast<std::uint8_t>(par->CharText().Data[par->CharText().Size - 1]);
    if (last == scNoteReference) reference->NoteFlags |= nfAutoNumbered;
    doc.Fields->Add(reference);
    const std::int32_t refId = doc.Refs.Add(reference);
    // The start mark before the last character, the end mark after it.
    std::int32_t pos = par->Content.Size;
    // Finds where the last character begins. Format records behind it are stepped over; within
    // text that is the last byte, and for a character kept as a record it is the start of that
    // record.
    for (TContentCursor k(par->Content, pos); k.Prev();) {
      if (k.AtText()) {
        pos = k.ItemEnd() - 1;
        break;
      }
      pos = k.Pos();
      if (k.IsCharRecord()) break;
    }
    InsertContentRecord(par->Content, pos, ccFieldStart, refId);
    AppendContentRecord(par->Content, ccFieldEnd, refId);
    // The reference covers exactly the last character: in a paragraph of length 6 it runs from 5
    // to 6.
    MakeTextPos(doc.Pars->Count - 1, par->GetLength() - 1, reference->Range.StartPos);
    MakeTextPos(doc.Pars->Count - 1, par->GetLength(), reference->Range.EndPos);
    // 3. The body.
    const std::uint16_t endnoteBefore = Flags & rfEndnote;
    // The flag is cleared so that after the body is read it tells whether this note itself was
    // marked as an endnote. The surrounding value is put back further down.
    Flags &= static_cast<std::uint16_t>(~rfEndnote);
    auto* note = new TField(FieldKindNoteText);
    note->Reference = reference;
    reference->NoteText = note;
    doc.Fields->Add(note);
    const std::int32_t noteId = doc.Refs.Add(note);
    TStoryBody body(*this);
    AppendRecord(ccFieldStart, noteId);
    ParseGroupContents(false);
    TPar* lastPar = c.CurrentPar;
    lastPar->EditParFormat().InTable = 0;
    // The body ends with a paragraph mark outside any table, and the end record comes after it, so
    // the note field spans the whole body.
    AppendSpecialChar(scParagraphMark);
    AppendRecord(ccFieldEnd, noteId);
    // 4.
    const bool endnote = (Flags & rfEndnote) != 0;
    note->IsEndnote = endnote ? 1 : 0;
    // Story list 0 takes footnotes and list 1 endnotes. The type is known only now, because its
    // word stands inside the group.
    body.Finish(&c.StoryLists[endnote ? 1 : 0]);
    Flags = static_cast<std::uint16_t>((Flags & ~rfEndnote) | endnoteBefore);
  }
  // 5.
  RestoreRtfState();
  doc.SetFlag(mfTablesExcluded, tablesExcluded);
}

// Reads the group into a story body and stores its field in the current section under Slot. The
// field stays with the smart pointer until the body is known to have paragraphs; after that the
// document's field list holds it.
void TRtfReader::ReadHeaderFooter(std::int32_t Slot) {
  if (ForbidsSections()) {
    Tokens.SkipGroup();
    return;
  }
  const bool tablesExcluded = doc.Flag(mfTablesExcluded);
  doc.SetFlag(mfTablesExcluded, false);
  const std::uint16_t before = Flags & rfHeaderFooter;
  Flags |= rfHeaderFooter;
  SaveRtfState();
  {
    TTableStateSaver tableState(*this);
    auto field = std::make_unique<TField>(FieldKindHeaderFooter);
    const std::int32_t id = doc.Refs.Add(field.get());
    TStoryBody body(*this);
    AppendRecord(ccFieldStart, id);
    ParseGroupContents(false);
    TList& pars = *doc.Pars;
    if (pars.Count > 1 && pars.Get<TPar>(pars.Count - 2)->ParFormat().InTable != 1) {
      // The paragraph after the last paragraph end goes; in a broken file it
      // may hold fields, which go with it.
      TPar* last = pars.Get<TPar>(pars.Count - 1);
      pars.DeleteAt(pars.Count - 1);
      ReleaseLoadedPars(c, {last});
    }
    if (pars.Count == 0) {
      // The number given out above must not go on pointing at a field that is about to be freed.
      doc.Refs.Remove(id);
    } else {
      TPar* last = pars.Get<TPar>(pars.Count - 1);
      // The append calls below write to the current paragraph, which may be the one just released.
      c.CurrentPar = last;
      last->EditParFormat().InTable = 0;
      if (last->CharText().Size == 0 || static_cast<std::uint8_t>(last->CharText().Data[last->CharText().Size - 1]) != scParagraphMark)
        AppendSpecialChar(scParagraphMark);
      AppendRecord(ccFieldEnd, id);
      TField* f = field.release();
      doc.Fields->Add(f);
      CurrentSection()->HeadersFooters[static_cast<std::size_t>(Slot)] = f;
      body.Finish(&c.StoryLists[2]);
    }
  }
  RestoreRtfState();
  Flags = static_cast<std::uint16_t>((Flags & ~rfHeaderFooter) | before);
  doc.SetFlag(mfTablesExcluded, tablesExcluded);
}

// Shape text goes into the main paragraph list with tables excluded. Its new paragraphs then take
// over the table state of the place where the shape stands, so they fit into the text around them.
void TRtfReader::ReadShapeText() {
  const bool tablesExcluded = doc.Flag(mfTablesExcluded);
  doc.SetFlag(mfTablesExcluded, true);
  {
    TTableStateSaver tableState(*this);
    const std::int32_t inTable = CurrentParFormat().InTable;
    const std::int32_t first = doc.Pars->Count;
    SaveRtfState();
    ParseGroupContents(true);
    for (std::int32_t i = first; i < doc.Pars->Count; ++i) doc.GetPar(i)->EditParFormat().InTable = inTable;
  }
  doc.SetFlag(mfTablesExcluded, tablesExcluded);
}

void TRtfReader::ReadTextBox() {
  const bool tablesExcluded = doc.Flag(mfTablesExcluded);
  doc.SetFlag(mfTablesExcluded, true);
  {
    TTableStateSaver tableState(*this);
    const std::int32_t inTable = CurrentParFormat().InTable;
    // Unlike ReadShapeText, this includes the paragraph that is already open: with four
    // paragraphs, changing starts at index 3 here and at index 4 there.
    const std::int32_t first = doc.Pars->Count - 1;
    SaveRtfState();
    ParseGroupContents(true);
    for (std::int32_t i = first; i < doc.Pars->Count; ++i) doc.GetPar(i)->EditParFormat().InTable = inTable;
  }
  doc.SetFlag(mfTablesExcluded, tablesExcluded);
}

// Of a drawing object only the text box is read, and not within a shape result; other groups are
// skipped.
void TRtfReader::ReadDrawingObject() {
  for (;;) {
    const TRtfToken t = Tokens.Next();
    if (t.Kind == TRtfTokenKind::End || t.Kind == TRtfTokenKind::GroupEnd) break;
    if (t.Kind != TRtfTokenKind::GroupStart) continue;
    if (Tokens.Peek().IsWord(rw_dptxbxtext) && !(Flags & rfShapeResult)) {
      Tokens.Next();
      ReadTextBox();
    } else {
      Tokens.SkipGroup();
    }
  }
}

// Looks only for a separator mark, at any depth. If there is none, the bit for this kind of note
// is cleared in NoteSeparator: 1 for footnotes and 2 for endnotes.
void TRtfReader::ReadNoteSeparator(bool Endnote) {
  bool mark = false;
  std::int32_t nesting = 0;
  for (;;) {
    const TRtfToken t = Tokens.Next();
    if (t.Kind == TRtfTokenKind::End) break;
    if (t.Kind == TRtfTokenKind::GroupEnd) {
      if (nesting-- == 0) break;
      continue;
    }
    if (t.Kind == TRtfTokenKind::GroupStart) {
      ++nesting;
      continue;
    }
    if (t.IsWord(rw_chftnsep) || t.IsWord(rw_chftnsepc)) mark = true;
  }
  if (!mark) doc.NoteSeparator &= static_cast<std::uint8_t>(~(Endnote ? 2 : 1));
}

// ---- document information -------------------------------------------------------------------

void TRtfReader::ReadInfoText(std::int32_t WordId) {
  std::u16string text;
  ReadWholeGroupText(nullptr, &text);
  TDocProps& props = doc.Props;
  switch (WordId) {
    case rw_title: props.Title = text; break;
    case rw_subject: props.Subject = text; break;
    case rw_author: props.Author = text; break;
    case rw_operator: props.LastModifiedBy = text; break;
    case rw_keywords: props.Keywords = text; break;
    case rw_doccomm: props.Comments = text; break;
    default: break;
  }
}

// The date words are handled by HandleRtfControlWord and end up in Date. Parts that are not given
// stay 0, which is fine for the time but makes a missing year, month or day invalid.
void TRtfReader::ReadInfoDate(std::int32_t WordId) {
  Date.fill(0);
  for (;;) {
    const TRtfToken t = Tokens.Next();
    if (t.Kind == TRtfTokenKind::End || t.Kind == TRtfTokenKind::GroupEnd) break;
    if (t.Kind == TRtfTokenKind::GroupStart) {
      Tokens.SkipGroup();
      continue;
    }
    if (t.Kind != TRtfTokenKind::Word) continue;
    const std::int32_t id = t.WordId;
    if (id == rw_yr || id == rw_mo || id == rw_dy || id == rw_hr || id == rw_min || id == rw_sec)
      HandleRtfControlWord(t.Word, id, CharFmt, nullptr);
  }
  // A date that does not exist is replaced by the current time, so EncodeDateTime gets only valid
  // parts.
  const TDateTime when = validDate(Date) ? EncodeDateTime(Date[0], Date[1], Date[2], Date[3], Date[4], Date[5]) : Now();
  if (WordId == rw_creatim)
    doc.Props.Created = when;
  else if (WordId == rw_revtim)
    doc.Props.LastModified = when;
  else
    doc.Props.LastPrinted = when;
}

void TRtfReader::ReadOriginalName() {
  // The group is read before the test below, so its text does not get into the document when the
  // name is not wanted.
  std::string name;
  ReadWholeGroupText(&name, nullptr);
  // Only a safe copy names the document it was made of; any other file
  // keeps the name it was opened under.
  if (!doc.FromSafeCopy) return;
  if (name.empty())
    doc.MakeUntitledName(doc.FileName);
  else
    doc.FileName = name;
}

void TRtfReader::ReadOriginalFormat() {
  std::string name;
  ReadWholeGroupText(&name, nullptr);
  // The position in this list is the format number stored, so "DOCX" gives 2 and the order must
  // not change. The comparison is exact, and a name not listed leaves the format unset.
  static const char* const formats[] = {"RTF", "DOC", "DOCX", "ODT", "COD", "WRI", "TXT"};
  c.FormatOverride = FormatUnset;
  for (int i = 6; i >= 0; --i)
    if (name == formats[i]) {
      c.FormatOverride = i;
      break;
    }
}

// ---- Unicode pairs ----------------------------------------------------------------------------

void TRtfReader::ReadUnicodePair() {
  // The first group (the 8-bit form) is skipped.
  for (;;) {
    const TRtfToken t = Tokens.Next();
    // The closing brace has been consumed here, so the method must return without the SkipGroup at
    // its end.
    if (t.Kind == TRtfTokenKind::End || t.Kind == TRtfTokenKind::GroupEnd) return;
    if (t.Kind == TRtfTokenKind::GroupStart) {
      Tokens.SkipGroup();
      break;
    }
  }
  while (Tokens.Peek().Is(TRtfTokenKind::Text) && Tokens.Peek().Bytes[0] <= ' ') {
    // Spaces before the second group.
    const TRtfToken t = Tokens.Next();
    std::int32_t n = 0;
    while (n < t.Count && t.Bytes[n] <= ' ') ++n;
    if (n < t.Count) {
      // The token also held something other than spaces; that part goes back to be read next.
      Tokens.UnreadText(t, t.Count - n);
      break;
    }
  }
  if (Tokens.Peek().Is(TRtfTokenKind::GroupStart)) ParseNestedGroup(Tokens.Next());
  // Drops whatever follows the second group and consumes the closing brace of the pair.
  Tokens.SkipGroup();
}

// Formatting words and nested groups are carried out, but text tokens standing directly in the
// group are ignored. The state saved here keeps that formatting from reaching the text after the
// group.
void TRtfReader::ReadUnicodeDestination() {
  SaveRtfState();
  for (;;) {
    const TRtfToken t = Tokens.Next();
    if (t.Kind == TRtfTokenKind::End || t.Kind == TRtfTokenKind::GroupEnd) break;
    if (t.Kind == TRtfTokenKind::GroupStart) {
      ParseNestedGroup(t);
      continue;
    }
    if (t.Kind != TRtfTokenKind::Word) continue;
    switch (t.WordId) {
      // Words that store text: the Unicode form gives no text of its own.
      case -1:
      case rw_u: case rw_par: case rw_cell: case rw_row: case rw_sect: case rw_tab: case rw_line:
      case rw_page: case rw_column: case rw_emdash: case rw_endash: case rw_chftn: case rw_bullet:
      case rw_lquote: case rw_rquote: case rw_ldblquote: case rw_rdblquote: break;
      default: ApplyWord(t.Word, t.WordId); break;
    }
  }
  RestoreRtfState();
}
