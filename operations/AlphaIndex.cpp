/*
 * Turns index entries into the styled paragraphs of an alphabetical index. Entry texts are cleaned
 * and sorted level by level, a colon parting the levels, and identical texts are merged into one
 * record. Each record's pages and cross-references then become a list of text runs, and only after
 * that are paragraphs laid out, either one for each new level or run together under the main
 * entry. The layout relies on the sorted order, because it compares each entry just with its
 * neighbours.
 */
#include "operations/AlphaIndex.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <string_view>

#include "core/utils/Locale.h"
#include "platform/nls/Nls.h"

namespace {

// Gives at least one level, so an empty text yields one empty level and "a:b" yields "a" and "b".
// The results are views into the text and must not outlive it.
std::vector<std::u16string_view> levelsOf(std::u16string_view text) {
  std::vector<std::u16string_view> out;
  std::size_t at = 0;
  for (;;) {
    const std::size_t colon = text.find(u':', at);
    if (colon == std::u16string_view::npos) {
      out.push_back(text.substr(at));
      return out;
    }
    out.push_back(text.substr(at, colon - at));
    at = colon + 1;
  }
}

// Maps the Windows result to -1, 0 or 1; anything but less or greater, a failed call included,
// counts as equal.
int compareUnder(DWORD flags, std::u16string_view a, std::u16string_view b) {
  const int r = CompareStringW(LOCALE_USER_DEFAULT, flags, a, b);
  return r == CSTR_LESS_THAN ? -1 : (r == CSTR_GREATER_THAN ? 1 : 0);
}

// The entry text: "::" read as ":", no ":" at either end, tabs as spaces.
std::u16string cleanText(std::u16string text) {
  for (std::size_t at = 0; (at = text.find(u"::", at)) != std::u16string::npos; ++at) text.erase(at, 1);
  const std::size_t first = text.find_first_not_of(u':');
  // A text that is empty or holds nothing but colons becomes empty, and LayoutIndex drops it.
  if (first == std::u16string::npos) return {};
  text = text.substr(first, text.find_last_not_of(u':') - first + 1);
  std::replace(text.begin(), text.end(), u'\t', u' ');
  return text;
}

// The heading letter of an entry: its first character in upper case,
// reduced to its base letter.
std::u16string headingLetter(std::u16string_view text) {
  if (text.empty()) return {};
  UChar32 c = static_cast<UChar32>(text[0]);
  // A character outside the basic plane takes two code units, which are joined before the case
  // change.
  if (U16_IS_LEAD(text[0]) && text.size() > 1) c = U16_GET_SUPPLEMENTARY(text[0], text[1]);
  c = u_toupper(c);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_SUCCESS(status)) {
    icu::UnicodeString decomposed;
    // Canonical decomposition puts the base letter first: "é" is raised to "É", which splits into
    // "E" and an accent, leaving "E". If ICU fails, the upper-case character is used as it is.
    nfd->normalize(icu::UnicodeString(c), decomposed, status);
    if (U_SUCCESS(status) && decomposed.length() > 0) c = decomposed.char32At(0);
  }
  std::u16string out;
  if (c > 0xFFFF) {
    out += static_cast<char16_t>(U16_LEAD(c));
    out += static_cast<char16_t>(U16_TRAIL(c));
  } else {
    out += static_cast<char16_t>(c);
  }
  return out;
}

// Pages are as the entries give them and become text only through PageText. Start serves just to
// order records with the same page range.
struct TPageRecord {
  std::int32_t First, Last;
  TTextPos Start;
  bool Bold, Italic;
};

// SeeAlsoKeys holds the plain text of the SeeAlso item at the same index; the two must grow
// together, as the keys serve to find duplicates and to sort.
struct TMerged {
  std::u16string Text;
  std::vector<TPageRecord> Pages{};
  std::vector<std::vector<TIndexRun>> SeeAlso{};
  std::vector<std::u16string> SeeAlsoKeys{};
  std::vector<TIndexRun> PageRuns{};  // the page text, built after merging
};

void append(std::vector<TIndexRun>& runs, const std::vector<TIndexRun>& more) {
  runs.insert(runs.end(), more.begin(), more.end());
}

// Extends the last run if it is unformatted and otherwise starts a new one, so that separators do
// not take on the bold or italic of a page number.
void appendText(std::vector<TIndexRun>& runs, std::u16string text) {
  if (text.empty()) return;
  if (!runs.empty() && !runs.back().Bold && !runs.back().Italic && !runs.back().Red)
    runs.back().Text += text;
  else
    runs.push_back({std::move(text)});
}

std::u16string plain(const std::vector<TIndexRun>& runs) {
  std::u16string out;
  for (const TIndexRun& r : runs) out += r.Text;
  return out;
}

}  // namespace

std::u16string TIndexParagraph::PlainText() const { return plain(Runs); }

// Compares level by level, first without case and then with it, so a difference in an upper level
// outweighs all below. When one text runs out first it comes first: "Cats" stands before
// "Cats:big".
int CompareIndexLevels(std::u16string_view A, std::u16string_view B) {
  const std::vector<std::u16string_view> a = levelsOf(A), b = levelsOf(B);
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    int r = compareUnder(SORT_STRINGSORT | NORM_IGNORECASE, a[i], b[i]);
    if (r == 0) r = compareUnder(SORT_STRINGSORT, a[i], b[i]);
    if (r != 0) return r;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Deepest may be null; otherwise it receives the greatest number of colons in an entry, at most 8,
// and 0 for a run-in index.
std::vector<TIndexParagraph> LayoutIndex(const std::vector<TIndexEntryInput>& Entries, const TIndexOptions& Options,
                                         const std::function<std::u16string(std::int32_t)>& PageText,
                                         std::int32_t* Deepest) {
  // The low ten bits of a Windows language identifier are the primary language: 1033 gives 9,
  // English, and 1036 gives 12, French.
  const std::int32_t primary = Options.Language & 0x3FF;
  const bool french = primary == 12;
  // Collecting and sorting.
  struct TItem {
    std::u16string Text;
    // Points into the caller's vector, which stays unchanged during the call.
    const TIndexEntryInput* Entry;
  };
  std::vector<TItem> items;
  std::int32_t deepest = 0;
  // Taken from last to first. As the sort is stable, entries that compare equal stay in this
  // reversed order.
  for (auto it = Entries.rbegin(); it != Entries.rend(); ++it) {
    std::u16string text = cleanText(it->Options.Text);
    if (text.empty()) continue;
    if (!Options.RunIn)
      deepest = std::max(deepest, static_cast<std::int32_t>(std::count(text.begin(), text.end(), u':')));
    items.push_back({std::move(text), &*it});
  }
  if (Deepest) *Deepest = std::min(deepest, 8);
  std::stable_sort(items.begin(), items.end(),
                   [](const TItem& a, const TItem& b) { return CompareIndexLevels(a.Text, b.Text) < 0; });
  // Merging equal texts, their pages and cross-references.
  std::vector<TMerged> merged;
  for (const TItem& item : items) {
    // Only identical texts merge, so "Apple" and "apple" remain two entries.
    if (merged.empty() || merged.back().Text != item.Text) merged.push_back({item.Text});
    TMerged& m = merged.back();
    const TIndexEntryInput& e = *item.Entry;
    std::vector<TIndexRun> see;
    // A cross-reference takes precedence over a bookmark, and a bookmark over the entry's own
    // page; an entry with a cross-reference adds no page number.
    if (!e.Options.SeeAlso.empty()) {
      std::u16string text = e.Options.SeeAlso;
      std::replace(text.begin(), text.end(), u'\t', u' ');
      std::u16string_view word = primary == 9 ? u"See " : (french ? u"Voir " : u"");
      if (!word.empty() && text.starts_with(word)) {
        // Only the leading word is italic and the space goes to the plain run: "See Dogs" becomes
        // "See" and " Dogs".
        see.push_back({std::u16string(word.substr(0, word.size() - 1)), false, true});
        see.push_back({text.substr(word.size() - 1)});
      } else {
        see.push_back({text});
      }
    } else if (!e.Options.Bookmark.empty()) {
      // A missing bookmark puts a bold red message among the cross-references in place of a page
      // number.
      if (!e.BookmarkFound) {
        std::string message = "Error: invalid bookmark \"" + e.Options.Bookmark + "\" in entry on page " +
                              std::to_string(e.Page + 1) + "!";
        std::u16string wide;
        Utf8ToWide(message, wide);
        see.push_back({wide, true, false, true});
      } else {
        m.Pages.push_back({e.BookmarkFirstPage, e.BookmarkLastPage, e.Start, e.Options.Bold != 0,
                           e.Options.Italic != 0});
      }
    } else {
      m.Pages.push_back({e.Page, e.Page, e.Start, e.Options.Bold != 0, e.Options.Italic != 0});
    }
    if (!see.empty()) {
      const std::u16string key = plain(see);
      if (std::find(m.SeeAlsoKeys.begin(), m.SeeAlsoKeys.end(), key) == m.SeeAlsoKeys.end()) {
        m.SeeAlsoKeys.push_back(key);
        m.SeeAlso.push_back(std::move(see));
      }
    }
  }
  for (TMerged& m : merged) {
    std::stable_sort(m.Pages.begin(), m.Pages.end(), [](const TPageRecord& a, const TPageRecord& b) {
      if (a.First != b.First) return a.First < b.First;
      if (a.Last != b.Last) return a.Last < b.Last;
      return CompareTextPos(a.Start, b.Start) < 0;
    });
    std::vector<TIndexRun>& runs = m.PageRuns;
    for (std::size_t i = 0; i < m.Pages.size(); ++i) {
      const TPageRecord& r = m.Pages[i];
      // Sorting has put equal ranges side by side, so each is printed once, with the formatting of
      // the record that starts first in the text. Page 4 and pages 4-6 are different ranges and
      // both stay.
      if (i > 0 && r.First == m.Pages[i - 1].First && r.Last == m.Pages[i - 1].Last) continue;
      if (!runs.empty()) appendText(runs, u", ");
      std::u16string number = PageText(r.First);
      if (r.Last != r.First) number += u"-" + PageText(r.Last);
      if (r.Bold || r.Italic)
        runs.push_back({number, r.Bold, r.Italic});
      else
        appendText(runs, number);
    }
    // Indexes are sorted instead of the items, which keeps the runs and their keys paired.
    std::vector<std::size_t> order(m.SeeAlso.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return compareUnder(SORT_STRINGSORT, m.SeeAlsoKeys[a], m.SeeAlsoKeys[b]) < 0;
    });
    for (std::size_t i : order) {
      // Gives, for example, "3, 5. See Dogs. See Mice"; without page numbers the first reference
      // has no separator before it.
      if (!plain(runs).empty()) appendText(runs, u". ");
      append(runs, m.SeeAlso[i]);
    }
  }
  // Laying out.
  std::vector<TIndexParagraph> out;
  if (merged.empty()) {
    out.push_back({StyleNormal, {{u"No index entries found.", true, false, true}}});
    return out;
  }
  const std::u16string pagesLead = Options.TabPageNumbers && !Options.RunIn ? u"\t" : u", ";
  std::u16string heading;
  std::vector<std::u16string_view> previous;
  for (std::size_t n = 0; n < merged.size();) {
    const TMerged& m = merged[n];
    if (Options.Headings) {
      const std::u16string letter = headingLetter(m.Text);
      if (letter != heading) {
        heading = letter;
        out.push_back({StyleIndexHeading, {{letter}}});
        // Forgetting the previous levels makes the first entry under a new heading print all of
        // its own.
        previous.clear();
      }
    }
    if (Options.RunIn) {
      std::u16string main = m.Text;
      const std::size_t colon = main.find(u':');
      if (colon == std::u16string::npos)
        main += french ? u" :" : u":";
      else
        main = main.substr(0, colon + 1);
      TIndexParagraph p{StyleIndex1, {}};
      std::size_t k = n;
      for (; k < merged.size() && (merged[k].Text + u":").starts_with(main); ++k) {
        const std::vector<std::u16string_view> levels = levelsOf(merged[k].Text);
        // The first level is written only for the first entry of the group. "Cats" on page 2 and
        // "Cats:big" on page 5 read "Cats, 2; big, 5".
        for (std::size_t l = (k == n ? 0 : 1); l < levels.size(); ++l) {
          if (l > 0) appendText(p.Runs, k == n && l == 1 ? (french ? u" : " : u": ") : u"; ");
          appendText(p.Runs, std::u16string(levels[l]));
        }
        if (!merged[k].PageRuns.empty()) {
          appendText(p.Runs, u", ");
          append(p.Runs, merged[k].PageRuns);
        }
      }
      out.push_back(std::move(p));
      n = k;
      continue;
    }
    const std::vector<std::u16string_view> levels = levelsOf(m.Text);
    // Counts the leading levels already printed for the entry before: after "Cats:big", the entry
    // "Cats:small" adds only "small".
    std::size_t shared = 0;
    while (shared < levels.size() && shared < previous.size() && levels[shared] == previous[shared]) ++shared;
    if (shared == levels.size()) shared = levels.size() - 1;  // an entry equal to the levels above it
    for (std::size_t l = shared; l < levels.size(); ++l) {
      // There are nine level styles, so deeper levels share the last.
      TIndexParagraph p{StyleIndex1 + static_cast<std::int32_t>(std::min<std::size_t>(l, 8)), {}};
      appendText(p.Runs, std::u16string(levels[l]));
      // Page numbers belong to the last level; the levels above it are printed as bare lines.
      if (l + 1 == levels.size() && !m.PageRuns.empty()) {
        appendText(p.Runs, pagesLead);
        append(p.Runs, m.PageRuns);
      }
      out.push_back(std::move(p));
    }
    // These views point into the merged texts, which are no longer changed at this stage.
    previous = levels;
    ++n;
  }
  return out;
}
