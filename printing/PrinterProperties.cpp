// The printer options dialog: one labelled list a row, laid out when it opens.
#include "printing/PrinterProperties.h"

#include <algorithm>

#include "core/ui/MessageBox.h"
#include "core/utils/Utils.h"
#include "platform/printing/Printers.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/DlgButtons.h"
#include "ui/framework/forms/FormBases.h"
#include "ui/framework/forms/Form.h"

// Builds a modal dialog at run time from a list of printer options, a drop-down list and label for
// each, and turns the selections back into name and value pairs. EditPrinterOptions reads what the
// printer offers, drops stale choices and hands over to ShowPrinterOptionsDialog, which runs
// Setup, the modal loop and, after OK, Choices. Setup and Choices must agree on two things: entry
// i of Lists belongs to entry i of the offered vector, and an option with an empty default has one
// extra entry at the top of its list.
class TPrinterPropsForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  using TStdDlgForm::TStdDlgForm;
  void Setup(const std::string& Printer, const std::vector<TPrinterOption>& Offered, const TJobOptions& Chosen);
  // The choices that differ from the printer's defaults.
  TJobOptions Choices() const;

 private:
  // Points at the caller's vector and is not a copy, so that vector must stay alive and unchanged
  // until Choices has run.
  const std::vector<TPrinterOption>* Offered = nullptr;
  std::vector<TComboBox*> Lists;
};

const TClassInfo& TPrinterPropsForm::StaticClass() {
  static const TClassInfo info{"TPrinterPropsForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

void TPrinterPropsForm::Setup(const std::string& Printer, const std::vector<TPrinterOption>& AOffered,
                              const TJobOptions& Chosen) {
  Offered = &AOffered;
  SetText(FormatMessage("Properties of %s", Printer.c_str()));
  constexpr std::int32_t top = 12, rowHeight = 30, labelWidth = 150, gap = 8, margin = 12;
  const std::int32_t listLeft = margin + labelWidth + gap, listWidth = ReadClientWidth() - listLeft - margin;
  std::int32_t y = top;
  for (const TPrinterOption& option : AOffered) {
    auto* list = new TComboBox(this);
    list->SetParent(this);
    list->WriteStyle(csDropDownList);
    list->SetBounds(listLeft, y, listWidth, 21);
    list->Name = option.Name;  // found by the option's name
    std::string selected = option.Default;
    // The loop does not stop at a match, so of two entries with the same name the later one is
    // selected.
    for (const auto& [name, value] : Chosen)
      if (name == option.Name) selected = value;
    // Without a default of the printer's, the first entry leaves the choice to it.
    const bool noDefault = option.Default.empty();
    if (noDefault) list->Items->Add("Printer's choice");
    // Stays 0 when no choice matches, which selects the first entry, whatever that is.
    std::int32_t index = 0;
    for (std::size_t i = 0; i < option.Choices.size(); ++i) {
      list->Items->Add(option.Choices[i].second);
      // The extra top entry shifts the choices by one: choice 2 is list entry 3 without a default
      // and entry 2 with one.
      if (option.Choices[i].first == selected) index = static_cast<std::int32_t>(i) + (noDefault ? 1 : 0);
    }
    list->SetItemIndex(index);
    auto* label = new TLabel(this);
    label->SetParent(this);
    label->SetText(option.Caption + ":");
    label->SetBounds(margin, y + 3, labelWidth, 16);
    label->WriteFocusControl(list);
    Lists.push_back(list);
    y += rowHeight;
  }
  if (AOffered.empty()) {
    if (auto* none = FindComponentAs<TControl>("NoOptionsLbl")) none->WriteVisible(true);
    y += rowHeight;
  }
  // By now y is just below the last row, so the height adds room for the buttons, or 40 where the
  // form has none. The buttons are rebuilt after this because the height has changed.
  WriteClientHeight(y + 8 + (Buttons ? Buttons->ButtonHeight + 2 * Buttons->BottomMargin : 40));
  if (Buttons) Buttons->RebuildButtons();
}

TJobOptions TPrinterPropsForm::Choices() const {
  TJobOptions chosen;
  for (std::size_t i = 0; i < Lists.size(); ++i) {
    const TPrinterOption& option = (*Offered)[i];
    // Undoes the shift made in Setup. The extra top entry becomes -1 and is skipped below, so it
    // adds nothing to the job.
    const std::int32_t index = Lists[i]->GetItemIndex() - (option.Default.empty() ? 1 : 0);
    if (index < 0 || static_cast<std::size_t>(index) >= option.Choices.size()) continue;
    const std::string& value = option.Choices[static_cast<std::size_t>(index)].first;
    if (value != option.Default) chosen.emplace_back(option.Name, value);
  }
  return chosen;
}

bool ShowPrinterOptionsDialog(const std::string& Printer, const std::vector<TPrinterOption>& Offered,
                              TJobOptions& Chosen) {
  auto* form = CreateForm<TPrinterPropsForm>(nullptr);
  bool ok = false;
  try {
    form->Setup(Printer, Offered, Chosen);
    ok = form->RunModal() == 1;
    // The choices have to be read before the form is freed, and a cancelled dialog leaves Chosen
    // as it was.
    if (ok) Chosen = form->Choices();
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}

bool EditPrinterOptions(const std::string& Printer, TJobOptions& Chosen) {
  std::vector<TPrinterOption> offered;
  if (!GetPrinterOptions(Printer, offered)) {
    ShowError(FormatMessage("Cannot read the options of the printer \"%s\".", Printer.c_str()));
    return false;
  }
  // Choices the printer no longer offers are dropped.
  std::erase_if(Chosen, [&](const auto& c) {
    return std::none_of(offered.begin(), offered.end(), [&](const TPrinterOption& o) {
      return o.Name == c.first && std::any_of(o.Choices.begin(), o.Choices.end(),
                                              [&](const auto& v) { return v.first == c.second; });
    });
  });
  return ShowPrinterOptionsDialog(Printer, offered, Chosen);
}
