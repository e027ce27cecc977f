#pragma once
// The Field dialog: the kinds of field the program computes, with their
// case, number format, date or time picture, referenced style, bookmark or
// note; it inserts one field or edits the selected fields of one kind, each
// keeping what the dialog leaves unchosen (its own style, bookmark or note).
#include <cstdint>
#include <string>
#include <vector>

#include "ui/dialogs/fields/FieldArguments.h"
#include "ui/framework/forms/FormBases.h"

class TCheckBox;
class TComboBox;
class TDoc;
class TField;
class TLabel;
class TLangDateTimeFormatInfo;
class TListBox;
class TPanel;
class TRadioButton;

class TFieldForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TFieldForm(TComponent* AOwner);
  void AfterLoad() override;
  // Fills the lists from Doc; Kind 255 and one empty text for a new field,
  // else the code and argument texts of the edited fields.
  void Setup(TDoc& ADoc, std::uint8_t Kind, const std::vector<std::u16string>& Texts);
  // The choices shown now.
  TFieldChoice Choice() const;
  void DlgButtonClick(TObject* Sender) override;
  void FieldLstBxClick(TObject* Sender);
  void NumFmtLstBxClick(TObject* Sender);
  void ListDblClick(TObject* Sender);

  TListBox* FieldLstBx = nullptr;
  TLabel* Desc2Lbl = nullptr;
  TListBox* CaseLstBx = nullptr;
  TListBox* NumFmtLstBx = nullptr;
  TListBox* DateFmtLstBx = nullptr;
  TListBox* TimeFmtLstBx = nullptr;
  TListBox* StyleLstBx = nullptr;
  TPanel* SearchPagePanel = nullptr;
  TRadioButton* SearchFromBottomRadBtn = nullptr;
  TListBox* BookmarkLstBx = nullptr;
  TCheckBox* HyperlinkChkBx = nullptr;
  TCheckBox* RelPosChkBx = nullptr;
  TPanel* NoteRefPanel = nullptr;
  TComboBox* NoteRefCmbBx = nullptr;
  TCheckBox* NoteRefInsFormattedChkBx = nullptr;
  TCheckBox* NoteRefInsHLinkChkBx = nullptr;
  TLabel* WhichNoteLbl = nullptr;
  TListBox* FootnoteLstBx = nullptr;
  TListBox* EndnoteLstBx = nullptr;

  // The note reference fields of each list (0 footnotes, 1 endnotes).
  std::vector<TField*> Notes[2];
  std::vector<std::u16string> DatePictures, TimePictures;
  std::int32_t FieldCount = 1;
  bool NumberClicked = false;

 private:
  TDoc* Doc = nullptr;
  std::int32_t Language = 0;
  void fillDates(TLangDateTimeFormatInfo& Info);
  void fillNotes();
  void refresh();
  void load(std::int32_t Row, const std::vector<std::u16string>& Texts);
  bool okAllowed() const;
};

// The Field dialog over Doc. Kind is the field code (255: a new field);
// Texts the argument texts, one per field. On OK Kind is the chosen row's
// code and every text is rebuilt; the chosen row is remembered for the run.
bool ShowFieldDialog(TDoc& Doc, std::uint8_t& Kind, std::vector<std::u16string>& Texts);

// The bookmark at a note's reference mark; when there is none, "_Ref%d" with
// the first free number is made over the mark as a step of its own.
std::u16string MakeNoteRefBookmark(TDoc& Doc, TField& Note);
