#pragma once
// The "Insert Hyperlink" / "Edit Hyperlink" dialog: a link over the
// selection or at the caret (a web address or file path found there is
// proposed), or the link at the caret edited. The target is a file, a web or
// e-mail address, "#" and a bookmark of this document, or a file, "#" and a
// bookmark of another; a text to display and a tip go with it. On OK the
// address is checked (an empty one, a missing bookmark, a "#" that may
// belong to a file name, "%xx" sequences) and the dialog runs the link
// operations itself.
#include <cstddef>
#include <string>
#include <string_view>

#include "ui/framework/forms/FormBases.h"

class TButton;
class TCheckBox;
class TDoc;
class TEditW;
class TField;
class TStringList;

// The bookmark chooser of the Bookmarks page, filled by its module. Unset,
// the dialog's two bookmark buttons are disabled and a missing bookmark's
// "No" keeps the dialog on the address.
struct THyperlinkBookmarkChooser {
  // Lets the user pick one of Doc's bookmarks: true with Name set.
  bool (*ShowBookmarkDialog)(TDoc& Doc, std::u16string& Name) = nullptr;
};
THyperlinkBookmarkChooser& HyperlinkBookmarkChooser();

// Bit of Options.Internal.Flags: file addresses are suggested relative to
// the document's folder.
constexpr std::int32_t InternalRelativeLinkPaths = 0x80;

// The file-name extension of an address, its dot included: from the last
// "." on when no "\", "/" or ":" follows it; empty otherwise.
std::u16string LinkAddressExtension(std::u16string_view Address);
// Whether a file-like address holding "#" (after its first character) asks
// whether the part after "#" is a bookmark: its extension is 2 to 4
// characters long with the dot, or, without the dot, one of Supported
// (compared without regard to case).
bool AsksFileNameHashQuestion(std::u16string_view Address, const TStringList& Supported);
// The first "%" followed by two hexadecimal digits, scanning from the
// third-last character towards the start; npos when there is none.
std::size_t FindHexEscape(std::u16string_view Target);
// The address of a chosen file: relative to the folder of DocFileName when
// Relative is set and the document has a file, else the file as it is.
std::u16string LinkFileAddress(const std::string& File, const std::string& DocFileName, bool Relative);

class THyperlinkForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit THyperlinkForm(TComponent* AOwner);
  void AfterLoad() override;

  TEditW* TextEdt = nullptr;
  TEditW* TipEdt = nullptr;
  TEditW* URLEdt = nullptr;
  TButton* ChooseFileBtn = nullptr;
  TButton* BookmarkBtn = nullptr;
  TButton* Bookmark2Btn = nullptr;
  TCheckBox* RelPathChkBx = nullptr;
  TButton* RmvBtn = nullptr;

  TDoc* Doc = nullptr;
  // The link edited, or none for a new one.
  TField* Link = nullptr;
  // The document had a selection when the dialog opened.
  bool HadSelection = false;
  // The display text is the document's selection (the text edit disabled).
  bool TextFromSelection = false;

  // Prepares the dialog for Doc: Edit (command 4541) edits the selected
  // link; otherwise the link at a single range is edited, or a new one made.
  void Setup(TDoc& ADoc, bool Edit);
  // The checks of OK and the link operation: false keeps the dialog open
  // (the address edit focused).
  bool Apply();
  // Leaves the caret at the end of an address the dialog selected.
  void CancelSelection();
  // A file chosen with "&File...".
  void UseChosenFile(const std::string& File);

  void ChooseFileBtnClick(TObject* Sender);
  void BookmarkBtnClick(TObject* Sender);
  void Bookmark2BtnClick(TObject* Sender);
  void RelPathChkBxClick(TObject* Sender);
  void RmvBtnClick(TObject* Sender);
  void DlgButtonClick(TObject* Sender) override;

 private:
  void setupLink(bool Edit);
  void setupInsertion();
  void setupDisplayText();
  bool refused();
};

// Runs the dialog on Doc (Edit: command 4541); the dialog makes the change.
void ShowHyperlinkDialog(TDoc& Doc, bool Edit);
