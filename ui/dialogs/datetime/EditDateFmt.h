#pragma once
// The "Edit Date/Time Format" dialog: one picture with its preview under a
// language and the legend of the picture elements.
#include <cstdint>
#include <string>

#include "platform/system/SystemTime.h"
#include "ui/framework/forms/FormBases.h"

class TEdit;
class TMemo;

class TEditDateFmtForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TEditDateFmtForm(TComponent* AOwner);
  void AfterLoad() override;
  void Setup(const std::string& Picture, bool TimeOnly, std::int32_t Language);

  TEdit* FormatEdt = nullptr;
  TEdit* PreviewEdt = nullptr;
  TMemo* LegendMemo = nullptr;
  std::int32_t Language = 0;
  SYSTEMTIME Moment{};

  void FormatEdtChange(TObject* Sender);
  // OK refuses an empty picture.
  void DlgButtonClick(TObject* Sender) override;
};

bool ShowEditDateFmtDialog(std::string& Picture, bool TimeOnly, std::int32_t Language);
