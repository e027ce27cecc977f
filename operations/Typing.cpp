// Typing and text input (see Typing.h).
#include "operations/Typing.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "core/text/FontManager.h"
#include "core/text/Languages.h"
#include "core/utils/Locale.h"
#include "document/history/Dispatcher.h"
#include "platform/keyboard/Keyboard.h"
#include "platform/window/Clipboard.h"
#include "platform/window/GlobalMemory.h"
#include "document/history/FormatSteps.h"
#include "document/history/StructSteps.h"
#include "document/model/Doc.h"
#include "document/model/ContentCursor.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "document/model/TableStructure.h"
#include "operations/Deletion.h"
#include "operations/EditingServices.h"
#include "operations/FieldMarks.h"
#include "operations/Formatting.h"
#include "operations/Insertion.h"

namespace {

std::int32_t parLength(const TDoc& doc, std::int32_t par) { return doc.GetPar(par)->GetLength(); }

bool overtype() { return EditingServices().Overtype && EditingServices().Overtype(); }

bool isListItem(const TDoc& doc, std::int32_t par) {
  const std::int32_t list = doc.GetPar(par)->ParFormat().List;
  return list != 0 && list != FormatUnset;
}

// A caret on a row-end paragraph goes to the start of the paragraph after
// the row, and takes the format there: what goes in is formatted as the text
// it joins, not as the row's end.
TTextPos caretOffRowEnd(TDoc& doc) {
  TTextPos caret = doc.Caret;
  caret.Line = 0;
  if (IsRowEndPar(doc, caret.Par) && caret.Par + 1 < doc.GetParCount()) {
    caret = TTextPos{caret.Par + 1, 0, 0, 0};
    UpdateCaretFormats(doc, caret, true);
    doc.Caret = caret;
  }
  return caret;
}

bool firstFragment(TDoc& doc, TFragment& f) {
  if (doc.Selection->IsEmpty()) return false;
  f = *doc.Selection->GetItem(0);
  return !IsFragmentEmpty(f);
}

bool isHighSurrogate(std::uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(std::uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The character the text holds when it is one character (a surrogate pair
// is one): its code, else -1.
std::int32_t singleChar(const TMemory& text, std::uint32_t flags) {
  if (!(flags & ifUnicodeText)) return text.Size == 1 ? text.Data[0] : -1;
  auto unit = [&](std::int32_t i) -> std::uint32_t { return text.Data[2 * i] | text.Data[2 * i + 1] << 8; };
  if (text.Size == 2) return static_cast<std::int32_t>(unit(0));
  if (text.Size == 4 && isHighSurrogate(unit(0)) && isLowSurrogate(unit(1)))
    return static_cast<std::int32_t>(0x10000 + ((unit(0) - 0xD800) << 10) + (unit(1) - 0xDC00));
  return -1;
}

// The UTF-16 unit stored at a character position; 0 for anything else.
std::uint32_t wideUnitAt(const TPar& par, std::int32_t offset) {
  if (offset < 0 || offset >= par.GetLength() || par.CharText().Data[offset] != ctWideChar) return 0;
  const TContentCursor k = ContentAt(par, offset);
  return k.AtEnd() || !k.IsCharRecord() ? 0 : WideCharOfRecord(k.Code(), k.Value());
}

// Where the character at Pos ends: the two halves of a surrogate pair are
// one character.
TTextPos afterChar(const TDoc& doc, const TTextPos& pos) {
  const TPar& par = *doc.GetPar(pos.Par);
  const bool pair = isHighSurrogate(wideUnitAt(par, pos.Offset)) && isLowSurrogate(wideUnitAt(par, pos.Offset + 1));
  return TTextPos{pos.Par, pos.Offset + (pair ? 2 : 1), 0, 0};
}

bool containsReturn(const TMemory& text, std::uint32_t flags) {
  if (flags & ifUnicodeText) {
    for (std::int32_t i = 0; i + 1 < text.Size; i += 2)
      if (text.Data[i] == 13 && text.Data[i + 1] == 0) return true;
    return false;
  }
  for (std::int32_t i = 0; i < text.Size; ++i)
    if (text.Data[i] == 13) return true;
  return false;
}

TField* hyperlinkSpanning(TDoc& doc, const TTextPos& start, const TTextPos& end) {
  for (std::int32_t i = 0; i < doc.Fields->Count; ++i) {
    auto* f = doc.Fields->Get<TField>(i);
    if (f->Kind != FieldKindCode || f->FieldType != 88) continue;
    TTextPos s, e;
    if (FindFieldMarks(doc, doc.Refs.IdOf(f), s, e) && CompareTextPos(s, start) == 0 && CompareTextPos(e, end) == 0)
      return f;
  }
  return nullptr;
}

// Removes both marks of a field as a step (found where the text holds them).
void removeFieldMarks(TDoc& doc, TField* field) {
  TTextPos s, e;
  if (!FindFieldMarks(doc, doc.Refs.IdOf(field), s, e)) return;
  auto* step = new TInsDelFieldOperation(&doc, 1, field);
  step->StartPar = s.Par;
  step->StartOffset = s.Offset;
  step->EndPar = e.Par;
  step->EndOffset = e.Offset;
  RunStep(doc, step);
}

}  // namespace

void PrepareSelectionForTyping(TDoc& Doc) {
  const std::int32_t count = Doc.Selection->GetCount();
  if (count == 0 || Doc.Selection->IsEmpty()) return;
  const bool touchesNote = count == 1 && SelectionTouchesNoteEnd(Doc);
  if (count == 1 && !touchesNote) {
    TFragment f = *Doc.Selection->GetItem(0);
    if (Doc.Flag(mfTableStructure) || !FragmentCutsTableRow(Doc, f)) return;
    // A range that covers exactly one cell with its mark gives up the mark.
    TFragment cell;
    GetCellRange(Doc, f.StartPos.Par, cell);
    const bool oneCell = CompareTextPos(cell.StartPos, f.StartPos) == 0 &&
                         ((f.EndPos.Par == cell.EndPos.Par && f.EndPos.Offset == cell.EndPos.Offset) ||
                          (f.EndPos.Par == cell.EndPos.Par + 1 && f.EndPos.Offset == 0));
    if (oneCell) {
      TTextPos end{cell.EndPos.Par, cell.EndPos.Offset - 1, 0, 0};
      if (CompareTextPos(end, f.StartPos) <= 0) {
        Doc.Selection->Clear();
        return;
      }
      // An end at the start of an empty last paragraph stands after the mark
      // before it: that mark goes, so the cell keeps no empty paragraph.
      if (end.Offset == 0 && end.Par > f.StartPos.Par) end = TTextPos{end.Par - 1, parLength(Doc, end.Par - 1), 0, 0};
      Doc.Selection->SetFragment(f.StartPos.Par, f.StartPos.Offset, end.Par, end.Offset);
      return;
    }
  }
  TTextPos end = Doc.Selection->GetItem(0)->EndPos;
  end.Line = 0;
  if (end.Par >= Doc.GetParCount()) end = TTextPos{Doc.GetParCount() - 1, 0, 0, 0};
  if (end.Offset >= parLength(Doc, end.Par)) end.Offset = parLength(Doc, end.Par) - 1;
  Doc.Selection->Clear();
  SetEditCaret(Doc, end);
}

namespace {

// The flags of the character an overtyped character replaces: those of the
// text (smart spacing among them); the objects the text brings may live
// elsewhere, but a replaced object is the document's own and goes with it.
std::uint32_t overtypeDeletionFlags(std::uint32_t Flags) { return Flags & ~ifKeepObjectsOwned; }

}  // namespace

void InputContent(TDoc& Doc, TMemory& Content, std::int32_t ParCount, std::uint32_t Flags) {
  PrepareSelectionForTyping(Doc);
  TFragment f;
  if (firstFragment(Doc, f)) {
    ReplaceRangeWithContent(Doc, f.StartPos, f.EndPos, Flags, ParCount, Content);
    return;
  }
  const TTextPos at = caretOffRowEnd(Doc);
  const TTextPos caret = InsertContentAt(Doc, Content, at, Flags, Doc.GetStoryOfPar(at.Par), ParCount);
  // A symbol entered by its code overwrites in overtype mode.
  if (overtype() && !Doc.Flag(mfPastingClipHistory) && Doc.Flag(mfSymbolByCode) &&
      caret.Offset < parLength(Doc, caret.Par) - 1) {
    DeleteText(Doc, nullptr, caret, afterChar(Doc, caret), overtypeDeletionFlags(Flags));
  }
}

void InputText(TDoc& Doc, const TMemory& Text, std::uint32_t Flags) {
  PrepareSelectionForTyping(Doc);
  TFragment f;
  if (firstFragment(Doc, f)) {
    ReplaceRangeText(Doc, f.StartPos, f.EndPos, Flags, Text);
    return;
  }
  const TTextPos at = caretOffRowEnd(Doc);
  TCharFormat typing = Doc.TypingFormat;
  const TTextPos caret = InsertPlainText(Doc, Text, at, Flags, &typing);
  SetEditCaret(Doc, caret);
  const std::int32_t c = singleChar(Text, Flags);
  // Overtype: a typed character replaces the one after it, never the mark.
  if (overtype() && !Doc.Flag(mfPastingClipHistory) && (c == 9 || c >= 32) &&
      caret.Offset < parLength(Doc, caret.Par) - 1) {
    DeleteText(Doc, nullptr, caret, afterChar(Doc, caret), overtypeDeletionFlags(Flags));
    SetEditCaret(Doc, caret);
  }
  // Enter at the end of a paragraph.
  if (c == 13 && caret.Offset == parLength(Doc, caret.Par) - 1 && caret.Par > at.Par) {
    const TStyle* style = Doc.Styles ? Doc.Styles->GetStyle(Doc.GetPar(caret.Par)->ParFormat().StyleIndex) : nullptr;
    if (style && style->NextStyle >= 0 && style->NextStyle != Doc.GetPar(caret.Par)->ParFormat().StyleIndex &&
        Doc.Styles->GetStyle(style->NextStyle)) {
      const TFragment here{caret, caret};
      ApplyStyle(Doc, nullptr, &here, style->NextStyle, 1, nullptr, nullptr);
      Doc.SetFlag(mfKeepCurrentCharFormat, false);
    }
    const std::int32_t before = caret.Par - 1;
    if (parLength(Doc, before) == 1 && isListItem(Doc, before) && EditingServices().RemoveListFromParagraphs) {
      // Enter in an empty list item ends the list: both paragraphs leave it
      // (the range ends after the new paragraph's mark, so it counts too).
      Doc.Selection->SetFragment(before, 0, caret.Par, parLength(Doc, caret.Par));
      EditingServices().RemoveListFromParagraphs(Doc);
      Doc.Selection->Clear();
      SetEditCaret(Doc, caret);
      Doc.SetFlag(mfKeepCurrentCharFormat, true);
    }
  }
}

void ReplaceRangeText(TDoc& Doc, const TTextPos& Start, const TTextPos& End, std::uint32_t Flags,
                      const TMemory& Text) {
  TTextPos start = Start, end = End;
  start.Line = end.Line = 0;
  // 1.
  StepBackFromFinalMark(Doc, start, end, Flags);
  // 2. Find and Replace keeps the formats of the paragraphs it replaces.
  std::vector<TParFormat> parFormats;
  std::vector<TCharFormat> markFormats;
  const bool reachesNext = end.Par > start.Par ||
                           (end.Par < Doc.GetParCount() && end.Offset == parLength(Doc, end.Par));
  if (Doc.Flag(mfFindReplacing) && reachesNext && containsReturn(Text, Flags)) {
    std::int32_t last = end.Offset == parLength(Doc, end.Par) ? end.Par + 1 : end.Par;
    last = std::min(last, Doc.GetParCount() - 1);
    for (std::int32_t par = start.Par; par <= last; ++par) {
      parFormats.push_back(Doc.GetPar(par)->ParFormat());
      TCharFormat mark;
      Doc.GetRawCharFormatAt(par, parLength(Doc, par) - 1, mark);
      markFormats.push_back(mark);
    }
  }
  // 3. The replaced text of a hyperlink is no link.
  if (!Doc.Flag(mfKeepReplacedLinks) && EditingServices().DeactivateHyperlink && hyperlinkSpanning(Doc, start, end))
    EditingServices().DeactivateHyperlink(Doc, start, end);
  // 4, 5. One bracket of the field marks around the deletion and the new text.
  Doc.Caret = start;
  TFieldMarksBracket marks(Doc, !Doc.Flag(mfReplaceBracketed));
  Doc.PushFlag(mfDeleteMarksBracketed);
  try {
    marks.Lift(start, end, 0);
    DeleteText(Doc, nullptr, start, end, Flags & ~ifSmartSpacing);
  } catch (...) {
    Doc.PopFlag();
    throw;
  }
  Doc.PopFlag();
  // 6. The new text takes the format of the text it replaces.
  TCharFormat typing = Doc.TypingFormat;
  if (!Doc.Flag(mfSelectionSwitch131)) {
    const std::int32_t highlight = Doc.TypingFormat.Highlight;
    typing = Doc.EdgeFormatStart;
    typing.Highlight = highlight;
    if (DocServices().ApplyInputLanguage) DocServices().ApplyInputLanguage(&Doc, typing);
    Doc.TypingFormat = typing;
  }
  // 7, 8.
  TTextPos caret = start;
  if (Text.Size > 0) {
    Doc.PushFlag(mfInsertMarksBracketed);
    try {
      caret = InsertPlainText(Doc, Text, start, Flags, &typing);
    } catch (...) {
      Doc.PopFlag();
      throw;
    }
    Doc.PopFlag();
  }
  marks.Restore(start, caret);
  SetEditCaret(Doc, caret);
  // 9.
  if (!parFormats.empty()) {
    for (std::int32_t par = start.Par; par <= caret.Par; ++par) {
      const std::size_t i = std::min<std::size_t>(static_cast<std::size_t>(par < caret.Par ? par - start.Par : parFormats.size() - 1),
                                                  parFormats.size() - 1);
      const TFragment here{TTextPos{par, 0, 0, 0}, TTextPos{par, 0, 0, 0}};
      TParFormat format = parFormats[i];
      ApplyParFormat(Doc, nullptr, &here, format);
      const std::int32_t len = parLength(Doc, par);
      const TFragment mark{TTextPos{par, len - 1, 0, 0}, TTextPos{par, len, 0, 0}};
      ApplyCharFormat(Doc, nullptr, &mark, markFormats[i], 0);
    }
    SetEditCaret(Doc, caret);
  }
  // 10.
  Doc.GetPostActions().Selection->Clear();
}

void DeleteSelectionForTyping(TDoc& Doc) {
  // Whole cells of one table are emptied cell by cell.
  const bool wholeCells = !Doc.Selection->IsEmpty() && IsWholeCellsFragment(Doc, *Doc.Selection);
  if (wholeCells) {
    Doc.PushFlag(mfDeletingText);
  } else {
    Doc.PushFlagOff(mfDeletingText);
  }
  try {
    // Whole cells: one range (and so one marker) for each cell.
    TCompoundFragment* fragments = nullptr;
    if (wholeCells) {
      fragments = SplitFragmentsByRows(Doc, *Doc.Selection);
      SplitFragmentsByCells(Doc, *fragments);
    } else {
      fragments = AllocCompoundFragment();
      fragments->Assign(*Doc.Selection);
    }
    fragments->Normalize();
    if (fragments->GetCount() > 0) {
      // Markers of an earlier typing at several places go.
      for (std::int32_t i = Doc.Fields->Count - 1; i >= 0; --i) {
        auto* f = Doc.Fields->Get<TField>(i);
        if (f->Kind == FieldKindBookmark && (f->NoteFlags & 4)) removeFieldMarks(Doc, f);
      }
      // Each range from the last goes, and a marker takes its place (a
      // marker set first would go with the range it starts).
      for (std::int32_t i = fragments->GetCount() - 1; i >= 0; --i) {
        const TFragment f = *fragments->GetItem(i);
        if (IsFragmentEmpty(f)) continue;
        // The marker goes where the deletion leaves the caret (an empty cell
        // deletes nothing and leaves it at the range's start).
        Doc.Caret = TTextPos{f.StartPos.Par, f.StartPos.Offset, 0, 0};
        DeleteText(Doc, nullptr, f.StartPos, f.EndPos, 0);
        const TTextPos at = Doc.Caret;
        auto* marker = new TField(FieldKindBookmark);
        std::u16string name(1, MultiTypingMarkPrefix);
        for (char c : std::to_string(i)) name += static_cast<char16_t>(c);
        marker->Instruction = name;
        marker->NoteFlags = 6;
        Doc.Refs.Add(marker);
        auto* step = new TInsDelFieldOperation(&Doc, 0, marker);
        step->StartPar = step->EndPar = at.Par;
        step->StartOffset = step->EndOffset = at.Offset;
        step->StartMarksBefore = 0;
        step->EndMarksBefore = 0x7FFFFFFF;
        RunStep(Doc, step);
      }
      const TTextPos first = fragments->GetItem(0)->StartPos;
      Doc.Caret = first;
      Doc.GetPostActions().CaretPos = first;
      Doc.GetPostActions().Selection->Clear();
      auto* end = new TDeactivate_OvertypeMulSelection_Operation(&Doc);
      Doc.AddSubOperation(end);
    }
    ReleaseCompoundFragment(fragments);
  } catch (...) {
    Doc.PopFlag();
    throw;
  }
  Doc.PopFlag();
}

namespace {

// "__fastnav" and the smallest number from 1 that no bookmark of the document has.
std::u16string freeFastNavName(TDoc& doc) {
  std::vector<std::u16string> used;
  for (std::int32_t i = 0; i < doc.Fields->Count; ++i) {
    const auto* f = doc.Fields->Get<TField>(i);
    if (f->Kind == FieldKindBookmark) used.push_back(f->Instruction);
  }
  for (std::int32_t n = 1;; ++n) {
    std::u16string name = u"__fastnav";
    for (char c : std::to_string(n)) name += static_cast<char16_t>(c);
    if (std::find(used.begin(), used.end(), name) == used.end()) return name;
  }
}

}  // namespace

void SetFastNavigationMarks(TDoc& Doc, std::int32_t Slot) {
  const TEditingServices& s = EditingServices();
  if (Slot < 0 || Slot > 9) throw EQuilloraError(FormatMessage("There is no fast navigation slot %d.", Slot));
  if (!s.ResetFastNavSlot || !s.AddFastNavMarker)
    throw EOperationUnavailable("Locations for fast navigation cannot be remembered.");
  Doc.PushFlag(mfNoSpellcheckRestart);
  try {
    s.ResetFastNavSlot(Slot, Doc);
    Doc.UpdateFieldIndex();
    std::vector<TFragment> places;
    for (std::int32_t i = 0; i < Doc.Selection->GetCount(); ++i)
      if (!IsFragmentEmpty(*Doc.Selection->GetItem(i))) places.push_back(*Doc.Selection->GetItem(i));
    if (places.empty()) places.push_back(TFragment{Doc.Caret, Doc.Caret});
    for (const TFragment& place : places) {
      auto* marker = new TField(FieldKindBookmark);
      marker->Instruction = freeFastNavName(Doc);
      marker->NoteFlags = nfPrivateBookmark | nfFastNavigation;
      Doc.InsertFieldAround(marker, place.StartPos.Par, place.StartPos.Offset, place.EndPos.Par, place.EndPos.Offset);
      Doc.UpdateFieldIndex();
      s.AddFastNavMarker(Slot, marker);
    }
  } catch (...) {
    Doc.PopFlag();
    throw;
  }
  Doc.PopFlag();
  TPostActions& pa = Doc.GetPostActions();
  pa.CaretPos = Doc.Caret;
  pa.Selection->Assign(*Doc.Selection);
}

namespace {

// The locale of the text on the clipboard; 0 when it gives none. A value up
// to 1023 is a primary language: it gets the default sublanguage.
std::int32_t clipboardLocale() {
  const bool opened = OpenClipboard(nullptr) != 0;  // else it is open for the paste already
  std::int32_t locale = 0;
  if (HANDLE h = GetClipboardData(CF_LOCALE)) {
    const auto* data = static_cast<const std::uint8_t*>(GlobalLock(h));
    if (data && GlobalSize(h) >= 4) locale = static_cast<std::int32_t>(data[0] | data[1] << 8 | data[2] << 16 | data[3] << 24);
    GlobalUnlock(h);
  }
  if (opened) CloseClipboard();
  locale &= 0xFFFF;
  if (locale > 0 && locale <= 1023) locale |= 0x400;
  return locale;
}

}  // namespace

std::int32_t GetCaretLanguage(const TDoc& Doc) {
  const std::int32_t language = Doc.CurrentCharFormat.Language;
  if (language != FormatUnset || Doc.GetParCount() == 0) return language;
  TTextPos start = Doc.Selection->GetCount() > 0 ? Doc.Selection->GetItem(0)->StartPos : Doc.Caret;
  start.Par = std::clamp(start.Par, 0, Doc.GetParCount() - 1);
  // The format before the position after the first character.
  const std::int32_t offset = std::clamp(start.Offset + 1, 0, parLength(Doc, start.Par));
  return GetLanguageAt(Doc, start.Par, offset);
}

void ChooseInputLanguage(TDoc& Doc, TCharFormat& Format) {
  if (Doc.Flag(mfNoInputLanguage)) return;
  const bool pasting = Doc.Flag(mfClipboardLocale);
  std::int32_t language = pasting ? clipboardLocale() : 0;
  if (language == 0) {
    if (Doc.Flag(mfSystemLanguage)) {
      language = UserDefaultLanguage();
    } else if (Doc.Flag(mfDocumentLanguage)) {
      language = Doc.DocCharFormat.Language;
    } else {
      std::int32_t current = Doc.CurrentCharFormat.Language;
      if (current == FormatUnset) current = Format.Language;
      const std::int32_t keyboard = LanguageOfLayout(GetKeyboardLayout(0));
      const bool western = current > 0 && current != FormatUnset && GetLocaleCodePage(current & 0xFFFF) == 1252 &&
                           GetLocaleCodePage(keyboard) == 1252;
      language = western && !Doc.Flag(mfUntouchedNew) ? current : keyboard;
    }
  }
  if (Doc.NewTextLanguage > 0) language = Doc.NewTextLanguage;
  language &= 0xFFFF;
  if (language <= 0 || language == (Format.Language & 0xFFFF)) return;
  Format.Language = language;
  // The same face in the language's character set.
  TFontManager* fm = GetFontManager();
  const TRegFont* font = Format.Font >= 0 ? fm->GetFont(Format.Font) : nullptr;
  if (!font) return;
  const std::int32_t charset = GetLocaleCharset(static_cast<LCID>(language), pasting);
  if (charset == font->Charset) return;
  const std::int32_t other = fm->GetFontForCharset(font->FaceId, charset);
  if (other >= 0) Format.Font = other;
}
