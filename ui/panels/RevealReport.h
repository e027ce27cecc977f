#pragma once
// The text of the Reveal formatting page: the report in words of the
// formatting, styles, languages, objects and fields of a scope of a
// document, or the steps and result of comparing the formatting of two
// fragments. The text is hyper-box markup (ui/framework/boxes/HyperBox.h).
//
// A link's second number picks what it acts on: for links that act on
// fragments it is an index into TRevealText::Sets (filled while the text is
// built), for style links the style index, for the compare apply link 1 or 2.
// The table is valid only as long as the document's history is where it was
// when the text was built (TRevealText::Stamp).
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "document/model/Formats.h"
#include "document/model/TextPos.h"

class TDoc;
class TCompoundFragment;

// Report scopes: the whole document, the active header, the active footer,
// the selection, the text at the caret.
constexpr std::int32_t RevealWholeDocument = 0, RevealHeader = 1, RevealFooter = 2, RevealSelection = 3,
                       RevealAtCaret = 4;
// "Internal" flags: the scope box's second item, "Report only direct formatting".
constexpr std::int32_t InternalRevealWholeScope = 0x20;
// Object kinds counted in the report's last category.
constexpr std::int32_t RevealObjectKinds = 19;

using TFragmentSet = std::vector<TFragment>;

struct TRevealColors {
  std::uint32_t Shading = 0xF7F7F7;  // style blocks and alternating field groups
  std::uint32_t Panel = 0xFFFFFF;
  std::uint32_t Emphasis = 0x0000FF;
};

struct TRevealText {
  std::string Text;
  std::vector<TFragmentSet> Sets;
  // The history stamps the links were made at.
  std::pair<std::int32_t, std::int32_t> Stamp{0, 0};
  std::int32_t Scope = RevealAtCaret;
  // The scope's fragments, common formats, unused styles (display name and
  // index), object places and broken links as last reported.
  TFragmentSet ScopeFragments;
  TCharFormat CommonChar{};
  TParFormat CommonPar{};
  std::vector<std::pair<std::string, std::int32_t>> UnusedStyles;
  std::array<TFragmentSet, RevealObjectKinds> Objects;
  TFragmentSet BrokenLinks;
  // The formats compared (compare state 3).
  TCharFormat CompareChar[2]{};
  TParFormat ComparePar[2]{};

  std::int32_t AddSet(TFragmentSet Set);
  const TFragmentSet* SetOf(std::int32_t N) const {
    return N >= 0 && N < static_cast<std::int32_t>(Sets.size()) ? &Sets[static_cast<std::size_t>(N)] : nullptr;
  }
};

// The scope the page reports on for the stored flags and the document's state.
std::int32_t RevealScopeOf(const TDoc& Doc);
// The fragments of a scope: the header or footer being edited, the main text
// and note stories, the selection, or the character before the caret.
void RevealScopeFragments(const TDoc& Doc, std::int32_t Scope, TCompoundFragment& Fragments);

// The expanded fragment keys of a document (the report's "font/...",
// "par/...", "style/N" and "lang/..." lines whose fragments are listed).
std::vector<std::string>& RevealExpandedKeys(const TDoc& Doc);
// The page's first visible line for a document.
std::int32_t& RevealFirstLine(const TDoc& Doc);
// Forgets the per-document state of the page for a closed document.
void ForgetRevealState(const TDoc& Doc);

// Builds the whole page text: the compare steps while comparing, else the
// switch line and the report (revealing the scope's formatting first).
void BuildRevealText(TDoc& Doc, const TRevealColors& Colors, TRevealText& Out);
// Appends the report on the revealed formatting of the scope Out.Scope.
void BuildRevealReport(TDoc& Doc, const TRevealColors& Colors, TRevealText& Out);

// The note after a format's description when its face is not installed (and
// no installed face stands in for it); empty otherwise.
std::string UnavailableFontNote(const TCharFormat& Format, std::uint32_t EmphasisColor);
// The description of formats in words, items separated by ", ".
std::string DescribeRevealFormat(const TDoc& Doc, const TCharFormat* Char, const TParFormat* Par);
// The display name of a style (its own name when it has no display name).
std::string RevealStyleName(const TDoc& Doc, std::int32_t Style);
