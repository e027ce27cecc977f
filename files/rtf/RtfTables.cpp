// The RTF reader's shared tables: fonts, colours, the style sheet with style
// hot keys and private overrides, the list table with list overrides, and
// old-style paragraph numbering.
#include <algorithm>
#include <cstring>
#include <memory>

#include "core/text/FontManager.h"
#include "core/utils/Locale.h"
#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Par.h"
#include "document/model/Styles.h"
#include "files/LoadDriver.h"
#include "files/rtf/RtfReaderState.h"

namespace {


// Entries beyond these are dropped: fonts are registered for the whole run,
// and every list and colour takes memory of its own.
constexpr std::size_t maxFontEntries = 4096;
constexpr std::size_t maxColors = 65536;
constexpr std::int32_t maxStyles = 16384;
constexpr std::size_t maxListTableLists = 16384;
constexpr std::int32_t maxDocLists = 32768;
// A style's name is cut to this many characters; a level text too.
constexpr std::size_t maxNameLength = 255;

// Whether a token is text of spaces only.
bool isBlankText(const TRtfToken& t) {
  if (t.Kind != TRtfTokenKind::Text) return false;
  for (std::int32_t i = 0; i < t.Count; ++i)
    if (t.Bytes[i] != ' ') return false;
  return true;
}

// Trims the end only, so leading spaces stay. Every byte up to 13 counts as blank, which takes in
// tabs, line ends and zero bytes: "Arial; " becomes "Arial".
void trimName(std::string& name) {
  while (!name.empty()) {
    const auto b = static_cast<std::uint8_t>(name.back());
    if (b <= 13 || b == ' ' || b == ';')
      name.pop_back();
    else
      break;
  }
}

}  // namespace

// ---- fonts -------------------------------------------------------------------------------------

void TRtfReader::ReadFontTable() {
  // Entries are gathered here in file order first, because the first one listed sets the default
  // font further down. Fonts itself is sorted by number, which loses that order.
  std::vector<TDocFontInfo> listed;
  auto endEntry = [&](TDocFontInfo& e) {
    trimName(e.Name);
    // An entry whose name is empty after trimming is dropped, and so cannot become the default
    // font.
    if (!e.Name.empty() && listed.size() < maxFontEntries) listed.push_back(e);
    e = TDocFontInfo{};
  };
  // One entry; Braced when it has a group of its own. The tokens start after
  // its opening brace, or at its first token.
  auto readEntry = [&](bool braced) {
    TDocFontInfo e;
    std::int32_t nesting = 0;  // nested groups entered inside the entry
    for (;;) {
      const TRtfToken& next = Tokens.Peek();
      if (next.Kind == TRtfTokenKind::End) break;
      if (next.Kind == TRtfTokenKind::GroupEnd) {
        // Closing braces are counted against the groups entered, so that only the entry's own
        // brace ends it. An entry without braces leaves the brace where it is: it belongs to the
        // table, and the outer loop must see it to stop.
        if (nesting > 0) {
          --nesting;
          Tokens.Next();
          continue;
        }
        if (braced) Tokens.Next();
        break;
      }
      if (next.Kind == TRtfTokenKind::GroupStart) {
        // The opening brace is already taken here, so SkipGroup has just the rest of the group to
        // pass over. Groups past MaxRtfDepth are skipped in the same way and are not counted in
        // nesting.
        if (Tokens.Next().Star || nesting >= MaxRtfDepth) {
          Tokens.SkipGroup();
          continue;
        }
        ++nesting;
        continue;
      }
      if (next.Kind == TRtfTokenKind::Word) {
        const TRtfToken t = Tokens.Next();
        if (t.WordId == rw_f) {
          e.RtfNumber = t.Param();
        } else if (t.WordId == rw_fcharset) {
          const std::int32_t cs = t.Param();
          // Character set 77 is stored as 0; other values are kept as given.
          e.Charset = cs == 77 ? 0 : cs;
        }
        continue;
      }
      if (next.Kind != TRtfTokenKind::Text && nesting == 0) {
        // A control symbol (a hex escape) at the entry's own level: the rest of the name.
        std::string rest;
        // Reading stops at a ";", so an alternative name or other matter after it does not join
        // the font's name.
        ReadRtfGroupText(&rest, nullptr, ';');
        e.Name += rest;
        if (braced) {
          // Up to and over the entry's closing brace.
          for (;;) {
            const TRtfToken t = Tokens.Next();
            if (t.Kind == TRtfTokenKind::End || t.Kind == TRtfTokenKind::GroupEnd) break;
            // A nested group is passed over whole; otherwise its closing brace would be taken for
            // the entry's, and the rest of the entry would be read as new fonts.
            if (t.Kind == TRtfTokenKind::GroupStart) Tokens.SkipGroup();
          }
        }
        break;
      }
      if (braced || nesting > 0) {
        std::string text;
        // No stop character is given, so a ";" comes along with the name and is trimmed off by
        // endEntry. A name that arrives in several pieces is joined.
        ReadRtfGroupText(&text, nullptr, 0);
        e.Name += text;
        continue;
      }
      // An entry without braces: its name runs to a ";", which ends it.
      const TRtfToken t = Tokens.Next();
      const auto* stop = static_cast<const std::uint8_t*>(std::memchr(t.Bytes, ';', static_cast<std::size_t>(t.Count)));
      // For "Arial;Times" the stop is at 5, so five bytes are the name and 11 - 5 - 1 = 5 bytes,
      // "Times", are given back for the next entry. Without a ";" the whole token is taken and the
      // loop goes on to the next one.
      const auto n = stop ? static_cast<std::int32_t>(stop - t.Bytes) : t.Count;
      e.Name.append(reinterpret_cast<const char*>(t.Bytes), static_cast<std::size_t>(n));
      if (stop) {
        Tokens.UnreadText(t, t.Count - n - 1);
        break;
      }
    }
    endEntry(e);
  };

  for (;;) {
    const TRtfToken& next = Tokens.Peek();
    if (next.Kind == TRtfTokenKind::End) break;
    if (next.Kind == TRtfTokenKind::GroupEnd) {
      Tokens.Next();
      break;
    }
    if (next.Kind == TRtfTokenKind::GroupStart) {
      if (Tokens.Next().Star) {
        Tokens.SkipGroup();
        continue;
      }
      readEntry(true);
      continue;
    }
    if (next.Kind == TRtfTokenKind::Text && next.Bytes[0] == ' ') {
      // Spaces between entries.
      const TRtfToken t = Tokens.Next();
      std::int32_t n = 0;
      while (n < t.Count && t.Bytes[n] == ' ') ++n;
      if (n == t.Count) continue;
      Tokens.UnreadText(t, t.Count - n);
    }
    readEntry(false);
  }

  // 4. The fonts named become fonts of the font manager.
  TFontManager* fm = GetFontManager();
  // A font without a character set of its own (none given, or the default
  // set 1) reads its text in the code page the header names, unless it is a
  // symbol font.
  std::int32_t headerCharset = -1;
  // Stays at -1 both for page 1252 and for transcoded pages. The loop below tells the two apart:
  // 1252 leaves it early, and a transcoded page goes to the TranscodedFonts branch.
  if (HeaderCodePage != 1252 && !IsTranscodedPage(HeaderCodePage)) headerCharset = CodePageToCharset(HeaderCodePage);
  for (TDocFontInfo& e : listed) {
    e.Font = fm->FindOrAddFont(e.Name, e.Charset == FormatUnset ? AnyCharset : e.Charset, true);
    // A font that can't be registered falls back on the default one, so its RTF number still leads
    // to a usable font.
    if (e.Font < 0) e.Font = DefaultCharFormat.Font;
    if (HeaderCodePage == 1252 || (e.Charset != FormatUnset && e.Charset != 1)) continue;
    const TRegFont* reg = fm->GetFont(e.Font);
    const TFontFamily* family = reg ? fm->GetFamily(reg->Family) : nullptr;
    if (!reg || reg->Charset == SYMBOL_CHARSET || (family && family->Charset == SYMBOL_CHARSET)) continue;
    if (headerCharset >= 0) {
      // The same name is asked for a second time, now with the header's character set. If that
      // fails, the font found first is kept.
      const std::int32_t font = fm->FindOrAddFont(e.Name, headerCharset, true);
      if (font >= 0) e.Font = font;
    } else if (IsTranscodedPage(HeaderCodePage)) {
      TranscodedFonts.insert(e.Font);
      CodePageFont = FormatUnset;
    }
  }
  if (!listed.empty()) {
    const TDocFontInfo& first = listed.front();
    // DefaultFont keeps the first font as it was listed, while the current character format may
    // get the character set 0 variant of the same face, chosen just below. A symbol font is left
    // alone, as is one that reads in the header's code page.
    DefaultFont = first.Font;
    std::int32_t current = first.Font;
    const TRegFont* reg = fm->GetFont(first.Font);
    const TFontFamily* family = reg ? fm->GetFamily(reg->Family) : nullptr;
    // A first font that reads in the header's code page stays as it is.
    const bool headerFont = HeaderCodePage != 1252 && (first.Charset == FormatUnset || first.Charset == 1);
    if (reg && !headerFont && !(family && family->Charset == SYMBOL_CHARSET)) {
      const std::int32_t plain = fm->GetFontForCharset(reg->FaceId, 0);
      if (plain >= 0) current = plain;
    }
    SetCharField(CharFmt, cfFont, current, false);
    // The new entries go in ahead of the last one, so Fonts must hold its initial entry before
    // this runs. The stable sort then keeps entries with equal numbers in file order.
    Fonts.insert(Fonts.end() - 1, listed.begin(), listed.end());
  }
  // 5. By RTF number; the initial entry (the largest number) stays last.
  std::stable_sort(Fonts.begin(), Fonts.end(),
                   [](const TDocFontInfo& a, const TDocFontInfo& b) { return a.RtfNumber < b.RtfNumber; });
  FontsSorted = true;
}

// ---- colours -----------------------------------------------------------------------------------

void TRtfReader::ReadColorTable() {
  std::int32_t rgb[3] = {0, 0, 0};
  // Tells an empty entry from black. Any control word in the entry sets it, even one that is not a
  // colour component.
  bool any = false;
  for (;;) {
    const TRtfToken t = Tokens.Next();
    if (t.Kind == TRtfTokenKind::End || t.Kind == TRtfTokenKind::GroupEnd) break;
    if (t.Kind == TRtfTokenKind::Text) {
      // One text token can end several entries: ";;" adds two colours.
      for (std::int32_t i = 0; i < t.Count; ++i) {
        if (t.Bytes[i] != ';') continue;
        // Red is the lowest byte: red 255, green 128, blue 0 gives 255 + 256 * 128 = 33023. An
        // entry without words becomes AutoColor, and the position in Colors is what the file's
        // colour numbers count, so empty entries must be added too.
        if (Colors.size() < maxColors) Colors.push_back(any ? rgb[0] + 256 * rgb[1] + 65536 * rgb[2] : AutoColor);
        rgb[0] = rgb[1] = rgb[2] = 0;
        any = false;
      }
      continue;
    }
    if (t.Kind == TRtfTokenKind::GroupStart) {
      Tokens.SkipGroup();
      continue;
    }
    if (t.Kind == TRtfTokenKind::Word) {
      any = true;
      const int slot = t.WordId == rw_red ? 0 : t.WordId == rw_green ? 1 : t.WordId == rw_blue ? 2 : -1;
      // Wraps into 0 to 255 for negative values as well, since % keeps the sign in C++: 300 gives
      // 44 and -1 gives 255.
      if (slot >= 0) rgb[slot] = ((t.Param() % 256) + 256) % 256;
    }
  }
}

// ---- styles -----------------------------------------------------------------------------------

void TRtfReader::ReadStyleSheet() {
  // 1.
  Flags |= rfStyle;
  c.StyleFormatsAreDeltas = false;
  TPar* par = c.CurrentPar;
  // The sizes before the table is read; whatever the entries add to the paragraph beyond them is
  // cut off at the end.
  const std::int32_t contentSize = par->Content.Size, textSize = par->CharText().Size;
  // 2.
  auto owned = std::make_unique<TStyleList>(&doc);
  TStyleList* list = owned.get();
  list->Refs = &doc.Refs;
  GetStyleManager()->AddNormalStyle(*list);
  // Style 0 must exist from here on: an entry named "Normal" is copied into it, and the end of
  // this method makes it the root of the inheritance.
  if (list->Count() == 0) list->Add(new TStyle(list));
  list->GetStyle(0)->FileNumber = 0;
  // The old list goes only once the new one is complete, so a failure while building it leaves the
  // document with its styles. The list pointer stays valid after the release, as the document then
  // owns the same object.
  delete doc.Styles;
  doc.Styles = owned.release();
  // 3.
  for (;;) {
    const TRtfToken t = Tokens.Next();
    if (t.Kind == TRtfTokenKind::End || t.Kind == TRtfTokenKind::GroupEnd) break;
    if (t.Kind != TRtfTokenKind::GroupStart) continue;
    if (list->Count() >= maxStyles)
      Tokens.SkipGroup();
    else
      ReadStyleEntry();
  }
  // 4. Names for unnamed styles, then the numbers of the file become indices.
  std::int32_t next = 1;
  // The counter runs on from one style to the next, and a number is passed over when either a name
  // or a display name already uses it.
  for (std::int32_t i = 0; i < list->Count(); ++i) {
    TStyle* s = list->GetStyle(i);
    if (!s->Name.empty()) continue;
    std::string name;
    do name = "Style " + std::to_string(next++);
    while (list->IndexOfName(name) >= 0 || list->IndexOfDisplayName(name) >= 0);
    s->Name = s->DisplayName = name;
  }
  // References can be turned into indices only now, because an entry may name a style that comes
  // later in the table. Inheritance is resolved last, as it needs BasedOn to hold indices.
  ResolveNextStyles(*list);
  for (std::int32_t i = 0; i < list->Count(); ++i) {
    TStyle* s = list->GetStyle(i);
    // 222 is the mark ReadStyleEntry sets for a style that names no base.
    s->BasedOn = s->BasedOn == 222 ? -1 : StyleIndexByNumber(*list, s->BasedOn);
  }
  list->GetStyle(0)->BasedOn = -1;
  ResolveStyleInheritance(*list);
  // Stray text of the table is dropped.
  if (c.CurrentPar == par) {
    // The smaller size is taken because the paragraph may have become shorter in the meantime; the
    // cut must never lengthen it.
    par->Content.SetSize(std::min(contentSize, par->Content.Size));
    par->EditCharText().SetSize(std::min(textSize, par->CharText().Size));
  }
  Flags &= static_cast<std::uint16_t>(~rfStyle);
}

void TRtfReader::ReadStyleEntry() {
  TStyleList& list = *doc.Styles;
  auto owned = std::make_unique<TStyle>(&list);
  TStyle* style = owned.get();
  style->BasedOn = 222;  // none until the entry names one
  // The readers of the nested groups (hot key, numbering, overrides) find the style through this
  // pointer.
  CurStyle = style;
  // A word that fails leaves no style pointed at.
  struct TClear {
    TStyle*& s;
    ~TClear() { s = nullptr; }
  } clear{CurStyle};
  bool isChar = false, isSection = false, hasNumber = false, drop = false;
  std::int32_t number = 0;
  for (;;) {
    const TRtfToken& next = Tokens.Peek();
    if (next.Kind == TRtfTokenKind::End) break;
    if (next.Kind == TRtfTokenKind::GroupEnd) {
      Tokens.Next();
      break;
    }
    if (next.Kind == TRtfTokenKind::Text && next.Bytes[0] == ' ') {
      const TRtfToken t = Tokens.Next();
      std::int32_t n = 0;
      while (n < t.Count && t.Bytes[n] == ' ') ++n;
      if (n == t.Count) continue;
      // The name starts after the spaces.
      Tokens.UnreadText(t, t.Count - n);
    } else if (next.Kind == TRtfTokenKind::Word) {
      const TRtfToken t = Tokens.Next();
      switch (t.WordId) {
        case rw_cs:
          isChar = true;
          style->FileNumber = t.Param();
          break;
        case rw_ds: isSection = true; break;
        case rw_sbasedon: style->BasedOn = t.Param(); break;
        case rw_snext: style->NextStyle = t.Param(); break;
        case rw_s:
          number = t.Param();
          // Until the style is added this holds the number from the file, not an index in the
          // list.
          style->ParFormat.StyleIndex = number;
          hasNumber = true;
          break;
        case -1: break;
        default: HandleRtfControlWord(t.Word, t.WordId, style->CharFormat, &style->ParFormat); break;
      }
      continue;
    } else if (next.Kind == TRtfTokenKind::GroupStart && next.Star) {
      Tokens.Next();
      while (Tokens.Peek().Is(TRtfTokenKind::Text) && isBlankText(Tokens.Peek())) Tokens.Next();
      // The first word after the star decides which reader takes the group. Each of them reads up
      // to and over the closing brace, so this loop goes on behind the group.
      const TRtfToken& first = Tokens.Peek();
      if (first.IsWord(rw_keycode)) {
        Tokens.Next();
        ReadKeyCode();
      } else if (first.IsWord(rw_pn)) {
        Tokens.Next();
        ReadParagraphNumbering();
      } else if (first.IsWord(rw_stloverrides)) {
        Tokens.Next();
        ReadStyleOverrides();
      } else {
        Tokens.SkipGroup();
      }
      continue;
    }
    // 5. The name runs to the entry's closing brace.
    std::string name;
    ReadWholeGroupText(&name, nullptr);
    while (!name.empty() && name.back() == ';') name.pop_back();
    if (name.size() > maxNameLength) name.resize(maxNameLength);
    style->Name = style->DisplayName = name;
    if (!isChar) {
      if (name == "Normal") {
        TStyle* normal = list.GetStyle(0);
        // The file's "Normal" overwrites style 0 instead of becoming a second style. Tab stops
        // still pending are flushed into that style here, since the dropped entry does not reach
        // the flush below.
        normal->CharFormat = style->CharFormat;
        normal->ParFormat = style->ParFormat;
        normal->ParFormat.StyleIndex = 0;
        normal->BasedOn = 222;
        FlushPendingTabs(normal->ParFormat);
        drop = true;
      } else if (!hasNumber || list.IndexOfName(name) >= 0) {
        // A paragraph style without a number can't be referred to, and of several with the same
        // name the first one wins.
        drop = true;
      }
    }
    break;
  }
  CurStyle = nullptr;
  // 6.
  if (isChar) {
    // Without a FileStyles list the character style stays with the unique_ptr and is freed on
    // return, as dropped entries and section styles are.
    if (c.FileStyles) c.FileStyles->Add(owned.release());
  } else if (!isSection && !drop && hasNumber) {
    style->FileNumber = number;
    FlushPendingTabs(style->ParFormat);
    list.Add(owned.release());
  }
  // Done for dropped entries too, or their tab stops would turn up in the next style.
  PendingTabs.Stops.Clear();
}

void TRtfReader::ReadKeyCode() {
  std::int32_t modifiers = 0, key = 0;
  for (;;) {
    const TRtfToken t = Tokens.Next();
    if (t.Kind == TRtfTokenKind::End || t.Kind == TRtfTokenKind::GroupEnd) break;
    switch (t.Kind) {
      case TRtfTokenKind::Word:
        if (t.WordId == rw_shift) modifiers |= 1;
        else if (t.WordId == rw_ctrl) modifiers |= 4;
        else if (t.WordId == rw_alt) modifiers |= 2;
        else if (t.WordId == rw_fn) key = std::clamp(t.Param(), 0, 144) + 111;
        break;
      case TRtfTokenKind::GroupStart: Tokens.SkipGroup(); break;
      case TRtfTokenKind::Text:
      case TRtfTokenKind::HexBytes:
        // The last byte wins, so a space between the control words and the key character does no
        // harm.
        if (t.Count > 0) key = t.Bytes[t.Count - 1];
        break;
      default: break;
    }
  }
  // Modifiers are in the low byte and the key in the next: Ctrl+Shift+A is 5 | 65 << 8 = 16645.
  // Modifiers without a key give 0, no hot key.
  if (CurStyle) CurStyle->HotKey = key ? modifiers | (key & 0xFF) << 8 : 0;
}

void TRtfReader::ReadStyleOverrides() {
  c.StyleFormatsAreDeltas = true;
  if (CurStyle) {
    // Formatting read earlier in the entry is thrown away, so that afterwards just the fields
    // named in this group are set and the others count as unset. The style's file number sits in
    // the same record and has to be carried over.
    const std::int32_t index = CurStyle->ParFormat.StyleIndex;
    CurStyle->ParFormat = UnsetParFormat;
    CurStyle->ParFormat.StyleIndex = index;
    CurStyle->CharFormat = UnsetCharFormat;
  }
  for (;;) {
    const TRtfToken t = Tokens.Next();
    if (t.Kind == TRtfTokenKind::End || t.Kind == TRtfTokenKind::GroupEnd) break;
    if (t.Kind == TRtfTokenKind::GroupStart)
      Tokens.SkipGroup();
    else if (t.Kind == TRtfTokenKind::Word && t.WordId >= 0 && CurStyle)
      HandleRtfControlWord(t.Word, t.WordId, CurStyle->CharFormat, &CurStyle->ParFormat);
  }
}

// ---- lists ----------------------------------------------------------------------------------------

void TRtfReader::ReadListTable() {
  if (!Scratch) Scratch = AllocPar(nullptr, nullptr);
  // The scratch paragraph is used again for each list table, so what an earlier one left in it is
  // emptied first.
  Scratch->Content.SetSize(0);
  Scratch->EditCharText().SetSize(0);
  c.CurrentPar = Scratch;
  // Nothing of a list table reaches the text: notes, fields, bookmarks and
  // index entries there are skipped as deleted text is (they would be made
  // with their marks in the scratch paragraph, and lost).
  const std::uint16_t skipping = Flags & rfSkipText;
  Flags |= rfSkipText;
  ParseGroupContents(false);
  // Only the skip flag goes back to its earlier state; changes the contents made to other flags
  // remain.
  Flags = static_cast<std::uint16_t>((Flags & ~rfSkipText) | skipping);
  // Reading goes on in the document's last paragraph; the scratch paragraph must not stay current,
  // or the text that follows would land in it.
  c.CurrentPar = doc.GetPar(doc.Pars->Count - 1);
  c.ListsFromTable = true;
}

void TRtfReader::ReadList() {
  if (ListTable.size() >= maxListTableLists) {
    Tokens.SkipGroup();
    return;
  }
  // The list is added before its contents are parsed, because ReadListLevel writes each level to
  // the last list of the table.
  ListTable.push_back(new TAutoList());
  LevelsRead = 0;
  ParseGroupContents(false);
}

void TRtfReader::ReadListLevel() {
  TRtfLevel fresh;
  TRtfLevel* level = &fresh;
  std::int32_t index = -1;
  if (Flags & rfListOverride) {
    // Inside an override the level is written straight into OverrideLevels, and ReadListOverride
    // applies it once the source list is known. In a list it is gathered in the local record and
    // applied at the end of this method.
    level = &OverrideLevels[static_cast<std::size_t>(OverrideLevel)];
  } else {
    // Levels past the ninth all go to index 8, each over the one before.
    index = std::min(LevelsRead, 8);
    ++LevelsRead;
  }
  TRtfLevel* outer = LevelTarget;
  LevelTarget = level;
  // Tab words of a level stay in the level.
  std::vector<std::intptr_t> tabs;
  // Tab stops pending outside the level are set aside here and put back after the loop, together
  // with the tab kind and leader.
  for (std::int32_t i = 0; i < PendingTabs.Count(); ++i) tabs.push_back(PendingTabs.GetStop(i));
  const std::int32_t tabKind = TabKind, tabLeader = TabLeader;
  for (;;) {
    const TRtfToken t = Tokens.Next();
    if (t.Kind == TRtfTokenKind::End || t.Kind == TRtfTokenKind::GroupEnd) break;
    if (t.Kind == TRtfTokenKind::GroupStart) {
      ParseNestedGroup(t);
      continue;
    }
    if (t.Kind != TRtfTokenKind::Word) continue;
    switch (t.WordId) {
      case rw_levelstartat: level->StartAt = t.Param(); break;
      case rw_levelnfc: level->NumberStyle = t.Param(); break;
      case rw_leveljc: level->Alignment = std::clamp(t.Param(), 0, 2); break;
      case rw_levelfollow: level->Follow = std::clamp(t.Param(), 0, 2); break;
      case rw_levelnorestart: level->NoRestart = t.Toggle(); break;
      case rw_levellegal: level->Legal = t.Toggle(); break;
      case rw_levelpicture: {
        const std::int32_t n = t.Param();
        // The level can come before the pictures; its picture number is then kept in
        // PendingPicture. Once pictures are there, a number outside their range is ignored.
        if (!HasPictureBullets)
          level->PendingPicture = n;
        else if (n >= 0 && static_cast<std::size_t>(n) < PictureBullets.size())
          level->PictureBullet = doc.Refs.IdOf(PictureBullets[static_cast<std::size_t>(n)]);
        break;
      }
      case -1: break;
      default:
        if (IsRtfListLevelWord(t.WordId)) HandleRtfControlWord(t.Word, t.WordId, level->CharFormat, &level->ParFormat);
        break;
    }
  }
  PendingTabs.Stops.Clear();
  for (std::intptr_t t : tabs) PendingTabs.Stops.AddInt(t);
  TabKind = tabKind;
  TabLeader = tabLeader;
  LevelTarget = outer;
  if (index >= 0 && !ListTable.empty()) level->ApplyTo(ListTable.back()->LevelDefs[static_cast<std::size_t>(index)]);
}

void TRtfReader::ReadLevelText(TRtfLevel& Level) {
  std::u16string text;
  ReadWholeGroupText(nullptr, &text);
  if (!text.empty() && text.back() == u';') text.pop_back();
  // In RTF the first character of a level text is its length, not text. The closing ";" is cut
  // before it: the four characters 2, 0, ".", ";" become 0 and ".", where 0 stands for the number
  // of the first level.
  if (!text.empty()) text.erase(0, 1);
  if (text.size() > maxNameLength) text.resize(maxNameLength);
  Level.Text = text;
  Level.HasText = true;
}

void TRtfReader::ReadListPicture() {
  const std::uint16_t before = Flags;
  // The pictures are kept, as bullets (the rest of the list table is skipped).
  Flags |= rfListPicture;
  // ReadListTable has set the skip flag, under which the pictures would be lost. Both flags get
  // their earlier state back at the end.
  Flags &= static_cast<std::uint16_t>(~rfSkipText);
  HasPictureBullets = true;
  ParseGroupContents(false);
  Flags = static_cast<std::uint16_t>((Flags & ~(rfListPicture | rfSkipText)) | (before & (rfListPicture | rfSkipText)));
}

void TRtfReader::ReadListOverride() {
  // 1.
  for (TRtfLevel& l : OverrideLevels) l = TRtfLevel{};
  OverrideListId = FormatUnset;
  OverrideListNumber = 1;
  OverrideLevel = 0;
  Flags |= rfListOverride;
  Flags &= static_cast<std::uint16_t>(~rfOverrideStartAt);
  // 2.
  ParseGroupContents(false);
  // 3.
  Flags &= static_cast<std::uint16_t>(~rfListOverride);
  ListIdsStale = true;
  // Read only after the contents, which can set the flag; it was cleared above so that an earlier
  // override can't leave it on.
  const bool ownList = (Flags & rfOverrideStartAt) != 0;
  const TAutoList* source = nullptr;
  // Runs from the last list down to index 1, so the entry at index 0 is never matched, and of
  // lists with the same id the latest one counts.
  for (std::size_t i = ListTable.size(); i-- > 1;)
    if (ListTable[i]->ListId == OverrideListId) {
      source = ListTable[i];
      break;
    }
  if (!source) return;
  // An override without a start value of its own shares a list that is already in the document. A
  // new list is made only if there is none to join, or if the override starts its own count.
  if (!ownList && AddParagraphToList(doc, OverrideListId, OverrideListNumber)) return;
  if (doc.Lists->Count >= maxDocLists) return;
  auto* list = new TAutoList();
  // The levels of the source come first and the override's are applied on top, so the order
  // matters. For a single-level list only level 0 is overridden.
  list->AssignLevels(*source);
  list->ListId = source->ListId;
  list->Overrides->AddInt(OverrideListNumber);
  const int levels = source->SingleLevel ? 1 : ListLevelCount;
  for (int i = 0; i < levels; ++i) OverrideLevels[static_cast<std::size_t>(i)].ApplyTo(list->LevelDefs[static_cast<std::size_t>(i)]);
  doc.Lists->Add(list);
  doc.Refs.Add(list);
}

void TRtfReader::ReadOverrideLevel() {
  ParseGroupContents(false);
  // Moves on after the contents are read, so the level inside was stored under the old index. It
  // stops at 8, the last place a further level can go.
  OverrideLevel = std::min(OverrideLevel + 1, 8);
}

// ---- old-style paragraph numbering -------------------------------------------------------------

void TRtfReader::ReadParagraphNumbering() {
  PnLevel = TRtfLevel{};
  PnIncludePrevious = 0;
  PnBefore.clear();
  PnAfter.clear();
  HasPnBefore = HasPnAfter = false;
  // The format the numbering goes to, taken anew at each use: a group inside
  // may end the paragraph, and a paragraph's record is its own only until then.
  auto target = [&]() -> TParFormat& {
    return (Flags & rfStyle) && CurStyle ? CurStyle->ParFormat : EditCurrentParFormat();
  };
  auto current = [&]() -> const TParFormat& {
    return (Flags & rfStyle) && CurStyle ? CurStyle->ParFormat : CurrentParFormat();
  };
  for (;;) {
    const TRtfToken t = Tokens.Next();
    if (t.Kind == TRtfTokenKind::End || t.Kind == TRtfTokenKind::GroupEnd) break;
    if (t.Kind == TRtfTokenKind::GroupStart) {
      ParseNestedGroup(t);
      continue;
    }
    if (t.Kind != TRtfTokenKind::Word) continue;
    switch (t.WordId) {
      case rw_pnf: PnLevel.CharFormat.Font = FontOfRtfNumber(t.Param()); break;
      // The file counts levels from 1: 3 is stored as 2, while 0 gives 0 and 12 gives 8.
      case rw_pnlvl: target().ListLevel = std::clamp(t.Param(), 1, 9) - 1; break;
      case rw_pnlvlblt:
        PnLevel.NumberStyle = nsFirstBullet;
        target().ListLevel = 0;
        break;
      case rw_pnprev: PnIncludePrevious = t.Toggle(); break;
      case rw_pnstart: PnLevel.StartAt = t.Param(); break;
      default: break;
    }
  }
  // Without a text before or after the number no list is made, though a list level set above stays
  // in the format.
  if (!HasPnBefore && !HasPnAfter) return;
  if (doc.Lists->Count >= maxDocLists) return;
  PnLevel.ParFormat.FirstIndent = CurrentParFormat().FirstIndent;
  PnLevel.ParFormat.LeftIndent = CurrentParFormat().LeftIndent;
  PnLevel.Text = PnBefore + PnAfter;
  PnLevel.HasText = true;
  auto* list = new TAutoList();
  list->SingleLevel = 1;
  const std::int32_t listLevel = current().ListLevel;
  // The format may hold no valid level, for instance when none was ever set; the first level is
  // used then.
  const std::int32_t level = listLevel >= 0 && listLevel < ListLevelCount ? listLevel : 0;
  TListLevel& def = list->LevelDefs[static_cast<std::size_t>(level)];
  PnLevel.ApplyTo(def);
  def.LevelText = PnLevel.Text;
  def.Prefix = PnBefore;
  def.Suffix = PnAfter;
  def.IncludePrevious = static_cast<std::uint8_t>(PnIncludePrevious != 0);
  doc.Lists->Add(list);
  // The target is fetched again here, after the nested groups have been read, and gets the id
  // under which the new list is registered.
  target().List = doc.Refs.Add(list);
  ListIdsStale = true;
}

void TRtfReader::ReadNumberingText(bool After) {
  std::u16string text;
  ReadWholeGroupText(nullptr, &text);
  if (After) {
    PnAfter = text;
    // Set for an empty text too, so a group that is present but empty still makes
    // ReadParagraphNumbering create the list.
    HasPnAfter = true;
  } else {
    PnBefore = text;
    HasPnBefore = true;
  }
}
