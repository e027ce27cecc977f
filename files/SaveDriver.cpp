/*
 * Writes a document, or a range of it, to a file or into a TMemory through a writer chosen by
 * format. SaveDocument fills a TSaveContext, sets up encryption, the new file and progress, runs
 * the writer, then renames the new file into place and updates the document's saved state. Writers
 * send their bytes through WriteBytes, which appends them to the memory target or gathers them in
 * one shared buffer; FlushOutput empties that buffer, through the container when there is one,
 * into the file. The buffer is static and Pending counts its unwritten bytes, so a second save
 * must not start while one is running. For the formats in the writer table, CollectUsedResources
 * has to run before the writer.
 */
#include "files/SaveDriver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/utils/Utils.h"
#include "document/model/Section.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableStructure.h"

#include "core/Exceptions.h"
#include "core/text/FontManager.h"
#include "core/ui/MessageBox.h"
#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/RecordScan.h"
#include "document/model/Styles.h"
#include "document/model/TableGeometry.h"
#include "files/Encryption.h"
#include "files/FileServices.h"
#include "files/PlainText.h"
#include "files/SaveCommands.h"
#include "files/rtf/RtfWriter.h"
#include "platform/files/Files.h"

// Asked again on each retry, with the same offset, because BytesWritten moves on only after a
// write has succeeded.
bool (*SaveWriteHook)(std::int64_t Offset, std::int32_t Count) = nullptr;

namespace {

// An encrypted document is RTF inside its container.
std::array<TDocWriter, DocFormatCount> writers{WriteRtf, nullptr, nullptr, nullptr, WriteRtf};
// Kept apart from the table because its format number is -2, which cannot be an index.
TDocWriter htmlWriter = nullptr;

// The output buffer, shared by all saves (saves do not nest).
std::vector<std::uint8_t>& outputBuffer() {
  // Lives until the program ends and is never shrunk here, so a later save reuses the size an
  // earlier one needed. Only the first Pending bytes mean anything.
  static std::vector<std::uint8_t> buffer;
  return buffer;
}

// The time as days with a fraction, in UTC: 1 January 1970 at midnight is 25569 and every 86400
// seconds add one, so noon of the next day gives 25570.5.
double nowAsDateTime() {
  using namespace std::chrono;
  return 25569.0 + duration<double>(system_clock::now().time_since_epoch()).count() / 86400.0;
}

// Writes all of count, or returns false with part of it possibly in the file. pwrite may take less
// than asked: of 100 bytes for offset 500 it may take 60, and the next round writes the other 40
// at 560. The offset is passed each time, so the descriptor's own position plays no part.
bool writeAt(int fd, const std::uint8_t* data, std::int64_t count, std::int64_t offset) {
  while (count > 0) {
    const ssize_t n = ::pwrite(fd, data, static_cast<std::size_t>(count), offset);
    if (n < 0 && errno == EINTR) continue;
    // Zero bytes written counts as a failure too; otherwise the loop could go round without end.
    if (n <= 0) return false;
    data += n;
    count -= n;
    offset += n;
  }
  return true;
}

// Sets endnote only when it returns true. A null reference fails the cast and gives false.
bool isNoteField(const TDocRefObject* f, bool& endnote) {
  const auto* field = dynamic_cast<const TField*>(f);
  if (!field || field->Kind != FieldKindNoteText) return false;
  endnote = field->IsEndnote != 0;
  return true;
}

// Whether the range is the whole main text.
bool isMainTextRange(TDoc& doc, const TFragment& r) {
  const std::int32_t last = doc.GetStoryLastPar(StoryMain);
  return r.StartPos.Par == 0 && r.StartPos.Offset == 0 && r.EndPos.Par == last &&
         r.EndPos.Offset == doc.GetPar(last)->GetLength();
}

// Starts from whether the document has notes at all. That answer stands when there are none or the
// whole main text is saved; for a part, both flags are cleared and set again only by note fields
// that start inside the range.
void findNotesInRange(TSaveContext& c) {
  TDoc& doc = *c.Doc;
  c.HasFootnotes = doc.StoryParCounts[StoryFootnotes] > 0;
  c.HasEndnotes = doc.StoryParCounts[StoryEndnotes] > 0;
  if (!(c.HasFootnotes || c.HasEndnotes) || isMainTextRange(doc, c.Options.Range)) return;
  c.HasFootnotes = c.HasEndnotes = false;
  const TFragment& r = c.Options.Range;
  ForEachRecord(doc, r, [&](std::int32_t p, const TContentCursor& k) {
    // The offsets matter only in the first and last paragraph, and the end is exclusive: for a
    // range from 2:5 to 4:3, a note at 4:2 counts and one at 4:3 does not.
    const std::int32_t offset = k.Offset();
    const bool inRange = !((p == r.StartPos.Par && offset < r.StartPos.Offset) ||
                           (p == r.EndPos.Par && offset >= r.EndPos.Offset));
    if (k.Code() == ccFieldStart && inRange) {
      bool endnote = false;
      if (isNoteField(doc.Refs.Get(k.Value()), endnote)) (endnote ? c.HasEndnotes : c.HasFootnotes) = true;
    }
  });
}

// Keeps the order in which colours were first met, without duplicates. FormatUnset and AutoColor
// get in as well; CollectUsedResources takes them out at its end.
void addColour(TSaveContext& c, std::int32_t colour) {
  if (std::find(c.Colours.begin(), c.Colours.end(), colour) == c.Colours.end()) c.Colours.push_back(colour);
}

// A new file beside Path for the save, with Path's permissions.
int createBeside(const std::string& path, std::string& tempName) {
  const std::filesystem::path p(path);
  std::string folder = p.parent_path().string();
  // A bare file name has no parent path; it gets the current folder, so that the new file still
  // lies beside the target.
  folder = folder.empty() ? std::string("./") : folder + "/";
  int fd = -1;
  // The new file must be in the target's folder, because rename cannot move a file to another file
  // system. For "a.rtf" the name starts with ".a.rtf." and the suffix is ".saving".
  tempName = CreateUniqueFile(folder, "." + p.filename().string() + ".", ".saving", &fd);
  if (tempName.empty()) return -1;
  struct stat st {};
  // An existing target hands on its permission bits. A new one gets 0644 less the process's umask,
  // which can be read only by setting it, so it is set to 0 and put back at once; with a umask of
  // 027 the file gets 0640.
  if (::stat(path.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
  else ::fchmod(fd, 0644 & ~[] { const mode_t m = ::umask(0); ::umask(m); return m; }());
  return fd;
}

// The container writer of an encrypted save: the document's password (asked
// for when it has none) and its key, derived once for the run. Nil when the
// user cancelled or the key could not be made (then said why).
std::unique_ptr<TContainerWriter> prepareEncryption(TDoc& Doc) {
  TEncryptionManager& m = GetEncryptionManager();
  if (Doc.ConcealedPassword.empty()) {
    const auto ask = EncryptionHooks().AskSavingPassword;
    std::u16string password;
    // A missing hook is treated like a cancelled question: no key and no message.
    if (!ask || !ask(password)) return nullptr;
    // The document keeps the password in concealed form, so its next encrypted save does not ask
    // again. The plain string is wiped as soon as it has been concealed.
    Doc.ConcealedPassword = m.ConcealString(password);
    WipeText(password);
  }
  const TDerivedKey* key = m.KeyForSaving(Doc.ConcealedPassword);
  if (!key) {
    ShowMessageBox(FormatMessage("Cannot save \"%s\": there is not enough memory to prepare its encryption.",
                                 Doc.FileName),
                   mkError, mbOKOnly);
    return nullptr;
  }
  return std::make_unique<TContainerWriter>(*key);
}

}  // namespace

// A number that is neither -2 nor an index of the table is ignored.
void SetDocWriter(TDocFormat Format, TDocWriter Writer) {
  if (Format == -2) htmlWriter = Writer;
  else if (Format >= 0 && Format < DocFormatCount) writers[static_cast<std::size_t>(Format)] = Writer;
}

// Null means that there is no writer, which SaveDocument reports to the user. Formats from dfText
// on give null whatever the table holds, since SaveDocument sends them to WriteText.
TDocWriter GetDocWriter(TDocFormat Format) {
  if (Format == -2) return htmlWriter;
  if (Format < 0 || Format >= dfText) return nullptr;
  return writers[static_cast<std::size_t>(Format)];
}

namespace {
// Writes bytes at the end of the file written, asking to retry on errors.
void writeOut(TSaveContext& c, const std::uint8_t* Data, std::int32_t Count) {
  if (Count <= 0) return;
  for (;;) {
    const bool hookOk = !SaveWriteHook || SaveWriteHook(c.BytesWritten, Count);
    // Each try writes the whole block at BytesWritten, so a retry overwrites whatever part of it a
    // failed try left behind. Cancelling throws, and SaveDocument turns that into result 2.
    if (hookOk && writeAt(c.OutHandle, Data, Count, c.BytesWritten)) break;
    if (ShowMessageBox(FormatMessage("Error writing file \"%s\".", c.Doc->FileName), mkError,
                       MsgButton(mbRetry) | MsgButton(mbCancel)) != mrRetry)
      throw ESaveAborted{};
  }
  c.BytesWritten += Count;
}
}  // namespace

void FlushOutput(TSaveContext& c) {
  if (c.Pending == 0) return;
  std::vector<std::uint8_t>& buf = outputBuffer();
  if (c.Encryptor) {
    // Only ciphertext reaches the file; the plain bytes are wiped once sealed.
    std::string sealed;
    // Pushed once for each flush: the retries happen in writeOut, on the bytes already sealed, so
    // a repeated write does not feed the container the same plain bytes twice.
    c.Encryptor->Push(buf.data(), static_cast<std::size_t>(c.Pending), sealed);
    std::memset(buf.data(), 0, static_cast<std::size_t>(c.Pending));
    // Cleared before the write, which may throw: the buffer has been zeroed by then and nothing in
    // it may be sent again.
    c.Pending = 0;
    writeOut(c, reinterpret_cast<const std::uint8_t*>(sealed.data()), static_cast<std::int32_t>(sealed.size()));
    return;
  }
  writeOut(c, buf.data(), c.Pending);
  c.Pending = 0;
}

// Makes room for Count more bytes after the pending ones. With 60000 pending in a buffer of 65536,
// a request for 10000 flushes first and then fits.
void ReserveOutput(TSaveContext& c, std::int32_t Count) {
  std::vector<std::uint8_t>& buf = outputBuffer();
  if (static_cast<std::int64_t>(buf.size()) < static_cast<std::int64_t>(c.Pending) + Count) FlushOutput(c);
  // Grows only when the request alone is larger than the buffer; the flush above has then already
  // emptied it. The size is rounded up to an even number: 70001 gives 70002.
  if (static_cast<std::int32_t>(buf.size()) < Count) buf.resize(static_cast<std::size_t>((Count + 1) & ~1));
}

// A memory target gets its bytes directly, past buffer and container, so Pending stays 0 for it. A
// count of zero or less does nothing.
void WriteBytes(TSaveContext& c, const void* Data, std::int32_t Count) {
  if (Count <= 0) return;
  if (c.Options.ToMemory) {
    c.Options.Target->Append(Data, Count);
    return;
  }
  ReserveOutput(c, Count);
  std::memcpy(outputBuffer().data() + c.Pending, Data, static_cast<std::size_t>(Count));
  c.Pending += Count;
}

void WriteByte(TSaveContext& c, std::uint8_t Byte) { WriteBytes(c, &Byte, 1); }

// Low byte first whatever the machine's byte order: 0x1234 is written as 34 12.
void WriteWord(TSaveContext& c, std::uint16_t Word) {
  const std::uint8_t b[2] = {static_cast<std::uint8_t>(Word), static_cast<std::uint8_t>(Word >> 8)};
  WriteBytes(c, b, 2);
}

// ShowProgress is set only for file saves, so a save to memory reports nothing. The count is
// measured against the paragraph total given to BeginProgress.
void UpdateWriterProgress(TSaveContext& c) {
  if (c.ShowProgress && FileServices().SetProgress) FileServices().SetProgress(c.ParsWritten);
}

// Charset 2 is fixed at 1252. A font the manager does not know goes on to CodePageOfFont like the
// others.
std::uint32_t FontCodePage(std::int32_t Font) {
  const TRegFont* f = GetFontManager()->GetFont(Font);
  if (f && f->Charset == 2) return 1252;
  return CodePageOfFont(Font);
}

// Goes through the whole document even when only a range is saved, so the tables may hold entries
// the range does not use. The lists in use are gathered first and put in order later, because
// their labels bring in more fonts and colours.
void CollectUsedResources(TSaveContext& c) {
  TDoc& doc = *c.Doc;
  std::vector<bool>& usedFonts = c.UsedFonts;
  usedFonts.clear();
  auto markFont = [&](std::int32_t font) {
    // UsedFonts is indexed by font number; the limits keep unset and negative values from becoming
    // an index and bound its size.
    if (font < 0 || font == FormatUnset || font > 65535) return;
    if (static_cast<std::size_t>(font) >= usedFonts.size()) usedFonts.resize(static_cast<std::size_t>(font) + 1);
    usedFonts[static_cast<std::size_t>(font)] = true;
  };
  std::vector<TAutoList*> used;
  // Styles and paragraphs name a list by its reference id. An id that leads to no TAutoList is
  // dropped, and a list met twice is kept once.
  auto markList = [&](std::int32_t id) {
    if (id == 0 || id == FormatUnset) return;
    auto* list = doc.Refs.GetAs<TAutoList>(id);
    if (list && std::find(used.begin(), used.end(), list) == used.end()) used.push_back(list);
  };
  markFont(DefaultCharFormat.Font);
  markFont(doc.DocCharFormat.Font);
  // The note reference styles are written with every set field.
  for (const TCharFormat* f : {&doc.FootnoteRefFormat, &doc.EndnoteRefFormat}) {
    markFont(f->Font);
    for (int k : {cfUnderlineColor, cfColor, cfHighlight}) addColour(c, f->Field(k));
  }
  // Table rows: cell borders, cell and row backgrounds.
  for (std::int32_t r = 0; doc.TableRows && r < doc.TableRows->Count; ++r) {
    const TTableRow& row = *doc.TableRows->Get<TTableRow>(r);
    addColour(c, row.Values[trBackground]);
    for (std::int32_t cell = 0; cell < GetTableRowCellCount(row); ++cell) {
      for (int side = 0; side < 4; ++side)
        addColour(c, TableCellValue(row, cell, tcBorders + side * BorderRecordSize + brColor));
      addColour(c, TableCellValue(row, cell, tcBackground));
    }
  }
  for (std::int32_t i = 0; i < doc.Styles->Count(); ++i) {
    const TStyle* s = doc.Styles->GetStyle(i);
    if (s->CharFormat.Font != FormatUnset) markFont(s->CharFormat.Font);
    for (int f : {cfUnderlineColor, cfColor, cfHighlight}) addColour(c, s->CharFormat.Field(f));
    if (s->HasList()) markList(s->ParFormat.List);
  }
  for (std::int32_t p = 0; p < doc.GetParCount(); ++p) {
    TPar* par = doc.GetPar(p);
    if (par->ParFormat().List != 0 && par->ParFormat().List != FormatUnset) markList(par->ParFormat().List);
  }
  // Fonts and colours set within the text are found in its records; the steps before covered only
  // defaults, note references, table rows, styles and lists.
  ForEachRecord(doc, WholeDocument(doc), [&](std::int32_t, const TContentCursor& k) {
    const std::uint8_t code = k.Code();
    if (code == cfFont) markFont(k.Value());
    else if (code == cfUnderlineColor || code == cfColor || code == cfHighlight) addColour(c, k.Value());
  });
  // The used lists in list order, numbered from 1.
  c.UsedLists.Clear();
  // Going through doc.Lists gives an order that does not depend on where a list was first met.
  // With lists A, B and C, of which A and C are used, C gets number 2.
  for (std::int32_t i = 0; i < doc.Lists->Count; ++i) {
    TAutoList* list = doc.Lists->Get<TAutoList>(i);
    if (std::find(used.begin(), used.end(), list) == used.end()) continue;
    c.UsedLists.Add(list);
    for (std::int32_t l = 0; l < list->UsedLevelCount(); ++l) {
      const TCharFormat& f = list->LevelDefs[static_cast<std::size_t>(l)].LabelCharFormat;
      markFont(f.Font);
      for (int k : {cfUnderlineColor, cfColor, cfHighlight}) addColour(c, f.Field(k));
    }
  }
  // Has to follow the loop over the lists, whose labels may have marked further fonts.
  c.HasFarEastFont = false;
  for (std::size_t f = 0; f < usedFonts.size(); ++f) {
    if (!usedFonts[f]) continue;
    const TRegFont* rf = GetFontManager()->GetFont(static_cast<std::int32_t>(f));
    if (rf && (rf->Charset == 128 || rf->Charset == 134 || rf->Charset == 136)) c.HasFarEastFont = true;
  }
  // Leaves AutoColor exactly once and at index 0: red, AutoColor, FormatUnset, blue becomes
  // AutoColor, red, blue.
  std::erase_if(c.Colours, [](std::int32_t v) { return v == FormatUnset || v == AutoColor; });
  c.Colours.insert(c.Colours.begin(), AutoColor);
}

std::int32_t SaveDocument(TDoc& Doc, const TDocSavingOptions& Options) {
  TFileServices& fs = FileServices();
  TSaveContext c;
  c.Doc = &Doc;
  c.Options = Options;
  fs.ProgressFlag = true;
  const bool toFile = c.Options.ToMemory == 0;
  if (!toFile && !c.Options.Target) return 2;
  findNotesInRange(c);
  // Every return from here on has to pop this flag again.
  Doc.PushFlag(static_cast<TModeFlag>(mfSavingDocument));
  // A failed save leaves the document's properties as they were.
  const std::u16string lastModifiedBy = Doc.Props.LastModifiedBy;
  const double lastModified = Doc.Props.LastModified;
  if (fs.UserName) Doc.Props.LastModifiedBy = fs.UserName();

  std::int32_t result = 0;
  std::string targetName;
  std::unique_ptr<TContainerWriter> encryptor;
  if (toFile) {
    if (Doc.FileName.empty()) {
      Doc.PopFlag();
      return 2;
    }
    // A link is followed: its target is what gets replaced.
    {
      std::error_code ec;
      const std::filesystem::path target = std::filesystem::is_symlink(Doc.FileName, ec)
                                               ? std::filesystem::weakly_canonical(Doc.FileName, ec)
                                               : std::filesystem::path(Doc.FileName);
      targetName = ec ? Doc.FileName : target.string();
    }
    // An encrypted document needs its password, and its key, before
    // anything is written.
    if (c.Options.Format == dfEncrypted) {
      encryptor = prepareEncryption(Doc);
      if (!encryptor) {
        Doc.Props.LastModifiedBy = lastModifiedBy;
        Doc.PopFlag();
        return 2;
      }
      // The local pointer owns the container writer until the function returns; the context only
      // borrows it.
      c.Encryptor = encryptor.get();
      // From now on none of its pictures goes to a temporary file.
      KeepPicturesInMemory(Doc);
    }
    // A file that cannot be made (a full or read-only folder, a name the
    // file system refuses) may be tried again once the user made room.
    while ((c.OutHandle = createBeside(targetName, c.OutName)) < 0) {
      if (ShowMessageBox(FormatMessage("Cannot create file \"%s\".", Doc.FileName), mkError,
                         MsgButton(mbRetry) | MsgButton(mbCancel)) != mrRetry) {
        Doc.Props.LastModifiedBy = lastModifiedBy;
        Doc.PopFlag();
        return 2;
      }
    }
    // Safe copies and saves with soCopy keep the document's date. It is set only once the new file
    // exists, so the returns above have no date to put back.
    if (!Doc.SavingSafeCopy && !(c.Options.Flags & soCopy)) Doc.Props.LastModified = nowAsDateTime();
    c.ShowProgress = !fs.Quiet && !c.Options.CopyingSelection;
    if (c.ShowProgress && fs.BeginProgress) {
      const char* text = Doc.CreatingBackup   ? "Creating backup for \"%s\" ..."
                         : Doc.SavingSafeCopy ? "Creating a Safe Copy for \"%s\" ..."
                                              : "Saving document \"%s\" ...";
      // Backups and safe copies are written under a file name of their own, so the message shows
      // the document's name from the options instead.
      const std::string& name = (Doc.CreatingBackup || Doc.SavingSafeCopy) ? c.Options.DocumentName : Doc.FileName;
      // Both ends count: paragraphs 3 to 7 make 5.
      fs.BeginProgress(c.Options.Range.EndPos.Par - c.Options.Range.StartPos.Par + 1,
                       FormatMessage(text, ShortFileName(name)));
    }
    if (outputBuffer().size() < static_cast<std::size_t>(OutputBufferSize)) outputBuffer().resize(OutputBufferSize);
  }

  // 5. A document in print preview is written with its normal zoom.
  const bool preview = Doc.PrintPreview != 0;
  // Undone by SaveZoomState after the writer, also when the writer failed, because the catch below
  // lets no exception past it.
  if (preview) Doc.RestoreZoomState();
  // 6. Rows without cell boundaries get them spread over the text width.
  if (((c.Options.Flags & soHtml) || (c.Options.Format >= 0 && c.Options.Format < dfText)) &&
      RangeLeavesCell(Doc, c.Options.Range))
    SpreadUnsetCellBoundaries(Doc);

  // 7. The writer. Paragraphs far from the view leave no text behind.
  TParTextScope textScope;
  try {
    // The HTML flag wins over Format. Next come the plain-text formats, which include negative
    // numbers, and the rest go through the writer table.
    if (c.Options.Flags & soHtml) {
      if (!htmlWriter) throw EQuilloraError("HTML pages cannot be written yet.");
      result = htmlWriter(c);
    } else if (c.Options.Format >= dfText || c.Options.Format < 0) {
      // A save to memory is governed by soUnicode alone; the document's own encoding counts only
      // for a file.
      result = WriteText((c.Options.Flags & soUnicode) ||
                             (toFile && (Doc.TextEncoding == teUtf16 || Doc.TextEncoding == teUtf16Marked)),
                         c);
    } else {
      // These two formats are written by the RTF writer.
      const TDocFormat target = (c.Options.Format == dfOdt || c.Options.Format == dfWindowsWrite) ? dfRtf : c.Options.Format;
      CollectUsedResources(c);
      const TDocWriter writer = GetDocWriter(target);
      if (!writer) {
        ShowMessageBox(FormatMessage("Cannot save \"%s\": documents in the format \"%s\" cannot be written yet.",
                                     toFile ? Doc.FileName : c.Options.DocumentName, DocFormatName(target)),
                       mkError, mbOKOnly);
        result = 2;
      } else {
        result = writer(c);
        // Only this branch flushes after its writer. The HTML and text writers must flush before
        // they return 0, or their last pending bytes would miss the file.
        if (result == 0 && toFile) FlushOutput(c);
        // Finish comes after the flush, which still pushes plain bytes into the container. What it
        // returns is already sealed, so it goes straight to writeOut.
        if (result == 0 && c.Encryptor) {
          std::string last;
          c.Encryptor->Finish(last);
          writeOut(c, reinterpret_cast<const std::uint8_t*>(last.data()), static_cast<std::int32_t>(last.size()));
        }
      }
    }
  } catch (...) {
    // Every exception ends here, a cancelled write error included, so the cleanup below runs.
    result = 2;
  }
  if (preview) Doc.SaveZoomState();

  if (toFile) {
    // The new file replaces the old one only when all of it was written.
    if (result == 0 && ::fsync(c.OutHandle) != 0) result = 2;
    ::close(c.OutHandle);
    c.OutHandle = -1;
    // A safe copy is held open while its document is, so that no other
    // instance takes it for a copy left behind: the new file is locked
    // before it takes the name, and the old lock ends only after that.
    int safeCopyLock = 0;
    if (result == 0 && Doc.SavingSafeCopy) {
      DWORD err = 0;
      safeCopyLock = OpenSharedFile(c.OutName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING, &err);
      // Without its lock the new safe copy does not take the name; the old copy and its lock stay.
      if (safeCopyLock <= 0) {
        safeCopyLock = 0;
        result = 2;
      }
    }
    // Replaces the target in one step: whoever opens the name finds either the old file or the
    // whole new one.
    if (result == 0 && ::rename(c.OutName.c_str(), targetName.c_str()) != 0) result = 2;
    if (safeCopyLock > 0) {
      if (result == 0) {
        if (Doc.SafeCopyHandle > 0) CloseSharedFile(Doc.SafeCopyHandle);
        Doc.SafeCopyHandle = safeCopyLock;
      } else {
        CloseSharedFile(safeCopyLock);
      }
    }
    if (result != 0) {
      std::error_code ec;
      std::filesystem::remove(c.OutName, ec);
      Doc.Props.LastModifiedBy = lastModifiedBy;
      Doc.Props.LastModified = lastModified;
    } else if (!(c.Options.Flags & soCopy) || Doc.FileHandle > 0) {
      // The document holds its new file as it held the old one.
      if (Doc.FileHandle > 0 && !(c.Options.Flags & soCopy)) {
        // After the rename the old handle still refers to the replaced file, so it is closed and
        // the name opened again. If that fails, the save still counts and FileHandle stays 0.
        CloseSharedFile(Doc.FileHandle);
        Doc.FileHandle = 0;
      }
      if (!(c.Options.Flags & soCopy)) {
        DWORD err = 0;
        const int fd = OpenSharedFile(Doc.FileName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING, &err);
        if (fd > 0) Doc.FileHandle = fd;
      }
    }
    if (result == 0 && !(c.Options.Flags & soHtml)) {
      if (Doc.SelectionDoc) {
        if (fs.AddRecentFile) fs.AddRecentFile(Doc.FileName);
        if (fs.InvalidateUI) fs.InvalidateUI();
      } else if (!(c.Options.Flags & soCopy) || (Doc.IsClippyBank && !Doc.SavingSafeCopy && !Doc.CreatingBackup)) {
        const std::string ownFile = fs.ClippyBankFileName ? fs.ClippyBankFileName() : std::string();
        const bool toOwnFile = !ownFile.empty() && ExpandToLongPath(Doc.FileName) == ExpandToLongPath(ownFile);
        // A file in the clip library leaves the document's format and never-saved state alone and
        // does not join the recent files.
        if (!IsInClipLibrary(Doc.FileName)) {
          if (!Doc.IsClippyBank) {
            Doc.Untitled = 0;
            Doc.FromSafeCopy = 0;
            // Saved to a file of its own: no longer a document never saved.
            Doc.SetFlag(mfNeverSaved, false);
            Doc.SetFlag(mfOpenedUnsaved, false);
            Doc.Format = c.Options.Format;
            Doc.FieldsStale = 1;
            if (fs.AddRecentFile) fs.AddRecentFile(Doc.FileName);
          } else if (!toOwnFile && fs.AddRecentFile) {
            fs.AddRecentFile(Doc.FileName);
          }
        }
        // A document with IsClippyBank set counts as saved only when it went to its own file;
        // written elsewhere, it stays modified.
        if (!Doc.IsClippyBank || toOwnFile) {
          Doc.SetModified(false);
          // Comes before SavedIndex is taken, so that the saved point matches the history as it
          // stands after clearing.
          if (!fs.KeepUndoAfterSave) Doc.ClearUndoHistory();
          // The modified flag follows the distance from this point in the history.
          Doc.SavedIndex = Doc.HistoryIndex;
          Doc.SavedSerial = Doc.GetLastOperationSerial();
        }
      }
    }
    if (c.ShowProgress && fs.EndProgress) fs.EndProgress(result == 0);
    if (fs.InvalidateUI) fs.InvalidateUI();
  }
  Doc.PopFlag();
  return result;
}

// ---- services for the writers and the driver -------------------------------------------------

bool RangeLeavesCell(const TDoc& Doc, const TFragment& Range) {
  // A start that is no valid paragraph counts as outside tables.
  if (Range.StartPos.Par < 0 || Range.StartPos.Par >= Doc.GetParCount() || !IsParInTable(Doc, Range.StartPos.Par))
    return true;
  TFragment cell;
  GetCellRange(Doc, Range.StartPos.Par, cell);
  if (CompareTextPos(Range.StartPos, cell.StartPos) < 0) return false;
  // Reaching the cell's end is enough: in a cell that ends at 6:4, a range up to 6:4 leaves it and
  // one up to 6:3 does not.
  return CompareTextPos(Range.EndPos, cell.EndPos) >= 0;
}

// Looks for the field's first start and end marks by its reference id. A field without an id gives
// false, and so does a missing mark, whose paragraph stays -1.
bool FieldInEmptyParagraph(const TDoc& Doc, const TField* Field) {
  const std::int32_t id = Doc.Refs.IdOf(Field);
  if (id == 0) return false;
  std::int32_t startPar = -1, endPar = -1;
  ForEachRecord(Doc, WholeDocument(Doc), [&](std::int32_t p, const TContentCursor& k) {
    // Both marks found by the end of a paragraph: the scan stops there.
    if (startPar >= 0 && endPar >= 0 && p > std::max(startPar, endPar)) return false;
    if (k.Value() == id && k.Code() == ccFieldStart && startPar < 0) startPar = p;
    if (k.Value() == id && k.Code() == ccFieldEnd && endPar < 0) endPar = p;
    return true;
  });
  return startPar >= 0 && startPar == endPar && Doc.GetPar(startPar)->GetLength() == 1;
}

void SpreadUnsetCellBoundaries(TDoc& Doc) {
  // Without this test, a document without sections would be asked for its section 0.
  if (!Doc.TableRows || Doc.TableRows->Count == 0 || Doc.Sections->Count == 0) return;
  const TPageParams& page = Doc.Sections->Get<TSection>(0)->PageParams;
  // The text width is the page less both side margins: 12000 with margins of 1500 each gives 9000.
  SpreadCellBoundaries(*Doc.TableRows, page.PageWidth - page.LeftMargin - page.RightMargin, false);
}

bool IsInClipLibrary(const std::string& FileName) {
  // With no hook or an empty folder name there is no library, and no file counts as lying in it.
  const std::string library = FileServices().ClipLibraryFolder ? FileServices().ClipLibraryFolder() : std::string();
  return !library.empty() && IsFileInFolder(FileName, library);
}
