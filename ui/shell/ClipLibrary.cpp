// The clip library's folder tree, its rescans and prefix search, and the
// thumbnail cache of the Clip Library page.
#include "ui/shell/ClipLibrary.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <filesystem>

#include "core/containers/StringList.h"
#include "core/graphics/Bitmap.h"
#include "core/graphics/Graphics.h"
#include "core/graphics/Picture.h"
#include "core/settings/Options.h"
#include "core/text/FontManager.h"
#include "core/Exceptions.h"
#include "core/ui/MessageBox.h"
#include "document/model/Doc.h"
#include "document/model/Formats.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "files/LoadDriver.h"
#include "platform/nls/CodePages.h"
#include "ui/shell/FileNames.h"

namespace fs = std::filesystem;

// The root scan creates a folder with exactly this spelling on disk, while IsInTopFolder compares
// the name ignoring case, so a change here affects both.
const char* const ClipImagesFolder = "Images";
const char* const ClipSymbolsFolder = "Symbols";
const char* const ClipTablesFolder = "Tables";

namespace {

// The lambda takes an unsigned char because std::tolower is undefined for negative values, which
// bytes above 127 become where char is signed.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool sameIgnoringCase(const std::string& a, const std::string& b) { return LocaleCompareText(a, b) == 0; }

bool startsIgnoringCase(const std::string& text, const std::string& prefix) {
  if (prefix.size() > text.size()) return false;
  return sameIgnoringCase(text.substr(0, prefix.size()), prefix);
}

std::string withSlash(std::string p) {
  if (p.empty() || p.back() != '/') p += '/';
  return p;
}

// Removes the last extension and keeps earlier dots: "Logo.final.png" gives "Logo.final".
std::string stem(const std::string& name) { return fs::path(name).stem().string(); }

}  // namespace

// Milliseconds since midnight: a write at 14:30:05.250 gives ((14 * 60 + 30) * 60 + 5) * 1000 +
// 250 = 52205250. A whole day stays well inside 32 bits, and -1 cannot collide with a real time.
std::int32_t ClipFileTimeOfDay(const std::string& Path) {
  struct stat st {};
  if (::stat(Path.c_str(), &st) != 0) return -1;
  std::tm local{};
  const std::time_t t = st.st_mtim.tv_sec;
  localtime_r(&t, &local);
  return ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 +
         static_cast<std::int32_t>(st.st_mtim.tv_nsec / 1000000);
}

std::string ClipCacheKey(const std::string& Path) { return lower(Path); }
std::string ClipExtensionKey(const std::string& Path) { return lower(fs::path(Path).extension().string()); }

// ---- folders ----

void TClipLibFolder::Scan(const std::string& FolderPath) { ScanAt(FolderPath, 0); }

// Fills this folder, then calls itself for each subfolder. Parent must be set before the call,
// since a folder without one is treated as the root.
void TClipLibFolder::ScanAt(const std::string& FolderPath, std::int32_t Depth) {
  // 1.
  Children.clear();
  // The error_code overloads report disk errors here instead of throwing, so an unreadable folder
  // ends up with an empty list and the rest of the scan goes on.
  std::error_code ec;
  if (!Parent) {
    // Creating the subfolder creates the missing folders above it too, which is how a missing root
    // comes into being on the first scan.
    fs::create_directories(fs::path(FolderPath) / ClipImagesFolder, ec);
  }
  // 2.
  std::string p = FolderPath;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  // The trailing slashes have to be gone by now: the filename of a path ending in a slash is
  // empty.
  Name = fs::path(p).filename().string();
  // Clip paths are built elsewhere as Path + name with no separator, so the slash at the end must
  // be kept.
  Path = withSlash(p);
  Files.clear();
  // 3. Hidden entries and links to folders are left out; a link cycle would never end.
  std::vector<std::unique_ptr<TClipLibFolder>> folders;
  fs::directory_iterator it(p, fs::directory_options::skip_permission_denied, ec);
  // An open that failed leaves ec set, so the loop does not start. increment(ec) likewise ends the
  // listing on an error, where ++ would throw.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::directory_entry& e = *it;
    const std::string name = e.path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code sec;
    // is_directory and is_regular_file follow links, so the link itself has to be asked about
    // separately. A link to a regular file still passes and is listed as a clip.
    const bool link = e.is_symlink(sec);
    if (e.is_directory(sec)) {
      // The root is scanned at depth 0, so a folder 32 levels down still gets its files listed,
      // but its own subfolders are left out.
      if (link || Depth >= ClipLibraryMaxDepth) continue;
      auto child = std::make_unique<TClipLibFolder>();
      child->Parent = this;
      child->ScanAt(Path + name, Depth + 1);
      folders.push_back(std::move(child));
    } else if (e.is_regular_file(sec)) {
      Files.push_back(TFile{name, ClipFileTimeOfDay(Path + name)});
    }
  }
  // 4.
  std::sort(folders.begin(), folders.end(),
            [](const auto& a, const auto& b) { return LocaleCompareText(a->Name, b->Name) < 0; });
  Children = std::move(folders);
  // Names that compare equal, such as "a.png" and "A.png", are ordered by their bytes. Without
  // this their order could vary between scans, and CompareClipTrees, which pairs files by index,
  // would report a change.
  std::sort(Files.begin(), Files.end(), [](const TFile& a, const TFile& b) {
    const int c = LocaleCompareText(a.Name, b.Name);
    return c != 0 ? c < 0 : a.Name < b.Name;
  });
}

// The argument may come with or without its trailing slash, as withSlash brings it to the form of
// Path.
TClipLibFolder* TClipLibFolder::FindFolder(const std::string& FolderPath) {
  if (sameIgnoringCase(Path, withSlash(FolderPath))) return this;
  for (auto it = Children.rbegin(); it != Children.rend(); ++it)
    if (TClipLibFolder* f = (*it)->FindFolder(FolderPath)) return f;
  return nullptr;
}

bool TClipLibFolder::IsInTopFolder(const std::string& TopName) const {
  if (!Parent) return false;
  // Climbs until the parent is the root: from Images/Logos/Old it goes to Logos and then to
  // Images, whose name is compared.
  const TClipLibFolder* f = this;
  while (f->Parent && f->Parent->Parent) f = f->Parent;
  return sameIgnoringCase(f->Name, TopName);
}

std::vector<std::string> TClipLibFolder::FilePaths() const {
  std::vector<std::string> out;
  out.reserve(Files.size());
  for (const TFile& f : Files) out.push_back(Path + f.Name);
  return out;
}

// Pairs folders and files by index, which works because both trees were sorted by the same rules
// in ScanAt. A 2 ends the comparison at once; a 1 is only remembered, as a later child may still
// return 2.
std::int32_t CompareClipTrees(const TClipLibFolder& New, const TClipLibFolder& Old) {
  if (!sameIgnoringCase(New.Name, Old.Name) || New.Children.size() != Old.Children.size()) return 2;
  // A folder's own files changing does not hide a new folder further down.
  std::int32_t result = New.Files.size() != Old.Files.size() ? 1 : 0;
  for (std::size_t i = New.Children.size(); i-- > 0;) {
    const std::int32_t c = CompareClipTrees(*New.Children[i], *Old.Children[i]);
    if (c == 2) return 2;
    if (c == 1) result = 1;
  }
  if (result) return result;
  // Reached only when the file counts are equal, so the index is valid in both lists.
  for (std::size_t i = New.Files.size(); i-- > 0;)
    if (New.Files[i].Name != Old.Files[i].Name || New.Files[i].Time != Old.Files[i].Time) return 1;
  return 0;
}

// ---- the library ----

namespace {

std::unique_ptr<TClipLibrary> library;
std::unique_ptr<TInlinePreviewCache> previewCache;

// Same structure: every new folder's files go into the matching old folder.
void moveFiles(TClipLibFolder& New, TClipLibFolder& Old) {
  // Only the file lists move. The old folder objects stay where they are, so TClipLibFolder
  // pointers held elsewhere remain valid after a rescan that returns 1.
  Old.Files = std::move(New.Files);
  for (std::size_t i = 0; i < New.Children.size() && i < Old.Children.size(); ++i)
    moveFiles(*New.Children[i], *Old.Children[i]);
}

}  // namespace

std::string TClipLibrary::RootPath() {
  if (!Options.ClipLib.Folder.empty()) return Options.ClipLib.Folder;
  return (fs::path(getenv("HOME") ? getenv("HOME") : "/tmp") / "Clip Library").string();
}

std::int32_t TClipLibrary::Rescan() {
  auto scanned = std::make_unique<TClipLibFolder>();
  scanned->Scan(RootOverride.empty() ? RootPath() : RootOverride);
  // Stays 2 for the first scan, so callers treat a new tree like one whose folders changed.
  std::int32_t result = 2;
  if (!RootFolder) {
    RootFolder = std::move(scanned);
  } else {
    // A result of 2 replaces the whole tree and destroys the old folder objects, so folder
    // pointers taken earlier, including those in search results, must be fetched again. With 0 the
    // new scan is simply discarded.
    result = CompareClipTrees(*scanned, *RootFolder);
    if (result == 1) moveFiles(*scanned, *RootFolder);
    else if (result == 2) RootFolder = std::move(scanned);
  }
  // Runs after the tree has been updated, because Refresh compares cached times with those in
  // RootFolder. The cache is not created just for this.
  if (result != 0 && previewCache) previewCache->Refresh(*RootFolder);
  return result;
}

TClipLibrary& GetClipLibrary() {
  if (!library) library = std::make_unique<TClipLibrary>();
  return *library;
}
bool ClipLibraryExists() { return library != nullptr; }
// A later GetClipLibrary makes an empty library whose Root() is nil until Rescan has run.
void FreeClipLibrary() { library.reset(); }

// Matches are appended, so the caller clears List if it wants a fresh result. The folder pointers
// in it belong to the library's tree.
void SearchClipLibrary(TClipLibFolder* Folder, const std::string& Prefix, std::int32_t Mode, TClipSearchResult& List) {
  if (!Folder) return;
  if (Mode == csmAllClips || Mode == csmFolderClips) {
    for (auto it = Folder->Files.rbegin(); it != Folder->Files.rend(); ++it)
      if (startsIgnoringCase(stem(it->Name), Prefix)) List.emplace_back(Folder->Path + it->Name, Folder);
  } else if (startsIgnoringCase(Folder->Name, Prefix)) {
    List.emplace_back(Folder->Path, Folder);
  }
  if (Mode == csmFolderClips) return;
  for (const auto& c : Folder->Children) SearchClipLibrary(c.get(), Prefix, Mode, List);
}

// ---- thumbnails ----

namespace {
std::int32_t thumbnailSize = ClipThumbnailSize96;
}  // namespace

std::int32_t ClipThumbnailSize() { return thumbnailSize; }

// Scales from the 96 dpi constant and not from the current value, so a second call does not scale
// twice.
void RescaleClipThumbnailSize() { thumbnailSize = ScaleByScreenDpi(ClipThumbnailSize96); }

// With Size 40, a 200 x 100 picture has ratio 5 and becomes 40 x 20 at (0, 10). In "Symbols" the
// target is 30, giving 30 x 15 at (5, 12). Smaller pictures keep their size and are only centred.
RECT ThumbnailPlacement(std::int32_t Width, std::int32_t Height, std::int32_t Size, bool Symbols) {
  const std::int32_t target = Symbols ? Size - 10 : Size;
  std::int32_t w = std::max(Width, 1), h = std::max(Height, 1);
  if (w > target || h > target) {
    const double ratio = std::max(static_cast<double>(w) / target, static_cast<double>(h) / target);
    w = std::max<std::int32_t>(2, static_cast<std::int32_t>(std::lround(w / ratio)));
    // The minimum keeps very thin pictures visible: 1000 x 10 at Size 40 has ratio 25, and its
    // height of 0.4 would round to 0.
    h = std::max<std::int32_t>(2, static_cast<std::int32_t>(std::lround(h / ratio)));
  }
  const std::int32_t x = (Size - w) / 2, y = (Size - h) / 2;
  return RECT{x, y, x + w, y + h};
}

TInlinePreviewCache::TInlinePreviewCache() = default;
TInlinePreviewCache::~TInlinePreviewCache() = default;

namespace {

void fillWhite(TBitmap& Bitmap, std::int32_t Size) {
  Bitmap.SetSize(Size, Size);
  TCanvas* c = Bitmap.GetCanvas();
  c->Brush->WriteColor(clWhite);
  c->FillRect(RECT{0, 0, Size, Size});
}

void copyBitmap(const TBitmap& From, TBitmap& To) {
  const std::int32_t w = From.GetWidth(), h = From.GetHeight();
  To.SetSize(w, h);
  To.GetCanvas()->CopyRect(RECT{0, 0, w, h}, const_cast<TBitmap&>(From).GetCanvas(), RECT{0, 0, w, h});
}

}  // namespace

// Returns false for a file that fails to load or holds an empty graphic. Packed is written only on
// success and holds the picture's original size, not the thumbnail's.
bool TInlinePreviewCache::DrawPicture(const std::string& Path, bool Symbols, TBitmap& Bitmap, std::uint32_t& Packed) {
  TPicture picture;
  try {
    picture.LoadFromFile(Path);
  } catch (...) {
    return false;
  }
  TGraphic* g = picture.Graphic();
  if (!g || g->GetEmpty()) return false;
  const std::int32_t size = ClipThumbnailSize();
  const std::int32_t w = g->GetWidth(), h = g->GetHeight();
  fillWhite(Bitmap, size);
  const RECT r = ThumbnailPlacement(w, h, size, Symbols);
  TCanvas* c = Bitmap.GetCanvas();
  if (r.right - r.left != w || r.bottom - r.top != h) {
    // Scaled through a 24-bit copy with halftone stretching.
    TBitmap copy;
    copy.SetPixelFormat(pf24bit);
    copy.SetSize(w, h);
    copy.GetCanvas()->Brush->WriteColor(clWhite);
    copy.GetCanvas()->FillRect(RECT{0, 0, w, h});
    copy.GetCanvas()->Draw(0, 0, g);
    // The stretch mode belongs to the device context, so the previous one is put back after the
    // copy.
    const int old = SetStretchBltMode(c->DeviceContext(), HALFTONE);
    c->CopyRect(r, copy.GetCanvas(), RECT{0, 0, w, h});
    SetStretchBltMode(c->DeviceContext(), old);
  } else {
    c->Draw(r.left, r.top, g);
  }
  // 640 x 480 packs to 0x01E00280. The mask stops a width above 65535 from spilling into the
  // height bits.
  Packed = (static_cast<std::uint32_t>(w) & 0xFFFF) | (static_cast<std::uint32_t>(h) << 16);
  return true;
}

bool TInlinePreviewCache::DrawCharacter(const std::string& Path, TBitmap& Bitmap) {
  TDoc doc(true);
  TDocOpeningOptions o;
  o.FileName = Path;
  o.Format = 7;
  doc.QuietFormatMismatch = 1;
  doc.NoCopyQuestion = 1;
  // MessagesSuppressed is shared by the program, so its earlier value is saved and restored.
  // Catching everything around the load ensures the restore is reached even when loading throws.
  const bool quiet = MessagesSuppressed;
  MessagesSuppressed = true;
  bool loaded = false;
  try {
    loaded = LoadDocument(doc, o);
  } catch (...) {
    loaded = false;
  }
  MessagesSuppressed = quiet;
  if (!loaded || doc.GetParCount() == 0) return false;
  const std::u16string text = doc.GetPar(0)->GetWideText();
  // The first paragraph holds its mark and at least one character.
  if (text.size() <= 1) return false;
  char16_t ch = text[0];
  // Control characters are drawn as a space. The result still counts as drawn, so the blank
  // thumbnail is cached.
  if (ch < 32) ch = u' ';
  TCharFormat f;
  GetCharFormatAt(doc, TTextPos{0, 0, 0, 0}, f);
  const std::int32_t size = ClipThumbnailSize();
  Bitmap.SetSize(size, size);
  TCanvas* c = Bitmap.GetCanvas();
  c->Brush->WriteColor(GetSysColor(COLOR_WINDOW));
  c->FillRect(RECT{0, 0, size, size});
  std::string face = "Arial";
  if (TFontManager* fm = GetFontManager(); fm && f.Font >= 0 && f.Font < fm->Fonts.Count)
    face = fm->Fonts.Get<TRegFont>(f.Font)->Name;
  c->Font->WriteName(face);
  c->Font->WriteSize(18);
  TFontStyles styles = 0;
  if (f.Bold > 0 && f.Bold != FormatUnset) styles |= fsBold;
  if (f.Italic > 0 && f.Italic != FormatUnset) styles |= fsItalic;
  if (f.Underline > 0 && f.Underline != FormatUnset) styles |= fsUnderline;
  c->Font->WriteStyle(styles);
  c->Font->WriteColor(f.Color == AutoColor || f.Color == FormatUnset ? GetSysColor(COLOR_WINDOWTEXT)
                                                                   : static_cast<TColor>(f.Color));
  c->Brush->WriteStyle(bsClear);
  const std::u16string one(1, ch);
  // Measured after the font is set, since the centring depends on its face, size and styles.
  const std::int32_t tw = c->TextWidthW(one);
  const std::int32_t th = c->LineHeight();
  c->TextOutW((size - tw) / 2, (size - th) / 2, one);
  return true;
}

void TInlinePreviewCache::GetThumbnail(const std::string& Path, const TClipLibFolder* Folder, TBitmap& Bitmap) {
  const std::string key = ClipCacheKey(Path);
  // 1.
  for (const TEntry& e : Entries)
    if (e.Key == key) {
      copyBitmap(*e.Image, Bitmap);
      return;
    }
  // 2.-4.
  const std::int32_t size = ClipThumbnailSize();
  std::uint32_t packed = 0;
  bool drawn = false;
  // The extension alone picks the route; a file that is not a known picture type is opened as a
  // document.
  if (GetPictureFormatFromExtension(Path) != NoPictureFormat) {
    drawn = DrawPicture(Path, Folder && Folder->IsSymbolsFolder(), Bitmap, packed);
  } else {
    drawn = DrawCharacter(Path, Bitmap);
  }
  // 5. Nothing to show: a white square, tried again next time.
  if (!drawn) {
    // The failed draw may have left Bitmap unsized or half painted, so it is reset here. No entry
    // is stored, which is what makes the next call try again.
    fillWhite(Bitmap, size);
    return;
  }
  TEntry e;
  e.Key = key;
  e.PackedSize = packed;
  // Must come from the same function that fills TFile::Time in the scan, because Refresh compares
  // the two for equality.
  e.Time = ClipFileTimeOfDay(Path);
  e.Image = std::make_unique<TBitmap>();
  // The cache keeps its own copy, so the caller may go on drawing into Bitmap.
  copyBitmap(Bitmap, *e.Image);
  Entries.push_back(std::move(e));
}

// Looks only in the cache and draws nothing, so a clip has no hint until GetThumbnail has stored
// it.
std::string TInlinePreviewCache::GetHint(const std::string& Path) const {
  const std::string key = ClipCacheKey(Path);
  for (const TEntry& e : Entries)
    if (e.Key == key) {
      const std::int32_t w = static_cast<std::int32_t>(e.PackedSize & 0xFFFF);
      const std::int32_t h = static_cast<std::int32_t>(e.PackedSize >> 16);
      // Width x height, as sizes are said everywhere else.
      return FormatMessage("%s\rSize: %dx%d pixels", fs::path(Path).filename().string(), w, h);
    }
  return std::string();
}

bool TInlinePreviewCache::Has(const std::string& Path) const {
  const std::string key = ClipCacheKey(Path);
  return std::any_of(Entries.begin(), Entries.end(), [&](const TEntry& e) { return e.Key == key; });
}

void TInlinePreviewCache::Clear() { Entries.clear(); }

void TInlinePreviewCache::Refresh(const TClipLibFolder& Folder) {
  for (const auto& c : Folder.Children) Refresh(*c);
  for (auto f = Folder.Files.rbegin(); f != Folder.Files.rend(); ++f) {
    const std::string path = Folder.Path + f->Name;
    const std::string key = ClipCacheKey(path);
    auto it = std::find_if(Entries.begin(), Entries.end(), [&](const TEntry& e) { return e.Key == key; });
    if (it == Entries.end() || it->Time == f->Time) continue;
    // Erased before Dropped is called, so a handler that asks for the thumbnail again gets a newly
    // drawn one and not the outdated entry.
    Entries.erase(it);
    if (Dropped) Dropped(path);
  }
}

TInlinePreviewCache& GetInlinePreviewCache() {
  if (!previewCache) previewCache = std::make_unique<TInlinePreviewCache>();
  return *previewCache;
}
// The Dropped handler goes with the cache and has to be set again on a new one.
void FreeInlinePreviewCache() { previewCache.reset(); }
