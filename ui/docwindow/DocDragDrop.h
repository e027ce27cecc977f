#pragma once
// Drag and drop of the document window with other windows and programs:
// every document window is a drop target (text, rich text, HTML, pictures,
// clips of the clip library and files dropped on it), and a drag of its
// selection that leaves the window becomes a drag of the layer with a data
// object that renders the selection on demand. A move into another document
// deletes the source afterwards and ties the two history entries together,
// so that one undo takes back the whole move.
//
// The window reaches the clipboard manager and the dispatcher above it
// through DocDropHooks(), which the shell fills at start-up.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/window/DragDrop.h"

class TDoc;
class TDocForm;
class TOperation;

// The command manager's flag while dropped data is pasted.
constexpr std::uint32_t cmfPastingDroppedData = 0x2;
// The undo name of a move by drag and drop ("Drag & Drop").
constexpr std::uint8_t DragDropUndoName = 21;

// What a dropped data object carries.
struct TDocDropContent {
  bool Pastable = false;  // the paste command can take it (text, RTF, HTML, a picture)
  bool Clip = false;      // a clip dragged from the clip library
  bool Files = false;     // a list of files
};

struct TDocDropHooks {
  // The clipboard manager answers from the data object instead of the
  // clipboard while it is attached.
  std::function<void(IDataObject* Data)> Attach;
  std::function<void()> Detach;
  // What the attached data object carries.
  std::function<TDocDropContent()> Examine;
  // Inserts the clip a clip-library data object carries at Doc's caret.
  std::function<void(TDoc& Doc, IDataObject* Data)> InsertClip;
  // Inserts each file (Mode 1) or a hyperlink to each (Mode 2) at Doc's caret.
  std::function<void(TDoc& Doc, const std::vector<std::string>& Files, std::int32_t Mode)> DropFiles;
  // Renders Doc's selection in Format into Medium; false when it cannot.
  std::function<bool(TDoc& Doc, UINT Format, STGMEDIUM* Medium)> RenderSelection;
  // The status-bar message of a drag (empty clears it).
  std::function<void(const std::string& Text)> ShowStatusMessage;
  // Sounds are muted while a drop is pasted.
  std::function<void(bool Muted)> MuteSounds;
  // After a move into a document shown side by side, its partner follows.
  std::function<void(TDoc* Target)> SyncSideBySide;
};
TDocDropHooks& DocDropHooks();

// The drag-status texts.
extern const char* const DragStatusMove;
extern const char* const DragStatusCopy;
extern const char* const DragStatusInsert;

// The drop target of a document window (registered with its handle).
IDropTarget* CreateDocDropTarget(TDocForm* Form);
// The data object a drag out of Form offers: rich text, then a single
// picture's metafile and bitmap, or else the two text formats.
IDataObject* CreateDocDataObject(TDocForm* Form);
// The drop source of a drag out of Form.
IDropSource* CreateDocDropSource(TDocForm* Form);

// The state of the one drag that can run at a time: the document a drag out
// of a window comes from, and the history entry its drop made in another
// document of the program.
struct TDocDragState {
  TDoc* SourceDoc = nullptr;
  TOperation* DropEntry = nullptr;
  std::vector<FORMATETC> Formats;
};
TDocDragState& DocDragState();

// The file names a data object carries as a file list (UTF-8), in order.
std::vector<std::string> DroppedFileNames(IDataObject* Data);
