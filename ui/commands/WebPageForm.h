#pragma once
// The Save As Web Page dialog (TSaveAsWebForm): the page's file, the title,
// keywords and author of its head, whether its pictures go to a folder of
// their own, and its background colour and picture with a tiled preview.
// The page options change at once (the command puts them back on cancel);
// "Preview in Browser..." writes the page into a temporary folder and opens
// it. What it needs of the desktop comes through WebPageFormHooks(), which
// has working defaults; tests replace them.
#include <cstdint>
#include <functional>
#include <string>

#include "ui/framework/forms/FormBases.h"

class TButton;
class TCheckBox;
class TComboBox;
class TDoc;
class TEdit;
class TEditW;
class TImage;

struct TWebPageFormHooks {
  // The page's save dialog; FileName holds the proposal and receives the
  // choice. False when cancelled.
  std::function<bool(std::string& FileName)> RunSaveDialog;
  // The picture open dialog; FileName holds the start and receives the choice.
  std::function<bool(std::string& FileName)> RunOpenPictureDialog;
  // Opens a written page in the desktop's browser.
  std::function<void(const std::string& FileName)> OpenInBrowser;
};
TWebPageFormHooks& WebPageFormHooks();

// The background colour of no colour.
constexpr std::int32_t NoBackgroundColor = static_cast<std::int32_t>(0x80000000u);

class TSaveAsWebForm : public TFormEx {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TSaveAsWebForm(TComponent* AOwner);
  void AfterLoad() override;

  TEdit* HTMLFileNameEdt = nullptr;
  TEditW* TitleEdt = nullptr;
  TEditW* KeywordsEdt = nullptr;
  TEditW* AuthorEdt = nullptr;
  TCheckBox* SepFldrChkBx = nullptr;
  TComboBox* BkColorCmbBx = nullptr;
  TEdit* PictEdit = nullptr;
  TButton* ClearPictBtn = nullptr;
  TImage* BkPreviewImage = nullptr;

  TDoc* Doc = nullptr;
  // The last browser preview's folder.
  static std::string PreviewFolder;

  // Fills the controls for Doc and the page FileName.
  void Init(TDoc& ADoc, const std::string& FileName);
  // The colour chosen in the colour box (the palette combo box, whose first
  // entry "(None)" is NoBackgroundColor).
  std::int32_t SelectedColor();
  void ShowBackground();
  void DrawBackgroundPreview();
  // The texts into the options and the page head; false (with a warning)
  // when the background picture is gone.
  bool CommitFields();
  // Writes the page; false when it could not be written.
  bool WritePage(const std::string& FileName);

  void ChangeFileNameBtnClick(TObject* Sender);
  void SepFldrChkBxClick(TObject* Sender);
  void BkColorCmbBxChange(TObject* Sender);
  void BrowsePictBtnClick(TObject* Sender);
  void ClearPictBtnClick(TObject* Sender);
  void SaveBtnClick(TObject* Sender);
  void PagePreviewBtnClick(TObject* Sender);

 private:
  bool Busy = false;
};

// The web-page dialog for Doc on FileName (which it may change); true on Save.
bool RunWebPageForm(TDoc& Doc, std::string& FileName);
// Writes Doc as the page FileName with the options' settings and the head
// the dialog gave (which is then dropped); false when it could not be written.
bool WriteWebPageFile(TDoc& Doc, const std::string& FileName);
// The page's save dialog ("Web Page (*.htm; *.html)").
bool RunWebPageSaveDialog(std::string& FileName);

// Registers the form class.
void InstallWebPageForm();
