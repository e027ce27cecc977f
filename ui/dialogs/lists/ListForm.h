#pragma once
// The list dialog: edits one list definition (simple bulleted, simple
// numbered or outline) level by level, with the List Gallery below (load,
// add, edit, delete, reorder, set defaults, restore) and, for a style, the
// style-controlled list formats it can be associated with. The dialog never
// changes a document: its caller turns the result into operations. Gallery
// changes are kept at once.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/model/AutoList.h"
#include "ui/dialogs/lists/ListPreviewDrawing.h"
#include "ui/framework/forms/FormBases.h"

class TButton;
class TCheckBox;
class TComboBox;
class TLabel;
class TLevelTextEdit;
class TListBox;
class TPaintBox;
class TPanel;
class TRadioButton;
class TTabControl;
class TUpDownEdit;

// Options of ShowListDialog.
constexpr std::int32_t ldShowGallery = 1, ldNoListItem = 2, ldKeepKind = 4, ldShowApplyTo = 8;

// The number styles of the style box, in its order.
constexpr std::array<std::int32_t, 10> ListDialogNumberStyles = {255, 0, 1, 2, 3, 4, 5, 6, 7, 22};

// The level-text rules, for the level at index Level (its own token):
// choosing a style (255 takes the own token out; another adds it when
// missing, in front of a trailing separator that stands alone or after
// another separator);
void SetLevelNumberStyle(TListLevel& L, std::int32_t Level, std::int32_t Style);
// a typed text (without the own token a numbered level becomes "(None)").
void SetLevelText(TListLevel& L, std::int32_t Level, const std::u16string& Text);

class TListForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TListForm(TComponent* AOwner);
  void AfterLoad() override;

  TPaintBox* PreviewPntBx = nullptr;
  TTabControl* TabCtrl1 = nullptr;
  TTabControl* TabCtrl2 = nullptr;
  TPanel *LvlPanel = nullptr, *LvlTypePanel = nullptr, *BulLvlPanel = nullptr, *NumLvlPanel = nullptr,
         *NoListPanel = nullptr;
  TListBox* LvlLstBx = nullptr;
  TRadioButton *BulLvlRadBtn = nullptr, *NumLvlRadBtn = nullptr;
  TPaintBox* BulPntBx = nullptr;
  TButton *BulFntBtn = nullptr, *BulPicSizeBtn = nullptr;
  TComboBox *FollowBulCmbBx = nullptr, *FollowNumCmbBx = nullptr, *NumStyleCmbBx = nullptr, *PrevLvlNumCmbBx = nullptr,
            *NumAlignCmbBx = nullptr, *ApplyCmbBx = nullptr;
  TUpDownEdit *IndentBulUpDnEdt = nullptr, *IndentTextUpDnEdt = nullptr, *StartAtUpDnEdt = nullptr,
              *NumAlignUpDnEdt = nullptr, *IndentParTextUpDnEdt = nullptr;
  TLabel *LvlTxtLbl = nullptr, *PrevLvlNumLbl = nullptr, *ApplyLbl = nullptr, *StyleHintLbl = nullptr;
  std::array<TLabel*, 4> NoListLbls{};
  TCheckBox *RestartChkBx = nullptr, *LegalNumChkBx = nullptr;
  TListBox* LstBx = nullptr;
  std::vector<TButton*> GalleryButtons;
  TLevelTextEdit* LevelTextEditor = nullptr;

  TAutoList* AssociatedList = nullptr;
  TDoc* OwnerDoc = nullptr;
  // One of the working lists, nil (no list) or the mixed marker.
  TAutoList* CurrentList = nullptr;
  std::array<std::unique_ptr<TAutoList>, 3> WorkingLists;
  std::int32_t InitialLevel = 0, CurrentLevel = 0;
  std::vector<TAutoList*> StyleControlledLists;
  TGenerateListPreviewOptions PreviewOptions;
  std::int32_t DialogFlags = 0;
  // The bulleted (0) and numbered (1) version of each outline level.
  std::array<std::array<TListLevel, ListLevelCount>, 2> LevelTemplates;
  std::vector<TListPreviewMetrics> PreviewMetrics;
  bool Updating = false, KeepGalleryItems = false;
  // The gallery list's items (nil: the "no list" item).
  std::vector<TAutoList*> GalleryItems;
  // The kind of each upper tab.
  std::vector<std::int32_t> TabKinds;

  void Setup(TAutoList* List, std::int32_t Level, TDoc& Doc, std::int32_t Flags,
             const TGenerateListPreviewOptions* Options, const std::string& Caption);
  bool HasList() const;
  std::int32_t CurrentKind() const;
  // The level record edited (level 0 of a simple list); nil without a list.
  TListLevel* EditedLevel();
  void Refresh();
  void RefillGallery();
  void ControlChange(TObject* Sender);
  // The upper tab of a kind was chosen.
  void SelectKind(std::int32_t Kind);
  // An outline level becomes bulleted or numbered (keeping the other form).
  void SwitchLevelType(bool Bulleted);
  void ChooseNumberStyle(std::int32_t Style);
  // "Insert level number": the token of level Index + 1 at the editor's caret.
  void InsertLevelNumber(std::int32_t Index);
  void LevelTextChanged();
  // Loads a gallery entry (nil: "no list") into the working list of its kind.
  void LoadList(const TAutoList* Entry);

  // The gallery's highlighted item (nil for none or the "no list" item) and whether one is.
  std::int32_t HighlightedItem() const;
  TAutoList* HighlightedList() const;
  bool GalleryCommandEnabled(std::int32_t Command);
  void RunGalleryCommand(std::int32_t Command);
  void UpdateGalleryButtons();
  // The edited style's names for the previews of List.
  void CollectStyleNames(const TAutoList* List, TGenerateListPreviewOptions& Names) const;
  // Checks the boxes of the edited level; the first bad one reports itself.
  bool ValidateLevelBoxes();

  void PaintPreview(TObject* Sender);
  void PaintBullet(TObject* Sender);
  void DrawGalleryItem(std::int32_t Index, RECT Rect, bool Selected);
  void DlgButtonClick(TObject* Sender) override;

  // The result on OK: a new list (the caller's) or the associated list with
  // the edited levels, nil for "no list", the mixed marker when the mixed
  // selection was left as it was; Level the current level of an outline
  // list, else 0.
  TAutoList* TakeResult(std::int32_t& Level);

 protected:
  ~TListForm() override;

 private:
  std::uint8_t unit_ = 0;
  void setIndent(TUpDownEdit* Edit, std::int32_t Twips);
  bool readIndent(TUpDownEdit* Edit, std::int32_t& Twips);
  void loadLevelText();
  void storeTemplates(const TAutoList& Outline);
  void markGalleryChanged();
};

// Runs the dialog. List: the list to edit (nil: none, MixedListMarker());
// on OK List is the result (see TakeResult), Level its level and ApplyTo,
// when given, the "Apply changes to:" item (0 the paragraphs, 1 the whole list).
bool ShowListDialog(TAutoList*& List, std::int32_t& Level, TDoc& Doc, std::int32_t Flags,
                    const TGenerateListPreviewOptions* Options, std::int32_t* ApplyTo, const std::string& Caption);
