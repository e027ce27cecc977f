#pragma once
// The reversible steps that change the structure of a document: page
// settings, paragraph order, sections, notes, page numbering, hyphenation and
// default language, field marks and field properties, section breaks.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/List.h"
#include "core/containers/Memory.h"
#include "document/history/Operation.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Section.h"
#include "document/model/TableRow.h"

class TField;

// Page settings of the sections a range touches; Params holds one
// TPageParams per section. Mode 0-5: one margin or distance only (left,
// right, top, bottom, header, footer); 6: orientation; 7 and others: the
// whole records (7 also spreads mirror margins and facing pages).
class TChangePageParamsOperation : public TSubOperation {
 public:
  using TSubOperation::TSubOperation;
  TMemory Params;
  TFragment Range{};
  std::int32_t Mode = 7;
  void Undo() override;
  std::int64_t MemorySize() const override { return sizeof(*this) + Params.Capacity; }
};

// Sorts a run of paragraphs by their text. The first run sorts (each
// paragraph's collation key taken once, equal texts keeping their order) and
// keeps the resulting order; later runs apply it and its inverse in turn.
// Cell ends stay where they were: a paragraph that lands where a cell ended
// exchanges its final mark with the paragraph that ended the cell.
class TSortParsOperation : public TSubOperation {
 public:
  TSortParsOperation(TDoc* ADoc, std::int32_t AFirst, std::int32_t ALast, std::uint8_t ADescending);
  std::int32_t First;
  std::int32_t Last;
  std::uint8_t Descending;
  // Whether the sort moved any paragraph (known after the first run).
  bool Changed() const { return !Order.empty(); }
  void Undo() override;
  std::int64_t MemorySize() const override {
    return sizeof(*this) + static_cast<std::int64_t>((Order.capacity() + MarkSwaps.capacity()) * sizeof(std::int32_t));
  }

 private:
  std::uint8_t State = 0;  // 0 not run yet, 1 sorted, 2 back in the old order
  // Order[k]: the place in the run (from First) the paragraph now at First + k
  // came from; empty when the run was already in order.
  std::vector<std::int32_t> Order;
  // Places in the run whose paragraphs exchanged their final marks, in pairs,
  // in the order the exchanges were made after the paragraphs moved.
  std::vector<std::int32_t> MarkSwaps;
  void sortOnce();
  void permute(bool Inverse);
  void exchangeMarks(std::int32_t A, std::int32_t B);
};

// Moves Count paragraphs from From to before To (and back).
class TMoveParsOperation : public TSubOperation {
 public:
  using TSubOperation::TSubOperation;
  std::int32_t From = 0;
  std::int32_t Count = 0;
  std::int32_t To = 0;
  std::uint8_t StoryChange = 0;
  std::uint8_t FixFields = 0;
  std::uint8_t FromStory = 0;
  std::uint8_t ToStory = 0;
  void Undo() override;
  std::int64_t MemorySize() const override { return sizeof(*this); }
};

// An embedded object's format parameters (size, scale, shape properties):
// Params holds the other set; each run exchanges them.
class TFormatObjOperation : public TSubOperation {
 public:
  TFormatObjOperation(TDoc* ADoc, TDocObject* AObject, const TDocObjFormatParams& AParams, std::int32_t APar);
  TDocObject* Object;
  std::unique_ptr<TDocObjFormatParams> Params;
  std::int32_t Par;
  void Undo() override;
  std::int64_t MemorySize() const override;
};

// An embedded object's picture: Image holds the other picture; each run
// exchanges them (picture processing).
class TChangeObjImageOperation : public TSubOperation {
 public:
  TChangeObjImageOperation(TDoc* ADoc, TDocObject* AObject, std::unique_ptr<TDocObjectImage> AImage,
                           std::int32_t APar);
  TDocObject* Object;
  std::unique_ptr<TDocObjectImage> Image;
  std::int32_t Par;
  void Undo() override;
  std::int64_t MemorySize() const override;
};

class TChangeDefLangOperation : public TSubOperation {
 public:
  using TSubOperation::TSubOperation;
  std::int32_t Language = 0;
  void Undo() override;
  std::int64_t MemorySize() const override { return sizeof(*this); }
};

class TFormatSectOperation : public TSubOperation {
 public:
  // One record per section of the range: a copy of Format, or of the
  // section's own format when Format's ColumnCount is unset, with the
  // section's values kept where Format leaves them.
  TFormatSectOperation(TDoc* ADoc, const TSectFormat& Format, const TFragment& ARange);
  ~TFormatSectOperation() override;
  TList* Formats;  // of TSectFormat (owned blocks)
  TFragment Range;
  void Undo() override;
  std::int64_t MemorySize() const override;
};

class TExchangeSectFormattingOperation : public TSubOperation {
 public:
  using TSubOperation::TSubOperation;
  TSection* Target = nullptr;
  TSection* Source = nullptr;
  void Undo() override;
  std::int64_t MemorySize() const override { return sizeof(*this); }
};

class TFormatNotesOperation : public TSubOperation {
 public:
  TFormatNotesOperation(TDoc* ADoc, const TCharFormat& AEndnoteRefFormat, const TCharFormat& AFootnoteRefFormat,
                        const TNoteSettings& AEndnoteSettings, const TNoteSettings& AFootnoteSettings,
                        const TFragment& ARange);
  ~TFormatNotesOperation() override;
  std::uint8_t Changed = 0;
  TList* FootnoteSettings;  // of TNoteSettings (owned blocks), one per section
  TList* EndnoteSettings;
  TCharFormat FootnoteRefFormat;
  TCharFormat EndnoteRefFormat;
  TFragment Range;
  void Undo() override;
  std::int64_t MemorySize() const override;
};

class TNoteSeparatorOperation : public TSubOperation {
 public:
  using TSubOperation::TSubOperation;
  std::uint8_t Value = 0;
  void Undo() override;
  std::int64_t MemorySize() const override { return sizeof(*this); }
};

// The target section takes all settings of the source section.
class TAssignSectOperation : public TSubOperation {
 public:
  using TSubOperation::TSubOperation;
  TSectFormat SavedFormat;
  TPageParams SavedPageParams{};
  std::array<TField*, HeaderFooterCount> SavedHeaders{};
  std::int32_t SavedPageNumberFormat = 0;
  std::int32_t SavedPageNumberStart = -1;
  TNoteSettings SavedFootnoteSettings;
  TNoteSettings SavedEndnoteSettings;
  TSection* Target = nullptr;
  TSection* Source = nullptr;
  void Redo() override;
  void Undo() override;
  std::int64_t MemorySize() const override { return sizeof(*this); }
};

class TChangeSectHeadersOperation : public TSubOperation {
 public:
  using TSubOperation::TSubOperation;
  TSection* Section = nullptr;
  std::array<TField*, HeaderFooterCount> Headers{};
  void Undo() override;
  std::int64_t MemorySize() const override { return sizeof(*this); }
};

struct TPageNumberValues {
  std::int32_t Format = 0;
  std::int32_t Start = -1;
};

class TFormatPageNumberOperation : public TSubOperation {
 public:
  TFormatPageNumberOperation(TDoc* ADoc, const TPageNumberValues& Values, const TFragment& ARange);
  ~TFormatPageNumberOperation() override;
  TList* Values;  // of TPageNumberValues (owned blocks), one per section
  TFragment Range;
  void Undo() override;
  std::int64_t MemorySize() const override;
};

class TChangeHyphOptionsOperation : public TSubOperation {
 public:
  using TSubOperation::TSubOperation;
  THyphenationSettings Hyphenation;
  void Undo() override;
  std::int64_t MemorySize() const override { return sizeof(*this); }
};

// Marks bits.
constexpr std::uint8_t fmStartMark = 0x01, fmEndMark = 0x02;

// Inserts or removes the start mark, the end mark or both marks of a field.
class TInsDelFieldOperation : public TSubOperation {
 public:
  TInsDelFieldOperation(TDoc* ADoc, std::uint8_t AInDocument, TField* AField);
  ~TInsDelFieldOperation() override;
  std::uint8_t InDocument;
  TField* Field;
  std::uint8_t Marks = fmStartMark | fmEndMark;
  std::int32_t StartPar = 0;
  std::int32_t StartOffset = 0;
  std::int32_t StartMarksBefore = 0;
  std::int32_t EndPar = 0;
  std::int32_t EndOffset = 0;
  std::int32_t EndMarksBefore = 0;
  void Undo() override;
  std::int64_t MemorySize() const override { return sizeof(*this); }

 private:
  // The stream position of the field's mark (code) among the records at the
  // offset, with the number of field marks before it; NoIndex when absent.
  std::int32_t findMark(std::int32_t par, std::int32_t offset, std::uint8_t code, std::int32_t* marksBefore) const;
  void removeMark(std::int32_t par, std::int32_t offset, std::uint8_t code, std::int32_t& marksBefore);
  void insertMark(std::int32_t par, std::int32_t offset, std::uint8_t code, std::int32_t marksBefore);
};

class TEditFieldOperation : public TSubOperation {
 public:
  using TSubOperation::TSubOperation;
  TField* Field = nullptr;
  std::u16string Instruction;
  void Undo() override;
  std::int64_t MemorySize() const override { return sizeof(*this) + 2 * static_cast<std::int64_t>(Instruction.capacity()); }
};

class TChangeSectBreakOperation : public TSubOperation {
 public:
  using TSubOperation::TSubOperation;
  std::int32_t Par = 0;
  std::uint8_t Kind = 0;
  void Undo() override;
  std::int64_t MemorySize() const override { return sizeof(*this); }
};

class TChangeFieldPropsOperation : public TSubOperation {
 public:
  using TSubOperation::TSubOperation;
  TField* Field = nullptr;
  std::uint8_t FieldType = 0;
  std::u16string Instruction;
  void Undo() override;
  std::int64_t MemorySize() const override { return sizeof(*this) + 2 * static_cast<std::int64_t>(Instruction.capacity()); }
};

// Note texts switched between footnotes and endnotes (the texts themselves
// move by TMoveParsOperation steps of the same operation).
class TConvertNotesOperation : public TSubOperation {
 public:
  TConvertNotesOperation(TDoc* ADoc);
  ~TConvertNotesOperation() override;
  TList* Notes;  // of note-text fields (the list is owned, not the fields)
  void Undo() override;
  std::int64_t MemorySize() const override { return sizeof(*this) + sizeof(TList) + Notes->Capacity * 8; }
};

// Table properties: the values that differ between the rows' definitions and
// the new ones. Diffs, read from its end: row entries of k pairs (value,
// position in the definition), then k and the row's index in Rows.
class TFormatRowsOperation : public TSubOperation {
 public:
  // Rows: the table's rows (the list is copied); NewRows: their new
  // definitions, same order (read here only).
  TFormatRowsOperation(TDoc* ADoc, const TList& ARows, const TList& NewRows, std::int32_t AFirstPar);
  ~TFormatRowsOperation() override;
  TList* Rows;  // of TTableRow (the list is owned, not the rows)
  std::int32_t FirstPar;
  std::int32_t UndoAnchorX = NoPage;
  std::int32_t UndoAnchorY = 0;
  std::int32_t RedoAnchorX = NoPage;
  std::int32_t RedoAnchorY = 0;
  TTextPos AnchorPos;
  TMemory Diffs;
  void Undo() override;
  std::int64_t MemorySize() const override { return sizeof(*this) + sizeof(TList) + Rows->Capacity * 8 + Diffs.Capacity; }
};
