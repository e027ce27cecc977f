#pragma once
// The Save As eBook dialog (TEbookForm): the book's ten metadata fields, the
// cover chosen among the document's large pictures or loaded from a file,
// the page margin, font and note settings of the e-book writer (changed in
// the options at once; the command puts them back on cancel) and a preview
// in the desktop's e-book reader. With it the two small dialogs it opens:
// the page margins (TEbookPgMargForm) and the fonts never embedded
// (TEbookEmbedForm). What they need of the desktop comes through
// EbookFormHooks(), which has working defaults; tests replace them.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/ebook/EbookSettings.h"
#include "formats/web/Epub.h"
#include "ui/framework/forms/FormBases.h"

class TBitmap;
class TButton;
class TCheckBox;
class TCheckListBox;
class TComboBox;
class TDoc;
class TEdit;
class TEditW;

struct TEbookFormHooks {
  // The picture open dialog; FileName holds the start and receives the
  // choice. False when cancelled.
  std::function<bool(std::string& FileName)> RunOpenPictureDialog;
  // Whether the desktop has an e-book reader; opening a book in it (false
  // when it could not be started).
  std::function<bool()> HasReader;
  std::function<bool(const std::string& FileName)> OpenInReader;
  // The font names the fonts list shows.
  std::function<std::vector<std::string>()> FontNames;
};
TEbookFormHooks& EbookFormHooks();

// Whether the desktop names a program for "application/epub+zip" (its
// mimeapps.list files, then the MimeType lines of its .desktop files).
bool HasEbookReader();

// One entry of the cover list.
struct TCoverEntry {
  enum TKind : std::uint8_t { None, Picture, File, Load };
  TKind Kind = None;
  TAvailableCover Cover;
  std::unique_ptr<TBitmap> Thumbnail;
};

class TEbookForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TEbookForm(TComponent* AOwner);
  ~TEbookForm() override;
  void AfterLoad() override;

  // The ten edits in field order (title ... date).
  std::array<TEditW*, 10> Edits{};
  TComboBox* CoverCmbBx = nullptr;
  TCheckBox* MargChkBx = nullptr;
  TButton* MargSetupBtn = nullptr;
  TComboBox* FntCmbBx = nullptr;
  TButton* EmbedExBtn = nullptr;
  TCheckBox* NoteContNumChkBx = nullptr;
  TCheckBox* EncloseNoteRefChkBx = nullptr;

  TDoc* Doc = nullptr;
  std::vector<TCoverEntry> Covers;
  // The entry the document's book has now.
  std::int32_t CurrentCover = 0;
  // The side of a thumbnail, the list's item height.
  std::int32_t ThumbnailSize = 62;

  // Fills the edits from Meta, the cover list from the document and the
  // settings from the options.
  void Init(TDoc& ADoc, const TSaveDocAsEbook_Options& Meta);
  void GetOptions(TSaveDocAsEbook_Options& Meta);
  // Title, date and cover file checked in that order, each with its message.
  bool Validate();
  // Makes the chosen cover the document's (one undoable operation); false
  // when the chosen entry is the current one and nothing changed.
  bool ApplyCover();
  void FillCoverList();
  std::unique_ptr<TBitmap> MakeCoverThumbnail(const TCoverEntry& Entry);
  std::unique_ptr<TBitmap> MakeTextThumbnail(const std::string& Text);
  // Loads a cover from FileName into the file entry (made before "Load"
  // when missing) and selects it; false when the file is no picture.
  bool AddCoverFile(const std::string& FileName);

  void CoverCmbBxChange(TObject* Sender);
  void CoverCmbBxDrawItem(TWinControl* Control, std::int32_t Index, RECT Rect, TOwnerDrawState State);
  void MargChkBxClick(TObject* Sender);
  void MargSetupBtnClick(TObject* Sender);
  void FntCmbBxClick(TObject* Sender);
  void EmbedExBtnClick(TObject* Sender);
  void NoteContNumChkBxClick(TObject* Sender);
  void EncloseNoteRefChkBxClick(TObject* Sender);
  void PreviewBtnClick(TObject* Sender);
  // OK closes only when Validate holds.
  void DlgButtonClick(TObject* Sender) override;

 private:
  bool Filling = false;
};

class TEbookPgMargForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TEbookPgMargForm(TComponent* AOwner);
  void AfterLoad() override;
  TEdit* TopEdt = nullptr;
  TEdit* LeftEdt = nullptr;
  TEdit* RightEdt = nullptr;
  TEdit* BottomEdt = nullptr;
  TComboBox* UnitCmbBx = nullptr;
  // The unit and margins of the options, with the locale's separator.
  void Fill();
  // Stores them, "," as ".".
  void Store();
  // OK only when every margin is a number of at least 0 (top, left, right,
  // bottom): else that edit gets the focus and a warning.
  void DlgButtonClick(TObject* Sender) override;
};

class TEbookEmbedForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TEbookEmbedForm(TComponent* AOwner);
  void AfterLoad() override;
  TCheckListBox* LstBx = nullptr;
  // The program's fonts and the stored exceptions, sorted, the exceptions ticked.
  void Fill();
  // The ticked names as the new exceptions.
  void Store();
};

// The margins dialog on the options; true on OK.
bool EditEbookMargins();
// The exceptions dialog on the options; true on OK.
bool EditEbookEmbedExceptions();
// The e-book dialog for Doc on Meta; on OK the chosen cover is applied and
// Meta holds the edits.
bool RunEbookForm(TDoc& Doc, TSaveDocAsEbook_Options& Meta);
// The save dialog of books; FileName holds the proposal and receives the
// choice.
bool RunEbookSaveDialog(std::string& FileName);

// Registers the three form classes.
void InstallEbookForms();
