#include "operations/FieldResults.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/containers/Memory.h"
#include "core/utils/DateTime.h"
#include "core/utils/Locale.h"
#include "document/history/Dispatcher.h"
#include "document/history/FormatSteps.h"
#include "document/history/InsDel.h"
#include "document/history/Operation.h"
#include "document/layout/Box.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/model/AutoList.h"
#include "document/model/Styles.h"
#include "document/model/CompoundFragment.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "document/model/Statistics.h"
#include "document/model/TextAccess.h"
#include "operations/Bookmarks.h"
#include "operations/Editing.h"

namespace {

constexpr std::size_t MaxResultLength = 256;

std::u16string wide(const std::string& s) {
  std::u16string w;
  Utf8ToWide(s, w);
  return w;
}

std::int32_t languageAt(TDoc& doc, const TTextPos& pos) {
  TCharFormat format;
  doc.GetRawCharFormatAt(pos.Par, pos.Offset, format);
  return format.Language > 0 ? format.Language : 1033;
}

bool hasWord(const std::u16string& instruction, std::u16string_view word) {
  return instruction.find(word) != std::u16string::npos;
}

// The laid-out line of a located position.
const TLine* lineAt(TDoc& doc, const TTextPos& pos) {
  TPar* p = doc.GetPar(pos.Par);
  if (pos.Line < 0 || pos.Line >= p->GetLineCount()) return nullptr;
  return p->GetLine(pos.Line);
}

// The top of a placed line on its page, twips.
std::int32_t lineTopOnPage(const TLine& line) {
  std::int32_t y = line.Top;
  for (const TBox* box = line.Box; box; box = box->Parent) y += box->Bounds.Top + box->Margins.Top;
  return y;
}

// Statistics are computed once per update run.
struct TRun {
  bool HaveStatistics = false;
  TDocStatistics Statistics;
};

std::u16string pageReference(TDoc& doc, TField& field) {
  bool hyperlink = false, position = false;
  std::u16string name;
  ParseRefInstruction(field.Instruction, hyperlink, position, name);
  TField* bookmark = FindBookmark(doc, name);
  if (!bookmark) return u"?";
  // With \p the pages of both, laid out as far as needed; never while a
  // header or footer is laid out for a page, which pagination itself asks for.
  const bool inHeaderFooter =
      doc.Flag(mfRefreshHeaderFooterFields) || doc.GetStoryOfPar(field.Range.StartPos.Par) == StoryHeadersFooters;
  TTextPos target = bookmark->Range.StartPos, own = field.Range.StartPos;
  if (position && !inHeaderFooter) {
    LocatePos(doc, target, false);
    LocatePos(doc, own, false);
  }
  // A bookmark not laid out yet, or whose line is not on a page yet, has no
  // page: the reference shows "?", and in the second case waits for the
  // pagination pass.
  {
    const TTextPos& start = bookmark->Range.StartPos;
    if (start.Par < 0 || start.Par >= doc.GetParCount()) return u"?";
    const TPar* p = doc.GetPar(start.Par);
    if (p->GetLineCount() == 0) return u"?";
    const TLine* line = p->GetLine(p->FindLine(start.Offset, 0, false));
    if (!line || !line->Box || !line->Box->Page) {
      doc.SetFlag(mfChangedInOperation, true);
      return u"?";
    }
  }
  // The bookmark's page number, counted as a PAGE field at the bookmark would count it.
  TField probe(FieldKindCode);
  probe.FieldType = ftPage;
  probe.Instruction = field.Instruction;
  probe.Range = TFragment{bookmark->Range.StartPos, bookmark->Range.StartPos};
  TObject* context = doc.FieldPageContext;
  const std::int32_t pageNumber = doc.FieldPageNumber;
  doc.FieldPageContext = nullptr;
  doc.FieldPageNumber = 0;
  std::u16string number;
  PageFieldResult(doc, probe, number);
  doc.FieldPageContext = context;
  doc.FieldPageNumber = pageNumber;
  if (!position || inHeaderFooter) return number;
  if (target.Page != own.Page) return u"on page " + number;
  // On one page: by the heights of the two lines, and on one line by order.
  const TLine* targetLine = lineAt(doc, target);
  const TLine* ownLine = lineAt(doc, own);
  if (targetLine && ownLine && targetLine != ownLine)
    return lineTopOnPage(*targetLine) < lineTopOnPage(*ownLine) ? u"above" : u"below";
  return CompareTextPos(bookmark->Range.StartPos, field.Range.StartPos) < 0 ? u"above" : u"below";
}

std::u16string resultParText(TDoc& doc, std::int32_t par) {
  std::u16string text;
  const TFragment range{TTextPos{par, 0, 0, 0}, TTextPos{par, std::max(0, doc.GetPar(par)->GetLength() - 1), 0, 0}};
  GetFragmentText(doc, range, 0, text);
  return text;
}

// The list label of a paragraph as a style reference shows it: without its
// follow character, trailing control characters and periods.
std::u16string labelNumber(TDoc& doc, std::int32_t par) {
  TPar* p = doc.GetPar(par);
  std::u16string label;
  if (!p->HasListLabel() || !p->LabelPar) return label;
  label = p->LabelPar->GetWideText();
  const TAutoList* list = p->GetList();
  const TListLevel* level = list ? list->GetLevel(p->ParFormat().ListLevel) : nullptr;
  if (level && level->Follow != ListFollowNothing && !label.empty()) label.pop_back();
  while (!label.empty() && (label.back() < u' ' || label.back() == u'.')) label.pop_back();
  return label;
}

// The style name a STYLEREF instruction gives, as written.
std::u16string styleRefName(const std::u16string& instruction) {
  const std::vector<std::u16string> words = SplitFieldInstruction(instruction);
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == u"\\*") {
      ++i;
      continue;
    }
    if (!words[i].empty() && words[i].front() != u'\\') return words[i].substr(0, words[i].find(u','));
  }
  return {};
}

// The result of a STYLEREF field: the text (or with \n the list number) of
// the nearest main-text paragraph in the style. In a header or footer the
// page it is laid out for is searched first, then before it, then after;
// elsewhere the text before the field, then after it.
std::u16string styleReference(TDoc& doc, TField& field, std::int32_t& foundPar) {
  foundPar = -1;
  std::int32_t style = -1;
  bool number = false;
  std::string name8;
  const bool fromBottom = ParseStyleRefInstruction(*doc.Styles, field.Instruction, style, number, name8);
  const std::u16string name = styleRefName(field.Instruction);
  const std::u16string notFound = u"No paragraph with style \"" + name + u"\" could be found!";
  if (style < 0) return notFound;
  const std::int32_t first = doc.GetStoryFirstPar(StoryMain), last = doc.GetStoryLastPar(StoryMain);
  auto candidate = [&](std::int32_t par) {
    TPar* p = doc.GetPar(par);
    if (p->ParFormat().StyleIndex != style) return false;
    return p->GetLength() > 1 || (number && p->HasListLabel());
  };
  auto lastBefore = [&](std::int32_t par) {
    for (std::int32_t i = std::min(par, last + 1) - 1; i >= first; --i)
      if (candidate(i)) return i;
    return -1;
  };
  auto firstAfter = [&](std::int32_t par) {
    for (std::int32_t i = std::max(par + 1, first); i <= last; ++i)
      if (candidate(i)) return i;
    return -1;
  };
  std::int32_t found = -1;
  if (doc.Flag(mfRefreshHeaderFooterFields) && doc.FieldPageNumber > 0 && doc.Pages) {
    // The last page at or before the header's page that holds main text.
    const TLine* top = nullptr;
    const TLine* bottom = nullptr;
    for (std::int32_t page = std::min(doc.FieldPageNumber - 1, doc.Pages->Count - 1); page >= 0 && !top; --page) {
      TPage* p = doc.Pages->Get<TPage>(page);
      top = p->FindFirstLine(1u << StoryMain);
      bottom = p->FindLastLine(1u << StoryMain);
      if (!top || !top->Par || !bottom || !bottom->Par) top = nullptr;
    }
    if (!top) {
      found = firstAfter(first - 1);
    } else {
      const std::int32_t a = top->Par->Index, b = bottom->Par->Index;
      if (fromBottom) {
        for (std::int32_t i = b; i >= a && found < 0; --i)
          if (candidate(i)) found = i;
      } else {
        for (std::int32_t i = a; i <= b && found < 0; ++i)
          if (candidate(i)) found = i;
      }
      if (found < 0) found = lastBefore(a);
      if (found < 0) found = firstAfter(b);
    }
  } else {
    found = lastBefore(field.Range.StartPos.Par);
    if (found < 0) found = firstAfter(field.Range.EndPos.Par);
  }
  if (found < 0) return notFound;
  foundPar = found;
  if (!number) {
    std::u16string text = resultParText(doc, found);
    return text.empty() ? notFound : text;
  }
  const std::u16string label = labelNumber(doc, found);
  if (label.empty()) return u"The closest paragraph with style \"" + name + u"\" does not include numbering!";
  return label;
}

// The user name, for the documents whose author fields show it.
std::u16string userName() { return DocServices().UserName ? DocServices().UserName() : std::u16string(); }

// The result of a field and, in Format, the character formatting it asks for
// (fields left unset are not asked for).
std::u16string compute(TDoc& doc, TField& field, TRun& run, TCharFormat& format) {
  format = UnsetCharFormat;
  // Results being put back are shown as they were saved.
  if (doc.Flag(mfRestoringFieldTexts) && field.SavedResult) return *field.SavedResult;
  const TDocProps& props = doc.Props;
  std::u16string text;
  switch (field.FieldType) {
    case ftTitle: text = props.Title; break;
    case ftSubject: text = props.Subject; break;
    case ftAuthor: text = doc.Flag(mfAuthorIsUser) ? userName() : props.Author; break;
    case ftKeywords: text = props.Keywords; break;
    case ftComments: text = props.Comments; break;
    case ftLastSavedBy:
      if (doc.Flag(mfAuthorIsUser)) {
        text = userName();
        break;
      }
      text = props.LastModifiedBy;
      if (text.empty() && !doc.Flag(mfNeverSaved)) text = props.Author;
      break;
    case ftCreateDate:
    case ftSaveDate:
    case ftPrintDate: {
      const double date = field.FieldType == ftCreateDate ? props.Created
                          : field.FieldType == ftSaveDate ? props.LastModified
                                                          : props.LastPrinted;
      GetFieldDateText(field, languageAt(doc, field.Range.StartPos), text, date);
      break;
    }
    case ftDate:
    case ftTime: GetFieldDateText(field, languageAt(doc, field.Range.StartPos), text, Now()); break;
    case ftPage:
    case ftNumPages:
    case ftSection:
    case ftSectionPages: PageFieldResult(doc, field, text); break;
    case ftNumWords:
    case ftNumChars:
      // Headers and footers show the counts the last pagination pass saved.
      if (doc.GetStoryOfPar(field.Range.StartPos.Par) == StoryHeadersFooters) {
        GetFieldNumberText(field, field.FieldType == ftNumWords ? doc.FieldWordCount : doc.FieldCharCount, 255, text);
        break;
      }
      if (!run.HaveStatistics) {
        ComputeStatistics(doc, false, run.Statistics);
        run.HaveStatistics = true;
      }
      GetFieldNumberText(field,
                         field.FieldType == ftNumWords ? run.Statistics.WordCount : run.Statistics.CharsNoSpaces,
                         255, text);
      break;
    case ftFileName: {
      std::string name = doc.FileName;
      if (!hasWord(field.Instruction, u"\\p")) {
        const std::size_t slash = name.find_last_of('/');
        if (slash != std::string::npos) name = name.substr(slash + 1);
      }
      text = wide(name);
      break;
    }
    case ftFileSize: {
      std::int64_t size = props.FileSize;
      if (hasWord(field.Instruction, u"\\k")) size /= 1024;
      if (hasWord(field.Instruction, u"\\m")) size /= 1048576;
      text = wide(std::to_string(size));
      break;
    }
    case ftPageRef: text = pageReference(doc, field); break;
    case ftStyleRef: {
      std::int32_t found = -1;
      text = styleReference(doc, field, found);
      // In the language of the paragraph it was taken from.
      if (found >= 0) format.Language = languageAt(doc, TTextPos{found, 0, 0, 0});
      break;
    }
    case ftNoteRef: {
      const TField* note = FindReferencedNote(field, doc);
      bool asMark = false, hyperlink = false;
      std::u16string bookmark;
      ParseNoteRefInstruction(field.Instruction, asMark, hyperlink, bookmark);
      // \f: the look of the reference mark (superscript included); else
      // the look of the field's own first character.
      const TTextPos& from = asMark && note ? note->Range.StartPos : field.Range.StartPos;
      if (from.Par >= 0 && from.Par < doc.GetParCount()) doc.GetRawCharFormatAt(from.Par, from.Offset, format);
      if (!note) {
        text = u"Note reference not found!";
      } else if (note->NoteFlags & nfAutoNumbered) {
        text = note->MarkText.empty() ? wide(std::to_string(note->NoteNumber)) : wide(note->MarkText);
      } else {
        // A custom mark: its first character.
        std::u16string mark;
        GetFragmentText(doc, note->Range, 0, mark);
        text = mark.substr(0, 1);
      }
      break;
    }
    default: {
      // Not computed here: the field keeps the result it shows.
      GetFragmentText(doc, field.Range, 0, text);
      return text;
    }
  }
  std::u16string cased;
  ApplyFieldCaseSwitch(field, text, cased);
  return cased;
}

// The current result: the text between the marks, in the start's paragraph.
// Whether a set field of Format differs from the look of the result's first character.
bool resultFormatDiffers(TDoc& doc, const TFragment& range, const TCharFormat& format) {
  if (IsCharFormatUnset(format)) return false;
  TCharFormat now;
  doc.GetRawCharFormatAt(range.StartPos.Par, range.StartPos.Offset, now);
  for (int k = 0; k < CharFormatFieldCount; ++k)
    if (format.Field(k) != FormatUnset && format.Field(k) != now.Field(k)) return true;
  return false;
}

std::u16string currentText(TDoc& doc, const TFragment& range) {
  TFragment first = range;
  if (first.EndPos.Par != first.StartPos.Par)
    MakeTextPos(first.StartPos.Par, doc.GetPar(first.StartPos.Par)->GetLength(), first.EndPos);
  std::u16string text;
  GetFragmentText(doc, first, 0, text);
  return text;
}

bool asciiAlnum(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool sameShape(const std::u16string& a, const std::u16string& b) {
  return a.size() == b.size() && std::all_of(a.begin(), a.end(), asciiAlnum) &&
         std::all_of(b.begin(), b.end(), asciiAlnum);
}

struct TUpdate {
  TField* Field;
  std::u16string Result;
  TCharFormat Format;  // unset fields are not applied
  TFragment Range;
  bool SameShape;
};

bool meets(const TFragment& field, const TFragment& fragment) {
  if (IsFragmentEmpty(fragment)) return PosInFragmentInclusive(fragment.StartPos, field);
  // A field without a result yet meets the fragments it stands in.
  if (IsFragmentEmpty(field)) return PosInFragmentInclusive(field.StartPos, fragment);
  return IntersectFragments(nullptr, field, fragment);
}

// A result that can be replaced: inside the document and one story. A
// damaged file's field without its end mark runs past them.
bool replaceableResult(TDoc& doc, const TFragment& r) {
  const std::int32_t count = doc.GetParCount();
  if (r.StartPos.Par < 0 || r.EndPos.Par >= count || r.StartPos.Par > r.EndPos.Par) return false;
  return doc.GetStoryOfPar(r.StartPos.Par) == doc.GetStoryOfPar(r.EndPos.Par);
}

// A header or footer field that is left alone there: one spanning
// paragraphs, or whose result holds another field's mark, a picture, an
// object or a paragraph-level special character.
bool foreignInHeaderFooter(TDoc& doc, const TField& field) {
  const TFragment& r = field.Range;
  if (r.StartPos.Par != r.EndPos.Par) return true;
  bool inside = false;
  for (TContentCursor c(doc.GetPar(r.StartPos.Par)->Content); !c.AtEnd(); c.Next()) {
    if (!c.AtRecord()) continue;
    if (c.IsFieldMark()) {
      if (doc.Refs.GetAs<TField>(c.Value()) == &field) {
        if (c.Code() == ccFieldEnd) return false;
        inside = true;
      } else if (inside) {
        return true;
      }
      continue;
    }
    if (!inside) continue;
    if (c.Code() == ccPicture || c.Code() == ccObject) return true;
    if (c.Code() == ccSpecialChar && (c.Value() & 0xFF) >= 2 && (c.Value() & 0xFF) <= 5) return true;
  }
  return false;
}

// The field marks at a position, in the order they stand: each field and
// whether the mark is its end.
std::vector<std::pair<TField*, bool>> fieldMarksAt(TDoc& doc, const TTextPos& pos) {
  std::vector<std::pair<TField*, bool>> marks;
  for (TContentCursor k(doc.GetPar(pos.Par)->Content); !k.AtEnd(); k.Next()) {
    if (k.Offset() > pos.Offset) break;
    if (k.Offset() < pos.Offset || !k.AtRecord() || !k.IsFieldMark()) continue;
    if (auto* f = doc.Refs.GetAs<TField>(k.Value())) marks.emplace_back(f, k.Code() == ccFieldEnd);
  }
  return marks;
}

// Writes one result. Text of the same shape is overwritten in place.
// Otherwise the field's marks, and the marks beside them, leave the text
// while the result is replaced and come back where they stood: a bookmark
// ending just before the field or an index entry just after it stays
// outside it, and none is lost with the old result.
void apply(TDoc& doc, const TUpdate& u) {
  const TFragment& r = u.Range;
  if (u.SameShape) {
    auto* step = new TFastReplaceTextOperation(&doc);
    step->Par = r.StartPos.Par;
    step->Offset = r.StartPos.Offset;
    step->Text.assign(u.Result.begin(), u.Result.end());
    RunStep(doc, step);
    return;
  }
  TCharFormat format;
  doc.GetRawCharFormatAt(r.StartPos.Par, r.StartPos.Offset, format);
  // Only the asked-for formatting that differs from the old result's look is applied.
  TCharFormat differences = u.Format;
  for (int k = 0; k < CharFormatFieldCount; ++k)
    if (differences.Field(k) == format.Field(k)) differences.Field(k) = FormatUnset;
  // The marks before the field's start and after its end at the same
  // offsets; the cut would take them along.
  const auto atStart = fieldMarksAt(doc, r.StartPos);
  const auto startAt = std::find(atStart.begin(), atStart.end(), std::make_pair(u.Field, false));
  const std::vector<std::pair<TField*, bool>> preceding(atStart.begin(), startAt);
  const auto atEnd = fieldMarksAt(doc, r.EndPos);
  const auto endAt = std::find(atEnd.begin(), atEnd.end(), std::make_pair(u.Field, true));
  const std::vector<std::pair<TField*, bool>> following(endAt == atEnd.end() ? atEnd.end() : std::next(endAt),
                                                         atEnd.end());
  for (auto m = following.rbegin(); m != following.rend(); ++m)
    doc.InsertOrRemoveFieldMark(m->first, r.EndPos.Par, r.EndPos.Offset, m->second, true, 0);
  doc.InsertOrRemoveFieldMark(u.Field, r.EndPos.Par, r.EndPos.Offset, true, true, 0);
  doc.InsertOrRemoveFieldMark(u.Field, r.StartPos.Par, r.StartPos.Offset, false, true, 0);
  for (auto m = preceding.rbegin(); m != preceding.rend(); ++m)
    doc.InsertOrRemoveFieldMark(m->first, r.StartPos.Par, r.StartPos.Offset, m->second, true, 0);
  if (!IsFragmentEmpty(r)) DeleteRange(doc, r, 0);
  TMemory text;
  text.Append(u.Result.data(), static_cast<std::int32_t>(u.Result.size() * 2));
  // The field's own marks are out of the text already: the insertion lifts no others.
  doc.PushFlag(mfInsertMarksBracketed);
  TTextPos end;
  try {
    end = InsertPlainText(doc, text, r.StartPos, ifUnicodeText, &format);
  } catch (...) {
    doc.PopFlag();
    throw;
  }
  doc.PopFlag();
  if (!IsCharFormatUnset(differences) && CompareTextPos(r.StartPos, end) < 0) {
    auto* step = new TFormatFontOperation(&doc);
    step->StartPar = r.StartPos.Par;
    step->StartOffset = r.StartPos.Offset;
    step->EndPar = end.Par;
    step->EndOffset = end.Offset;
    step->Format = differences;
    RunStep(doc, step);
  }
  std::int32_t slot = 0;
  for (const auto& [field, isEnd] : preceding)
    doc.InsertOrRemoveFieldMark(field, r.StartPos.Par, r.StartPos.Offset, isEnd, false, slot++);
  doc.InsertOrRemoveFieldMark(u.Field, r.StartPos.Par, r.StartPos.Offset, false, false, slot);
  doc.InsertOrRemoveFieldMark(u.Field, end.Par, end.Offset, true, false, TDoc::FieldSlotLast);
  for (const auto& [field, isEnd] : following)
    doc.InsertOrRemoveFieldMark(field, end.Par, end.Offset, isEnd, false, TDoc::FieldSlotLast);
}

}  // namespace

const TFieldTypeSet& ComputedFieldCodes() { return AutomaticFieldTypes(); }

std::u16string ComputeFieldResult(TDoc& Doc, TField& Field) {
  TRun run;
  TCharFormat format;
  std::u16string text = compute(Doc, Field, run, format);
  const std::size_t cr = text.find(u'\r');
  if (cr != std::u16string::npos) text.resize(cr);
  if (text.size() > MaxResultLength) text.resize(MaxResultLength);
  if (text.empty()) text = u"(None)";
  return text;
}

namespace {

void updateFieldsIn(TDoc& Doc, const TCompoundFragment* Fragments, const TFragment* Range, const TFieldTypeSet& Codes) {
  std::vector<TFragment> work;
  if (Fragments) {
    for (std::int32_t i = 0; i < Fragments->GetCount(); ++i) work.push_back(*Fragments->GetItem(i));
  } else if (Range) {
    work.push_back(*Range);
  }
  if (work.empty()) return;
  const TTextPos caret = Doc.Caret;
  std::vector<TUpdate> queue;
  std::vector<TField*> seen;
  TRun run;
  const bool headerFooter = Doc.GetStoryOfPar(work.front().StartPos.Par) == StoryHeadersFooters;
  TList candidates;  // freed however the reading ends (computing a result may throw)
  for (auto fragment = work.rbegin(); fragment != work.rend(); ++fragment) {
    candidates.Count = 0;
    Doc.GetFieldsInRange(*fragment, candidates);
    for (std::int32_t i = candidates.Count - 1; i >= 0; --i) {
      TField* f = candidates.Get<TField>(i);
      if (f->Kind != FieldKindCode || f->FieldType >= Codes.size() || !Codes.test(f->FieldType)) continue;
      if (!ComputedFieldCodes().test(f->FieldType) || !meets(f->Range, *fragment)) continue;
      if (!replaceableResult(Doc, f->Range)) continue;
      if (headerFooter && foreignInHeaderFooter(Doc, *f)) continue;
      if (std::find(seen.begin(), seen.end(), f) != seen.end()) continue;
      seen.push_back(f);
      TCharFormat format;
      std::u16string result = compute(Doc, *f, run, format);
      const std::size_t cr = result.find(u'\r');
      if (cr != std::u16string::npos) result.resize(cr);
      if (result.size() > MaxResultLength) result.resize(MaxResultLength);
      if (result.empty()) result = u"(None)";
      const std::u16string now = currentText(Doc, f->Range);
      // A result of the same text is written again when its look differs.
      const bool restyle = resultFormatDiffers(Doc, f->Range, format);
      if (result == now && !restyle) continue;
      // Overwriting in place keeps the look: a new look takes the full replacement.
      queue.push_back({f, result, format, f->Range, !restyle && sameShape(result, now)});
    }
  }
  // A result replaced as a whole takes the fields nested in it along: their
  // own updates are dropped.
  // Only results starting within a result can lie in it: those are found
  // among the results ordered by start.
  std::vector<bool> dropped(queue.size(), false);
  std::vector<std::size_t> byStart(queue.size());
  for (std::size_t i = 0; i < byStart.size(); ++i) byStart[i] = i;
  auto startOf = [&](std::size_t i) -> const TTextPos& { return queue[i].Range.StartPos; };
  std::stable_sort(byStart.begin(), byStart.end(),
                   [&](std::size_t x, std::size_t y) { return CompareTextPos(startOf(x), startOf(y)) < 0; });
  for (std::size_t a = queue.size(); a-- > 0;) {
    if (dropped[a]) continue;
    const TFragment& ra = queue[a].Range;
    auto k = std::lower_bound(byStart.begin(), byStart.end(), ra.StartPos, [&](std::size_t i, const TTextPos& p) {
      return CompareTextPos(startOf(i), p) < 0;
    });
    for (; k != byStart.end() && CompareTextPos(startOf(*k), ra.EndPos) <= 0; ++k) {
      const std::size_t b = *k;
      if (b == a || dropped[b]) continue;
      const TFragment& rb = queue[b].Range;
      if (PosInFragment(rb.StartPos, ra) &&
          (PosInFragment(rb.EndPos, ra) || TextPosEqual(rb.EndPos, ra.EndPos)))
        dropped[b] = true;
    }
  }
  // In queue order: the work went last first, so earlier results move nothing after them.
  for (std::size_t i = 0; i < queue.size(); ++i) {
    if (dropped[i]) continue;
    Doc.UpdateFieldIndex();
    if (!Doc.Fields->ContainsItem(queue[i].Field)) continue;
    // Where the field stands now: a result replaced before it moved it
    // when the two fields cross.
    TUpdate u = queue[i];
    const bool moved = !TextPosEqual(u.Field->Range.StartPos, u.Range.StartPos) ||
                       !TextPosEqual(u.Field->Range.EndPos, u.Range.EndPos);
    if (moved) {
      if (!replaceableResult(Doc, u.Field->Range)) continue;
      u.Range = u.Field->Range;
      u.SameShape = false;
    }
    apply(Doc, u);
  }
  TTextPos after = caret;
  const std::int32_t last = Doc.GetStoryLastPar(Doc.GetStoryOfPar(caret.Par));
  after.Par = std::min(after.Par, last);
  after.Offset = std::min(after.Offset, std::max(0, Doc.GetPar(after.Par)->GetLength() - 1));
  Doc.Caret = after;
  Doc.GetPostActions().CaretPos = after;
}

}  // namespace

void UpdateFields(TDoc& Doc, const TCompoundFragment* Fragments, const TFragment* Range, const TFieldTypeSet& Codes) {
  // Page numbers need pages: pagination is completed first, in print layout
  // for the duration; never while a header or footer is updated for a page
  // or saved results are put back.
  static const TFieldTypeSet layoutCodes = [] {
    TFieldTypeSet t;
    for (int code : {ftStyleRef, ftNumPages, ftPage, ftPageRef, ftSectionPages, ftNoteRef}) t.set(static_cast<std::size_t>(code));
    return t;
  }();
  const bool paginate =
      (Codes & layoutCodes).any() && !Doc.Flag(mfRefreshHeaderFooterFields) && !Doc.Flag(mfRestoringFieldTexts);
  struct TPrintLayout {
    TDoc& Doc;
    bool Switched = false;
    ~TPrintLayout() {
      if (Switched) Doc.RestoreViewMode();
    }
  } view{Doc};
  if (paginate) {
    if (Doc.ViewMode != vmPrintLayout) {
      Doc.SwitchViewMode(vmPrintLayout);
      view.Switched = true;
    }
    PaginateIfNeeded(Doc);
  }
  updateFieldsIn(Doc, Fragments, Range, Codes);
}

void RefreshFields(TDoc& Doc, const TCompoundFragment* Fragments, const TFragment* Range) {
  Doc.UpdateFieldIndex();
  if (!Doc.Fields || Doc.Fields->Count == 0) return;
  PaginateIfNeeded(Doc);
  TFragment all;
  if (!Fragments && !Range) {
    GetMainAndNotesRange(Doc, all);
    Range = &all;
  }
  TFieldTypeSet codes = ComputedFieldCodes();
  Doc.PerformOperation(okUpdateFields,
                       {const_cast<TCompoundFragment*>(Fragments), const_cast<TFragment*>(Range), &codes});
  PaginateIfNeeded(Doc);
}

bool HeaderFooterHasFieldOf(TDoc& Doc, const TFieldTypeSet& Codes) {
  if (Doc.StoryParCounts[StoryHeadersFooters] == 0) return false;
  const std::int32_t first = Doc.GetStoryFirstPar(StoryHeadersFooters);
  const std::int32_t last = Doc.GetStoryLastPar(StoryHeadersFooters);
  Doc.UpdateFieldIndex();
  for (std::int32_t i = 0; i < Doc.Fields->Count; ++i) {
    const TField* f = Doc.Fields->Get<TField>(i);
    if (f->Kind != FieldKindCode || f->FieldType >= Codes.size() || !Codes.test(f->FieldType)) continue;
    if (f->Range.StartPos.Par >= first && f->Range.EndPos.Par <= last) return true;
  }
  return false;
}

void UpdatePageDependentFields(TDoc& Doc, bool LongIdle) {
  // 1.
  if (!Doc.Flag(mfLayoutComplete) || !Doc.Flag(mfChangedInOperation) || Doc.ViewMode != vmPrintLayout) {
    Doc.SetFlag(mfChangedInOperation, false);
    return;
  }
  // 2.
  TFieldTypeSet codes = ComputedFieldCodes();
  codes.reset(ftPage);
  codes.reset(ftSection);
  const bool needed = Doc.Flag(mfHeaderFooterChanged) || HeaderFooterHasFieldOf(Doc, codes);
  constexpr std::int32_t LongDocumentPages = 1000;
  if (needed && (Doc.Pages->Count < LongDocumentPages || LongIdle)) {
    // 3. The counts the headers and footers show during the pass.
    TFieldTypeSet statistics;
    statistics.set(ftNumWords);
    statistics.set(ftNumChars);
    if (HeaderFooterHasFieldOf(Doc, statistics)) {
      TCompoundFragment saved;
      saved.Assign(*Doc.Selection);
      TFragment main;
      MakeFragment(0, 0, Doc.GetStoryLastPar(StoryMain), Doc.GetPar(Doc.GetStoryLastPar(StoryMain))->GetLength(),
                   main);
      Doc.Selection->SetFragment(main.StartPos.Par, main.StartPos.Offset, main.EndPos.Par, main.EndPos.Offset);
      TDocStatistics counts;
      ComputeStatistics(Doc, false, counts);
      Doc.Selection->Assign(saved);
      Doc.FieldWordCount = counts.WordCount;
      Doc.FieldCharCount = counts.CharsNoSpaces;
    }
    Doc.FieldPageCount = Doc.Pages->Count;
    for (std::int32_t i = 0; i < Doc.Sections->Count; ++i) {
      auto* section = Doc.Sections->Get<TSection>(i);
      Doc.ComputeSectionPageRanges(section);
      if (section->FirstPage <= section->LastPage) section->PageCount = section->LastPage - section->FirstPage + 1;
    }
    // 4. Every page again, the headers and footers taking the saved counts.
    Doc.PushFlag(mfPageFieldsPass);
    Doc.PushFlagOff(mfRulersFollow);
    Doc.PushFlag(mfKeepScrollBars);
    Doc.PushFlag(mfPaginatingForRefresh);
    try {
      PaginateRange(Doc, 0, 0x7FFFFFFF);
    } catch (...) {
      Doc.PopFlags(4);
      throw;
    }
    Doc.PopFlags(4);
    Doc.PushFlag(mfNoScrollToCaret);
    PlaceCaret(Doc, Doc.Caret, 0);
    Doc.PopFlag();
    Doc.SetFlag(mfHeaderFooterChanged, false);
  }
  // 5.
  Doc.SetFlag(mfChangedInOperation, false);
}

void RegisterFieldResultWorkers() {
  // A result set aside before the per-page updates of a header or footer is
  // put back as it was saved, outside the history.
  FieldServices().SetFieldResultText = [](TDoc& doc, TField& field, const std::u16string& text) {
    TFieldTypeSet code;
    if (field.FieldType >= code.size()) return;
    code.set(field.FieldType);
    field.SavedResult = text;
    const bool restoring = doc.Flag(mfRestoringFieldTexts);
    doc.SetFlag(mfRestoringFieldTexts, true);
    auto done = [&] {
      doc.SetFlag(mfRestoringFieldTexts, restoring);
      field.SavedResult.reset();
    };
    try {
      UpdateFieldsUnrecorded(doc, field.Range, code);
    } catch (...) {
      done();
      throw;
    }
    done();
  };
  SetOperationWorker(okUpdateFields, [](TDoc& doc, TOperationArgs& args) {
    const auto* codes = static_cast<const TFieldTypeSet*>(args.Arg(2));
    UpdateFields(doc, static_cast<const TCompoundFragment*>(args.Arg(0)), static_cast<const TFragment*>(args.Arg(1)),
                 codes ? *codes : ComputedFieldCodes());
  });
  SetOperationWorker(okInsertFieldOfType, [](TDoc& doc, TOperationArgs& args) {
    const auto* switches = static_cast<const std::u16string*>(args.Arg(1));
    TField* made = InsertFieldOfCode(doc, args.Byte(0), switches ? *switches : std::u16string());
    args.NewField = made;
    if (auto** out = static_cast<TField**>(args.Arg(2))) *out = made;
  });
}
