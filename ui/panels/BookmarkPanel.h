#pragma once
// TBookmarkPanel: the Control Board's "Bookmarks" page. The names of the
// active document's bookmarks (by name or by place, as the option says);
// several can be selected; typing finds a name by its first letters, which
// show inverted; a double click goes to the bookmark; the page's commands
// rename, delete and link the selection to the highlighted bookmark; resting
// the mouse on a name previews its place while hover previews are on, and a
// name cut off by the page's width shows whole in a hint.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/framework/controls/ProgramLists.h"

class TDoc;
class TField;
struct THintInfo;

class TBookmarkPanel : public TListBoxEx {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TBookmarkPanel(TComponent* AOwner);

  // The bookmark fields and their names (UTF-16), in list order.
  std::vector<TField*> Bookmarks;
  std::vector<std::u16string> Names;
  // The letters typed so far (empty: no search under way).
  std::u16string TypeAhead;
  // Set at the end of each refresh: going to a bookmark waits for it.
  bool PageRefreshed = false;
  // The Delete key emptied the page: the focus stays on the Control Board.
  bool DeletedByKey = false;
  std::int32_t StoredSelCount = 0;
  // The order the list was last filled in (by name, else by place).
  bool ShownByName = false;
  std::int32_t Rebuilds = 0;

  std::vector<TField*> SelectedBookmarks();
  void GoToBookmark();
  void RenameBookmark();
  void DeleteBookmarks();
  void LinkSelectionToBookmark();
  // The check of the rename prompt: refuses (and says why) an empty name, a
  // reserved one, one starting with a digit, or one another listed bookmark
  // has (case ignored, forbidden characters as "_").
  bool ValidateName(const std::string& Name);
  void ClearTypeAhead();
  void KeyPress(char16_t Char);
  void DrawItem(std::int32_t Index, RECT R, std::uint16_t State);

 protected:
  void Dispatch(TMessage& Message) override;

 private:
  void hover(std::int32_t Y);
  void placeHint(THintInfo& Info);
  TField* highlighted();
};

// The row to highlight after the selected rows are deleted: the first
// unselected row at or after Current, else the last unselected row; -1 when
// every row is selected.
std::int32_t BookmarkRowAfterDeletion(const std::vector<bool>& Selected, std::int32_t Current);

// The page's per-document state: the highlighted bookmark and the first
// visible row (~t: t, moved so that the highlighted bookmark shows).
struct TBookmarkPageState {
  TField* Highlighted = nullptr;
  std::int32_t TopIndex = 0;
};
TBookmarkPageState& BookmarkPageState(const TDoc& Doc);

void RefreshBookmarkPage(TBookmarkPanel& Page);
TBookmarkPanel* BookmarkPage();
// Fills the page's entry of the board's page table, the runners of its
// commands and the name checks' hooks.
void RegisterBookmarkPage();
