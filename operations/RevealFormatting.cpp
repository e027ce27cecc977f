// Revealed formatting: one pass over the content stream of each revealed
// paragraph piece, adding its values to the three tables of Doc.Reveal.
#include "operations/RevealFormatting.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "core/settings/Options.h"
#include "core/text/FontManager.h"
#include "document/model/CompoundFragment.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/RevealedFormatting.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "document/model/TableStructure.h"

namespace {

// Decides which special characters get an entry of their own. The others still count as text of
// their run, while section breaks, pictures and objects are recognised separately in piece.
bool isRevealedSpecial(std::int32_t Code) {
  switch (Code) {
    case scColumnBreak: case scLineBreak: case scPageBreak: case scTab: case scNonBreakingSpace:
    case scNonBreakingHyphen: case scEmDash: case scEnDash: case scOptionalHyphen: case scEnSpace:
    case scEmSpace: case scQuarterEmSpace:
      return true;
    default:
      return false;
  }
}

// Turns fragments into table entries. Fragment cuts a range into pieces of one paragraph each,
// piece reads the paragraph values and walks the content, flush splits a run's format into fields,
// and add either lengthens an entry's last place or starts a new one. Only the last place of an
// entry is compared, so pieces have to arrive in document order for neighbours to join.
class TRevealer {
 public:
  // With a selection, or when runFormat asks for it, each run reports its own format. With a bare
  // caret flush reports the document's CurrentCharFormat instead.
  TRevealer(TDoc& doc, bool styleRelative, bool runFormat)
      : doc_(doc), r_(doc.Reveal), styleRelative_(styleRelative),
        ownRunFormat_(runFormat || HasSelection(doc)) {}

  // A range from paragraph 2 offset 5 to paragraph 4 offset 3 becomes three pieces: the rest of 2
  // from offset 5, all of 3, and 0 to 3 of 4. A start outside the document drops the whole
  // fragment, while an end beyond it is pulled back to the end of the last paragraph.
  void Fragment(const TFragment& f) {
    const std::int32_t count = doc_.GetParCount();
    TTextPos s = f.StartPos, e = f.EndPos;
    if (s.Par < 0 || s.Par >= count) return;
    if (e.Par >= count) e = {count - 1, parLength(count - 1), 0, 0};
    if (s.Par == e.Par) {
      piece(s.Par, s.Offset, std::max(s.Offset, e.Offset));
      return;
    }
    piece(s.Par, s.Offset, parLength(s.Par));
    for (std::int32_t p = s.Par + 1; p < e.Par; ++p) piece(p, 0, parLength(p));
    // A fragment that ends at the start of a paragraph takes nothing of it.
    if (e.Offset > 0) piece(e.Par, 0, e.Offset);
  }

 private:
  std::int32_t parLength(std::int32_t p) const { return doc_.GetPar(p)->GetLength(); }
  std::int32_t styleOf(std::int32_t p) const { return doc_.GetPar(p)->ParFormat().StyleIndex; }

  // The resolved formats of a paragraph style, taken again only when the style changes.
  void loadStyle(std::int32_t style) {
    if (style == cachedStyle_) return;
    cachedStyle_ = style;
    // Starting from the defaults leaves a usable base for the subtraction when the style does not
    // exist.
    styleChar_ = DefaultCharFormat;
    stylePar_ = DefaultParFormat;
    const TStyle* s = doc_.Styles ? doc_.Styles->GetStyle(style) : nullptr;
    if (s) ResolveStyleFormat(*s, &styleChar_, &stylePar_, 0);
  }

  // Remembers each answer because RevealedFontNumber searches the font list from the start, and
  // flush asks once for every run that has a font.
  std::int32_t normalFont(std::int32_t font) {
    const auto known = lowestFont_.find(font);
    if (known != lowestFont_.end()) return known->second;
    const std::int32_t lowest = RevealedFontNumber(font);
    lowestFont_.emplace(font, lowest);
    return lowest;
  }

  // Whether a piece at Offset of Par continues the fragment L.
  bool continues(const TFragment& l, std::int32_t par, std::int32_t offset) const {
    if (doc_.GetStoryOfPar(l.EndPos.Par) != doc_.GetStoryOfPar(par)) return false;
    // Within one paragraph, touching or overlapping is enough: a place ending at 5 is continued by
    // a piece starting at 5 or earlier, but not by one starting at 6.
    if (l.EndPos.Par == par) return offset <= l.EndPos.Offset;
    if (offset != 0 || l.EndPos.Offset < parLength(l.EndPos.Par)) return false;
    // The next paragraph continues the place, and so does the one after it when only a row end
    // lies between: a place that ends with paragraph 4 goes on in 6 if 5 is a row end.
    const bool next = l.EndPos.Par == par - 1 || (l.EndPos.Par == par - 2 && IsRowEndPar(doc_, par - 1));
    if (!next) return false;
    return !styleRelative_ || styleOf(l.EndPos.Par) == styleOf(par);
  }

  void add(int table, std::int32_t property, std::int32_t value, std::int32_t pair, std::int32_t par,
           std::int32_t from, std::int32_t to) {
    TRevealedFormatting& t = r_.Tables[table];
    const std::int32_t style = styleOf(par);
    // In style-relative mode a value is a difference from one style, so the same value under
    // another style needs its own entry. Language entries are shared between styles, though
    // continues still starts a new place in them where the style changes.
    const bool sameStyle = styleRelative_ && table != RevealSpecialTable &&
                           !(table == RevealCharTable && property == cfLanguage);
    for (const std::int32_t i : t.Find(property, value)) {
      TRevealedFormatting::TEntry& e = t.Entry(i);
      // The pair is part of an entry's identity: equal left indents with different first indents
      // stay two entries.
      if (e.Pair != pair || (sameStyle && e.LastStyle != style)) continue;
      TFragment& last = *e.Places->LastFragment;
      if (table != RevealSpecialTable && continues(last, par, from)) {
        // The end only moves forward. A value at 0 to 5 and then at 5 to 9 becomes one place, 0 to
        // 9; a piece lying inside the place changes nothing.
        if (last.EndPos.Par < par || last.EndPos.Offset < to) MakeTextPos(par, to, last.EndPos);
      } else {
        TFragment f;
        MakeFragment(par, from, par, to, f);
        e.Places->Insert(e.Places->GetCount(), f);
      }
      e.LastStyle = style;
      return;
    }
    t.Add(property, value, pair, style, par, from, par, to);
  }

  // The character values of the run From..To.
  void flush(std::int32_t par, const TCharFormat& run, std::int32_t from, std::int32_t to) {
    // A copy, because the subtraction below must not alter the run that piece is still building
    // up.
    TCharFormat f = ownRunFormat_ ? run : doc_.CurrentCharFormat;
    if (styleRelative_) {
      loadStyle(styleOf(par));
      SubtractCharFormat(f, styleChar_);
    }
    for (int field = 0; field < CharFormatFieldCount; ++field) {
      // Character styles are left out of the table, and an unset field has nothing to show.
      if (field == cfCharStyle || f.Field(field) == FormatUnset) continue;
      const std::int32_t value = field == cfFont ? normalFont(f.Font) : f.Field(field);
      add(RevealCharTable, field, value, FormatUnset, par, from, to);
    }
  }

  void piece(std::int32_t par, std::int32_t from, std::int32_t to) {
    if (IsRowEndPar(doc_, par)) {
      // Values that reach the end of the row's last cell go on over its row end.
      if (par == 0) return;
      // Every entry whose last place stops exactly at the end of the paragraph before is stretched
      // over the row end, to offset 1. This needs that paragraph's piece to have been added
      // already. Special characters are not stretched, since each of their places marks a single
      // character.
      const TTextPos before{par - 1, parLength(par - 1), 0, 0};
      for (int table : {RevealCharTable, RevealParTable}) {
        TRevealedFormatting& t = r_.Tables[table];
        for (std::int32_t i = 0; i < t.Count(); ++i) {
          TFragment& last = *t.Entry(i).Places->LastFragment;
          if (TextPosEqual(last.EndPos, before)) MakeTextPos(par, 1, last.EndPos);
        }
      }
      return;
    }
    // Paragraphs in merged cells add nothing to any table.
    if (IsInMergedCell(doc_, par)) return;
    const TPar* p = doc_.GetPar(par);
    // The end is cut first because it is the upper bound for the start. In a paragraph of length
    // 5, a piece from 8 to 9 becomes 5 to 5 and is then treated like a caret.
    to = std::min(to, p->GetLength());
    from = std::clamp(from, 0, to);

    // Paragraph values; the indents and the line spacing go as pairs.
    TParFormat pf = p->ParFormat();
    if (styleRelative_) {
      loadStyle(pf.StyleIndex);
      // The index is put back after the subtraction, so the paragraph keeps naming its real style
      // whatever the subtraction does to that field.
      const std::int32_t style = pf.StyleIndex;
      SubtractParFormat(pf, stylePar_);
      pf.StyleIndex = style;
    }
    if (pf.LeftIndent != FormatUnset) add(RevealParTable, pfLeftIndent, pf.LeftIndent, pf.FirstIndent, par, from, to);
    if (pf.LineSpacing != FormatUnset)
      add(RevealParTable, pfLineSpacing, pf.LineSpacing, pf.LineMultiple, par, from, to);
    // Relies on the field numbers running without a gap from pfRightIndent to pfTabTable; a field
    // numbered outside that range is not visited here.
    for (int field = pfRightIndent; field <= pfTabTable; ++field)
      if (pf.Field(field) != FormatUnset) add(RevealParTable, field, pf.Field(field), FormatUnset, par, from, to);

    // Character values and special characters: the format records before the
    // piece give the format in force at its start; within it, a record that
    // changes the format after some text ends a run.
    TCharFormat run = DefaultCharFormat;
    std::int32_t runStart = from;
    // Tells whether the current run has covered any content of the piece yet. Until it has, format
    // records only update the run and do not end it.
    bool text = false;
    for (TContentCursor k(p->Content); !k.AtEnd(); k.Next()) {
      const std::int32_t at = k.Offset();
      if (k.AtText()) {
        if (at >= to) break;
        // Text that begins before the piece counts if it reaches into it: with the piece starting
        // at 5, text at 2 with 6 characters ends at 8 and qualifies.
        if (at + static_cast<std::int32_t>(k.Text().size()) > from) text = true;
      } else if (k.IsCharRecord()) {
        if (at >= to) break;
        if (at < from) continue;
        // Set for every character record inside the piece, revealed or not, so that a run made
        // only of such records is still flushed.
        text = true;
        const std::uint8_t code = k.Code();
        std::int32_t special = -1;
        if (code == ccSpecialChar && isRevealedSpecial(k.Value() & 0xFF)) {
          special = k.Value() & 0xFF;
        } else if (code == ccSectionBreak) {
          special = RevealSectionBreak;
        } else if (code == ccPicture || code == ccObject) {
          const TDocRefObject* o = doc_.Refs.Get(k.Value());
          // A reference that cannot be found is listed as a plain object.
          special = o && o->RefIsHorizontalRule() ? RevealHorizontalRule : RevealObject;
        }
        // The code serves as both property and value, so all occurrences of one character gather
        // in one entry, each with its own place one offset long.
        if (special >= 0) add(RevealSpecialTable, special, special, FormatUnset, par, at, at + 1);
      } else if (k.IsFormatRecord()) {
        if (at >= to) break;
        const std::uint8_t code = k.Code();
        // A record that repeats the value in force does not split the run. In a piece from 0 to
        // 10, a change at 4 flushes 0 to 4 and starts the next run at 4. The flush has to precede
        // ApplyFormatRecord below, while the run still holds the old format.
        if (text && run.Field(code) != k.Value()) {
          flush(par, run, runStart, at);
          runStart = at;
          text = false;
        }
        ApplyFormatRecord(run, code, k.Value());
      }
    }
    // A caret (an empty piece) reveals the format in force there.
    if (text || from == to) flush(par, run, runStart, to);
  }

  TDoc& doc_;
  TRevealState& r_;
  const bool styleRelative_;
  const bool ownRunFormat_;
  std::int32_t cachedStyle_ = FormatUnset;
  TCharFormat styleChar_ = DefaultCharFormat;
  TParFormat stylePar_ = DefaultParFormat;
  std::unordered_map<std::int32_t, std::int32_t> lowestFont_;
};

// Collects the range of each table the fragments touch, once per table even if several fragments
// meet it.
void collectTables(TDoc& doc, const TCompoundFragment& fragments) {
  TCompoundFragment& ranges = *doc.Reveal.TableRanges;
  ranges.Clear();
  if (!DocHasTables(doc)) return;
  const std::int32_t count = doc.GetParCount();
  for (std::int32_t n = 0; n < fragments.GetCount(); ++n) {
    const TFragment& f = *fragments.GetItem(n);
    for (std::int32_t par = std::max(0, f.StartPos.Par); par <= f.EndPos.Par && par < count; ++par) {
      // A fragment ending at the start of a paragraph does not reach it, but a caret at offset 0
      // still counts because there start and end are the same paragraph.
      if (par == f.EndPos.Par && f.EndPos.Offset == 0 && par > f.StartPos.Par) break;
      if (!IsParInTable(doc, par)) continue;
      TFragment table;
      GetTableRange(doc, par, table);
      if (ranges.IndexOfContaining(table) < 0) {
        if (ranges.IsEmpty())
          *ranges.GetItem(0) = table;
        else
          ranges.Insert(ranges.GetCount(), table);
      }
      // Jumps to the table's last paragraph so that its other cells are not looked up again; the
      // maximum keeps the loop from going backwards.
      par = std::max(par, table.EndPos.Par);
    }
  }
}

void collectFields(TDoc& doc, const TCompoundFragment& fragments) {
  TRevealState& r = doc.Reveal;
  r.Fields.Clear();
  r.BrokenReferences.Clear();
  // Brings the field index up to date before the fields are collected.
  doc.UpdateFieldIndex();
  doc.CollectFieldsInFragments(fragments, 255, r.Fields, -1);
  for (std::int32_t i = 0; i < r.Fields.Count; ++i) {
    TField* f = r.Fields.Get<TField>(i);
    if (f->Kind != FieldKindCode) continue;
    std::u16string bookmark;
    if (f->FieldType == ftRef) {
      bool hyperlink = false, position = false;
      ParseRefInstruction(f->Instruction, hyperlink, position, bookmark);
    } else if (f->FieldType == ftNoteRef) {
      bool mark = false, hyperlink = false;
      ParseNoteRefInstruction(f->Instruction, mark, hyperlink, bookmark);
    } else if (f->FieldType == ftHyperlink) {
      std::u16string target, tip;
      ParseHyperlinkInstruction(f->Instruction, target, bookmark, tip);
      // A link with a target of its own leads elsewhere, so its bookmark is not looked for in this
      // document.
      if (!target.empty()) bookmark.clear();
    }
    // The field stays in Fields as well; both lists hold the same pointer.
    if (!bookmark.empty() && !doc.BookmarkExists(bookmark, nullptr)) r.BrokenReferences.Add(f);
  }
}

}  // namespace

// Gives fonts that share a FaceId one common number, the lowest: if 2 and 7 share it, both return
// 2, and runs in either end up in the same entry. A number without a registered font comes back
// unchanged.
std::int32_t RevealedFontNumber(std::int32_t Font) {
  TFontManager* fm = GetFontManager();
  const TRegFont* f = fm ? fm->GetFont(Font) : nullptr;
  if (!f) return Font;
  for (std::int32_t i = 0; i < Font; ++i) {
    const TRegFont* g = fm->GetFont(i);
    if (g && g->FaceId == f->FaceId) return i;
  }
  return Font;
}

void RevealFormatting(TDoc& Doc, const TCompoundFragment& Fragments) {
  // Equal, non-empty fragments are not read again, even if the content has changed since. To force
  // a new pass over the same fragments, RevealSelection has to be emptied first.
  if (!Doc.RevealSelection->IsEmpty() && Doc.RevealSelection->Equals(Fragments)) return;
  TRevealState& r = Doc.Reveal;
  // The tables must be empty before the pass, because add joins new pieces to whatever entries it
  // finds.
  for (TRevealedFormatting& t : r.Tables) t.Clear();
  // The flag is held only while the revealer reads formats, and the matching PopFlag comes before
  // the tables and fields are collected.
  Doc.PushFlag(mfRawCharFormat);
  {
    TRevealer revealer(Doc, (Options.Internal.Flags & InternalRevealStyleRelative) != 0,
                       (Options.Internal.Flags & InternalRevealRunFormat) != 0);
    for (std::int32_t n = 0; n < Fragments.GetCount(); ++n) revealer.Fragment(*Fragments.GetItem(n));
  }
  Doc.PopFlag();
  collectTables(Doc, Fragments);
  collectFields(Doc, Fragments);
  Doc.RevealSelection->Assign(Fragments);
}
