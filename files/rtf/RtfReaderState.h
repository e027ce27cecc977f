#pragma once
// The working state of one RTF read, shared by the reader's modules: the
// group parser (RtfReader.cpp) over the tokens of RtfTokenizer.h, the control words
// (RtfReaderWords.cpp), the destinations that carry content
// (RtfDestinations.cpp) and the shared tables (RtfTables.cpp).
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/containers/Memory.h"
#include "document/model/Formats.h"
#include "document/model/Tabs.h"
#include "files/ImportServices.h"
#include "files/LoadDriver.h"
#include "files/rtf/RtfTokenizer.h"
#include "files/rtf/RtfWords.h"

class TAutoList;
class TDoc;
class TDocObject;
class TDocOLEObject;
class TField;
class TPar;
class TSection;
class TStyle;
class TTableRow;
struct TListLevel;
struct TLoadContext;

// One entry of the font table.
struct TDocFontInfo {
  std::int32_t RtfNumber = 0;
  std::int32_t Font = 0;  // in the font manager
  std::string Name;
  std::int32_t Charset = FormatUnset;
};

// What a group saves and its end restores.
struct TRtfGroupState {
  TCharFormat CharFormat;
  TParFormat ParFormat;
  std::int32_t Uc;
  bool Skip;
};

// Reader flags.
constexpr std::uint16_t rfMac = 0x1;             // text bytes are in the Macintosh character set
constexpr std::uint16_t rfStyle = 0x2;           // a style definition is read
constexpr std::uint16_t rfEndnote = 0x4;         // the note being read is an endnote
constexpr std::uint16_t rfHeaderFooter = 0x8;    // inside a header or footer
constexpr std::uint16_t rfSkipText = 0x10;       // deleted text: nothing is stored
constexpr std::uint16_t rfTocResult = 0x20;      // inside the result of a contents field
constexpr std::uint16_t rfInstruction = 0x40;    // a field instruction is read
constexpr std::uint16_t rfListPicture = 0x80;    // pictures are picture bullets
constexpr std::uint16_t rfListOverride = 0x100;  // a list override is read
constexpr std::uint16_t rfOverrideStartAt = 0x200;
constexpr std::uint16_t rfShapeResult = 0x400;   // inside a shape's result ({\shprslt ...})

// A list level as a list-level group describes it; every value may be unset.
struct TRtfLevel {
  std::int32_t StartAt = FormatUnset;
  std::int32_t NumberStyle = FormatUnset;
  std::int32_t Alignment = FormatUnset;
  std::int32_t Follow = FormatUnset;
  std::int32_t NoRestart = FormatUnset;
  std::int32_t Legal = FormatUnset;
  std::u16string Text;
  bool HasText = false;
  TCharFormat CharFormat = UnsetCharFormat;
  TParFormat ParFormat = UnsetParFormat;
  std::int32_t PictureBullet = 0;  // object id
  std::int32_t PendingPicture = FormatUnset;
  // Copies every value that is set onto a list level.
  void ApplyTo(TListLevel& Level) const;
};

// Hexadecimal digits (of picture data).
inline bool isHexDigit(std::uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
inline int hexValue(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

class TRtfReader {
 public:
  explicit TRtfReader(TLoadContext& Context);
  ~TRtfReader();
  TRtfReader(const TRtfReader&) = delete;
  TRtfReader& operator=(const TRtfReader&) = delete;

  // The whole read (ReadRtf without its error handling).
  void Run();

  TLoadContext& c;
  TDoc& doc;

  // The input, as tokens.
  TRtfTokenizer Tokens;

  // ---- the group parser (RtfReader.cpp) ---------------------------------------------------
  // After the opening brace of a group (or, for the top level, at the start).
  void ParseRtfGroup(bool SaveState);
  // The contents of a group up to and including its closing brace; restores
  // the state when Saved.
  void ParseGroupContents(bool Saved);
  // After "{\*": hands the group to the destination readers.
  void ParseStarGroup();
  // After the opening brace of a group inside a table or destination: a "{\*"
  // group or a group that starts with a destination word goes to its reader;
  // any other group is skipped.
  void ParseNestedGroup(const TRtfToken& Start);
  void DispatchRtfDestination(std::int32_t WordId, const TRtfWordToken& Token);
  // The text up to the closing brace of the current group (left unread), or
  // up to and including StopChar.
  void ReadRtfGroupText(std::string* Text, std::u16string* Wide, char StopChar);
  // The text of the rest of the group, its closing brace read too.
  void ReadWholeGroupText(std::string* Text, std::u16string* Wide);
  void SaveRtfState();
  void RestoreRtfState();
  void ReadUnicodeChar(std::int32_t Value);
  void AppendSpecialChar(std::uint8_t Kind);
  // Stores bytes of text: plain bytes as text, tab, 150, 151 and 160 as special
  // characters, other bytes below 32 dropped; converted from the Macintosh set under rfMac.
  void AppendText(const std::uint8_t* Bytes, std::int32_t Count);
  void AppendPlainRun(const std::uint8_t* Bytes, std::int32_t Count);
  // Text in a double-byte code page (Japanese, Chinese, Korean): the model
  // keeps 8-bit text in single-byte code pages only, so each character
  // becomes a 16-bit character; a lead byte waits for its trail byte, which
  // may come in the next run (an escaped brace or backslash).
  static bool IsDoubleByte(std::uint32_t CodePage) {
    return CodePage == 932 || CodePage == 936 || CodePage == 949 || CodePage == 950;
  }
  void AppendDoubleByteText(const std::uint8_t* Bytes, std::int32_t Count);
  void AppendWideChar(char16_t Ch);
  // Words outside the vocabulary that the body still reads: the code page
  // the header names (ansicpg, pc, pca) for fonts without a character set of
  // their own, and the cell end of a nested table (nestcell).
  void ApplyUnknownWord(const TRtfWordToken& Word);
  // The text of a shape's or drawing object's text box ({\shptxt ...},
  // {\dptxbxtext ...}): it continues the paragraph that holds the shape, and
  // its paragraphs take that paragraph's in-table flag; tables inside it are
  // read as paragraphs.
  void ReadTextBox();
  // Text in a code page no character set stands for (437, 850): converted
  // character by character.
  void AppendTranscodedText(const std::uint8_t* Bytes, std::int32_t Count, std::uint32_t CodePage);
  void AppendRecord(std::uint8_t Code, std::int32_t Value);
  // The common tail of every paragraph end.
  void EndParagraph();
  void FlushPendingTabs(TParFormat& Format);
  // Tab stops read so far go to the current paragraph; it is made to hold a
  // format record of its own only when there are some.
  void FlushParagraphTabs();
  // The code page in which the current font's text bytes are read.
  std::uint32_t CurrentCodePage() const {
    return CharFmt.Font == CodePageFont ? CodePageOfLastFont : CodePageOfFontNumber(CharFmt.Font);
  }
  std::uint32_t CodePageOfFontNumber(std::int32_t Font) const;
  // Reads the hexadecimal data of a picture or object group up to its end.
  void ReadHexData(std::vector<std::uint8_t>& Data);
  TPar* CurrentPar() const;
  // True while text is not kept: deleted text, and everything of the list
  // table (read into a scratch paragraph), where no field, note, bookmark or
  // index entry may be made, for its marks would be lost with that paragraph.
  bool KeepsNoText() const;
  // The current paragraph's format, shared with the paragraphs of an equal
  // one; EditCurrentParFormat gives the paragraph a record of its own to
  // change (copy on write), so only what changes the format asks for it.
  const TParFormat& CurrentParFormat() const;
  TParFormat& EditCurrentParFormat() const;

  // ---- control words (RtfReaderWords.cpp) -------------------------------------------------
  // ParFormat is the format the paragraph words change: a style's or a list
  // level's, or nil for the current paragraph's, which a word takes writable
  // only when it changes it.
  void HandleRtfControlWord(const TRtfWordToken& Token, std::int32_t WordId, TCharFormat& CharFormat,
                            TParFormat* ParFormat);
  // Applies a word to the formats the body's words go to (the style's inside a style definition).
  void ApplyWord(const TRtfWordToken& Token, std::int32_t WordId);
  void SetCharField(TCharFormat& Format, int Field, std::int32_t Value, bool Guarded);
  bool IsGuarded(const TCharFormat& Format, int Field, std::int32_t Value) const;
  std::int32_t ColorAt(std::int32_t Index) const;
  std::int32_t FontOfRtfNumber(std::int32_t Number) const;
  void ParagraphEnd(std::int32_t WordId);
  void RowEnd();
  void SectionEnd();
  void NewTableRow();
  TSection* CurrentSection() const;
  bool ForbidsSections() const;
  bool TablesExcluded() const;

  // ---- destinations with content (RtfDestinations.cpp) ------------------------------------
  void ReadField();
  // "chpgn": the page number, as a page field with a placeholder result.
  void AppendPageNumberField();
  void ReadFieldInstruction();
  void ReadBookmarkStart();
  void ReadBookmarkEnd();
  void ReadIndexEntry();
  void ReadPicture();
  void ReadPictureProperties();
  void ReadJpegData();
  void ReadObject();
  void ReadObjectText(bool Name);
  void ReadObjectData();
  void ReadObjectResult();
  void ReadNote();
  void ReadHeaderFooter(std::int32_t Slot);
  void ReadShapeText();
  // A drawing object ({\*\do ...}): the text of its text box.
  void ReadDrawingObject();
  void ReadNoteSeparator(bool Endnote);
  void ReadInfoText(std::int32_t WordId);
  void ReadInfoDate(std::int32_t WordId);
  void ReadOriginalName();
  void ReadOriginalFormat();
  void ReadUnicodePair();
  void ReadUnicodeDestination();
  // Puts a picture or object into the text (or the picture bullets).
  void StorePicture(TDocObject* Object, bool IsObject);

  // ---- the shared tables (RtfTables.cpp) --------------------------------------------------
  void ReadFontTable();
  void ReadColorTable();
  void ReadStyleSheet();
  void ReadStyleEntry();
  void ReadKeyCode();
  void ReadStyleOverrides();
  void ReadListTable();
  void ReadList();
  void ReadListLevel();
  void ReadLevelText(TRtfLevel& Level);
  void ReadListPicture();
  void ReadListOverride();
  void ReadOverrideLevel();
  void ReadParagraphNumbering();
  void ReadNumberingText(bool After);

  // ---- state -------------------------------------------------------------------------------
  TCharFormat CharFmt;
  std::int32_t Uc = 1;
  std::vector<TRtfGroupState> Stack;
  std::uint16_t Flags = 0;
  std::vector<TDocFontInfo> Fonts;
  std::int32_t DefaultFont = 0;  // the default font entry's font
  bool FontsSorted = true;
  std::vector<std::int32_t> Colors;
  TTableRow* Row = nullptr;
  TImportedCellFormat Cell{};
  std::int32_t CellEnds = 0;
  std::int32_t Column = 0;
  std::int32_t* BorderStyle = nullptr;
  std::int32_t* BorderWidth = nullptr;
  std::int32_t* BorderColor = nullptr;
  std::int32_t CharShading = 0;
  std::int32_t CharPattern = AutoColor;
  std::array<std::int32_t, 6> Date{};
  TField* CurField = nullptr;
  TDocObject* CurPicture = nullptr;
  TDocOLEObject* CurObject = nullptr;
  std::vector<std::uint8_t> Hex;
  std::vector<std::uint8_t> Jpeg;
  std::int32_t PicKind = -1;  // set by a JPEG data group
  std::vector<TDocObject*> PictureBullets;
  bool HasPictureBullets = false;
  // List overrides and old-style numbering.
  std::array<TRtfLevel, 9> OverrideLevels;
  std::int32_t OverrideListId = FormatUnset;
  std::int32_t OverrideListNumber = 0;
  std::int32_t OverrideLevel = 0;
  TRtfLevel* LevelTarget = nullptr;  // the list level being read
  TRtfLevel PnLevel;
  std::int32_t PnIncludePrevious = 0;
  std::u16string PnBefore, PnAfter;
  bool HasPnBefore = false, HasPnAfter = false;
  // Styles and lists.
  TStyle* CurStyle = nullptr;
  std::vector<TAutoList*> ListTable;  // owned
  std::int32_t LevelsRead = 0;
  TTabTable PendingTabs;
  std::int32_t TabKind = 0;
  std::int32_t TabLeader = 0;
  TPar* Scratch = nullptr;
  // The paper size and margins the document words (paperw, paperh, margl,
  // margr, margt, margb) gave, in that order; FormatUnset where none did. A
  // section reset (sectd) starts from them, not from a first section's own.
  std::int32_t DocumentPage[6] = {FormatUnset, FormatUnset, FormatUnset, FormatUnset, FormatUnset, FormatUnset};
  std::unordered_set<std::u16string> Bookmarks;
  // List numbers (ls) to the reference ids of the document lists that hold them.
  std::unordered_map<std::int32_t, std::int32_t> ListIds;
  bool ListIdsStale = true;
  std::vector<std::uint8_t> MacText;
  // The large blocks a finished paragraph gives up for the next one (it keeps
  // blocks of its exact size): paragraphs grow without reallocating, and the
  // document holds no unused capacity.
  TMemory SpareContent, SpareText;
  mutable std::int32_t CodePageFont = FormatUnset;
  mutable std::uint32_t CodePageOfLastFont = 1252;
  std::uint32_t HeaderCodePage = 1252;
  // Fonts whose text is in the header's code page when no character set
  // stands for it (pc 437, pca 850): read character by character.
  std::unordered_set<std::int32_t> TranscodedFonts;
  static bool IsTranscodedPage(std::uint32_t CodePage) { return CodePage == 437 || CodePage == 850; }
  std::int32_t LeadByte = -1;
  std::uint32_t LeadCodePage = 0;
  const TPar* LeadPar = nullptr;
};
