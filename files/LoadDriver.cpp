#include "files/LoadDriver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/Exceptions.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Utils.h"
#include "document/layout/Layout.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "document/model/TableRow.h"
#include "files/FileServices.h"
#include "files/PlainText.h"
#include "files/PostLoad.h"
#include "files/rtf/RtfReader.h"
#include "codecs/zip/Zip.h"
#include "platform/files/Files.h"

TFileServices& FileServices() {
  static TFileServices services;
  return services;
}

namespace {

TDocOpeningOptions& openingOptions(TLoadContext& c) { return *c.Options; }

// An encrypted document's RTF is read by the RTF reader too.
std::array<TDocReader, DocFormatCount> readers = {ReadRtf, nullptr, nullptr, nullptr, ReadRtf, nullptr, ReadText};

// The RTF reader starts an encrypted document's text after its header.
constexpr std::int32_t EncryptedHeaderSize = 42;

constexpr TMsgButtons retryCancel = MsgButton(mbRetry) | MsgButton(mbCancel);

bool askRetry(const char* text, const std::string& name) {
  return ShowMessageBox(FormatMessage(text, name), mkError, retryCancel) == mrRetry;
}

void closeHandle(TLoadContext& c) {
  if (c.FileHandle >= 0) CloseSharedFile(c.FileHandle);
  c.FileHandle = -1;
}

void removeTemporaries(TLoadContext& c) {
  if (c.CopyMade) {
    std::error_code ec;
    std::filesystem::remove(c.CopyName, ec);
    c.CopyMade = false;
  }
  c.WholeFile.clear();
}

// An encrypted document: its RTF comes deciphered from the encryption code,
// whole, and is read in place of the file, after the header the reader skips.
bool decipherDocument(TLoadContext& c) {
  const auto step = FileServices().DecipherDocument;
  if (!step) {
    ShowMessageBox(FormatMessage("Cannot open \"%s\": it is an encrypted document, and this version of Quillora "
                                 "cannot decipher encrypted documents yet.",
                                 c.Options->FileName),
                   mkError, mbOKOnly);
    return false;
  }
  // The reader skips the header's bytes: they stay in front of the RTF the
  // step appends, which so lands in its final place without another copy.
  std::string plain(reinterpret_cast<const char*>(c.Buffer),
                    static_cast<std::size_t>(std::min(EncryptedHeaderSize, c.Limit)));
  plain.resize(EncryptedHeaderSize, '\0');
  if (!step(c, plain)) return false;
  if (plain.size() > static_cast<std::size_t>(INT32_MAX)) {
    ShowMessageBox(FormatMessage("Cannot open \"%s\": the document is too large.", c.Options->FileName), mkError,
                   mbOKOnly);
    return false;
  }
  c.Deciphered = std::move(plain);
  c.OwnBuffer.clear();
  c.Buffer = reinterpret_cast<const std::uint8_t*>(c.Deciphered.data());
  c.BufferStart = 0;
  c.Limit = static_cast<std::int32_t>(c.Deciphered.size());
  c.Pos = EncryptedHeaderSize;
  c.AllRead = true;
  return true;
}

// The working copy of a file that another program holds.
bool makeWorkingCopy(TLoadContext& c) {
  for (;;) {
    try {
      c.CopyName = MakeTempFileNameOfKind(0);
      std::error_code ec;
      std::filesystem::copy_file(c.Options->FileName, c.CopyName, std::filesystem::copy_options::overwrite_existing,
                                 ec);
      if (!ec) {
        ::chmod(c.CopyName.c_str(), 0600);
        c.CopyMade = true;
        return true;
      }
      std::filesystem::remove(c.CopyName, ec);
    } catch (const EQuilloraError&) {
    }
    if (!askRetry("Error making a copy of file \"%s\".", c.Options->FileName)) return false;
  }
}

bool openDocumentFile(TLoadContext& c) {
  TDoc& doc = *c.Doc;
  const std::string& name = c.Options->FileName;
  const std::int32_t openFlags = FileServices().OpenFlags;
  for (;;) {
    // Only regular files are documents: a device or a pipe is never opened
    // (opening a pipe would wait for a writer).
    struct stat st {};
    if (::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      ShowMessageBox(FormatMessage("Cannot open file \"%s\".", name), mkError, mbOKOnly);
      return false;
    }
    DWORD err = 0;
    int fd = OpenSharedFile(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING, &err);
    if (fd >= 0) {
      if (openFlags & ofReadOnly) {
        CloseSharedFile(fd);
        fd = OpenSharedFile(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, &err);
        if (fd >= 0) doc.ReadOnly = 1;
      }
      if (fd >= 0) {
        c.FileHandle = fd;
        c.OpenedName = name;
        return true;
      }
    }
    if (err == ERROR_SHARING_VIOLATION) {
      if (!doc.NoCopyQuestion && !(openFlags & ofNoInUseQuestion)) {
        if (ShowOptionalMessage(FormatMessage("File \"%s\" is used by another program. Make a copy?", name),
                                mkConfirmation, 0) != mrYes)
          return false;
      }
      if (!makeWorkingCopy(c)) return false;
      fd = OpenSharedFile(c.CopyName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING, &err);
      if (fd >= 0) {
        c.FileHandle = fd;
        c.OpenedName = c.CopyName;
        doc.OpenedFromCopy = 1;
        return true;
      }
    } else if (err == ERROR_ACCESS_DENIED) {
      fd = OpenSharedFile(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, &err);
      if (fd >= 0) {
        doc.ReadOnly = 1;
        c.FileHandle = fd;
        c.OpenedName = name;
        return true;
      }
    }
    if (!askRetry("Cannot open file \"%s\".", name)) return false;
  }
}

// Reads Count bytes at Offset completely.
bool preadFully(int fd, std::uint8_t* to, std::int64_t count, std::int64_t offset) {
  while (count > 0) {
    const ssize_t n = ::pread(fd, to, static_cast<std::size_t>(count), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    to += n;
    count -= n;
    offset += n;
  }
  return true;
}

// Whether the whole file is well-formed UTF-8 (Head is its first buffer).
bool isUtf8File(const TLoadContext& c, std::string_view Head) {
  TUtf8Check check;
  check.Feed(Head);
  std::vector<std::uint8_t> piece;
  for (std::int64_t at = static_cast<std::int64_t>(Head.size()); at < c.FileSize && !check.Failed();) {
    const std::int64_t n = std::min<std::int64_t>(c.FileSize - at, ReadBufferSize);
    piece.resize(static_cast<std::size_t>(n));
    if (!preadFully(c.FileHandle, piece.data(), n, at)) return false;
    check.Feed(std::string_view(reinterpret_cast<const char*>(piece.data()), piece.size()));
    at += n;
  }
  return check.Valid();
}

double fileCreationTime(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return 0;
  return 25569.0 + static_cast<double>(st.st_mtime) / 86400.0;
}

// The last character of a paragraph's text, or -1.
int lastChar(const TPar* par) {
  return par->GetLength() > 0 ? par->CharAt(par->GetLength() - 1) : -1;
}

// Removes the item (text byte or record) that ends a paragraph's stream.
void dropLastItem(TPar* par) {
  TContentCursor last(par->Content, par->Content.Size);
  if (last.Prev() && last.AtText()) last.SkipChars(static_cast<std::int32_t>(last.Text().size()) - 1);
  par->Content.SetSize(last.Pos());
  par->RebuildCharText();
}

}  // namespace

void FinishLoadedContent(TLoadContext& c) {
  TDoc& doc = *c.Doc;
  // A reader may leave its paragraphs without their text (made again when
  // first read): what these steps make of it goes again after them.
  const TParTextScope textScope;
  const std::int32_t openFlags = FileServices().OpenFlags;
  // 2. Sections after the first take its mirror-margin, facing-page and
  // endnote-placement settings; negative margins become 0.
  if (doc.Sections->Count > 0) {
    const TSection* first = doc.Sections->Get<TSection>(0);
    for (std::int32_t i = 0; i < doc.Sections->Count; ++i) {
      TSection* s = doc.Sections->Get<TSection>(i);
      if (i > 0) {
        s->PageParams.MirrorMargins = first->PageParams.MirrorMargins;
        s->PageParams.FacingPages = first->PageParams.FacingPages;
        s->EndnoteSettings.Position = first->EndnoteSettings.Position;
      }
      for (std::int32_t* m : {&s->PageParams.LeftMargin, &s->PageParams.RightMargin, &s->PageParams.TopMargin,
                              &s->PageParams.BottomMargin})
        if (*m < 0) *m = 0;
    }
  }
  // 3. The empty paragraph that a final mark opened.
  doc.TextFinalBreak = 0;
  if (c.CurrentPar && c.CurrentPar->CharText().Size == 0 && doc.Pars->Count > 1) {
    const TPar* before = doc.GetPar(doc.Pars->Count - 2);
    if (lastChar(before) != ctSectionBreak) {
      TPar* last = doc.GetPar(doc.Pars->Count - 1);
      doc.Pars->DeleteAt(doc.Pars->Count - 1);
      // Bookmarks there end the text before; other fields that begin there
      // have no text and go.
      TPar* into = doc.GetPar(doc.Pars->Count - 1);
      std::int32_t at = into->Content.Size;
      if (TContentCursor end(into->Content, at); end.Prev() && end.AtRecord()) at = end.Pos();
      std::vector<std::pair<std::uint8_t, std::int32_t>> moved;
      for (TContentCursor k(last->Content); !k.AtEnd(); k.Next()) {
        if (!k.AtRecord() || !k.IsFieldMark()) continue;
        const auto* f = doc.Refs.GetAs<TField>(k.Value());
        if (f && f->Kind == FieldKindBookmark) moved.emplace_back(k.Code(), k.Value());
      }
      if (!moved.empty()) {
        for (const auto& [code, id] : moved) at = InsertContentRecord(into->Content, at, code, id);
        for (TContentCursor k(last->Content); !k.AtEnd();) {
          if (k.AtRecord() && k.IsFieldMark() &&
              std::find(moved.begin(), moved.end(), std::make_pair(k.Code(), k.Value())) != moved.end()) {
            const std::int32_t pos = k.Pos();
            RemoveContentRecord(last->Content, pos);
            k = TContentCursor(last->Content, pos);
            continue;
          }
          k.Next();
        }
        into->RebuildCharText();
      }
      ReleaseLoadedPars(c, {last});
      c.CurrentPar = doc.GetPar(doc.Pars->Count - 1);
      if (doc.Format >= dfText) doc.TextFinalBreak = 1;
    }
  }
  // 4.
  openingOptions(c).ParCount = doc.Format == dfDoc ? doc.StoryParCounts[0] : doc.Pars->Count;
  // 5. The final mark.
  if (c.CurrentPar) {
    TPar* par = c.CurrentPar;
    const int last = lastChar(par);
    const bool closed = last == scParagraphMark || last == ctRowEnd || (doc.CellEndMayEndText && last == ctCellEnd);
    if (!closed) {
      if (doc.EnsureFinalMark) {
        if (last == ctSectionBreak) dropLastItem(par);
        AppendContentRecord(par->Content, ccSpecialChar, scParagraphMark);
        par->RebuildCharText();
      } else if (last != ctSectionBreak) {
        --openingOptions(c).ParCount;
      }
    }
    // 6. Content loaded for insertion adds no empty paragraph.
    if ((openFlags & ofDropFinalMark) && !(openFlags & ofLoadingTemplate) && doc.Format < dfText &&
        lastChar(par) == scParagraphMark) {
      dropLastItem(par);
      --openingOptions(c).ParCount;
    }
  }
  // 7. The stories.
  if (doc.Format != dfDoc) {
    doc.StoryParCounts[0] = doc.Pars->Count;
    for (int i = 0; i < 3; ++i) {
      TList& story = c.StoryLists[i];
      doc.StoryParCounts[i + 1] = story.Count;
      for (std::int32_t k = 0; k < story.Count; ++k) doc.Pars->Add(story.GetItem(k));
      story.Count = 0;
    }
  }
  for (std::int32_t i = 0; i < doc.Pars->Count; ++i) doc.GetPar(i)->Index = i;
  // 8. The post-load steps.
  RunPostLoadSteps(c);
  // 9. The caret.
  TTextPos caret{};
  if (FileServices().RestoreCursor || doc.IsClippyBank) {
    TFragment range;
    GetMainAndNotesRange(doc, range);
    caret.Par = std::clamp(c.CaretPar, 0, std::max(0, range.EndPos.Par));
    const std::int32_t len = doc.GetPar(caret.Par)->GetLength();
    caret.Offset = std::clamp(c.CaretOffset, 0, std::max(0, len - 1));
  }
  if (doc.TableCleanupNeeded) NormalizeImportedTables(c);
  // The rows keep only the cells they use (most tables are a few cells wide).
  for (std::int32_t r = 0; doc.TableRows && r < doc.TableRows->Count; ++r)
    doc.TableRows->Get<TTableRow>(r)->Values.Fit();
  // Paragraphs of equal formats hold one record of it (the readers leave a
  // paragraph whose format they changed last with one of its own).
  for (std::int32_t i = 0; i < doc.Pars->Count; ++i) doc.GetPar(i)->ShareParFormat();
  // 10. The view.
  doc.SetFlag(mfSectionBoundsStale, true);
  doc.SetFlag(mfFieldIndexStale, true);
  if (doc.IsHidden()) {
    ResetPages(doc);
    doc.SetZoom(doc.Zoom);
    doc.Caret = caret;
    return;
  }
  if (c.ShowProgress && FileServices().SetProgress) FileServices().SetProgress(c.FileSize);
  doc.PushFlag(mfNoPostActionNotes);
  if (DocServices().RenumberLists) DocServices().RenumberLists(&doc);
  for (std::int32_t i = 0; i < doc.Sections->Count; ++i) ValidatePageParams(doc.Sections->Get<TSection>(i)->PageParams);
  ResetPages(doc);
  doc.PopFlag();
  if (!doc.NoViewSetup) {
    const std::int32_t z = FileServices().DefaultZoom;
    if (z > 0) {
      doc.ZoomMode = zmFixed;
      doc.Zoom = std::clamp(z, MinZoom, MaxZoom);
    } else if (z < 0 && -z <= zmTwoPages) {
      doc.ZoomMode = static_cast<std::uint8_t>(-z);
    }
    doc.SetZoom(doc.Zoom);
    const bool atStart = caret.Par == 0 && caret.Offset == 0;
    if (atStart) doc.PushFlag(mfNoScrollToCaret);
    PlaceCaret(doc, caret, PlaceCaretCollapse);
    if (atStart) doc.PopFlag();
    doc.CaretIntoViewRequested = !atStart;
  } else {
    doc.Caret = caret;
  }
}

TLoadContext::~TLoadContext() {
  for (std::int32_t i = 0; i < ObjectList.Count; ++i) delete ObjectList.Get<TObject>(i);
  ObjectList.Count = 0;
  delete FileStyles;
  if (Template && !TemplateOwnedElsewhere) delete Template;
  if (FileHandle >= 0) CloseSharedFile(FileHandle);
  if (CopyMade) {
    std::error_code ec;
    std::filesystem::remove(CopyName, ec);
  }
}

void ReleaseLoadedPars(TLoadContext& Context, const std::vector<TPar*>& Pars) {
  TDoc& doc = *Context.Doc;
  // The fields that begin in these paragraphs go with them: a later rebuild
  // of the field index would drop them from the document's list unfreed.
  std::vector<TField*> gone;
  auto isGone = [&](const TField* f) { return f && std::find(gone.begin(), gone.end(), f) != gone.end(); };
  for (TPar* par : Pars) {
    for (TContentCursor k(par->Content); !k.AtEnd(); k.Next()) {
      if (!k.AtRecord()) continue;
      if (k.Code() == ccFieldStart) {
        if (auto* f = doc.Refs.GetAs<TField>(k.Value()); f && !isGone(f)) gone.push_back(f);
      } else if (k.Code() == ccRowEnd) {
        // The row whose end goes with the paragraph (a table of a text box never placed) goes too.
        if (auto* row = doc.Refs.GetAs<TTableRow>(k.Value())) {
          doc.TableRows->RemoveItem(row);
          doc.Refs.Remove(k.Value());
          delete row;
        }
      }
    }
    ReleasePar(par);
  }
  if (gone.empty()) return;
  // A note's reference in the text that stays goes with its note text.
  for (std::int32_t i = 0; i < doc.Fields->Count; ++i) {
    auto* f = doc.Fields->Get<TField>(i);
    if (f->NoteText && isGone(f->NoteText) && !isGone(f)) gone.push_back(f);
  }
  // Marks of these fields in the text that stays go too.
  for (std::int32_t p = 0; p < doc.Pars->Count; ++p) {
    TPar* par = doc.GetPar(p);
    bool changed = false;
    for (TContentCursor k(par->Content); !k.AtEnd();) {
      if (k.AtRecord() && k.IsFieldMark() && isGone(doc.Refs.GetAs<TField>(k.Value()))) {
        const std::int32_t at = k.Pos();
        RemoveContentRecord(par->Content, at);
        k = TContentCursor(par->Content, at);
        changed = true;
        continue;
      }
      k.Next();
    }
    if (changed) par->RebuildCharText();
  }
  for (std::int32_t i = 0; i < doc.Sections->Count; ++i)
    for (TField*& hf : doc.Sections->Get<TSection>(i)->HeadersFooters)
      if (isGone(hf)) hf = nullptr;
  for (TField* f : gone) {
    Context.OpenFields.RemoveItem(f);
    doc.Fields->RemoveItem(f);
    if (const std::int32_t id = doc.Refs.IdOf(f); id != 0) doc.Refs.Remove(id);
    if (!doc.OwnedFields->ContainsItem(f)) delete f;
  }
  doc.SetFlag(mfFieldIndexStale, true);
}

void ReleaseStoryLists(TLoadContext& Context) {
  std::vector<TPar*> pars;
  for (TList& story : Context.StoryLists) {
    for (std::int32_t i = 0; i < story.Count; ++i) pars.push_back(story.Get<TPar>(i));
    story.Count = 0;
  }
  ReleaseLoadedPars(Context, pars);
}

void CloseDocumentFile(TDoc& Doc) {
  if (Doc.FileHandle > 0) CloseSharedFile(Doc.FileHandle);
  Doc.FileHandle = 0;
}

void SetDocReader(TDocFormat Format, TDocReader Reader) {
  if (Format >= 0 && Format < DocFormatCount) readers[static_cast<std::size_t>(Format)] = Reader;
}

TDocReader GetDocReader(TDocFormat Format) {
  if (Format < 0) return nullptr;
  return readers[static_cast<std::size_t>(Format >= dfText ? dfText : Format)];
}

std::int32_t CountPlainBytes(const std::uint8_t* Data, std::int32_t Count) {
  std::int32_t n = 0;
  while (n < Count) {
    const std::uint8_t b = Data[n];
    if (b < 32 || b == '\\' || b == '{' || b == '}' || b == 0x96 || b == 0x97 || b == 0xA0) break;
    ++n;
  }
  return n;
}

namespace {

void fitMemory(TMemory& Memory) {
  if (Memory.Size <= 0 || Memory.Size == Memory.Capacity) return;
  const std::int32_t size = Memory.Size;
  void* block = Memory.Detach();
  // Shrinking keeps the block where it is; should it fail, the block stays as it was.
  void* fitted = std::realloc(block, static_cast<std::size_t>(size));
  Memory.Attach(fitted ? fitted : block, size);
}

}  // namespace

void FitLoadedPar(TPar* Par) {
  if (!Par) return;
  fitMemory(Par->Content);
  // Its text is made again from the content when first read (see the RTF
  // reader): held from the load on, it left holes among the contents.
  Par->DropCharText();
  Par->ShareParFormat();
}

void UpdateReaderProgress(TLoadContext& Context) {
  if (Context.ShowProgress && FileServices().SetProgress)
    FileServices().SetProgress(Context.BufferStart + Context.Pos);
}

bool FillReadBuffer(TLoadContext& c) {
  if (c.Options->FromMemory || c.OwnBuffer.empty()) {
    c.AllRead = true;
    return true;
  }
  std::uint8_t* buf = c.OwnBuffer.data();
  const std::int32_t keep = std::max<std::int32_t>(0, c.Limit - c.Pos);
  if (keep > 0) std::memmove(buf, buf + c.Pos, static_cast<std::size_t>(keep));
  c.BufferStart += c.Pos;
  const std::int64_t remaining = c.FileSize - c.BufferStart;
  std::int64_t toRead = remaining > ReadWholeRestLimit ? ReadBufferData : remaining - keep;
  // The zero tail of the block is never overwritten.
  toRead = std::min<std::int64_t>(toRead, ReadBufferSize - 4 - keep);
  if (toRead < 0) toRead = 0;
  while (!preadFully(c.FileHandle, buf + keep, toRead, c.BufferStart + keep)) {
    if (!askRetry("Error reading file \"%s\".", c.OpenedName)) return false;
  }
  c.Limit = keep + static_cast<std::int32_t>(toRead);
  c.AllRead = c.BufferStart + c.Limit >= c.FileSize;
  c.Pos = 0;
  UpdateReaderProgress(c);
  return true;
}

namespace {

// Loads running now: a load inside another (a template's) leaves the outer
// load's progress to that load.
std::int32_t loadDepth = 0;
struct TLoadDepth {
  TLoadDepth() { ++loadDepth; }
  ~TLoadDepth() { --loadDepth; }
  TLoadDepth(const TLoadDepth&) = delete;
  TLoadDepth& operator=(const TLoadDepth&) = delete;
};

}  // namespace

bool LoadDocument(TDoc& Doc, TDocOpeningOptions& Options) {
  TFileServices& fs = FileServices();
  const bool progressFlagBefore = fs.ProgressFlag;
  const TLoadDepth depth;
  // Another operation's progress that this load's own interrupts: shown
  // again when the load ends.
  bool progressInterrupted = false;
  Doc.PushFlag(static_cast<TModeFlag>(mfLoadingDocument));
  auto c = std::make_unique<TLoadContext>();
  c->Doc = &Doc;
  c->Options = &Options;
  c->DefaultParFormat = DefaultParFormat;
  c->DefaultCharFormat = DefaultCharFormat;

  auto endProgress = [&] {
    if (c->ShowProgress) {
      if (fs.EndProgress) fs.EndProgress(false);
      if (progressInterrupted) fs.RestoreProgress();
    } else if (!fs.Quiet && !(fs.OpenFlags & ofKeepStatusMessage) && fs.ClearStatusMessage) {
      fs.ClearStatusMessage();
    }
  };
  auto fail = [&](bool refused) {
    if (refused) Options.Format = dfRefused;
    closeHandle(*c);
    removeTemporaries(*c);
    endProgress();
    fs.ProgressFlag = progressFlagBefore;
    Doc.PopFlag();
    return false;
  };

  const std::uint8_t unicodeInputBefore = Doc.UnicodeTextInput;
  TDocFormat format = Options.Format;
  if (Options.FromMemory) {
    // 2. Memory loads read the caller's bytes in place.
    if (Options.Size < 0 || (Options.Size > 0 && !Options.Data)) return fail(false);
    Doc.Format = Options.Format;
    c->Buffer = static_cast<const std::uint8_t*>(Options.Data);
    c->Limit = Options.Size;
    c->FileSize = Options.Size;
    c->AllRead = true;
  } else {
    // 3. Files.
    if (!openDocumentFile(*c)) return fail(false);
    struct stat st {};
    if (::fstat(c->FileHandle, &st) != 0) return fail(false);
    c->FileSize = st.st_size;
    c->ShowProgress = !fs.Quiet;
    progressInterrupted = c->ShowProgress && loadDepth == 1 && fs.IsShowingProgress && fs.SaveProgress &&
                          fs.RestoreProgress && fs.IsShowingProgress();
    if (progressInterrupted) fs.SaveProgress();
    if (c->ShowProgress && fs.BeginProgress)
      fs.BeginProgress(c->FileSize, FormatMessage("Loading document \"%s\" ...", ShortFileName(Options.FileName)));
    c->OwnBuffer.assign(ReadBufferSize, 0);
    c->Buffer = c->OwnBuffer.data();
    c->Detecting = true;
    if (!FillReadBuffer(*c)) return fail(false);
    c->Detecting = false;

    // 4. The format.
    TFormatProbe probe;
    probe.Head = std::string_view(reinterpret_cast<const char*>(c->Buffer), static_cast<std::size_t>(c->Limit));
    probe.FileSize = c->FileSize;
    if (c->AllRead) {
      probe.Whole = probe.Head;
    } else if ((IsZipSignature(probe.Head) || IsCompoundFileSignature(probe.Head)) &&
               c->FileSize <= ZipMaxArchiveSize) {
      // Containers are recognised from their directory, read into memory.
      c->WholeFile.resize(static_cast<std::size_t>(c->FileSize));
      if (preadFully(c->FileHandle, reinterpret_cast<std::uint8_t*>(c->WholeFile.data()), c->FileSize, 0))
        probe.Whole = c->WholeFile;
      else
        c->WholeFile.clear();
    }
    if (format >= dfDetect) {
      format = DetectFormat(probe);
    } else if (!CheckFormat(format, probe)) {
      if (Doc.QuietFormatMismatch) return fail(true);
      if (ShowMessageBox(FormatMessage("File \"%s\" is not a valid file in format \"%s\". Attempt to detect real "
                                       "format of the file?",
                                       Options.FileName, DocFormatName(format)),
                         mkWarning, mbYesNo) != mrYes)
        return fail(true);
      format = DetectFormat(probe);
    }
    if (format >= dfText) {
      // A UTF-16 text file is read as such, whole.
      Doc.TextEncoding = DetectUtf16Text(probe.Head, c->FileSize);
      if (Doc.TextEncoding) {
        Doc.UnicodeTextInput = 1;
        if (Doc.TextEncoding == teUtf16Marked) c->Pos = 2;
      } else if (!Doc.NoBinaryTest && LooksBinary(probe.Head)) {
        if (fs.OpenFlags & ofRefuseBinary) return fail(true);
        if (ShowOptionalMessage(FormatMessage("File \"%s\" does not seem to be a valid text document in any of the "
                                              "formats supported by Quillora. Would you still like to open it in "
                                              "Quillora as a plain text document?",
                                              Options.FileName),
                                mkConfirmation, 36) != mrYes)
          return fail(true);
      }
      // A file that is UTF-8 throughout is read as UTF-8, past its mark.
      if (!Doc.TextEncoding && isUtf8File(*c, probe.Head)) {
        Doc.TextEncoding = teUtf8;
        if (probe.Head.substr(0, Utf8ByteOrderMark.size()) == Utf8ByteOrderMark)
          c->Pos = static_cast<std::int32_t>(Utf8ByteOrderMark.size());
      }
    }
    // The reader reads the file again as it needs it: the copy goes now, not
    // when the load ends.
    std::string().swap(c->WholeFile);
    Doc.Format = Options.Format = format;
    // 4.6 An encrypted document is deciphered before its RTF is read.
    if (format == dfEncrypted) {
      KeepPicturesInMemory(Doc);
      if (!decipherDocument(*c)) return fail(false);
    }
  }

  // 5. Plain text and Windows Write take their styles, first section and
  // zoom from the format's template, unless the file is a template itself.
  if (!Options.FromMemory && (Doc.Format == dfWindowsWrite || Doc.Format >= dfText) && fs.LoadTemplate &&
      !(fs.IsInTemplatesFolder && fs.IsInTemplatesFolder(Options.FileName))) {
    c->Template = fs.LoadTemplate(Doc.Format, c->TemplateOwnedElsewhere);
    if (c->Template) {
      if (c->ShowProgress && fs.BeginProgress)
        fs.BeginProgress(c->FileSize, FormatMessage("Loading document \"%s\" ...", ShortFileName(Options.FileName)));
      Doc.Styles->Assign(*c->Template->Styles);
      if (Doc.Sections->Count > 0 && c->Template->Sections->Count > 0)
        Doc.Sections->Get<TSection>(0)->Assign(*c->Template->Sections->Get<TSection>(0));
      Doc.ZoomMode = c->Template->ZoomMode;
      Doc.SetZoom(c->Template->Zoom);
    }
  }

  // 6.
  c->CurrentPar = Doc.GetPar(0);
  c->FileStyles = new TStyleList(&Doc);

  // 7. The reader.
  bool ok = false;
  const TDocReader reader = GetDocReader(Doc.Format);
  if (!reader) {
    ShowMessageBox(FormatMessage("Cannot open \"%s\": documents in the format \"%s\" cannot be read yet.",
                                 Options.FileName, DocFormatName(Doc.Format)),
                   mkError, mbOKOnly);
  } else {
    try {
      ok = reader(*c);
    } catch (const ELoadAborted&) {
      ok = false;
    } catch (const EAbort&) {
      ok = false;
    }
  }
  Doc.UnicodeTextInput = unicodeInputBefore;
  // 8.
  for (std::int32_t i = 0; i < c->ObjectList.Count; ++i) delete c->ObjectList.Get<TObject>(i);
  c->ObjectList.Count = 0;
  c->OpenFields.Count = 0;
  if (!ok) return fail(false);

  // 9. On success.
  if (!Options.FromMemory) {
    if (!Doc.FromSafeCopy) Doc.FileName = Options.FileName;
    Doc.Untitled = 0;
    Doc.Props.FileSize = static_cast<std::int32_t>(std::min<std::int64_t>(c->FileSize, INT32_MAX));
    if (c->ShowProgress && Doc.IsHidden() && fs.ClearStatusMessage) fs.ClearStatusMessage();
    if (Doc.Props.Created == 0) Doc.Props.Created = fileCreationTime(c->FileHandle);
    if (Doc.FromSafeCopy) {
      // The safe copy stays open as the document's own, which a later safe
      // copy replaces; the document was never saved and counts as modified.
      if (Doc.FileName.empty()) Doc.MakeUntitledName(Doc.FileName);
      Doc.Props.FileSize = 0;
      Doc.SafeCopyName = Options.FileName;
      if (Doc.SafeCopyHandle > 0) CloseSharedFile(Doc.SafeCopyHandle);
      Doc.SafeCopyHandle = c->FileHandle > 0 ? c->FileHandle : 0;
      c->FileHandle = -1;
      Doc.HasSafeCopy = 1;
      Doc.SafeCopyIndex = NoIndex;
      Doc.SavedSerial = NoIndex;
    } else if (Doc.ReadOnly || Doc.OpenedFromCopy || IsOnRemovableDrive(c->OpenedName)) {
      closeHandle(*c);
      if (Doc.OpenedFromCopy) Doc.Props.FileSize = 0;
    } else {
      if (Doc.FileHandle > 0) CloseSharedFile(Doc.FileHandle);
      Doc.FileHandle = c->FileHandle;
      c->FileHandle = -1;
    }
    removeTemporaries(*c);
  }
  FinishLoadedContent(*c);
  if (Doc.FromSafeCopy && !Options.FromMemory) Doc.SetModified(true);
  endProgress();
  fs.ProgressFlag = progressFlagBefore;
  Doc.PopFlag();
  return true;
}
