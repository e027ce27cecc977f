#pragma once
// TFilePreviewPanel: the preview beside the file dialogs' list. For a
// document file it shows the text laid out readably to the panel's width,
// the pages whole, or nothing, by the preview mode in effect ("OpenDlgPreview",
// or "TemplateDlgPreview" while a template is chosen); for a picture file
// the picture fitted into the panel. The file is read quietly (no question
// but a password, no message) and only when it changed, the mode changed or
// the last reading failed; the preview is painted into the chooser's pixels.
#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>

#include <utility>
#include <vector>

class TDoc;
class TDocPreviewer;
struct TDocProps;
class TPicture;

// The preview modes.
constexpr std::uint8_t pmNone = 0, pmReadable = 1, pmPageLayout = 2, pmProperties = 3;

// The size a picture is drawn at inside an area: its own when it fits both
// ways, else shrunk by the larger of the two ratios (at least 2 x 2 pixels).
struct TFittedSize {
  std::int32_t Width = 0, Height = 0;
  bool Scaled = false;
};
TFittedSize FitPictureToArea(std::int32_t Width, std::int32_t Height, std::int32_t AreaWidth, std::int32_t AreaHeight);

// The lines of the properties preview: label and value (empty: shown as a
// grey "(None)"). The modification lines come only for a document changed
// after it was made, its author only when known.
std::vector<std::pair<std::string, std::string>> PropertyLines(const TDocProps& Props);

class TFilePreviewPanel {
 public:
  TFilePreviewPanel();
  ~TFilePreviewPanel();
  TFilePreviewPanel(const TFilePreviewPanel&) = delete;
  TFilePreviewPanel& operator=(const TFilePreviewPanel&) = delete;

  // Set by the dialog: pictures rather than documents; a save dialog (the
  // format then follows the save filter); the dialog's filter index now.
  std::uint8_t PictureMode = 0;
  std::uint8_t SaveDialog = 0;
  std::int32_t FilterIndex = 0;
  // The mode setting in effect (the open dialogs' unless a caller points it
  // at the template dialogs' setting); changing the mode writes it.
  std::uint8_t* ModeSetting = nullptr;

  std::uint8_t Busy = 0;
  std::uint8_t Valid = 0;
  std::string LastFile;
  std::int32_t DocFormat = 0;
  // Loads so far (for tests of when a file is read again).
  std::int32_t Loads = 0;
  // What the panel's caption shows: a picture's size and file size.
  std::string Caption;

  std::uint8_t Mode() const;
  void SetMode(std::uint8_t Mode);
  // Shows FileName in a preview area of Width x Height pixels; an empty name
  // shows "(None)".
  void ShowFile(const std::string& FileName, std::int32_t Width, std::int32_t Height);
  // The next ShowFile reads the file again (after a dialog and a type change).
  void ForgetFile() { LastFile.clear(); }
  // Paints what ShowFile prepared into Pixels (ARGB32); "(None)" when there is
  // nothing to show. False in mode 0 outside picture mode: no preview at all.
  bool Paint(cairo_surface_t* Pixels);
  // The scroll bar beside a document's preview: the height of what can be
  // shown (0: nothing to scroll) and how far down the preview shows it.
  std::int32_t ScrollExtent() const;
  std::int32_t ScrollPosition = 0;
  // Moves the preview, never beyond the end of the document nor above its top.
  void ScrollTo(std::int32_t Position);
  TDoc* PreviewDoc() const;
  // The preview button: the picture, or the whole document laid out in
  // pages (read once per file), in a large window. Nothing without a valid
  // preview or in the properties mode.
  void ShowFullPreview();
  // The document of the full preview, read on first use; nil when there is none.
  TDoc* LoadFullPreview();
  TDoc* FullDoc() const;

 private:
  void loadDocument(const std::string& FileName, std::int32_t Width, std::int32_t Height);
  void prepareReadable(TDoc& Doc, std::int32_t Width, std::int32_t Height);
  void preparePageLayout(TDoc& Doc, std::int32_t Width, std::int32_t Height);
  std::unique_ptr<TDocPreviewer> Loaded;
  std::unique_ptr<TDocPreviewer> Full;
  std::unique_ptr<TPicture> Picture;
  std::int32_t AreaWidth = 0, AreaHeight = 0;
};
