// The clipboard manager (see ClipboardManager.h).
#include "ui/shell/clipboard/ClipboardManager.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "core/Exceptions.h"
#include "core/settings/Options.h"
#include "core/text/Units.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Utils.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Field.h"
#include "document/model/Selection.h"
#include "document/model/TableStructure.h"
#include "files/SaveCommands.h"
#include "files/SaveDriver.h"
#include "formats/web/HtmlWriter.h"
#include "platform/nls/CodePages.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Metafile.h"
#include "ui/commands/CommandManager.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/clipboard/ClipHistory.h"
#include "ui/shell/clipboard/ClippyBank.h"

namespace fs = std::filesystem;

namespace {

// Moves data between the documents and the system clipboard, or a dragged data object attached in
// its place. Reading goes Open, GetData, Close: opening lists the formats that the paste kind and
// the preferred format are judged by, and closing frees the storage a data object handed out.
// Copying puts the selection into a working copy and renders each format from it into a memory
// block that the clipboard takes over; it does not open the clipboard itself, so the caller must.
// The manager also keeps the history items and the clippy bank, and remembers the format of the
// document last copied from.
TClipboardManager* theManager = nullptr;

constexpr DWORD FileDescriptorLinkFlag = 0x8000;

// The caller owns the block until the clipboard or a storage medium takes it. Clipboard data has
// to be movable memory.
HGLOBAL blockOf(const std::string& Bytes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, Bytes.size());
  if (!h) throw EQuilloraError("Not enough memory for the clipboard.");
  if (!Bytes.empty()) std::memcpy(GlobalLock(h), Bytes.data(), Bytes.size());
  GlobalUnlock(h);
  return h;
}

// Decides where an address ends. A space is accepted and trimmed afterwards, while control
// characters such as a line end stop it. Zero is rejected before strchr, which would otherwise
// match its own terminator.
bool isUrlChar(unsigned char C) {
  if (C == ' ') return true;
  if (C >= 0x80) return C != 0x84 && C != 0x93 && C != 0x94 && C != 0xAB;
  if (C < 0x21 || C > 0x7E) return false;
  return std::strchr("[]^`{|}", C) == nullptr;
}

std::string trimSpaces(const std::string& S) {
  const auto a = S.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return S.substr(a, S.find_last_not_of(' ') - a + 1);
}

// The copy's range of a save, as RTF, text or HTML, into memory.
std::string saveRange(TDoc& Doc, const TFragment& Range, TDocFormat Format, std::int32_t Flags,
                      std::uint8_t TableKind) {
  TMemory out;
  TDocSavingOptions o;
  o.ToMemory = 1;
  // The options hold just the address of the buffer, so it has to outlive the save.
  o.Target = &out;
  o.Range = Range;
  o.Format = Format;
  o.Flags = Flags;
  o.CopyingSelection = true;
  o.TableSelectionKind = TableKind;
  if (SaveDocument(Doc, o) != 0) throw EQuilloraError("The copy could not be written.");
  return std::string(out.View());
}

// A packed DIB of a picture (its PNG drawing converted by the layer).
std::string dibOfPicture(TDocObject& Object) {
  TDocObjectImage& image = *Object.Image;
  image.EnsurePngData();
  // Copied before the picture's own PNG data may be cleared to save memory; the conversion below
  // works from this copy.
  const std::string png = image.PngData;
  if (IsPictureMemoryHigh()) image.PngData.clear();
  HGLOBAL h = DataFromMime(CF_DIB, {"image/png"}, [&](const std::string&) { return std::optional<std::string>(png); });
  // A failed conversion leaves a null block, which reads as an empty string.
  std::string dib = ClipboardBlockBytes(h);
  if (h) GlobalFree(h);
  return dib;
}

// The enhanced metafile of a picture: a metafile picture's own bits, else
// the picture drawn into a new metafile of its size.
std::string emfOfPicture(TDocObject& Object) {
  TDocObjectImage& image = *Object.Image;
  if (image.ImageKind == ikMetafile && !image.FromWmf) {
    const std::vector<std::uint8_t> data = image.ReadData();
    // The metafile is created just to see whether the bits are valid. If they are not, the picture
    // is drawn like any other.
    if (HENHMETAFILE m = SetEnhMetaFileBits(static_cast<UINT>(data.size()), data.data())) {
      DeleteEnhMetaFile(m);
      return std::string(data.begin(), data.end());
    }
  }
  const std::string dib = dibOfPicture(Object);
  if (dib.size() < sizeof(BITMAPINFOHEADER)) return {};
  BITMAPINFOHEADER header;
  std::memcpy(&header, dib.data(), sizeof header);
  const int w = header.biWidth, h = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  // The frame is in hundredths of a millimetre at 96 pixels an inch: 96 pixels become 2540, which
  // is one inch.
  const RECT frame{0, 0, MulDiv(w, 2540, 96), MulDiv(h, 2540, 96)};
  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
  if (!dc) return {};
  StretchDIBits(dc, 0, 0, w, h, 0, 0, w, h, dib.data() + header.biSize,
                reinterpret_cast<const BITMAPINFO*>(dib.data()), DIB_RGB_COLORS, SRCCOPY);
  HENHMETAFILE m = CloseEnhMetaFile(dc);
  if (!m) return {};
  // Asked twice: the first call gives the size, the second fills the string.
  std::string bits(GetEnhMetaFileBits(m, 0, nullptr), '\0');
  GetEnhMetaFileBits(m, static_cast<UINT>(bits.size()), reinterpret_cast<BYTE*>(bits.data()));
  DeleteEnhMetaFile(m);
  return bits;
}

// The addresses of the links that the Copy hyperlink command copies: the
// given link, else every link within the selection; "#" and the bookmark
// follow a target that names one; CR LF between them.
std::u16string linkAddresses(TDoc& Doc, TField* Given) {
  std::vector<TField*> links;
  if (Given) {
    links.push_back(Given);
  } else {
    for (std::int32_t i = 0; i < Doc.Fields->Count; ++i) {
      auto* f = Doc.Fields->Get<TField>(i);
      if (f->Kind != FieldKindCode || f->FieldType != ftHyperlink) continue;
      const TCompoundFragment& s = *Doc.Selection;
      for (std::int32_t k = 0; k < s.GetCount(); ++k) {
        const TFragment& r = *s.GetItem(k);
        // The link must lie wholly inside one range of the selection; one that is partly selected
        // is left out.
        if (CompareTextPos(f->Range.StartPos, r.StartPos) >= 0 && CompareTextPos(f->Range.EndPos, r.EndPos) <= 0) {
          links.push_back(f);
          // Stops at the first range that holds the link, so it is not listed twice.
          break;
        }
      }
    }
  }
  std::u16string text;
  for (TField* link : links) {
    std::u16string target, bookmark, tip;
    ParseHyperlinkInstruction(link->Instruction, target, bookmark, tip);
    if (!text.empty()) text += u"\r\n";
    text += target;
    // A target "a.htm" with the bookmark "top" gives "a.htm#top"; a link within the document gives
    // "#top" alone.
    if (!bookmark.empty()) text += u"#" + bookmark;
  }
  return text;
}

}  // namespace

TClipboardManager* GetClipboardManager() { return theManager; }
// The pointer is not owned: replacing it deletes nothing.
void SetClipboardManager(TClipboardManager* Manager) { theManager = Manager; }

std::string AddCfHtmlHeader(const std::string& Html) {
  static const char* const layout = "Version:0.9\r\nStartHTML:%s\r\nEndHTML:%s\r\nStartFragment:%s\r\nEndFragment:%s\r\n";
  // The offsets count from the start of the header, so its length must be known before the numbers
  // are filled in. The layout has 73 characters; four "%s" go and four numbers of ten digits come,
  // giving 73 - 8 + 40 = 105.
  const std::size_t headerLen = std::strlen(layout) - 4 * 2 + 4 * 10;
  const std::string startMark = "<!--StartFragment-->\r\n", endMark = "<!--EndFragment-->\r\n";
  std::size_t fragmentStart = 0, fragmentEnd = Html.size();
  const std::size_t s = Html.find(startMark);
  const std::size_t e = s == std::string::npos ? std::string::npos : Html.find(endMark, s + startMark.size());
  // Only markers that stand in order frame a fragment; else the whole page is one.
  if (s != std::string::npos && e != std::string::npos && e >= s + startMark.size() + 2) {
    fragmentStart = s + startMark.size();
    // The two bytes before the end marker stay out of the fragment. The condition above asks for
    // them, so the end cannot fall before the start.
    fragmentEnd = e - 2;
  }
  // Pads to ten digits, 105 becoming "0000000105", to match the length assumed for the header.
  auto number = [](std::size_t N) {
    std::string d = std::to_string(N);
    return std::string(d.size() < 10 ? 10 - d.size() : 0, '0') + d;
  };
  std::string header = layout;
  // Each step fills the first "%s" left, so the values must stand in the layout's order. The page
  // is appended afterwards, so a "%s" in its text is not touched.
  for (std::size_t value : {headerLen, headerLen + Html.size(), headerLen + fragmentStart, headerLen + fragmentEnd})
    header.replace(header.find("%s"), 2, number(value));
  return header + Html;
}

// Takes the first "SourceURL:" and reads up to a character no address may have; the result is
// empty when the key is missing.
std::string ExtractSourceUrl(const std::string& CfHtml) {
  const std::string key = "SourceURL:";
  const std::size_t at = CfHtml.find(key);
  if (at == std::string::npos) return {};
  std::size_t end = at + key.size();
  while (end < CfHtml.size() && isUrlChar(static_cast<unsigned char>(CfHtml[end]))) ++end;
  return trimSpaces(CfHtml.substr(at + key.size(), end - at - key.size()));
}

TClipboardManager::TClipboardManager(HWND Window) : Wnd(Window) { Register(); }

TClipboardManager::~TClipboardManager() {
  Close();
  // Destroying the items also deletes their temporary files.
  HistoryItems.clear();
  ClippyBank.reset();
  // Another manager may have been set meanwhile; its pointer is left alone.
  if (theManager == this) theManager = nullptr;
}

// The system gives the same number for the same name in each program, so other programs recognise
// these formats. The numbers are known only at run time.
void TClipboardManager::Register() {
  RichTextFormat = RegisterClipboardFormatA("Rich Text Format");
  FileGroupDescriptorFormat = RegisterClipboardFormatA("FileGroupDescriptor");
  FileContentsFormat = RegisterClipboardFormatA("FileContents");
  HtmlFormat = RegisterClipboardFormatA("HTML Format");
  ColumnBlockFormat = RegisterClipboardFormatA("Column Block");
  TableSelectionFormat = RegisterClipboardFormatA("Table Selection Type");
  NonWholeWordsFormat = RegisterClipboardFormatA("Non-whole Words");
  // Only this process knows its clip-library format: the process number makes it its own.
  ClipLibraryFormat = RegisterClipboardFormatA(("QULCLIPLIB" + std::to_string(::getpid())).c_str());
}

// Each running instance keeps its copies' pictures in a folder of its own,
// named by its process number, so that a copy in one instance never takes
// the pictures of another instance's copy off the disk.
std::string TClipboardManager::HtmlFolder() const {
  // The slash at the end matters: renewHtmlFolder goes up two steps, the first of which just
  // removes it.
  return GetTempFolder() + "QulHTMLClip/" + std::to_string(::getpid()) + "/";
}

namespace {

// Empties this instance's picture folder before a new copy, and removes the
// folders of instances that no longer run.
void renewHtmlFolder(const std::string& Own) {
  std::error_code ec;
  fs::remove_all(Own, ec);
  // From "QulHTMLClip/123/" the first step gives "QulHTMLClip/123" and the second "QulHTMLClip",
  // where the folders of the instances lie.
  const fs::path parent = fs::path(Own).parent_path().parent_path();
  for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Only names made of digits are process numbers. At most nine digits keep the value below
    // 1000000000, so the conversion cannot overflow.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos || name.size() > 9) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    std::error_code removeError;
    // Signal 0 sends nothing and just tests whether the process exists. Only "no such process"
    // counts: a process we may not signal gives another error, and its folder stays.
    if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH) fs::remove_all(it->path(), removeError);
  }
  fs::create_directories(Own, ec);
}

}  // namespace

bool TClipboardManager::Open(std::uint32_t TimeoutMs) {
  // Opening is not counted: a second Open changes nothing, and a single Close ends it.
  if (OpenFlag) return true;
  if (DataObject) {
    ListDataObjectFormats();
  } else {
    if (!Wnd && App) Wnd = App->Handle;
    const auto start = std::chrono::steady_clock::now();
    // Another program may hold the clipboard, so the attempt is repeated about each 10 ms until
    // the time is up. A timeout of 0 means one attempt.
    while (!OpenClipboard(Wnd)) {
      const auto waited = std::chrono::steady_clock::now() - start;
      if (TimeoutMs == 0 || waited >= std::chrono::milliseconds(TimeoutMs)) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Tells Close to give the system clipboard back; with a data object it was never opened.
    OwnsClipboard = true;
    FormatList.clear();
    for (UINT f = EnumClipboardFormats(0); f != 0; f = EnumClipboardFormats(f)) FormatList.push_back(f);
  }
  // Must be set before the next line, because GetData returns nothing from the system clipboard
  // while the flag is off.
  OpenFlag = true;
  CommandManager().PasteTableKind = GetTableSelectionType();
  return true;
}

void TClipboardManager::Close() {
  if (!OpenFlag) return;
  OpenFlag = false;
  if (OwnsClipboard) CloseClipboard();
  OwnsClipboard = false;
  // Blocks that GetData got from a data object end here, so their bytes have to be copied before
  // closing. The format list stays.
  ReleaseMediums();
}

void TClipboardManager::ReleaseMediums() {
  for (STGMEDIUM& m : Mediums) ReleaseStgMedium(&m);
  Mediums.clear();
}

void TClipboardManager::AttachDataObject(IDataObject* Data) {
  DetachDataObject();
  DataObject = Data;
  // Our own reference, given back in DetachDataObject.
  if (DataObject) DataObject->AddRef();
}

void TClipboardManager::DetachDataObject() {
  if (!DataObject) return;
  // Closing comes first, so that the storage the object handed out is released before the object
  // itself.
  Close();
  FormatList.clear();
  FormatRecords.clear();
  DataObject->Release();
  DataObject = nullptr;
}

void TClipboardManager::ListDataObjectFormats() {
  FormatList.clear();
  FormatRecords.clear();
  IEnumFORMATETC* e = nullptr;
  if (FAILED(DataObject->EnumFormatEtc(DATADIR_GET, &e)) || !e) return;
  e->Reset();
  FORMATETC fe{};
  ULONG got = 0;
  while (e->Next(1, &fe, &got) == S_OK && got == 1) {
    const DWORD media = fe.tymed;
    // The field is a set of bits. Comparing whole values admits a format offered in exactly one of
    // these media and passes over combinations.
    const bool oneMedium = media == TYMED_HGLOBAL || media == TYMED_GDI || media == TYMED_MFPICT || media == TYMED_ENHMF;
    if (fe.ptd || fe.dwAspect != DVASPECT_CONTENT || !oneMedium) continue;
    if (fe.cfFormat == FileGroupDescriptorFormat) {
      // Only a dragged link (one file described, with the link flag) is kept.
      STGMEDIUM m{};
      FORMATETC query = fe;
      if (FAILED(DataObject->GetData(&query, &m))) continue;
      const std::string d = m.tymed == TYMED_HGLOBAL ? ClipboardBlockBytes(m.hGlobal) : std::string();
      ReleaseStgMedium(&m);
      DWORD count = 0, flags = 0;
      // The block starts with the number of files, followed by the flags of the first one. A
      // shorter block leaves the count at 0 and is rejected below.
      if (d.size() >= 8) {
        std::memcpy(&count, d.data(), 4);
        std::memcpy(&flags, d.data() + 4, 4);
      }
      if (count != 1 || !(flags & FileDescriptorLinkFlag)) continue;
    }
    // Both lists grow together, so a position in one is the same format in the other; GetData
    // relies on that.
    FormatList.push_back(fe.cfFormat);
    FormatRecords.push_back(fe);
  }
  e->Release();
}

// Answers from the list made by the last Open or copy, without asking the system.
bool TClipboardManager::HasFormat(UINT Format) const {
  return std::find(FormatList.begin(), FormatList.end(), Format) != FormatList.end();
}

HGLOBAL TClipboardManager::GetData(UINT Format) {
  // While a history item is being pasted, the clipboard's own data must not be mixed in.
  if (PastedItem) return nullptr;
  // A handle from the system clipboard remains the system's: the caller must not free it.
  if (!DataObject) return OpenFlag ? GetClipboardData(Format) : nullptr;
  const auto it = std::find(FormatList.begin(), FormatList.end(), Format);
  if (it == FormatList.end()) return nullptr;
  FORMATETC fe = FormatRecords[static_cast<std::size_t>(it - FormatList.begin())];
  STGMEDIUM m{};
  if (FAILED(DataObject->GetData(&fe, &m))) return nullptr;
  // The list also admits media that are not memory blocks; those give null here.
  if (m.tymed != TYMED_HGLOBAL) {
    ReleaseStgMedium(&m);
    return nullptr;
  }
  // Kept so that the block stays valid for the caller until Close.
  Mediums.push_back(m);
  return m.hGlobal;
}

HGLOBAL TClipboardManager::GetDataWithFallback(UINT& Format) {
  if (HGLOBAL h = GetData(Format)) return h;
  // Tried in this order, plain text first. Format changes only on success, so the caller learns
  // what it really got.
  for (UINT f : {CF_TEXT, CF_UNICODETEXT, RichTextFormat, CF_ENHMETAFILE, CF_DIB}) {
    if (!HasFormat(f)) continue;
    if (HGLOBAL h = GetData(f)) {
      Format = f;
      return h;
    }
  }
  return nullptr;
}

std::int32_t TClipboardManager::GetPasteKind() const {
  // Rich text wins wherever it stands in the list. Otherwise the first picture, file list or
  // dragged link decides, and text is merely remembered: Unicode text followed by a DIB counts as
  // a picture.
  if (HasFormat(RichTextFormat)) return pkRichText;
  bool text = false;
  for (UINT f : FormatList) {
    if (f == CF_BITMAP || f == CF_METAFILEPICT || f == CF_DIB || f == CF_ENHMETAFILE) return pkPicture;
    if (f == CF_HDROP) return pkDroppedFiles;
    if (f == FileGroupDescriptorFormat && DataObject) return pkText;
    if (f == CF_TEXT || f == CF_UNICODETEXT) text = true;
  }
  return text ? pkText : pkNothing;
}

UINT TClipboardManager::GetPreferredFormat() {
  switch (GetPasteKind()) {
    case pkText: return static_cast<UINT>(GetTextFormat());
    case pkRichText: return RichTextFormat;
    case pkDroppedFiles: return CF_HDROP;
    default: break;
  }
  // The layer makes no picture format out of another: only listed ones count.
  for (UINT f : {CF_BITMAP, CF_ENHMETAFILE, CF_DIB})
    if (HasFormat(f)) return f;
  // Also the answer when the paste kind is pkNothing, so this result alone does not prove that
  // there is a picture.
  return CF_METAFILEPICT;
}

std::int32_t TClipboardManager::GetTextFormat() {
  std::int32_t found = -1;
  for (UINT f : FormatList) {
    const bool candidate = f == CF_TEXT || f == CF_UNICODETEXT || (DataObject && f == FileGroupDescriptorFormat);
    if (!candidate) continue;
    // A listed format may still have no data to give; then the next candidate is tried.
    if (!DataObject && !GetClipboardData(f)) continue;
    found = static_cast<std::int32_t>(f);
    break;
  }
  // Unicode text is preferred even when the plain text was listed first.
  if (found == static_cast<std::int32_t>(CF_TEXT) && HasFormat(CF_UNICODETEXT)) found = CF_UNICODETEXT;
  return found;
}

std::uint32_t TClipboardManager::GetLocale() {
  if (!HasFormat(CF_LOCALE)) return 0;
  const std::string d = ClipboardBlockBytes(GetData(CF_LOCALE));
  if (d.size() < 4) return 0;
  std::uint32_t lcid = 0;
  std::memcpy(&lcid, d.data(), 4);
  // A value below 1024 names a language without a variant. Adding 0x400 selects the default one: 9
  // becomes 1033.
  return lcid < 1024 ? lcid + 0x400 : lcid;
}

std::uint8_t TClipboardManager::GetTableSelectionType() {
  if (!HasFormat(TableSelectionFormat)) return NoTableSelection;
  const std::string d = ClipboardBlockBytes(GetData(TableSelectionFormat));
  return d.empty() ? NoTableSelection : static_cast<std::uint8_t>(d[0]);
}

bool TClipboardManager::CaptureIfChanged() {
  UINT format = GetPreferredFormat();
  // Bitmaps and metafile pictures are handed over through handles, whose values say nothing about
  // the content; the formats asked for instead can be compared byte by byte.
  if (format == CF_BITMAP) format = CF_DIB;
  if (format == CF_METAFILEPICT) format = CF_ENHMETAFILE;
  HGLOBAL h = GetDataWithFallback(format);
  std::string bytes = ClipboardBlockBytes(h);
  // The block may be longer than its text, and bytes behind the zero would make equal texts look
  // different.
  if (format == CF_TEXT) bytes = TextUpToZero(bytes, false);
  if (format == CF_UNICODETEXT) bytes = TextUpToZero(bytes, true);
  const auto f = static_cast<std::int32_t>(format);
  // Dropped files count as changed each time, even with the same bytes.
  const bool same = f == CapturedFmt && format != CF_HDROP && bytes == Captured;
  CapturedFmt = f;
  Captured = std::move(bytes);
  return !same;
}

void TClipboardManager::ReadHtmlSourceURL() {
  SourceUrl.clear();
  if (!HasFormat(HtmlFormat)) return;
  // Reached only when HTML is listed; otherwise HtmlText keeps its former value, while the address
  // is already cleared.
  HtmlText = TextUpToZero(ClipboardBlockBytes(GetData(HtmlFormat)), false);
  SourceUrl = ExtractSourceUrl(HtmlText);
}

void TClipboardManager::PutText(const std::string& Text) {
  // An empty text leaves the clipboard as it is.
  if (Text.empty()) return;
  EmptyClipboard();
  SetClipboardData(CF_TEXT, blockOf(Text + '\0'));
}

void TClipboardManager::PutWordPart(const std::u16string& Text) {
  EmptyClipboard();
  // One character more than the text, to include the terminating zero.
  std::string bytes(reinterpret_cast<const char*>(Text.c_str()), (Text.size() + 1) * sizeof(char16_t));
  SetClipboardData(CF_UNICODETEXT, blockOf(bytes));
  // The presence of this format is the message; its single byte merely makes the block non-empty.
  SetClipboardData(NonWholeWordsFormat, blockOf(std::string(1, '\0')));
}

void TClipboardManager::CopySelection(TDoc& Doc, UINT Format, STGMEDIUM* Medium) {
  // 1. The selection into a working copy.
  TClippyBank copy(&Doc);
  copy.AppendSelection(Doc);
  // 2.
  TFragment range;
  copy.GetCopyRange(range);
  // 3.
  if (Medium) {
    // With a medium, one format is rendered for its receiver. The clipboard, the format list and
    // SourceFormat stay as they were.
    RenderFormat(Format, copy.Doc(), range, Doc, Medium);
    return;
  }
  // 4. The formats in their order.
  std::vector<UINT> formats;
  if (!(CommandManager().StateFlags() & CopyingPlainClipFlag)) {
    formats.push_back(HtmlFormat);
    formats.push_back(RichTextFormat);
  }
  // A selection that is just one picture goes out as a picture. A horizontal rule or an object
  // without an image is copied as text.
  TDocObject* object = IsObjectFragment(copy.Doc(), range) ? GetObjectAt(copy.Doc(), range.StartPos) : nullptr;
  if (object && !object->IsHorizontalRule() && object->Image) {
    // The layer keeps bitmaps as DIB blocks (image/png for other programs).
    formats.push_back(CF_ENHMETAFILE);
    formats.push_back(CF_DIB);
  } else {
    formats.push_back(CF_UNICODETEXT);
    formats.push_back(CF_TEXT);
  }
  const bool columnBlock = Doc.Selection->ColumnBlock != 0;
  if (columnBlock) formats.push_back(ColumnBlockFormat);
  const bool oneRange = Doc.Selection->GetCount() == 1 && !Doc.Selection->IsEmpty();
  // Marks a copy that is not made of whole words: a column block, several ranges or none, or a
  // range that cuts into a word.
  if (columnBlock || !oneRange || !IsWholeWordsSelection(Doc, *Doc.Selection)) formats.push_back(NonWholeWordsFormat);
  // The table's kind goes along only together with rich text, so a plain copy of whole cells lacks
  // it.
  const bool wholeCells = IsWholeCellsFragment(Doc, *Doc.Selection);
  if (wholeCells && std::find(formats.begin(), formats.end(), RichTextFormat) != formats.end())
    formats.push_back(TableSelectionFormat);
  // Besides clearing the old data, this makes the window that opened the clipboard its owner,
  // which the history items and CheckBeforeExit test.
  EmptyClipboard();
  for (UINT f : formats) RenderFormat(f, copy.Doc(), range, Doc, nullptr);
  // Read later together with the clipboard's ownership to tell whether the content came from an
  // encrypted document.
  SourceFormat = Doc.Format;
  // The list made by Open still described the old content.
  FormatList = formats;
  CommandManager().PasteTableKind = wholeCells ? GetTableSelectionKind(Doc) : NoTableSelection;
}

// The content comes from Copy and Range, while Source supplies what the working copy is not asked
// for: the selected cells, the links and whether the document is encrypted. Null means that there
// is nothing to offer in this format.
HGLOBAL TClipboardManager::RenderBlock(UINT Format, TDoc& Copy, const TFragment& Range, TDoc& Source) {
  const bool wholeCells = IsWholeCellsFragment(Source, *Source.Selection);
  const std::uint8_t tableKind = wholeCells ? GetTableSelectionKind(Source) : NoTableSelection;
  std::string data;
  if (Format == CF_TEXT || Format == CF_UNICODETEXT) {
    const bool wide = Format == CF_UNICODETEXT;
    if (CopyingHyperlinks) {
      const std::u16string links = linkAddresses(Source, HyperlinkField);
      data = wide ? std::string(reinterpret_cast<const char*>(links.data()), links.size() * 2) : WideToAnsi(links);
    } else {
      data = saveRange(Copy, Range, dfText, soCopy | (wide ? soUnicode : 0), tableKind);
    }
    // Wide text ends with two zero bytes. Empty data gets none, so that it stays empty and the
    // format is left out.
    if (!data.empty()) data.append(wide ? 2 : 1, '\0');
  } else if (Format == RichTextFormat) {
    data = saveRange(Copy, Range, dfRtf, soCopy, tableKind);
    data.push_back('\0');
  } else if (Format == HtmlFormat) {
    // Pictures go beside the page into the HTML folder; nothing of an
    // encrypted document is written to disk: its page has no pictures.
    const bool encrypted = Source.Format == dfEncrypted;
    // The name is changed just for the save and put back on both ways out, also when the save
    // throws.
    const std::string oldName = Copy.FileName;
    std::error_code ec;
    if (!encrypted) {
      renewHtmlFolder(HtmlFolder());
      Copy.FileName = HtmlFolder() + "clip.htm";
    } else {
      Copy.FileName.clear();
    }
    // These flags are shared with other saves to HTML, so they too must be reset on both ways out.
    WebPage().Clipboard = WebPage().SkipPagination = true;
    try {
      data = saveRange(Copy, Range, dfText, soHtml | soCopy, tableKind);
    } catch (...) {
      WebPage().Clipboard = WebPage().SkipPagination = false;
      Copy.FileName = oldName;
      throw;
    }
    WebPage().Clipboard = WebPage().SkipPagination = false;
    Copy.FileName = oldName;
    // Added last, because the offsets in the header count the bytes of the finished page.
    if (!data.empty()) data = AddCfHtmlHeader(data);
  } else if (Format == CF_DIB || Format == CF_BITMAP || Format == CF_ENHMETAFILE) {
    TDocObject* object = GetObjectAt(Copy, Range.StartPos);
    if (object && object->Image) data = Format == CF_ENHMETAFILE ? emfOfPicture(*object) : dibOfPicture(*object);
  } else if (Format == ColumnBlockFormat || Format == NonWholeWordsFormat) {
    // The byte has no meaning of its own, but empty data would give a null block and the marker
    // would be missing.
    data.assign(1, '\0');
  } else if (Format == TableSelectionFormat) {
    data.assign(1, static_cast<char>(tableKind));
  }
  return data.empty() ? nullptr : blockOf(data);
}

void TClipboardManager::RenderFormat(UINT Format, TDoc& Copy, const TFragment& Range, TDoc& Source,
                                     STGMEDIUM* Medium) {
  HGLOBAL h = RenderBlock(Format, Copy, Range, Source);
  if (!h) return;
  if (Medium) {
    // The receiver of the medium now owns the block. Without a release object it frees the memory
    // itself.
    Medium->tymed = TYMED_HGLOBAL;
    Medium->hGlobal = h;
    Medium->pUnkForRelease = nullptr;
    return;
  }
  // Once this succeeds, the system owns the block and it must not be freed here. After a failure
  // it is still ours.
  if (!SetClipboardData(Format, h)) {
    GlobalFree(h);
    throw EQuilloraError("The clipboard did not take the copy.");
  }
}

// False means that the user cancelled and the program must keep running. The clippy bank is saved
// before the question is asked.
bool TClipboardManager::CheckBeforeExit() {
  // 1.
  if (ClippyBank && ClippyBank->Doc().Modified) SaveCommand(ClippyBank->Doc());
  // 2.
  if (Wnd && GetClipboardOwner() == Wnd && SourceFormat == dfEncrypted) {
    const TModalResult answer = ShowOptionalMessage(
        "The clipboard contains uncoded data copied from an encrypted document. Do you want to leave that "
        "data available to other applications?",
        0, 12);
    if (answer == mrCancel) return false;
    // "No" empties the clipboard, waiting up to ten seconds for it to open. Any other answer
    // except Cancel leaves the data there.
    if (answer == mrNo && Open(10000)) {
      EmptyClipboard();
      Close();
    }
  }
  // 3.
  std::error_code ec;
  // A folder that holds pictures stays, because the page on the clipboard may still refer to them.
  if (fs::is_directory(HtmlFolder(), ec) && fs::is_empty(HtmlFolder(), ec)) {
    fs::remove(HtmlFolder(), ec);
    const fs::path parent = fs::path(HtmlFolder()).parent_path().parent_path();
    // The common folder goes only when no other instance has a folder in it.
    if (fs::is_empty(parent, ec)) fs::remove(parent, ec);
  }
  return true;
}

TClippyBank& TClipboardManager::GetClippyBank() {
  if (ClippyBank) return *ClippyBank;
  auto bank = std::make_unique<TClippyBank>(nullptr);
  const std::string file = GetClippyBankFileName();
  std::error_code ec;
  // Loaded before the member is set: if loading throws, no half-filled bank is kept and the next
  // call starts again.
  if (!file.empty() && fs::exists(file, ec)) bank->LoadFile(file);
  ClippyBank = std::move(bank);
  return *ClippyBank;
}

// References obtained from GetClippyBank are invalid afterwards; the next call there loads the
// bank anew.
void TClipboardManager::DropClippyBank() { ClippyBank.reset(); }

void TClipboardManager::AddHistoryItem() {
  // Nothing is recorded while the history is switched off by a count of 0 or less, or while the
  // bank collects the copies.
  if (Options.General.DocsToKeep <= 0 || ClippyBankCollects) return;
  auto item = std::make_unique<TClipHistoryItem>(*this, GetPreferredFormat());
  if (!item->Captured()) return;
  // The newest item stands first, so trimming from the back removes the oldest entries.
  HistoryItems.insert(HistoryItems.begin(), std::move(item));
  TrimHistory(Options.General.DocsToKeep);
}

void TClipboardManager::TrimHistory(std::int32_t Count) {
  // Dropping an item also deletes its temporary file. A negative count empties the history.
  const std::size_t keep = Count > 0 ? static_cast<std::size_t>(Count) : 0;
  while (HistoryItems.size() > keep) HistoryItems.pop_back();
}

void TClipboardManager::PasteHistoryItem(std::int32_t Index) {
  if (Index < 0 || Index >= static_cast<std::int32_t>(HistoryItems.size())) return;
  TClipHistoryItem* item = HistoryItems[static_cast<std::size_t>(Index)].get();
  // Tells the paste command to take this item; meanwhile GetData gives nothing. It is cleared on
  // both ways out, or later pastes would stay cut off from the clipboard.
  PastedItem = item;
  try {
    CommandManager().Execute(cmPaste);
  } catch (...) {
    PastedItem = nullptr;
    throw;
  }
  PastedItem = nullptr;
  auto it = HistoryItems.begin() + Index;
  // Moves the pasted item to the front and keeps the order of the others: A, B, C, D with index 2
  // become C, A, B, D.
  std::rotate(HistoryItems.begin(), it, it + 1);
}

// The size is that of the block, which may exceed what was asked for, so text has to be cut at its
// zero afterwards. A null handle gives an empty string.
std::string ClipboardBlockBytes(HGLOBAL H) {
  const void* p = H ? GlobalLock(H) : nullptr;
  if (!p) return {};
  std::string s(static_cast<const char*>(p), GlobalSize(H));
  GlobalUnlock(H);
  return s;
}

std::string TextUpToZero(std::string S, bool Wide) {
  if (Wide) {
    // Goes in steps of two, so zeros of neighbouring characters are not taken for the end: in the
    // bytes 41 00 00 01 the middle two belong to different characters.
    for (std::size_t i = 0; i + 1 < S.size(); i += 2)
      if (S[i] == 0 && S[i + 1] == 0) return S.substr(0, i);
    // Without a terminator, half a character at the end is dropped.
    if (S.size() % 2) S.pop_back();
    return S;
  }
  const auto nul = S.find('\0');
  return nul == std::string::npos ? S : S.substr(0, nul);
}
