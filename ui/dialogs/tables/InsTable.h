#pragma once
// The "Insert Table" dialog, which also serves "Convert Text to Table": the
// number of columns and rows and, when converting, the character that
// separates the cells (guessed from the selected paragraphs). Its "Default
// Properties" button leads to the document that holds the template of new
// tables.
#include <cstdint>
#include <string>

#include "ui/framework/forms/FormBases.h"

class TDoc;
class TEdit;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TRadioButton;
class TSpeedButton;
class TUpDownEdit;
struct TInsertTableChoice;

// The separators between the cells of a row as text: paragraph ends, tab,
// comma, hyphen; any other value is that character.
constexpr std::int32_t SeparatorParagraphs = 2, SeparatorTab = 9, SeparatorComma = 44, SeparatorHyphen = '-';
// Shown when "Other" is chosen with no character in its box.
inline constexpr const char* NoSeparatorMessage = "Please specify character to separate cells.";

// The selected paragraphs a conversion turns into rows (a selection ending
// at the start of a paragraph ends with the one before).
std::int32_t CountSelectedParagraphs(const TDoc& Doc);
// How often Separator stands in the selected part of each selected
// paragraph; a hyphen also counts the non-breaking hyphen, em and en dash.
std::int32_t CountSeparatorInSelection(const TDoc& Doc, std::int32_t Par, std::int32_t Separator);
// The separator a conversion proposes: tab (9), comma (44) or hyphen (45),
// the first that stands equally often, and at least once, in every selected
// paragraph; else paragraph ends (2).
std::int32_t GuessTextSeparator(const TDoc& Doc);
// The columns a conversion proposes for Separator: 1 for paragraph ends, else
// the fewest pieces any selected paragraph gives, at most 63.
std::int32_t ProposeTextColumns(const TDoc& Doc, std::int32_t Separator);
// The character typed into an "Other" separator box as a byte of the
// document's text; 0 when the box is empty or holds no such character.
std::int32_t SeparatorOfText(const std::string& Text);

class TInsTableForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TInsTableForm(TComponent* AOwner);
  void AfterLoad() override;

  TPanel* SeparatePanel = nullptr;
  TPanel* SizePanel = nullptr;
  TRadioButton* ParRadBtn = nullptr;
  TRadioButton* TabRadBtn = nullptr;
  TRadioButton* CommaRadBtn = nullptr;
  TRadioButton* OtherRadBtn = nullptr;
  TEdit* OtherEdt = nullptr;
  TUpDownEdit* ColEdt = nullptr;
  TUpDownEdit* RowEdt = nullptr;
  TSpeedButton* DefBtn = nullptr;
  TPopupMenu* DefPopupMenu = nullptr;
  TMenuItem* EditMenuItem = nullptr;
  TMenuItem* RestoreMenuItem = nullptr;

  TDoc* Doc = nullptr;
  std::int32_t Mode = 0;     // 0 insert, 1 convert
  bool Suppress = false;     // values are being set: change events do nothing
  bool EditDefault = false;  // left through "Edit": the caller opens the table template

  // Shows the choice: the caption, the limits, the panels and, converting,
  // the guessed separator with the sizes it gives.
  void Setup(TDoc& ADoc, const TInsertTableChoice& Choice);
  void LayoutPanels();
  // The separator the dialog shows: 9, 44, the "Other" character, else 2.
  std::int32_t Separator() const;
  void ControlChange(TObject* Sender);
  void DefBtnClick(TObject* Sender);
  void EditMenuItemClick(TObject* Sender);
  void RestoreMenuItemClick(TObject* Sender);
  void DlgButtonClick(TObject* Sender) override;

 private:
  void checkSeparator(std::int32_t Separator);
};

// Runs the dialog on Choice; true on OK (Choice then holds the columns, rows
// and separator) and false on Cancel or "Edit" (Choice.EditDefault set).
bool ShowInsertTableDialog(TDoc& Doc, TInsertTableChoice& Choice);
