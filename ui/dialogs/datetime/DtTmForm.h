#pragma once
// The "Date & Time" dialog: the date and time pictures of a language applied
// to the moment the dialog opened, in the chosen letter case; the language's
// default date and time formats; edited and restored pictures; and whether
// dates go in as fields. It works on a copy of the date and time options and
// writes it back on OK.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/utils/DateTimeFormats.h"
#include "platform/system/SystemTime.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/FormBases.h"

class TCheckBox;
class TComboBox;

// The letter cases of the samples and of inserted dates.
constexpr std::uint8_t dcOriginal = 0, dcUpper = 1, dcLower = 2, dcFirstCapital = 3, dcTitle = 4;

class TDateTimeForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TDateTimeForm(TComponent* AOwner);
  void AfterLoad() override;
  // Copies the options, takes the moment, and selects Language (else the
  // user's default language, else the first) and its last used format.
  void Setup(std::int32_t Language);

  TDateTimeFormatInfo Info;
  SYSTEMTIME Moment{};
  // The picture index of each item of the format list.
  std::vector<std::int32_t> Indexes;
  bool TimeSelected = false;

  TListBox* FmtLstBx = nullptr;
  TButton* DefDateFmtBtn = nullptr;
  TButton* DefTimeFmtBtn = nullptr;
  TButton* EditBtn = nullptr;
  TButton* RestoreBtn = nullptr;
  TComboBox* LangCmbBx = nullptr;
  TListBox* CaseLstBx = nullptr;
  TCheckBox* AutoUpdateChkBx = nullptr;

  std::int32_t Language() const;
  TLangDateTimeFormatInfo& LangInfo();
  // The picture index of the selected item; -1 none.
  std::int32_t SelectedIndex() const;
  void Refresh();

  void FmtLstBxDrawItem(TWinControl* Control, std::int32_t Index, RECT Rect, TOwnerDrawState State);
  void FmtLstBxClick(TObject* Sender);
  void FmtLstBxDblClick(TObject* Sender);
  void FmtLstBxMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void DefDateFmtBtnClick(TObject* Sender);
  void DefTimeFmtBtnClick(TObject* Sender);
  void EditBtnClick(TObject* Sender);
  void RestoreBtnClick(TObject* Sender);
  void LangCmbBxChange(TObject* Sender);
  void CaseLstBxClick(TObject* Sender);
  // OK stores the selected format as the language's last used one and the
  // edited options as the program's.
  void DlgButtonClick(TObject* Sender) override;
};

// Runs the dialog on Language (in: the one to show; out on OK: the chosen one).
bool ShowDateTimeDialog(std::int32_t& Language);
