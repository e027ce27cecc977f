#pragma once
// The string list editor: a dialog that edits a sorted list of short strings
// (favourite fonts, AutoCorrect exceptions and ordinals, file extensions,
// overused words, word-completion words, a user dictionary's words). The
// rows are edited in the list box; the caller's list takes them only on OK.
// Either an entry box (any text the caller's check accepts) or a chooser of
// the only strings that may be added is shown above the list.
//
// The caller's strings are 8-bit text in the code page of the editor's
// language; the controls show them in the program's own code page, so they
// are converted on the way in and out.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/framework/forms/FormBases.h"

class TButton;
class TComboBox;
class TEditW;
class TLabel;
class TListBox;
class TStrings;
class TStrLstEditForm;

using TStrLstSetupProc = std::function<void(TStrLstEditForm& Form)>;
// Asked on OK: false keeps the dialog open.
using TStrLstCheckOKProc = std::function<bool(TStrLstEditForm& Form)>;
// True when Text (in the caller's code page) may be added; also filters the
// lines of a loaded file.
using TStrLstValidateProc = std::function<bool(const std::string& Text)>;

// The text put into the entry box when the next editor opens (the word to add
// to a dictionary, say); the editor takes it and clears it.
extern std::u16string StrLstEditInitialText;

// The optional question asked by OK while a typed string was not added.
constexpr std::uint8_t OptMsgCloseWithoutAdding = 42;

class TStrLstEditForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TStrLstEditForm(TComponent* AOwner);
  void AfterLoad() override;

  TLabel* LstLbl = nullptr;
  TEditW* EntryEdt = nullptr;
  TComboBox* ChooserCmbBx = nullptr;
  TListBox* LstBx = nullptr;
  TButton* AddBtn = nullptr;
  TButton* DelBtn = nullptr;
  TButton* DelAllBtn = nullptr;
  TButton* LoadBtn = nullptr;
  TButton* SaveBtn = nullptr;

  // The editor's set-up (the opening steps but SetupProc). Predefined may be
  // null: the entry box is used then.
  void Setup(const TStrings& List, const TStrings* Predefined, const std::string& Caption,
             TStrLstValidateProc Validate, bool ShowFileButtons, std::int32_t HelpId, std::int32_t Lang,
             const std::string& LabelText);
  TStrLstCheckOKProc CheckOK;

  bool UsesChooser() const { return Chooser; }
  // The rows, in the caller's code page, in the list's order.
  std::vector<std::string> Rows() const;
  // The entry's text (or the chosen string) in the caller's code page.
  std::string EntryText() const;
  void SetEntryText(const std::u16string& Text);
  // The row equal to Text (caller's code page), case included; -1 when none.
  std::int32_t IndexOfRow(const std::string& Text) const;

  void UpdateButtons();
  // The rows become the lines of Text: sorted, without empty lines, lines the
  // caller refuses and repeated lines.
  void LoadRowsFromText(std::string_view Text);
  // The rows as the text of a file, one a line.
  std::string RowsAsText() const;
  // The file name "Save To File..." proposes: the caption without the
  // characters a file name cannot hold, plus ".txt".
  std::string SuggestedFileName() const;
  bool LoadRowsFromFile(const std::string& FileName);
  bool SaveRowsToFile(const std::string& FileName) const;

  void EntryEdtChange(TObject* Sender);
  void EntryEdtKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void ChooserCmbBxChange(TObject* Sender);
  void LstBxClick(TObject* Sender);
  void AddBtnClick(TObject* Sender);
  void DelBtnClick(TObject* Sender);
  void DelAllBtnClick(TObject* Sender);
  void LoadBtnClick(TObject* Sender);
  void SaveBtnClick(TObject* Sender);
  void DlgButtonClick(TObject* Sender) override;

 private:
  // Between the caller's code page and the controls' one.
  std::string toShown(const std::string& Text) const;
  std::string fromShown(const std::string& Text) const;
  std::string chosenShown() const;
  void replaceRows(const std::vector<std::string>& Rows);
  bool Chooser = false;
  bool FillingEntry = false;
  std::uint32_t ListCodePage = 0;
  TStrLstValidateProc Validate;
};

// Runs the editor over List (replaced by the rows on OK); true on OK.
bool ShowStrLstEditDialog(TStrings& List, const TStrings* Predefined, const std::string& Caption,
                          const TStrLstSetupProc& SetupProc, const TStrLstCheckOKProc& CheckOKProc,
                          const TStrLstValidateProc& ValidateProc, bool ShowFileButtons, std::int32_t HelpId,
                          std::int32_t Lang, const std::string& LabelText);
