#pragma once
// The clip-name pop-up window: while the user types a clip name after one,
// two or three asterisks, a borderless list at the caret offers the clips
// (or folders) whose names begin with what was typed. Enter inserts the
// highlighted clip in place of the typed text (or opens the highlighted
// folder), Escape deletes the typed text and closes the list, and the list
// keys move the highlight. What is offered and where the window stands are
// decided in ClipNamePopup.h.
#include <cstdint>
#include <string>
#include <vector>

#include "document/model/TextPos.h"
#include "ui/framework/forms/FormBases.h"

class TBevel;
class TLabel;
class TListBox;
class TCommandBarButton;
class TClipLibFolder;
class TDoc;

class TReplaceClipFileNameForm : public TShadowedForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TReplaceClipFileNameForm(TComponent* AOwner);

  TBevel* Frame = nullptr;
  TLabel* MainLbl = nullptr;
  TListBox* LstBx = nullptr;
  TCommandBarButton* PreviewBtn = nullptr;
  bool ThumbnailMode = false;
  std::vector<std::string> Entries;  // full paths; folders end with "/"
  // The typed text (asterisks and name) an insertion replaces.
  TDoc* TypedDoc = nullptr;
  TTextPos TypedStart, TypedEnd;
  bool HasTypedRange = false;

  // Puts Entries in, keeping the highlighted entry, and sizes the form.
  void SetEntries(std::vector<std::string> NewEntries, bool Folders, bool Thumbnails);
  // The highlighted entry ("" none).
  std::string Highlighted();
  // The "Preview" button: the highlighted clip in the image preview window.
  void Preview();

 protected:
  // The pop-up's owner (the main window) may free it first: then it is gone for good.
  void BeforeDestruction() override;

 private:
  void DrawEntry(std::int32_t Index, RECT Rect, std::uint16_t State);
  void ListKey(WORD& Key);
};

// Shows, updates or hides the pop-up for the text before Doc's caret; with
// a Folder, shows that folder's clips (an empty folder hides the pop-up and
// says so).
void ShowClipNamePopup(TDoc& Doc, TClipLibFolder* Folder = nullptr);
// Hides the pop-up unless a preview window opened from it is showing.
void HideClipNamePopup();
bool ClipNamePopupShown();
// The keyboard focus is in the shown pop-up (a click on its list put it
// there): the document window losing the focus to it keeps it shown.
bool ClipNamePopupHasFocus();
// The pop-up's window (nil before its first use).
TReplaceClipFileNameForm* ClipNamePopupForm();
// A key of the document window while the pop-up is shown: Enter inserts the
// highlighted clip or opens the highlighted folder, Escape deletes the typed
// text and hides the pop-up, Page Up and Down, Home, End, Up and Down move
// the highlight. True when the pop-up took the key.
bool ClipNamePopupKey(TDoc& Doc, std::uint32_t Key);
// Frees the pop-up (at shutdown).
void FreeClipNamePopup();
