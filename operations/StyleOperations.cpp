// The style workers (okApplyStyle, okFormatStyles, okUpdateStyle).
#include "operations/StyleOperations.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <vector>

#include "core/Exceptions.h"
#include "document/history/Dispatcher.h"
#include "document/history/FormatSteps.h"
#include "document/model/AutoList.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "operations/Formatting.h"
#include "operations/ListDefinitions.h"

namespace {

using TFieldSet = std::bitset<CharFormatFieldCount>;

// Holds the ranges a style goes to, for one call of ApplyStyle. A given range wins over fragments,
// and fragments win over the selection. The fragments are copied, so steps that touch the
// document's selection do not change the target. The object returns its fragment in the
// destructor; copying is deleted because two owners would release it twice.
struct TStyleTarget {
  TCompoundFragment* F;
  TStyleTarget(TDoc& doc, const TCompoundFragment* fragments, const TFragment* range) : F(AllocCompoundFragment()) {
    if (range) {
      *F->GetItem(0) = *range;
    } else {
      F->Assign(fragments ? *fragments : *doc.Selection);
      F->Normalize();
    }
    // An empty target becomes a zero-length range at the caret, so the loop over the items still
    // reaches the caret's paragraph.
    if (F->IsEmpty()) MakeFragment(doc.Caret.Par, doc.Caret.Offset, doc.Caret.Par, doc.Caret.Offset, *F->GetItem(0));
  }
  ~TStyleTarget() { ReleaseCompoundFragment(F); }
  TStyleTarget(const TStyleTarget&) = delete;
  TStyleTarget& operator=(const TStyleTarget&) = delete;
};

// The character fields that vary across a paragraph's text: compared at each
// stretch of text and each 16-bit character. A space where a stretch starts
// is stepped over, so a lone differently formatted space does not count.
TFieldSet varyingFields(const TPar& par) {
  TFieldSet varying;
  TCharFormat f = DefaultCharFormat, prev = DefaultCharFormat;
  bool havePrev = false;
  // Compares with the format at the previous point, not with the paragraph's first one. For text
  // that is plain, bold, plain, the bold field is marked at the second point and stays marked.
  // havePrev keeps the first point from being compared with the defaults.
  auto point = [&] {
    if (havePrev) {
      for (int i = 0; i < CharFormatFieldCount; ++i) {
        if (f.Field(i) == prev.Field(i)) continue;
        // Font values that differ but that SameFontFace takes as the same face are no variation.
        if (i == cfFont && SameFontFace(f.Font, prev.Font)) continue;
        varying.set(static_cast<std::size_t>(i));
      }
    }
    prev = f;
    havePrev = true;
  };
  for (TContentCursor k(par.Content); !k.AtEnd(); k.Next()) {
    if (k.AtText()) {
      std::string_view t = k.Text();
      // Only one space is dropped: " " becomes empty and gives no point, while two spaces leave
      // one and do count.
      if (t.front() == ' ') t.remove_prefix(1);
      if (!t.empty()) point();
    } else if (k.IsFormatRecord()) {
      // A format record only updates f; the comparison waits for the next text, so formats with no
      // text under them leave no trace.
      f.Field(k.Code()) = k.Value();
    } else if (k.Code() == ccWideChar) {
      point();
    }
  }
  return varying;
}

// False for null too, so a mark whose id yields no TField counts as neither link nor note.
bool isLinkField(const TField* f) { return f && f->Kind == FieldKindCode && f->FieldType == ftHyperlink; }
bool isNoteField(const TField* f) {
  return f && (f->Kind == FieldKindNoteReference || f->Kind == FieldKindNoteMark);
}

// The character format of one paragraph, span by span between the marks of
// links and notes. Links keep their colour and underline, note marks their
// raised position, and fields that vary in the paragraph keep their values
// unless the style sets them.
// A stretch of text and the character format it receives.
struct TStyledSpan {
  TFragment Range;
  TCharFormat Format;
};

// Adds a span, joining it to the one before when it continues it with the same format.
void addSpan(std::vector<TStyledSpan>& spans, const TDoc& doc, std::int32_t par, std::int32_t from, std::int32_t to,
             const TCharFormat& format) {
  if (!spans.empty()) {
    TStyledSpan& last = spans.back();
    const TTextPos& end = last.Range.EndPos;
    // A span also continues across a paragraph border: one that ends at paragraph 4's full length
    // is continued by one from paragraph 5, offset 0.
    const bool continues = (end.Par == par && end.Offset == from) ||
                           (from == 0 && end.Par == par - 1 && end.Offset == doc.GetPar(end.Par)->GetLength());
    // The formats are compared byte for byte, unset fields included, so a link's span with unset
    // colour does not join the plain text beside it.
    if (continues && std::memcmp(&last.Format, &format, sizeof format) == 0) {
      last.Range.EndPos = TTextPos{par, to, 0, 0};
      return;
    }
  }
  TStyledSpan s;
  MakeFragment(par, from, par, to, s.Range);
  s.Format = format;
  spans.push_back(s);
}

// Cuts one paragraph at its link and note marks and adds the resulting spans to out. links and
// notes are nesting depths that the caller passes on from paragraph to paragraph, so a field that
// starts in one and ends in a later one is covered throughout; the paragraphs must therefore come
// in ascending order.
void styledSpansOfPar(TDoc& doc, std::int32_t parIndex, const TCharFormat& full, const TCharFormat& own,
                      std::int32_t& links, std::int32_t& notes, std::vector<TStyledSpan>& out) {
  TPar* par = doc.GetPar(parIndex);
  par->NormalizeContent();
  const TFieldSet varying = varyingFields(*par);
  // base is the style's full format less the fields that vary here and that own leaves unset. With
  // one bold word in the paragraph and a style silent on bold, the word stays bold; a paragraph
  // bold throughout takes the style's resolved value instead.
  TCharFormat base = full;
  for (int i = 0; i < CharFormatFieldCount; ++i)
    if (varying.test(static_cast<std::size_t>(i)) && own.Field(i) == FormatUnset) base.Field(i) = FormatUnset;
  // The spans first: applying the format changes the stream.
  struct TSpan {
    std::int32_t From, To;
    bool Link, Note;
  };
  std::vector<TSpan> spans;
  std::int32_t from = 0;
  // Ends the running stretch under the depths that hold before the next mark changes them. Two
  // marks with nothing between them give no span.
  auto close = [&](std::int32_t to) {
    if (to > from) spans.push_back({from, to, links != 0, notes != 0});
    from = to;
  };
  for (TContentCursor k(par->Content); !k.AtEnd(); k.Next()) {
    if (!k.AtRecord() || !k.IsFieldMark()) continue;
    const auto* field = doc.Refs.GetAs<TField>(k.Value());
    const bool link = isLinkField(field), note = isNoteField(field);
    if (!link && !note) continue;
    // Must come before the counters change, or the text in front of a link's start would count as
    // link text.
    close(k.Offset());
    const std::int32_t step = k.Code() == ccFieldStart ? 1 : -1;
    if (link) links += step;
    if (note) notes += step;
  }
  // The text after the last mark, or the whole paragraph when it has none.
  close(par->GetLength());
  for (const TSpan& s : spans) {
    TCharFormat f = base;
    if (s.Link) f.Color = f.Underline = FormatUnset;
    if (s.Note) f.Script = FormatUnset;
    // Nothing is left to set, so the span needs no step.
    if (IsCharFormatUnset(f)) continue;
    addSpan(out, doc, parIndex, s.From, s.To, f);
  }
}

void applyStyleWorker(TDoc& doc, TOperationArgs& a) {
  ApplyStyle(doc, nullptr, nullptr, a.Int(0), a.Byte(1), nullptr, nullptr);
}

void formatStylesWorker(TDoc& doc, TOperationArgs& a) {
  FormatDocumentStyles(doc, nullptr, nullptr, static_cast<TFormatStyleListInfo*>(a.Arg(0)));
}

void updateStyleWorker(TDoc& doc, TOperationArgs& a) {
  UpdateStyleFromSelection(doc, a.Count > 0 && a.Arg(0) ? a.Int(0) : -1);
}

}  // namespace

// With ByIndex set, the character formats go on span by span first, then the paragraph format once
// for the whole range. Nothing has changed yet when an unknown style index throws.
void ApplyStyle(TDoc& Doc, const TCompoundFragment* Fragments, const TFragment* Range, std::int32_t StyleIndex,
                std::uint8_t ByIndex, const TCharFormat* CharFormat, const TParFormat* ParFormat) {
  const TStyle* style = Doc.Styles->GetStyle(StyleIndex);
  if (!style) throw EQuilloraError(FormatMessage("The style %d does not exist.", StyleIndex));
  TStyleTarget target(Doc, Fragments, Range);
  if (!ByIndex) {
    TParFormat f = UnsetParFormat;
    f.StyleIndex = StyleIndex;
    ApplyParFormat(Doc, target.F, nullptr, f);
    return;
  }
  TCharFormat own = UnsetCharFormat, fullChar;
  TParFormat fullPar;
  // own starts from unset fields and so shows what the style sets; fullChar and fullPar hold the
  // resolved values that are applied.
  ResolveStyleFormat(*style, &own, nullptr, rsfUnsetBase);
  ResolveStyleFormat(*style, &fullChar, nullptr, 0);
  ResolveStyleFormat(*style, nullptr, &fullPar, rsfListIndents);
  // A given format replaces the values to apply, but own still comes from the style and goes on
  // deciding which varying fields are kept.
  if (CharFormat) fullChar = *CharFormat;
  if (ParFormat) fullPar = *ParFormat;
  // Set after the replacement above, so a given paragraph format cannot bring in another style's
  // index.
  fullPar.StyleIndex = StyleIndex;
  // A paragraph of a table stays in its table.
  fullPar.InTable = FormatUnset;
  Doc.SetFlag(mfCaretOwnFormat, false);
  for (std::int32_t i = 0; i < target.F->GetCount(); ++i) {
    TFragment r = *target.F->GetItem(i);
    if (r.StartPos.Par < 0 || r.EndPos.Par >= Doc.GetParCount() || r.StartPos.Par > r.EndPos.Par)
      throw EQuilloraError("Invalid text range.");
    std::int32_t links = 0, notes = 0;
    // The range may begin inside a field opened in an earlier paragraph, whose start mark the scan
    // will not meet, so the depths start at 1 there. A link inside a table of contents is left at
    // 0 and its text takes the style's colour and underline. Paragraph 0 has nothing before it.
    if (r.StartPos.Par > 0) {
      const TTextPos start{r.StartPos.Par, 0, 0, 0};
      links = FindFieldAt(Doc, start, FieldKindCode, ftHyperlink) && !FindFieldAt(Doc, start, FieldKindCode, ftToc);
      notes = FindFieldAt(Doc, start, FieldKindNoteReference) || FindFieldAt(Doc, start, FieldKindNoteMark);
    }
    // All spans first (formatting leaves the character offsets alone), so
    // paragraphs that take one format become one step.
    std::vector<TStyledSpan> spans;
    for (std::int32_t par = r.StartPos.Par; par <= r.EndPos.Par; ++par)
      styledSpansOfPar(Doc, par, fullChar, own, links, notes, spans);
    for (const TStyledSpan& span : spans) ApplyCharFormat(Doc, nullptr, &span.Range, span.Format, 0);
    ApplyParFormat(Doc, nullptr, &r, fullPar);
  }
}

// Info belongs to this function until the step is built from it; taken records that handover, and
// the delete on either way out depends on it.
void FormatDocumentStyles(TDoc& Doc, const TCompoundFragment* Fragments, const TFragment* Range,
                          TFormatStyleListInfo* Info) {
  if (!Info) throw EQuilloraError("No style sheet to install.");
  // Read before the step runs: the step owns the record from then on, and a
  // document that records no history frees the step (and the record) at once.
  const std::int32_t styleIndex = Info->StyleIndex;
  bool taken = false;
  try {
    // Definitions a dialog changed in place become steps of their own.
    for (std::int32_t i = 0; i < Info->Lists->Count && i < Doc.Lists->Count; ++i) {
      // The document's list already carries the edited levels, and Info->Lists holds the earlier
      // ones under the same index.
      auto* list = Doc.Lists->Get<TAutoList>(i);
      const auto* old = Info->Lists->Get<TAutoList>(i);
      if (!old || ListLevelsEqual(*list, *old, 0)) continue;
      auto* changed = new TAutoList();
      changed->AssignLevels(*list);
      // The earlier levels go back first, so that ChangeListDefinition starts from the state
      // before the edit and the change to the new levels is a step.
      list->AssignLevels(*old);
      ChangeListDefinition(Doc, list, changed);
    }
    if (Info->NewStyles) {
      auto* step = new TFormatStyleListOperation(&Doc, Info);
      // Set before RunStep, because the step may already have freed Info when RunStep returns or
      // throws.
      taken = true;
      RunStep(Doc, step);
    }
    // Runs after the new sheet is in, so the style resolves from its new definition. An index
    // outside the sheet is skipped here, where ApplyStyle would throw.
    if (styleIndex >= 0 && styleIndex < Doc.Styles->Count())
      ApplyStyle(Doc, Fragments, Range, styleIndex, 1, nullptr, nullptr);
  } catch (...) {
    if (!taken) delete Info;
    throw;
  }
  // Without new styles no step took Info.
  if (!taken) delete Info;
  TPostActions& pa = Doc.GetPostActions();
  pa.CaretPos = Doc.Caret;
  pa.Selection->Assign(*Doc.Selection);
  if (!Doc.Flag(mfCaretOwnFormat)) Doc.SetFlag(mfKeepCurrentCharFormat, false);
}

// The new definition is the selection's format less what the base style gives, so fields equal to
// the base stay inherited. If the base indents by 720 and the selection does too, the field
// becomes unset; 1080 is kept as the style's own.
void UpdateStyleFromSelection(TDoc& Doc, std::int32_t Style) {
  if (Style < 0) Style = Doc.CurrentParFormat.StyleIndex;
  // Tested after the lookup above, since a selection of mixed styles has no common index there.
  if (Style == FormatUnset) {
    if (DocServices().ShowInformation)
      DocServices().ShowInformation(FormatMessage(
          "The \"%s\" operation can only be applied to a selection of paragraphs of the same style.",
          OperationNames[unUpdateStyle]));
    return;
  }
  const TStyle* style = Doc.Styles->GetStyle(Style);
  if (!style) throw EQuilloraError(FormatMessage("The style %d does not exist.", Style));
  // A style without a base is measured against the defaults.
  TCharFormat baseChar = DefaultCharFormat;
  TParFormat basePar = DefaultParFormat;
  if (const TStyle* based = Doc.Styles->GetStyle(style->BasedOn)) ResolveStyleFormat(*based, &baseChar, &basePar, 0);
  TParFormat par = Doc.CurrentParFormat;
  TCharFormat chr = Doc.CurrentCharFormat;
  SubtractParFormat(par, basePar);
  SubtractCharFormat(chr, baseChar);
  // The outline level follows from the heading's number, whatever the selection has: built-in id 1
  // gives level 0.
  if (style->IsHeading()) par.OutlineLevel = style->BuiltInId - 1;
  par.StyleIndex = Style;
  // Read from the format before subtraction, so the style names its list outright; no common list
  // becomes 0, which the code below treats as no list.
  const std::int32_t listId = Doc.CurrentParFormat.List;
  par.List = listId == FormatUnset ? 0 : listId;
  if (auto* list = par.List ? Doc.Refs.GetAs<TAutoList>(par.List) : nullptr) {
    // The subtraction may have cleared the level because it equals the base's, so it is read
    // again.
    if (par.ListLevel == FormatUnset) par.ListLevel = Doc.CurrentParFormat.ListLevel == FormatUnset ? 0 : Doc.CurrentParFormat.ListLevel;
    const std::int32_t level = list->SingleLevel ? 0 : std::clamp(par.ListLevel, 0, ListLevelCount - 1);
    // The indents in effect: the style's own, or the base's where the subtraction left them unset.
    const std::int32_t first = par.FirstIndent != FormatUnset ? par.FirstIndent : basePar.FirstIndent;
    const std::int32_t left = par.LeftIndent != FormatUnset ? par.LeftIndent : basePar.LeftIndent;
    const TParFormat& levelFormat = list->LevelDefs[static_cast<std::size_t>(level)].LevelParFormat;
    const bool indentsDiffer = levelFormat.FirstIndent != first || levelFormat.LeftIndent != left;
    // Paragraphs of another style that controls no list number with this
    // list by themselves: the style then takes a copy of its own.
    bool shared = false;
    for (std::int32_t p = 0; p < Doc.GetParCount() && !shared; ++p) {
      const TParFormat& pf = Doc.GetPar(p)->ParFormat();
      if (pf.List != par.List || pf.StyleIndex == Style) continue;
      const TStyle* other = Doc.Styles->GetStyle(pf.StyleIndex);
      shared = !other || !other->HasList();
    }
    if (shared) {
      // The other paragraphs keep the old definition and its indents; only the style moves to the
      // copy, through par.List.
      auto* copy = new TAutoList();
      copy->AssignToDoc(*list, Doc);
      copy->Doc = &Doc;
      copy->ListId = list->ListId;
      if (indentsDiffer) {
        copy->LevelDefs[static_cast<std::size_t>(level)].LevelParFormat.FirstIndent = first;
        copy->LevelDefs[static_cast<std::size_t>(level)].LevelParFormat.LeftIndent = left;
      }
      AddListDefinition(Doc, copy);
      par.List = Doc.Refs.IdOf(copy);
    } else if (indentsDiffer) {
      // No other paragraph depends on the list, so its level is changed in place, by a step, and
      // par.List stays.
      auto* changed = new TAutoList();
      changed->AssignLevels(*list);
      changed->LevelDefs[static_cast<std::size_t>(level)].LevelParFormat.FirstIndent = first;
      changed->LevelDefs[static_cast<std::size_t>(level)].LevelParFormat.LeftIndent = left;
      ChangeListDefinition(Doc, list, changed);
    }
  }
  // The language and table membership of the selected text do not become part of the style.
  chr.Language = FormatUnset;
  par.InTable = FormatUnset;
  // Nothing differs from the present definition, so no style sheet is installed.
  if (std::memcmp(&par, &style->ParFormat, sizeof par) == 0 && std::memcmp(&chr, &style->CharFormat, sizeof chr) == 0)
    return;
  // The new sheet is a full copy in which one style differs; the document's own stays as it is
  // until the step runs. Derived styles are listed as redefined too, because they inherit from the
  // changed one. FormatDocumentStyles takes over info.
  auto* info = new TFormatStyleListInfo();
  info->NewStyles = new TStyleList(&Doc);
  info->NewStyles->Refs = Doc.Styles->Refs;
  info->NewStyles->Assign(*Doc.Styles);
  TStyle* copy = info->NewStyles->GetStyle(Style);
  copy->ParFormat = par;
  copy->CharFormat = chr;
  info->RedefinedStyles->AddInt(Style);
  TList derived;
  Doc.Styles->GetDerivedStyles(Style, derived, true);
  for (std::int32_t i = 0; i < derived.Count; ++i) info->RedefinedStyles->AddInt(derived.GetInt(i));
  FormatDocumentStyles(Doc, nullptr, nullptr, info);
}

void RegisterStyleWorkers() {
  SetOperationWorker(okApplyStyle, applyStyleWorker);
  SetOperationWorker(okFormatStyles, formatStylesWorker);
  SetOperationWorker(okUpdateStyle, updateStyleWorker);
  // The style-sheet step reaches ApplyStyle through this hook.
  SetApplyStyleWorker(ApplyStyle);
}
