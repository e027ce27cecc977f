// The list workers (apply, remove, delete, start anew, labels to text, label
// size, new definition) and the list queries.
#include "operations/ListOperations.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

#include "core/Exceptions.h"
#include "core/text/FontManager.h"
#include "core/ui/MessageBox.h"
#include "document/history/Dispatcher.h"
#include "document/history/FormatSteps.h"
#include "document/history/Operation.h"
#include "document/model/AutoList.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "document/model/TableStructure.h"
#include "operations/Deletion.h"
#include "operations/EditingServices.h"
#include "operations/Envelope.h"
#include "operations/Formatting.h"
#include "operations/Hyphenation.h"
#include "operations/Insertion.h"
#include "operations/ListDefinitions.h"
#include "operations/ListNumbering.h"
#include "operations/StyleOperations.h"

namespace {

// The most negative 32-bit value, so it can't clash with a real level 0 to 8. IsWholeListSelected
// compares its Level with it and, on a match, tests the paragraphs of every level.
constexpr std::int32_t AnyLevel = static_cast<std::int32_t>(0x80000000u);

// Lists an object the operation copied into the document (attached before
// the step is made) and takes it off the document's objects again on undo.
// The insertion that puts the copy into the text owns it once undone, and
// frees it with its undone content.
class TCopiedObjectStep : public TSubOperation {
 public:
  TCopiedObjectStep(TDoc* ADoc, TDocObject* AObject) : TSubOperation(ADoc), Object(AObject) {}
  TDocObject* Object;
  // Starts true because the object is already attached when the step is made.
  bool InDoc = true;
  // Flips the state at each call, so the same method serves undo and redo: the first call takes
  // the object off the document's objects, the second puts it back.
  void Undo() override {
    if (InDoc) {
      Object->Image->SetUnloaded(true);
      Doc->Objects->RemoveItem(Object);
    } else {
      Doc->Objects->Add(Object);
    }
    InDoc = !InDoc;
  }
  // Counts the object's own structure as well as the step, since the step can keep an object alive
  // that the document no longer lists.
  std::int64_t MemorySize() const override { return sizeof(*this) + sizeof(TDocObject); }
};

// A compound fragment from the pool, released at the end of the scope.
struct THeld {
  TCompoundFragment* F;
  explicit THeld(TCompoundFragment* AF) : F(AF) {}
  ~THeld() { ReleaseCompoundFragment(F); }
  // Not copyable: two holders of the same fragment would release it to the pool twice.
  THeld(const THeld&) = delete;
  THeld& operator=(const THeld&) = delete;
};

// 0 means no list and FormatUnset means the field says nothing; any other value is the id under
// which Doc.Refs knows the list.
bool inList(const TParFormat& F) { return F.List != 0 && F.List != FormatUnset; }

// A level outside 0 to 8, an unset one included, counts as level 0, so the result can be used as
// an index into the level arrays.
std::int32_t levelOf(const TParFormat& F) {
  return F.ListLevel >= 0 && F.ListLevel < ListLevelCount ? F.ListLevel : 0;
}

// Gives a reference to the paragraph's format, not a copy. Read what is needed from it before
// applyPars or a text change touches that paragraph.
const TParFormat& formatOf(const TDoc& Doc, std::int32_t Par) { return Doc.GetPar(Par)->ParFormat(); }

// Paragraphs whose style brings the list are left alone by applyListTo and removeListFrom; their
// list can be changed only through the style. An index without a style counts as not controlled.
bool styleControlsList(const TDoc& Doc, const TParFormat& F) {
  const TStyle* style = Doc.Styles->GetStyle(F.StyleIndex);
  return style && style->HasList();
}

// The length includes the paragraph mark, which sits at length - 1. An empty paragraph therefore
// has length 1, and tests for text read length > 1.
std::int32_t length(const TDoc& Doc, std::int32_t Par) { return Doc.GetPar(Par)->GetLength(); }

// The paragraphs a fragment covers (an end at offset 0 of a later paragraph leaves it out).
std::pair<std::int32_t, std::int32_t> parsOf(const TDoc& Doc, const TFragment& F) {
  // A fragment from paragraph 3 to offset 0 of paragraph 5 gives 3 to 4, while a caret at offset 0
  // of paragraph 3 still gives 3 to 3, because the end is moved back only when it lies in a later
  // paragraph.
  std::int32_t first = F.StartPos.Par, last = F.EndPos.Par;
  if (F.EndPos.Offset == 0 && last > first) --last;
  first = std::clamp(first, 0, Doc.GetParCount() - 1);
  last = std::clamp(last, first, Doc.GetParCount() - 1);
  return {first, last};
}

// Copies the paragraph numbers out of the fragment, so the callers can go on using them while they
// change text, formats and the selection. This works because their edits stay inside paragraphs
// and don't renumber them.
std::vector<std::pair<std::int32_t, std::int32_t>> parRanges(const TDoc& Doc, const TCompoundFragment& F) {
  std::vector<std::pair<std::int32_t, std::int32_t>> out;
  for (std::int32_t i = 0; i < F.GetCount(); ++i) out.push_back(parsOf(Doc, *F.GetItem(i)));
  return out;
}

// Covers whole paragraphs, the mark of Last included. Callers start from UnsetParFormat and set
// only the fields they want to change.
void applyPars(TDoc& Doc, std::int32_t First, std::int32_t Last, const TParFormat& Format) {
  TFragment r;
  r.StartPos = TTextPos{First, 0, 0, 0};
  r.EndPos = TTextPos{Last, length(Doc, Last), 0, 0};
  ApplyParFormat(Doc, nullptr, &r, Format);
}

// Copies the selection and caret as they are now, so a caller that changed them for a while must
// put them back first. The helpers nest, and each call overwrites the one before: the outermost
// call, made after the restore, decides.
void keepSelectionAndCaret(TDoc& Doc) {
  TPostActions& pa = Doc.GetPostActions();
  pa.Selection->Assign(*Doc.Selection);
  pa.CaretPos = Doc.Caret;
}

// The range of the story that paragraph Par lies in (the edited header or
// footer for the header and footer story).
std::pair<std::int32_t, std::int32_t> storyOf(const TDoc& Doc, std::int32_t Par) {
  // When a header or footer is being edited, the range shrinks to that one, so searches for
  // neighbours or agreed indents don't wander into other headers. If Par lies outside it, the
  // whole story is used.
  const std::int32_t story = Doc.GetStoryOfPar(Par);
  if (story == StoryHeadersFooters && Doc.EditedHeaderFooter) {
    TFragment r;
    GetCaretStoryRange(Doc, r);
    if (Par >= r.StartPos.Par && Par <= r.EndPos.Par) return {r.StartPos.Par, r.EndPos.Par};
  }
  return {Doc.GetStoryFirstPar(story), Doc.GetStoryLastPar(story)};
}

// Besides ASCII this takes the range from 0xC0 up to 0x2000, where general punctuation begins,
// leaving out the multiplication sign 0xD7 and the division sign 0xF7.
bool isAlnum(char16_t C) {
  return (C >= u'0' && C <= u'9') || (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') ||
         (C >= 0xC0 && C != 0xD7 && C != 0xF7 && C < 0x2000);
}

// Deletes a label typed at the start of a paragraph ("1." "(b)" "* ") with
// the tab or space after it; caret and selection keep their place in the text.
void removeTypedLabel(TDoc& Doc, std::int32_t Par) {
  TPar* p = Doc.GetPar(Par);
  const std::int32_t n = p->GetLength();
  // The shortest typed label is one character and a separator; with the paragraph mark that makes
  // 3. The test also keeps the reads of index 1 and 2 below within the text.
  if (n < 3) return;
  const std::u16string text = p->GetWideText();
  const std::uint8_t* bytes = p->CharText().Data;
  TCharFormat start;
  Doc.GetRawCharFormatAt(Par, 0, start);
  const TRegFont* font = GetFontManager()->GetFont(start.Font);
  // Charset 2 is the Windows symbol character set. In such a font any first character counts as a
  // bullet, whatever its code.
  const bool symbol = font && font->Charset == 2;
  const char16_t c = text[0];
  // Codes 0xE000 to 0xF8FF are the Unicode private use area, where symbol fonts commonly keep
  // their glyphs.
  const bool bullet = symbol || bytes[0] == scEmDash || bytes[0] == scEnDash || c == u'*' || c == u'-' || c == u'>' ||
                      (c >= 0xE000 && c <= 0xF8FF);
  std::int32_t count = 0;
  // A bullet is removed only when a letter or digit follows the separator: "* Item" loses 2
  // characters, while "- (x)" doesn't match here and goes to the label parser below.
  if (bullet && (bytes[1] == scTab || bytes[1] == ' ') && isAlnum(text[2])) {
    count = 2;
  } else {
    // Only the first tab or space counts, whether or not the text before it parses, so a label can
    // have at most 12 characters. "(b) Text" finds the space at 3 and removes 4 characters. A
    // separator at position 0 removes nothing, and the bound n - 1 keeps the scan off the
    // paragraph mark.
    for (std::int32_t pos = 0; pos <= 12 && pos < n - 1; ++pos) {
      if (bytes[pos] != scTab && bytes[pos] != ' ') continue;
      std::u16string levelText;
      std::vector<std::int32_t> styles, values;
      if (pos > 0 && ParseListLabel(std::u16string_view(text).substr(0, static_cast<std::size_t>(pos)), levelText,
                                    styles, values))
        count = pos + 1;
      break;
    }
  }
  if (count == 0) return;
  // Caret and selection are saved before the deletion and shifted by hand afterwards, so the
  // result doesn't depend on what the deletion does to them.
  TTextPos caret = Doc.Caret;
  TCompoundFragment selection;
  selection.Assign(*Doc.Selection);
  DeleteText(Doc, nullptr, TTextPos{Par, 0, 0, 0}, TTextPos{Par, count, 0, 0}, 0);
  // With 3 characters removed, a caret at offset 7 moves to 4, and one inside the label moves to
  // 0.
  if (caret.Par == Par) caret.Offset = std::max(0, caret.Offset - count);
  selection.AdjustForReplaceText(TTextPos{Par, 0, 0, 0}, count, 0);
  Doc.Caret = caret;
  Doc.Selection->Assign(selection);
}

// The indents a run at Level takes: those all the story's paragraphs of the
// list at that level agree on, else the level's own.
void runIndents(const TDoc& Doc, const TAutoList& List, std::int32_t Id, std::int32_t Level, std::int32_t First,
                TParFormat& Format) {
  // First only picks the story to search. When a list is applied again to its own paragraphs, they
  // are counted too and so keep the indents they agree on; changeListDefinition therefore needs
  // its own pass to bring in new indents.
  const auto [s0, s1] = storyOf(Doc, First);
  bool found = false, same = true;
  std::int32_t fi = 0, li = 0;
  for (std::int32_t p = s0; p <= s1 && same; ++p) {
    const TParFormat& pf = formatOf(Doc, p);
    // A single-level list has one set of indents, so the level stored in its paragraphs is
    // ignored.
    if (pf.List != Id || (!List.SingleLevel && levelOf(pf) != Level)) continue;
    if (!found) {
      found = true;
      fi = pf.FirstIndent;
      li = pf.LeftIndent;
    } else if (pf.FirstIndent != fi || pf.LeftIndent != li) {
      same = false;
    }
  }
  if (found && same) {
    Format.FirstIndent = fi;
    Format.LeftIndent = li;
    return;
  }
  const TListLevel* def = List.GetLevel(List.SingleLevel ? 0 : Level);
  if (def) {
    Format.FirstIndent = def->LevelParFormat.FirstIndent;
    Format.LeftIndent = def->LevelParFormat.LeftIndent;
  }
}

// Works in two passes: an outline list first gets levels from the indentation, then the target is
// cut into runs of like paragraphs, and each run loses its typed labels and gets the list. The
// levels must come first because they decide where a run ends and which indents it takes.
void applyListTo(TDoc& Doc, TAutoList& List, const TCompoundFragment& Target) {
  // The list must already be known to Doc.Refs, since paragraphs store its id; without an id
  // nothing is changed.
  const std::int32_t id = Doc.Refs.IdOf(&List);
  if (!id) return;
  const auto ranges = parRanges(Doc, Target);
  // Empty paragraphs are normally passed over, but if the whole target is empty they take the
  // list, so a list can be started on a blank line.
  bool empty = true;
  for (const auto& [a, b] : ranges)
    for (std::int32_t p = a; p <= b && empty; ++p)
      if (length(Doc, p) > 1) empty = false;
  const bool multi = !List.SingleLevel;
  // Outline from indentation: the first-line positions of the paragraphs
  // outside lists rank their levels.
  if (multi) {
    std::vector<std::int32_t> positions;
    for (const auto& [a, b] : ranges)
      for (std::int32_t p = a; p <= b; ++p) {
        const TParFormat& pf = formatOf(Doc, p);
        if (!inList(pf) && !styleControlsList(Doc, pf)) positions.push_back(pf.FirstIndent + pf.LeftIndent);
      }
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    // One position says nothing about structure, and with more than 8 the levels stay as they are.
    // First-line positions 0, 720, 720 and 1440 reduce to 0, 720 and 1440, which gives the
    // paragraphs levels 0, 1, 1 and 2.
    if (positions.size() >= 2 && positions.size() <= 8) {
      for (const auto& [a, b] : ranges)
        for (std::int32_t p = a; p <= b; ++p) {
          const TParFormat& pf = formatOf(Doc, p);
          if (inList(pf) || styleControlsList(Doc, pf)) continue;
          TParFormat change = UnsetParFormat;
          change.ListLevel = static_cast<std::int32_t>(
              std::lower_bound(positions.begin(), positions.end(), pf.FirstIndent + pf.LeftIndent) -
              positions.begin());
          applyPars(Doc, p, p, change);
        }
    }
  }
  // An empty paragraph already in a list qualifies too, so that it moves to the new list with its
  // neighbours instead of staying behind in the old one.
  auto canStart = [&](std::int32_t p) {
    const TParFormat& pf = formatOf(Doc, p);
    return (length(Doc, p) > 1 || empty || inList(pf)) && !styleControlsList(Doc, pf);
  };
  for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
    const auto [a, b] = *it;
    for (std::int32_t i = a; i <= b;) {
      if (!canStart(i)) {
        ++i;
        continue;
      }
      const TParFormat& first = formatOf(Doc, i);
      std::int32_t j = i;
      // The style's control over lists needs no test here: every paragraph of the run has the
      // style of the first one, which canStart has checked.
      while (j + 1 <= b) {
        const TParFormat& next = formatOf(Doc, j + 1);
        if (next.StyleIndex != first.StyleIndex || !(length(Doc, j + 1) > 1 || empty || inList(next)) ||
            (multi && levelOf(next) != levelOf(first)))
          break;
        ++j;
      }
      TParFormat change = UnsetParFormat;
      // Read before the list is applied, while the paragraphs to be added don't yet count as
      // members. ListLevel stays unset in the change, so each paragraph keeps its level, including
      // one just given by the indentation pass.
      runIndents(Doc, List, id, levelOf(first), i, change);
      // Typed labels go before the list brings its own, or the paragraph would show both, such as
      // an automatic number followed by a typed "1.".
      for (std::int32_t p = i; p <= j; ++p) removeTypedLabel(Doc, p);
      change.List = id;
      applyPars(Doc, i, j, change);
      i = j + 1;
    }
  }
  keepSelectionAndCaret(Doc);
}

void applyList(TDoc& Doc, TAutoList& List) {
  THeld target(GetSelectionOrCaretPar(Doc));
  applyListTo(Doc, List, *target.F);
}

// Clears list and level in runs of the same list and style. Without KeepIndents each run also
// takes the indents of a similar paragraph outside lists, so it lines up with the surrounding
// text.
void removeListFrom(TDoc& Doc, const TCompoundFragment& Target, bool KeepIndents) {
  const auto ranges = parRanges(Doc, Target);
  for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
    const auto [a, b] = *it;
    for (std::int32_t i = a; i <= b;) {
      const TParFormat& first = formatOf(Doc, i);
      if (!inList(first) || styleControlsList(Doc, first)) {
        ++i;
        continue;
      }
      std::int32_t j = i;
      while (j + 1 <= b && formatOf(Doc, j + 1).List == first.List &&
             formatOf(Doc, j + 1).StyleIndex == first.StyleIndex)
        ++j;
      const std::int32_t style = first.StyleIndex;
      TParFormat change = UnsetParFormat;
      change.List = 0;
      change.ListLevel = 0;
      if (!KeepIndents) {
        const auto story = storyOf(Doc, i);
        const std::int32_t s0 = story.first, s1 = story.second;
        // Checks the story range itself, so it can be asked about j + 1 even when the run ends the
        // story or the document.
        auto plainOfStyle = [&](std::int32_t p) {
          return p >= s0 && p <= s1 && !inList(formatOf(Doc, p)) && formatOf(Doc, p).StyleIndex == style;
        };
        std::int32_t source = -1;
        for (std::int32_t p = i - 1; p >= s0; --p)
          if (plainOfStyle(p)) {
            source = p;
            break;
          }
        // The nearest plain paragraph above wins if it touches the run; otherwise one directly
        // below is preferred. For a run 5 to 7 with plain paragraphs at 2 and 8, source starts as
        // 2 and becomes 8; with one at 4 it stays 4. Only when there is none above does the search
        // go on below.
        if (source >= 0) {
          if (source != i - 1 && plainOfStyle(j + 1)) source = j + 1;
        } else {
          for (std::int32_t p = j + 1; p <= s1; ++p)
            if (plainOfStyle(p)) {
              source = p;
              break;
            }
        }
        if (source >= 0) {
          change.FirstIndent = formatOf(Doc, source).FirstIndent;
          change.LeftIndent = formatOf(Doc, source).LeftIndent;
        } else if (const TStyle* s = Doc.Styles->GetStyle(style)) {
          TParFormat resolved = DefaultParFormat;
          ResolveStyleFormat(*s, nullptr, &resolved, 0);
          change.FirstIndent = resolved.FirstIndent;
          change.LeftIndent = resolved.LeftIndent;
        }
      }
      applyPars(Doc, i, j, change);
      i = j + 1;
    }
  }
  keepSelectionAndCaret(Doc);
}

void removeListFromParagraphs(TDoc& Doc) {
  THeld target(GetSelectionOrCaretPar(Doc));
  removeListFrom(Doc, *target.F, false);
}

// Styles that carry the list are redefined before any paragraph is touched, because removeListFrom
// skips paragraphs whose style still controls the list.
void removeList(TDoc& Doc, TAutoList& List, bool KeepIndents) {
  const std::int32_t id = Doc.Refs.IdOf(&List);
  std::vector<std::int32_t> styles;
  for (std::int32_t i = 0; i < Doc.Styles->Count(); ++i)
    if (Doc.Styles->GetStyle(i)->ParFormat.List == id) styles.push_back(i);
  if (!styles.empty()) {
    auto* info = new TFormatStyleListInfo();
    // The change is made on a full copy of the style list, and RedefinedStyles names the indices
    // that differ; the document's own styles aren't edited directly here.
    info->NewStyles = new TStyleList(&Doc);
    info->NewStyles->Refs = &Doc.Refs;
    info->NewStyles->Assign(*Doc.Styles);
    for (std::int32_t i : styles) {
      TStyle* s = info->NewStyles->GetStyle(i);
      s->ParFormat.List = FormatUnset;
      s->ParFormat.ListLevel = FormatUnset;
      info->RedefinedStyles->AddInt(i);
    }
    FormatDocumentStyles(Doc, nullptr, nullptr, info);
  }
  TCompoundFragment saved;
  saved.Assign(*Doc.Selection);
  // The main story comes last, so the caret ends at the list's first paragraph there; if the list
  // has none in the main story, the caret isn't set here. The selection is lent to each removal
  // and then put back.
  for (std::int32_t which : {StoryHeadersFooters, StoryMain}) {
    THeld pars(GetListParagraphs(Doc, List, which));
    if (pars.F->GetCount() == 0) continue;
    Doc.Selection->Assign(*pars.F);
    removeListFrom(Doc, *pars.F, KeepIndents);
    Doc.Selection->Assign(saved);
    if (which == StoryMain) Doc.Caret = TTextPos{pars.F->GetItem(0)->StartPos.Par, 0, 0, 0};
  }
  keepSelectionAndCaret(Doc);
}

void startListFrom(TDoc& Doc, const TAutoList& Source) {
  TParFormat parFormats[ListLevelCount];
  TCharFormat charFormats[ListLevelCount];
  // Taken while the source still has all its paragraphs: applyList below may move some of them to
  // the new list, and their formats would then be missing from the result.
  GetListLevelFormats(Doc, Source, parFormats, charFormats);
  auto* list = new TAutoList();
  list->AssignToDoc(Source, Doc);
  list->Doc = &Doc;
  list->ListId = Source.ListId;
  // Must come before applyList, which needs the new list's id.
  AddListDefinition(Doc, list);
  applyList(Doc, *list);
  const std::int32_t id = Doc.Refs.IdOf(list);
  const std::int32_t levels = list->UsedLevelCount();
  for (std::int32_t level = 0; level < levels; ++level) {
    for (std::int32_t p = 0; p < Doc.GetParCount(); ++p) {
      // Headers and footers lie at the end of the document's paragraphs, so the scan can stop at
      // the first of them.
      if (Doc.GetStoryOfPar(p) == StoryHeadersFooters) break;
      const TParFormat& pf = formatOf(Doc, p);
      if (pf.List != id || (!list->SingleLevel && levelOf(pf) != level)) continue;
      // GetListLevelFormats leaves style, list and level unset in these formats, so applying them
      // can't undo the list just given.
      applyPars(Doc, p, p, parFormats[level]);
      TFragment mark;
      // Covers only the paragraph mark, so the text keeps its own character format.
      mark.StartPos = TTextPos{p, length(Doc, p) - 1, 0, 0};
      mark.EndPos = TTextPos{p, length(Doc, p), 0, 0};
      if (!IsCharFormatUnset(charFormats[level])) ApplyCharFormat(Doc, nullptr, &mark, charFormats[level], 0);
    }
  }
  keepSelectionAndCaret(Doc);
}

// Inserts each label's content at the start of its paragraph and then removes the list, keeping
// the indents. The order matters: the labels are read from the paragraphs' label paragraphs, which
// exist only while the list does.
void convertListLabelsToText(TDoc& Doc, TAutoList& List) {
  TTextPos caret = Doc.Caret;
  THeld pars(GetListParagraphs(Doc, List, 255));
  for (std::int32_t k = pars.F->GetCount() - 1; k >= 0; --k) {
    const std::int32_t p = pars.F->GetItem(k)->StartPos.Par;
    TPar* par = Doc.GetPar(p);
    if (par->ParFormat().InTable && IsInMergedCell(Doc, p)) continue;
    const TPar* label = par->LabelPar;
    if (!label || label->Content.Size == 0) continue;
    TMemory content;
    for (int f = 0; f < CharFormatFieldCount; ++f)
      AppendContentRecord(content, static_cast<std::uint8_t>(f), DefaultCharFormat.Field(f));
    // The content opens with one record per character field at its default. The label's own
    // records begin here, and the picture scan below starts at this point.
    const std::int32_t labelStart = content.Size;
    content.Append(label->Content.Data, label->Content.Size);
    // A picture bullet becomes a picture of the document's own, at the label's scale.
    for (TContentCursor c(content, labelStart); !c.AtEnd(); c.Next()) {
      if (!c.AtRecord() || c.Code() != ccPicture) continue;
      // The picture record holds an object id. The copy gets its own id, which replaces the old
      // one in place, so the text doesn't share its picture object with the list's label.
      if (auto* object = Doc.Refs.GetAs<TDocObject>(c.Value())) {
        TDocObject* copy = CopyObject(Doc, *object);
        Doc.AddSubOperation(new TCopiedObjectStep(&Doc, copy));
        if (copy->Params) copy->Params->ScaleX = copy->Params->ScaleY = label->ListState().LabelPictureScale;
        ReplaceContentRecord(content, c.Pos(), ccPicture, Doc.Refs.IdOf(copy));
      }
    }
    // A caret in this paragraph moves along with the text: offset 4 becomes 7 after a label of
    // length 3.
    if (caret.Par == p) caret.Offset += label->GetLength();
    Doc.Caret = TTextPos{p, 0, 0, 0};
    UpdateCaretFormats(Doc, Doc.Caret, true);
    InsertContentAt(Doc, content, TTextPos{p, 0, 0, 0}, 0);
  }
  removeList(Doc, List, true);
  // Set again here because removeList moves the caret to the list's first paragraph. The selection
  // is cleared, so keepSelectionAndCaret isn't used.
  Doc.Caret = caret;
  TPostActions& pa = Doc.GetPostActions();
  pa.Selection->Clear();
  pa.CaretPos = caret;
}

void changeListDefinition(TDoc& Doc, TAutoList& List, TAutoList* NewDefinition) {
  const std::uint8_t oldSingle = List.SingleLevel;
  std::array<TParFormat, ListLevelCount> oldIndents;
  // Copied before ChangeListDefinition alters the list in place; afterwards the old indents could
  // no longer be compared.
  for (int l = 0; l < ListLevelCount; ++l) oldIndents[static_cast<std::size_t>(l)] = List.LevelDefs[l].LevelParFormat;
  ChangeListDefinition(Doc, &List, NewDefinition);
  THeld pars(GetListParagraphs(Doc, List, 255));
  TCompoundFragment saved;
  saved.Assign(*Doc.Selection);
  if (pars.F->GetCount() > 0) {
    Doc.Selection->Assign(*pars.F);
    applyListTo(Doc, List, *pars.F);
    Doc.Selection->Assign(saved);
  }
  const std::int32_t id = Doc.Refs.IdOf(&List);
  for (std::int32_t level = 0; level < List.UsedLevelCount(); ++level) {
    const TParFormat& now = List.LevelDefs[static_cast<std::size_t>(level)].LevelParFormat;
    const TParFormat& before = oldIndents[static_cast<std::size_t>(level)];
    // Levels with unchanged indents are skipped, so indents set by hand survive there. A left
    // indent going from 720 to 1080 resets that level's paragraphs, and a switch between
    // single-level and outline resets all used levels.
    if (oldSingle == List.SingleLevel && now.LeftIndent == before.LeftIndent && now.FirstIndent == before.FirstIndent)
      continue;
    for (std::int32_t p = 0; p < Doc.GetParCount(); ++p) {
      const TParFormat& pf = formatOf(Doc, p);
      if (pf.List == id && (List.SingleLevel || levelOf(pf) == level)) applyPars(Doc, p, p, now);
    }
  }
  keepSelectionAndCaret(Doc);
}

// ---- the workers

void applyListWorker(TDoc& Doc, TOperationArgs& Args) {
  auto* list = static_cast<TAutoList*>(Args.Arg(0));
  if (!list) return;
  // A new definition joins the document's lists within the operation.
  if (!Doc.Lists->ContainsItem(list)) {
    list->Doc = &Doc;
    AddListDefinition(Doc, list);
  }
  applyList(Doc, *list);
}
void removeListFromParagraphsWorker(TDoc& Doc, TOperationArgs&) { removeListFromParagraphs(Doc); }
void removeListWorker(TDoc& Doc, TOperationArgs& Args) {
  if (auto* list = static_cast<TAutoList*>(Args.Arg(0))) removeList(Doc, *list, false);
}
void startListFromWorker(TDoc& Doc, TOperationArgs& Args) {
  if (auto* list = static_cast<TAutoList*>(Args.Arg(0))) startListFrom(Doc, *list);
}
void convertLabelsWorker(TDoc& Doc, TOperationArgs& Args) {
  if (auto* list = static_cast<TAutoList*>(Args.Arg(0))) convertListLabelsToText(Doc, *list);
}
void stepLabelSizeWorker(TDoc& Doc, TOperationArgs& Args) {
  // OutByte tells the caller whether a label size changed, which isn't the case when all of them
  // are at the limit already.
  Args.OutByte = StepListLabelSize(Doc, Args.Byte(0) != 0, true) ? 1 : 0;
  keepSelectionAndCaret(Doc);
}
void changeDefinitionWorker(TDoc& Doc, TOperationArgs& Args) {
  // The new definition is the first argument and the list to change the second.
  auto* definition = static_cast<TAutoList*>(Args.Arg(0));
  auto* list = static_cast<TAutoList*>(Args.Arg(1));
  if (definition && list) changeListDefinition(Doc, *list, definition);
}

// Decides whether List's paragraphs may continue Candidate. The levels must be equal and no style
// may use the candidate; then distance counts, except for bullets and in headers and footers,
// where there's no reach to keep.
bool qualifies(const TDoc& Doc, const TAutoList* Candidate, const TAutoList& List,
               const std::vector<std::pair<std::int32_t, std::int32_t>>& Ranges, bool HeadersFooters) {
  if (!Candidate || !ListLevelsEqual(*Candidate, List, 0) || IsListUsedByStyle(Doc, *Candidate)) return false;
  if (HeadersFooters || IsAllBullets(*Candidate)) return true;
  THeld pars(GetListParagraphs(Doc, *Candidate, 0));
  const std::int32_t n = pars.F->GetCount();
  if (n == 0) return true;
  std::vector<std::int32_t> p;
  for (std::int32_t i = 0; i < n; ++i) p.push_back(pars.F->GetItem(i)->StartPos.Par);
  for (std::int32_t q : p)
    for (const auto& [a, b] : Ranges)
      if (q >= a - 1 && q <= b + 1) return true;
  auto near = [&](std::int32_t Reach) {
    for (std::int32_t q : p)
      for (const auto& [a, b] : Ranges)
        if (std::abs(q - a) <= Reach || std::abs(q - b) <= Reach) return true;
    return false;
  };
  if (n == 1) return near(10);
  // A list without gaps is a closed block, so it is continued only when it touches a range, which
  // was tested above.
  if (p.back() - p.front() == n - 1) return false;  // all consecutive
  // The reach is twice the mean spacing. Paragraphs 10, 14 and 20 give 10 / 2 = 5 and a reach of
  // 10, so a range starting at 28 qualifies, being 8 away from 20. n is at least 2 here, so the
  // division is valid.
  const auto gap = static_cast<std::int32_t>(std::lround(static_cast<double>(p.back() - p.front()) / (n - 1)));
  return near(2 * gap);
}

TAutoList* findContinuable(TDoc& Doc, const TAutoList& List, const TCompoundFragment& Fragments,
                           const std::set<const TAutoList*>& Excluded) {
  const auto ranges = parRanges(Doc, Fragments);
  if (ranges.empty()) return nullptr;
  std::int32_t first = ranges[0].first, last = ranges[0].second;
  for (const auto& [a, b] : ranges) {
    first = std::min(first, a);
    last = std::max(last, b);
  }
  auto inside = [&](std::int32_t p) {
    for (const auto& [a, b] : ranges)
      if (p >= a && p <= b) return true;
    return false;
  };
  const auto [s0, s1] = storyOf(Doc, first);
  const bool headersFooters = Doc.GetStoryOfPar(first) == StoryHeadersFooters;
  auto candidate = [&](std::int32_t p) -> TAutoList* {
    if (inside(p)) return nullptr;
    TAutoList* l = Doc.GetPar(p)->GetList();
    if (!l || Excluded.count(l)) return nullptr;
    return qualifies(Doc, l, List, ranges, headersFooters) ? l : nullptr;
  };
  // Going backward from the first paragraph comes first, so a list above wins over a closer one
  // below; within each direction the nearest fitting list is taken.
  for (std::int32_t p = first - 1; p >= s0; --p)
    if (TAutoList* l = candidate(p)) return l;
  for (std::int32_t p = last + 1; p <= s1; ++p)
    if (TAutoList* l = candidate(p)) return l;
  return nullptr;
}

}  // namespace

// Returns one fragment per paragraph, in document order, which qualifies relies on for its span.
// The caller must release the result to the pool, usually through THeld. StoryMain and
// StoryHeadersFooters limit the search; any other value, such as the 255 used here, takes the
// whole document.
TCompoundFragment* GetListParagraphs(const TDoc& Doc, const TAutoList& List, std::int32_t Which) {
  TCompoundFragment* out = AllocCompoundFragment();
  out->SetCount(0);
  const std::int32_t id = Doc.Refs.IdOf(&List);
  if (!id) return out;
  const std::int32_t headers = Doc.GetStoryFirstPar(StoryHeadersFooters);
  const std::int32_t from = Which == StoryHeadersFooters ? headers : 0;
  const std::int32_t to = Which == StoryMain ? std::min(headers, Doc.GetParCount()) : Doc.GetParCount();
  for (std::int32_t p = std::max(0, from); p < to; ++p) {
    if (Doc.GetPar(p)->ParFormat().List != id) continue;
    TFragment f;
    f.StartPos = TTextPos{p, 0, 0, 0};
    // The end stops before the paragraph mark.
    f.EndPos = TTextPos{p, std::max(0, length(Doc, p) - 1), 0, 0};
    out->Insert(out->GetCount(), f);
  }
  return out;
}

// False for a list without paragraphs, but true when the list has some and none is at the asked
// Level, since then nothing lies outside the selection.
bool IsWholeListSelected(const TDoc& Doc, const TAutoList& List, std::int32_t Level) {
  THeld pars(GetListParagraphs(Doc, List, 255));
  if (pars.F->GetCount() == 0) return false;
  THeld target(GetSelectionOrCaretPar(Doc));
  const auto ranges = parRanges(Doc, *target.F);
  for (std::int32_t i = 0; i < pars.F->GetCount(); ++i) {
    const std::int32_t p = pars.F->GetItem(i)->StartPos.Par;
    if (Level != AnyLevel && !List.SingleLevel && levelOf(formatOf(Doc, p)) != Level) continue;
    bool inside = false;
    for (const auto& [a, b] : ranges) inside = inside || (p >= a && p <= b);
    if (!inside) return false;
  }
  return true;
}

bool IsListUsedByStyle(const TDoc& Doc, const TAutoList& List) {
  const std::int32_t id = Doc.Refs.IdOf(&List);
  for (std::int32_t i = 0; i < Doc.Styles->Count(); ++i)
    if (id && Doc.Styles->GetStyle(i)->ParFormat.List == id) return true;
  return false;
}

// Collects, per level, the paragraph formats in use and the character format by which the
// paragraph marks differ from their text. Levels without paragraphs stay unset, so applying their
// formats changes nothing.
void GetListLevelFormats(const TDoc& Doc, const TAutoList& List, TParFormat (&ParFormats)[9],
                         TCharFormat (&CharFormats)[9]) {
  bool seen[ListLevelCount] = {};
  for (int l = 0; l < ListLevelCount; ++l) {
    ParFormats[l] = UnsetParFormat;
    CharFormats[l] = UnsetCharFormat;
  }
  THeld pars(GetListParagraphs(Doc, List, 255));
  for (std::int32_t i = 0; i < pars.F->GetCount(); ++i) {
    const std::int32_t p = pars.F->GetItem(i)->StartPos.Par;
    TParFormat pf = formatOf(Doc, p);
    const std::int32_t level = List.SingleLevel ? 0 : levelOf(pf);
    pf.StyleIndex = pf.List = pf.ListLevel = FormatUnset;
    // The fields in which the whole text has one value and the mark another.
    TCharFormat marks = UnsetCharFormat;
    const std::int32_t n = length(Doc, p);
    if (n > 1) {
      TFragment text;
      text.StartPos = TTextPos{p, 0, 0, 0};
      text.EndPos = TTextPos{p, n - 1, 0, 0};
      TCharFormat whole, mark;
      GetCharFormatOfFragments(Doc, nullptr, text, whole);
      Doc.GetRawCharFormatAt(p, n - 1, mark);
      // If the whole text has size 20 and the mark 28, the result holds 28. Where the text itself
      // is mixed, its field is unset and the mark's value isn't reported.
      for (int f = 0; f < CharFormatFieldCount; ++f)
        if (whole.Field(f) != FormatUnset && whole.Field(f) != mark.Field(f)) marks.Field(f) = mark.Field(f);
    }
    if (!seen[level]) {
      seen[level] = true;
      ParFormats[level] = pf;
      CharFormats[level] = marks;
    } else {
      MergeParFormat(ParFormats[level], pf);
      MergeCharFormat(CharFormats[level], marks);
    }
  }
}

bool SameListAsPar(const TDoc& Doc, std::int32_t A, std::int32_t B) {
  if (A < 0 || B < 0 || A >= Doc.GetParCount() || B >= Doc.GetParCount()) return false;
  const TParFormat& a = formatOf(Doc, A);
  // A must be in a list; without that test two paragraphs outside lists would count as being in
  // the same one.
  return inList(a) && formatOf(Doc, B).List == a.List;
}

// True means that direct list formatting may go on. Otherwise the user is told why not, and the
// result is false even if the style was edited from here, so the caller must drop its own change.
bool CheckStyleListFormat(TDoc& Doc) {
  const std::int32_t index = Doc.CurrentParFormat.StyleIndex;
  const TStyle* style = index == FormatUnset ? nullptr : Doc.Styles->GetStyle(index);
  if (!style || !style->HasList()) return true;
  const std::string& name = style->DisplayName.empty() ? style->Name : style->DisplayName;
  // The text of the inner message stays valid for the outer one because its temporary lives until
  // the end of this statement; splitting the expression would need a named string.
  const std::string text = FormatMessage(
      "The list format of the selected paragraphs is style-controlled. Direct formatting cannot be used to override "
      "style-controlled list formatting.\r\rIf you want to change the list formatting characteristics of the "
      "selected paragraphs, please open the \"Format | Style...\" dialog, select the associated \"%s\" style, click "
      "\"Modify > List\", and adjust the list formatting characteristics of this style to your liking.%s",
      name.c_str(),
      ListDialogHooks().ShowListDialog
          ? FormatMessage("\r\rWould you like to adjust the list formatting characteristics of the \"%s\" style right "
                          "now?",
                          name.c_str())
                .c_str()
          : "");
  if (ListDialogHooks().ShowListDialog) {
    if (ShowMessageBox(text, mkConfirmation, mbYesNo) == mrYes) EditStyleListFormat(Doc, index);
  } else {
    ShowInformation(text);
  }
  return false;
}

void EditStyleListFormat(TDoc& Doc, std::int32_t StyleIndex) {
  const TStyle* style = Doc.Styles->GetStyle(StyleIndex);
  if (!style || !ListDialogHooks().ShowListDialog) return;
  std::int32_t first = 0;
  // The dialog opens at the style's own list level if it has one, then at the level of a heading
  // (BuiltInId 3 gives level 2), then at the outline level, and otherwise at 0.
  if (style->ParFormat.ListLevel != FormatUnset) {
    first = style->ParFormat.ListLevel;
  } else if (style->IsHeading()) {
    first = style->BuiltInId - 1;
  } else if (style->ParFormat.OutlineLevel != FormatUnset) {
    first = style->ParFormat.OutlineLevel;
  }
  first = std::clamp(first, 0, ListLevelCount - 1);
  // The levels of all document lists are copied before the dialog runs. On OK the copies go into
  // the operation's info; on cancel they are freed here one by one, as is the container.
  auto* copies = new TList();
  for (std::int32_t i = 0; i < Doc.Lists->Count; ++i) {
    auto* copy = new TAutoList();
    copy->AssignLevels(*Doc.Lists->Get<TAutoList>(i));
    copies->Add(copy);
  }
  const std::string& name = style->DisplayName.empty() ? style->Name : style->DisplayName;
  TAutoList* chosen = Doc.Refs.GetAs<TAutoList>(style->ParFormat.List);
  std::int32_t level = first;
  if (!ListDialogHooks().ShowListDialog(Doc, FormatMessage("\"%s\" Style - List Format", name.c_str()), first, chosen,
                                        level, Doc.Styles->GetStyle(StyleIndex), StyleIndex)) {
    for (std::int32_t i = 0; i < copies->Count; ++i) delete copies->Get<TAutoList>(i);
    delete copies;
    return;
  }
  // A list new to the document must be added to Refs before its id is stored in the style below.
  if (chosen && !Doc.Lists->ContainsItem(chosen)) {
    chosen->Doc = &Doc;
    Doc.Lists->Add(chosen);
    Doc.Refs.Add(chosen);
  }
  auto* info = new TFormatStyleListInfo();
  info->NewStyles = new TStyleList(&Doc);
  info->NewStyles->Refs = &Doc.Refs;
  info->NewStyles->Assign(*Doc.Styles);
  TStyle* changed = info->NewStyles->GetStyle(StyleIndex);
  changed->ParFormat.List = chosen ? Doc.Refs.IdOf(chosen) : FormatUnset;
  changed->ParFormat.ListLevel = chosen ? level : FormatUnset;
  info->StyleIndex = StyleIndex;
  info->RedefinedStyles->AddInt(StyleIndex);
  for (std::int32_t i = 0; i < copies->Count; ++i) info->Lists->Add(copies->Get<TAutoList>(i));
  // Only the container goes; the copies themselves are now held by info->Lists.
  delete copies;
  Doc.PerformOperation(okFormatStyles, {static_cast<void*>(info)});
}

TAutoList* FindContinuableList(TDoc& Doc, const TAutoList* List, const TCompoundFragment* Fragments) {
  if (!List) return nullptr;
  // The caller's fragments are copied into a pool fragment, because THeld releases what it holds
  // and must not release something the caller owns.
  THeld target(Fragments ? AllocCompoundFragment() : GetSelectionOrCaretPar(Doc));
  if (Fragments) target.F->Assign(*Fragments);
  return findContinuable(Doc, *List, *target.F, {});
}

void JoinPastedLists(TDoc& Doc) {
  TList* created = Doc.ListsExtra;
  // Lists that came with the same paste can't be partners, so two pasted lists don't join each
  // other.
  std::set<const TAutoList*> excluded;
  for (std::int32_t i = 0; i < created->Count; ++i) excluded.insert(created->Get<TAutoList>(i));
  // All partners are found before any list is joined, so each search sees the document as the
  // paste left it and the result doesn't depend on the order of the joins.
  std::vector<std::pair<TAutoList*, TAutoList*>> partners;
  for (std::int32_t i = 0; i < created->Count; ++i) {
    auto* list = created->Get<TAutoList>(i);
    THeld pars(GetListParagraphs(Doc, *list, Doc.EditedHeaderFooter ? StoryHeadersFooters : StoryMain));
    if (pars.F->GetCount() == 0) continue;
    if (TAutoList* partner = findContinuable(Doc, *list, *pars.F, excluded)) partners.emplace_back(list, partner);
  }
  TCompoundFragment saved;
  saved.Assign(*Doc.Selection);
  const TTextPos caret = Doc.Caret;
  for (const auto& [list, partner] : partners) {
    THeld pars(GetListParagraphs(Doc, *list, 255));
    if (pars.F->GetCount() == 0) continue;
    Doc.Selection->Assign(*pars.F);
    applyListTo(Doc, *partner, *pars.F);
  }
  Doc.Selection->Assign(saved);
  Doc.Caret = caret;
  if (!partners.empty()) keepSelectionAndCaret(Doc);
  // Empties the collection so that the next paste doesn't treat these lists as its own.
  created->Count = 0;
}

// With Record false nothing is changed and the result only tells whether a step is possible. Each
// list and level met in the selection is stepped once, however many of its paragraphs are
// selected, and the new size holds for the whole list.
bool StepListLabelSize(TDoc& Doc, bool Grow, bool Record) {
  std::vector<TAutoList*> lists;
  std::vector<std::bitset<ListLevelCount>> marks;
  THeld target(GetSelectionOrCaretPar(Doc));
  for (const auto& [a, b] : parRanges(Doc, *target.F))
    for (std::int32_t p = a; p <= b; ++p) {
      TAutoList* list = Doc.GetPar(p)->GetList();
      const std::int32_t level = formatOf(Doc, p).ListLevel;
      if (!list || level < 0 || level >= ListLevelCount) continue;
      auto it = std::find(lists.begin(), lists.end(), list);
      if (it == lists.end()) {
        lists.push_back(list);
        marks.emplace_back();
        it = lists.end() - 1;
      }
      marks[static_cast<std::size_t>(it - lists.begin())].set(static_cast<std::size_t>(level));
    }
  bool changed = false;
  for (std::size_t k = 0; k < lists.size(); ++k) {
    TAutoList& list = *lists[k];
    const std::int32_t id = Doc.Refs.IdOf(&list);
    for (std::int32_t level = 0; level < list.UsedLevelCount(); ++level) {
      if (!marks[k].test(static_cast<std::size_t>(level))) continue;
      const TListLevel& def = list.LevelDefs[static_cast<std::size_t>(level)];
      std::int32_t size = def.LabelCharFormat.Size;
      // A label without a size of its own is measured by the paragraph marks of its level: the
      // largest when growing, the smallest when shrinking, so the step goes beyond all of them.
      if (size == FormatUnset) {
        bool any = false;
        for (std::int32_t p = 0; p < Doc.GetParCount(); ++p) {
          const TParFormat& pf = formatOf(Doc, p);
          if (pf.List != id || (!list.SingleLevel && levelOf(pf) != level)) continue;
          TCharFormat end;
          Doc.GetRawCharFormatAt(p, length(Doc, p) - 1, end);
          size = !any ? end.Size : (Grow ? std::max(size, end.Size) : std::min(size, end.Size));
          any = true;
        }
        if (!any) continue;
      }
      // The step is 15 percent, rounded down, but at least 4. Size 20 gives 3, raised to 4, so it
      // grows to 24; size 40 gives 6 and grows to 46. Growth stops at 144 and shrinking at 8, and
      // a size already at its limit counts as unchanged.
      const std::int32_t step = std::max(4, size * 15 / 100);
      const std::int32_t next = Grow ? std::min(144, size + step) : std::max(8, size - step);
      if (next == size) continue;
      changed = true;
      if (!Record) continue;
      auto* change = new TFormatListLevelOperation(&Doc);
      change->List = &list;
      change->Level = level;
      change->LabelFormat = def.LabelCharFormat;
      change->LabelFormat.Size = next;
      RunStep(Doc, change);
    }
  }
  return changed;
}

// One shared set for the program, made at the first call. ShowListDialog may be empty, so it is
// tested before use.
TListDialogHooks& ListDialogHooks() {
  static TListDialogHooks hooks;
  return hooks;
}

// Ties each operation kind to its worker and must run before such an operation is performed.
// okRemoveList takes the selected paragraphs out of their lists, while okDeleteList removes one
// list from the whole document, its styles included.
void RegisterListWorkers() {
  InstallListNumbering();
  SetOperationWorker(okApplyList, applyListWorker);
  SetOperationWorker(okRemoveList, removeListFromParagraphsWorker);
  SetOperationWorker(okDeleteList, removeListWorker);
  SetOperationWorker(okApplyListTemplate, startListFromWorker);
  SetOperationWorker(okManualList, convertLabelsWorker);
  SetOperationWorker(okListLevel, stepLabelSizeWorker);
  SetOperationWorker(okReplaceList, changeDefinitionWorker);
  EditingServices().RemoveListFromParagraphs = removeListFromParagraphs;
  RegisterEnvelopeWorker();
  RegisterHyphenationWorker();
}
