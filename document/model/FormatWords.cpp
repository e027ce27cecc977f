/*
 * Turns a character format and a paragraph format into one line of English items, and builds a
 * style's description from that line. DescribeFormat runs a single TDescriber over the character
 * fields and then the paragraph fields, and each item goes through add, which places the
 * separators. A field equal to FormatUnset normally yields nothing, so the text lists what the
 * format sets itself. TStyle::GetDescription calls DescribeFormat first, then puts the base
 * style's name in front and the hot key behind.
 */
#include "document/model/FormatWords.h"

#include <charconv>
#include <cstdlib>

#include "core/text/Colors.h"
#include "core/text/FontManager.h"
#include "core/text/Units.h"
#include "document/model/AutoList.h"
#include "document/model/RefTable.h"
#include "document/model/Styles.h"
#include "document/model/Tabs.h"

namespace {
bool isSet(std::int32_t V) { return V != FormatUnset; }

// The shortest decimal form of a number.
std::string shortest(double V) {
  // Without a format or precision argument, to_chars writes the fewest digits that read back as
  // the same double, whatever the locale: 12.0 gives "12" and 12.5 gives "12.5". It writes no
  // terminating zero, so the string is cut at r.ptr.
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, V);
  return std::string(buf, r.ptr);
}

std::string lowerAscii(std::string S) {
  for (char& c : S)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return S;
}

// Maps an underline kind to its item. A kind without a name gives nullptr, and describeChar then
// adds no underline item at all.
const char* underlineName(std::int32_t Kind) {
  switch (Kind) {
    case 0: return "not underline";
    case 1: return "single underline";
    case 2: return "word underline";
    case 3: return "double underline";
    case 4: return "dotted underline";
    case 6: return "thick underline";
    case 7: return "dash underline";
    case 9: return "dash-dot underline";
    case 10: return "dash-dot-dot underline";
    case 11: return "wave underline";
    case 20: return "thick dotted underline";
    case 23: return "thick dash underline";
    case 25: return "thick dash-dot underline";
    case 26: return "thick dash-dot-dot underline";
    case 27: return "heavy wave underline";
    case 39: return "long dash underline";
    case 43: return "double wave underline";
    case 55: return "thick long dash underline";
    default: return nullptr;
  }
}

// Collects the items for one call of DescribeFormat. The separator is held by reference, so the
// string passed in must outlive the object. Flags and measurement unit are fixed at construction,
// which keeps all lengths in one description in the same unit.
class TDescriber {
 public:
  TDescriber(const std::string& Separator, std::uint32_t Flags) : separator_(Separator), flags_(Flags) {
    // The unit comes from a replaceable callback; when none is installed, lengths are given in
    // inches.
    auto unit = StyleServices().Measurements;
    unit_ = unit ? unit() : muInch;
  }

  // The separator goes in front of every item but the first, so the text neither starts nor ends
  // with one. This relies on the first item not being empty.
  void add(const std::string& Item) {
    if (!text_.empty()) text_ += separator_;
    text_ += Item;
  }
  void onOff(std::int32_t V, const char* On, const char* Off) {
    if (isSet(V)) add(V ? On : Off);
  }
  // A value whose inner spaces must not break a line with flag bit 3.
  std::string keep(std::string S) const {
    // One byte replaces one byte, so the length stays the same. Only values pass through here;
    // labels and separators keep ordinary spaces, and a line can still break there.
    if (flags_ & dfNonBreaking)
      for (char& c : S)
        if (c == ' ') c = '\xA0';
    return S;
  }
  std::string twips(std::int32_t T) const { return keep(FormatTwips(T, unit_)); }
  std::string points(double Pt) const { return keep(shortest(Pt) + " pt"); }
  std::string colorName(std::int32_t Color) const {
    std::string name = lowerAscii(TColorManager::GetColorName(Color));
    // The sample carries the raw colour number between two control bytes, ahead of the name. The
    // automatic colour has no fixed value to show, so it gets the name alone.
    if ((flags_ & dfColorSamples) && Color != AutoColor)
      name = "\x13" + std::to_string(Color) + "\x13 " + name;
    return name;
  }

  void describeChar(const TCharFormat& Cf) {
    std::int32_t font = Cf.Font, size = Cf.Size;
    // The defaults go into local copies, leaving the caller's format untouched. Only font and size
    // are filled in; other unset fields stay silent even with this flag.
    if (flags_ & dfDefaultFontAndSize) {
      if (!isSet(font)) font = DefaultCharFormat.Font;
      if (!isSet(size)) size = DefaultCharFormat.Size;
    }
    if (isSet(font)) {
      const TRegFont* f = GetFontManager()->GetFont(font);
      add("font: " + keep(f ? f->Name : std::string()));
    }
    // Size counts half points: 24 is shown as "12 pt" and 25 as "12.5 pt".
    if (isSet(size)) add("font size: " + points(size * 0.5));
    onOff(Cf.Bold, "bold", "not bold");
    onOff(Cf.Italic, "italic", "not italic");
    // Strike and double strike share their negative wording. With both at 0 and no
    // dfNegativeStates, the single item "not strike" covers both. If Strike is 0 but DoubleStrike
    // is set to 1, only "double strike" appears.
    if (isSet(Cf.Strike)) {
      if (Cf.Strike)
        add("strike");
      else if (Cf.DoubleStrike == 0 || (flags_ & dfNegativeStates))
        add("not strike");
    }
    if (isSet(Cf.DoubleStrike)) {
      if (Cf.DoubleStrike)
        add("double strike");
      else if (flags_ & dfNegativeStates)
        add("not double strike");
    }
    if (isSet(Cf.Underline))
      if (const char* name = underlineName(Cf.Underline)) add(name);
    if (isSet(Cf.UnderlineColor)) add("underline color: " + colorName(Cf.UnderlineColor));
    onOff(Cf.SmallCaps, "small caps", "no small caps");
    onOff(Cf.AllCaps, "all caps", "no all caps");
    onOff(Cf.Shadow, "shadow", "no shadow");
    onOff(Cf.Outline, "outline", "no outline");
    onOff(Cf.Emboss, "emboss", "no emboss");
    onOff(Cf.Engrave, "engrave", "no engrave");
    if (isSet(Cf.Color)) add("font color: " + colorName(Cf.Color));
    if (isSet(Cf.Highlight)) {
      // The two special values are caught before colorName, so a highlight equal to AutoColor
      // reads "(None)" and not as a colour name.
      if (Cf.Highlight == AnyHighlight)
        add("highlight color: (Any)");
      else if (Cf.Highlight == AutoColor)
        add("highlight color: (None)");
      else
        add("highlight color: " + colorName(Cf.Highlight));
    }
    if (isSet(Cf.Script)) {
      if (Cf.Script == 0) add("no scripts");
      if (Cf.Script == 1) add("superscript");
      if (Cf.Script == 2) add("subscript");
    }
    if (isSet(Cf.Scale)) add(Cf.Scale == 100 ? "no character scaling" : "character scale: " + std::to_string(Cf.Scale) + "%");
    if (isSet(Cf.Spacing))
      add(Cf.Spacing == 0 ? "normal character spacing" : "character spacing: " + points(TwipsToPt100(Cf.Spacing) / 100.0));
    if (isSet(Cf.Raise)) {
      if (Cf.Raise == 0)
        add("no vertical offset");
      else
        add((Cf.Raise < 0 ? "vertical offset down: " : "vertical offset up: ") +
            keep(std::to_string(std::abs(static_cast<std::int64_t>(Cf.Raise))) + " pt"));
    }
    if (isSet(Cf.Kerning))
      add(Cf.Kerning == 0 ? "no kerning" : "kerning: " + keep(std::to_string(Cf.Kerning / 2) + " pt") + " and greater");
  }

  void describePar(const TParFormat& Pf, const TDocRefTable* Refs) {
    if (isSet(Pf.FirstIndent)) {
      if (Pf.FirstIndent == 0)
        add("no first line indent/outdent");
      else
        add((Pf.FirstIndent < 0 ? "first line outdent: " : "first line indent: ") +
            twips(static_cast<std::int32_t>(std::abs(static_cast<std::int64_t>(Pf.FirstIndent)))));
    }
    if (isSet(Pf.LeftIndent)) {
      // With an outdent, the left indent named is where the first line starts, not the body of the
      // paragraph. LeftIndent 720 with FirstIndent -360 is described as an outdent of 360 twips
      // and a left indent of 360 twips.
      const bool outdent = isSet(Pf.FirstIndent) && Pf.FirstIndent < 0;
      add("left indent: " + twips(outdent ? Pf.LeftIndent + Pf.FirstIndent : Pf.LeftIndent));
    }
    // LineSpacing can't be read without LineMultiple, so both must be set. As a multiple, 240 is
    // one line, and 300 gives "1.25". Otherwise it is a height in twips whose sign picks the rule:
    // -240 is "exactly: 12 pt", 240 is "at least: 12 pt".
    if (isSet(Pf.LineSpacing) && isSet(Pf.LineMultiple)) {
      if (Pf.LineMultiple) {
        if (Pf.LineSpacing == 240)
          add("single line spacing");
        else if (Pf.LineSpacing == 360)
          add("1.5 lines spacing");
        else if (Pf.LineSpacing == 480)
          add("double line spacing");
        else
          add("single line spacing multiple: " + shortest(Pf.LineSpacing / 240.0));
      } else {
        add((Pf.LineSpacing <= 0 ? "line spacing exactly: " : "line spacing at least: ") +
            points(std::abs(static_cast<std::int64_t>(Pf.LineSpacing)) / 20.0));
      }
    }
    if (isSet(Pf.RightIndent)) add("right indent: " + twips(Pf.RightIndent));
    if (isSet(Pf.Alignment)) {
      static const char* const names[] = {"left alignment", "centered alignment", "right alignment"};
      add(Pf.Alignment >= 0 && Pf.Alignment <= 2 ? names[Pf.Alignment] : "justified alignment");
    }
    onOff(Pf.KeepWithNext, "keep with next paragraph", "do not keep with next paragraph");
    onOff(Pf.KeepTogether, "keep paragraph lines together", "do not keep paragraph lines together");
    onOff(Pf.PageBreakBefore, "page break before", "no page break before");
    onOff(Pf.WidowControl, "widow/orphan control", "no widow/orphan control");
    onOff(Pf.NoHyphenation, "do not hyphenate", "\"do not hyphenate\" turned off");
    // The value -20 is a marker for automatic spacing and must be tested before the conversion,
    // which would show it as -1 pt. Ordinary values are twips, so 240 becomes "12 pt".
    if (isSet(Pf.SpaceBefore)) add("spacing before: " + (Pf.SpaceBefore == -20 ? "Auto" : points(Pf.SpaceBefore / 20.0)));
    if (isSet(Pf.SpaceAfter)) add("spacing after: " + (Pf.SpaceAfter == -20 ? "Auto" : points(Pf.SpaceAfter / 20.0)));
    onOff(Pf.ContextualSpacing, "don't add space between paragraphs of the same style",
          "\"don't add space between paragraphs of the same style\" turned off");
    // Levels are stored from 0 and shown from 1; 9 stands for body text.
    if (isSet(Pf.OutlineLevel))
      add("outline level: " + (Pf.OutlineLevel == 9 ? std::string("body text") : std::to_string(Pf.OutlineLevel + 1)));
    if (isSet(Pf.TabTable)) {
      // -1 means that the paragraph has no tab table, which is also the default, so it is
      // mentioned only on request. An id for which the manager returns no table adds nothing.
      if (Pf.TabTable == -1) {
        if (flags_ & dfNegativeStates) add("no tab stops");
      } else if (const TTabTable* table = GetTabManager()->GetTable(Pf.TabTable)) {
        static const char* const kinds[] = {"", " centered", " right", " decimal", " bar"};
        std::string stops;
        for (std::int32_t i = 0; i < table->Count(); ++i) {
          const std::int32_t s = table->GetStop(i);
          if (i) stops += ", ";
          const std::int32_t a = TabStopAlignment(s);
          stops += twips(TabStopPosition(s)) + (a <= taBar ? kinds[a] : "");
        }
        add("tab stops: " + stops);
      }
    }
    // List id 0 means no list. The id has meaning only within Refs, so without that table the list
    // is passed over. An unset level counts as the first: ListLevel 2 reads "level 3", unset reads
    // "level 1".
    if (isSet(Pf.List) && Pf.List != 0 && Refs) {
      if (const auto* list = Refs->GetAs<TAutoList>(Pf.List)) {
        const std::int32_t kind = list->GetListKind();
        if (kind == 0)
          add("simple bulleted list");
        else if (kind == 1)
          add("simple numbered list");
        else
          add("outline list (level " + std::to_string((isSet(Pf.ListLevel) ? Pf.ListLevel : 0) + 1) + ")");
      }
    }
  }

  std::string& text() { return text_; }

 private:
  const std::string& separator_;
  std::uint32_t flags_;
  std::uint8_t unit_;
  std::string text_;
};
}  // namespace

// Replaces the previous content of Text. The result is moved out only after both formats have been
// described.
void DescribeFormat(const TCharFormat& CharFormat, const TParFormat& ParFormat, const std::string& Separator,
                    std::string& Text, std::uint32_t Flags, const TDocRefTable* Refs) {
  TDescriber d(Separator, Flags);
  d.describeChar(CharFormat);
  d.describePar(ParFormat, Refs);
  Text = std::move(d.text());
}

void TStyle::GetDescription(bool Full, std::string& Text) const {
  std::uint32_t flags = dfNonBreaking;
  // A style without a base has nowhere to inherit font and size from, so the defaults are spelled
  // out. For a based style, the base's name stands for whatever is left unset.
  if (Full && BasedOn == -1) flags |= dfDefaultFontAndSize;
  DescribeFormat(CharFormat, ParFormat, "; ", Text, flags, Owner ? Owner->Refs : nullptr);
  if (!Full) return;
  // The prefix needs the finished description: a style based on "Normal" that sets only bold gives
  // "Normal + bold", and one that sets nothing gives just "Normal".
  if (const TStyle* base = Owner ? Owner->GetStyle(BasedOn) : nullptr)
    Text = Text.empty() ? base->DisplayName : base->DisplayName + " + " + Text;
  if (HotKey != 0) {
    auto keyText = StyleServices().HotKeyToText;
    if (!Text.empty()) Text += "\r\n";
    Text += "Hot key: " + (keyText ? keyText(HotKey) : std::string());
  }
}
