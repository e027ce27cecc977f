// Saving the selection and naming picture files (see SelectionSaves.h).
#include "files/SelectionSaves.h"

#include <cctype>
#include <climits>
#include <filesystem>

#include "core/Exceptions.h"
#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Utils.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "document/model/TextAccess.h"
#include "files/FileServices.h"
#include "files/FormatLoss.h"
#include "files/SaveCommands.h"
#include "files/SaveDriver.h"

namespace {

constexpr std::uint16_t lsDocumentsFolder = 0x0080;
constexpr std::int32_t soundSaved = 2060;

const char* const openDocumentNameMessage =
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
  if (CompareTextPos(sentence.StartPos, sentence.EndPos) < 0) GetFragmentText(Doc, sentence, 0, text);
  while (!text.empty() && (isSentenceEnd(text.back()) || text.back() < u' ')) text.pop_back();
  return text;
}

TFragment selectionRange(TDoc& Doc) {
  TFragment range{};
  if (Doc.Selection && HasSelection(Doc)) Doc.Selection->GetBounds(range);
  else range = MainTextRange(Doc);
  return range;
}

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
  return p + Value.size();
}

}  // namespace

bool WriteSelectionToFile(TDoc& Doc, const std::string& FileName, TDocFormat Format) {
  TDocSavingOptions o;
  o.Format = Format;
  o.Flags = soCopy;
  o.DocumentName = Doc.FileName;
  o.Range = selectionRange(Doc);
  o.SavingSelection = true;
  const int handle = Doc.FileHandle;
  const std::string name = Doc.FileName;
  Doc.FileHandle = 0;
  Doc.FileName = FileName;
  Doc.SelectionDoc = 1;
  std::int32_t r = 2;
  try {
    r = SaveDocument(Doc, o);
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

void SaveSelectionAs(TDoc& Doc) {
  const TDocProps props = Doc.Props;
  PushCurrentFolder();
  TInternalOptions& internal = Options.Internal;
  bool fallback = false;
  for (;;) {
    TSaveDialogRequest request;
    request.Title = "Save Selection As";
    const std::int32_t format = fallback ? DefaultSaveFormat() : internal.SaveSelAs_DefDocFmt;
    request.Format = IsWritableFormat(format) ? format : DefaultSaveFormat();
    std::string name;
    Doc.MakeUntitledName(name);
    std::string folder = lastSelectionFolder.empty() ? GetCurrentFolder() : lastSelectionFolder;
    if (Options.LoadSave.Flags & lsDocumentsFolder) folder = GetInitialDocFolder();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    request.FileName = folder + ExtractFileName(ChangeExtensionToFormat(name, request.Format));
    const auto run = FileServices().RunSaveDialog;
    if (!run || !run(Doc, request)) break;
    lastSelectionFolder = ExtractFilePath(request.FileName);
    const auto isOpen = DocServices().IsDocumentOpen;
    if (isOpen && isOpen(request.FileName)) {
      ShowWarning(FormatMessage(openDocumentNameMessage, request.FileName));
      break;
    }
    const TDocFormat chosen = request.Format;
    TFragment first = selectionRange(Doc);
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
        internal.SaveSelAs_DefDocFmt = chosen;
        if (FileServices().PlaySoundEvent) FileServices().PlaySoundEvent(soundSaved);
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

std::string ExpandPictureTemplate(const std::string& Template, std::int32_t Number, std::int32_t Digits,
                                  const std::string& Extension) {
  std::string name = Template;
  const std::size_t after = replaceOnce(name, "%s", padded(Number, Digits), 0);
  if (after != std::string::npos) replaceOnce(name, "%s", Extension, after);
  return name;
}

void LearnPictureName(TPictureNaming& Naming, const std::string& ChosenFile, bool Asked, bool OneObjectSelected) {
  const std::string base = RemoveFileExt(ExtractFileName(ChosenFile));
  std::size_t n = 0;
  while (n < base.size() && std::isdigit(static_cast<unsigned char>(base[base.size() - 1 - n]))) ++n;
  const std::string stem = base.substr(0, base.size() - n);
  long long number = -1;
  if (n > 0 && n <= 10) {
    number = std::stoll(base.substr(base.size() - n));
    if (number > INT_MAX) number = -1;
  }
  if (number >= 0) {
    Naming.Template = stem + "%s.%s";
    Naming.Index = static_cast<std::int32_t>(number);
    Naming.Digits = static_cast<std::int32_t>(n);
  } else if (Asked && OneObjectSelected) {
    Naming.Template = "Picture%s.%s";
  } else {
    if (Asked) Naming.Index = 1;
    Naming.Template = stem.empty() ? std::string("Picture%s.%s") : stem + "%s.%s";
  }
  Naming.Index = Naming.Index >= INT_MAX ? 1 : Naming.Index + 1;
}

std::string FirstFreeNumberedName(const std::string& Pattern) {
  for (std::int32_t i = 1;; ++i) {
    std::string name = Pattern;
    replaceOnce(name, "%d", std::to_string(i), 0);
    if (name == Pattern || !IsExistingFile(name)) return name;
  }
}
