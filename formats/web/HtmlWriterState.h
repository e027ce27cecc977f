#pragma once
// One web-page write: the body defaults, the walk of a paragraph with its
// pending run, open link and code page, and the table writer that calls back
// into the paragraph writer for the cells.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "document/model/Formats.h"
#include "formats/web/SymbolGlyphs.h"

class TDoc;
class TField;
class TPar;
class TContentCursor;
struct TSaveContext;

class THtmlWriter {
 public:
  explicit THtmlWriter(TSaveContext& Context);
  void Write();

  // Paragraphs From .. To-1 (tables inside are written whole); returns the
  // paragraph after the last written.
  std::int32_t WriteParagraphs(std::int32_t From, std::int32_t To);
  // The table around paragraph Par; returns the paragraph after it.
  std::int32_t WriteTable(std::int32_t Par);

  void Out(const std::string& Text);

 private:
  TSaveContext& Ctx;
  TDoc& Doc;
  TParFormat BodyPar{};
  TCharFormat BodyChar{};
  std::string BodyCss;
  std::unordered_map<const TField*, std::int32_t> NoteIds;

  // Per paragraph.
  std::int32_t ParIndex = 0;
  std::int32_t Story = 0;
  TCharFormat Cur{};
  std::uint32_t CodePage = 0;
  std::string Pending;
  TField* OpenLink = nullptr;
  TField* SymbolField = nullptr;
  TField* NoteBody = nullptr;  // the note whose text begins in the paragraph
  bool NoteMarkDone = false;
  bool InToc = false;
  bool InTable = false;
  // Symbol-font characters written as pictures during this page.
  TSymbolGlyphCache Glyphs;
  std::int32_t GlyphCounter = 0;

  void ComputeBodyDefaults();
  void WriteHead();
  void WriteBody();
  void WriteParagraph(std::int32_t Index);
  void WriteFieldMark(const TContentCursor& Mark);
  // The walk of a content stream: the paragraph's own (LabelScale 0) or its
  // list label's, whose picture bullet is drawn at LabelScale percent.
  void WriteContent(TPar& Source, std::int32_t LabelScale);
  void WriteObject(std::int32_t Id, std::int32_t LabelScale);
  void FlushRun();
  // A symbol-font character as its picture; false when the page has no
  // place for picture files (the caller writes the character as text).
  bool WriteSymbolPicture(std::uint32_t Code);
  // How many fill characters make the laid-out width of the tab at Offset.
  std::int32_t TabFillCount(TPar& Par, std::int32_t Offset, char Fill);
  void ApplyFollowingFormats(const TContentCursor& Mark);
  void ApplyFormatRecord(std::uint8_t Code, std::int32_t Value);
  std::int32_t ResolveAutoColor(std::int32_t Color) const;
  TParFormat EffectiveParFormat(std::int32_t Index) const;
  std::string NoteMark(const TField& Reference) const;
  std::int32_t NoteId(const TField* Field) const;
  std::string ResolveLinkTarget(const std::string& Target) const;
  std::string DocFolder() const;
};
