/*
 * Converts the case, keyboard layout or font character set of text by rebuilding each paragraph's
 * part of a fragment as content records and putting it back in place. ConvertText settles the
 * fragments and, on the first one, the layouts or character set. convertParText then walks the
 * records of one paragraph and hands characters to convertChar, which maps them alone or, in the
 * sentence and heading modes, through a TCaseState. That state lives for one paragraph and needs
 * offsets in rising order; it also reads the context's current fragment, which must be set
 * beforehand.
 */
#include "operations/TextConversion.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/containers/Memory.h"
#include "core/settings/Options.h"
#include "core/text/CharClasses.h"
#include "core/text/FontManager.h"
#include "core/text/Languages.h"
#include "core/text/ProofingHooks.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Locale.h"
#include "document/history/Dispatcher.h"
#include "document/model/CompoundFragment.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "document/model/TextAccess.h"
#include "operations/Formatting.h"
#include "operations/Insertion.h"
#include "platform/keyboard/Keyboard.h"
#include "platform/nls/CodePages.h"
#include "platform/nls/Lcid.h"
#include "platform/nls/Nls.h"

namespace {

// The characters that do not start a sentence's counted text: control
// characters, the space and the ASCII punctuation but the apostrophe, the
// ampersand and the backquote, and a few typographic marks.
const std::array<bool, 256> sentenceSeparators = [] {
  std::array<bool, 256> s{};
  const auto range = [&](int a, int b) {
    for (int c = a; c <= b; ++c) s[static_cast<std::size_t>(c)] = true;
  };
  // Both ends of a range count. The gap at 18 matters: that byte stands for a UTF-16 character,
  // which therefore counts as text and stops the skipping in findSentence.
  range(2, 15), range(17, 17), range(19, 21), range(32, 37), range(40, 47), range(58, 64), range(91, 95);
  range(123, 126);
  for (int c : {128, 130, 132, 133, 147, 148, 153, 169, 171, 174, 187}) s[static_cast<std::size_t>(c)] = true;
  return s;
}();

// The identifier sits in the low 16 bits of a language value; the rest is dropped for the system
// calls.
LCID lcid(std::int32_t lang) { return static_cast<LCID>(lang & 0xFFFF); }

// One character of the paragraph: its text byte, or for a UTF-16 record its unit.
struct TChar {
  std::uint8_t Byte = 0;  // the character string's byte (18 for a UTF-16 character)
  char16_t Wide = 0;      // set for a UTF-16 character only
};

// Gives 0 when the byte does not make exactly one UTF-16 unit in the language's code page;
// isAlphaNumeric then answers false.
char16_t widen(std::uint8_t c, std::int32_t lang) {
  const std::u16string w = AnsiToWide(std::string(1, static_cast<char>(c)), LcidAnsiCodePage(lcid(lang)));
  return w.size() == 1 ? w[0] : char16_t{0};
}

// The case mapping of one character under a language; the character itself
// when the mapping would not give exactly one valid text character.
std::uint8_t mapByte(std::uint8_t c, std::int32_t lang, DWORD flags) {
  if (c < 32) return c;
  const std::string r = LCMapStringA(lcid(lang), flags, std::string(1, static_cast<char>(c)));
  // One byte has to replace one byte, or the later offsets in the paragraph would shift.
  return r.size() == 1 && static_cast<std::uint8_t>(r[0]) >= 32 ? static_cast<std::uint8_t>(r[0]) : c;
}
char16_t mapWide(char16_t c, std::int32_t lang, DWORD flags) {
  const std::u16string r = LCMapStringW(lcid(lang), flags, std::u16string(1, c));
  return r.size() == 1 && r[0] >= 32 ? r[0] : c;
}
TChar mapChar(const TChar& c, std::int32_t lang, DWORD flags) {
  TChar r = c;
  if (c.Wide) r.Wide = mapWide(c.Wide, lang, flags);
  else r.Byte = mapByte(c.Byte, lang, flags);
  return r;
}
bool sameChar(const TChar& a, const TChar& b) { return a.Byte == b.Byte && a.Wide == b.Wide; }
bool isAlphaNumeric(const TChar& c, std::int32_t lang) {
  const char16_t w = c.Wide ? c.Wide : widen(c.Byte, lang);
  return w != 0 && IsCharAlphaNumericW(w) != 0;
}

TChar charRecordAt(TDoc& doc, std::int32_t par, std::int32_t offset) {
  TChar c;
  c.Byte = static_cast<std::uint8_t>(doc.GetPar(par)->CharText().Data[offset]);
  if (c.Byte == ctWideChar) c.Wide = GetCharAt(doc, par, offset);
  return c;
}

// True when upper-casing would change nothing, so digits, spaces and punctuation pass and an empty
// range is true: "A1-B" counts as capitals, "A1-b" does not.
bool allCapitals(TDoc& doc, std::int32_t par, std::int32_t from, std::int32_t to, std::int32_t lang) {
  for (std::int32_t i = from; i < to; ++i) {
    const TChar c = charRecordAt(doc, par, i);
    if (!sameChar(mapChar(c, lang, LCMAP_UPPERCASE), c)) return false;
  }
  return true;
}

// Settings shared by the steps of one ConvertText call. From, To and Charset are set once, and
// only in the modes that use them; Fragment moves on with each fragment.
struct TConvertContext {
  TDoc& Doc;
  std::uint8_t Mode;
  const TLayout* From = nullptr;
  const TLayout* To = nullptr;
  std::int32_t Charset = 0;
  TFragment Fragment{};  // the fragment being converted
};

// The sentence and word around the character being converted (modes 4 and
// 5), recomputed as the conversion moves forward.
class TCaseState {
 public:
  TCaseState(TConvertContext& context, std::int32_t par) : c_(context), par_(par) {}

  // Looks a range up again only when i reaches its end. The document is not touched until the
  // paragraph has been converted in full, so the capitals tests see the text as it was, not
  // letters already mapped.
  TChar Convert(const TChar& ch, std::int32_t i, std::int32_t lang) {
    const std::int32_t length = c_.Doc.GetPar(par_)->GetLength();
    if (i >= sentenceEnd_ && i < length - 1) findSentence(i);
    if (i >= wordEnd_) findWord(i, lang);
    const bool alnum = isAlphaNumeric(ch, lang);
    if (c_.Mode == cmSentenceCase) {
      // Characters before the first letter or digit pass unchanged and leave the flag down, so in
      // "'tis" the apostrophe stays and the t is raised.
      if (i == sentenceFirst_ || (i > sentenceFirst_ && !sentenceFirstDone_)) {
        if (!alnum) return ch;
        sentenceFirstDone_ = true;
        return mapChar(ch, lang, LCMAP_UPPERCASE);
      }
      // A word in capitals stays unless the whole sentence is in capitals, and the first letter of
      // a later word keeps its case: "the NATO PLaN" becomes "The NATO Plan".
      if (sentenceCaps_ || (i > wordStart_ && !wordCaps_)) return mapChar(ch, lang, LCMAP_LOWERCASE);
      return ch;
    }
    // A word in capitals is kept only in a mixed sentence: "the NATO plan" gives "The NATO Plan",
    // while "THE PLAN" gives "The Plan".
    if (wordCaps_ && !sentenceCaps_) return ch;
    if (i == wordStart_ || (i > wordStart_ && !wordFirstDone_)) {
      if (!alnum) return ch;
      wordFirstDone_ = true;
      return mapChar(ch, lang, LCMAP_UPPERCASE);
    }
    return mapChar(ch, lang, LCMAP_LOWERCASE);
  }

 private:
  void findSentence(std::int32_t i) {
    TFragment s;
    GetSentenceAt(c_.Doc, TTextPos{par_, i, 0, 0}, s);
    const std::int32_t length = c_.Doc.GetPar(par_)->GetLength();
    // A sentence that reaches into a neighbouring paragraph is cut to this one, and the paragraph
    // mark at length - 1 stays outside.
    std::int32_t from = s.StartPos.Par < par_ ? 0 : s.StartPos.Offset;
    std::int32_t to = s.EndPos.Par > par_ ? length - 1 : std::min(s.EndPos.Offset, length - 1);
    // Cut to the fragment being converted.
    if (c_.Fragment.StartPos.Par == par_) from = std::max(from, c_.Fragment.StartPos.Offset);
    // With offsets 5 to 9 selected in a sentence from 0 to 20, the range becomes 5 to 9. The
    // capitals test then judges the selected part alone, and its first letter is treated as the
    // start of a sentence.
    if (c_.Fragment.EndPos.Par == par_) to = std::min(to, c_.Fragment.EndPos.Offset);
    // Whatever the lookup gave, from <= i < to holds after these two steps, so the range covers at
    // least the current character.
    if (to <= i) to = i + 1;
    from = std::min(from, i);
    sentenceEnd_ = to;
    sentenceFirst_ = from;
    while (sentenceFirst_ < to && sentenceSeparators[charRecordAt(c_.Doc, par_, sentenceFirst_).Byte]) ++sentenceFirst_;
    // The language at the start of the range serves for the whole capitals test, even if the
    // sentence changes language further on.
    const std::int32_t lang = GetLanguageAt(c_.Doc, par_, from);
    sentenceCaps_ = allCapitals(c_.Doc, par_, sentenceFirst_, to, lang);
    sentenceFirstDone_ = false;
  }
  void findWord(std::int32_t i, std::int32_t lang) {
    TTextSpan w;
    const bool elision = ProofingIsElisionLang(lang);
    // The apostrophe setting is not an argument of GetWordAt, so it is switched just around this
    // one call and put back at once; otherwise later lookups would still see it.
    if (elision) DisableApostropheWordChars();
    GetWordAt(c_.Doc, TTextPos{par_, i, 0, 0}, w);
    if (elision) EnableApostropheWordChars();
    // When the lookup gives no word that holds i, the character stands as a word of its own, so
    // wordEnd_ still moves past i.
    if (w.Length <= 0 || w.Pos.Par != par_ || w.Pos.Offset > i || w.Pos.Offset + w.Length <= i) {
      wordStart_ = i;
      wordEnd_ = i + 1;
    } else {
      wordStart_ = w.Pos.Offset;
      wordEnd_ = w.Pos.Offset + w.Length;
    }
    wordCaps_ = allCapitals(c_.Doc, par_, wordStart_, wordEnd_, lang);
    wordFirstDone_ = false;
  }

  TConvertContext& c_;
  std::int32_t par_;
  // Both ends start below the first offset, which makes the first Convert call look up a sentence
  // and a word.
  std::int32_t sentenceEnd_ = -1, sentenceFirst_ = 0;
  bool sentenceCaps_ = false, sentenceFirstDone_ = false;
  std::int32_t wordStart_ = 0, wordEnd_ = -1;
  bool wordCaps_ = false, wordFirstDone_ = false;
};

// Returns the font unchanged when its index lies outside the font table, when it already has the
// character set, or when the lookup by its face finds no counterpart.
std::int32_t fontForCharset(std::int32_t font, std::int32_t charset) {
  TFontManager* fm = GetFontManager();
  if (!fm || font < 0 || font >= fm->Fonts.Count || fm->GetFont(font)->Charset == charset) return font;
  const std::int32_t other = fm->GetFontForCharset(fm->GetFont(font)->FaceId, charset);
  return other >= 0 ? other : font;
}

TChar convertChar(TConvertContext& c, TCaseState& state, const TChar& ch, std::int32_t i, std::int32_t lang) {
  switch (c.Mode) {
    case cmKeyboardLayout:
      // TranslateChar works on single bytes, so a UTF-16 character is left as typed.
      if (ch.Wide) return ch;
      return TChar{GetLayoutManager()->TranslateChar(ch.Byte, *c.From, *c.To), 0};
    case cmUpperCase: return mapChar(ch, lang, LCMAP_UPPERCASE);
    case cmLowerCase: return mapChar(ch, lang, LCMAP_LOWERCASE);
    case cmInvertCase: {
      const TChar lower = mapChar(ch, lang, LCMAP_LOWERCASE);
      // A character that lowering leaves alone is lower case or has no case, and raising suits
      // both: "aB1" gives "Ab1".
      return sameChar(lower, ch) ? mapChar(ch, lang, LCMAP_UPPERCASE) : lower;
    }
    case cmSentenceCase:
    case cmHeadingCase: return state.Convert(ch, i, lang);
    default: return ch;  // a character set change moves fonts only
  }
}

// Appends the converted content of characters Start..End (both included) of
// a paragraph; false when nothing in it changes.
bool convertParText(TConvertContext& c, std::int32_t par, std::int32_t start, std::int32_t end, TMemory& out) {
  TPar* p = c.Doc.GetPar(par);
  // Comes before the cursors, whose positions in Content would no longer fit if the content were
  // rewritten after them.
  p->NormalizeContent();
  TCharFormat format;
  c.Doc.GetRawCharFormatAt(par, start, format);
  const bool charsetMode = c.Mode == cmKeyboardLayout || c.Mode == cmFontCharset;
  bool changed = false;
  if (charsetMode) {
    // The font in force at Start may come from a record further up that is not copied, so it is
    // converted here as well as in the loop.
    const std::int32_t font = fontForCharset(format.Font, c.Charset);
    changed = font != format.Font;
    format.Font = font;
  }
  // The content opens with a record for each format field, so its first characters do not depend
  // on what stands before them.
  for (int f = 0; f <= ccLastFormat; ++f) AppendContentRecord(out, static_cast<std::uint8_t>(f), format.Field(f));
  std::int32_t lang = format.Language;
  // From just after the character before Start (so the records in front of
  // the first character come along) to just after End and the field marks
  // that follow it.
  std::int32_t from = 0;
  if (start > 0) {
    TContentCursor k = ContentAt(*p, start - 1);
    k.SkipChars(1);
    from = k.Pos();
  }
  TContentCursor stop = ContentAt(*p, end);
  stop.SkipChars(1);
  while (stop.AtRecord() && stop.IsFieldMark()) stop.Next();
  const std::int32_t to = stop.Pos();
  TCaseState state(c, par);
  // The cursor begins at byte position from but counts characters from start, so Offset gives the
  // paragraph offsets that TCaseState expects.
  for (TContentCursor k(p->Content, from, start); !k.AtEnd() && k.Pos() < to; k.Next()) {
    if (k.AtText()) {
      // The last run can go on beyond End; it is cut at to.
      const std::string_view run = k.Text().substr(0, static_cast<std::size_t>(to - k.Pos()));
      for (std::size_t j = 0; j < run.size(); ++j) {
        const TChar ch{static_cast<std::uint8_t>(run[j]), 0};
        const TChar r = convertChar(c, state, ch, k.Offset() + static_cast<std::int32_t>(j), lang);
        // Text bytes have to be 32 or above. A layout translation that falls below becomes a
        // space, which keeps the length.
        const std::uint8_t b = r.Byte >= 32 ? r.Byte : 32;
        if (b != ch.Byte) changed = true;
        out.AppendByte(b);
      }
      continue;
    }
    TContentRecord r = k.Record();
    // From here on characters are mapped under the new language. The character set modes do not
    // use lang, so they skip this.
    if (!charsetMode && r.Code == cfLanguage) lang = k.Value();
    if (!charsetMode && r.Code == ccWideChar) {
      const char16_t w = static_cast<char16_t>(k.Value() & 0xFFFF);
      const TChar got = convertChar(c, state, TChar{ctWideChar, w}, k.Offset(), lang);
      if (got.Wide && got.Wide != w) {
        // The unit fills the low 16 bits of the value; the upper bits are carried over.
        r.SetValue((k.Value() & ~0xFFFF) | got.Wide);
        changed = true;
      }
    }
    // The opening format reaches only to the next font record, so each one inside the range is
    // converted too.
    if (charsetMode && r.Code == cfFont) {
      const std::int32_t font = fontForCharset(k.Value(), c.Charset);
      if (font != k.Value()) {
        r.SetValue(font);
        changed = true;
      }
    }
    // Unchanged records are copied as well: the content replaces the whole range, and a record
    // left out would be lost.
    out.Append(&r, sizeof r);
  }
  return changed;
}

// Sets the caret in the document and in the post actions alike. With a null selection the one in
// the post actions is left as it is.
void keepPost(TDoc& doc, const TTextPos& caret, const TCompoundFragment* selection) {
  TPostActions& pa = doc.GetPostActions();
  doc.Caret = caret;
  pa.CaretPos = caret;
  if (selection) pa.Selection->Assign(*selection);
}

void convertWorker(TDoc& doc, TOperationArgs& a) {
  // Flags come fifth and may be left off. The mode is the third argument here, before Param,
  // unlike the order ConvertText takes.
  const std::uint16_t flags = a.Count > 4 ? a.Word(4) : ctRestoreSelection;
  ConvertText(doc, static_cast<const TCompoundFragment*>(a.Arg(0)), static_cast<const TFragment*>(a.Arg(1)), a.Arg(3),
              flags, a.Byte(2));
}

}  // namespace

TConvertTextServices& ConvertTextServices() {
  static TConvertTextServices services;
  return services;
}

void ConvertText(TDoc& Doc, const TCompoundFragment* Fragments, const TFragment* Range, const void* Param,
                 std::uint16_t Flags, std::uint8_t Mode) {
  if (Mode > cmFontCharset) return;
  // The fragments are copied first, since they may come from the live selection while the loop
  // edits the document.
  std::vector<TFragment> fragments;
  if (Range) {
    fragments.push_back(*Range);
  } else {
    const TCompoundFragment* from = Fragments ? Fragments : Doc.Selection;
    for (std::int32_t i = 0; i < from->GetCount(); ++i) fragments.push_back(*from->GetItem(i));
  }
  const TTextPos caret = Doc.Caret;
  // Released at the end of the function. The loop is left with break, not return, so that keepPost
  // and the release still run.
  TCompoundFragment* selection = AllocCompoundFragment();
  selection->Assign(*Doc.Selection);
  TConvertContext c{Doc, Mode};
  TLayoutManager* layouts = GetLayoutManager();
  for (std::size_t n = 0; n < fragments.size(); ++n) {
    TFragment f = fragments[n];
    if (IsFragmentEmpty(f) && (Options.Edit.Flags & EditFormatWithoutSelection)) {
      if (Mode == cmSentenceCase) {
        // Looks one character back, so a caret just behind a sentence asks for that sentence and
        // not the next; at offset 0 it stays at 0.
        GetSentenceAt(Doc, TTextPos{caret.Par, std::max(0, caret.Offset - 1), 0, 0}, f);
      } else {
        TTextSpan word;
        GetWordAt(Doc, caret, word);
        if (word.Length > 0) {
          MakeFragment(word.Pos.Par, word.Pos.Offset, word.Pos.Par, word.Pos.Offset + word.Length, f);
          // The word found replaces an empty fragment, and the old selection is then not handed to
          // the post actions.
          Flags &= static_cast<std::uint16_t>(~ctRestoreSelection);
        }
      }
    }
    // The layouts are settled on the first fragment and serve the others; a break in this block
    // ends the call with nothing converted.
    if (n == 0 && Mode == cmKeyboardLayout) {
      layouts->LoadLayouts();
      if (layouts->Layouts.Count < 2) {
        ShowMessageBox(FormatMessage("The \"%s\" operation requires at least two keyboard layouts to be installed.",
                                     OperationNames[unConvertKeyboardLayouts]),
                       mkInformation, mbOKOnly);
        break;
      }
      const auto* param = static_cast<const TConvertLayoutParam*>(Param);
      const std::uint8_t subMode = param ? param->SubMode : 0;
      std::int32_t source, target;
      if (subMode == 2) {
        source = param->SourceIndex;
        target = param->TargetIndex;
      } else {
        source = subMode == 1 && (Doc.CurrentCharFormat.Language & 0xFFFF) != 0
                     ? layouts->IndexOfLanguage(Doc.CurrentCharFormat.Language & 0xFFFF)
                     : layouts->ActiveIndex;
        // The proposed target is the layout before the source, wrapping round: of three layouts,
        // source 0 gives 2 and source 2 gives 1.
        target = source == 0 ? layouts->Layouts.Count - 1 : source - 1;
        if (subMode == 1 && (!ConvertTextServices().ChooseLayouts || !ConvertTextServices().ChooseLayouts(source, target)))
          break;
      }
      // Checked after the dialog, which may have changed both indices.
      if (source < 0 || target < 0 || source >= layouts->Layouts.Count || target >= layouts->Layouts.Count) break;
      c.From = layouts->GetLayout(source);
      c.To = layouts->GetLayout(target);
      c.Charset = c.To->Charset;
    }
    if (n == 0 && Mode == cmFontCharset) {
      // A value of -1251 asks for the character set of code page 1251; zero or above is taken as a
      // language, and a null Param counts as 0.
      const std::int32_t value = Param ? *static_cast<const std::int32_t*>(Param) : 0;
      c.Charset = value < 0 ? CodePageToCharset(static_cast<UINT>(-value)) : GetLocaleCharset(lcid(value), false);
    }
    // The end moves back over paragraph marks.
    while (!IsFragmentEmpty(f)) {
      TTextPos& e = f.EndPos;
      // In a paragraph of length 6, mark included, an end at 6 becomes 5, and so does an end at
      // offset 0 of the paragraph below. Empty paragraphs at the end are passed over in the same
      // way.
      if (e.Offset > 0 && e.Offset >= Doc.GetPar(e.Par)->GetLength()) {
        e.Offset = Doc.GetPar(e.Par)->GetLength() - 1;
      } else if (e.Offset == 0 && e.Par > 0) {
        --e.Par;
        e.Offset = Doc.GetPar(e.Par)->GetLength() - 1;
      } else {
        break;
      }
      // A fragment made of marks alone collapses to its start, which ends the loop.
      if (CompareTextPos(f.StartPos, f.EndPos) >= 0) f.EndPos = f.StartPos;
    }
    if (IsFragmentEmpty(f)) continue;
    // Set once the end is final, because findSentence cuts its ranges to it.
    c.Fragment = f;
    // Paragraph by paragraph, marks left alone: every character keeps its
    // place, so the later positions stay valid.
    Doc.PushFlag(mfReplaceBracketed);
    for (std::int32_t par = f.StartPos.Par; par <= f.EndPos.Par; ++par) {
      const std::int32_t length = Doc.GetPar(par)->GetLength();
      const std::int32_t start = par == f.StartPos.Par ? f.StartPos.Offset : 0;
      const std::int32_t end = par == f.EndPos.Par ? f.EndPos.Offset : length - 1;
      // A paragraph with only its mark gives 0 for both; convertParText takes an included end and
      // needs at least one character.
      if (end <= start) continue;
      TMemory content;
      if (!convertParText(c, par, start, end - 1, content)) continue;
      ReplaceRangeWithContent(Doc, TTextPos{par, start, 0, 0}, TTextPos{par, end, 0, 0}, 12, 0, content);
    }
    Doc.PopFlag();
    if (Mode == cmKeyboardLayout && c.To) {
      // Only the language is set, so the other formats stay. It is applied even where no character
      // changed.
      TCharFormat language = UnsetCharFormat;
      language.Language = LanguageOfLayout(c.To->Handle);
      ApplyCharFormat(Doc, nullptr, &f, language, 0);
      ActivateKeyboardLayout(c.To->Handle, 0);
    }
  }
  // The caret taken before the loop still fits, because the conversions keep each character at its
  // offset.
  keepPost(Doc, caret, (Flags & ctRestoreSelection) ? selection : nullptr);
  ReleaseCompoundFragment(selection);
}

void RegisterTextConversionWorkers() { SetOperationWorker(okConvertText, convertWorker); }
