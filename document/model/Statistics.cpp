/*
 * Counts the words, characters, lines, pages, notes and tables of a document or its selection and
 * turns the counts into message text. ComputeStatistics builds a sorted list of fragments and
 * feeds their paragraphs one by one to a TCounter, which relies on that order to recognise what it
 * has already counted. Whole paragraphs are answered from a process-wide table of kept counts,
 * checked against a digest of content and rules; parts of paragraphs are scanned anew. The
 * formatting functions work from the finished TDocStatistics, so the order is compute, format,
 * show, as in ShowStatistics.
 */
#include "document/model/Statistics.h"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Exceptions.h"
#include "core/containers/List.h"
#include "core/texts/UITexts.h"
#include "core/ui/MessageBox.h"
#include "core/utils/DateTime.h"
#include "core/utils/DateTimeFormats.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Selection.h"
#include "document/model/TableStructure.h"
#include "document/model/TextAccess.h"
#include "platform/nls/CodePages.h"
#include "platform/nls/Nls.h"

namespace {

// Calls Take(position) for each word that starts in [From, To) of paragraph
// Par, found the way word navigation finds them. Starts is room for them.
template <class F>
void forEachWordStart(TDoc& Doc, std::int32_t Par, std::int32_t From, std::int32_t To, std::vector<std::int32_t>& Starts,
                      F Take) {
  const TParScanHold hold(Doc, Par);
  GetWordStarts(Doc, Par, From, To, Starts);
  for (const std::int32_t offset : Starts) Take(TTextPos{Par, offset, 0, 0});
}

struct TCharCounts {
  std::int32_t WithSpaces = 0, NoSpaces = 0, Pictures = 0;
};

// What each character-text byte adds to the counts: 1 a character, 2 one
// that is not a space, 4 a picture.
constexpr auto charKinds = [] {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    // A letter ends up as 3 (a character and not a space), a space (32) as 1, and ctPicture as 4,
    // so a picture adds to neither character count. Control codes outside the two ranges stay 0
    // and are not counted.
    if ((c >= 12 && c <= 15) || (c >= 18 && c <= 21) || c >= 32) {
      t[static_cast<std::size_t>(c)] = 1;
      if (c != 12 && c != 19 && c != 20 && c != 21 && c != 32) t[static_cast<std::size_t>(c)] |= 2;
    } else if (c == ctPicture) {
      t[static_cast<std::size_t>(c)] = 4;
    }
  }
  return t;
}();

// Adds the bytes of [From, To) to Counts without clearing it first. The range must lie within the
// paragraph's character text, since nothing is checked here; countPart clamps it beforehand. An
// empty range adds nothing.
void countChars(const TPar* p, std::int32_t From, std::int32_t To, TCharCounts& Counts) {
  std::int32_t with = 0, without = 0, pictures = 0;
  for (std::int32_t i = From; i < To; ++i) {
    // The table value is split by its bits instead of branching: 3 adds one to both character
    // sums, 1 only to the sum with spaces, 4 only to the pictures.
    const std::uint8_t k = charKinds[p->CharText().Data[i]];
    with += k & 1;
    without += (k >> 1) & 1;
    pictures += k >> 2;
  }
  Counts.WithSpaces += with;
  Counts.NoSpaces += without;
  Counts.Pictures += pictures;
}

// The counts of one whole paragraph, kept from one count to the next. Word
// and sentence boundaries depend only on the paragraph's content stream and
// on rules the whole document shares, so an entry holds while the digest of
// both is unchanged. Entries are kept by paragraph address: paragraphs are
// pooled and never freed, and a reused one has a different digest.
struct TParCounts {
  std::uint64_t Key = 0;
  std::int32_t Words = 0;
  std::int32_t Sentences = -1;  // -1: not counted
  // Stays -1 when the paragraph has no words; countPart reads it only when Words is above 0.
  std::int32_t LastWordStart = -1;
  TCharCounts Chars;
};

// One table serves all documents, and it lives until the process ends. References to its entries
// survive later insertions, which lets wholeCounts return one.
std::unordered_map<const TPar*, TParCounts>& parCounts() {
  static std::unordered_map<const TPar*, TParCounts> counts;
  return counts;
}

// The result depends on the order of the values, so the same values mixed in another order
// generally give another digest.
std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h;
}

// The digest of the rules that word and sentence lookups read outside the paragraph.
std::uint64_t rulesKey(const TDoc& Doc) {
  // Each yes/no rule goes in as one of two nonzero numbers, and the sentence exception callback
  // goes in by its address, so installing another function makes the kept counts stale. A
  // LinkRecognition callback that is not installed counts as switched off.
  const TTextAccessServices& services = TextAccessServices();
  std::uint64_t h = WordRulesGeneration();
  h = mix(h, services.LinkRecognition && services.LinkRecognition() ? 1 : 2);
  h = mix(h, reinterpret_cast<std::uintptr_t>(services.IsCapSentException));
  h = mix(h, Doc.Flag(mfRawCharFormat) ? 3 : 4);
  return h;
}

// Starts from the rules digest, so one comparison in wholeCounts detects a change of either the
// text or the rules. The stream is hashed as raw bytes; a size of zero or less is hashed as empty.
std::uint64_t contentKey(const TPar* p, std::uint64_t Rules) {
  const std::string_view content(reinterpret_cast<const char*>(p->Content.Data),
                                 p->Content.Size > 0 ? static_cast<std::size_t>(p->Content.Size) : 0);
  return mix(mix(Rules, std::hash<std::string_view>{}(content)), static_cast<std::uint64_t>(p->Content.Size));
}

// Counts the parts of paragraphs it is given in document order (parts of
// one paragraph never overlap), so that paragraphs, lines, words and
// sentences are each counted once without remembering them all.
struct TCounter {
  // ComputeStatistics fills the first four members by position, so their order matters. Rules is
  // worked out from Doc once per counter and therefore must be declared after it. Characters and
  // pictures go straight into Stats, while the other totals stay here until the pass ends.
  TDoc& Doc;
  bool WordsOnly;
  bool Short;
  TDocStatistics& Stats;
  std::uint64_t Rules = rulesKey(Doc);
  std::int32_t Words = 0, Sentences = 0, Paragraphs = 0, Lines = 0;
  std::int32_t LastPar = -1;
  // Pairs of paragraph and line, or paragraph and offset, compare by paragraph first: (4, 2) comes
  // after (3, 9). The start value -1, -1 comes before every real position.
  std::pair<std::int32_t, std::int32_t> LastLine{-1, -1}, LastWord{-1, -1};
  std::set<std::int32_t> Tables{};
  std::vector<std::int32_t> Starts{};

  // The counts of the whole paragraph, made again when it changed.
  const TParCounts& wholeCounts(std::int32_t par, bool needSentences) {
    const TPar* p = Doc.GetPar(par);
    const std::uint64_t key = contentKey(p, Rules);
    TParCounts& c = parCounts()[p];
    // An entry made without sentences holds -1 there and is rebuilt when a full count asks for
    // them; an entry with sentences serves both kinds of count.
    if (c.Key == key && (!needSentences || c.Sentences >= 0)) return c;
    c = TParCounts{};
    c.Key = key;
    c.Sentences = needSentences ? 0 : -1;
    {
      const TParScanHold hold(Doc, par);
      GetWordStarts(Doc, par, 0, p->GetLength(), Starts);
      c.Words = static_cast<std::int32_t>(Starts.size());
      if (!Starts.empty()) c.LastWordStart = Starts.back();
      // Needs the word starts just found, so it must follow GetWordStarts.
      if (needSentences) c.Sentences = CountSentenceStarts(Doc, par, Starts);
    }
    countChars(p, 0, p->GetLength(), c.Chars);
    return c;
  }

  void addChars(const TCharCounts& c) {
    Stats.CharsWithSpaces += c.WithSpaces;
    Stats.CharsNoSpaces += c.NoSpaces;
    Stats.PictureCount += c.Pictures;
  }

  void countPart(std::int32_t par, std::int32_t from, std::int32_t to) {
    // Row-end paragraphs and paragraphs in merged cells add to none of the counts, not even to the
    // paragraphs.
    if (IsRowEndPar(Doc, par) || IsInMergedCell(Doc, par)) return;
    TPar* p = Doc.GetPar(par);
    const std::int32_t L = p->GetLength();
    if (to > L) to = L;
    if (from < 0) from = 0;
    if (!WordsOnly && !Short) {
      // Two selected fragments inside paragraph 5 arrive one after the other; the second finds
      // LastPar already at 5 and adds no paragraph.
      if (par > LastPar) ++Paragraphs;
      LastPar = std::max(LastPar, par);
      // A paragraph without laid-out lines keeps a and b at 0, so the loop below runs once and
      // counts it as one line.
      std::int32_t a = 0, b = 0;
      if (p->GetLineCount() > 0) {
        a = p->FindLine(from, 0, false);
        b = p->FindLine(to, 0, true);
      }
      for (std::int32_t l = a; l <= b && l >= 0; ++l) {
        // Skips a line that an earlier fragment already reached, as when two fragments lie on the
        // same line.
        if (std::make_pair(par, l) <= LastLine) continue;
        ++Lines;
        LastLine = {par, l};
      }
      if (p->ParFormat().InTable > 0) {
        TFragment table;
        GetTableRange(Doc, par, table);
        // A table is known by the paragraph it starts at, so its many cell paragraphs add it to
        // the set once.
        Tables.insert(table.StartPos.Par);
      }
    }
    // A whole paragraph none of whose words was counted yet: its kept counts.
    if (from == 0 && to == L && (WordsOnly || LastWord.first < par)) {
      const bool sentences = !WordsOnly && !Short;
      const TParCounts& c = wholeCounts(par, sentences);
      Words += c.Words;
      // The kept entry may hold -1 for sentences when they were not asked for, so it is added only
      // when they were.
      if (sentences) Sentences += c.Sentences;
      // Remembering the last word start makes a later part of the same paragraph skip the words up
      // to it.
      if (!WordsOnly && c.Words > 0) LastWord = {par, c.LastWordStart};
      addChars(c.Chars);
      return;
    }
    forEachWordStart(Doc, par, from, to, Starts, [&](const TTextPos& pos) {
      if (WordsOnly) {
        ++Words;
      } else if (std::make_pair(par, pos.Offset) > LastWord) {
        LastWord = {par, pos.Offset};
        ++Words;
        if (!Short && IsSentenceStart(Doc, pos)) ++Sentences;
      }
    });
    TCharCounts chars;
    countChars(p, from, to, chars);
    addChars(chars);
  }
};

}  // namespace

TStatisticsServices& StatisticsServices() {
  static TStatisticsServices services;
  return services;
}

void ComputeStatistics(TDoc& Doc, bool ShowProgress, TDocStatistics& Stats) {
  // Paragraphs far from the view leave no text behind after the pass.
  TParTextScope textScope;
  const bool wordsOnly = Doc.Flag(mfStatisticsWordsOnly);
  const bool shortCount = Doc.Flag(mfStatisticsShort);
  // Must come before anything reads lines or pages, because the counter and LocatePos use the
  // layout.
  if (!wordsOnly) PaginateIfNeeded(Doc);
  Stats = TDocStatistics{};
  std::vector<TFragment> range;
  if (HasSelection(Doc)) {
    for (std::int32_t k = 0; k < Doc.Selection->GetCount(); ++k) range.push_back(*Doc.Selection->GetItem(k));
  } else {
    TFragment all;
    // The stories are taken as one run of paragraphs: with 10 in the main text, 2 in footnotes and
    // 1 in endnotes, the last index is 12.
    const std::int32_t last = Doc.StoryParCounts[StoryMain] + Doc.StoryParCounts[StoryFootnotes] +
                              Doc.StoryParCounts[StoryEndnotes] - 1;
    MakeFragment(0, 0, last, Doc.GetPar(last)->GetLength(), all);
    range.push_back(all);
  }
  // In document order: the counter counts each paragraph, line and word once.
  std::stable_sort(range.begin(), range.end(),
                   [](const TFragment& a, const TFragment& b) { return CompareTextPos(a.StartPos, b.StartPos) < 0; });
  auto& services = StatisticsServices();
  std::int32_t total = 0;
  // Both ends are included, so a fragment from paragraph 3 to 5 adds 3. A paragraph touched by two
  // fragments is counted twice here, and the progress steps twice for it as well.
  for (const auto& f : range) total += f.EndPos.Par - f.StartPos.Par + 1;
  if (ShowProgress && services.BeginProgress) services.BeginProgress("Preparing statistics...", total);
  TCounter counter{Doc, wordsOnly, shortCount, Stats};
  // A set, so that fragments sharing a page count it once.
  std::set<std::int32_t> pages;
  std::int32_t done = 0;
  for (const auto& f : range) {
    if (!wordsOnly && Doc.Pages && Doc.Pages->Count > 0) {
      // Copies, because LocatePos fills in the page and the fragments must stay as they are.
      TTextPos a = f.StartPos, b = f.EndPos;
      LocatePos(Doc, a, false);
      LocatePos(Doc, b, true);
      for (std::int32_t pg = a.Page; pg <= b.Page && pg >= 0; ++pg) pages.insert(pg);
    }
    for (std::int32_t par = f.StartPos.Par; par <= f.EndPos.Par && par < Doc.GetParCount(); ++par) {
      if (ShowProgress && services.Progress) services.Progress(++done);
      // A fragment from offset 10 of paragraph 3 to offset 4 of paragraph 5 gives paragraph 3 from
      // 10 to its end, paragraph 4 whole, and paragraph 5 from 0 to 4.
      const std::int32_t from = par == f.StartPos.Par ? f.StartPos.Offset : 0;
      const std::int32_t to = par == f.EndPos.Par ? f.EndPos.Offset : Doc.GetPar(par)->GetLength();
      counter.countPart(par, from, to);
    }
  }
  Stats.WordCount = counter.Words;
  // A words-only count leaves these at 0; words, characters and pictures are filled in either way.
  // A short count still gets pages and notes, but paragraphs, lines, sentences and tables stay 0.
  if (!wordsOnly) {
    Stats.PageCount = static_cast<std::int32_t>(pages.size());
    Stats.ParagraphCount = counter.Paragraphs;
    Stats.LineCount = counter.Lines;
    Stats.SentenceCount = counter.Sentences;
    Stats.TableCount = static_cast<std::int32_t>(counter.Tables.size());
    if (Doc.Fields) {
      for (std::int32_t i = 0; i < Doc.Fields->Count; ++i) {
        const TField* fld = Doc.Fields->Get<TField>(i);
        if (fld->Kind != FieldKindNoteReference) continue;
        bool inRange = false;
        // A note counts when its reference lies in a counted fragment, whether or not the note's
        // own text does.
        for (const auto& f : range) inRange = inRange || PosInFragment(fld->Range.StartPos, f);
        if (!inRange) continue;
        // The note text decides the kind when there is one; otherwise the field's own flag does.
        const bool endnote = fld->NoteText ? fld->NoteText->IsEndnote : fld->IsEndnote;
        ++(endnote ? Stats.EndnoteCount : Stats.FootnoteCount);
      }
    }
    Stats.LoadedFileSize = Doc.Props.FileSize;
    Stats.DocFormat = Doc.Format;
  }
  if (ShowProgress && services.EndProgress) services.EndProgress();
}

std::string FormatCountWithSpaces(std::int64_t N) {
  std::string digits = std::to_string(N < 0 ? -N : N);
  std::string out;
  const std::size_t n = digits.size();
  for (std::size_t i = 0; i < n; ++i) {
    out += digits[i];
    // A space follows a digit when the digits left are a multiple of three: in 1234567 six are
    // left after the 1 and three after the 4, giving "1 234 567". The second test prevents a space
    // at the end.
    if ((n - i - 1) % 3 == 0 && i + 1 < n) out += ' ';
  }
  return N < 0 ? "-" + out : out;
}

std::string FormatStatisticsCounts(const TDocStatistics& S, bool PrintLayout) {
  std::string text;
  if (PrintLayout) text = FormatMessage("Pages: %s\r", FormatCountWithSpaces(S.PageCount));
  text += FormatMessage(
      "Words: %s\rSentences: %s\rChar. (without spaces): %s\rChar. (with spaces): %s\rParagraphs: %s\rLines: "
      "%s\rFootnotes: %d\rEndnotes: %d\rTables: %d\rPictures: %d",
      FormatCountWithSpaces(S.WordCount), FormatCountWithSpaces(S.SentenceCount),
      FormatCountWithSpaces(S.CharsNoSpaces), FormatCountWithSpaces(S.CharsWithSpaces),
      FormatCountWithSpaces(S.ParagraphCount), FormatCountWithSpaces(S.LineCount), S.FootnoteCount,
      S.EndnoteCount, S.TableCount, S.PictureCount);
  return text;
}

namespace {

// A moment in the user's short date and time.
std::string formatMoment(double When) {
  const std::int32_t lang = static_cast<std::int32_t>(GetUserDefaultLCID());
  const SYSTEMTIME t = DateTimeToSystemTime(When);
  std::u16string text = FormatDateTimeForLanguage("ddddd", lang, t);
  const std::u16string time = GetLocaleString(static_cast<LCID>(lang), LOCALE_STIMEFORMAT);
  // A locale without a time format gives the date alone.
  if (!time.empty()) text += u" " + FormatDateTimePicture(static_cast<LCID>(lang), t, time);
  return WideToUtf8(text);
}

}  // namespace

std::string FormatStatisticsMessage(TDoc& Doc, const TDocStatistics& Stats, std::string& Caption) {
  // The file size.
  std::string size;
  if (Doc.Flag(mfNeverSaved) || Doc.Flag(mfOpenedUnsaved)) {
    size = "(unsaved document)";
  } else {
    std::string name = Doc.FileName;
    if (Doc.Flag(mfClipboardHistory) && StatisticsServices().ClipboardHistoryFileName)
      name = StatisticsServices().ClipboardHistoryFileName();
    // The size noted at load is the fallback; the size on disk replaces it when the file can be
    // found.
    std::int64_t bytes = Stats.LoadedFileSize;
    struct stat st;
    if (!name.empty() && stat(name.c_str(), &st) == 0) bytes = static_cast<std::int64_t>(st.st_size);
    size = FormatMessage("%s bytes", FormatCountWithSpaces(bytes < 0 ? 0 : bytes));
  }
  // A format number outside the name table gives an empty name instead of reading past its end.
  const std::string format = Stats.DocFormat >= 0 && static_cast<std::size_t>(Stats.DocFormat) < DocFormatNames.size()
                                 ? std::string(DocFormatNames[static_cast<std::size_t>(Stats.DocFormat)])
                                 : std::string();
  std::string text;
  if (HasSelection(Doc)) text = FormatMessage("Selected fragments: %d\r", Doc.Selection->GetCount());
  text += FormatStatisticsCounts(Stats, Doc.ViewMode == vmPrintLayout);
  text += FormatMessage("\r\r\rFile size: %s\rFormat: %s", size, format);
  // Dates and names.
  std::vector<std::string> lines;
  const TDocProps& p = Doc.Props;
  lines.push_back(FormatMessage("Created: %s", formatMoment(p.Created != 0 ? p.Created : Doc.CreatedAt)));
  // The line is left out when no change is recorded or when the moment equals the creation.
  if (p.LastModified != 0 && p.LastModified != p.Created)
    lines.push_back(FormatMessage("Modified: %s", formatMoment(p.LastModified)));
  if (!Doc.Flag(mfNeverSaved)) {
    // The author stands in when no last saver is recorded; with neither, the line is dropped.
    const std::u16string& by = p.LastModifiedBy.empty() ? p.Author : p.LastModifiedBy;
    if (!by.empty()) lines.push_back(FormatMessage("Last saved by: %s", WideToUtf8(by)));
  }
  if (p.LastPrinted != 0) lines.push_back(FormatMessage("Last printed: %s", formatMoment(p.LastPrinted)));
  text += "\r\r";
  // The separator goes before every line but the first, so the text does not end in a line break.
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\r" : "") + lines[i];
  if (HasSelection(Doc))
    Caption = "Selection Statistics";
  else if (Doc.EditedHeaderFooter)
    Caption = "Header/Footer Statistics";
  else
    Caption = "Document Statistics";
  return text;
}

void ShowStatistics(TDoc& Doc) {
  TDocStatistics stats;
  ComputeStatistics(Doc, true, stats);
  std::string caption;
  const std::string text = FormatStatisticsMessage(Doc, stats, caption);
  GetMessageBoxHost().PlaySoundEvent(StatisticsSoundEvent);
  // The caption is handed over through the shared request, so it must be set before the box is
  // shown.
  MessageRequest.Caption = caption;
  ShowMessageBox(text, 4, mbOKOnly);
}
