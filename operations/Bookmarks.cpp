/*
 * Puts field marks around positions in the document: bookmarks, index entries and fields of a
 * code. The operations that work on a selection take their places from a copied list of fragments,
 * with the caret as an empty fragment when nothing is selected. Apart from bookmarks, which go
 * through the document's own call, new fields pass through one helper that registers the field and
 * runs the insertion step. The caret and selection to show afterwards go into the document's post
 * actions once the steps have run. At the end, the operation kinds are bound to these functions by
 * workers that unpack untyped arguments.
 */
#include "operations/Bookmarks.h"

#include <algorithm>
#include <string_view>

#include "core/containers/StringList.h"
#include "core/utils/Locale.h"
#include "document/history/Dispatcher.h"
#include "document/history/StructSteps.h"
#include "document/model/CompoundFragment.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Selection.h"
#include "document/model/TextAccess.h"
#include "operations/Insertion.h"
#include "operations/Typing.h"
#include "platform/nls/Nls.h"

namespace {

// Counted in characters before the name becomes UTF-8, where a Latin-1 letter above 127 takes two
// bytes.
constexpr std::size_t MaxNameLength = 40;

// Takes a character code from 0 to 255. Quotes are left to isQuote, so the two tests are used
// together; "&" (38) is in neither set and stays in a name. The inverted exclamation and question
// marks (161, 191) count just for Spanish.
bool isSeparator(std::uint8_t c, bool spanish) {
  if ((c >= 2 && c <= 15) || c == 17 || (c >= 19 && c <= 21) || c == ' ') return true;
  if ((c >= 33 && c <= 37) || (c >= 40 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 95) ||
      (c >= 123 && c <= 126))
    return true;
  for (std::uint8_t s : {128, 130, 132, 133, 147, 148, 153, 169, 171, 174, 187})
    if (c == s) return true;
  return spanish && (c == 161 || c == 191);
}

bool isQuote(std::uint8_t c) {
  return c == 34 || c == 39 || c == 96 || c == 132 || (c >= 145 && c <= 148) || c == 171 || c == 187;
}

// Names are built here as UTF-8, while the document looks them up as wide text.
bool exists(TDoc& doc, const std::string& name) {
  std::u16string wide;
  Utf8ToWide(name, wide);
  return doc.BookmarkExists(wide, nullptr);
}

// The fragments an operation works on: the selection's, or the caret.
std::vector<TFragment> targets(TDoc& doc) {
  std::vector<TFragment> out;
  // The fragments are copied out, so callers do not walk the live selection while they insert
  // marks.
  if (doc.Selection && !doc.Selection->IsEmpty()) {
    for (std::int32_t i = 0; i < doc.Selection->GetCount(); ++i) out.push_back(*doc.Selection->GetItem(i));
  } else {
    out.push_back(TFragment{doc.Caret, doc.Caret});
  }
  return out;
}

// Stores the caret and selection as they stand at the call, so callers run their steps first and
// call this last.
void keepCaretAndSelection(TDoc& doc) {
  TPostActions& post = doc.GetPostActions();
  post.CaretPos = doc.Caret;
  post.Selection->Assign(*doc.Selection);
}

// The number of field marks standing at a character position.
std::int32_t marksAt(TDoc& doc, const TTextPos& at) {
  TPar* p = doc.GetPar(at.Par);
  p->NormalizeContent();
  std::int32_t n = 0;
  TContentCursor c(p->Content);
  for (; !c.AtEnd(); c.Next()) {
    // Marks at an offset come before the character of that offset, so the count ends on reaching
    // that character or anything further on. With two marks in front of the character at offset 0,
    // the result for offset 0 is 2.
    if (c.Offset() > at.Offset || (c.Offset() == at.Offset && (c.AtText() || c.IsCharRecord()))) break;
    if (c.Offset() == at.Offset && c.AtRecord() && c.IsFieldMark()) ++n;
  }
  return n;
}

// Asks the platform, so letters outside ASCII count as part of a word too.
bool alnum(char16_t c) { return IsCharAlphaNumericW(c) != 0; }

}  // namespace

void InsertFieldWithSlots(TDoc& doc, TField* field, const TFragment& range, std::int32_t startSlot,
                          std::int32_t endSlot) {
  // A field that already has an id keeps it; a new one is registered before the step refers to it.
  if (doc.Refs.IdOf(field) == 0) doc.Refs.Add(field);
  if (TextPosEqual(range.StartPos, range.EndPos)) {
    // The start slot may exceed the marks present, so it is first cut down to their number. With
    // two marks at the position, startSlot 5 and endSlot 0, start is 2 and the end slot becomes 3,
    // directly behind the field's own start mark.
    const std::int32_t start = std::min(startSlot, marksAt(doc, range.StartPos));
    endSlot = std::max(endSlot, start + 1);
  }
  auto* step = new TInsDelFieldOperation(&doc, 0, field);
  step->StartPar = range.StartPos.Par;
  step->StartOffset = range.StartPos.Offset;
  step->StartMarksBefore = startSlot;
  step->EndPar = range.EndPos.Par;
  step->EndOffset = range.EndPos.Offset;
  step->EndMarksBefore = endSlot;
  RunStep(doc, step);
}

// Picks the source text, turns it into 8-bit characters, repairs both ends, and then looks for a
// free variant. The name is free at the time of the call but nothing reserves it, so the bookmark
// should be added before other names are made.
void MakeBookmarkName(TDoc& Doc, const TFragment& Range, std::string& Name) {
  TFragment range = Range;
  if (IsFragmentEmpty(range)) {
    TFragment sentence;
    GetSentenceAt(Doc, Doc.Caret, sentence);
    range = sentence;
    // With the caret inside the sentence, the name starts at the caret instead of the sentence's
    // beginning.
    if (PosInFragment(Doc.Caret, sentence)) range.StartPos = Doc.Caret;
  }
  // The range's part in its first paragraph.
  if (range.EndPos.Par != range.StartPos.Par)
    MakeTextPos(range.StartPos.Par, Doc.GetPar(range.StartPos.Par)->GetLength(), range.EndPos);
  std::u16string text;
  GetFragmentText(Doc, range, 0, text);
  // The cut comes before characters are dropped below, so dropped ones are not made up from later
  // text and the name may turn out shorter.
  if (text.size() > MaxNameLength) text.resize(MaxNameLength);
  // (The paragraph's own mark is no part of the name.)
  std::erase_if(text, [](char16_t c) { return c == u'\r' || c == u'\n' || c == 0x0B; });
  // An empty heading is named by its list label.
  if (text.empty() && range.StartPos.Par >= 0 && range.StartPos.Par < Doc.GetParCount())
    text = Doc.GetPar(range.StartPos.Par)->GetListLabelText();
  const std::int32_t language = FieldServices().DefaultLanguage ? FieldServices().DefaultLanguage() : 1033;
  // The low ten bits of a Windows language id hold the primary language, and 10 is Spanish: 1034
  // (0x40A) and 2058 (0x80A) both give 10, while the fallback 1033 gives 9.
  const bool spanish = (language & 0x3FF) == 10;
  Name.clear();
  for (char16_t c : text) {
    if (c > 255) continue;
    auto b = static_cast<std::uint8_t>(c);
    // Tested before isSeparator, whose range 2 to 15 would turn these two into underscores.
    if (b == 0x0D || b == 0x0B) continue;  // the paragraph's own mark
    if (isSeparator(b, spanish) || isQuote(b)) b = '_';
    Name += static_cast<char>(b);
    if (Name.size() == MaxNameLength) break;
  }
  // "2nd draft." has become "2nd_draft_" by now; this makes it "_2nd_draft_", and trimming the end
  // leaves "_2nd_draft". Text made of separators alone is trimmed to nothing and gets a numbered
  // name below.
  if (!Name.empty() && Name[0] >= '0' && Name[0] <= '9') Name.insert(Name.begin(), '_');
  while (!Name.empty() && Name.back() == '_') Name.pop_back();
  // Bookmark names are stored as UTF-8; the 8-bit characters above 127 are Latin-1.
  std::u16string latin(Name.begin(), Name.end());
  // Where char is signed, the copy above widens a byte such as 0xE9 to 0xFFE9; going through
  // unsigned char restores 0x00E9.
  for (std::size_t i = 0; i < latin.size(); ++i) latin[i] = static_cast<unsigned char>(Name[i]);
  WideToUtf8(latin, Name);
  if (Name.empty()) {
    for (std::int32_t n = 1;; ++n)
      if (!exists(Doc, "Bookmark_" + std::to_string(n))) {
        Name = "Bookmark_" + std::to_string(n);
        return;
      }
  }
  // A free name is kept as it is; a taken one tries "_1", "_2" and so on until one is free.
  if (!exists(Doc, Name)) return;
  for (std::int32_t n = 1;; ++n)
    if (!exists(Doc, Name + "_" + std::to_string(n))) {
      Name += "_" + std::to_string(n);
      return;
    }
}

TField* AddBookmark(TDoc& Doc, const std::string& Name) {
  TField* last = nullptr;
  std::int32_t n = 2;
  bool first = true;
  // Field marks share the offset of the character they precede, so marks inserted for one fragment
  // do not shift the positions copied for the next.
  for (const TFragment& range : targets(Doc)) {
    std::string name = Name;
    if (!first) {
      while (exists(Doc, Name + "_" + std::to_string(n))) ++n;
      // The counter carries on across fragments. For three fragments named "x" with "x_2" already
      // taken, the names are "x", "x_3" and "x_4".
      name = Name + "_" + std::to_string(n++);
    }
    first = false;
    auto* bookmark = new TField(FieldKindBookmark);
    Utf8ToWide(name, bookmark->Instruction);
    Doc.InsertFieldAround(bookmark, range.StartPos.Par, range.StartPos.Offset, range.EndPos.Par,
                          range.EndPos.Offset);
    last = bookmark;
  }
  keepCaretAndSelection(Doc);
  return last;
}

void InsertIndexEntry(TDoc& Doc, const std::u16string& Instruction) {
  for (const TFragment& range : targets(Doc)) {
    auto* entry = new TField(FieldKindCode);
    entry->FieldType = ftIndexEntry;
    entry->Instruction = Instruction;
    // An empty range with slots 0 and last: the start mark goes ahead of the marks at that offset
    // and the end mark behind them.
    InsertFieldWithSlots(Doc, entry, TFragment{range.StartPos, range.StartPos}, 0, TDoc::FieldSlotLast);
  }
  keepCaretAndSelection(Doc);
}

void MarkIndexEntries(TDoc& Doc, const TWideStringList& Texts, const TWideStringList& Instructions) {
  TFragment scope;
  GetMainAndNotesRange(Doc, scope);
  TList here;  // freed however the marking ends (inserting an entry may throw)
  // Texts and instructions pair up by position; surplus items of the longer list are ignored.
  for (std::int32_t t = 0; t < Texts.Count && t < Instructions.Count; ++t) {
    const std::u16string& wanted = Texts.GetString(t);
    const std::u16string& instruction = Instructions.GetString(t);
    if (wanted.empty()) continue;
    for (std::int32_t par = scope.StartPos.Par; par <= scope.EndPos.Par && par < Doc.GetParCount(); ++par) {
      TPar* p = Doc.GetPar(par);
      // The length includes the paragraph mark, so a paragraph holding exactly the wanted text is
      // still searched: "cat" has length 4, which is more than 3.
      if (p->GetLength() <= static_cast<std::int32_t>(wanted.size())) continue;
      const std::u16string text = p->GetWideText();
      std::size_t at = 0;
      bool found = false;
      // A rejected match moves the search on by one character, so overlapping matches are tried as
      // well. Looking for "cat" in "concat cat" rejects position 3, where "n" stands before it,
      // and accepts 7. Case must match.
      for (; (at = text.find(wanted, at)) != std::u16string::npos; ++at) {
        // A side is checked just when the wanted text has a letter or digit there: "C++" is
        // accepted in "C++x" because it ends in "+".
        const bool startOk = !alnum(wanted.front()) || at == 0 || !alnum(text[at - 1]);
        const std::size_t after = at + wanted.size();
        const bool endOk = !alnum(wanted.back()) || after >= text.size() || !alnum(text[after]);
        if (startOk && endOk) {
          found = true;
          break;
        }
      }
      if (!found) continue;
      const TTextPos pos{par, static_cast<std::int32_t>(at), 0, 0};
      here.Count = 0;
      Doc.GetFieldsInRange(TFragment{pos, pos}, here);
      bool skip = false;
      for (std::int32_t i = 0; i < here.Count && !skip; ++i) {
        const TField* f = here.Get<TField>(i);
        if (f->Kind != FieldKindCode) continue;
        // An identical entry at this very place makes a repeated run add nothing; one with another
        // instruction does not hinder. The end of an index or table of contents counts as outside
        // it. A skip moves on to the next paragraph, not to a later occurrence in this one.
        if (f->FieldType == ftIndexEntry)
          skip = TextPosEqual(f->Range.StartPos, pos) && f->Instruction == instruction;
        else if (f->FieldType == ftIndex || f->FieldType == ftToc)
          skip = CompareTextPos(f->Range.StartPos, pos) <= 0 && CompareTextPos(pos, f->Range.EndPos) < 0;
      }
      if (skip) continue;
      auto* entry = new TField(FieldKindCode);
      entry->FieldType = ftIndexEntry;
      entry->Instruction = instruction;
      InsertFieldWithSlots(Doc, entry, TFragment{pos, pos}, 0, TDoc::FieldSlotLast);
    }
  }
  keepCaretAndSelection(Doc);
}

void EditField(TDoc& Doc, TField* Field, const std::u16string& Instruction) {
  // An unchanged instruction runs no step, so nothing is recorded for it.
  if (!Field || Field->Instruction == Instruction) return;
  auto* step = new TEditFieldOperation(&Doc);
  step->Field = Field;
  step->Instruction = Instruction;
  RunStep(Doc, step);
  keepCaretAndSelection(Doc);
}

void InsertFieldObject(TDoc& Doc, TField* Field) {
  if (!Field) return;
  // End slot 0 would come before the start, but for an empty range InsertFieldWithSlots raises it
  // to directly after the start mark.
  InsertFieldWithSlots(Doc, Field, TFragment{Doc.Caret, Doc.Caret}, TDoc::FieldSlotLast, 0);
  Doc.GetPostActions().CaretPos = Doc.Caret;
}

TField* InsertFieldOfCode(TDoc& Doc, std::uint8_t Code, const std::u16string& Switches) {
  // Guards the lookup in LocalFieldCodeStr below.
  if (Code >= FieldCodeCount) return nullptr;
  // A placeholder that the field's first update replaces by its result.
  TMemory placeholder;
  placeholder.AppendByte(Code == ftNumWords ? 'a' : '?');
  InputText(Doc, placeholder, 0);
  Doc.Selection->Clear();
  const TTextPos end = Doc.Caret;
  // At offset 0 no character stands before the caret in this paragraph, and the range below would
  // begin at -1.
  if (end.Offset == 0) return nullptr;
  auto* field = new TField(FieldKindCode);
  field->FieldType = Code;
  const char* word = LocalFieldCodeStr[Code];
  field->Instruction.assign(word, word + std::char_traits<char>::length(word));
  if (!Switches.empty()) field->Instruction += u" " + Switches;
  // The range is the one placeholder character before the caret. Start slot last and end slot 0
  // put the new marks next to it, inside marks already standing at either end.
  InsertFieldWithSlots(Doc, field, TFragment{TTextPos{end.Par, end.Offset - 1, 0, 0}, end}, TDoc::FieldSlotLast, 0);
  // Brings the field index up to date before field->Range is read for the caret.
  Doc.UpdateFieldIndex();
  TPostActions& post = Doc.GetPostActions();
  post.CaretPos = field->Range.EndPos;
  post.Selection->Clear();
  return field;
}

void RegisterBookmarkWorkers() {
  SetOperationWorker(okAddBookmark, [](TDoc& doc, TOperationArgs& args) {
    // A missing name becomes an empty one, and the made field is handed back just when the caller
    // passed a place for it.
    const auto* name = static_cast<const std::string*>(args.Arg(0));
    TField* made = AddBookmark(doc, name ? *name : std::string());
    if (auto** out = static_cast<TField**>(args.Arg(1))) *out = made;
  });
  SetOperationWorker(okMarkIndexEntry, [](TDoc& doc, TOperationArgs& args) {
    // Without an instruction nothing is inserted; the workers below treat missing texts or
    // instructions the same way.
    if (const auto* instruction = static_cast<const std::u16string*>(args.Arg(0))) InsertIndexEntry(doc, *instruction);
  });
  SetOperationWorker(okMarkIndexEntries, [](TDoc& doc, TOperationArgs& args) {
    const auto* texts = static_cast<const TWideStringList*>(args.Arg(0));
    const auto* instructions = static_cast<const TWideStringList*>(args.Arg(1));
    if (texts && instructions) MarkIndexEntries(doc, *texts, *instructions);
  });
  SetOperationWorker(okEditField, [](TDoc& doc, TOperationArgs& args) {
    const auto* instruction = static_cast<const std::u16string*>(args.Arg(1));
    // The field is argument 0 and the instruction argument 1; EditField itself turns away a null
    // field.
    if (instruction) EditField(doc, static_cast<TField*>(args.Arg(0)), *instruction);
  });
  SetOperationWorker(okInsertField, [](TDoc& doc, TOperationArgs& args) {
    InsertFieldObject(doc, static_cast<TField*>(args.Arg(0)));
  });
}
