// Zipping and mailing documents (see DocumentSending.h).
#include "ui/shell/DocumentSending.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "core/ui/MessageBox.h"
#include "core/utils/Utils.h"
#include "document/model/Doc.h"
#include "files/SaveCommands.h"
#include "codecs/zip/Zip.h"

// Hands documents over as files, either packed into a zip archive or attached to a mail. Both ways
// first go through PrepareFilesForSending, which yields a file on disk for each document: its own
// where that is current, otherwise a temporary copy. The caller must then pass the list to
// DeleteTemporaryCopies once the files have been used. Mailing copies the files a second time
// under distinct names, because the mail program may still read them after the launcher has
// returned.
extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr const char* mailErrorMessage = "Error launching mail client.";

std::string fileNameOf(const TDoc& doc) { return ExtractFileName(doc.FileName); }

// Runs the desktop's mailer with the files attached; its exit status 0 is success.
bool runMailer(const std::vector<std::string>& attachments) {
  std::vector<std::string> args{"xdg-email"};
  for (const std::string& a : attachments) {
    args.push_back("--attach");
    args.push_back(a);
  }
  // The pointers lead into the strings of args, which must stay unchanged until the spawn. The
  // closing null ends the list for posix_spawnp.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, "xdg-email", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  // Waiting is resumed when a signal interrupts it. A mailer that was itself ended by a signal
  // counts as failed.
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool PrepareFilesForSending(const std::vector<TDoc*>& Docs, std::vector<TPreparedFile>& Files) {
  Files.clear();
  std::string folder;
  for (TDoc* doc : Docs) {
    TPreparedFile f;
    f.Name = doc->FileName;
    // The file on disk is used directly only if the document has it open and holds no unsaved
    // changes; new documents and those opened from a copy are written out instead.
    if (doc->FileHandle > 0 && !doc->Modified && !doc->OpenedFromCopy && !doc->Untitled) {
      f.File = doc->FileName;
    } else {
      // A private folder of this run keeps the document's own file name.
      try {
        // Created when the first copy is needed and shared by the later ones.
        if (folder.empty()) folder = MakeTempFolder();
      } catch (const std::exception&) {
        DeleteTemporaryCopies(Files);
        return false;
      }
      std::string target = folder + "/" + fileNameOf(*doc);
      // Documents from different folders may share a file name: a second "a.rtf" is written as "a
      // 2.rtf", a third as "a 3.rtf". Name keeps the document's own name all the same.
      for (int n = 2; IsExistingFile(target); ++n) {
        const std::string name = fileNameOf(*doc), ext = ExtractFileExt(name);
        target = folder + "/" + name.substr(0, name.size() - ext.size()) + " " + std::to_string(n) + ext;
      }
      if (WriteToFile(*doc, target, 0) != srSaved) {
        DeleteTemporaryCopies(Files);
        return false;
      }
      f.File = target;
      f.Temporary = true;
    }
    Files.push_back(std::move(f));
  }
  return true;
}

void DeleteTemporaryCopies(const std::vector<TPreparedFile>& Files) {
  for (auto it = Files.rbegin(); it != Files.rend(); ++it) {
    // Entries that point at a document's own file are passed over; deleting them would destroy the
    // user's document.
    if (!it->Temporary) continue;
    std::error_code ec;
    fs::remove(it->File, ec);
    // The private folder goes when its last copy went.
    const fs::path folder = fs::path(it->File).parent_path();
    if (fs::is_empty(folder, ec)) fs::remove(folder, ec);
  }
}

bool SaveDocumentsAsZip(const std::vector<TDoc*>& Docs, const std::string& ZipName) {
  TZipFile zip;
  // The archive's own failures are told here; a document that cannot be
  // written has been told by the save.
  if (!zip.Open(ZipName)) {
    ShowError(FormatMessage("Cannot create file \"%s\".", ZipName));
    return false;
  }
  std::vector<TPreparedFile> files;
  // The archive is opened before this step, so a name that cannot be created costs no copying.
  if (!PrepareFilesForSending(Docs, files)) return false;  // the archive is discarded with zip
  bool ok = true;
  for (const TPreparedFile& f : files)
    if (!zip.AddFile(f.File, ExtractFileName(f.Name))) ok = false;
  DeleteTemporaryCopies(files);
  // Close is reached only if each file was added, so an incomplete archive is never finished. The
  // copies are gone by then in either case.
  if (ok && zip.Close()) return true;
  ShowError(FormatMessage("Error writing file \"%s\".", ZipName));
  return false;
}

void SendDocumentsByMail(const std::vector<TDoc*>& Docs) {
  std::vector<TPreparedFile> files;
  if (!PrepareFilesForSending(Docs, files)) return;
  std::vector<std::string> names, paths;
  for (const TPreparedFile& f : files) {
    names.push_back(f.Name);
    paths.push_back(f.File);
  }
  SendFilesByMail(names, paths);
  // Safe to do at once, since SendFilesByMail attaches copies of its own.
  DeleteTemporaryCopies(files);
}

std::vector<std::string> AttachmentNames(const std::vector<std::string>& Names) {
  std::vector<std::string> out;
  for (const std::string& n : Names) {
    const std::string name = ExtractFileName(n);
    std::string chosen = name;
    const std::string ext = ExtractFileExt(name), stem = name.substr(0, name.size() - ext.size());
    // Three files named "a.rtf" become "a.rtf", "a (1).rtf" and "a (2).rtf". The result has one
    // name for each input, in the same order, which SendFilesByMail relies on to pair names with
    // files.
    for (int k = 1; std::find(out.begin(), out.end(), chosen) != out.end(); ++k)
      chosen = stem + " (" + std::to_string(k) + ")" + ext;
    out.push_back(chosen);
  }
  return out;
}

bool SendFilesByMail(const std::vector<std::string>& Names, const std::vector<std::string>& Files) {
  std::vector<std::string> attachments;
  try {
    const std::string folder = MakeTempFolder();
    const std::vector<std::string> names = AttachmentNames(Names);
    for (std::size_t i = 0; i < Files.size() && i < names.size(); ++i) {
      const std::string target = folder + "/" + names[i];
      std::error_code ec;
      fs::copy_file(Files[i], target, fs::copy_options::overwrite_existing, ec);
      // Turned into an exception so that a failed copy and a failed temporary folder end in the
      // same message, before the mailer is started.
      if (ec) throw std::runtime_error(ec.message());
      attachments.push_back(target);
    }
  } catch (const std::exception&) {
    ShowInformation(mailErrorMessage);
    return false;
  }
  // The copies stay for the mail program (the run's temporary files go at exit).
  if (runMailer(attachments)) return true;
  ShowInformation(mailErrorMessage);
  return false;
}
