// The section, document-property and note-separator workers.
#include "operations/SectionOperations.h"

#include <algorithm>
#include <map>
#include <vector>

#include "core/Exceptions.h"
#include "document/history/Dispatcher.h"
#include "document/history/FormatSteps.h"
#include "document/history/InsDel.h"
#include "document/history/Operation.h"
#include "document/history/StructSteps.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "files/LoadDriver.h"
#include "files/SaveDriver.h"
#include "operations/Deletion.h"
#include "operations/Editing.h"
#include "operations/Formatting.h"
#include "operations/Paste.h"

namespace {

// Records where the caret and selection go once the operation ends. With resetLine only the
// caret's Line becomes 0: section and note formatting ask for that, while document properties and
// note separators keep the line.
void keepSectionCaretAndSelection(TDoc& doc, bool resetLine) {
  TPostActions& pa = doc.GetPostActions();
  pa.CaretPos = doc.Caret;
  if (resetLine) pa.CaretPos.Line = 0;
  pa.Selection->Assign(*doc.Selection);
}

// Valid paragraphs run from 0 to GetParCount() - 1; anything else throws before a step is built on
// it.
void checkPar(const TDoc& doc, std::int32_t par) {
  if (par < 0 || par >= doc.GetParCount()) throw EQuilloraError("Invalid paragraph.");
}

// Argument 0 is the section format and argument 1 the range. Both are borrowed pointers, and a
// null one throws before the document is touched.
void formatSectionsWorker(TDoc& doc, TOperationArgs& a) {
  const auto* format = static_cast<const TSectFormat*>(a.Arg(0));
  const auto* range = static_cast<const TFragment*>(a.Arg(1));
  if (!format || !range) throw EQuilloraError("No section format to apply.");
  FormatSections(doc, *range, *format);
}

void sectionBreakWorker(TDoc& doc, TOperationArgs& a) { ChangeSectionBreak(doc, a.Int(0), a.Byte(1)); }

void sameAsPreviousWorker(TDoc& doc, TOperationArgs&) { ToggleSameAsPrevious(doc); }

// The content of a header or footer area as prepared content for this
// document, whole paragraphs between new container marks of Field: the
// area's text goes through rich text and a hidden document, as a paste
// does, so its fields, pictures and lists become this document's own.
bool copyAreaContent(TDoc& doc, const TFragment& area, TField* field, TMemory& content) {
  // Field must already be in doc.Refs, because its id is written into the marks. On false, content
  // has not been touched; on true it replaces whatever content held.
  TMemory rtf;
  TDocSavingOptions save;
  save.ToMemory = 1;
  save.Target = &rtf;
  save.Range = area;
  save.Format = dfRtf;
  save.Flags = soCopy;
  save.CopyingSelection = true;
  // SaveDocument reports success as 0, unlike LoadDocument below, which returns true.
  if (SaveDocument(doc, save) != 0) return false;
  TDoc source(true);
  // Both flags have to be set before LoadDocument, since they steer how the hidden document takes
  // the text in.
  source.SetFlag(mfNoSectionStructure, true);
  source.SetFlag(mfPasteIntoHeaderFooter, true);
  TDocOpeningOptions load;
  load.FromMemory = 1;
  load.Format = dfRtf;
  load.Data = rtf.Data;
  load.Size = rtf.Size;
  if (!LoadDocument(source, load)) return false;
  TMemory body;
  // The last main-story paragraph's index plus one is the number of paragraphs to take, so the
  // other stories of the hidden document are left out.
  InsertDocument(doc, source, source.GetStoryLastPar(StoryMain) + 1, body);
  // Where the last paragraph ends: the end mark goes in front of it.
  std::int32_t lastEnd = -1;
  // The cursor runs through the whole body, so lastEnd finishes as the position of the last piece
  // end, or stays -1 when there is none.
  for (TPieceCursor k(body); !k.AtEnd(); k.Next())
    if (k.AtPieceEnd()) lastEnd = k.Pos();
  const std::int32_t id = doc.Refs.IdOf(field);
  content.Clear();
  AppendContentRecord(content, ccFieldStart, id);
  // Without a piece end the body is an unfinished paragraph, so a paragraph mark and a piece end
  // are added, with the field end between them.
  if (lastEnd < 0) {
    content.Append(body.Data, body.Size);
    AppendContentRecord(content, ccSpecialChar, scParagraphMark);
    AppendContentRecord(content, ccFieldEnd, id);
    AppendPieceEnd(content, nullptr);
    return true;
  }
  // The body is split at its last piece end. For two paragraphs the result is field start, first
  // paragraph with its piece end, second paragraph, field end, last piece end; the field end thus
  // stays inside the last paragraph instead of opening another one.
  content.Append(body.Data, lastEnd);
  AppendContentRecord(content, ccFieldEnd, id);
  content.Append(body.Data + lastEnd, body.Size - lastEnd);
  return true;
}

void mergeSectionsWorker(TDoc& doc, TOperationArgs& a) {
  auto* target = static_cast<TSection*>(a.Arg(0));
  auto* source = static_cast<TSection*>(a.Arg(1));
  if (!target || !source) throw EQuilloraError("No sections to join.");
  // Argument 0 receives the settings of argument 1; swapping them would keep the wrong section's
  // format.
  AssignSectionFormat(doc, target, source);
}

void docPropsWorker(TDoc& doc, TOperationArgs& a) {
  const auto* props = static_cast<const TDocProps*>(a.Arg(0));
  if (!props) throw EQuilloraError("No document properties to apply.");
  ChangeDocProps(doc, *props);
}

void noteSeparatorWorker(TDoc& doc, TOperationArgs& a) { SetNoteSeparators(doc, a.Byte(0)); }

// The section settings' service: the document keeps its reference formats.
void formatNoteSettings(TDoc& doc, const TSectionSettings& settings, const TFragment& range) {
  // Passing the document's own reference formats makes both comparisons in FormatNotes come out
  // equal, so the references in the text are not reformatted.
  FormatNotes(doc, settings.Footnotes, settings.Endnotes, doc.FootnoteRefFormat, doc.EndnoteRefFormat, range);
}

// Gives the note references of one kind (endnotes or footnotes) and the
// note number marks of its story a new format. The ranges come from the
// marks in the text, so they hold whatever state the field index is in.
void formatNoteReferences(TDoc& doc, bool endnotes, const TCharFormat& format) {
  const std::int32_t story = endnotes ? StoryEndnotes : StoryFootnotes;
  // All ranges are gathered before the first format is applied, so the cursor never walks content
  // that is being changed.
  std::vector<TFragment> ranges;
  // Start marks still waiting for their end mark, keyed by reference id. The map outlives the
  // paragraph loop, so a field may end in a later paragraph than it began.
  std::map<std::int32_t, TTextPos> open;
  for (std::int32_t par = 0; par < doc.GetParCount(); ++par) {
    for (TContentCursor k(doc.GetPar(par)->Content); !k.AtEnd(); k.Next()) {
      if (!k.AtRecord() || !k.IsFieldMark()) continue;
      const auto* f = doc.Refs.GetAs<TField>(k.Value());
      if (!f) continue;
      bool mine = false;
      if (f->Kind == FieldKindNoteReference) {
        // The linked note text decides the kind when there is one; the field's own IsEndnote
        // counts only without it.
        mine = (f->NoteText ? f->NoteText->IsEndnote : f->IsEndnote) == (endnotes ? 1 : 0);
      } else if (f->Kind == FieldKindNoteMark) {
        // A number mark is assigned by the story its paragraph lies in, not by a property of the
        // field.
        mine = doc.GetStoryOfPar(par) == story;
      }
      if (!mine) continue;
      if (k.Code() == ccFieldStart) {
        // The cursor stands on the start mark itself, so its offset is where the field's text
        // begins.
        open[k.Value()] = TTextPos{par, k.Offset(), 0, 0};
      } else if (auto it = open.find(k.Value()); it != open.end()) {
        TFragment r;
        MakeFragment(it->second.Par, it->second.Offset, par, k.Offset(), r);
        // A field with nothing between its marks gives an empty range, which is dropped.
        if (!IsFragmentEmpty(r)) ranges.push_back(r);
        open.erase(it);
      }
    }
  }
  for (const TFragment& r : ranges) ApplyCharFormat(doc, nullptr, &r, format, 0);
}

}  // namespace

void FormatSections(TDoc& Doc, const TFragment& Range, const TSectFormat& Format) {
  // Both ends are checked before the step is created, so a bad range throws with nothing to undo
  // or free.
  checkPar(Doc, Range.StartPos.Par);
  checkPar(Doc, Range.EndPos.Par);
  RunStep(Doc, new TFormatSectOperation(&Doc, Format, Range));
  keepSectionCaretAndSelection(Doc, true);
}

void ChangeSectionBreak(TDoc& Doc, std::int32_t Par, std::uint8_t Kind) {
  checkPar(Doc, Par);
  // The cast gives null when the paragraph ends with no section break. That case and an unchanged
  // kind both return without adding a step.
  auto* section = dynamic_cast<TSection*>(Doc.GetPar(Par)->GetSectionBreak());
  if (!section || section->SectFormat.BreakKind == Kind) return;
  auto* step = new TChangeSectBreakOperation(&Doc);
  step->Par = Par;
  step->Kind = Kind;
  RunStep(Doc, step);
  TPostActions& pa = Doc.GetPostActions();
  pa.CaretPos = Doc.Caret;
  pa.CaretPos.Line = 0;
  pa.Selection->Clear();
}

bool SectionLinksHeaderFooter(const TDoc& Doc, const TField* Area) {
  // A null Area skips the loop and gives false, so empty links never count as a match.
  for (std::int32_t i = 0; Area && i < Doc.Sections->Count; ++i)
    for (const TField* link : Doc.Sections->Get<TSection>(i)->HeadersFooters)
      if (link == Area) return true;
  return false;
}

void ToggleSameAsPrevious(TDoc& Doc) {
  auto* edited = dynamic_cast<TField*>(Doc.EditedHeaderFooter);
  if (!edited) throw EQuilloraError("No header or footer is being edited.");
  // The section is found from the page being edited, so the section bounds must be current first.
  Doc.UpdateSectionBounds();
  TSection* section = Doc.GetSectionOfPage(Doc.EditedPage);
  const std::int32_t index = section ? Doc.Sections->IndexOfItem(section) : -1;
  if (index < 0) return;
  // The place of the edited one: in this section or the nearest before it.
  int slot = -1;
  // A section may show a header it does not link itself. If section 2 has an empty place and
  // section 1 links the edited one in place 3, the search goes on to section 1 and slot becomes 3.
  for (std::int32_t i = index; i >= 0 && slot < 0; --i) {
    const auto& links = Doc.Sections->Get<TSection>(i)->HeadersFooters;
    for (int k = 0; k < HeaderFooterCount && slot < 0; ++k)
      if (links[static_cast<std::size_t>(k)] == edited) slot = k;
  }
  if (slot < 0) return;
  const auto at = static_cast<std::size_t>(slot);
  // The links are changed in a copy and handed over whole, so SetSectionHeaders can compare old
  // with new and record one step.
  std::array<TField*, HeaderFooterCount> links = section->HeadersFooters;
  TField* next = nullptr;
  if (links[at]) {
    // Linked to the section before: the nearest one with its own in that place shows.
    for (std::int32_t i = index - 1; i >= 0 && !next; --i) next = Doc.Sections->Get<TSection>(i)->HeadersFooters[at];
    // Without an earlier section to take over in this place, nothing changes and the section keeps
    // its own.
    if (!next) return;
    TField* own = links[at];
    // The range is copied while the field is still linked; the deletion below works from this
    // copy.
    const TFragment area = own->Range;
    links[at] = nullptr;
    SetSectionHeaders(Doc, section, links);
    // The text goes unless another section still shows it.
    const std::int32_t last = area.EndPos.Par;
    // The end stops one character short of the paragraph's length, so the last paragraph mark
    // stays. With length 10 the deletion ends at offset 9; an empty paragraph gives 0, not -1.
    const TTextPos end{last, std::max(0, Doc.GetPar(last)->GetLength() - 1), 0, 0};
    // This test must follow SetSectionHeaders, or the section's own old link would count as
    // another user and the text would never go. An area without text to remove is skipped.
    if (!SectionLinksHeaderFooter(Doc, own) && CompareTextPos(area.StartPos, end) < 0)
      DeleteText(Doc, nullptr, area.StartPos, end, dfInternal);
  } else {
    // Its own copy of the one shown, appended to the header and footer story.
    TField* field = InsertHeaderFooterCopy(Doc, edited->Range);
    if (!field) throw EQuilloraError("The header or footer could not be copied.");
    links[at] = field;
    SetSectionHeaders(Doc, section, links);
    next = field;
  }
  // Editing moves on to the header or footer now shown in that place, and the caret goes to the
  // start of its text.
  Doc.EditedHeaderFooter = next;
  TPostActions& pa = Doc.GetPostActions();
  pa.CaretPos = TTextPos{next->Range.StartPos.Par, 0, 0, 0};
  pa.Selection->Clear();
}

TField* InsertHeaderFooterCopy(TDoc& Doc, const TFragment& Area) {
  auto* field = new TField(FieldKindHeaderFooter);
  // The field is registered before copying because copyAreaContent writes its id into the content.
  // Both failure paths below take it out of Refs again before freeing it.
  Doc.Refs.Add(field);
  TMemory content;
  bool copied = false;
  try {
    copied = copyAreaContent(Doc, Area, field, content);
  } catch (...) {
    Doc.Refs.Remove(Doc.Refs.IdOf(field));
    delete field;
    throw;
  }
  if (!copied) {
    Doc.Refs.Remove(Doc.Refs.IdOf(field));
    delete field;
    return nullptr;
  }
  auto* step = new TInsDelOperation(&Doc, 0);
  step->Content.Assign(content);
  // The old paragraph count is the index of the first new one. With 40 paragraphs and 2 copied
  // ones, first is 40 and last becomes 41, which gives the field's range.
  const std::int32_t first = Doc.GetParCount();
  step->StartPar = first;
  step->StartOffset = 0;
  step->ParCount = CountPieces(content);
  step->Story = StoryHeadersFooters;
  Doc.PushFlag(mfInsertingHeaderFooter);
  try {
    // The step runs before it is added to the operation, so if it throws it is still owned here
    // and is deleted.
    step->Redo();
  } catch (...) {
    Doc.PopFlag();
    delete step;
    throw;
  }
  Doc.PopFlag();
  const std::int32_t last = Doc.GetParCount() - 1;
  MakeFragment(first, 0, last, Doc.GetPar(last)->GetLength(), field->Range);
  Doc.AddSubOperation(step);
  return field;
}

void AssignSectionFormat(TDoc& Doc, TSection* Target, TSection* Source) {
  if (Target == Source) return;
  auto* step = new TAssignSectOperation(&Doc);
  step->Target = Target;
  step->Source = Source;
  RunStep(Doc, step);
  // The bounds are brought up to date before LastPar of either section is read.
  Doc.UpdateSectionBounds();
  // The break between the two belongs to whichever section ends first, so Target may stand before
  // or after Source.
  const std::int32_t p = std::min(Target->LastPar, Source->LastPar);
  checkPar(Doc, p);
  if (!Doc.GetPar(p)->GetSectionBreak()) return;
  Doc.PushFlag(mfStructureChange);
  try {
    // The break is the last character of its paragraph. For three letters and a break the length
    // is 4 and breakAt is 3.
    const std::int32_t breakAt = Doc.GetPar(p)->GetLength() - 1;
    TCharFormat format;
    // The new mark takes the format of the character before the break, or of offset 0 when the
    // break stands alone.
    Doc.GetRawCharFormatAt(p, std::max(0, breakAt - 1), format);
    TMemory mark;
    mark.AppendByte('\r');
    // Inserting in front of the break splits the paragraph: P keeps the text and the new mark, and
    // P + 1 holds just the break, ready to be deleted whole.
    InsertPlainText(Doc, mark, TTextPos{p, breakAt, 0, 0}, 0, &format);
    // The break now ends the paragraph after P alone: it goes with its
    // paragraph end, and the sections' settings and header and footer texts
    // stay as they are (Target already links Source's).
    DeleteText(Doc, nullptr, TTextPos{p + 1, 0, 0, 0}, TTextPos{p + 2, 0, 0, 0}, dfInternal);
  } catch (...) {
    Doc.PopFlag();
    throw;
  }
  Doc.PopFlag();
  TPostActions& pa = Doc.GetPostActions();
  // The caret goes in front of the new paragraph mark, where the break used to be.
  pa.CaretPos = TTextPos{p, std::max(0, Doc.GetPar(p)->GetLength() - 1), 0, 0};
  pa.Selection->Clear();
}

void ChangeDocProps(TDoc& Doc, const TDocProps& Props) {
  auto* step = new TChangeDocPropsOperation(&Doc);
  step->Props = Props;
  RunStep(Doc, step);
  keepSectionCaretAndSelection(Doc, false);
}

void SetNoteSeparators(TDoc& Doc, std::uint8_t Value) {
  // An unchanged value adds no step, so undo has no empty entry for it.
  if (Value == Doc.NoteSeparator) return;
  auto* step = new TNoteSeparatorOperation(&Doc);
  step->Value = Value;
  RunStep(Doc, step);
  keepSectionCaretAndSelection(Doc, false);
}

void SetSectionHeaders(TDoc& Doc, TSection* Section, const std::array<TField*, HeaderFooterCount>& Links) {
  // Arrays are compared link by link; equal links or a null section leave the operation as it was.
  if (!Section || Section->HeadersFooters == Links) return;
  auto* step = new TChangeSectHeadersOperation(&Doc);
  step->Section = Section;
  step->Headers = Links;
  RunStep(Doc, step);
}

void FormatNotes(TDoc& Doc, const TNoteSettings& Footnotes, const TNoteSettings& Endnotes,
                 const TCharFormat& FootnoteRefFormat, const TCharFormat& EndnoteRefFormat, const TFragment& Range) {
  // Each kind is compared with the document's current format before the step below runs, and only
  // a kind that differs has its references and number marks reformatted.
  if (!CharFormatsEqual(FootnoteRefFormat, Doc.FootnoteRefFormat))
    formatNoteReferences(Doc, false, FootnoteRefFormat);
  if (!CharFormatsEqual(EndnoteRefFormat, Doc.EndnoteRefFormat)) formatNoteReferences(Doc, true, EndnoteRefFormat);
  auto* step = new TFormatNotesOperation(&Doc, EndnoteRefFormat, FootnoteRefFormat, Endnotes, Footnotes, Range);
  try {
    step->Redo();
  } catch (...) {
    delete step;
    throw;
  }
  // The step is kept when it reports a change, or when one of its reference formats still differs
  // from the document's after Redo. Otherwise it is freed and the caret and selection are not
  // recorded.
  if (!step->Changed && CharFormatsEqual(step->FootnoteRefFormat, Doc.FootnoteRefFormat) &&
      CharFormatsEqual(step->EndnoteRefFormat, Doc.EndnoteRefFormat)) {
    delete step;
    return;
  }
  Doc.AddSubOperation(step);
  keepSectionCaretAndSelection(Doc, true);
}

// Ties each operation kind to its worker and fills the section settings' note service. It has to
// run before an operation of these kinds is started.
void RegisterSectionWorkers() {
  SetOperationWorker(okFormatSections, formatSectionsWorker);
  SetOperationWorker(okSectionBreak, sectionBreakWorker);
  SetOperationWorker(okSameAsPrevious, sameAsPreviousWorker);
  SetOperationWorker(okMergeSections, mergeSectionsWorker);
  SetOperationWorker(okDocProps, docPropsWorker);
  SetOperationWorker(okNoteSeparator, noteSeparatorWorker);
  SectionServices().FormatNoteSettings = formatNoteSettings;
}
