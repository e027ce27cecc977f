// The Field dialog's argument texts (see FieldArguments.h).
#include "ui/dialogs/fields/FieldArguments.h"

#include <algorithm>

#include "core/texts/UITexts.h"
#include "document/model/Field.h"
#include "document/model/Styles.h"
#include "platform/nls/CodePages.h"
#include "platform/nls/Nls.h"

namespace {

// Translates between a TFieldChoice and the argument text of a field, in both directions.
// BuildFieldArgument writes the switches and names a row allows and falls back to the old text for
// a name the choice leaves empty; LoadFieldChoice reads them back by splitting the text into
// words, for the row FieldRowOf picks. The option bits of the row steer both, so a switch added to
// one side needs its counterpart in the other. The remaining functions expand date pictures and
// shorten note texts for lists. Nothing here keeps state between calls.
const char16_t* const CaseNames[] = {u"Upper", u"Lower", u"FirstCap", u"Caps"};
const char16_t* const NumberNames[] = {u"Arabic", u"alphabetic", u"ALPHABETIC", u"roman", u"ROMAN"};

bool validRow(std::int32_t Row) { return Row >= 0 && Row < static_cast<std::int32_t>(InsertableFields.size()); }

std::u16string widen(std::string_view Text) { return std::u16string(Text.begin(), Text.end()); }

// The text is escaped before the outer quotes are added, so those two stay plain delimiters.
std::u16string quoted(std::u16string_view Text) {
  std::u16string escaped;
  EscapeFieldArgument(Text, escaped);
  return u"\"" + escaped + u"\"";
}

// The words of an argument text (the splitter leaves out a field word: one
// stands in front).
std::vector<std::u16string> wordsOf(std::u16string_view Text) {
  return SplitFieldInstruction(u"F " + std::u16string(Text));
}

// The words of an argument text with the values of "\*" and "\@" left out:
// the names it gives (a style or a bookmark), in order.
std::vector<std::u16string> namesOf(std::u16string_view Text) {
  const std::vector<std::u16string> words = wordsOf(Text);
  std::vector<std::u16string> names;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::u16string& w = words[i];
    // These two switches take the next word as their value, so both are stepped over: "Intro" \*
    // Upper yields Intro alone.
    if (w == u"\\*" || w == u"\\@") {
      ++i;
      continue;
    }
    if (!w.empty() && w.front() != u'\\') names.push_back(w);
  }
  return names;
}

std::u16string firstName(std::u16string_view Text) {
  const auto names = namesOf(Text);
  return names.empty() ? std::u16string() : names.front();
}

bool hasSwitch(std::u16string_view Text, std::u16string_view Switch) {
  const auto words = wordsOf(Text);
  for (std::size_t i = 0; i < words.size(); ++i) {
    // The value after a format or picture switch is not tested, so it can't pass for a switch
    // itself.
    if (words[i] == u"\\*" || words[i] == u"\\@") {
      ++i;
      continue;
    }
    if (words[i] == Switch) return true;
  }
  return false;
}

// The same name in every text (compared exactly), else empty.
std::u16string commonName(const std::vector<std::u16string>& Texts) {
  if (Texts.empty()) return {};
  const std::u16string first = firstName(Texts.front());
  for (const std::u16string& t : Texts)
    if (firstName(t) != first) return {};
  return first;
}

}  // namespace

// 255 stands for no row; the dialog's Setup takes the same code as a new field.
std::uint8_t FieldRowCode(std::int32_t Row) { return validRow(Row) ? InsertableFields[static_cast<std::size_t>(Row)].FieldKind : 255; }

std::uint8_t FieldRowOptions(std::int32_t Row) {
  return validRow(Row) ? InsertableFields[static_cast<std::size_t>(Row)].FormatKind : 0;
}

std::string FieldRowTitle(std::int32_t Row) {
  if (!validRow(Row)) return {};
  const TInsertableField& f = InsertableFields[static_cast<std::size_t>(Row)];
  if (!f.Name.empty()) return std::string(f.Name);
  return f.FieldKind < FieldKindNames.size() ? std::string(FieldKindNames[f.FieldKind]) : std::string();
}

bool RowHasDefaultNumbering(std::int32_t Row) {
  const std::uint8_t code = FieldRowCode(Row);
  return code == FieldCodePage || code == FieldCodePageRef;
}

std::u16string BuildFieldArgument(const TFieldChoice& Choice, std::u16string_view OldText) {
  if (!validRow(Choice.Row)) return u"\\* MERGEFORMAT";
  const TInsertableField& row = InsertableFields[static_cast<std::size_t>(Choice.Row)];
  const std::uint8_t options = row.FormatKind;
  std::vector<std::u16string> items;
  if (!row.Switch.empty()) items.push_back(widen(row.Switch));
  if (options & ffStyle) {
    // An empty choice keeps the field's own name. When several fields are edited, each call gets
    // its own old text, so fields with different styles stay different.
    const std::u16string style = Choice.Style.empty() ? firstName(OldText) : Choice.Style;
    if (!style.empty()) items.push_back(quoted(style));
  }
  if ((options & ffSearch) && Choice.FromBottom) items.push_back(u"\\l");
  if (options & ffBookmark) {
    const std::u16string bookmark = Choice.Bookmark.empty() ? firstName(OldText) : Choice.Bookmark;
    if (!bookmark.empty()) items.push_back(quoted(bookmark));
  }
  if (row.FieldKind == FieldCodePageRef) {
    if (Choice.Hyperlink) items.push_back(u"\\h");
    if (Choice.RelativePosition) items.push_back(u"\\p");
  }
  if ((options & (ffDate | ffTime)) && !Choice.Picture.empty()) items.push_back(u"\\@ " + quoted(Choice.Picture));
  // Case counts from 1 because 0 writes nothing: 3 gives CaseNames[2], FirstCap. The bit is a
  // prohibition, unlike the other options, hence the negation.
  if (!(options & ffNoCase) && Choice.Case >= 1 && Choice.Case <= 4)
    items.push_back(std::u16string(u"\\* ") + CaseNames[Choice.Case - 1]);
  // Item 5, the default numbering, fails the range test and so leaves no switch.
  if ((options & ffNumber) && Choice.NumberFormat >= 0 && Choice.NumberFormat < 5)
    items.push_back(std::u16string(u"\\* ") + NumberNames[Choice.NumberFormat]);
  if (row.FieldKind == FieldCodeNoteRef) {
    const std::u16string bookmark = Choice.NoteBookmark.empty() ? firstName(OldText) : Choice.NoteBookmark;
    // Bookmark and switches become one item, so each later piece brings its own leading space
    // unless it comes first.
    std::u16string note = bookmark.empty() ? std::u16string() : quoted(bookmark);
    if (Choice.NoteFormatted) note += note.empty() ? u"\\f" : u" \\f";
    if (Choice.NoteHyperlink) note += note.empty() ? u"\\h" : u" \\h";
    if (!note.empty()) items.push_back(note);
  }
  items.push_back(u"\\* MERGEFORMAT");
  std::u16string text;
  for (const std::u16string& item : items) text += (text.empty() ? u"" : u" ") + item;
  return text;
}

std::int32_t FieldRowOf(std::uint8_t Code, std::u16string_view Text) {
  std::int32_t first = -1;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(InsertableFields.size()); ++i) {
    const TInsertableField& f = InsertableFields[static_cast<std::size_t>(i)];
    if (f.FieldKind != Code) continue;
    // Remembered as the answer when no row's own switch turns up in the text.
    if (first < 0) first = i;
    // Rows of one code differ by their extra switch; the row without one
    // fits when no other row's switch is there.
    if (!f.Switch.empty() && hasSwitch(Text, widen(f.Switch))) return i;
  }
  return first;
}

void LoadFieldChoice(const TStyleList* Styles, std::int32_t Row, const std::vector<std::u16string>& Texts,
                     TFieldChoice& Choice) {
  Choice = TFieldChoice{};
  Choice.Row = Row;
  const std::u16string first = Texts.empty() ? std::u16string() : Texts.front();
  const std::uint8_t options = FieldRowOptions(Row);
  const std::uint8_t code = FieldRowCode(Row);
  if (options & ffStyle) {
    const std::u16string name = commonName(Texts);
    if (!name.empty() && Styles) {
      const std::string name8 = WideToUtf8(name);
      // Tried in order: display name, Name, then the style reference parser. If none finds a
      // style, the name stays as the text has it.
      std::int32_t index = Styles->IndexOfDisplayName(name8);
      if (index < 0) index = Styles->IndexOfName(name8);
      if (index < 0) {
        // Another language's name of a built-in style.
        bool number = false;
        std::string canonical;
        ParseStyleRefInstruction(*Styles, u"STYLEREF " + quoted(name), index, number, canonical);
      }
      if (const TStyle* style = Styles->GetStyle(index)) Choice.Style = widen(style->DisplayName);
      if (Choice.Style.empty()) Choice.Style = name;
    } else {
      Choice.Style = name;
    }
    Choice.FromBottom = hasSwitch(first, u"\\l");
  }
  if (code == FieldCodePageRef) {
    Choice.Hyperlink = hasSwitch(first, u"\\h");
    Choice.RelativePosition = hasSwitch(first, u"\\p");
  }
  if (options & ffBookmark) Choice.Bookmark = commonName(Texts);
  if (code == FieldCodeNoteRef) {
    Choice.NoteFormatted = hasSwitch(first, u"\\f");
    Choice.NoteHyperlink = hasSwitch(first, u"\\h");
    Choice.NoteBookmark = commonName(Texts);
  }
  if (options & (ffDate | ffTime)) GetDatePicture(u"F " + first, Choice.Picture);
  if (options & ffNumber) {
    // A text holding only \* MERGEFORMAT names no number format. For page numbers and page
    // references it then loads as item 5, elsewhere as item 0.
    const std::int32_t fallback = RowHasDefaultNumbering(Row) ? DefaultNumberingItem : 0;
    const auto words = wordsOf(first);
    bool named = false;
    for (std::size_t i = 0; i + 1 < words.size() && !named; ++i)
      if (words[i] == u"\\*")
        for (const char16_t* n : NumberNames) named = named || words[i + 1] == n;
    Choice.NumberFormat = named ? GetNumberFormatSwitch(first, 0) : fallback;
  }
  if (!(options & ffNoCase)) {
    const auto words = wordsOf(first);
    // The outer loop ends at the first case name found, so with two in the text the earlier entry
    // of CaseNames wins. The stored value is one higher than the index: Lower, index 1, loads as
    // 2.
    for (std::int32_t c = 0; c < 4 && Choice.Case == 0; ++c)
      for (std::size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i] == u"\\*" && words[i + 1] == CaseNames[c]) Choice.Case = c + 1;
  }
}

std::u16string ExpandDatePicture(std::u16string_view Picture) {
  auto locale = [](LCTYPE Type) { return GetLocaleString(LOCALE_USER_DEFAULT, Type); };
  // "tt" of an expanded locale picture is the am/pm designator.
  auto amPm = [](std::u16string Text) {
    std::u16string out;
    bool quoted = false;
    for (std::size_t i = 0; i < Text.size(); ++i) {
      // Quoted literals pass unchanged: h:mm tt becomes h:mm am/pm, while 'tt' stays as it is.
      if (Text[i] == u'\'') quoted = !quoted;
      if (!quoted && Text.compare(i, 2, u"tt") == 0) {
        out += u"am/pm";
        ++i;
        continue;
      }
      out += Text[i];
    }
    return out;
  };
  std::u16string out;
  bool quoted = false;
  // The step has no fixed width: quotes and quoted characters advance by one, other characters by
  // their whole run.
  for (std::size_t i = 0; i < Picture.size();) {
    const char16_t c = Picture[i];
    if (c == u'\'') {
      quoted = !quoted;
      out += c;
      ++i;
      continue;
    }
    if (quoted) {
      out += c;
      ++i;
      continue;
    }
    // The run length decides the meaning: five d give the short date, six the long one, and any
    // other count is copied, so dddd stays dddd. Text put in from the locale isn't scanned again.
    std::size_t run = 0;
    while (i + run < Picture.size() && Picture[i + run] == c) ++run;
    if (c == u'd' && run == 6) {
      out += amPm(locale(LOCALE_SLONGDATE));
    } else if (c == u'd' && run == 5) {
      out += amPm(locale(LOCALE_SSHORTDATE));
    } else if (c == u't' && run == 5) {
      out += amPm(locale(LOCALE_STIMEFORMAT));
    } else if (c == u'/' || c == u':') {
      const std::u16string sep = locale(c == u'/' ? LOCALE_SDATE : LOCALE_STIME);
      // One separator goes in for each character of the run; d/M becomes d.M where the locale
      // separates dates with a dot. Without a locale value the character itself stays.
      for (std::size_t k = 0; k < run; ++k) out += sep.empty() ? std::u16string(1, c) : sep;
    } else {
      out.append(Picture.substr(i, run));
    }
    i += run;
  }
  return out;
}

std::u16string DescribeNote(std::u16string_view Text, bool StartsWithSymbol, std::u16string_view CustomMark,
                            std::int32_t Page) {
  std::u16string text(Text);
  // A symbol at the start takes precedence over a custom mark: its character goes and no bracketed
  // mark is added.
  if (StartsWithSymbol) {
    if (!text.empty()) text.erase(0, 1);
  } else if (!CustomMark.empty()) {
    text = u"[" + std::u16string(CustomMark) + u"]" + text;
  }
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == 0xA0; };
  while (!text.empty() && blank(text.front())) text.erase(0, 1);
  while (!text.empty() && blank(text.back())) text.pop_back();
  // Cut after trimming, so blanks at the ends don't use up the 24 places. A text of 30 characters
  // ends up as 27 with the dots, and the page note comes on top.
  if (text.size() > 24) text = text.substr(0, 24) + u"...";
  if (Page > 0) text += u" (page " + widen(std::to_string(Page)) + u")";
  return text;
}
