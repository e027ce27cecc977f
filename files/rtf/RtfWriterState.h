#pragma once
// The state of one RTF write, shared by the output primitives
// (RtfWriterOutput.cpp), the header (RtfWriter.cpp) and the body
// (RtfWriterBody.cpp). Not for use outside the writer.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/model/Formats.h"
#include "document/model/Section.h"
#include "document/model/TextPos.h"
#include "files/SaveDriver.h"

class TDoc;
class TPar;
class TField;
class TSection;
class TDocObject;
class TTableRow;

class TRtfWriter {
 public:
  explicit TRtfWriter(TSaveContext& Context);
  TRtfWriter(const TRtfWriter&) = delete;
  TRtfWriter& operator=(const TRtfWriter&) = delete;

  // The whole output (RtfWriter.cpp).
  void Write();

  // ---- Output primitives (RtfWriterOutput.cpp).
  void Put(const char* Data, std::size_t Count) {
    out.append(Data, Count);
    if (out.size() >= flushSize) Flush();
  }
  void Put(std::string_view Text) { Put(Text.data(), Text.size()); }
  void PutChar(char C) {
    out.push_back(C);
    if (out.size() >= flushSize) Flush();
  }
  // Hands the staged bytes to the save driver.
  void Flush();
  void OpenGroup();
  void CloseGroup();
  // "{\*" and the word.
  void OpenStarGroup(std::int32_t Word);
  void WriteControlWord(std::int32_t Word);
  void WriteControlWordParam(std::int32_t Word, std::int32_t Value);
  void WriteToggleWord(std::int32_t Word, std::int32_t Value);
  // A control word given as its text (words outside the shared table).
  void WriteLiteralWord(std::string_view Text);
  void WriteRtfText(std::string_view Text);
  void WriteRtfText(std::u16string_view Text);
  void WriteInfoText(std::int32_t Word, std::u16string_view Text);
  void WriteInfoText(std::int32_t Word, std::string_view Text);
  void WriteStarGroup(std::int32_t Word, std::string_view Text) { writeStarGroup(Word, Text); }
  void WriteStarGroup(std::int32_t Word, std::u16string_view Text) { writeStarGroup(Word, Text); }
  void WriteCharFormatField(std::int32_t Field, std::int32_t Value);
  // True when anything was written.
  bool WriteParFormat(const TParFormat& New, const TParFormat& Old);
  void WriteParFormatDiff(const TParFormat& New, const TParFormat& Old, bool SkipStyleIndex = false);
  // Every field of Format that differs from CurChar, written and taken over.
  void WriteCharFormatChanges(const TCharFormat& Format, int FirstField = 0);
  void SaveWriterFormats();
  void ReapplyWriterFormats();
  // Data as lower-case hexadecimal pairs.
  void WriteHex(const std::uint8_t* Data, std::size_t Count);
  // A carriage return and line feed (interchange mode only).
  void WriteLineBreak();
  void WriteParagraphEnd();
  std::int32_t ColorIndex(std::int32_t Color) const;
  // The list number (1, 2, ...) of a list id, 0 when the list is not written.
  std::int32_t ListNumber(std::int32_t ListId) const;

  // ---- Header (RtfWriter.cpp).
  void WriteFontTable();
  void WriteColorTable();
  void WriteStyleSheet();
  void WriteListTables();
  void WriteListLevel(const struct TListLevel& Level, const std::vector<std::int32_t>& Pictures);
  void WriteInfo();
  void WriteDateGroup(std::int32_t Word, double Date);
  void WriteDocSettings();

  // ---- Body (RtfWriterBody.cpp).
  void WriteBody();
  // "pard", "plain" and the document's default font and size; a reader then
  // has the default paragraph format and the document's character format.
  void WritePlainStart();
  void WriteParagraph(std::int32_t Index, std::int32_t Start, std::int32_t End);
  void WriteParContent(TPar* Par, std::int32_t Index, std::int32_t Start, std::int32_t End, bool Label);
  void WriteListLabel(TPar* Par);
  void WriteSectionProps(TSection* Section);
  void WriteHeaderFooter(TSection* Section, TField* Field, std::int32_t Word);
  void WriteRowDefinition(std::int32_t Index);
  void WriteFieldStart(TField* Field, const TCharFormat& StartFormat, const TCharFormat& ResultFormat,
                       std::int32_t Par);
  void WriteFieldEnd(TField* Field, std::int32_t Par);
  void CloseOpenFieldsFrom(std::size_t Index, std::int32_t Par);
  void CloseField(TField* Field, std::int32_t StartPar, std::int32_t Par);
  void WriteFootnote();
  void WritePicture(TDocObject* Object);
  void WriteObject(TDocObject* Object);
  void WriteBreakKind(const TSection* Section);
  void WriteSpecialChar(std::int32_t Kind, std::int32_t Index);
  bool SectionEndsInRange(const TSection* Section) const;
  // The field's end mark lies at or after the range's end.
  bool EndsAfterRange(const TField* Field) const;
  // Where the text of a note or a header or footer lies: from its start mark
  // to its end mark, found in the stories once (false when it has none).
  bool StoryRange(const TField* Field, TFragment& Range);
  bool IsEmptyStory(const TField* Field);

  TSaveContext& Ctx;
  TDoc& Doc;
  TFragment Range;
  // What a reader of the output has.
  TCharFormat CurChar;
  TParFormat CurPar;
  std::vector<TCharFormat> SavedChars;
  std::vector<TParFormat> SavedPars;
  bool SpacePending = false;
  bool InStyleSheet = false;
  bool InListTable = false;
  bool TextSuppressed = false;
  bool InListLabel = false;
  bool NativePictures = false;
  bool RawText = false;
  bool WriteTables = true;
  TField* PendingNote = nullptr;
  // While a list label is written: what stands for a picture bullet.
  std::u16string LabelBulletText;
  std::vector<TField*> OpenFields;
  std::vector<std::int32_t> OpenFieldPars;  // the paragraph where each began
  std::unordered_map<const TField*, TFragment> storyRanges;
  bool storyRangesFound = false;
  // The local format group: open, and the format before it.
  bool LocalGroupOpen = false;
  TCharFormat BeforeLocalGroup;
  // The first section written and its page parameters.
  const TSection* FirstSection = nullptr;
  // The header and footer of each kind that a reader of the output holds
  // after the sections written so far: a later section that names the same
  // one takes it over from the section before and writes nothing.
  std::array<const TField*, HeaderFooterCount> HeldHeadersFooters{};
  // The number of styles (the three character styles follow them).
  std::int32_t StyleCount = 0;

 private:
  void putWord(std::int32_t Word);
  void putNumber(std::int32_t Value);
  void writeText8(const std::uint8_t* Data, std::int32_t Count);
  template <class TText>
  void writeStarGroup(std::int32_t Word, TText Text) {
    if (Text.empty()) return;
    OpenStarGroup(Word);
    PutChar(' ');
    SpacePending = false;
    WriteRtfText(Text);
    CloseGroup();
  }
  std::string out;
  std::size_t flushSize = 1 << 16;
  std::unordered_map<std::int32_t, std::int32_t> colorIndexes;
  std::unordered_map<std::int32_t, std::int32_t> listNumbers;
};
