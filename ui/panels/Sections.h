#pragma once
// TSectionPanel: the Control Board's "Sections" page. A list of the active
// document's sections over a hyper box describing the highlighted one: its
// breaks, page settings, columns, page numbering, headers and footers and
// note settings, in categories that expand and collapse. The box's links
// open the matching dialogs, pop up the break-type menu, flip switches,
// highlight another section, and create, show or delete headers and footers.
#include <cstdint>
#include <memory>
#include <string>

#include "ui/framework/controls/GraphicControls.h"
#include "ui/framework/controls/ProgramLists.h"

class TDoc;
class TField;
class THyperBox;
class TNonDlgLabel;
class TSection;
class TSectionPanel;

class TSectionListBox : public TListBoxEx {
  QUILLORA_COMPONENT_CLASS()

 public:
  TSectionListBox(TComponent* AOwner, TSectionPanel* Page);

 protected:
  void Dispatch(TMessage& Message) override;

 private:
  TSectionPanel* Page = nullptr;
  void hover(std::int32_t Y);
};

class TSectionPanel : public TCustomControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TSectionPanel(TComponent* AOwner);

  TNonDlgLabel* Caption = nullptr;
  TSectionListBox* List = nullptr;
  TNonDlgLabel* PropertiesCaption = nullptr;
  THyperBox* Box = nullptr;
  bool LayoutPending = false;
  // How often the rows or the text were rebuilt (a refresh with nothing changed keeps them).
  std::int32_t Rebuilds = 0;

  void Layout(std::int32_t W, std::int32_t H);
  void UpdateColors();
  void DrawItem(std::int32_t Index, RECT R, std::uint16_t State);
  void HyperBoxCommand(std::int32_t Command);
  void Paint() override;

 protected:
  void Dispatch(TMessage& Message) override;
};

// Header and footer kinds' names ("Even Page header" ...) and their word.
std::string HeaderFooterName(std::int32_t Kind);
// The description of section I (0-based) of Doc in hyper-box markup.
std::string BuildSectionText(TDoc& Doc, std::int32_t I);
// The action of a link of the description of the highlighted section.
void SectionLinkAction(TDoc& Doc, std::int32_t Id);
// The header and footer links: kind K, action A (0 create blank, 1 view or
// edit, 2 create own, 3 delete) on the highlighted section.
void HeaderFooterAction(TDoc& Doc, std::int32_t K, std::int32_t A);
std::string SectionLinkHint(std::int32_t Id);
// A document of its own holding the text of a header or footer of S, laid
// out on S's pages, for the preview of one that no page of the document shows.
std::unique_ptr<TDoc> MakeHeaderFooterPreview(TDoc& Doc, const TSection& S, const TField& Field);

// The section highlighted on the page for a document (-1 none) and its setter.
std::int32_t HighlightedSectionOf(TDoc& Doc);
void SetHighlightedSection(TDoc& Doc, const TSection* Section);

void RefreshSectionPage(TSectionPanel& Page);
// The Sections page (nil until made).
TSectionPanel* SectionPage();
// Fills the page table's entry of the page and the section commands' hooks.
void RegisterSectionPage();
