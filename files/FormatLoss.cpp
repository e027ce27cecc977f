// What a save in a poorer format would lose (see FormatLoss.h).
#include "files/FormatLoss.h"

#include <cstdio>

#include "core/Exceptions.h"
#include "core/ui/MessageBox.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "document/model/RecordScan.h"
#include "files/FileServices.h"
#include "files/PlainText.h"

namespace {

constexpr int parFieldIgnored = 9;
// Doubles as the limit for record codes: the scan below takes a code from 0 to 21 as the
// character-format field of that number.
constexpr int lastComparedCharField = 21;
constexpr std::uint8_t lossQuestion = 2;

}  // namespace

std::string ListLostFormatting(const TDoc& Doc, const TFragment* Range, TDocFormat Format) {
  if (Format == dfRtf || Format == dfDoc || Format == dfDocx || Format == dfEncrypted) return {};
  const TFragment whole = WholeDocument(Doc);
  const TFragment& r = Range ? *Range : whole;
  // The indices are clamped to the document. With no paragraphs, last becomes -1 and the test
  // below returns before GetPar(first) is reached.
  const std::int32_t first = std::max(0, r.StartPos.Par);
  const std::int32_t last = std::min(r.EndPos.Par, Doc.GetParCount() - 1);
  if (first > last) return {};

  bool parDiffers = false, fontDiffers = false, unicode = false, pictures = false;
  // The first paragraph is the yardstick, not the default format: a document that is bold
  // throughout reports no font loss, while one later paragraph that differs in a compared field
  // does.
  const TParFormat& basePar = Doc.GetPar(first)->ParFormat();
  TCharFormat baseChar;
  Doc.GetRawCharFormatAt(first, 0, baseChar);
  for (std::int32_t p = first; p <= last; ++p) {
    const TParFormat& f = Doc.GetPar(p)->ParFormat();
    for (int i = 0; i < ParFormatFieldCount && !parDiffers; ++i)
      if (i != parFieldIgnored && f.Field(i) != basePar.Field(i)) parDiffers = true;
    TCharFormat start;
    Doc.GetRawCharFormatAt(p, 0, start);
    for (int i = 0; i <= lastComparedCharField && !fontDiffers; ++i)
      if (start.Field(i) != baseChar.Field(i)) fontDiffers = true;
  }
  TFragment pars;
  pars.StartPos.Par = first;
  pars.EndPos.Par = last;
  ForEachRecord(Doc, pars, [&](std::int32_t, const TContentCursor& k) {
    const std::uint8_t code = k.Code();
    // Finds changes inside paragraphs, which the comparison of their starting formats cannot see.
    // A record that sets the base value again is no difference.
    if (code <= lastComparedCharField && k.Value() != baseChar.Field(code)) fontDiffers = true;
    else if (code == ccWideChar) unicode = true;
    else if (code == ccPicture || code == ccObject) pictures = true;
  });
  std::string out;
  if (parDiffers) out += "\r\n* Paragraph formatting.";
  if (fontDiffers) out += "\r\n* Font formatting.";
  if (unicode) {
    // Text files are UTF-8 or UTF-16: only what those cannot hold is named.
    TFragment whole = pars;
    whole.EndPos.Offset = Doc.GetPar(last)->GetLength();
    const std::u16string lost = TextCharactersLost(const_cast<TDoc&>(Doc), whole);
    if (!lost.empty()) {
      std::string names;
      for (char16_t u : lost) {
        // Holds U+, four hex digits and the terminating zero, 7 of the 8 bytes, since a char16_t
        // is at most FFFF: 0x20AC gives U+20AC.
        char code[8];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(u));
        names += (names.empty() ? "" : ", ") + std::string(code);
      }
      out += "\r\n* Characters that cannot be written as text: " + names + ".";
    }
  }
  if (pictures) out += "\r\n* Pictures.";
  return out;
}

bool ConfirmLossyFormat(TDoc& Doc, const TFragment* Range, TDocFormat Format) {
  if (!IsWritableFormat(Format)) {
    ShowInformation(FormatMessage(
        "This version of Quillora does not support saving documents in the \"%s\" format. Please choose another format.",
        DocFormatName(Format)));
    return true;
  }
  // Comes after the refusal above, so a format that cannot be written is reported even in a batch
  // conversion or when the loss question was already asked.
  if (Doc.LossWarningDone || FileServices().BatchConversion) return false;
  const std::string lost = ListLostFormatting(Doc, Range, Format);
  if (lost.empty()) return false;
  // Set before the answer is known, so a No silences later questions just as a Yes does. Saving a
  // range leaves the flag alone.
  if (!Range) Doc.LossWarningDone = 1;
  const std::string name = DocFormatName(Format);
  const std::string text = FormatMessage(
      "\"%s\" contains formatting which will be lost as a result of converting to format \"%s\".%s\r\rPress \"Yes\" to "
      "save in format \"%s\".\rPress \"No\" to select another format.",
      Doc.FileName, name, "\rThe following formatting will be lost:\r" + lost, name);
  return ShowOptionalMessage(text, mkWarning, lossQuestion) == mrNo;
}
