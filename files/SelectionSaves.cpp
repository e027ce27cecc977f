// Saving the selection and naming picture files (see SelectionSaves.h).
#include "files/SelectionSaves.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>
#include <sstream>

#include "core/Exceptions.h"
#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "core/ui/MessageBox.h"
#include "core/graphics/Bitmap.h"
#include "core/graphics/JPEGImage.h"
#include "core/graphics/Metafile.h"
#include "core/utils/Utils.h"
#include "document/model/CompoundFragment.h"
#include "document/model/DocObjects.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "document/model/TableStructure.h"
#include "document/model/TextAccess.h"
#include "files/FileServices.h"
#include "files/FormatLoss.h"
#include "files/SaveCommands.h"
#include "files/SaveDriver.h"
#include "codecs/images/MetafileBitmaps.h"
#include "codecs/images/PictureClasses.h"
#include "codecs/images/PictureColors.h"
#include "platform/files/Files.h"

namespace {

// Writes the selection as a document file, numbers picture file names and encodes document
// pictures as image files. SaveSelectionAs runs the dialog loop and hands the chosen file to
// WriteSelectionToFile, which lends the document another name and handle during the save.
// SavePictures collects the selected images and passes them one by one to savePicture:
// ExpandPictureTemplate proposes a name, LearnPictureName moves the numbering on, and
// WritePictureFile writes what EncodePictureFile returns. The numbering and the last formats live
// in Options.Internal and the last folders in file-level strings, so they carry over from one call
// to the next.
constexpr std::uint16_t documentsFolderFlag = 0x0080;
constexpr std::int32_t soundSelectionSaved = 2060;

const char* const selectionOverOpenMessage =
    "You cannot overwrite open documents. A document with same name (\"%s\") is already open from the same folder. "
    "You can either save the present document to a different name, or retain the same name for this second "
    "document by saving it to a different folder.";

// The folder the Save Selection As dialog opened last.
std::string lastSelectionFolder;

bool isSentenceEnd(char16_t c) { return c == u'!' || c == u'.' || c == u'?'; }

// The sentence the selection begins with, without its closing marks.
std::u16string sentenceTitle(TDoc& Doc, const TFragment& Range) {
  TFragment sentence{};
  GetSentenceAt(Doc, Range.StartPos, sentence);
  std::u16string text;
  // An empty sentence range leaves the text empty, and SaveSelectionAs then keeps the document's
  // own title. Otherwise the loop below strips closing marks and control characters from the end,
  // so "Done?!" followed by a carriage return becomes "Done".
  if (CompareTextPos(sentence.StartPos, sentence.EndPos) < 0) GetFragmentText(Doc, sentence, 0, text);
  while (!text.empty() && (isSentenceEnd(text.back()) || text.back() < u' ')) text.pop_back();
  return text;
}

// Without a selection the range of MainTextRange stands in, so callers have a range to write in
// either case.
TFragment selectionRange(TDoc& Doc) {
  TFragment range{};
  if (Doc.Selection && HasSelection(Doc)) Doc.Selection->GetBounds(range);
  else range = MainTextRange(Doc);
  return range;
}

// Pads on the left and cuts nothing: 7 with three digits gives "007", while 1234 with three digits
// stays "1234". The size test also keeps the unsigned subtraction from wrapping.
std::string padded(std::int32_t Number, std::int32_t Digits) {
  std::string text = std::to_string(Number);
  if (static_cast<std::int32_t>(text.size()) < Digits) text.insert(0, static_cast<std::size_t>(Digits) - text.size(), '0');
  return text;
}

// Text with its first Mark (from At on) replaced by Value; npos when none.
std::size_t replaceOnce(std::string& Text, const std::string& Mark, const std::string& Value, std::size_t At) {
  const std::size_t p = Text.find(Mark, At);
  if (p == std::string::npos) return p;
  Text.replace(p, Mark.size(), Value);
  // The returned position lies behind the inserted value, so a second search started there cannot
  // hit a mark that came in with the value.
  return p + Value.size();
}

}  // namespace

// While the save runs, the document carries the new name, no file handle and the SelectionDoc
// mark. Name and handle are put back and the mark is cleared both after the save and in the catch
// block, so another borrowed field has to be restored in both places. The result is true only when
// the save routine returned 0.
bool WriteSelectionToFile(TDoc& Doc, const std::string& FileName, TDocFormat Format) {
  TDocSavingOptions o;
  o.Format = Format;
  o.Flags = soCopy;
  // Taken before Doc.FileName is replaced below, so the options still carry the document's real
  // name.
  o.DocumentName = Doc.FileName;
  o.Range = selectionRange(Doc);
  o.SavingSelection = true;
  // One range is written from the document itself; several ranges (or a
  // DOCX file from inside a table) through a working copy that holds only
  // them.
  const bool oneRange = !Doc.Selection || !HasSelection(Doc) || HasSingleSelection(Doc);
  const bool docxInTable = Format == dfDocx && IsParInTable(Doc, Doc.Caret.Par);
  const auto throughCopy = FileServices().SaveSelectionCopy;
  // The copy route needs a selection and the SaveSelectionCopy service; without that service
  // SaveDocument gets the bounds of the whole selection.
  const bool copy = throughCopy && Doc.Selection && HasSelection(Doc) && (!oneRange || docxInTable);
  const int handle = Doc.FileHandle;
  const std::string name = Doc.FileName;
  Doc.FileHandle = 0;
  Doc.FileName = FileName;
  Doc.SelectionDoc = 1;
  std::int32_t r = 2;
  try {
    r = copy ? throughCopy(Doc, o) : SaveDocument(Doc, o);
  } catch (...) {
    Doc.FileName = name;
    Doc.FileHandle = handle;
    Doc.SelectionDoc = 0;
    throw;
  }
  Doc.FileName = name;
  Doc.FileHandle = handle;
  Doc.SelectionDoc = 0;
  return r == 0;
}

// The dialog is shown at most twice: when ConfirmLossyFormat returns true the loop starts over
// with fallback set, and the second round does not ask about losses again. The properties are
// copied at the top and put back at the end, because the title and PromptProperties change them
// for the new file alone.
void SaveSelectionAs(TDoc& Doc) {
  const TDocProps props = Doc.Props;
  PushCurrentFolder();
  TInternalOptions& internal = Options.Internal;
  bool fallback = false;
  for (;;) {
    TSaveDialogRequest request;
    request.Title = "Save Selection As";
    const std::int32_t format = fallback ? DefaultSaveFormat() : internal.SaveSelAs_DefDocFmt;
    // The remembered format comes from the options and may be one that cannot be written, so it is
    // checked before it is proposed.
    request.Format = IsWritableFormat(format) ? format : DefaultSaveFormat();
    std::string name;
    Doc.MakeUntitledName(name);
    std::string folder = lastSelectionFolder.empty() ? GetCurrentFolder() : lastSelectionFolder;
    // With this flag set, the initial document folder wins over the folder remembered from the
    // last dialog.
    if (Options.LoadSave.Flags & documentsFolderFlag) folder = GetInitialDocFolder();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    request.FileName = folder + ExtractFileName(ChangeExtensionToFormat(name, request.Format));
    const auto run = FileServices().RunSaveDialog;
    if (!run || !run(Doc, request)) break;
    lastSelectionFolder = ExtractFilePath(request.FileName);
    const auto isOpen = DocServices().IsDocumentOpen;
    if (isOpen && isOpen(request.FileName)) {
      ShowWarning(FormatMessage(selectionOverOpenMessage, request.FileName));
      break;
    }
    const TDocFormat chosen = request.Format;
    TFragment first = selectionRange(Doc);
    // With several ranges the loss check gets the first one, not the bounds that span them all.
    if (Doc.Selection && Doc.Selection->GetCount() > 0) first = *Doc.Selection->GetItem(0);
    if (!fallback && ConfirmLossyFormat(Doc, &first, chosen)) {
      // Another format: the dialog again, on the default one.
      fallback = true;
      continue;
    }
    // An encrypted file asks for its own password; the document keeps its.
    const std::string password = Doc.ConcealedPassword;
    if (chosen == dfEncrypted) Doc.ConcealedPassword.clear();
    const std::u16string title = sentenceTitle(Doc, selectionRange(Doc));
    if (!title.empty()) Doc.Props.Title = title;
    try {
      if (PromptProperties(Doc, true) && WriteSelectionToFile(Doc, request.FileName, chosen)) {
        // The format is remembered only after the properties were confirmed and the file was
        // written; a cancelled or failed save leaves the earlier choice in place.
        internal.SaveSelAs_DefDocFmt = chosen;
        if (FileServices().PlaySoundEvent) FileServices().PlaySoundEvent(soundSelectionSaved);
      }
    } catch (...) {
      Doc.ConcealedPassword = password;
      Doc.Props = props;
      PopCurrentFolder();
      throw;
    }
    Doc.ConcealedPassword = password;
    break;
  }
  if (fallback) Doc.LossWarningDone = 0;
  Doc.Props = props;
  PopCurrentFolder();
  if (FileServices().InvalidateUI) FileServices().InvalidateUI();
}

// "Picture%s.%s" with number 7, three digits and "png" becomes "Picture007.png". The extension is
// looked for only behind the number, and a template without any "%s" comes back unchanged.
std::string ExpandPictureTemplate(const std::string& Template, std::int32_t Number, std::int32_t Digits,
                                  const std::string& Extension) {
  std::string name = Template;
  const std::size_t after = replaceOnce(name, "%s", padded(Number, Digits), 0);
  if (after != std::string::npos) replaceOnce(name, "%s", Extension, after);
  return name;
}

// Splits the name, without its extension, into a stem and the digits at its end. "scan007.png"
// gives the stem "scan", number 7 and three digits, so the next name proposed is "scan008". A name
// of digits alone, such as "0041", leaves an empty stem and the template "%s.%s".
void LearnPictureName(TPictureNaming& Naming, const std::string& ChosenFile, bool Asked, bool OneObjectSelected) {
  const std::string base = RemoveFileExt(ExtractFileName(ChosenFile));
  std::size_t n = 0;
  while (n < base.size() && std::isdigit(static_cast<unsigned char>(base[base.size() - 1 - n]))) ++n;
  const std::string stem = base.substr(0, base.size() - n);
  long long number = -1;
  // Ten digits are enough for INT_MAX (2147483647). Longer runs are not parsed, and a larger
  // ten-digit number is set back to -1; both go on below as names without a number, with the
  // digits already cut from the stem.
  if (n > 0 && n <= 10) {
    number = std::stoll(base.substr(base.size() - n));
    if (number > INT_MAX) number = -1;
  }
  if (number >= 0) {
    Naming.Template = stem + "%s.%s";
    Naming.Index = static_cast<std::int32_t>(number);
    Naming.Digits = static_cast<std::int32_t>(n);
  } else if (Asked && OneObjectSelected) {
    // The index is left as it is here, so the default names run on from the number reached before.
    Naming.Template = "Picture%s.%s";
  } else {
    // The file the user just named counts as number 1. With the step below and three digits,
    // "trip.png" is therefore followed by "trip002.png".
    if (Asked) Naming.Index = 1;
    Naming.Template = stem.empty() ? std::string("Picture%s.%s") : stem + "%s.%s";
  }
  Naming.Index = Naming.Index >= INT_MAX ? 1 : Naming.Index + 1;
}

// A pattern without "%d" is returned at once, whether or not the file exists; the loop would
// otherwise test the same name for ever.
std::string FirstFreeNumberedName(const std::string& Pattern) {
  for (std::int32_t i = 1;; ++i) {
    std::string name = Pattern;
    replaceOnce(name, "%d", std::to_string(i), 0);
    if (name == Pattern || !IsExistingFile(name)) return name;
  }
}

// ---- picture files ----------------------------------------------------------------------------

const char* const PictureKindExtensions[7] = {"bmp", "emf", "wmf", "jpg", "gif", "png", "tif"};
// The entries must keep the order of the pk constants and of PictureKindExtensions, since
// savePicture takes the kind as the filter index minus 1.
const char* const SavePictureFilter =
    "Windows Bitmaps (*.bmp)|*.bmp|Enhanced Metafile (*.emf)|*.emf|Windows Metafile (*.wmf)|*.wmf|JPEG File "
    "Interchange Format (*.jpg;*.jpeg)|*.jpg;*.jpeg|CompuServe GIF (*.gif)|*.gif|Portable Network Graphics "
    "(*.png)|*.png|Tag Image File Format (*.tif;*.tiff)|*.tif;*.tiff";
// The entry for all picture types has to stay the eleventh, after seven kinds that can be saved
// and three that can only be read, because OpenPictureAllTypesIndex points at it.
const char* const OpenPictureFilter =
    "Windows Bitmaps (*.bmp)|*.bmp|Enhanced Metafile (*.emf)|*.emf|Windows Metafile (*.wmf)|*.wmf|JPEG File "
    "Interchange Format (*.jpg;*.jpeg)|*.jpg;*.jpeg|CompuServe GIF (*.gif)|*.gif|Portable Network Graphics "
    "(*.png)|*.png|Tag Image File Format (*.tif;*.tiff)|*.tif;*.tiff|Kodak Photo CD (*.pcd)|*.pcd|Zsoft Paint Brush "
    "(*.pcx)|*.pcx|Truevision Targa (*.tga)|*.tga|All Picture Types|*.bmp;*.emf;*.wmf;*.jpg;*.jpeg;*.gif;*.png;"
    "*.tif;*.tiff;*.pcd;*.pcx;*.tga|All Files (*.*)|*.*";

namespace {

std::string saveToBytes(TGraphic& Graphic) {
  std::ostringstream out;
  Graphic.SaveToStream(out);
  return out.str();
}

// The picture as a bitmap: a metafile drawn at the picture's size, other
// pictures at their own.
void pictureBitmap(TDocObjectImage& Image, TBitmap& Bitmap) {
  TGraphic* picture = Image.Picture.get();
  std::int32_t w = picture->GetWidth(), h = picture->GetHeight();
  if (Image.ImageKind == ikMetafile && Image.Object) Image.Object->GetPixelSize(w, h);
  // A bitmap needs at least one pixel each way, so a size of 0 becomes 1.
  w = std::max(w, 1);
  h = std::max(h, 1);
  if (auto* metafile = dynamic_cast<TMetafile*>(picture)) {
    RenderMetafileToBitmap(metafile->GetHandle(), Bitmap, SIZE{w, h});
    return;
  }
  Bitmap.SetSize(w, h);
  TBitmapCanvas* canvas = Bitmap.GetCanvas();
  // The white ground shows wherever the picture leaves pixels undrawn.
  canvas->Brush->WriteColor(0xFFFFFF);
  const RECT r{0, 0, w, h};
  canvas->FillRect(r);
  picture->Draw(canvas, r);
}

}  // namespace

// Takes one of three routes: the stored bytes as they are, a metafile saved again as EMF or WMF,
// or a drawing into a bitmap that the target class then encodes. A stored metafile that came from
// a WMF does not count as EMF and takes the second route.
std::string EncodePictureFile(TDocObjectImage& Image, std::int32_t Kind) {
  const std::uint8_t kind = Image.ImageKind;
  // The picture's own bytes where they already are of the kind.
  if ((Kind == pkEmf && kind == ikMetafile && !Image.FromWmf) || (Kind == pkJpeg && kind == ikJpeg) ||
      (Kind == pkPng && kind == ikPng)) {
    const std::vector<std::uint8_t> data = Image.ReadData();
    if (data.empty()) throw EQuilloraError("The picture's data cannot be read.");
    return std::string(data.begin(), data.end());
  }
  // Noted so that a picture found unloaded is unloaded again once its bytes are made.
  const bool wasUnloaded = Image.Unloaded != 0;
  Image.SetUnloaded(false);
  if (!Image.Picture) throw EQuilloraError("The picture cannot be read.");
  std::string bytes;
  if ((Kind == pkEmf || Kind == pkWmf) && kind == ikMetafile) {
    TMetafile metafile;
    metafile.Assign(Image.Picture.get());
    metafile.Enhanced = Kind == pkEmf;
    bytes = saveToBytes(metafile);
  } else {
    TBitmap bitmap;
    pictureBitmap(Image, bitmap);
    switch (Kind) {
      case pkBmp:
        ReduceBitmapColors(bitmap);
        bytes = saveToBytes(bitmap);
        break;
      case pkEmf:
      case pkWmf: {
        TMetafile metafile;
        metafile.AdoptHandle(BitmapToMetafile(bitmap));
        metafile.Enhanced = Kind == pkEmf;
        bytes = saveToBytes(metafile);
        break;
      }
      case pkJpeg: {
        TJPEGImage jpeg;
        jpeg.Assign(&bitmap);
        bytes = saveToBytes(jpeg);
        break;
      }
      case pkGif: {
        TGIFImage gif;
        gif.Assign(&bitmap);
        bytes = saveToBytes(gif);
        break;
      }
      case pkPng: {
        TPNGImage png;
        png.Assign(&bitmap);
        ReduceBitmapColors(png);
        bytes = saveToBytes(png);
        break;
      }
      // Takes pkTiff and also any kind outside the known ones.
      default: {
        TTiffImage tiff;
        tiff.Assign(&bitmap);
        bytes = saveToBytes(tiff);
        break;
      }
    }
  }
  if (wasUnloaded) Image.SetUnloaded(true);
  return bytes;
}

// The bytes are made in full before the file is touched, so a picture that cannot be encoded
// leaves an existing file as it was.
bool WritePictureFile(TDocObjectImage& Image, const std::string& FileName, std::int32_t Kind) {
  std::string bytes, message;
  try {
    bytes = EncodePictureFile(Image, Kind);
  } catch (const std::exception& e) {
    ShowError(FormatMessage("Cannot save the picture \"%s\". %s", FileName, e.what()));
    return false;
  }
  DWORD err = 0;
  if (!WriteFileAtomically(FileName, bytes, &err, &message)) {
    ShowError(FormatMessage("Error writing file \"%s\". %s", FileName, message));
    return false;
  }
  if (IsInClipLibrary(FileName) && FileServices().InvalidateUI) FileServices().InvalidateUI();
  return true;
}

namespace {

// The folder of the last picture saved.
std::string lastPictureFile;

// Names one picture (with the dialog when Ask, else the next free number)
// and writes it; false when the dialog was cancelled.
bool savePicture(TDoc& Doc, TDocObjectImage& Image, bool Ask, std::int32_t& FilterIndex) {
  TInternalOptions& o = Options.Internal;
  // The numbering is worked on in a copy and stored only after the loop, so a cancelled dialog
  // uses up no number.
  TPictureNaming naming{o.SavePict_Template, o.SavePict_Index, o.SavePict_Digits};
  TPictureDialogRequest request;
  request.FilterIndex = std::clamp(FilterIndex, 1, 7);
  // When asked, the loop runs once and the user's name stands, even for an existing file.
  // Otherwise it goes on until a name is free: LearnPictureName moves the index on in each round,
  // so if "Picture004.png" exists, "Picture005.png" is tried next.
  for (;;) {
    std::string folder = ExtractFilePath(lastPictureFile);
    if (folder.empty()) folder = GetCurrentFolder();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    request.FileName =
        folder + ExpandPictureTemplate(naming.Template, naming.Index, naming.Digits,
                                       PictureKindExtensions[request.FilterIndex - 1]);
    if (Ask) {
      const auto run = FileServices().RunSavePictureDialog;
      if (!run || !run(request)) return false;
      // The dialog's answer is brought back into 1 to 7 because it selects the extension and the
      // kind.
      request.FilterIndex = std::clamp(request.FilterIndex, 1, 7);
    }
    lastPictureFile = request.FileName;
    LearnPictureName(naming, request.FileName, Ask, IsObjectSelected(Doc));
    if (Ask || !IsExistingFile(request.FileName)) break;
  }
  o.SavePict_Template = naming.Template;
  o.SavePict_Index = naming.Index;
  o.SavePict_Digits = std::clamp(naming.Digits, 1, 10);
  FilterIndex = request.FilterIndex;
  // A failed write has shown its own message and does not change the result, so SavePictures goes
  // on with the next picture.
  WritePictureFile(Image, request.FileName, request.FilterIndex - 1);
  return true;
}

}  // namespace

// The first picture goes through the dialog, and cancelling it ends the whole command. The filter
// index chosen there is passed on by reference, which gives the remaining pictures the same kind,
// while lastPictureFile gives them the same folder.
void SavePictures(TDoc& Doc) {
  TList objects;
  FindObjectsInSelection(Doc, &objects, nullptr, 1);
  std::vector<TDocObjectImage*> images;
  for (std::int32_t i = 0; i < objects.Count; ++i) {
    auto* object = objects.Get<TDocObject>(i);
    if (object && object->Image) images.push_back(object->Image.get());
  }
  if (images.empty()) return;
  TFileServices& fs = FileServices();
  // Progress needs more than one picture and a BeginProgress service; the later progress calls
  // test this flag so that they stay paired with the start.
  const bool progress = images.size() > 1 && fs.BeginProgress;
  if (progress) fs.BeginProgress(static_cast<std::int64_t>(images.size()), "Saving pictures...");
  PushCurrentFolder();
  std::int32_t filter = Options.Internal.SavePictDlgFilter;
  bool first = false;
  try {
    first = savePicture(Doc, *images[0], true, filter);
    if (first) {
      Options.Internal.SavePictDlgFilter = filter;
      for (std::size_t i = 1; i < images.size(); ++i) {
        savePicture(Doc, *images[i], false, filter);
        if (progress && fs.SetProgress) fs.SetProgress(static_cast<std::int64_t>(i));
      }
      if (fs.PlaySoundEvent) fs.PlaySoundEvent(soundSelectionSaved);
    }
  } catch (...) {
    PopCurrentFolder();
    if (progress && fs.EndProgress) fs.EndProgress(false);
    throw;
  }
  PopCurrentFolder();
  // Tells the progress display whether the run was carried out or cancelled in the dialog.
  if (progress && fs.EndProgress) fs.EndProgress(first);
}
