// The Reveal formatting page's text: the report and the compare steps (see
// RevealReport.h).
#include "ui/panels/RevealReport.h"

#include <algorithm>
#include <map>
#include <set>

#include "core/settings/Options.h"
#include "core/text/FontManager.h"
#include "core/text/Languages.h"
#include "core/text/ProofingHooks.h"
#include "core/containers/StringList.h"
#include "core/utils/Locale.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/FormatWords.h"
#include "document/model/Par.h"
#include "document/model/RevealedFormatting.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "document/model/TableStructure.h"
#include "operations/RevealFormatting.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/framework/boxes/HyperBox.h"

namespace {

// What the page remembers for one document between rebuilds of its text: the keys of the expanded
// report lines and the first line shown. The report is built anew after a change, so this state
// can't live in it.
struct TPageState {
  std::vector<std::string> Expanded;
  std::int32_t FirstLine = 0;
};

// Keyed by the document's address, so an entry must go through ForgetRevealState before that
// address can belong to another document, which would otherwise inherit its expanded lines.
// References into a std::map stay valid while other entries come and go, which lets the accessors
// below hand them out.
std::map<const TDoc*, TPageState>& revealPageStates() {
  static std::map<const TDoc*, TPageState> states;
  return states;
}

// Indexed by the scope constants, so the order has to follow theirs.
const char* const scopeNames[] = {"document", "active header", "active footer", "selection",
                                  "text at current cursor position"};
// A category's index is its bit in RevealCategories and also the id of its heading link. 0 to 4
// are the main headings that Build writes; 5 and 7 are nested in the objects part and 6 in the
// styles part.
const char* const categoryNames[] = {"Font formatting", "Paragraph formatting", "Styles", "Language",
                                     "Objects and special characters", "Fields", "Unused styles",
                                     "Broken bookmark links"};
// The index is the object kind used for TRevealText::Objects. Kinds 0 to 14 are found by the codes
// below, 15 comes from the table ranges and 16 to 18 from the fields, so a new name has to keep
// these positions.
const char* const objectNames[RevealObjectKinds] = {
    "section breaks",  "column breaks",      "page breaks",     "line breaks",         "tab characters",
    "nonbreaking spaces", "nonbreaking hyphens", "long dashes", "short dashes",        "Em spaces",
    "En spaces",       "thin spaces",        "optional hyphens", "pictures",           "horizontal lines",
    "tables",          "footnote references", "endnote references", "hyperlinks"};
// The special-character codes of object kinds 0-14.
constexpr std::int32_t objectCodes[15] = {3, 6, 8, 7, 9, 12, 13, 14, 15, 20, 19, 21, 16, 10, 232};
// Fields of this type are counted as object kind 18 and not listed among the other fields.
constexpr std::int32_t hyperlinkCode = 88;

std::string num(std::int64_t V) { return std::to_string(V); }

// L(id, n, T) and L(id, T).
std::string link(std::int32_t Id, std::int32_t N, const std::string& Text) {
  // Link markup: \001 and \002, the id with an optional ":n", \003, the visible text, \001.
  // link(8000, 3, "x") gives \001\0028000:3\003x\001. What N means depends on the id: mostly an
  // index into Out.Sets, but for some ids a style index or a fragment number.
  return std::string("\001\002") + num(Id) + ":" + num(N) + "\003" + Text + "\001";
}
std::string link(std::int32_t Id, const std::string& Text) {
  return std::string("\001\002") + num(Id) + "\003" + Text + "\001";
}
// G(id, n, g) with an optional key.
std::string glyph(std::int32_t Id, std::int32_t N, std::int32_t Glyph, const std::string& Key = {}) {
  // The leading \240 keeps the glyph on the line of the text before it. The key stands between two
  // \004 as the link's hidden text; the glyph number stands between two \022.
  return std::string("\240\001\002") + num(Id) + ":" + num(N) + "\003\004" + Key + "\004\022" + num(Glyph) +
         "\022\001";
}

std::string fragmentsWord(std::size_t Count) {
  return "\f" + num(static_cast<std::int64_t>(Count)) + "\f " + (Count == 1 ? "fragment" : "fragments");
}

// With RevealCategories 5 (binary 101), categories 0 and 2 are expanded and the others collapsed.
bool categoryExpanded(std::int32_t C) { return (Options.Internal.RevealCategories >> C) & 1; }

// Writes the heading as two parts, a link holding the expand mark and the name, both carrying the
// category number as id. The colon appears just when the body follows.
void appendCategory(std::int32_t C, std::string& T) {
  T += link(C, std::string(1, categoryExpanded(C) ? '\006' : '\007'));
  T += "\f\005\002" + num(C) + "\003" + categoryNames[C] + (categoryExpanded(C) ? ":" : "") + "\f\005";
}

// Copies the fragments out, so the result outlives the compound fragment. Empty fragments are
// dropped, except a sole one: a scope at an empty place still yields one fragment rather than
// none.
TFragmentSet setOf(const TCompoundFragment& F) {
  TFragmentSet s;
  for (std::int32_t i = 0; i < F.GetCount(); ++i)
    if (!IsFragmentEmpty(*F.GetItem(i)) || F.GetCount() == 1) s.push_back(*F.GetItem(i));
  return s;
}

// Whether the fragments of Set take in all of the paragraphs Pars (a
// paragraph's own mark may be left out).
bool coversAll(TDoc& Doc, const TFragmentSet& Set, const TFragmentSet& Pars) {
  // Example: p runs from (2,0) to (3,0) and paragraph 2 has length 11. The end moves back to
  // (2,11), then past the mark to (2,10), so a fragment (2,0)-(2,10) covers it. With (2,0)-(2,4)
  // and (2,6)-(2,10), the walk stops at offset 4, because the next fragment starts behind it, and
  // the result is false.
  for (const TFragment& p : Pars) {
    TTextPos end = p.EndPos;
    // An end at offset 0 takes in nothing of that paragraph, so the last one really covered is the
    // one before.
    if (end.Offset == 0 && end.Par > p.StartPos.Par) {
      --end.Par;
      end.Offset = Doc.GetPar(end.Par)->GetLength();
    }
    if (end.Offset > 0 && end.Offset == Doc.GetPar(end.Par)->GetLength()) --end.Offset;
    // Set's fragments are in order: walk them over p.
    TTextPos at = p.StartPos;
    for (const TFragment& f : Set) {
      if (CompareTextPos(f.StartPos, at) > 0) break;
      if (CompareTextPos(f.EndPos, at) > 0) at = f.EndPos;
      if (CompareTextPos(at, end) >= 0) break;
    }
    if (CompareTextPos(at, end) < 0) return false;
  }
  // Without paragraphs nothing can be entirely formatted, so an empty Pars gives false.
  return !Pars.empty();
}

// Compares position by position, so the same fragments in another order count as different.
bool sameSet(const TFragmentSet& A, const TFragmentSet& B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i)
    if (!FragmentsEqual(A[i], B[i])) return false;
  return true;
}

std::string noBreakSpaces(std::string S) {
  std::string out;
  for (char c : S) out += c == ' ' ? std::string("\240") : std::string(1, c);
  return out;
}

// Falls back to the number when there is no language manager. The result is already safe for the
// markup and must not be converted again.
std::string languageName(std::int32_t Lang) {
  TLangManager* m = GetLangManager();
  return MarkupSafeText(m ? m->GetLanguageName(Lang) : num(Lang));
}

// Puts glyph 14 and a no-break space before a language that has a spelling checker, and nothing
// before the others.
std::string spellGlyph(std::int32_t Lang) {
  return SpellcheckHasChecker(Lang) ? std::string("\022") + "14" + "\022\240" : std::string();
}


// Description is the visible text of the link and has to be markup-safe already. Note follows
// outside the link, so it is not part of what can be clicked.
std::string formattedWith(std::int32_t Scope, std::int32_t Id, const std::string& Description,
                          const std::string& Note) {
  const char* subject = Scope == RevealWholeDocument ? "\rThe document"
                        : Scope == RevealHeader     ? "\rThe active header"
                        : Scope == RevealFooter     ? "\rThe active footer"
                        : Scope == RevealSelection  ? "\rThe selection"
                                                    : "\rThe text at current cursor position";
  return std::string(subject) + " is formatted with " + link(Id, Description) + Note + ".";
}

// Empty at the caret, where there is one place and so nothing to list under a heading.
std::string includes(std::int32_t Scope) {
  return Scope == RevealAtCaret ? std::string() : "\rThe " + std::string(scopeNames[Scope]) + " includes:\r";
}

// One entry of a revealed table as the report lists it.
struct TReportLine {
  // Pair is the second value an entry carries: the first-line indent for pfLeftIndent, the line
  // multiple for pfLineSpacing. LastStyle goes into the key of the line's expanded state.
  std::int32_t Property = 0, Value = 0, Pair = FormatUnset, LastStyle = -1;
  // Borrowed from an entry of Doc.Reveal, so a line must not be used after the document's
  // formatting is revealed again.
  const TCompoundFragment* Places = nullptr;
  std::string Description;
};

// Writes the report from the tables in Doc.Reveal, which RevealFormatting must have filled for the
// same scope. Out.Scope and Out.ScopeFragments must be set as well. Build first works out the
// values common to the scope, then each expanded category appends its markup to Out.Text and
// registers the fragments its links need with AddSet.
class TReportBuilder {
 public:
  // The scope and the "direct only" setting are read once, so the whole report is built under one
  // mode. The document, colours, output and expanded keys are held by reference and must outlive
  // the builder.
  TReportBuilder(TDoc& Doc, const TRevealColors& Colors, TRevealText& Out)
      : doc_(Doc), colors_(Colors), out_(Out), t_(Out.Text), scope_(Out.Scope),
        directOnly_((Options.Internal.Flags & InternalRevealStyleRelative) != 0),
        expanded_(RevealExpandedKeys(Doc)) {}

  void Build() {
    // Has to come first: formatBody and languageBody read CommonChar and CommonPar.
    common();
    for (std::int32_t c = 0; c <= 4; ++c) {
      if (!t_.empty()) t_ += "\r";
      t_ += "\r\021\r";
      appendCategory(c, t_);
      // A collapsed category costs nothing beyond its heading: no lines are sorted and no sets are
      // added for it.
      if (!categoryExpanded(c)) continue;
      t_ += "\r";
      switch (c) {
        case 0: formatBody(true); break;
        case 1: formatBody(false); break;
        case 2: styleBody(); break;
        case 3: languageBody(); break;
        default: objectBody(); break;
      }
    }
    t_ += "\r\r";
  }

 private:
  const TRevealedFormatting& table(int T) const { return doc_.Reveal.Tables[T]; }

  // Each entry stands for one value of a property, so a count of 1 means that a single value was
  // found in the scope.
  std::int32_t countOf(int T, std::int32_t Property) const {
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < table(T).Count(); ++i) n += table(T).Entry(i).Property == Property;
    return n;
  }

  // Values held by one entry over the whole scope.
  void common() {
    // Fields that get no common value stay unset and are listed by varying() instead. Example: one
    // size entry becomes the common size, while two bold entries, on and off, leave Bold unset.
    out_.CommonChar = UnsetCharFormat;
    out_.CommonPar = UnsetParFormat;
    TCompoundFragment* scope = AllocCompoundFragment();
    scope->Clear();
    for (std::size_t i = 0; i < out_.ScopeFragments.size(); ++i) {
      // A cleared compound fragment still has its item 0, so the first fragment overwrites it;
      // inserting it would leave an empty one in front.
      if (i == 0) *scope->GetItem(0) = out_.ScopeFragments[i];
      else scope->Insert(scope->GetCount(), out_.ScopeFragments[i]);
    }
    for (int T : {RevealCharTable, RevealParTable}) {
      const TRevealedFormatting& tab = table(T);
      for (std::int32_t i = 0; i < tab.Count(); ++i) {
        const auto& e = tab.Entry(i);
        if (countOf(T, e.Property) != 1) continue;
        // When just direct formatting is revealed, places that match their style have no entry, so
        // a single entry doesn't prove that the value holds throughout. Its places must contain
        // the whole scope.
        if (directOnly_ && !e.Places->ContainsAll(*scope)) continue;
        if (T == RevealCharTable) {
          out_.CommonChar.Field(e.Property) = e.Value;
        } else {
          out_.CommonPar.Field(e.Property) = e.Value;
          // The first-line indent and the line multiple have no count of their own here; they
          // travel as the Pair of the entry they belong to.
          if (e.Property == pfLeftIndent) out_.CommonPar.FirstIndent = e.Pair;
          if (e.Property == pfLineSpacing) out_.CommonPar.LineMultiple = e.Pair;
        }
      }
    }
    ReleaseCompoundFragment(scope);
  }

  std::string describeChar(const TCharFormat& F) const { return DescribeRevealFormat(doc_, &F, nullptr); }
  std::string describePar(const TParFormat& F) const { return DescribeRevealFormat(doc_, nullptr, &F); }

  // Describes the entry through a format in which just its own field, and its paired field if it
  // has one, is set, so the wording is that of DescribeRevealFormat used for whole formats.
  std::string lineDescription(int T, const TRevealedFormatting::TEntry& E) const {
    if (T == RevealCharTable) {
      TCharFormat f = UnsetCharFormat;
      f.Field(E.Property) = E.Value;
      return describeChar(f);
    }
    TParFormat f = UnsetParFormat;
    f.Field(E.Property) = E.Value;
    if (E.Property == pfLeftIndent) f.FirstIndent = E.Pair;
    if (E.Property == pfLineSpacing) f.LineMultiple = E.Pair;
    return describePar(f);
  }

  bool isExpanded(const std::string& Key) const {
    return std::find(expanded_.begin(), expanded_.end(), Key) != expanded_.end();
  }

  // The expand glyph after a line of several fragments and, when expanded,
  // one line per fragment with the given glyph links.
  void fragmentsOf(const TFragmentSet& Set, const std::string& Key,
                   const std::vector<std::pair<std::int32_t, std::int32_t>>& Glyphs) {
    // A line with fewer than two fragments has nothing to expand, so the action glyphs stand on
    // the line itself.
    if (Set.size() < 2) {
      for (const auto& [id, g] : Glyphs) t_ += glyph(id, out_.AddSet(Set), g);
      return;
    }
    const bool open = isExpanded(Key);
    // 7001 with glyph 20 collapses an open line, 7000 with glyph 19 expands a closed one. N is 0
    // because the hidden key, not a set index, tells which line is meant.
    t_ += glyph(open ? 7001 : 7000, 0, open ? 20 : 19, Key);
    if (!open) return;
    t_ += ":\r";
    for (std::size_t k = 0; k < Set.size(); ++k) {
      // A set of its own for the single fragment, so that its number link and glyphs act on it and
      // not on the whole line. The numbers shown start at 1.
      const std::int32_t n = out_.AddSet({Set[k]});
      t_ += "\r      " + link(8000, n, "#\f" + num(static_cast<std::int64_t>(k + 1)) + "\f");
      for (const auto& [id, g] : Glyphs) t_ += glyph(id, n, g);
    }
  }

  std::string keyFor(const char* Kind, const std::string& Description, std::int32_t Style) const {
    // Built from the wording and the style name because set indices change with each rebuild. The
    // kind keeps font and paragraph lines apart. Example: "font/bold/Heading 1". A line whose
    // wording changes gets a new key and so appears collapsed.
    return std::string(Kind) + "/" + Description + "/" + RevealStyleName(doc_, Style);
  }

  // Category 0 (Font) or 1 (Paragraph).
  void formatBody(bool Font) {
    if (directOnly_) {
      directBody(Font);
      return;
    }
    const int T = Font ? RevealCharTable : RevealParTable;
    bool wrote = false;
    if (Font) {
      TCharFormat f = out_.CommonChar;
      // Drops character properties from cfBold on that have their default value, so the sentence
      // names what stands out. Fields before cfBold are named even at their defaults.
      for (int i = cfBold; i < cfLanguage; ++i)
        if (f.Field(i) == DefaultCharFormat.Field(i)) f.Field(i) = FormatUnset;
      // The language has a category of its own, and the character style is not reported here.
      f.Language = FormatUnset;
      f.CharStyle = FormatUnset;
      if (!IsCharFormatUnset(f)) {
        t_ += formattedWith(scope_, 4900, describeChar(f), UnavailableFontNote(f, colors_.Emphasis));
        wrote = true;
      }
    } else {
      TParFormat f = out_.CommonPar;
      // Subtracting takes out the fields equal to the defaults. Line spacing, line multiple and
      // alignment are then put back from this copy, so they are reported even at their defaults.
      const TParFormat keep = f;
      SubtractParFormat(f, DefaultParFormat);
      for (int i : {pfLineSpacing, pfLineMultiple, pfAlignment}) f.Field(i) = keep.Field(i);
      // The paragraph style is reported in the styles category.
      f.StyleIndex = FormatUnset;
      f.InTable = FormatUnset;
      if (!IsParFormatUnset(f)) {
        t_ += formattedWith(scope_, 6250, describePar(f), "");
        wrote = true;
      }
    }
    // What did not fit into the sentence above: the properties with more than one value in the
    // scope.
    std::vector<TReportLine> lines = varying(T);
    if (!lines.empty()) {
      if (wrote) t_ += "\r";
      t_ += includes(scope_);
    }
    // The background changes with the property, not with the line. The first group keeps the
    // current one, the second gets Shading, the third Panel, the fourth Shading again. This relies
    // on varying() returning the lines grouped by property.
    bool shade = true;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const TReportLine& l = lines[i];
      if (i > 0) {
        if (l.Property == lines[i - 1].Property) {
          t_ += "\r";
        } else {
          t_ += "\r\r\020" + num(shade ? colors_.Shading : colors_.Panel) + "\020";
          shade = !shade;
        }
      }
      const TFragmentSet set = setOf(*l.Places);
      const std::int32_t n = out_.AddSet(set);
      const std::string key = keyFor(Font ? "font" : "par", l.Description, l.LastStyle);
      // Written out instead of calling link() because this link also carries the hidden key. An
      // octal escape ends after three digits, so "\002200:" is the byte \002 followed by the id
      // "200:".
      t_ += "\r\001\002200:" + num(n) + "\003\004" + key + "\004" + fragmentsWord(set.size()) + "\001 formatted with " +
            link(Font ? 5000 : 6350, n, l.Description);
      if (Font) {
        // Holds just this line's property, so a note can appear on font lines alone, and in its
        // short form.
        TCharFormat f = UnsetCharFormat;
        f.Field(l.Property) = l.Value;
        t_ += UnavailableFontNote(f, colors_.Emphasis);
      }
      fragmentsOf(set, key, {{Font ? 9000 : 10100, 16}});
    }
    // The empty pair ends the background set for the groups, so it doesn't run into the next
    // category.
    t_ += "\020\020";
  }

  // Entries that do not cover the scope, by field and value (faces by name).
  std::vector<TReportLine> varying(int T) const {
    std::vector<TReportLine> lines;
    const TRevealedFormatting& tab = table(T);
    for (std::int32_t i = 0; i < tab.Count(); ++i) {
      const auto& e = tab.Entry(i);
      // Language and character style are left out here for the same reason as in formatBody; the
      // language is listed by languageBody.
      if (T == RevealCharTable && (e.Property == cfLanguage || e.Property == cfCharStyle)) continue;
      if (T == RevealParTable && (e.Property == pfStyleIndex || e.Property == pfInTable)) continue;
      // A property with a single entry is already in the common format. With direct formatting
      // alone nothing is summed up there, so each entry is listed.
      if (countOf(T, e.Property) == 1 && !directOnly_) continue;
      TReportLine l{e.Property, e.Value, e.Pair, e.LastStyle, e.Places, lineDescription(T, e)};
      lines.push_back(l);
    }
    // Grouping by property is needed by the shading in formatBody. Font values are sorted by their
    // description, since their numbers would give the reader no useful order.
    std::stable_sort(lines.begin(), lines.end(), [&](const TReportLine& A, const TReportLine& B) {
      if (A.Property != B.Property) return A.Property < B.Property;
      if (T == RevealCharTable && A.Property == cfFont) return A.Description < B.Description;
      return A.Value < B.Value;
    });
    return lines;
  }

  // The paragraphs of each used style, by the style's name.
  std::vector<std::pair<std::int32_t, TFragmentSet>> usedStyles() const {
    std::vector<std::pair<std::int32_t, TFragmentSet>> used;
    const TRevealedFormatting& tab = table(RevealParTable);
    for (std::int32_t i = 0; i < tab.Count(); ++i) {
      const auto& e = tab.Entry(i);
      if (e.Property != pfStyleIndex) continue;
      // Several entries may hold the same style; their fragments are joined so that the style
      // appears once.
      auto at = std::find_if(used.begin(), used.end(), [&](const auto& u) { return u.first == e.Value; });
      const TFragmentSet s = setOf(*e.Places);
      if (at == used.end()) used.emplace_back(e.Value, s);
      else at->second.insert(at->second.end(), s.begin(), s.end());
    }
    std::sort(used.begin(), used.end(), [&](const auto& A, const auto& B) {
      return LocaleCompareText(RevealStyleName(doc_, A.first), RevealStyleName(doc_, B.first)) < 0;
    });
    return used;
  }

  // The style of the paragraph where a fragment ends (a row end: the paragraph before).
  std::int32_t styleAtEnd(const TFragment& F) const {
    // The position is limited to the existing paragraphs: with 5 paragraphs, an end in paragraph 7
    // is taken as 4. The inner max keeps the range valid for a document without paragraphs, for
    // which -1 is returned below, an index no style has.
    std::int32_t par = std::clamp(F.EndPos.Par, 0, std::max(0, doc_.GetParCount() - 1));
    if (par > 0 && IsRowEndPar(doc_, par)) --par;
    return doc_.GetParCount() > 0 ? doc_.GetPar(par)->ParFormat().StyleIndex : -1;
  }

  // Category 0 or 1 with only the formatting that differs from the styles.
  void directBody(bool Font) {
    const int T = Font ? RevealCharTable : RevealParTable;
    // At the caret there are no fragments to select, so the lines are plain descriptions without
    // links, sets or expand glyphs.
    if (scope_ == RevealAtCaret) {
      std::vector<TReportLine> lines = varying(T);
      if (!lines.empty()) {
        t_ += "\rThere is the following direct formatting at current cursor position:\r\r";
        for (std::size_t i = 0; i < lines.size(); ++i) {
          if (i > 0) t_ += "\r";
          t_ += lines[i].Description;
          if (Font) {
            TCharFormat f = UnsetCharFormat;
            f.Field(lines[i].Property) = lines[i].Value;
            t_ += UnavailableFontNote(f, colors_.Emphasis);
          }
          t_ += ".";
        }
      } else {
        noDirect(Font);
      }
      t_ += "\020\020";
      return;
    }
    bool block = false;
    // Collected once for all styles. Each line then goes to one style, the one found where its
    // first fragment ends, so it isn't repeated under others.
    const std::vector<TReportLine> all = varying(T);
    for (const auto& [style, pars] : usedStyles()) {
      // Lines whose first fragment ends in a paragraph of the style; lines
      // of the same places merged.
      std::vector<std::pair<TFragmentSet, TReportLine>> lines;
      for (const TReportLine& l : all) {
        if (styleAtEnd(*l.Places->GetItem(0)) != style) continue;
        const TFragmentSet set = setOf(*l.Places);
        // Properties set on exactly the same places make one line: "bold" and "italic" on the same
        // three fragments become "3 fragments formatted with bold, italic".
        auto at = std::find_if(lines.begin(), lines.end(), [&](const auto& x) { return sameSet(x.first, set); });
        if (at == lines.end()) {
          lines.emplace_back(set, l);
        } else {
          at->second.Description += ", " + l.Description;
        }
      }
      // A style without direct formatting gets no block. If no style gets one, noDirect says so at
      // the end.
      if (lines.empty()) continue;
      block = true;
      const std::string name = MarkupSafeText(RevealStyleName(doc_, style));
      // The style's full paragraphs. The links for entirely formatted paragraphs use this set
      // rather than the line's own fragments, which may leave out paragraph marks.
      const std::int32_t p = out_.AddSet(pars);
      // The formatting every paragraph of the style has throughout.
      const auto whole = std::find_if(lines.begin(), lines.end(),
                                      [&](const auto& x) { return coversAll(doc_, x.first, pars); });
      // Links 62 and 63 carry the style's index as N, while the "paragraphs" link beside them
      // carries a set index.
      t_ += "\r\020" + num(colors_.Shading) + "\020\rThe \f" + link(Font ? 62 : 63, style, name) + "\f " +
            link(10500, p, "paragraphs");
      if (whole == lines.end()) {
        t_ += " include fragments with direct formatting:\r\r\020" + num(colors_.Panel) + "\020\024";
      } else {
        t_ += " are \016" + num(colors_.Emphasis) + "\016entirely formatted\016\016 with the following direct " +
              "formatting:\r\r\020" + num(colors_.Panel) + "\020\024\r" +
              link(Font ? 5100 : 6400, p, whole->second.Description) + glyph(Font ? 6000 : 6100, p, 15) +
              glyph(Font ? 6200 : 6220, p, 18) + "\024";
        // Already reported in the sentence above, so it must not be listed again. Erasing
        // invalidates the iterator, which is why its description is written first.
        lines.erase(whole);
        if (!lines.empty())
          t_ += "\r\rThe \f" + name + "\f paragraphs are also partially formatted with the following direct "
                "formatting:\r\024";
      }
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& [set, l] = lines[i];
        if (i > 0) t_ += "\r";
        const std::int32_t n = out_.AddSet(set);
        // Uses the style of the block, so the same formatting under two styles expands separately.
        const std::string key = keyFor(Font ? "font" : "par", l.Description, style);
        t_ += "\r\001\002200:" + num(n) + "\003\004" + key + "\004" + fragmentsWord(set.size()) + "\001 formatted with " +
              link(Font ? 5000 : 6350, n, l.Description);
        if (Font) {
          TCharFormat f = UnsetCharFormat;
          f.Field(l.Property) = l.Value;
          t_ += UnavailableFontNote(f, colors_.Emphasis);
        }
        t_ += glyph(Font ? 6000 : 6100, n, 15) + glyph(Font ? 6200 : 6220, n, 18);
        fragmentsOf(set, key, {{Font ? 9000 : 10100, 16}, {Font ? 10000 : 10200, 15}});
      }
      t_ += "\024";
    }
    if (!block) noDirect(Font);
    t_ += "\020\020";
  }

  void noDirect(bool Font) {
    t_ += Font ? "\017\rNo direct font formatting. The font formatting of the "
               : "\017\rNo direct paragraph formatting. The paragraph formatting of the ";
    t_ += std::string(scopeNames[scope_]) + " completely corresponds to the " + (Font ? "font" : "paragraph") +
          " formatting of the associated paragraph style(s).\017";
  }

  void styleBody() {
    if (scope_ == RevealAtCaret) {
      // Read from the document's current paragraph format, not from the revealed tables; the other
      // scopes take their styles from usedStyles().
      const std::int32_t style = doc_.CurrentParFormat.StyleIndex;
      t_ += "\rThe text at the current cursor position is formatted with the \f" +
            link(60, style, MarkupSafeText(RevealStyleName(doc_, style))) + "\f style.";
    } else {
      t_ += includes(scope_);
      bool first = true;
      for (const auto& [style, pars] : usedStyles()) {
        if (!first) t_ += "\r";
        first = false;
        const std::int32_t n = out_.AddSet(pars);
        // The index, not the name, so a renamed style stays expanded.
        const std::string key = "style/" + num(style);
        t_ += "\r\001\002200:" + num(n) + "\003\004" + key + "\004" + fragmentsWord(pars.size()) +
              "\001 formatted with the " + link(70, n, "\f" + MarkupSafeText(RevealStyleName(doc_, style)) + "\f") +
              " style";
        fragmentsOf(pars, key, {{71, 16}});
      }
    }
    // Added for any scope, the caret included, because it looks at all paragraphs the document
    // gives and not at the scope.
    unusedStyles();
  }

  void unusedStyles() {
    // Cleared before the early returns, so links can't find the styles of an earlier report.
    out_.UnusedStyles.clear();
    const TStyleList* styles = doc_.Styles;
    if (!styles) return;
    std::vector<bool> used(static_cast<std::size_t>(styles->Count()), false);
    for (std::int32_t p = 0; p < doc_.GetParCount(); ++p) {
      // Row ends are not text the user formats, so their style doesn't count as used.
      if (IsRowEndPar(doc_, p)) continue;
      const std::int32_t s = doc_.GetPar(p)->ParFormat().StyleIndex;
      // A style index outside the list is ignored rather than used to index the vector.
      if (s >= 0 && s < styles->Count()) used[static_cast<std::size_t>(s)] = true;
    }
    for (std::int32_t s = 0; s < styles->Count(); ++s) {
      if (used[static_cast<std::size_t>(s)]) continue;
      // A style also counts as used when a style derived from it is. If no paragraph has "Body"
      // but some have "Body Indent" derived from it, "Body" is not offered for deletion.
      TList derived;
      styles->GetDerivedStyles(s, derived, true);
      bool usedBelow = false;
      for (std::int32_t i = 0; i < derived.Count && !usedBelow; ++i) {
        // The list's pointers are not addresses: each holds a style index cast to a pointer.
        const std::int32_t d = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(derived.GetItem(i)));
        usedBelow = d >= 0 && d < styles->Count() && used[static_cast<std::size_t>(d)];
      }
      if (!usedBelow) out_.UnusedStyles.emplace_back(RevealStyleName(doc_, s), s);
    }
    if (out_.UnusedStyles.empty()) return;
    std::sort(out_.UnusedStyles.begin(), out_.UnusedStyles.end(),
              [](const auto& A, const auto& B) { return LocaleCompareText(A.first, B.first) < 0; });
    t_ += "\r\r   ";
    appendCategory(6, t_);
    if (!categoryExpanded(6)) return;
    t_ += "\r\025";
    for (const auto& [name, index] : out_.UnusedStyles) {
      t_ += "\r\f" + link(61, index, MarkupSafeText(name)) + "\f";
      // Style 0 is listed but gets no glyph link of its own. When it is the sole unused style, the
      // link for deleting all is left out too, as nothing would remain for it.
      if (index != 0) t_ += glyph(65, index, 17);
    }
    if (!(out_.UnusedStyles.size() == 1 && out_.UnusedStyles[0].second == 0))
      t_ += "\r\r" + link(66, "Delete all unused styles");
    t_ += "\025";
  }

  void languageBody() {
    const char* subject = scope_ == RevealWholeDocument ? "\rThe document"
                          : scope_ == RevealHeader     ? "\rThe active header"
                          : scope_ == RevealFooter     ? "\rThe active footer"
                          : scope_ == RevealSelection  ? "\rThe selection"
                                                       : "\rThe text at current cursor position";
    // Set by common() when one language holds over the whole scope; a single sentence is then
    // enough.
    if (out_.CommonChar.Language != FormatUnset) {
      const std::int32_t lang = out_.CommonChar.Language;
      t_ += std::string(subject) + " is marked as belonging to the " +
            link(11000, spellGlyph(lang) + noBreakSpaces(languageName(lang))) + " language.";
      return;
    }
    t_ += includes(scope_);
    // The pointers lead into the revealed table and are good for this call, during which the table
    // doesn't change.
    std::vector<std::pair<std::string, const TRevealedFormatting::TEntry*>> langs;
    const TRevealedFormatting& tab = table(RevealCharTable);
    for (std::int32_t i = 0; i < tab.Count(); ++i)
      if (tab.Entry(i).Property == cfLanguage)
        langs.emplace_back(noBreakSpaces(languageName(tab.Entry(i).Value)), &tab.Entry(i));
    std::stable_sort(langs.begin(), langs.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
    for (std::size_t i = 0; i < langs.size(); ++i) {
      if (i > 0) t_ += "\r";
      const TFragmentSet set = setOf(*langs[i].second->Places);
      const std::int32_t n = out_.AddSet(set);
      // Keyed by the displayed name, with its no-break spaces, not by the language number.
      const std::string key = "lang/" + langs[i].first;
      t_ += "\r\001\002200:" + num(n) + "\003\004" + key + "\004" + fragmentsWord(set.size()) +
            "\001 associated with the " + link(12000, n, spellGlyph(langs[i].second->Value) + langs[i].first) +
            " language";
      fragmentsOf(set, key, {{13000, 16}});
    }
  }

  void objectBody() {
    // The lists are appended to below, so what an earlier build left has to go first.
    for (auto& o : out_.Objects) o.clear();
    out_.BrokenLinks.clear();
    const TRevealedFormatting& special = table(RevealSpecialTable);
    for (std::int32_t j = 0; j < 15; ++j)
      for (std::int32_t i = 0; i < special.Count(); ++i)
        if (special.Entry(i).Property == objectCodes[j]) {
          const TFragmentSet s = setOf(*special.Entry(i).Places);
          out_.Objects[static_cast<std::size_t>(j)].insert(out_.Objects[static_cast<std::size_t>(j)].end(), s.begin(),
                                                             s.end());
        }
    // The revealed table ranges may be missing or empty; both mean no tables.
    if (doc_.Reveal.TableRanges && !doc_.Reveal.TableRanges->IsEmpty()) out_.Objects[15] = setOf(*doc_.Reveal.TableRanges);
    // Counts the remaining code fields by display name and type. The map also gives their order in
    // the report. Three fields of the same name and type show as one line with 3; two types
    // sharing a name stay apart.
    std::map<std::pair<std::string, std::int32_t>, std::int32_t> fieldGroups;
    for (std::int32_t i = 0; i < doc_.Reveal.Fields.Count; ++i) {
      const TField* f = doc_.Reveal.Fields.Get<TField>(i);
      if (f->Kind == FieldKindNoteReference) {
        // Notes and hyperlinks join the object kinds; fields of kinds not tested here are not
        // counted.
        out_.Objects[f->IsEndnote ? 17 : 16].push_back(f->Range);
      } else if (f->Kind == FieldKindCode && f->FieldType == hyperlinkCode) {
        out_.Objects[18].push_back(f->Range);
      } else if (f->Kind == FieldKindCode) {
        std::u16string name;
        GetFieldDisplayName(*f, name);
        std::string utf8;
        WideToUtf8(name, utf8);
        ++fieldGroups[{MarkupSafeText(utf8), f->FieldType}];
      }
    }
    bool listed = false;
    for (std::int32_t j = 0; j < RevealObjectKinds; ++j) {
      const std::size_t count = out_.Objects[static_cast<std::size_t>(j)].size();
      if (count == 0) continue;
      // Object kinds use the ids 1000 to 1017. Hyperlinks use 3088, that is 3000 plus their field
      // type, the same scheme as the field lines below.
      t_ += "\r   " + link(j == 18 ? 3000 + hyperlinkCode : 1000 + j,
                           std::string(objectNames[j]) + ": \f" + num(static_cast<std::int64_t>(count)) + "\f");
      listed = true;
    }
    if (!fieldGroups.empty()) {
      if (listed) t_ += "\r";
      t_ += "\r   ";
      appendCategory(5, t_);
      if (categoryExpanded(5)) {
        t_ += "\r\025";
        for (const auto& [key, count] : fieldGroups)
          t_ += "\r" + link(3000 + key.second, key.first + ": \f" + num(count) + "\f");
        t_ += "\025";
      }
      listed = true;
    }
    if (!listed) {
      t_ += "\017\rThe " + std::string(scopeNames[scope_]) + " contains no objects or special characters.\017";
      return;
    }
    if (doc_.Reveal.BrokenReferences.Count == 0) return;
    t_ += "\r\r   \016" + num(colors_.Emphasis) + "\016";
    appendCategory(7, t_);
    if (!categoryExpanded(7)) return;
    t_ += "\r\024";
    for (std::int32_t k = 0; k < doc_.Reveal.BrokenReferences.Count; ++k) {
      const TField* f = doc_.Reveal.BrokenReferences.Get<TField>(k);
      // Stored in the order shown, so the link "#1" belongs to BrokenLinks[0].
      out_.BrokenLinks.push_back(f->Range);
      t_ += "\r      " + link(8000, out_.AddSet({f->Range}), "#\f" + num(k + 1) + "\f");
    }
  }

  TDoc& doc_;
  const TRevealColors& colors_;
  TRevealText& out_;
  // The same string as out_.Text, under a short name since nearly every method appends to it.
  std::string& t_;
  const std::int32_t scope_;
  const bool directOnly_;
  const std::vector<std::string>& expanded_;
};

// Writes the page while formatting is compared. State 1 asks for the first fragment, state 2 for
// the second, and any other state shows the result for the two stored fragments.
void compareText(TDoc& Doc, TRevealText& Out) {
  const TCompareFormatting& c = GetCompareFormatting(Doc);
  std::string& t = Out.Text;
  // Both sets are added in any state. BuildRevealText has just emptied the list, so they get the
  // indices 0 and 1.
  const std::int32_t set1 = Out.AddSet({c.Stored[0]});
  const std::int32_t set2 = Out.AddSet({c.Stored[1]});
  if (c.State == 1 || c.State == 2) {
    if (c.State == 1)
      t += "\rPlease select the \ffirst fragment\f in the document whose formatting you would like to compare, then "
           "click the \fOK\f button below.";
    else
      t += "\rThe " + link(200, set1, "first selection fragment") +
           " has been recorded.\r\rPlease select the \fsecond fragment\f in the document whose formatting you would "
           "like to compare to the previously selected fragment, then click the \fOK\f button below.";
    t += "\r\rOr click the \fCancel\f button below to cancel comparing formatting.\r\r\r\026\r\f";
    // OK is a link just when there is a selection to record that isn't at a row end; otherwise the
    // same words stand there as plain text.
    if (HasSelection(Doc) && !IsAtRowEnd(Doc)) t += link(20000, "[    OK    ]");
    else t += "\017[    OK    ]\017";
    t += "       " + link(20001, "[  Cancel  ]") + "\026\f\r\r";
    return;
  }
  for (int i = 0; i < 2; ++i) {
    TCompoundFragment* f = AllocCompoundFragment();
    *f->GetItem(0) = c.Stored[i];
    GetCharFormatOfFragments(Doc, f, c.Stored[i], Out.CompareChar[i]);
    GetParFormatOfFragments(Doc, f, c.Stored[i], Out.ComparePar[i]);
    ReleaseCompoundFragment(f);
    // Character style, language, list and table membership are not compared. Unset in both
    // formats, they can't make the fragments differ.
    Out.CompareChar[i].CharStyle = FormatUnset;
    Out.CompareChar[i].Language = FormatUnset;
    Out.ComparePar[i].List = Out.ComparePar[i].ListLevel = Out.ComparePar[i].InTable = FormatUnset;
  }
  const std::int32_t sets[2] = {set1, set2};
  if (CharFormatsEqual(Out.CompareChar[0], Out.CompareChar[1]) && ParFormatsEqual(Out.ComparePar[0], Out.ComparePar[1])) {
    t += "\rThe selected " + link(200, set1, "fragment\240\f#1\f") + " and " + link(200, set2, "fragment\240\f#2\f") +
         " are identically formatted.";
  } else {
    t += "\r\fFormatting differences:\f";
    for (int i = 0; i < 2; ++i) {
      TCharFormat cf = Out.CompareChar[i];
      TParFormat pf = Out.ComparePar[i];
      // Leaves in each format what the other doesn't share. If #1 is bold and #2 is not, with the
      // same size, #1 keeps Bold and the size disappears from both.
      SubtractCharFormat(cf, Out.CompareChar[1 - i]);
      SubtractParFormat(pf, Out.ComparePar[1 - i]);
      // The style is taken out of the format because it is shown as a part of its own, with its
      // own link.
      const std::int32_t style = pf.StyleIndex;
      pf.StyleIndex = FormatUnset;
      std::vector<std::string> parts;
      if (!IsCharFormatUnset(cf)) parts.push_back(link(5000, sets[i], DescribeRevealFormat(Doc, &cf, nullptr)));
      if (!IsParFormatUnset(pf)) parts.push_back(link(6350, sets[i], DescribeRevealFormat(Doc, nullptr, &pf)));
      if (style != FormatUnset)
        parts.push_back(link(70, sets[i], "the \"" + MarkupSafeText(RevealStyleName(Doc, style)) + "\" style"));
      // One side may have nothing to tell, for instance when the property that differs varies
      // inside that fragment and is therefore unset.
      if (parts.empty()) continue;
      t += "\r\rThe " + link(200, sets[i], "fragment \f#" + num(i + 1) + "\f") + " is formatted with ";
      for (std::size_t k = 0; k < parts.size(); ++k) t += (k ? ", " : "") + parts[k];
      // N is the number of the fragment the formatting comes from, and the text names the other
      // one: for i = 0 the link carries 1 and says #2, for i = 1 it carries 2 and says #1.
      t += ".\025\r\r" + link(20005, i + 1, "\fApply the above formatting to the fragment #" + num(2 - i) + ".\f") +
           "\025";
    }
  }
  // A field left unset means that its value varies within the fragment. The fields blanked above
  // have to be skipped, as do the paragraph fields from pfList on, or the note would appear for
  // every comparison.
  auto mixed = [&](int i) {
    for (int k = 0; k < CharFormatFieldCount; ++k)
      if (k != cfCharStyle && k != cfLanguage && Out.CompareChar[i].Field(k) == FormatUnset) return true;
    for (int k = 0; k < ParFormatFieldCount; ++k)
      if (k < pfList && Out.ComparePar[i].Field(k) == FormatUnset) return true;
    return false;
  };
  const bool m1 = mixed(0), m2 = mixed(1);
  if (m1 && m2) t += "\r\rNote that both selected fragments include differently formatted subfragments.";
  else if (m1 || m2)
    t += "\r\rNote that the selected " + link(200, m1 ? set1 : set2, "fragment\240\f#" + num(m1 ? 1 : 2) + "\f") +
         " includes differently formatted subfragments.";
  t += "\026\r\r\r\r\f" + link(20001, "[  Close  ]") + "\f\026\r\r";
}

}  // namespace

// Sets are just appended, so an index already written into a link stays right until
// BuildRevealText empties the list. The first set gets 0.
std::int32_t TRevealText::AddSet(TFragmentSet Set) {
  Sets.push_back(std::move(Set));
  return static_cast<std::int32_t>(Sets.size()) - 1;
}

// Asking for a document's state creates an empty one if there is none. The reference stays good
// until ForgetRevealState drops the entry.
std::vector<std::string>& RevealExpandedKeys(const TDoc& Doc) { return revealPageStates()[&Doc].Expanded; }
std::int32_t& RevealFirstLine(const TDoc& Doc) { return revealPageStates()[&Doc].FirstLine; }
void ForgetRevealState(const TDoc& Doc) { revealPageStates().erase(&Doc); }

std::int32_t RevealScopeOf(const TDoc& Doc) {
  // The whole-scope setting goes before the selection, so a selection doesn't narrow the report
  // while it is on.
  if (Options.Internal.Flags & InternalRevealWholeScope) {
    // No edited header or footer, or an object that isn't a TField, means the body of the document
    // is meant.
    const TField* edited = dynamic_cast<const TField*>(Doc.EditedHeaderFooter);
    if (!edited) return RevealWholeDocument;
    for (std::int32_t i = 0; Doc.Sections && i < Doc.Sections->Count; ++i) {
      const TSection* s = Doc.Sections->Get<TSection>(i);
      // A footer is recognised by being one of the three footers of some section. What isn't found
      // there is taken as a header, also when the document has no section list.
      for (int k : {hfEvenFooter, hfOddFooter, hfFirstFooter})
        if (s->HeadersFooters[static_cast<std::size_t>(k)] == edited) return RevealFooter;
    }
    return RevealHeader;
  }
  return HasSelection(Doc) ? RevealSelection : RevealAtCaret;
}

void RevealScopeFragments(const TDoc& Doc, std::int32_t Scope, TCompoundFragment& Fragments) {
  Fragments.Clear();
  // Relies on the constants for document, header and footer coming before those for selection and
  // caret.
  if (Scope <= RevealFooter) {
    AddStoryRanges(Doc, Fragments);
  } else if (Scope == RevealSelection) {
    Fragments.Assign(*Doc.Selection);
  } else {
    const TTextPos caret = Doc.Caret;
    TFragment f;
    // The caret's scope is the character before it: offset 5 gives 4 to 5. At offset 0 there is
    // none, so the first character of the paragraph is taken, or an empty fragment if the length
    // is 0.
    MakeFragment(caret.Par, std::max(0, caret.Offset - 1), caret.Par, caret.Offset, f);
    if (caret.Offset == 0) f.EndPos.Offset = std::min(1, Doc.GetPar(caret.Par)->GetLength());
    *Fragments.GetItem(0) = f;
  }
}

// Prefers the display name and gives "" for an unknown index or a missing style list. The name is
// raw; visible text has to pass it through MarkupSafeText.
std::string RevealStyleName(const TDoc& Doc, std::int32_t Style) {
  const TStyle* s = Doc.Styles ? Doc.Styles->GetStyle(Style) : nullptr;
  if (!s) return {};
  return s->DisplayName.empty() ? s->Name : s->DisplayName;
}

// Either format may be null and then counts as wholly unset. The result is already markup-safe, so
// callers put it into links as it is.
std::string DescribeRevealFormat(const TDoc& Doc, const TCharFormat* Char, const TParFormat* Par) {
  std::string text;
  DescribeFormat(Char ? *Char : UnsetCharFormat, Par ? *Par : UnsetParFormat, ", ", text, 0, &Doc.Refs);
  return MarkupSafeText(text);
}

std::string UnavailableFontNote(const TCharFormat& Format, std::uint32_t EmphasisColor) {
  if (Format.Font == FormatUnset) return {};
  TFontManager* m = GetFontManager();
  const TRegFont* font = m ? m->GetFont(Format.Font) : nullptr;
  // Nothing is noted for a font that is unknown or bound.
  if (!font || font->Bound) return {};
  std::string substitute;
  // A face the font layer replaces by an installed twin is not missing.
  if (m->GetSubstituteName(font->Name, true, substitute)) return {};
  // If the font is the sole property described, its name stands right before the note and isn't
  // repeated. Among other properties the note must say which font it means.
  TCharFormat rest = Format;
  rest.Font = FormatUnset;
  const std::string colour = num(EmphasisColor);
  if (IsCharFormatUnset(rest)) return " \016" + colour + "\016(unavailable on this system)\016\016";
  return " \016" + colour + "\016(the \"" + MarkupSafeText(font->Name) + "\" font is unavailable on this system)\016\016";
}

// Appends to Out.Text. Doc.Reveal, Out.Scope and Out.ScopeFragments must already describe the same
// scope, as BuildRevealText arranges.
void BuildRevealReport(TDoc& Doc, const TRevealColors& Colors, TRevealText& Out) {
  TReportBuilder(Doc, Colors, Out).Build();
}

// Builds the page's whole text in one of three forms: the compare steps, a notice that a row end
// has no formatting to show, or the switch for direct formatting followed by the report. The
// compare steps take precedence over the scope.
void BuildRevealText(TDoc& Doc, const TRevealColors& Colors, TRevealText& Out) {
  // Text and sets are emptied together, because links in the text refer to the sets by index.
  Out.Text.clear();
  Out.Sets.clear();
  // Records the state of the document the links were made for, so that a click after a later
  // change can be told from a current one.
  Out.Stamp = {Doc.GetLastOperationSerial(), Doc.GetNextRedoSerial()};
  Out.Scope = RevealScopeOf(Doc);
  if (GetCompareFormatting(Doc).State != 0) {
    compareText(Doc, Out);
    return;
  }
  const bool whole = (Options.Internal.Flags & InternalRevealWholeScope) != 0;
  // A row end matters just for the caret and the selection; the whole scope doesn't depend on
  // where the caret is.
  if (!whole && IsAtRowEnd(Doc)) {
    Out.Text = "\017The formatting information is unavailable because the selected fragment in the active document "
               "contains only \"end of row\" characters.";
    return;
  }
  TCompoundFragment* scope = AllocCompoundFragment();
  RevealScopeFragments(Doc, Out.Scope, *scope);
  // Copied now because the compound fragment is released before the report is built.
  Out.ScopeFragments = setOf(*scope);
  // Outside the caret's own scope every run counts with its own format (at
  // the caret the typing format is what the user sees).
  const std::int32_t saved = Options.Internal.Flags;
  // Options is shared by the whole program, so this bit may be on just during the call. That is
  // why the exception path restores it as well.
  if (Out.Scope != RevealAtCaret) Options.Internal.Flags |= InternalRevealRunFormat;
  try {
    RevealFormatting(Doc, *scope);
  } catch (...) {
    // Puts back the one bit from the saved value and keeps the others as they are now, so a flag
    // changed during the call isn't undone.
    Options.Internal.Flags = (Options.Internal.Flags & ~InternalRevealRunFormat) | (saved & InternalRevealRunFormat);
    ReleaseCompoundFragment(scope);
    throw;
  }
  Options.Internal.Flags = (Options.Internal.Flags & ~InternalRevealRunFormat) | (saved & InternalRevealRunFormat);
  ReleaseCompoundFragment(scope);
  // The first line is the switch for direct formatting, link 50, with mark \011 when it is on and
  // \010 when it is off. It is set before the report, which appends to it.
  Out.Text = "\r" + link(50, std::string(1, (Options.Internal.Flags & InternalRevealStyleRelative) ? '\011' : '\010')) +
             "Report only direct formatting (i.e. the formatting that doesn't match the formatting of the "
             "corresponding paragraph styles)";
  BuildRevealReport(Doc, Colors, Out);
}
