#include "operations/Notes.h"

#include <algorithm>
#include <vector>

#include "core/containers/List.h"
#include "core/containers/Memory.h"
#include "core/text/FontManager.h"
#include "core/utils/Locale.h"
#include "document/history/Dispatcher.h"
#include "document/history/InsDel.h"
#include "document/history/StructSteps.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "operations/Deletion.h"
#include "operations/DocumentSettings.h"
#include "operations/Insertion.h"
#include "operations/StyleOperations.h"

namespace {

bool isNote(const TField* f) { return f && f->Kind == FieldKindNoteText; }

// The last paragraph of a note: its end mark may stand at the start of the
// paragraph after its text.
std::int32_t lastParOf(const TField& note) {
  const TFragment& r = note.Range;
  return r.EndPos.Offset == 0 && r.EndPos.Par > r.StartPos.Par ? r.EndPos.Par - 1 : r.EndPos.Par;
}

// Moves paragraphs First..Last to before paragraph To, within their story.
void movePars(TDoc& doc, std::int32_t first, std::int32_t last, std::int32_t to) {
  auto* step = new TMoveParsOperation(&doc);
  step->From = first;
  step->Count = last - first + 1;
  step->To = to;
  step->FixFields = 1;
  RunStep(doc, step);
  doc.UpdateFieldIndex();
}

void reorderStory(TDoc& doc, std::int32_t story) {
  TList notes;
  doc.UpdateFieldIndex();
  CollectStoryNotes(doc, notes, story);
  std::vector<TField*> wanted;
  for (std::int32_t i = 0; i < notes.Count; ++i)
    if (notes.Get<TField>(i)->Reference) wanted.push_back(notes.Get<TField>(i));
  std::stable_sort(wanted.begin(), wanted.end(), [](const TField* a, const TField* b) {
    return CompareTextPos(a->Reference->Range.StartPos, b->Reference->Range.StartPos) < 0;
  });
  // Each note in turn goes before the first of those not yet in place. The
  // story is read again only after a move (editing runs this after every
  // change, and the notes are nearly always in order).
  for (std::size_t k = 0; k < wanted.size(); ++k) {
    if (static_cast<std::int32_t>(k) >= notes.Count || notes.Get<TField>(static_cast<std::int32_t>(k)) == wanted[k])
      continue;
    const TField* here = notes.Get<TField>(static_cast<std::int32_t>(k));
    movePars(doc, wanted[k]->Range.StartPos.Par, lastParOf(*wanted[k]), here->Range.StartPos.Par);
    CollectStoryNotes(doc, notes, story);
  }
}

void appendFormat(TMemory& content, const TCharFormat& format) {
  for (int k = 0; k < CharFormatFieldCount; ++k) AppendContentRecord(content, static_cast<std::uint8_t>(k), format.Field(k));
}

// The set fields of a reference-mark format.
void appendSetFields(TMemory& content, const TCharFormat& format) {
  for (int k = 0; k < CharFormatFieldCount; ++k)
    if (format.Field(k) != FormatUnset) AppendContentRecord(content, static_cast<std::uint8_t>(k), format.Field(k));
}

// The font a custom mark chosen as a symbol is shown in: the registered font
// of that face in the symbol set when the face is a symbol font, else in the
// character set of the language.
std::int32_t symbolFontNumber(const TInsertNote_Options& options) {
  TFontManager* fm = GetFontManager();
  std::int32_t charset = GetLocaleCharset(static_cast<LCID>(options.Language), true);
  if (const TRegFont* first = fm->GetFont(fm->IndexOfFont(options.SymbolFont)); first && first->Charset == SYMBOL_CHARSET)
    charset = SYMBOL_CHARSET;
  return fm->FindOrAddFont(options.SymbolFont, charset, false);
}

// A note's mark: the automatic number, or the custom mark (inside a SYMBOL
// field in the symbol's font when one is given). Format is the format in
// force before the mark, which a symbol's font returns to.
void appendMark(TDoc& doc, TMemory& content, const TInsertNote_Options& options, const TCharFormat& format) {
  if (options.CustomMark.empty()) {
    AppendContentRecord(content, ccSpecialChar, scNoteReference);
    return;
  }
  std::int32_t symbolId = 0;
  if (!options.SymbolFont.empty()) {
    auto* symbol = new TField(FieldKindCode);
    symbol->FieldType = ftSymbol;
    BuildSymbolInstruction(options.CustomMark[0], std::u16string(options.SymbolFont.begin(), options.SymbolFont.end()),
                           symbol->Instruction);
    symbolId = doc.Refs.Add(symbol);
    AppendContentRecord(content, ccFieldStart, symbolId);
    AppendContentRecord(content, cfFont, symbolFontNumber(options));
  }
  for (const char16_t c : options.CustomMark) {
    if (c < 32) continue;
    if (c > 127)
      AppendContentRecord(content, ccWideChar, c);
    else
      content.AppendByte(static_cast<std::uint8_t>(c));
  }
  if (symbolId) {
    AppendContentRecord(content, cfFont, format.Font);
    AppendContentRecord(content, ccFieldEnd, symbolId);
  }
}

std::int32_t markLength(const TInsertNote_Options& options) {
  if (options.CustomMark.empty()) return 1;
  return static_cast<std::int32_t>(
      std::count_if(options.CustomMark.begin(), options.CustomMark.end(), [](char16_t c) { return c >= 32; }));
}

// Moves the marks standing at the start of paragraph Par to the start of
// paragraph To (the note that started there stays whole after a new one).
struct TStartMark {
  TField* Field;
  bool IsEnd;
};

std::vector<TStartMark> liftStartMarks(TDoc& doc, std::int32_t par) {
  std::vector<TStartMark> marks;
  if (par >= doc.GetParCount()) return marks;
  for (TContentCursor k(doc.GetPar(par)->Content); !k.AtEnd() && !k.AtText() && !k.IsCharRecord(); k.Next())
    if (k.IsFieldMark())
      if (auto* f = doc.Refs.GetAs<TField>(k.Value())) marks.push_back({f, k.Code() == ccFieldEnd});
  for (auto it = marks.rbegin(); it != marks.rend(); ++it) doc.InsertOrRemoveFieldMark(it->Field, par, 0, it->IsEnd, true, 0);
  return marks;
}

}  // namespace

void InsertNote(TDoc& Doc, const TInsertNote_Options& Options) {
  const std::int32_t story = Options.Story == 2 ? StoryEndnotes : StoryFootnotes;
  // 1. The reference point.
  TTextPos at = Doc.Caret;
  if (Doc.Selection->GetCount() > 0 && !IsFragmentEmpty(*Doc.Selection->GetItem(0))) {
    const TFragment first = *Doc.Selection->GetItem(0);
    DeleteText(Doc, nullptr, first.StartPos, first.EndPos, 0);
    at = first.StartPos;
  }
  at.Line = 0;
  TCharFormat inForce;
  Doc.GetRawCharFormatAt(at.Par, at.Offset > 0 ? at.Offset - 1 : 0, inForce);
  const TCharFormat& refFormat = story == StoryFootnotes ? Doc.FootnoteRefFormat : Doc.EndnoteRefFormat;
  // 2. The two fields, linked.
  auto* reference = new TField(FieldKindNoteReference);
  auto* note = new TField(FieldKindNoteText);
  auto* number = new TField(FieldKindNoteMark);
  reference->NoteText = note;
  note->Reference = reference;
  note->IsEndnote = story == StoryEndnotes ? 1 : 0;
  if (Options.CustomMark.empty()) reference->NoteFlags |= nfAutoNumbered;
  const std::int32_t refId = Doc.Refs.Add(reference);
  const std::int32_t noteId = Doc.Refs.Add(note);
  const std::int32_t numberId = Doc.Refs.Add(number);
  // 3. The reference in the text; the note is not there yet to be ordered.
  TMemory refContent;
  AppendContentRecord(refContent, ccFieldStart, refId);
  appendFormat(refContent, inForce);
  appendSetFields(refContent, refFormat);
  TCharFormat markFormat = inForce;
  MergeCharFormat(markFormat, refFormat);
  appendMark(Doc, refContent, Options, markFormat);
  AppendContentRecord(refContent, ccFieldEnd, refId);
  appendFormat(refContent, inForce);
  // The marks starting at R come back after the reference's start: the
  // reference's start mark goes first among them in any case.
  Doc.PushFlag(mfNoNoteReordering);
  Doc.PushFlag(mfMoveBookmarkStarts);
  try {
    Doc.LiftFieldMarks(at, at, 1);
    InsertContentAt(Doc, refContent, at, ifContentClosed, Doc.GetStoryOfPar(at.Par), 0);
    Doc.RestoreFieldMarks(at, at);
  } catch (...) {
    Doc.PopFlags(2);
    throw;
  }
  Doc.PopFlags(2);
  // 4. The note style.
  const std::int32_t styleId = story == StoryFootnotes ? bsFootnoteText : bsEndnoteText;
  EnsureBuiltInStyles(Doc, {styleId});
  const std::int32_t styleIndex = Doc.Styles->IndexOfBuiltIn(styleId);
  TCharFormat noteFormat = DefaultCharFormat;
  // 6. The note's paragraph: the default paragraph format, then the note style.
  TParFormat parFormat = DefaultParFormat;
  if (const TStyle* style = Doc.Styles->GetStyle(styleIndex)) {
    ResolveStyleFormat(*style, &noteFormat, &parFormat, 0);
    parFormat.StyleIndex = styleIndex;
  }
  FillUnsetCharFormat(noteFormat, DefaultCharFormat);
  FillUnsetParFormat(parFormat, DefaultParFormat);
  // 5. The note's paragraph, first in its story; what started there follows it.
  TMemory noteContent;
  AppendContentRecord(noteContent, ccFieldStart, noteId);
  AppendContentRecord(noteContent, ccFieldStart, numberId);
  appendFormat(noteContent, noteFormat);
  appendSetFields(noteContent, refFormat);
  TCharFormat noteMarkFormat = noteFormat;
  MergeCharFormat(noteMarkFormat, refFormat);
  appendMark(Doc, noteContent, Options, noteMarkFormat);
  AppendContentRecord(noteContent, ccFieldEnd, numberId);
  appendFormat(noteContent, noteFormat);
  noteContent.AppendByte(' ');
  AppendContentRecord(noteContent, ccSpecialChar, scParagraphMark);
  AppendContentRecord(noteContent, ccFieldEnd, noteId);
  AppendPieceEnd(noteContent, &parFormat);
  const std::int32_t notePar = Doc.GetStoryFirstPar(story);
  const std::vector<TStartMark> moved = liftStartMarks(Doc, notePar);
  auto* step = new TInsDelOperation(&Doc, 0);
  step->Content.Assign(noteContent);
  step->StartPar = notePar;
  step->StartOffset = 0;
  step->ParCount = 1;
  step->Story = static_cast<std::uint8_t>(story);
  RunStep(Doc, step);
  for (const TStartMark& m : moved)
    Doc.InsertOrRemoveFieldMark(m.Field, notePar + 1, 0, m.IsEnd, false, TDoc::FieldSlotLast);
  ReorderNotes(Doc);
  Doc.UpdateFieldIndex();
  // 7. The caret after the note's mark and its space.
  TFragment range;
  Doc.GetFieldRange(note, range);
  const TTextPos caret{range.StartPos.Par, std::max(1, markLength(Options)) + 1, 0, 0};
  Doc.Caret = caret;
  TPostActions& post = Doc.GetPostActions();
  post.CaretPos = caret;
  post.Selection->Clear();
}

void ReorderNotes(TDoc& Doc) {
  if (Doc.Flag(mfNoNoteReordering) || !Doc.CurrentOperation) return;
  reorderStory(Doc, StoryFootnotes);
  reorderStory(Doc, StoryEndnotes);
}

void ConvertNotes(TDoc& Doc, const TList& Notes) {
  Doc.UpdateFieldIndex();
  TList* converted = nullptr;
  for (std::int32_t i = Notes.Count - 1; i >= 0; --i) {
    auto* note = Notes.Get<TField>(i);
    if (!isNote(note) || !Doc.Fields->ContainsItem(note)) continue;
    const bool toEndnote = note->IsEndnote == 0;
    const std::int32_t styleId = toEndnote ? bsEndnoteText : bsFootnoteText;
    EnsureBuiltInStyles(Doc, {styleId});
    Doc.UpdateFieldIndex();
    const std::int32_t first = note->Range.StartPos.Par, last = lastParOf(*note);
    const std::int32_t style = Doc.Styles->IndexOfBuiltIn(styleId);
    if (style >= 0) {
      const TFragment pars{TTextPos{first, 0, 0, 0},
                           TTextPos{last, std::max(0, Doc.GetPar(last)->GetLength() - 1), 0, 0}};
      ApplyStyle(Doc, nullptr, &pars, style, 1, nullptr, nullptr);
    }
    auto* step = new TMoveParsOperation(&Doc);
    step->From = first;
    step->Count = last - first + 1;
    step->FromStory = static_cast<std::uint8_t>(toEndnote ? StoryFootnotes : StoryEndnotes);
    step->ToStory = static_cast<std::uint8_t>(toEndnote ? StoryEndnotes : StoryFootnotes);
    step->To = Doc.GetStoryFirstPar(step->ToStory);
    step->StoryChange = 1;
    step->FixFields = 1;
    RunStep(Doc, step);
    if (!converted) converted = new TList();
    converted->Add(note);
  }
  if (!converted) return;
  auto* flip = new TConvertNotesOperation(&Doc);
  for (std::int32_t i = converted->Count - 1; i >= 0; --i) flip->Notes->Add(converted->GetItem(i));
  delete converted;
  RunStep(Doc, flip);
  ReorderNotes(Doc);
  Doc.UpdateFieldIndex();
  TField* firstNote = nullptr;
  for (std::int32_t i = 0; i < Notes.Count; ++i) {
    auto* note = Notes.Get<TField>(i);
    if (isNote(note) && Doc.Fields->ContainsItem(note) &&
        (!firstNote || CompareTextPos(note->Range.StartPos, firstNote->Range.StartPos) < 0))
      firstNote = note;
  }
  TPostActions& post = Doc.GetPostActions();
  if (firstNote) post.CaretPos = TTextPos{firstNote->Range.StartPos.Par, firstNote->Range.StartPos.Offset, 0, 0};
  post.Selection->Clear();
}

void RegisterNoteWorkers() {
  DocServices().ReorderNotes = [](TDoc* doc) { ReorderNotes(*doc); };
  SetOperationWorker(okInsertNote, [](TDoc& doc, TOperationArgs& args) {
    if (const auto* options = static_cast<const TInsertNote_Options*>(args.Arg(0))) InsertNote(doc, *options);
  });
  SetOperationWorker(okConvertNotes, [](TDoc& doc, TOperationArgs& args) {
    if (const auto* notes = static_cast<const TList*>(args.Arg(0))) ConvertNotes(doc, *notes);
  });
}
