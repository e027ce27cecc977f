#pragma once
// The OK, Cancel and Apply row of a dialog: TDlgButtons lays out one button
// per digit of ButtonIndexes ("0" OK, "1" Cancel, "2" Apply), right-aligned
// at the bottom of its owner form, and reports which one was clicked.
#include <array>
#include <cstdint>
#include <string>

#include "ui/framework/controls/StdCtrls.h"

class TDlgButtons;

// Button kinds of a row.
constexpr std::uint8_t dbOK = 0, dbCancel = 1, dbApply = 2;
constexpr std::uint8_t dbNoneClicked = 255;

class TDlgButton : public TButton {
  QUILLORA_COMPONENT_CLASS()

 public:
  TDlgButton(TDlgButtons* Row, std::uint8_t AKind);
  std::uint8_t Kind = 0;
};

class TDlgButtons : public TComponent {
  QUILLORA_COMPONENT_CLASS()

 public:
  // Owner is the form the buttons are placed on.
  explicit TDlgButtons(TComponent* AOwner);

  // Sizes in pixels of a form designed for a 13-pixel text height.
  std::int32_t ButtonWidth = 74;
  std::int32_t ButtonHeight = 22;
  std::int32_t RightMargin = 8;
  std::int32_t BottomMargin = 8;
  std::int32_t ButtonGap = 6;
  std::string ButtonIndexes = "01";
  // Called with the clicked button as Sender.
  TNotifyEvent OnClick;
  std::array<TDlgButton*, 3> ButtonsByKind{};
  std::uint8_t ClickedKind = dbNoneClicked;

  // Scales the five sizes to the interface text height, then builds.
  void ScaleAndBuild();
  // Frees the buttons and places one per digit of ButtonIndexes.
  void RebuildButtons();
  void ButtonClicked(TObject* Sender);
  void ReadFromStream(TFormReader& Reader) override;
  void AfterLoad() override;

  std::string ReadButtonIndexes() const { return ButtonIndexes; }
  void WriteButtonIndexes(const std::string& Value) { ButtonIndexes = Value; }

 protected:
  void ComponentNotify(TComponent* Component, TComponentOperation Operation) override;
};
