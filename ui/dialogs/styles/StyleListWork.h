#pragma once
// The working copy of a document's style list that the style list editor and
// the Control Board's Styles page change before one format-styles step
// installs it: which document style each working style started as, which
// document styles were deleted or changed, and the edits themselves (a new
// style, a modified one, re-parenting, deleting with its questions, merging
// imported styles, the checks of OK). No window here: the dialogs call it.
#include <cstdint>
#include <string>
#include <vector>

class TDoc;
class TFormatStyleListInfo;
class TImportStylesInfo;
class TStyle;
class TStyleList;

class TStyleListWork {
 public:
  // Info's working list (NewStyles) is a copy of the document's: every style
  // starts as the document style of its own index.
  explicit TStyleListWork(TFormatStyleListInfo& AInfo);

  TFormatStyleListInfo& Info;
  // For every working style, its index in the document's list when the work
  // began; -1 for styles made or imported since.
  std::vector<std::int32_t> Initial;
  // The style the dialog shows as chosen (-1 none).
  std::int32_t Highlighted = -1;

  TStyleList& Styles() const;
  // Records the document style a working style started as as changed (once;
  // nothing for styles made meanwhile).
  void RecordChanged(std::int32_t Index);
  // The same for the style and every style derived from it.
  void RecordChangedWithDerived(std::int32_t Index);

  // "Style %d" with the smallest number from 1 that is neither a name nor a
  // display name of a style.
  static std::string NewStyleName(const TStyleList& Styles);
  // Appends a new style based on style 0 that is its own next style; answers
  // its index.
  std::int32_t AddNewStyle();
  // Takes back the style AddNewStyle made (its dialog was cancelled).
  void DropNewStyle(std::int32_t Index);
  // The edited copy of the style at Index becomes that style; it and its
  // derived styles count as changed.
  void StoreModifiedStyle(std::int32_t Index, const TStyle& Edited);

  // Whether Source may be based on Target: not itself, not its current base,
  // not one of its derived styles.
  bool CanReparent(std::int32_t Source, std::int32_t Target) const;
  // Makes Target the base of Source; false when that is not allowed.
  bool Reparent(std::int32_t Source, std::int32_t Target);

  // Deletes the style at Index after its questions (Quiet: none, as if Yes);
  // false when refused or cancelled. Afterwards Highlighted is the deleted
  // style's base and Info's style to apply follows its style.
  bool DeleteStyle(std::int32_t Index, bool Quiet);

  // Merges the styles Import names from Source into the working list (with
  // the replace question); Source's list definitions that the merged styles
  // use are copied into the list's document. False when cancelled.
  bool MergeImport(TImportStylesInfo& Import, TDoc* Source);

  // The checks of OK and Apply. 0: the list may be taken; 1: two styles have
  // one display name, Rename is the one to rename; 2: the user cancelled at
  // a shared hot key.
  std::int32_t Check(std::int32_t& Rename) const;

 private:
  void renumberAfterDelete(const std::vector<std::int32_t>& Deleted);
};
