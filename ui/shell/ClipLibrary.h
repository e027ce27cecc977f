#pragma once
// The clip library: a folder tree of reusable pieces ("clips") under the
// user's documents folder, "Clip Library". TClipLibFolder is one folder of
// the tree as the last scan saw it, TClipLibrary holds the tree and rescans
// it (keeping the folder objects when only files changed), and
// SearchClipLibrary finds clips or folders by the start of their names for
// the clip-name pop-up. The two caches the Clip Library page draws from are
// TClipIconCache (the desktop's icon per file type) and TInlinePreviewCache
// (square thumbnails of pictures and of a document clip's first character).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/GdiTypes.h"

class TBitmap;

// The special top-level folders (compared ignoring case).
extern const char* const ClipImagesFolder;   // "Images": picture clips
extern const char* const ClipSymbolsFolder;  // "Symbols": single-character clips
extern const char* const ClipTablesFolder;   // "Tables": clips previewed at full width

// A scan goes no deeper than this many folders below the root.
constexpr std::int32_t ClipLibraryMaxDepth = 32;

class TClipLibFolder {
 public:
  struct TFile {
    std::string Name;
    // The time of day of the file's last write, in ms since midnight (local).
    std::int32_t Time = 0;
  };

  std::string Name;
  std::string Path;  // with a trailing "/"
  TClipLibFolder* Parent = nullptr;
  std::vector<std::unique_ptr<TClipLibFolder>> Children;  // sorted by name
  std::vector<TFile> Files;                               // sorted by name

  // Fills the folder and its subtree from disk. The root (no parent) first
  // makes itself and its "Images" folder when they are missing. Hidden
  // entries and links to folders are skipped.
  void Scan(const std::string& FolderPath);
  // The folder itself or one below it whose path equals FolderPath ignoring
  // case (children searched from the last); nil when none.
  TClipLibFolder* FindFolder(const std::string& FolderPath);
  // Whether the folder lies in (or is) the root's child of that name; false for the root.
  bool IsInTopFolder(const std::string& TopName) const;
  bool IsImagesFolder() const { return IsInTopFolder(ClipImagesFolder); }
  bool IsSymbolsFolder() const { return IsInTopFolder(ClipSymbolsFolder); }
  bool IsTablesFolder() const { return IsInTopFolder(ClipTablesFolder); }
  // Full paths of the folder's files in list order.
  std::vector<std::string> FilePaths() const;

 private:
  void ScanAt(const std::string& FolderPath, std::int32_t Depth);
};

// Compares a new tree with an old one: 0 the same, 1 files differ, 2 folders differ.
std::int32_t CompareClipTrees(const TClipLibFolder& New, const TClipLibFolder& Old);

class TInlinePreviewCache;

class TClipLibrary {
 public:
  // The library's folder: the documents folder's "Clip Library".
  static std::string RootPath();
  TClipLibFolder* Root() const { return RootFolder.get(); }
  // Scans again: 0 unchanged, 1 files changed, 2 folders changed (or the first scan).
  std::int32_t Rescan();
  // The folder to scan instead of RootPath() (tests); empty for the usual one.
  std::string RootOverride;

 private:
  std::unique_ptr<TClipLibFolder> RootFolder;
};

// The one library, made on first use.
TClipLibrary& GetClipLibrary();
bool ClipLibraryExists();
void FreeClipLibrary();

// Prefix search modes: 1 clips of every folder, 2 folders, 3 clips of the
// current folder (the one Folder names).
constexpr std::int32_t csmAllClips = 1, csmFolders = 2, csmFolderClips = 3;
using TClipSearchResult = std::vector<std::pair<std::string, TClipLibFolder*>>;
// Visits Folder, then its children in order: in the clip modes adds every
// file (from the last) whose name without extension begins with Prefix; in
// the folder mode every folder whose name begins with Prefix (its path).
// Mode 3 visits Folder alone.
void SearchClipLibrary(TClipLibFolder* Folder, const std::string& Prefix, std::int32_t Mode, TClipSearchResult& List);

// The desktop's small icon of a clip file. Files of one type share the icon
// of the first file of that type asked for; ".ico" files have their own.
template <class THandle>
class TClipIconCache {
 public:
  using TFetch = std::function<THandle(const std::string& Path)>;
  using TDestroy = std::function<void(THandle)>;
  TClipIconCache(TFetch Fetch, TDestroy Destroy) : FetchIcon(std::move(Fetch)), DestroyIcon(std::move(Destroy)) {}
  ~TClipIconCache() {
    for (auto& e : Entries)
      if (e.Own && DestroyIcon) DestroyIcon(e.Icon);
  }
  TClipIconCache(const TClipIconCache&) = delete;
  TClipIconCache& operator=(const TClipIconCache&) = delete;

  THandle GetIcon(const std::string& Path);
  std::size_t Fetched() const { return FetchCount; }

 private:
  struct TEntry {
    std::string Key;
    THandle Icon;
    bool Own;
  };
  TFetch FetchIcon;
  TDestroy DestroyIcon;
  std::vector<TEntry> Entries;
  std::size_t FetchCount = 0;
};

// Lower case of a path (ASCII), the key of the caches.
std::string ClipCacheKey(const std::string& Path);
std::string ClipExtensionKey(const std::string& Path);

template <class THandle>
THandle TClipIconCache<THandle>::GetIcon(const std::string& Path) {
  const std::string key = ClipCacheKey(Path);
  for (const auto& e : Entries)
    if (e.Key == key) return e.Icon;
  const std::string ext = ClipExtensionKey(Path);
  if (ext != ".ico") {
    for (auto it = Entries.rbegin(); it != Entries.rend(); ++it)
      if (ClipExtensionKey(it->Key) == ext) {
        // Taken before the list grows: growing it moves the entries.
        const THandle shared = it->Icon;
        Entries.push_back(TEntry{key, shared, false});
        return shared;
      }
  }
  ++FetchCount;
  THandle icon = FetchIcon(Path);
  Entries.push_back(TEntry{key, icon, true});
  return icon;
}

// Where a picture of Width x Height goes in a Size x Size thumbnail: its
// target is Size, or Size - 10 in the "Symbols" folder; a larger picture is
// scaled down by the larger ratio (each side rounded, at least 2), and the
// picture is centred.
RECT ThumbnailPlacement(std::int32_t Width, std::int32_t Height, std::int32_t Size, bool Symbols);

// The thumbnail size of the clip library, its list and the clip-name
// pop-up: ClipThumbnailSize96 at 96 pixels per inch, scaled to the screen
// once at start-up by RescaleClipThumbnailSize.
constexpr std::int32_t ClipThumbnailSize96 = 40;
std::int32_t ClipThumbnailSize();
void RescaleClipThumbnailSize();

class TInlinePreviewCache {
 public:
  TInlinePreviewCache();
  ~TInlinePreviewCache();
  TInlinePreviewCache(const TInlinePreviewCache&) = delete;
  TInlinePreviewCache& operator=(const TInlinePreviewCache&) = delete;

  // Draws the thumbnail of a clip into Bitmap (made Size x Size); a file that
  // cannot be read gives a white square and is tried again next time.
  void GetThumbnail(const std::string& Path, const TClipLibFolder* Folder, TBitmap& Bitmap);
  // "%s\rSize: %dx%d pixels" (file name, height, width) of a cached picture; "" otherwise.
  std::string GetHint(const std::string& Path) const;
  void Clear();
  // Drops the thumbnails of library files written at another time of day.
  void Refresh(const TClipLibFolder& Root);
  bool Has(const std::string& Path) const;
  std::size_t Count() const { return Entries.size(); }
  // Called with each path whose thumbnail Refresh dropped.
  std::function<void(const std::string& Path)> Dropped;

 private:
  struct TEntry {
    std::string Key;
    std::uint32_t PackedSize = 0;  // width low 16 bits, height high; 0 for a character
    std::int32_t Time = 0;
    std::unique_ptr<TBitmap> Image;
  };
  bool DrawPicture(const std::string& Path, bool Symbols, TBitmap& Bitmap, std::uint32_t& Packed);
  bool DrawCharacter(const std::string& Path, TBitmap& Bitmap);
  std::vector<TEntry> Entries;
};

// The one thumbnail cache (made at start-up, freed at shutdown; made on first use otherwise).
TInlinePreviewCache& GetInlinePreviewCache();
void FreeInlinePreviewCache();

// The time of day of a file's last write in ms since midnight (local); -1 when it cannot be read.
std::int32_t ClipFileTimeOfDay(const std::string& Path);
