#pragma once
// TIndexPanel: the Control Board's "Index" page. One line per index entry
// field of the active document (in document order, or alphabetically with
// the option): the entry text and, after a line break, its details in
// parentheses. Several lines can be selected; typing finds a line by the
// first letters of its text; a double click goes to the entry; the Delete
// key removes the selected entries; resting the mouse on a line previews its
// place while hover previews are on.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/framework/controls/ProgramLists.h"

class TDoc;
class TField;
struct THintInfo;

class TIndexPanel : public TListBoxEx {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TIndexPanel(TComponent* AOwner);

  // The entry fields and the lines shown for them, in list order.
  std::vector<TField*> Entries;
  std::vector<std::u16string> EntryTexts;  // the field instructions as last seen
  std::vector<std::u16string> Lines;
  // The typed search (empty: none under way).
  std::u16string SearchText;
  bool Ready = false;
  bool DeletedByKey = false;
  // The number of selected lines as the last refresh left them.
  std::int32_t StoredSelCount = 0;
  std::int32_t Rebuilds = 0;

  // The fields of the selected lines.
  std::vector<TField*> SelectedEntries();
  void GoToEntry();
  void EditEntry();
  void DeleteEntries();
  // One typed character of the search.
  void TypeAhead(char16_t Char);
  void DrawEntry(std::int32_t Index, RECT R, std::uint16_t State);

 protected:
  void Dispatch(TMessage& Message) override;

 private:
  void hover(std::int32_t Y);
  // The hint of a line cut off by the page's width: the whole line over it.
  void placeHint(THintInfo& Info);
  // The line of Row with blanks for its line breaks when the page cuts it
  // off, else empty; Width its width.
  std::u16string cutOffLine(std::int32_t Row, std::int32_t& Width);
  void clearSearch();
};

// The line of an entry: its text, then "\r(" details ")" when it has any.
std::u16string IndexEntryLine(std::u16string_view Instruction);
// The entry to highlight in Entries after a change when the document names
// none: the last at or before Caret, else the first after it (-1: none).
std::int32_t IndexFallbackEntry(const std::vector<TField*>& Entries, const struct TTextPos& Caret);
// The row whose text starts with Prefix (without regard to case) best: the
// first such row; -1 when none does.
std::int32_t FindBestPrefixRow(const std::vector<std::u16string>& Rows, const std::u16string& Prefix);

// The page's per-document state: the highlighted entry and the first visible
// line (~t: t, moved so that the highlighted entry shows).
struct TIndexPageState {
  TField* Highlighted = nullptr;
  std::int32_t TopIndex = 0;
};
TIndexPageState& IndexPageState(const TDoc& Doc);

void RefreshIndexPage(TIndexPanel& Page);
TIndexPanel* IndexPage();
