#pragma once
// TRevealPanel: the Control Board's "Reveal formatting" page. A scope box
// (the text at the caret or the selection, or the whole document or the
// header or footer being edited) over a hyper box with the report of
// RevealReport.h, whose links select the fragments concerned, open the
// font, paragraph, language and style dialogs on them, remove direct
// formatting, delete unused styles, expand and collapse parts of the report;
// while formatting is compared, the box shows the comparing steps instead.
#include <cstdint>
#include <string>
#include <vector>

#include "document/history/ChangeStamp.h"
#include "document/model/Formats.h"
#include "ui/framework/controls/GraphicControls.h"
#include "ui/panels/RevealReport.h"

class TComboBox;
class TDoc;
class THyperBox;
class THyperBoxHLink;
class TNonDlgLabel;
struct THintInfo;

class TRevealPanel : public TCustomControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TRevealPanel(TComponent* AOwner);

  TNonDlgLabel* Caption = nullptr;
  TComboBox* ScopeBox = nullptr;
  TNonDlgLabel* CompareCaption = nullptr;
  THyperBox* Box = nullptr;
  bool LayoutPending = false;
  bool Ready = false;
  // The scope box's two items as last put into it.
  std::string ScopeItems[2];
  // The text shown with the targets of its links.
  TRevealText Shown;
  // How often the box was given a new text (a refresh with nothing changed keeps it).
  std::int32_t Rebuilds = 0;
  // What Shown was built from: a refresh that finds the document, the
  // settings, the expanded lines and the colours as they were (and the
  // document's revealed formatting still kept) builds nothing.
  struct TBuiltFrom {
    TDocStamp Doc;
    std::int32_t Flags = 0;
    std::uint8_t Categories = 0;
    std::vector<std::string> Expanded;
    TCharFormat Typing{};
    TRevealColors Colors;
    bool Valid = false;
  } BuiltFrom;
  // How often the text was built (a refresh that finds nothing changed does not build it).
  std::int32_t Builds = 0;

  void Layout(std::int32_t W, std::int32_t H);
  void ScopeChange();
  void UpdateColors();
  // The box's pop-up: Expand All (6590) or Collapse All.
  void HyperBoxCommand(std::int32_t Command);
  void LinkClick(const THyperBoxHLink& Link, bool Ctrl);
  void LinkHint(THintInfo& Info, std::int32_t Id, std::int32_t N);
  void LinkHover();
  void Paint() override;

 protected:
  void Dispatch(TMessage& Message) override;
};

// The colours of the report for the interface colours in use.
TRevealColors RevealColors();
// Runs the action of a link of Text on Doc: Id and N as the link carries
// them, Key its hidden text, Ctrl whether Ctrl was held. A link made before
// the document last changed only refreshes the page.
void RunRevealLink(TDoc& Doc, const TRevealText& Text, std::int32_t Id, std::int32_t N, const std::string& Key,
                   bool Ctrl);
// The hint of a link ("" none).
std::string RevealLinkHint(const TDoc& Doc, const TRevealText& Text, std::int32_t Id, std::int32_t N);

void RefreshRevealPage(TRevealPanel& Page);
// The Reveal formatting page (nil until made).
TRevealPanel* RevealPage();
// Fills the page table's entry of the page.
void RegisterRevealPage();
