#pragma once
// The reversible steps that change formatting: paragraph and character
// formats, tab settings, list levels and list definitions, document
// properties, and two marker steps. Most are exchanges (Undo swaps the held
// state with the document's and Redo is Undo); TFormatFontOperation has a
// Redo of its own, TFormatTabsOperation replays an inner operation.
#include <cstdint>

#include "core/containers/Memory.h"
#include "document/history/Operation.h"
#include "document/model/Doc.h"
#include "document/model/Formats.h"

class TAutoList;
class TStyleList;

// Asks for pagination from a page (an operation that changed nothing else).
class TNullOperation : public TSubOperation {
 public:
  using TSubOperation::TSubOperation;
  std::int32_t Page = 0;
  void Undo() override;
  std::int64_t MemorySize() const override { return sizeof(*this); }
};

// Ends the overtype mode over several selected ranges (both directions).
class TDeactivate_OvertypeMulSelection_Operation : public TSubOperation {
 public:
  using TSubOperation::TSubOperation;
  void Undo() override;
  std::int64_t MemorySize() const override { return sizeof(*this); }
};

class TChangeDocPropsOperation : public TSubOperation {
 public:
  using TSubOperation::TSubOperation;
  TDocProps Props;
  void Undo() override;
  std::int64_t MemorySize() const override;
};

// Changes: groups of paragraph index, count n, then n pairs (TParFormat field
// number, value), all int32.
class TFormatParsOperation : public TSubOperation {
 public:
  using TSubOperation::TSubOperation;
  TMemory Changes;
  // Appends one group.
  void AddGroup(std::int32_t Par, const std::int32_t* Pairs, std::int32_t PairCount);
  void Undo() override;
  std::int64_t MemorySize() const override { return sizeof(*this) + Changes.Capacity; }
};

class TFormatListLevelOperation : public TSubOperation {
 public:
  using TSubOperation::TSubOperation;
  TAutoList* List = nullptr;
  std::int32_t Level = 0;
  TCharFormat LabelFormat = UnsetCharFormat;
  void Undo() override;
  std::int64_t MemorySize() const override { return sizeof(*this); }
};

class TFormatAutoListOperation : public TSubOperation {
 public:
  TFormatAutoListOperation(TDoc* ADoc, TAutoList* AList, TAutoList* AOther);
  ~TFormatAutoListOperation() override;
  TAutoList* List;
  TAutoList* Other;  // owned
  void Undo() override;
  std::int64_t MemorySize() const override;
};

// Saved: groups of paragraph index and group length in bytes after this
// 8-byte header (int32 each), then entries: character offset (int32), record
// count c (byte), c records of (code byte, value int32).
class TFormatFontOperation : public TSubOperation {
 public:
  using TSubOperation::TSubOperation;
  TMemory Saved;
  std::int32_t StartPar = 0;
  std::int32_t StartOffset = 0;
  std::int32_t EndPar = 0;
  std::int32_t EndOffset = 0;
  TCharFormat Format = UnsetCharFormat;  // the fields to apply; unset = leave
  TCharFormat EndFormat = DefaultCharFormat;
  void Redo() override;
  void Undo() override;
  std::int64_t MemorySize() const override { return sizeof(*this) + Saved.Capacity; }

 private:
  template <typename F>
  void forEachPiece(F f) const;
  void prepare();
  void applyPiece(std::int32_t Par, std::int32_t From, std::int32_t To);
};

// Changes the default tab stop, and the tab table of the fragments through
// an inner operation made on the first application and replayed afterwards.
class TFormatTabsOperation : public TSubOperation {
 public:
  TFormatTabsOperation(TDoc* ADoc, std::int32_t ADefaultTab, std::int32_t ATabTable,
                       const TCompoundFragment& AFragments);
  ~TFormatTabsOperation() override;
  TOperation* Inner = nullptr;  // owned
  std::uint8_t Applied = 0;
  std::int32_t DefaultTab;
  std::int32_t TabTable;
  TCompoundFragment* Fragments;  // owned
  void Undo() override;
  std::int64_t MemorySize() const override;
};

// The parameters of a style-sheet change; owned by the step that receives it.
class TFormatStyleListInfo : public TObject {
 public:
  TFormatStyleListInfo();
  ~TFormatStyleListInfo() override;
  TFormatStyleListInfo(const TFormatStyleListInfo&) = delete;
  TFormatStyleListInfo& operator=(const TFormatStyleListInfo&) = delete;
  TStyleList* NewStyles = nullptr;  // owned: the sheet to install; after an exchange, the other one
  TList* DeletedStyles;             // indices into the old sheet
  TList* RedefinedStyles;           // indices into the old sheet
  std::int32_t StyleIndex = -1;
  std::uint8_t ReapplyCurrent = 0;
  std::uint8_t KeepParFormatting = 0;
  TList* Lists;  // owned with its items
};

// Installs a new style sheet and re-applies the styles of the paragraphs
// that deleted and redefined styles concern, through an inner operation made
// on the first application and replayed afterwards.
class TFormatStyleListOperation : public TSubOperation {
 public:
  TFormatStyleListOperation(TDoc* ADoc, TFormatStyleListInfo* AInfo);
  ~TFormatStyleListOperation() override;
  TOperation* Inner;  // owned, undo name 8
  std::uint8_t Applied = 0;
  TFormatStyleListInfo* Info;  // owned
  void Undo() override;
  void Redo() override;
  std::int64_t MemorySize() const override;

 private:
  void firstApplication();
};
