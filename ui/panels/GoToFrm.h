#pragma once
// The "Go To" window: a tool window on top of the main window that moves the
// caret of the active document to a page, section, paragraph, line,
// bookmark, footnote, endnote or table, by number (absolute, or relative
// with a leading "+" or "-") or by name, and steps to the next or previous
// one. Made on first use, kept while the program runs.
//
// The targets of a kind are counted over the main text and the notes, or
// over the header or footer being edited (CollectGoToTargets).
#include <cstdint>
#include <string>
#include <vector>

#include "document/model/TextPos.h"
#include "ui/framework/forms/FormBases.h"

class TDoc;
class TButton;
class TComboBox;
class TLabel;
class TListBox;
class TRadioButton;
class TUpDownEdit;

// The kinds of target, in the order of the window's list.
enum TGoToKind : std::int32_t {
  gkPage = 0, gkSection, gkParagraph, gkLine, gkBookmark, gkFootnote, gkEndnote, gkTable, GoToKindCount
};
// The row text of a kind ("Page" ... "Table"); the kind of a row text (-1: none).
std::string GoToKindName(std::int32_t Kind);
std::int32_t GoToKindOfName(const std::string& Name);

// The targets of one kind in a document, in order, and the item at or
// before the caret (-1: none). Pages are all the pages (a page without lines
// of the text is stepped over when gone to); paragraphs count only the
// non-empty ones.
struct TGoToTargets {
  std::vector<TTextPos> Items;
  std::int32_t Current = -1;
  std::int32_t Count() const { return static_cast<std::int32_t>(Items.size()); }
};
void CollectGoToTargets(TDoc& Doc, std::int32_t Kind, TGoToTargets& Targets);

// The item an entry asks for (0-based): empty, the one after the current;
// "-n" n before it, "+n" n after it, both kept within the items; "n" the
// n-th. False when the entry holds no whole number.
bool GoToTargetIndex(const std::string& Entry, std::int32_t Current, std::int32_t Count, std::int32_t& Index);

class TGoToForm : public TFormEx {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TGoToForm(TComponent* AOwner);
  void AfterLoad() override;

  TListBox* KindLstBx = nullptr;
  TLabel* EntryLbl = nullptr;
  TUpDownEdit* Entry = nullptr;
  TComboBox* BookmarkCmbBx = nullptr;
  TLabel* SortLbl = nullptr;
  TRadioButton* NameRadBtn = nullptr;
  TRadioButton* LocationRadBtn = nullptr;
  TButton* PrevBtn = nullptr;
  TButton* GoBtn = nullptr;
  TButton* CloseBtn = nullptr;

  // The item at or before the caret (-1: none) and the targets of the kind.
  TGoToTargets Targets;
  // Set while the window refreshes itself: its handlers do nothing meanwhile.
  bool Refreshing = false;

  // The kind of the selected row.
  std::int32_t Kind();
  // Selects the row of a kind (the first row when it is not listed) and refreshes.
  void SelectKind(std::int32_t Kind);
  // Brings the window up to date with the active document and its kind.
  void SetupForm();

  void KindLstBxClick(TObject* Sender);
  void EntryChange(TObject* Sender);
  void SortByRadBtnClick(TObject* Sender);
  void PrevBtnClick(TObject* Sender);
  void GoToBtnClick(TObject* Sender);
  void CloseBtnClick(TObject* Sender);
  void FormActivate(TObject* Sender);
  void FormDeactivate(TObject* Sender);

 private:
  void moveTo(TDoc& Doc, const TTextPos& Pos);
};

// The one window (nil until first shown).
extern TGoToForm* GoToForm;
// Shows the window for the active document (making it on first use).
void ShowGoToWindow();
void FreeGoToForm();
// The update pass: hides the window while the toolbars are customised,
// else brings it up to date.
void UpdateGoToWindow();
// Fills the runners of command 4500 and of the kinds' commands (203600).
void InstallGoToWindowServices();
