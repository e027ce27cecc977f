// Adding the selection or a picture to the clip library (see ClipSaves.h).
#include "files/ClipSaves.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/Exceptions.h"
#include "core/settings/Options.h"
#include "core/text/CharClasses.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Utils.h"
#include "platform/nls/CodePages.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/DocServices.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "document/model/TextAccess.h"
#include "files/FileServices.h"
#include "files/FormatLoss.h"
#include "files/SaveCommands.h"
#include "files/SelectionSaves.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t soundSaved = 2060;
// Counted in UTF-16 units, since the cut is made before the name becomes UTF-8; in bytes it can be
// longer.
constexpr std::size_t clipNameLimit = 50;
const char* const clipTitle = "Add To Clip Library";
const char* const outsideLibraryMessage = "Clips must be saved to the \"%s\" folder, or any of its subfolders.";
const char* const openDocumentNameMessage =
    "You cannot overwrite open documents. A document with same name (\"%s\") is already open from the same folder. "
    "You can either save the present document to a different name, or retain the same name for this second "
    "document by saving it to a different folder.";

// Absolute, with links and ".." resolved as far as the path exists, so it also works for a clip
// not written yet. When the file system reports an error, the name is tidied as text instead.
fs::path canonicalPath(const std::string& Name) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(Name, ec), ec);
  return ec ? fs::path(Name).lexically_normal() : p;
}

// Library/Subfolder/ when Subfolder names a folder inside the library, else "".
std::string existingSubfolder(const std::string& Library, const std::string& Subfolder) {
  // The remembered folder may have been deleted since the last clip, or may lead out of the
  // library through ".."; either way the answer is empty, which withSubfolder reads as the library
  // itself.
  if (Subfolder.empty()) return {};
  const std::string folder = Library + "/" + Subfolder;
  std::error_code ec;
  if (!fs::is_directory(folder, ec) || !IsFileInFolder(folder, Library)) return {};
  return Subfolder;
}

// The first of Folder + "Clip 1." + Extension, "Clip 2." ... that names no
// file (the folder is taken as it is, "%" and all).
std::string freeClipName(const std::string& Folder, const std::string& Extension) {
  // Gaps are filled: with "Clip 1" and "Clip 3" present the answer is "Clip 2". Nothing is created
  // here, so the name is a proposal and not a reservation.
  for (std::int32_t i = 1;; ++i) {
    std::string name = Folder + "Clip " + std::to_string(i) + "." + Extension;
    if (!IsExistingFile(name)) return name;
  }
}

// The result ends in a slash so that a file name can be appended directly: "/lib" and "Images"
// give "/lib/Images/", and an empty subfolder gives "/lib/".
std::string withSubfolder(const std::string& Library, const std::string& Subfolder) {
  return Library + "/" + (Subfolder.empty() ? std::string() : Subfolder + "/");
}

// Makes the library and its "Images" and "Tables" folders; false (said why) when it cannot.
bool makeLibraryFolders(const std::string& Library) {
  for (const char* sub : {"", "Images", "Tables"}) {
    const fs::path folder = fs::path(Library) / sub;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) {
      ShowError(FormatMessage("Cannot create folder \"%s\".", folder.lexically_normal().string()));
      return false;
    }
  }
  return true;
}

// The lower end of the first selected range.
TTextPos firstSelectedPos(const TDoc& Doc) {
  // Needs at least one selected range, which AddToClipLibrary checks first. The ends are compared
  // because a range may be stored with its start after its end.
  const TFragment& f = *Doc.Selection->GetItem(0);
  return CompareTextPos(f.StartPos, f.EndPos) <= 0 ? f.StartPos : f.EndPos;
}

// The one selected picture (not a horizontal rule), else nil.
TDocObject* selectedPicture(const TDoc& Doc) {
  if (!IsObjectSelected(Doc)) return nullptr;
  TDocObject* object = GetObjectAt(Doc, firstSelectedPos(Doc));
  // Image is tested here because AddToClipLibrary dereferences it without a check of its own.
  return object && !object->IsHorizontalRule() && object->Image ? object : nullptr;
}

void clipSaved(const std::string& FileName) {
  Options.ClipLib.RecentClip = FileName;
  if (DocServices().UpdateUI) DocServices().UpdateUI();
}

// Runs the save dialog again until a file is written, the write fails or the user gives up. A
// folder outside the library, an open document's name or a declined format starts another round,
// with the proposal built anew from the remembered folder.
void addTextClip(TDoc& Doc, const std::string& Library) {
  TClipLibraryOptions& clipLib = Options.ClipLib;
  clipLib.AddTextClip_RecentFolder = existingSubfolder(Library, clipLib.AddTextClip_RecentFolder);
  // The dialog keeps the filter it had last, until the loss question asks for the default one.
  bool keepFilter = true;
  const auto run = FileServices().RunSaveDialog;
  for (;;) {
    const std::string folder = withSubfolder(Library, clipLib.AddTextClip_RecentFolder);
    const std::string extension = DocFormatExtensions[DefaultSaveFormat()];
    const std::string name = ClipNameFromSelection(Doc);
    TSaveDialogRequest request;
    request.Title = clipTitle;
    request.Format = DefaultSaveFormat();
    request.KeepFilter = keepFilter;
    request.FileName = name.empty() ? freeClipName(folder, extension) : folder + name + "." + extension;
    if (!run || !run(Doc, request)) return;
    keepFilter = true;
    const TDocFormat format = request.Format;
    if (!IsFileInFolder(request.FileName, Library)) {
      ShowInformation(FormatMessage(outsideLibraryMessage, Library));
      continue;
    }
    const auto isOpen = DocServices().IsDocumentOpen;
    if (isOpen && isOpen(request.FileName)) {
      ShowWarning(FormatMessage(openDocumentNameMessage, request.FileName));
      continue;
    }
    TFragment first = *Doc.Selection->GetItem(0);
    if (ConfirmLossyFormat(Doc, &first, format)) {
      // Another format: the dialog again, on the default one, in the folder chosen.
      keepFilter = false;
      clipLib.AddTextClip_RecentFolder = ClipSubfolder(request.FileName);
      Doc.LossWarningDone = 0;
      continue;
    }
    // An encrypted clip asks for a password of its own; the document keeps its.
    const std::string password = Doc.ConcealedPassword;
    // Cleared so that the writer finds no password to reuse. Both ways out of the write put the
    // saved one back: the catch block after an exception, the line below it after a normal return.
    if (format == dfEncrypted) Doc.ConcealedPassword.clear();
    bool written = false;
    try {
      written = WriteSelectionToFile(Doc, request.FileName, format);
    } catch (...) {
      Doc.ConcealedPassword = password;
      throw;
    }
    Doc.ConcealedPassword = password;
    if (written) {
      if (FileServices().PlaySoundEvent) FileServices().PlaySoundEvent(soundSaved);
      clipLib.AddTextClip_RecentFolder = ClipSubfolder(request.FileName);
      clipSaved(request.FileName);
    }
    return;
  }
}

void addPictureClip(TDocObjectImage& Image, const std::string& Library) {
  TClipLibraryOptions& clipLib = Options.ClipLib;
  clipLib.AddGraphicClip_RecentFolder = existingSubfolder(Library, clipLib.AddGraphicClip_RecentFolder);
  // Empty means that no valid folder is remembered or that the last picture went directly into the
  // library; both start in "Images", which makeLibraryFolders has made by now.
  if (clipLib.AddGraphicClip_RecentFolder.empty()) clipLib.AddGraphicClip_RecentFolder = "Images";
  TPictureDialogRequest request;
  request.Title = clipTitle;
  // The filter counts from 1 and the extension table from 0. The stored setting and the dialog's
  // answer are both clamped, since another value would index outside the table: a stored 0 becomes
  // 1 and picks entry 0.
  request.FilterIndex = std::clamp(Options.Internal.SavePictDlgFilter, 1, 7);
  const auto run = FileServices().RunSavePictureDialog;
  for (;;) {
    const std::string folder = withSubfolder(Library, clipLib.AddGraphicClip_RecentFolder);
    request.FileName = freeClipName(folder, PictureKindExtensions[request.FilterIndex - 1]);
    if (!run || !run(request)) return;
    request.FilterIndex = std::clamp(request.FilterIndex, 1, 7);
    Options.Internal.SavePictDlgFilter = request.FilterIndex;
    if (IsFileInFolder(request.FileName, Library)) break;
    ShowInformation(FormatMessage(outsideLibraryMessage, Library));
  }
  if (!WritePictureFile(Image, request.FileName, request.FilterIndex - 1)) return;
  clipLib.AddGraphicClip_RecentFolder = ClipSubfolder(request.FileName);
  clipSaved(request.FileName);
}

}  // namespace

std::string ClipLibraryFolder() {
  const auto folder = FileServices().ClipLibraryFolder;
  if (!folder) return {};
  // Trailing slashes go because callers append "/" themselves; a lone "/" stays.
  std::string library = folder();
  while (library.size() > 1 && library.back() == '/') library.pop_back();
  return library;
}

std::string ClipSubfolder(const std::string& File) {
  const std::string library = ClipLibraryFolder();
  if (library.empty() || !IsFileInFolder(File, library)) return {};
  // Both sides are made canonical first, as the relative path is worked out on text alone and a
  // link or ".." in one of them would spoil it. With the library "/lib", "/lib/Images/a/x.rtf"
  // gives "Images/a", and "/lib/x.rtf" gives ".", which becomes empty.
  const fs::path relative = canonicalPath(File).parent_path().lexically_relative(canonicalPath(library));
  const std::string text = relative.generic_string();
  return text == "." ? std::string() : text;
}

std::string ClipNameFromSelection(TDoc& Doc) {
  if (!Doc.Selection || Doc.Selection->GetCount() == 0) return {};
  TFragment bounds{};
  Doc.Selection->GetBounds(bounds);
  TFragment span{bounds.StartPos, bounds.StartPos};
  const TPar* par = Doc.GetPar(span.StartPos.Par);
  if (!par) return {};
  // The end stops one short of the paragraph's length but not before the start. For a length of 20
  // and a start at 5 it is 19; a selection ending at 12 in that paragraph then lowers it to 12.
  span.EndPos.Offset = std::max(par->GetLength() - 1, span.StartPos.Offset);
  if (CompareTextPos(bounds.EndPos, span.EndPos) < 0) span.EndPos = bounds.EndPos;
  // Within the span, the name ends with the sentence it starts in.
  TFragment sentence{};
  GetSentenceAt(Doc, span.StartPos, sentence);
  // The sentence counts if it is not empty, holds the start and ends inside the span; otherwise
  // the end found above stays.
  if (CompareTextPos(sentence.StartPos, sentence.EndPos) < 0 && CompareTextPos(sentence.StartPos, span.StartPos) <= 0 &&
      CompareTextPos(sentence.EndPos, span.StartPos) > 0 && CompareTextPos(sentence.EndPos, span.EndPos) <= 0)
    span.EndPos = sentence.EndPos;
  std::u16string text;
  if (CompareTextPos(span.StartPos, span.EndPos) < 0) GetFragmentText(Doc, span, 0, text);
  while (!text.empty()) {
    const std::uint8_t code = CharClassByte(text.back());
    if (!(text.back() < u' ' || (code && InClass(WordSeparators, code)))) break;
    text.pop_back();
  }
  if (text.size() > clipNameLimit) {
    text.resize(clipNameLimit);
    // Never half of a character outside the basic plane.
    if (text.back() >= 0xD800 && text.back() < 0xDC00) text.pop_back();
  }
  std::string name = WideToUtf8(text);
  CleanFileName(name, false);
  return name;
}

void AddToClipLibrary(TDoc& Doc) {
  const std::string library = ClipLibraryFolder();
  if (library.empty() || !Doc.Selection || Doc.Selection->GetCount() == 0) return;
  if (!makeLibraryFolders(library)) return;
  PushCurrentFolder();
  try {
    // Adjoining pieces are merged before the picture check and the clip writing read the ranges.
    JoinTouchingFragments(Doc, *Doc.Selection);
    if (TDocObject* picture = selectedPicture(Doc)) addPictureClip(*picture->Image, library);
    else addTextClip(Doc, library);
  } catch (...) {
    // The folder pushed above is popped on the exception path as well, so pushes and pops stay
    // paired.
    PopCurrentFolder();
    throw;
  }
  PopCurrentFolder();
}
