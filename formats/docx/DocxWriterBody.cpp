// The DOCX writer's body: stories and ranges, paragraphs with their runs and
// text, special characters, field marks, bookmarks, notes, horizontal rules
// and pictures with their media files.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <exception>

#include "document/model/AutoList.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Field.h"
#include "document/model/RecordScan.h"
#include "document/model/Section.h"
#include "document/model/Styles.h"
#include "document/model/TableStructure.h"
#include "files/SaveDriver.h"
#include "files/rtf/RtfPictureConversions.h"
#include "formats/docx/DocxWriterState.h"
#include "codecs/xml/Xml.h"
#include "platform/nls/CodePages.h"

namespace {

std::string num(std::int64_t V) { return std::to_string(V); }

// Points with "." whatever the locale.
std::string points(double Twips) {
  // Twips are twentieths of a point, so 250 gives "12.5". A locale with a decimal comma makes
  // snprintf write "12,5", which the replace below turns back into "12.5".
  char s[32];
  std::snprintf(s, sizeof s, "%g", Twips / 20.0);
  std::string out = s;
  std::replace(out.begin(), out.end(), ',', '.');
  return out;
}

// A scale of zero or less counts as 100 percent, so an unset scale does not shrink a picture to
// nothing.
std::int32_t scaleOf(std::int32_t Scale) { return Scale > 0 ? Scale : 100; }

// Appends the markup of a tree made for the moment (in a part that keeps
// blanks) and frees it.
void takeText(TXML* E, std::string& Out) {
  // PreserveSpace has to be set before the markup is made. The tree is gone afterwards, so the
  // caller must not use E again nor leave it in a parent that would still reach it.
  E->PreserveSpace = 1;
  XmlAppendText(Out, *E);
  E->FreeTree();
}

// The same for every child of a holder made for the moment, in order.
void takeChildren(TXML& Holder, std::string& Out) {
  for (std::int32_t i = 0; i < Holder.Count; ++i) {
    TXML* child = Holder.Child(i);
    child->PreserveSpace = 1;
    XmlAppendText(Out, *child);
    child->FreeTree();
  }
  // The children were freed in the loop; clearing drops the pointers to them, so the holder keeps
  // none that dangle.
  Holder.Clear();
}

// The markup of an empty element with one attribute.
std::string emptyElement(std::string_view Name, std::string_view Attr, std::string_view Value) {
  // Value is put in without escaping, so callers pass fixed words or numbers. With "br", "type"
  // and "page" the result is <w:br w:type="page"/>.
  std::string out = "<w:";
  out += Name;
  out += " w:";
  out += Attr;
  out += "=\"";
  out += Value;
  out += "\"/>";
  return out;
}

}  // namespace

// ---- stories -------------------------------------------------------------------------------

bool TDocxWriter::StoryRange(const TField* Field, TFragment& Story) {
  // The first call scans the paragraphs after the main text once and notes the range of every note
  // text and header or footer; later calls only look it up. The flag is set before the scan, so a
  // document without such stories is not scanned again.
  if (!storyRangesFound) {
    storyRangesFound = true;
    TFragment stories;
    MakeFragment(Doc.StoryParCounts[StoryMain], 0, Doc.GetParCount() - 1, 0, stories);
    if (stories.StartPos.Par < Doc.GetParCount())
      ForEachRecord(Doc, stories, [&](std::int32_t p, const TContentCursor& k) {
        if (!k.IsFieldMark()) return;
        const auto* f = Doc.Refs.GetAs<TField>(k.Value());
        if (f && (f->Kind == FieldKindNoteText || f->Kind == FieldKindHeaderFooter)) {
          const std::int32_t offset = k.Offset();
          // The first mark met fixes the start, and try_emplace leaves it alone when the end mark
          // comes. Marks at paragraph 12, offset 0 and paragraph 14, offset 5 give just that
          // range; a field without an end mark keeps an empty range at its start.
          TFragment& range = storyRanges.try_emplace(f, TFragment{{p, offset}, {p, offset}}).first->second;
          if (k.Code() == ccFieldEnd) range.EndPos = {p, offset};
        }
      });
  }
  // A field without marks outside the main text has no story: the result is false and Story is
  // left as it was.
  const auto it = storyRanges.find(Field);
  if (it == storyRanges.end()) return false;
  Story = it->second;
  return true;
}

std::int32_t TDocxWriter::FieldId(const TField* Field) {
  // The ids are the positions in the field list, collected on first use. The start and end of a
  // bookmark both ask here, which is what makes their ids match. A field that is not in the list
  // falls back to its reference id.
  if (fieldIds.empty() && Doc.Fields)
    for (std::int32_t i = 0; i < Doc.Fields->Count; ++i) fieldIds.emplace(Doc.Fields->Get<TField>(i), i);
  const auto it = fieldIds.find(Field);
  return it == fieldIds.end() ? Doc.Refs.IdOf(Field) : it->second;
}

// Writes one story into Parent as part of Part. The writer's state is set aside, WriteRange does
// the paragraphs, whatever is still open at the end is closed, and the state is put back, so calls
// can nest.
void TDocxWriter::WriteStory(const TFragment& Story, TXML* Part, TXML* Parent, bool MainText) {
  // A story written inside another (a note inside a paragraph, a header
  // inside section properties) keeps the outer one's state.
  TOut savedOut = std::move(Out);
  std::vector<TField*> savedOpen, savedDeferred;
  // Swapping with empty vectors also leaves the members empty, so a field end inside this story
  // cannot close a field of the outer one.
  savedOpen.swap(OpenFields);
  savedDeferred.swap(Deferred);
  const bool savedRefs[2] = {NoteRefActive[0], NoteRefActive[1]};
  const bool savedTable = InTable;
  TXML* savedPart = CurPart;
  // Relationships of pictures and the choice between footnote and endnote marks depend on CurPart,
  // so it has to be set before anything is written.
  CurPart = Part;
  NoteRefActive[0] = NoteRefActive[1] = false;
  InTable = false;
  Out = TOut{};

  WriteRange(Story, Parent);
  if (Out.P) {
    // Fields that end beyond the story end with it, the last opened first;
    // end marks still waiting go into its last paragraph.
    const std::vector<TField*> waiting = std::move(Deferred);
    // A moved-from vector has no promised content, so it is emptied explicitly. The -1 passed
    // below means no paragraph: WriteFieldEnd then never defers the mark again, and since each
    // call removes a field from OpenFields, the second loop comes to an end.
    Deferred.clear();
    for (TField* f : waiting) WriteFieldEnd(f, -1);
    while (!OpenFields.empty()) WriteFieldEnd(OpenFields.back(), -1);
    // WriteRange leaves its last paragraph open so that the end marks above could still go into
    // it. It has to be finished before Out is replaced by the saved state.
    FinishParagraph();
  }
  // The properties of the last section stand after the last paragraph, not inside one as for a
  // section break. They are written only for a whole save whose range reaches the very end of the
  // section's last paragraph.
  if (MainText && !Ctx.Options.SavingSelection && Doc.GetStoryOfPar(Story.EndPos.Par) == StoryMain) {
    TSection* section = Doc.GetSectionOfPar(Story.EndPos.Par);
    if (section && section->LastPar == Story.EndPos.Par &&
        Story.EndPos.Offset >= Doc.GetPar(Story.EndPos.Par)->GetLength())
      WriteSectPr(section, Parent);
  }

  CurPart = savedPart;
  InTable = savedTable;
  NoteRefActive[0] = savedRefs[0];
  NoteRefActive[1] = savedRefs[1];
  OpenFields.swap(savedOpen);
  Deferred.swap(savedDeferred);
  Out = std::move(savedOut);
}

void TDocxWriter::WriteRange(const TFragment& Story, TXML* Parent) {
  const bool mainText = CurPart == Document;
  // In the main text, tables are written as such only when RangeLeavesCell holds for the saved
  // range; otherwise their paragraphs go out as plain ones. Other stories always look for tables.
  const bool tables = !mainText || RangeLeavesCell(Doc, Range);
  const bool topLevel = Parent == Body;
  for (std::int32_t p = Story.StartPos.Par; p <= Story.EndPos.Par; ++p) {
    // What the body holds is complete once the next child begins.
    if (topLevel) FlushBody();
    TPar* par = Doc.GetPar(p);
    // A table starts at a paragraph flagged as in one, or at a cell's last
    // paragraph that lost the flag (its cell mark still ends a cell).
    if (tables && !InTable && (par->ParFormat().InTable == 1 || (!IsParInTable(Doc, p) && IsCellEndPar(Doc, p)))) {
      // WriteTable returns the first paragraph after those it wrote, and the loop adds one itself:
      // for a table over paragraphs 5 to 8 it returns 9, p becomes 8 and the next round starts at
      // 9.
      p = WriteTable(p, Story, Parent) - 1;
      continue;
    }
    // Only the first and last paragraph of the range are cut; when they are the same one, both
    // limits apply to it.
    const std::int32_t from = p == Story.StartPos.Par ? Story.StartPos.Offset : 0;
    const std::int32_t to = p == Story.EndPos.Par ? Story.EndPos.Offset : par->GetLength();
    WriteParagraph(p, from, to, Parent);
    if (mainText && !InTable) {
      ++Ctx.ParsWritten;
      UpdateWriterProgress(Ctx);
    }
  }
}

// ---- paragraphs and runs ---------------------------------------------------------------------

const std::string& TDocxWriter::RunPropsText(const TCharFormat& Format) {
  // The key holds every format field and whether a field instruction is being written, so the two
  // cases never share markup. OpenRun keeps the address of the returned text, so cached entries
  // must neither move nor be removed while a run is open.
  TRunKey key;
  for (int i = 0; i < CharFormatFieldCount; ++i) key[static_cast<std::size_t>(i)] = Format.Field(i);
  key.back() = InInstruction ? 1 : 0;
  auto known = RunPropsCache.find(key);
  if (known == RunPropsCache.end()) {
    TXML holder("w:r");
    WriteCharFormat(Format, &holder);
    std::string text;
    takeChildren(holder, text);
    known = RunPropsCache.emplace(key, std::move(text)).first;
  }
  return known->second;
}

const std::string& TDocxWriter::ParPropsText(const TParFormat& Format, std::int32_t Style) {
  TParKey key;
  for (int i = 0; i < ParFormatFieldCount; ++i) key[static_cast<std::size_t>(i)] = Format.Field(i);
  // Style and TabStyleMode are part of the key because the same format can give other markup under
  // them.
  key[ParFormatFieldCount] = Style;
  key[ParFormatFieldCount + 1] = TabStyleMode;
  auto known = ParPropsCache.find(key);
  if (known == ParPropsCache.end()) {
    TXML holder("w:p");
    std::string text;
    if (TXML* pPr = WriteParFormat(Format, &holder, Style)) {
      // The element is taken out of the holder first, since takeText frees it and the holder must
      // not reach it afterwards.
      holder.DeleteAt(0);
      takeText(pPr, text);
      // Only the children: the element itself is written with whatever the paragraph adds.
      constexpr std::size_t open = sizeof("<w:pPr>") - 1, close = sizeof("</w:pPr>") - 1;
      // The opening tag has 7 characters and the closing one 8. Text of 15 characters or fewer,
      // such as the 8 of <w:pPr/>, has no children and gives an empty string.
      text = text.size() > open + close ? text.substr(open, text.size() - open - close) : std::string();
    }
    known = ParPropsCache.emplace(key, std::move(text)).first;
  }
  return known->second;
}

// Fixes the properties of the next run from the format in force. Only what differs from the
// paragraph style, and from the note reference style when one is active, is written. An open run
// is left alone, so whoever changes the format must call CloseRun for it to take effect.
void TDocxWriter::OpenRun() {
  if (Out.Run) return;
  TCharFormat base = StyleChar(Out.Style);
  std::int32_t refStyle = -1;
  for (int kind = 0; kind < 2; ++kind)
    if (NoteRefActive[kind] && NoteRefStyle[kind] >= 0) refStyle = NoteRefStyle[kind];
  if (refStyle >= 0) {
    const TCharFormat& own = StyleAt(refStyle)->CharFormat;
    // The values the reference style sets itself override those of the paragraph style, as they
    // will for a reader; the subtraction below then compares with the combined result.
    for (int f = 0; f < CharFormatFieldCount; ++f)
      if (own.Field(f) != FormatUnset) base.Field(f) = own.Field(f);
  }
  TCharFormat f = Out.Fmt;
  SubtractCharFormat(f, base);
  // Set after the subtraction, so the run names the reference style or none at all.
  f.CharStyle = refStyle >= 0 ? refStyle : FormatUnset;
  if (InInstruction) f.Font = FormatUnset;
  Out.RunProps = &RunPropsText(f);
  Out.RunContent.clear();
  Out.TextOpen = false;
  Out.Run = true;
}

void TDocxWriter::RunElement(std::string_view Markup) {
  OpenRun();
  // Text gathered so far has to go out before the markup, or the two would change places.
  CloseText();
  Out.RunContent += Markup;
}

void TDocxWriter::RunText(std::u16string_view Text) {
  OpenRun();
  // Successive pieces share one text element until markup or the end of the run closes it.
  if (!Out.TextOpen) {
    Out.TextOpen = true;
    Out.Text.clear();
  }
  Out.Text += Text;
}

void TDocxWriter::CloseText() {
  if (!Out.TextOpen) return;
  Out.TextOpen = false;
  std::string& out = Out.RunContent;
  // An empty piece still leaves an element, so its run counts as having content.
  if (Out.Text.empty()) {
    out += "<w:t/>";
    return;
  }
  // Blanks at either end are kept only when the element says so.
  out += Out.Text.front() == u' ' || Out.Text.back() == u' ' ? "<w:t xml:space=\"preserve\">" : "<w:t>";
  XmlAppendEscaped(out, Out.Text);
  out += "</w:t>";
}

void TDocxWriter::CloseRun() {
  if (!Out.Run) return;
  CloseText();
  Out.Run = false;
  // A run that got nothing but its properties is left out.
  if (Out.RunContent.empty()) return;
  Out.Content += "<w:r>";
  Out.Content += *Out.RunProps;
  Out.Content += Out.RunContent;
  Out.Content += "</w:r>";
}

void TDocxWriter::ParElement(std::string_view Markup) {
  // Such markup stands between runs, not in them, so the open run ends first.
  CloseRun();
  Out.Content += Markup;
}

// Puts the collected pieces together as the paragraph's text and resets them. With no paragraph
// open it does nothing, so it can be called at any time.
void TDocxWriter::FinishParagraph() {
  if (!Out.P) return;
  CloseRun();
  // A paragraph of the body itself (its one child while written) goes
  // straight after the text of the children before it.
  const bool inBody = Body && Body->Count == 1 && Body->Child(0) == Out.P;
  std::string own;
  std::string& markup = inBody ? BodyText : own;
  const bool props = (Out.PPrFormat && !Out.PPrFormat->empty()) || !Out.PPrMark.empty() || !Out.PPrSection.empty();
  if (!props && Out.Content.empty()) {
    markup += "<w:p/>";
  } else {
    markup += "<w:p>";
    if (props) {
      markup += "<w:pPr>";
      if (Out.PPrFormat) markup += *Out.PPrFormat;
      // Run properties of the mark come before section properties.
      markup += Out.PPrMark;
      markup += Out.PPrSection;
      markup += "</w:pPr>";
    }
    markup += Out.Content;
    markup += "</w:p>";
  }
  if (inBody) {
    // The child is dropped from the body before it is freed; its text is already in BodyText.
    Body->Clear();
    Out.P->FreeTree();
  } else {
    // The node was added as a raw one when the paragraph began, to hold its place among its
    // siblings. It now gets the finished markup as its name.
    Out.P->Name = std::move(own);
  }
  Out.PPrFormat = nullptr;
  Out.PPrMark.clear();
  Out.PPrSection.clear();
  Out.Content.clear();
  Out.P = nullptr;
}

// Finishes the paragraph before, then writes the part of this one from Start to End. The new
// paragraph stays open in Out, so that WriteStory can still add end marks to it; the next call or
// WriteStory finishes it.
void TDocxWriter::WriteParagraph(std::int32_t Index, std::int32_t Start, std::int32_t End, TXML* Parent) {
  FinishParagraph();
  TPar* par = Doc.GetPar(Index);
  par->NormalizeContent();
  Out.P = Parent->AddChild(std::string());
  Out.P->IsRaw = 1;
  Out.Run = false;
  Out.Ended = false;
  const TParFormat& own = par->ParFormat();
  // A style index outside the table falls back to style 0.
  Out.Style = own.StyleIndex >= 0 && own.StyleIndex < StyleCount() ? own.StyleIndex : 0;
  // Only differences from the style are kept, but the list loop below brings some values back. If
  // style and paragraph both have a left indent of 0 and the list level has 720, the subtraction
  // drops the 0 and a reader would take 720, so the 0 is written after all.
  TParFormat pf = own;
  SubtractParFormat(pf, StyleParFormat(Out.Style));
  pf.StyleIndex = own.StyleIndex;
  pf.InTable = FormatUnset;
  // What the list level would give a reader in place of an unwritten value is
  // written as the paragraph has it.
  if (own.List != 0 && own.List != FormatUnset)
    if (const auto* list = Doc.Refs.GetAs<TAutoList>(own.List))
      if (const TListLevel* level = list->GetLevel(own.ListLevel == FormatUnset ? 0 : own.ListLevel))
        for (int f : {pfFirstIndent, pfLeftIndent, pfRightIndent, pfSpaceBefore, pfSpaceAfter, pfAlignment})
          if (level->LevelParFormat.Field(f) != FormatUnset && level->LevelParFormat.Field(f) != own.Field(f))
            pf.Field(f) = own.Field(f);
  Out.PPrFormat = &ParPropsText(pf, Out.Style);

  // The format in force at the start.
  Out.Fmt = DefaultCharFormat;
  TContentCursor k(par->Content);
  // Format records before Start are applied while their text is passed over, so a range that
  // starts in mid-paragraph begins with the right format. With Start 5 in a text of 12 characters,
  // 5 are skipped.
  while (!k.AtEnd() && k.Offset() < Start) {
    if (k.AtText()) {
      k.SkipChars(std::min(static_cast<std::int32_t>(k.Text().size()), Start - k.Offset()));
      continue;
    }
    if (k.IsFormatRecord()) ApplyFormatRecord(Out.Fmt, k.Code(), k.Value());
    k.Next();
  }
  Out.CodePage = FontCodePage(Out.Fmt.Font);

  // End marks left over from the paragraph before.
  if (!Deferred.empty()) {
    // These marks open runs of their own, so they wait until the style and format above are known,
    // and go out before any text of this paragraph.
    const std::vector<TField*> waiting = std::move(Deferred);
    Deferred.clear();
    for (TField* f : waiting) WriteFieldEnd(f, -1);
  }

  while (!k.AtEnd()) {
    // At End everything stops except field end marks, so a field that ends exactly where the range
    // does is still closed here.
    const bool atEnd = k.Offset() >= End;
    if (k.AtText()) {
      if (atEnd) break;
      const std::string_view run = k.Text();
      const std::int32_t n = std::min(static_cast<std::int32_t>(run.size()), End - k.Offset());
      RunText(AnsiToWide(run.substr(0, static_cast<std::size_t>(n)), Out.CodePage));
      k.SkipChars(n);
      continue;
    }
    const std::uint8_t code = k.Code();
    if (atEnd && code != ccFieldEnd) break;
    const std::int32_t v = k.Value();
    if (code <= ccLastFormat) {
      // A record that repeats the value in force does not split the run. An open run took its
      // properties when it was opened, so changing Out.Fmt before closing it does it no harm.
      if (Out.Fmt.Field(code) != v) {
        ApplyFormatRecord(Out.Fmt, code, v);
        if (code == cfFont) Out.CodePage = FontCodePage(Out.Fmt.Font);
        CloseRun();
      }
      k.Next();
      continue;
    }
    switch (code) {
      case ccSpecialChar: WriteSpecial(v & 0xFF, Index); break;
      case ccWideChar: {
        // Each record holds one UTF-16 unit. The two halves of a surrogate pair in successive
        // records meet again in Out.Text before it is escaped.
        const char16_t c = static_cast<char16_t>(v & 0xFFFF);
        RunText(std::u16string_view(&c, 1));
        break;
      }
      case ccSectionBreak:
        // From here on the paragraph has ended, and field end marks that follow may be deferred to
        // the next one.
        Out.Ended = true;
        if (CurPart == Document && !InTable)
          if (auto* section = Doc.Refs.GetAs<TSection>(v)) {
            // The properties are kept as text until FinishParagraph puts them last in the
            // paragraph's own properties.
            TXML holder("w:pPr");
            WriteSectPr(section, &holder);
            takeChildren(holder, Out.PPrSection);
          }
        break;
      case ccCellEnd:
      case ccRowEnd: Out.Ended = true; break;
      case ccPicture:
      case ccObject:
        if (auto* object = Doc.Refs.GetAs<TDocObject>(v)) WriteObject(object);
        break;
      case ccFieldStart:
        if (auto* f = Doc.Refs.GetAs<TField>(v)) {
          if (f->Kind == FieldKindNoteReference) {
            // The reference run has the format of the mark.
            TContentCursor p = k;
            // The format records right after the mark are applied first, then the cursor moves
            // past them, hence the continue without a further Next. No CloseRun is needed here
            // because WriteNote closes the open run before it writes the reference.
            for (p.Next(); p.AtRecord() && p.IsFormatRecord(); p.Next()) ApplyFormatRecord(Out.Fmt, p.Code(), p.Value());
            Out.CodePage = FontCodePage(Out.Fmt.Font);
            WriteFieldStart(f, Index);
            k = p;
            continue;
          }
          WriteFieldStart(f, Index);
        }
        break;
      case ccFieldEnd:
        if (auto* f = Doc.Refs.GetAs<TField>(v)) WriteFieldEnd(f, Index);
        break;
      default: break;
    }
    k.Next();
  }

  // The paragraph mark's format.
  TCharFormat mark = Out.Fmt;
  SubtractCharFormat(mark, StyleChar(Out.Style));
  mark.CharStyle = FormatUnset;
  if (!IsCharFormatUnset(mark)) Out.PPrMark = RunPropsText(mark);
  CloseRun();
}

void TDocxWriter::WriteSpecial(std::int32_t Kind, std::int32_t) {
  auto br = [&](const char* type) { RunElement(emptyElement("br", "type", type)); };
  switch (Kind) {
    case scParagraphMark: Out.Ended = true; break;
    case scColumnBreak: br("column"); break;
    case scLineBreak: br("textWrapping"); break;
    case scPageBreak: br("page"); break;
    case scTab: RunElement("<w:tab/>"); break;
    case scNonBreakingSpace: RunText(u"\u00A0"); break;
    case scNonBreakingHyphen: RunElement("<w:noBreakHyphen/>"); break;
    case scEmDash: RunText(u"\u2014"); break;
    case scEnDash: RunText(u"\u2013"); break;
    case scOptionalHyphen: RunElement("<w:softHyphen/>"); break;
    case scNoteReference:
      // The note's own number is written only inside the notes parts. In the main text this
      // character gives nothing, because WriteNote has already written the reference. The null
      // tests keep an absent part from matching a null CurPart.
      if (CurPart == Footnotes && Footnotes) RunElement("<w:footnoteRef/>");
      else if (CurPart == Endnotes && Endnotes) RunElement("<w:endnoteRef/>");
      break;
    case scEnSpace: RunText(u"\u2002"); break;
    case scEmSpace: RunText(u"\u2003"); break;
    case scQuarterEmSpace: RunText(u"\u2005"); break;
    default: break;
  }
}

// ---- fields, bookmarks, notes ----------------------------------------------------------------

void TDocxWriter::WriteFieldStart(TField* Field, std::int32_t Par) {
  switch (Field->Kind) {
    case FieldKindCode: {
      CloseRun();
      // Set before the first run is opened, so that OpenRun leaves the font out of all the runs of
      // the field's frame. An instruction PAGE becomes a begin mark, the text " PAGE " and a
      // separate mark, each in its own run; the result follows as ordinary text.
      InInstruction = true;
      RunElement(emptyElement("fldChar", "fldCharType", "begin"));
      CloseRun();
      {
        // The instruction always starts with a blank.
        std::string instr = "<w:instrText xml:space=\"preserve\"> ";
        XmlAppendEscaped(instr, Field->Instruction);
        instr += " </w:instrText>";
        RunElement(instr);
      }
      CloseRun();
      // An index entry has no result, so nothing separates it from its instruction.
      if (Field->FieldType != ftIndexEntry) {
        RunElement(emptyElement("fldChar", "fldCharType", "separate"));
        CloseRun();
      }
      InInstruction = false;
      break;
    }
    case FieldKindBookmark:
      if (!Field->IsPrivateBookmark()) {
        std::string e = "<w:bookmarkStart w:id=\"" + num(FieldId(Field)) + "\" w:name=\"";
        XmlAppendEscaped(e, Field->Instruction, true);
        e += "\"/>";
        ParElement(e);
      }
      break;
    case FieldKindNoteReference: WriteNote(Field); break;
    case FieldKindNoteMark:
      // Index 1 stands for endnotes and 0 for footnotes. The run is closed so that the next one
      // takes up the reference style.
      NoteRefActive[Doc.GetStoryOfPar(Par) == StoryEndnotes ? 1 : 0] = true;
      CloseRun();
      break;
    default: break;
  }
  // Every kind is remembered, even one that wrote nothing, because WriteFieldEnd ignores a field
  // it does not find here. That also covers fields that began before the saved range.
  OpenFields.push_back(Field);
}

void TDocxWriter::WriteFieldEnd(TField* Field, std::int32_t Par) {
  const auto it = std::find(OpenFields.begin(), OpenFields.end(), Field);
  if (it == OpenFields.end()) return;
  // After the paragraph's own end the mark belongs to the next paragraph.
  if (Par >= 0 && Out.Ended && Par != Range.StartPos.Par && CurPart == Document) {
    // The field stays in OpenFields meanwhile. WriteParagraph ends it at the start of the next
    // paragraph, or WriteStory does when there is none. In the first paragraph of the saved range
    // nothing is deferred.
    Deferred.push_back(Field);
    return;
  }
  // Fields may overlap, so the one that ends need not be the last opened.
  OpenFields.erase(it);
  switch (Field->Kind) {
    case FieldKindCode:
      CloseRun();
      InInstruction = true;
      RunElement(emptyElement("fldChar", "fldCharType", "end"));
      InInstruction = false;
      break;
    case FieldKindBookmark:
      if (!Field->IsPrivateBookmark()) ParElement(emptyElement("bookmarkEnd", "id", num(FieldId(Field))));
      break;
    case FieldKindNoteReference:
    case FieldKindNoteMark:
    // The run is closed below, so text after the reference no longer gets its style.
    case FieldKindNoteText: NoteRefActive[0] = NoteRefActive[1] = false; break;
    default: break;
  }
  CloseRun();
}

void TDocxWriter::WriteNote(TField* Reference) {
  TField* text = Reference->NoteText;
  const int kind = text && text->IsEndnote ? 1 : 0;
  TXML* part = NotesPart(kind);
  // The number is taken before the story is written, so a note met inside it gets another one.
  const std::int32_t id = NextNoteId[kind]++;
  TXML* note = part->AddWChild(kind == 0 ? "footnote" : "endnote");
  note->AddWAttr("id", num(id));
  TFragment story;
  if (text && StoryRange(text, story)) WriteStory(story, part, note, false);
  // A note without text, or whose story is empty, still gets one paragraph.
  if (note->Count == 0) note->AddWChild("p");
  CloseRun();
  // The reference style stays active until the field's end mark, so a custom mark that follows as
  // text gets it too.
  NoteRefActive[kind] = true;
  std::string ref = kind == 0 ? "<w:footnoteReference" : "<w:endnoteReference";
  if (!(Reference->NoteFlags & nfAutoNumbered)) ref += " w:customMarkFollows=\"1\"";
  ref += " w:id=\"" + num(id) + "\"/>";
  RunElement(ref);
}

// ---- objects ---------------------------------------------------------------------------------

void TDocxWriter::WriteObject(TDocObject* Object) {
  // The object's elements are made as a tree and then turned into text.
  TXML run("w:r");
  WriteObjectTree(Object, &run);
  std::string text;
  takeChildren(run, text);
  RunElement(text);
}

void TDocxWriter::WriteObjectTree(TDocObject* Object, TXML* run) {
  const TDocObjFormatParams* prm = Object->Params.get();
  if (Object->IsHorizontalRule()) {
    TXML* rect = run->AddWChild("pict")->AddChild("v:rect");
    std::string style;
    const std::int32_t width = prm ? prm->GetProp(spDxWidthHR) : 0;
    const std::int32_t height = prm ? prm->GetProp(spDxHeightHR) : 0;
    // Sizes are in twips: 9360 by 30 gives "width:468pt;height:1.5pt". A size of zero or less is
    // left out.
    if (width > 0) style = "width:" + points(width) + "pt";
    if (height > 0) style += (style.empty() ? "" : ";") + std::string("height:") + points(height) + "pt";
    if (!style.empty()) rect->AddAttr("style", style);
    const std::int32_t pct = prm ? prm->GetProp(spPctHR) : -1;
    if (pct >= 0) rect->AddAttr("o:hrpct", num(pct));
    const std::int32_t align = prm ? prm->GetProp(spAlignHR) : 0;
    rect->AddAttr("o:hralign", align == 1 ? "center" : align == 2 ? "right" : "left");
    rect->AddAttr("o:hrstd", "t");
    rect->AddAttr("o:hrnoshade", "t");
    rect->AddAttr("o:hr", "t");
    rect->AddAttr("fillcolor", "#" + FormatDocxColor(prm ? prm->GetProp(spFillColor) : 0));
    rect->AddAttr("stroked", "f");
    return;
  }
  // Scales are percentages, and a fit to the page replaces both. The 64-bit type matters: at 100
  // percent a 32-bit product would overflow from 33819 twips on.
  std::int64_t sx = prm ? scaleOf(prm->ScaleX) : 100, sy = prm ? scaleOf(prm->ScaleY) : 100;
  if (prm && prm->ZoomToFitPage && prm->FitScale != 0) sx = sy = prm->FitScale;
  // Rounded up, so that the scale read back from the size is the scale written.
  const std::int64_t cx = ((prm ? prm->Width : 0) * sx * 635 + 99) / 100;
  // A twip is 635 EMU. 1440 twips at 50 percent give 457200; 1441 at 33 percent give 301961.55,
  // written as 301962.
  const std::int64_t cy = ((prm ? prm->Height : 0) * sy * 635 + 99) / 100;
  // The media file first: its relationship's attributes must not split the
  // element's own.
  const std::string rid = WriteMedia(Object);
  // WriteMedia has just raised the counter, so the id equals the number in the media file's name.
  const std::int32_t pictureId = Pictures;
  TXML* inl = run->AddWChild("drawing")->AddChild("wp:inline");
  TXML* extent = inl->AddChild("wp:extent");
  extent->AddAttr("cx", num(cx));
  extent->AddAttr("cy", num(cy));
  // Each picture gets an id of its own: repeated ids count as damage elsewhere.
  TXML* docPr = inl->AddChild("wp:docPr");
  docPr->AddAttr("id", num(pictureId));
  docPr->AddAttr("name", "");
  TXML* graphic = inl->AddChild("a:graphic");
  graphic->AddAttr("xmlns:a", "http://schemas.openxmlformats.org/drawingml/2006/main");
  TXML* data = graphic->AddChild("a:graphicData");
  data->AddAttr("uri", "http://schemas.openxmlformats.org/drawingml/2006/picture");
  TXML* pic = data->AddChild("pic:pic");
  pic->AddAttr("xmlns:pic", "http://schemas.openxmlformats.org/drawingml/2006/picture");
  TXML* nv = pic->AddChild("pic:nvPicPr");
  TXML* cNvPr = nv->AddChild("pic:cNvPr");
  cNvPr->AddAttr("id", "0");
  cNvPr->AddAttr("name", "");
  const bool lock = prm && prm->GetProp(spLockAspectRatio) != 0;
  nv->AddChild("pic:cNvPicPr")->AddChild("a:picLocks")->AddAttr("noChangeAspect", lock ? "1" : "0");
  TXML* fill = pic->AddChild("pic:blipFill");
  fill->AddChild("a:blip")->AddAttr("r:embed", rid);
  fill->AddChild("a:srcRect");
  fill->AddChild("a:stretch")->AddChild("a:fillRect");
  TXML* sp = pic->AddChild("pic:spPr");
  sp->AddAttr("bwMode", "auto");
  TXML* xfrm = sp->AddChild("a:xfrm");
  TXML* off = xfrm->AddChild("a:off");
  off->AddAttr("x", "0");
  off->AddAttr("y", "0");
  TXML* ext = xfrm->AddChild("a:ext");
  ext->AddAttr("cx", num(cx));
  ext->AddAttr("cy", num(cy));
  sp->AddChild("a:prstGeom")->AddAttr("prst", "rect");
  sp->Child(sp->Count - 1)->AddChild("a:avLst");
  sp->AddChild("a:noFill");
  // The extents hold only the resulting size, so the setting itself goes along as a comment node.
  if (prm && prm->ZoomToFitPage) {
    TXML* zoom = inl->AddChild("qlr:zoomToFitPage");
    zoom->IsComment = 1;
    zoom->Text = u"1";
  }
}

std::string TDocxWriter::WriteMedia(TDocObject* Object) {
  TDocObjectImage* img = Object->Image.get();
  // 0 jpeg, 1 png, 2 emf, 3 wmf.
  int extension = img && img->ImageKind == ikJpeg ? 0 : 1;
  std::string bytes;
  if (img) {
    if (img->ImageKind == ikJpeg || img->ImageKind == ikPng) {
      const std::vector<std::uint8_t> data = img->ReadData();
      bytes.assign(data.begin(), data.end());
    } else {
      // Converting may load the picture's data, so a picture that was unloaded is unloaded again,
      // also after a failed conversion.
      const bool wasUnloaded = img->Unloaded != 0;
      try {
        EnsurePictureCodecs();
        img->EnsurePngData();
        bytes = img->PngData;
      } catch (const std::exception&) {
        // A metafile that cannot be drawn keeps its own bytes rather than
        // stopping the save.
        const std::vector<std::uint8_t> data = img->ReadData();
        bytes.assign(data.begin(), data.end());
        extension = img->FromWmf ? 3 : 2;
      }
      if (wasUnloaded) img->SetUnloaded(true);
    }
  }
  ++Pictures;
  AddDefault(extension);
  static const char* const extensions[] = {".jpeg", ".png", ".emf", ".wmf"};
  const std::string name = "image" + num(Pictures) + extensions[extension];
  Media.emplace_back("word/media/" + name, std::move(bytes));
  // The relationship belongs to the part being written, so a picture in a footnote is linked from
  // the footnotes part. CurPart must therefore be right at each call.
  return AddRelationship(CurPart, "image", "media/" + name);
}

void TDocxWriter::WriteVmlPicture(TDocObject* Object, TXML* Parent) {
  const TDocObjFormatParams* prm = Object->Params.get();
  const std::string rid = WriteMedia(Object);
  // Unlike in WriteObjectTree, the size stays fractional and the fit to the page plays no role:
  // 2880 twips at 50 percent give 1440, written as 72pt. Without parameters both sizes are 0.
  const double w = prm ? static_cast<double>(prm->Width) * scaleOf(prm->ScaleX) / 100 : 0;
  const double h = prm ? static_cast<double>(prm->Height) * scaleOf(prm->ScaleY) / 100 : 0;
  TXML* shape = Parent->AddWChild("pict")->AddChild("v:shape");
  shape->AddAttr("style", "width:" + points(w) + "pt;height:" + points(h) + "pt");
  TXML* data = shape->AddChild("v:imagedata");
  data->AddAttr("r:id", rid);
  data->AddAttr("o:title", "");
  if (prm && prm->GetProp(spLockAspectRatio) != 0) {
    TXML* lock = shape->AddChild("o:lock");
    lock->AddAttr("v:ext", "edit");
    lock->AddAttr("aspectratio", "t");
  }
}
