#pragma once
// What the window layer asks of the desktop's file chooser and what the
// chooser reports back while it is open. The layer's GetOpenFileNameW and
// GetSaveFileNameW open one through TBackend::OpenFileChooser and keep their
// own message loop running meanwhile, so the program's windows go on painting
// and the hook of the caller sees the chooser's changes as notifications.
#include <cairo.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/window/WinGeometry.h"

// One line of the chooser's type list: its caption and its patterns
// ("*.rtf", "*.*"), matched without regard to case.
struct TFileChooserFilter {
  std::u16string Name;
  std::vector<std::string> Patterns;
};

struct TFileChooserRequest {
  bool Save = false;
  bool MultiSelect = false;
  // Save: ask before an existing file is replaced.
  bool OverwritePrompt = false;
  // Open: a name that does not exist is refused with a message.
  bool FileMustExist = false;
  std::u16string Title;
  std::vector<TFileChooserFilter> Filters;
  int FilterIndex = 0;  // 0-based, into Filters
  // The folder to open in (empty: the chooser's own choice) and the name
  // that the name field starts with (may be a full path).
  std::string Folder;
  std::string FileName;
  // Added to a chosen name that has no extension of its own ("rtf", no dot).
  std::string DefaultExt;
  // Where the chooser opens (screen pixels); empty: where the desktop wants.
  RECT Rect{};

  // The caller's own area. A preview of PreviewWidth x PreviewHeight pixels
  // painted on request; an extra row with a labelled list of strings and a
  // check box. Each part exists only when asked for.
  bool Preview = false;
  int PreviewWidth = 0;
  int PreviewHeight = 0;
  std::u16string ComboLabel;
  std::vector<std::u16string> ComboItems;  // no combo box when empty
  int ComboIndex = -1;
  std::u16string CheckLabel;  // no check box when empty
  bool Checked = false;
  // With the preview: a list of ways to preview above it (none when empty;
  // the preview then stays in place also while nothing is shown) and a
  // button below it (none when the label is empty).
  std::vector<std::u16string> PreviewChoices;
  int PreviewChoice = -1;
  std::u16string PreviewButtonLabel;
  // A vertical scroll bar beside the preview, its range set by
  // SetFileChooserPreviewScroll (none when false).
  bool PreviewScrollBar = false;
};

// The chooser's calls back into the layer. Each may be empty. They are made
// from the back end's event pumping (PollEvent, WaitForEvents) on the UI
// thread; they must not open another chooser.
struct TFileChooserEvents {
  std::function<void()> Shown;             // on the screen, ready for input
  std::function<void()> SelectionChanged;  // the highlighted files changed
  std::function<void()> FolderChanged;
  std::function<void()> TypeChanged;       // another filter was picked
  std::function<void(const RECT&)> Moved;  // the user moved or sized it
  std::function<void(int)> ComboChanged;
  std::function<void(bool)> CheckChanged;
  std::function<void(int)> PreviewChoiceChanged;
  std::function<void()> PreviewButtonPressed;
  // The user moved the preview's scroll bar (or turned the wheel over the preview).
  std::function<void(int Position)> PreviewScrolled;
  // Paints the preview of Path into Pixels (ARGB32 of the preview's size,
  // cleared to white). False: nothing to preview.
  std::function<bool(const std::string& Path, cairo_surface_t* Pixels)> PaintPreview;
  // The user chose (true) or cancelled (false). The chooser stays until
  // CloseFileChooser.
  std::function<void(bool Accepted)> Finished;
};

// What the chooser shows now, or what it returned once finished.
struct TFileChooserState {
  std::vector<std::string> Files;  // full paths, default extension applied
  std::string Folder;
  int FilterIndex = 0;
  RECT Rect{};
  int ComboIndex = -1;
  bool Checked = false;
  int PreviewChoice = -1;
};

using TFileChooserId = std::uintptr_t;

// Pattern matching of the type list: Patterns separated by ";" in Windows
// style ("*.rtf;*.doc"), each matched to a file's name (not its folder)
// without regard to case; "*" and "*.*" match every name.
bool FileFilterMatches(const std::vector<std::string>& Patterns, const std::string& Name);
std::vector<std::string> SplitFilterPatterns(const std::string& Patterns);
// Path with "." + DefaultExt added when its name has no extension.
std::string WithDefaultExtension(const std::string& Path, const std::string& DefaultExt);
// The extension a name without one takes when saved with the type FilterIndex
// chosen: that type's own ("*.docx" gives "docx"), or the request's
// DefaultExt for a type of several or of any extension (and when the
// request has none, none).
std::string SaveTypeExtension(const TFileChooserRequest& Request, int FilterIndex);
