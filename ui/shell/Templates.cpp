// Document templates: the templates folder, the built-in templates, loading a
// template and copying it into a new document.
#include "ui/shell/Templates.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "core/Exceptions.h"
#include "core/containers/Memory.h"
#include "core/settings/Options.h"
#include "core/ui/Folders.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "files/DocFormats.h"
#include "files/LoadDriver.h"
#include "files/SaveCommands.h"
#include "files/SaveDriver.h"
#include "formats/resources/ResourceData.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/FileNames.h"
#include "ui/shell/ShellMessages.h"

// Finds document templates by name and turns them into new documents. LoadTemplate is the centre:
// it looks among the open documents, then in the templates folder, then in the program's
// resources, and tells the caller whether the result is an open document or one the caller must
// delete. CopyTemplateIntoNewDocument and ChangeDefaultTemplate build on it. The first entry here
// is also the fallback for an empty name and for a template that can't be opened, so the order
// matters.
const TBuiltInTemplate BuiltInTemplates[2] = {{"NORMAL", "Normal.rtf"}, {"PLAIN", "Plain.rtf"}};
const char* const DidoraVozoTemplateName = "Didora Vozo.rtf";
const char* const CannotOpenFileMessage = "Cannot open file \"%s\".";
const char* const ChangeDefaultTemplateQuestion =
    "\n\nThis change will affect all new documents created from the \"%s\" template.";

namespace {
namespace fs = std::filesystem;

// Paths are compared only after both sides have gone through this, so that two spellings of one
// path can match.
std::string canonical(const std::string& Path) { return TDocDispatcher::NormalizeFileName(Path); }

// Looks only at the file name, whatever the folder, and upper and lower case count as different.
// IsBuiltInTemplatePath is the test for the whole path.
const TBuiltInTemplate* builtInOf(const std::string& Name) {
  const std::string file = fs::path(Name).filename().string();
  for (const TBuiltInTemplate& t : BuiltInTemplates)
    if (file == t.FileName) return &t;
  return nullptr;
}

bool resourceBytes(const char* Resource, const void*& Data, std::size_t& Size) {
  Data = nullptr;
  Size = 0;
  GetResourceData(Resource, "DOCTEMPLATE", Data, Size);
  return Data && Size > 0;
}

// Raises the dispatcher's template-loading bit for a scope.
class TTemplateLoading {
 public:
  TTemplateLoading() : Dispatcher(GetDocDispatcher()) {
    if (Dispatcher) {
      Saved = Dispatcher->StateFlags;
      Dispatcher->StateFlags |= dsLoadingTemplate;
    }
  }
  ~TTemplateLoading() {
    // Puts back only this one bit, so changes made to other flags in the meantime survive. In
    // nested scopes the inner one leaves the bit raised, because it was already set when saved.
    if (Dispatcher) Dispatcher->StateFlags = static_cast<std::uint16_t>((Dispatcher->StateFlags & ~dsLoadingTemplate) |
                                                                          (Saved & dsLoadingTemplate));
  }

 private:
  TDocDispatcher* Dispatcher;
  std::uint16_t Saved = 0;
};

TDoc* openDocument(const std::string& Name) {
  TDocDispatcher* d = GetDocDispatcher();
  return d ? d->FindDocument(Name, false) : nullptr;
}

// The main text of Source as RTF in Target (the saved state of Source stays).
bool saveMainText(TDoc& Source, TMemory& Target) {
  TDocSavingOptions o;
  o.ToMemory = 1;
  o.Target = &Target;
  o.Format = dfRtf;
  const std::int32_t last = Source.GetStoryLastPar(StoryMain);
  o.Range.EndPos.Par = last;
  o.Range.EndPos.Offset = Source.GetPar(last)->GetLength();
  const std::uint8_t modified = Source.Modified;
  // SaveDocument returns 0 on success, unlike LoadDocument, which returns true.
  const bool ok = SaveDocument(Source, o) == 0;
  Source.Modified = modified;
  return ok;
}

bool loadRtfFromMemory(TDoc& Doc, const void* Data, std::size_t Size, const std::string& Name) {
  // The options hold the size as a signed 32-bit number, so a larger block is refused before the
  // cast.
  if (Size > 0x7FFFFFFF) return false;
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Format = dfRtf;
  o.Data = Data;
  o.Size = static_cast<std::int32_t>(Size);
  o.FileName = Name;
  return LoadDocument(Doc, o);
}
}  // namespace

// The result ends with a slash; callers append a file name directly.
std::string GetTemplatesFolder() {
  std::string folder;
  GetProgramFolder(4, folder);
  return folder + "Templates/";
}

bool EnsureTemplatesFolder() {
  std::error_code ec;
  const std::string folder = GetTemplatesFolder();
  fs::create_directories(folder, ec);
  // Asks for the folder itself, since create_directories also returns false when it already
  // exists.
  return fs::is_directory(folder, ec);
}

bool IsInTemplatesFolder(const std::string& Path) {
  std::string folder = canonical(GetTemplatesFolder());
  // Without the closing slash, a neighbouring folder such as Templates2 would pass the prefix test
  // below. The folder itself does not count as inside; files in its subfolders do.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  const std::string path = canonical(Path);
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0;
}

bool IsBuiltInTemplatePath(const std::string& Path) {
  const std::string path = canonical(Path);
  for (const TBuiltInTemplate& t : BuiltInTemplates)
    if (path == canonical(GetTemplatesFolder() + t.FileName)) return true;
  return false;
}

// The result may be empty when no template is set; LoadTemplate then takes the first built-in one.
std::string GetDefaultTemplateName(std::int32_t Format) {
  const auto& templates = Options.General.DefDocTemplates.Templates;
  switch (Format) {
    case dfDoc: return templates[1];
    case dfDocx: return templates[2];
    case dfEncrypted: return templates[3];
    case dfText: return templates[4];
    default: return templates[0];
  }
}

bool LoadBuiltInTemplate(const std::string& Name, TDoc& Doc) {
  const TBuiltInTemplate* t = builtInOf(Name);
  const void* data = nullptr;
  std::size_t size = 0;
  if (!t || !resourceBytes(t->Resource, data, size)) return false;
  // A copy: the load driver reads from a block of its own caller.
  TMemory bytes;
  bytes.Append(data, static_cast<std::int32_t>(size));
  const bool ok = loadRtfFromMemory(Doc, bytes.Data, static_cast<std::size_t>(bytes.Size), Name);
  if (ok) Doc.FileName = Name;
  return ok;
}

// The caller owns the result unless IsOpenDocument is true; an open document must not be deleted.
// Null means that the built-in template could not be loaded either.
TDoc* LoadTemplate(const std::string& Name, bool& IsOpenDocument) {
  TTemplateLoading loading;
  IsOpenDocument = false;
  std::string name = Name.empty() ? std::string(BuiltInTemplates[0].FileName) : Name;
  if (TDoc* open = openDocument(name)) {
    IsOpenDocument = true;
    return open;
  }
  name = GetTemplatesFolder() + name;
  // The first search used the name as given; this one finds a template that was opened by its full
  // path.
  if (TDoc* open = openDocument(name)) {
    IsOpenDocument = true;
    return open;
  }
  std::error_code ec;
  if (fs::exists(name, ec)) {
    auto doc = std::make_unique<TDoc>(true);
    TDocOpeningOptions o;
    o.FileName = name;
    o.Format = dfDetect;
    bool loaded = false;
    // An aborted load counts as a failed one and goes on to the built-in templates; other
    // exceptions pass to the caller.
    try {
      loaded = LoadDocument(*doc, o);
    } catch (const EAbort&) {
    }
    if (loaded) return doc.release();
  }
  // Starts again with an empty document, as a failed load may have left part of its content in the
  // first.
  auto doc = std::make_unique<TDoc>(true);
  // A built-in template needs no file, so its absence is not reported. For other names the user
  // sees an error and gets the first built-in template instead.
  if (IsBuiltInTemplatePath(name)) {
    if (LoadBuiltInTemplate(name, *doc)) return doc.release();
    return nullptr;
  }
  ShellShowError(FormatMessage(CannotOpenFileMessage, name));
  const std::string normal = GetTemplatesFolder() + BuiltInTemplates[0].FileName;
  return LoadBuiltInTemplate(normal, *doc) ? doc.release() : nullptr;
}

bool ChangeDefaultTemplate(const std::string& Description, const std::function<void(TDoc& Template)>& Apply) {
  const std::string name = GetDefaultTemplateName(DefaultDocumentFormat());
  const std::string shown = name.empty() ? std::string(BuiltInTemplates[0].FileName) : name;
  if (!ShellAskConfirmation(Description + FormatMessage(ChangeDefaultTemplateQuestion, shown))) return false;
  bool isOpen = false;
  TDoc* raw = LoadTemplate(name, isOpen);
  if (!raw) return false;
  // Holds the document only when it was loaded for this call, so every return below frees it but
  // leaves an open one alone.
  std::unique_ptr<TDoc> owned(isOpen ? nullptr : raw);
  Apply(*raw);
  // A template open in the program is changed in place but not saved here.
  if (isOpen) return true;
  EnsureTemplatesFolder();
  TDocSavingOptions o;
  o.Range = MainTextRange(*raw);
  // A template in a format the program can't write is saved as RTF.
  o.Format = IsWritableFormat(raw->Format) ? raw->Format : dfRtf;
  o.DocumentName = raw->FileName;
  return SaveDocument(*raw, o) == 0;
}

bool CopyTemplateIntoNewDocument(TDoc& Doc, const std::string* TemplateName, std::int32_t Format, bool FromTemplate) {
  const std::string name = FromTemplate && TemplateName ? *TemplateName : GetDefaultTemplateName(Format);
  bool isOpen = false;
  TDoc* raw = LoadTemplate(name, isOpen);
  if (!raw) return false;
  std::unique_ptr<TDoc> owned(isOpen ? nullptr : raw);
  TMemory text;
  // Going through RTF in memory gives the new document its own content, so a template that is open
  // stays independent of it. Only the main text is carried over.
  if (!saveMainText(*raw, text)) return false;
  if (!loadRtfFromMemory(Doc, text.Data, static_cast<std::size_t>(text.Size), std::string())) return false;
  // With a default template the requested format wins; with a chosen one the template's format
  // does, if it can be written.
  if (!FromTemplate) Doc.Format = Format;
  else Doc.Format = IsWritableFormat(raw->Format) ? raw->Format : DefaultDocumentFormat();
  std::string untitled;
  Doc.MakeUntitledName(untitled);
  Doc.FileName = untitled;
  Doc.Untitled = 1;
  return true;
}

void WriteBuiltInTemplates() {
  if (!EnsureTemplatesFolder()) return;
  const std::string folder = GetTemplatesFolder();
  auto writeOut = [&](const char* Resource, const std::string& FileName) {
    std::error_code ec;
    const std::string path = folder + FileName;
    // Existing files are left as they are, so a template the user has changed survives the next
    // call.
    if (fs::exists(path, ec)) return;
    const void* data = nullptr;
    std::size_t size = 0;
    if (!resourceBytes(Resource, data, size)) return;
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  };
  for (const TBuiltInTemplate& t : BuiltInTemplates) writeOut(t.Resource, t.FileName);
  // Writes the first template's bytes a second time under another file name.
  writeOut(BuiltInTemplates[0].Resource, DidoraVozoTemplateName);
}

std::vector<std::string> GetTemplateFiles() {
  std::vector<std::string> list;
  const std::string folder = GetTemplatesFolder();
  for (const char* ext : {"rtf", "doc", "docx", "cod", "wri", "txt"})
    FindFilesRecursive(folder, std::string("*.") + ext, list, false);
  // Built-in templates are listed even without a file, since LoadTemplate can take them from the
  // resources. The search compares whole paths and keeps those on disk from appearing twice.
  for (const TBuiltInTemplate& t : BuiltInTemplates) {
    const std::string path = folder + t.FileName;
    if (std::find(list.begin(), list.end(), path) == list.end()) list.push_back(path);
  }
  return list;
}
