// The hover hints over hyperlinks, reference fields and note references.
#include "ui/docwindow/TextHints.h"

#include <algorithm>
#include <vector>

#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/TextAccess.h"
#include "operations/Hyperlinks.h"
#include "platform/nls/CodePages.h"
#include "ui/docwindow/HoverHints.h"

namespace {

// Finds the field under a text position, turns it into hint text, and carries out a click on it.
// TextHoverHint climbs from the innermost field to the first link or note, then gathers either the
// parts of the link's instruction or the note's paragraphs and leaves the final wording to
// LinkHintText or NoteHintText. BookmarkHintText supplies the text for links that have only a
// bookmark. ClickableFieldAt climbs in the same way but by its own test, and its result is what
// FollowClickedField expects. No state is kept between calls.
bool isLink(const TField& F) {
  if (F.Kind != FieldKindCode) return false;
  return F.FieldType == ftHyperlink || (F.FieldType == ftRef && FieldHasHyperlinkSwitch(F));
}

bool isNote(const TField& F) {
  return F.Kind == FieldKindNoteReference || (F.Kind == FieldKindCode && F.FieldType == ftNoteRef && FieldHasHyperlinkSwitch(F));
}

std::string fragmentText(TDoc& Doc, const TFragment& Range) {
  std::u16string w;
  GetFragmentText(Doc, Range, 0, w);
  // Paragraph marks and other controls become nothing.
  w.erase(std::remove_if(w.begin(), w.end(), [](char16_t c) { return c < 32; }), w.end());
  return WideToUtf8(w);
}

}  // namespace

std::string BookmarkHintText(TDoc& Doc, const std::u16string& Name) {
  Doc.UpdateFieldIndex();
  TField* mark = FindBookmark(Doc, Name);
  if (!mark) return {};
  TFragment range;
  Doc.GetFieldRange(mark, range);
  const TTextPos start = range.StartPos;
  // A range that starts outside the document's paragraphs gives no text, the same result as an
  // unknown bookmark.
  if (start.Par < 0 || start.Par >= Doc.GetParCount()) return {};
  auto spanAt = [&](const TTextPos& At, TFragment& Span) {
    GetSentenceAt(Doc, At, Span);
    // Only a non-empty span within one paragraph may be lengthened; others stay as GetSentenceAt
    // left them.
    if (Span.StartPos.Par != Span.EndPos.Par || Span.EndPos.Offset <= Span.StartPos.Offset) return;
    // Up to the paragraph's last character when that is near.
    const std::int32_t last = Doc.GetPar(Span.StartPos.Par)->GetLength() - 1;
    if (last > Span.EndPos.Offset && last - Span.StartPos.Offset <= static_cast<std::int32_t>(BookmarkHintLength))
      Span.EndPos.Offset = last;
  };
  TFragment span;
  spanAt(start, span);
  std::string text = fragmentText(Doc, span);
  // A sentence that is only a typed number ("1.") gives way to the next one.
  if (span.StartPos.Par == span.EndPos.Par && span.EndPos.Offset - span.StartPos.Offset > 1) {
    // The token leaves out the span's last character: a span from offset 0 to 3 is tested as two
    // characters. This is why the span must be longer than one.
    TTextSpan token{span.StartPos, span.EndPos.Offset - span.StartPos.Offset - 1};
    std::string tokenText;
    GetSpanText8(Doc, token, tokenText);
    if (IsNumberToken(Doc, token, tokenText)) {
      // Starts after the number and skips spaces, but stops before the paragraph's last character,
      // so the second lookup stays inside the same paragraph.
      TTextPos next = span.EndPos;
      const std::int32_t length = Doc.GetPar(next.Par)->GetLength();
      while (next.Offset < length - 1 && GetCharAt(Doc, next.Par, next.Offset) == u' ') ++next.Offset;
      TFragment after;
      spanAt(next, after);
      span = after;
      text = fragmentText(Doc, span);
    }
  }
  // The automatic list label comes from the paragraph rather than from its characters, and belongs
  // in front only when the span begins at the paragraph's start.
  if (span.StartPos.Offset == 0) {
    const std::u16string label = Doc.GetPar(span.StartPos.Par)->GetListLabelText();
    if (!label.empty()) text = WideToUtf8(label) + " " + text;
  }
  return TrimBookmarkText(text);
}

TTextHint TextHoverHint(TDoc& Doc, const TTextPos& Pos, bool CtrlClickFollows) {
  TTextHint hint;
  if (Pos.Par < 0 || Pos.Par >= Doc.GetParCount()) return hint;
  // The innermost field may be of another kind nested in a link, so the parents are searched until
  // one qualifies.
  TField* f = Doc.FindFieldAt(Pos);
  while (f && !isLink(*f) && !isNote(*f)) f = f->Parent;
  if (!f) return hint;
  if (isLink(*f)) {
    hint.Show = true;
    hint.Data = f;
    // While text is selected, a link still reports Show and Data but leaves Text empty.
    if (!Doc.Selection->IsEmpty()) return hint;
    TLinkHintFacts facts;
    std::u16string target, bookmark, tip;
    if (f->FieldType == ftHyperlink) {
      ParseHyperlinkInstruction(f->Instruction, target, bookmark, tip);
    } else {
      bool link = false, position = false;
      ParseRefInstruction(f->Instruction, link, position, bookmark);
    }
    facts.Target = WideToUtf8(target);
    facts.Bookmark = WideToUtf8(bookmark);
    facts.Tip = WideToUtf8(tip);
    facts.CtrlClickFollows = CtrlClickFollows;
    // The document is searched only when neither a tip nor a target is given. A bookmark whose
    // text comes out empty is reported as not found, just like a missing one.
    if (tip.empty() && target.empty() && !bookmark.empty()) {
      facts.BookmarkText = BookmarkHintText(Doc, bookmark);
      facts.BookmarkFound = !facts.BookmarkText.empty();
    }
    hint.Text = LinkHintText(facts);
    return hint;
  }
  // A note: its reference, or the reference a NOTEREF field points to.
  TField* reference = f->Kind == FieldKindNoteReference ? f : FindReferencedNote(*f, Doc);
  // A NOTEREF field may find no reference, and a reference may have no note text; both end with
  // nothing shown.
  TField* note = reference ? reference->NoteText : nullptr;
  if (!note) return hint;
  TFragment range;
  Doc.GetFieldRange(note, range);
  std::vector<std::string> pars;
  // The first paragraph starts at the note's start offset and the last stops at its end offset;
  // those between are taken whole.
  for (std::int32_t par = range.StartPos.Par; par <= range.EndPos.Par && par < Doc.GetParCount(); ++par) {
    if (par < 0) continue;
    TFragment piece;
    const std::int32_t from = par == range.StartPos.Par ? range.StartPos.Offset : 0;
    const std::int32_t to = par == range.EndPos.Par ? range.EndPos.Offset : Doc.GetPar(par)->GetLength();
    MakeFragment(par, from, par, std::max(from, to), piece);
    pars.push_back(fragmentText(Doc, piece));
    // Bounds the work on a long note: if NoteHintExtraParagraphs were 2, the loop would end after
    // the fourth paragraph.
    if (pars.size() > NoteHintExtraParagraphs + 1) break;
  }
  // A note mark drawn as a symbol leaves its character at the front.
  const bool symbolFirst = Doc.FindFieldAt(range.StartPos, nullptr, nullptr, ftSymbol) != nullptr;
  // The symbol flag is passed on only when the first paragraph has text, since there is otherwise
  // no leading character to treat.
  hint.Text = NoteHintText(pars, symbolFirst && !pars.empty() && !pars[0].empty());
  hint.Data = note;
  hint.Show = !hint.Text.empty();
  return hint;
}

TField* ClickableFieldAt(TDoc& Doc, const TTextPos& Pos) {
  if (Pos.Par < 0 || Pos.Par >= Doc.GetParCount()) return nullptr;
  for (TField* f = Doc.FindFieldAt(Pos); f; f = f->Parent)
    if (f->Kind == FieldKindCode && (f->FieldType == ftHyperlink || FieldHasHyperlinkSwitch(*f))) return f;
  // Unlike the hover test, this accepts any code field with the hyperlink switch, and does not
  // accept a note reference itself.
  return nullptr;
}

void FollowClickedField(TDoc& Doc, TField& Field) {
  if (Field.FieldType == ftHyperlink) {
    FollowHyperlink(Doc, &Field);
  } else if (Field.FieldType == ftNoteRef) {
    TField* reference = FindReferencedNote(Field, Doc);
    if (!reference) return;
    TFragment range;
    Doc.GetFieldRange(reference, range);
    // The caret goes to where the note reference stands in the text, since the range is that of
    // the reference and not of its NoteText.
    MoveCaretTo(Doc, range.StartPos.Par, range.StartPos.Offset, PlaceCaretCollapse, 0);
    ScrollCaretIntoView(Doc, 1);
  } else {
    bool link = false, position = false;
    std::u16string bookmark;
    ParseRefInstruction(Field.Instruction, link, position, bookmark);
    // A reference without a bookmark name does nothing.
    if (!bookmark.empty()) GoToBookmark(Doc, bookmark, false, &Field);
  }
}
