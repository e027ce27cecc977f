/*
 * Turns a logical font request into a font that can be measured and drawn, with fontconfig finding
 * the faces and FreeType reading them. ReadFaces builds one sorted face list, MatchFace picks an
 * entry from it, and Realize builds and caches a FontInstance for that entry. An instance measures
 * in unscaled units on an FT_Face shared by every size of the file, and draws on a face of its own
 * that carries size and transform. The process-wide lists and caches share one recursive lock.
 * When the set of fonts changes, the list is read again first and the realized fonts are dropped
 * after it.
 */
#include "platform/fonts/FontEngine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include FT_OUTLINE_H
#include FT_ADVANCES_H

#include "platform/fonts/SymbolMaps.h"
#include "platform/nls/CodePages.h"

namespace fonts {
namespace {

// Recursive because the locked functions nest: Realize calls MatchFace, which calls
// WindowsFaceTwin, which may go on to InterfaceFamily and InstalledFaces, and each of them takes
// the lock again.
std::recursive_mutex& Lock() {
  static std::recursive_mutex m;
  return m;
}

FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    FT_Init_FreeType(&l);
    return l;
  }();
  return lib;
}

// The character of each byte of a code page (0 for a byte it does not map).
const std::array<std::uint32_t, 256>& CodePageTable(UINT cp) {
  static std::map<UINT, std::array<std::uint32_t, 256>> tables;
  std::lock_guard<std::recursive_mutex> g(Lock());
  auto it = tables.find(cp);
  if (it != tables.end()) return it->second;
  std::array<std::uint32_t, 256> t{};
  // A byte counts as mapped only when it converts on its own to exactly one UTF-16 unit other than
  // U+FFFD. Where that fails, a byte below 128 stands for itself and a higher one gives 0: a
  // failed 0x41 stays 0x41, a failed 0x81 becomes 0.
  for (int i = 0; i < 256; ++i) {
    std::u16string w = AnsiToWide(std::string(1, static_cast<char>(i)), cp);
    t[i] = (w.size() == 1 && w[0] != 0xFFFD) ? w[0] : static_cast<std::uint32_t>(i < 128 ? i : 0);
  }
  // References into a std::map survive later insertions, so the result stays usable after the lock
  // is released.
  return tables.emplace(cp, t).first->second;
}

std::string Lower(std::string s) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which the bytes of UTF-8 sequences would be where char is signed.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

int Round(double v) { return static_cast<int>(std::lround(v)); }

struct Twin {
  const char* Windows;
  const char* Real;
};
// The Windows faces and the metric twins that stand for them where the font
// configuration names none (fontconfig's metric aliases come first).
const Twin kTwins[] = {
    {"Arial", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Symbol", "Standard Symbols PS"},
};
// The Windows faces documents name most that are listed as installed when a
// face with their metrics is: text set in them lays out as their authors saw it.
const char* const kWindowsFaces[] = {"Arial",   "Times New Roman", "Courier New",       "Symbol",
                                     "Calibri", "Cambria",         "Georgia",           "Arial Narrow",
                                     "Palatino Linotype", "Bookman Old Style", "Century Schoolbook"};
// Tried in this order, both by InterfaceFamily and by ReadFaces when it looks for the plain face
// that lends its metrics to the mapped symbol families.
const char* const kInterfaceFamilies[] = {"DejaVu Sans", "Liberation Sans"};

// Character sets from the OS/2 code-page range bits.
void CharsetsOfCodePages(FT_ULong r1, std::vector<BYTE>& out) {
  // The order of this table is the order of the result, and FontInstance::Setup falls back to the
  // first entry. Range bits 0x05 give ANSI_CHARSET, then RUSSIAN_CHARSET, so such a face defaults
  // to ANSI.
  static const std::pair<int, BYTE> bits[] = {
      {0, ANSI_CHARSET},       {1, EASTEUROPE_CHARSET}, {2, RUSSIAN_CHARSET},   {3, GREEK_CHARSET},
      {4, TURKISH_CHARSET},    {5, HEBREW_CHARSET},     {6, ARABIC_CHARSET},    {7, BALTIC_CHARSET},
      {8, VIETNAMESE_CHARSET}, {16, THAI_CHARSET},      {17, SHIFTJIS_CHARSET}, {18, GB2312_CHARSET},
      {19, HANGUL_CHARSET},    {20, CHINESEBIG5_CHARSET}, {29, MAC_CHARSET},    {31, SYMBOL_CHARSET}};
  for (auto [bit, cs] : bits)
    if (r1 & (1UL << bit)) out.push_back(cs);
}

// What the face list needs of a font's tables.
struct SfntInfo {
  bool HasOs2 = false;
  std::uint32_t CodePages1 = 0;
  std::uint8_t Panose[10] = {};
  bool SymbolCmap = false;
};

// Reads the OS/2 code pages and PANOSE and whether a symbol character map
// exists, from an sfnt file (TrueType, OpenType, collections); false for
// anything else or a damaged file.
bool ReadSfntInfo(const std::string& file, int index, SfntInfo& info) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  // A failed read leaves the stream in a failed state in which later reads fail too, so each
  // caller returns at once when this gives false.
  auto read = [&](std::uint64_t offset, std::uint8_t* buf, std::size_t n) {
    in.seekg(static_cast<std::streamoff>(offset));
    return static_cast<bool>(in.read(reinterpret_cast<char*>(buf), static_cast<std::streamsize>(n)));
  };
  auto be32 = [](const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
  };
  auto be16 = [](const std::uint8_t* p) { return static_cast<std::uint32_t>((p[0] << 8) | p[1]); };
  std::uint8_t head[16];
  if (!read(0, head, 12)) return false;
  std::uint64_t base = 0;
  // In a collection the header is followed by one 4-byte offset per face, so index 2 finds its
  // offset at 12 + 4 * 2 = 20. The header is then read again from the start of that face. A
  // nonzero index into a plain file gives false, which sends ReadFaces to FreeType instead.
  if (std::memcmp(head, "ttcf", 4) == 0) {
    const std::uint32_t n = be32(head + 8);
    if (index < 0 || static_cast<std::uint32_t>(index) >= n || n > 4096) return false;
    std::uint8_t off[4];
    if (!read(12 + 4 * static_cast<std::uint64_t>(index), off, 4)) return false;
    base = be32(off);
    if (!read(base, head, 12)) return false;
  } else if (index != 0) {
    return false;
  }
  const std::uint32_t version = be32(head);
  if (version != 0x00010000 && version != 0x4F54544F && version != 0x74727565) return false;
  const std::uint32_t numTables = be16(head + 4);
  // The limit keeps a damaged count from asking for a huge buffer: the directory takes at most
  // 1024 * 16 bytes.
  if (numTables == 0 || numTables > 1024) return false;
  std::vector<std::uint8_t> dir(16 * static_cast<std::size_t>(numTables));
  if (!read(base + 12, dir.data(), dir.size())) return false;
  for (std::uint32_t t = 0; t < numTables; ++t) {
    const std::uint8_t* rec = dir.data() + 16 * t;
    // Table offsets count from the start of the file, even within a collection, so base is not
    // added to them.
    const std::uint32_t offset = be32(rec + 8), length = be32(rec + 12);
    // The code-page field read below sits at bytes 78 to 81. A shorter table from an early version
    // of the format counts as no OS/2 table at all, and HasOs2 stays false.
    if (std::memcmp(rec, "OS/2", 4) == 0 && length >= 86) {
      std::uint8_t os2[86];
      if (!read(offset, os2, sizeof os2)) return false;
      info.HasOs2 = true;
      std::memcpy(info.Panose, os2 + 32, 10);
      info.CodePages1 = be32(os2 + 78);
    } else if (std::memcmp(rec, "cmap", 4) == 0 && length >= 4) {
      std::uint8_t ch[4];
      if (!read(offset, ch, 4)) return false;
      // Takes the smaller of the declared count and what the table length can hold: a length of 36
      // leaves room for (36 - 4) / 8 = 4 records even if the header claims 9. The length >= 4 test
      // above keeps the unsigned subtraction from wrapping.
      const std::uint32_t n = std::min<std::uint32_t>(be16(ch + 2), (length - 4) / 8);
      std::vector<std::uint8_t> recs(8 * static_cast<std::size_t>(n));
      if (n && !read(offset + 4, recs.data(), recs.size())) return false;
      // Platform 3 with encoding 0 is the Microsoft symbol encoding.
      for (std::uint32_t k = 0; k < n; ++k)
        if (be16(recs.data() + 8 * k) == 3 && be16(recs.data() + 8 * k + 2) == 0) info.SymbolCmap = true;
    }
  }
  return true;
}

// A fixed pitch wins over whatever PANOSE says. Otherwise the first PANOSE byte gives the kind,
// and for kind 2 the second byte, the serif style, decides: {2, 11} gives FF_SWISS and {2, 2}
// gives FF_ROMAN. Without an OS/2 table the family stays FF_DONTCARE.
BYTE FamilyNibble(const SfntInfo& info, bool fixed) {
  if (fixed) return FF_MODERN;
  if (!info.HasOs2) return FF_DONTCARE;
  const std::uint8_t* p = info.Panose;
  switch (p[0]) {
    case 2:
      return (p[1] >= 11 && p[1] <= 13) ? FF_SWISS : FF_ROMAN;
    case 3: return FF_SCRIPT;
    case 4:
    case 5: return FF_DECORATIVE;
    default: return FF_DONTCARE;
  }
}

// ReadFaces refills this vector in place, so a pointer or reference to one of its elements lasts
// only until the next read.
std::vector<FaceInfo>& Faces() {
  static std::vector<FaceInfo> faces;
  return faces;
}
// Set at the end of ReadFaces and not reset anywhere here, so the lazy read on first use happens
// once; later reads come from the functions that change the font set.
bool& FacesRead() {
  static bool read = false;
  return read;
}

// The families the font configuration binds strongly to a face name, in its
// order of preference: its metric aliases (faces drawn with the same advance
// widths, "Carlito" for "Calibri"). The weakly bound families that follow are
// mere look-alikes of the kind and differ from one machine to the next.
std::vector<std::string> MetricAliases(const std::string& face) {
  std::vector<std::string> out;
  FcPattern* p = FcPatternCreate();
  FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
  // The substitution edits the family list of the pattern, placing the families of the
  // configuration before or after the requested name, each with a binding strength that the loop
  // below inspects.
  if (FcConfigSubstitute(nullptr, p, FcMatchPattern)) {
    const std::string lface = Lower(face);
    bool seen = false;
    FcValue v;
    FcValueBinding b;
    for (int i = 0; FcPatternGetWithBinding(p, FC_FAMILY, i, &v, &b) == FcResultMatch; ++i) {
      if (v.type != FcTypeString) continue;
      const std::string name = reinterpret_cast<const char*>(v.u.s);
      if (Lower(name) == lface) {
        // Only families listed after the face itself count. Names the configuration put in front
        // of it are passed over, whatever their binding.
        seen = true;
        continue;
      }
      // The first weak family after the face ends the search. With Calibri, then Carlito bound
      // strongly, then a weakly bound sans family, the result is Carlito alone.
      if (b == FcValueBindingWeak) {
        if (seen) break;
        continue;
      }
      if (seen && std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
    }
  }
  // The strings handed out by the pattern belong to it, which is why the names were copied into
  // std::string before this point.
  FcPatternDestroy(p);
  return out;
}

// Twins found for face names (lower case), emptied when the faces are read again.
std::map<std::string, std::string>& TwinCache() {
  static std::map<std::string, std::string> cache;
  return cache;
}

// The installed family with a face's metrics: the first installed metric
// alias, else the built-in twin when installed; empty when there is none.
std::string InstalledTwin(const std::vector<FaceInfo>& faces, const std::string& face) {
  const std::string lface = Lower(face);
  auto& cache = TwinCache();
  if (auto it = cache.find(lface); it != cache.end()) return it->second;
  auto installed = [&](const std::string& family) {
    return std::any_of(faces.begin(), faces.end(),
                       [&](const FaceInfo& f) { return !f.Alias && f.Family == family; });
  };
  std::string twin;
  for (const auto& name : MetricAliases(face))
    if (installed(name)) {
      twin = name;
      break;
    }
  if (twin.empty())
    for (const auto& t : kTwins)
      if (lface == Lower(t.Windows) && installed(t.Real)) twin = t.Real;
  // An empty result is cached too, so a name without a twin costs one fontconfig substitution per
  // reading of the faces.
  cache.emplace(lface, twin);
  return twin;
}

// Rebuilds the whole list in stages that depend on each other: real faces first, then aliases for
// Windows names with installed twins, then symbol families drawn through maps, and the sort last.
// The caller must hold Lock(). Pointers obtained earlier from MatchFace or InstalledFaces are
// invalid afterwards.
void ReadFaces() {
  auto& faces = Faces();
  faces.clear();
  FcConfig* config = FcConfigGetCurrent();
  if (!config) {
    FcInit();
    config = FcConfigGetCurrent();
  }
  FcPattern* pat = FcPatternCreate();
  FcPatternAddBool(pat, FC_OUTLINE, FcTrue);
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_SPACING,
                                     static_cast<char*>(nullptr));
  FcFontSet* set = FcFontList(config, pat, os);
  FcObjectSetDestroy(os);
  FcPatternDestroy(pat);
  if (set) {
    for (int i = 0; i < set->nfont; ++i) {
      FcPattern* p = set->fonts[i];
      FcChar8* family = nullptr;
      FcChar8* style = nullptr;
      FcChar8* file = nullptr;
      // These defaults stand where the pattern lacks the property, since a failed
      // FcPatternGetInteger leaves its output as it was.
      int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN, spacing = FC_PROPORTIONAL;
      if (FcPatternGetString(p, FC_FAMILY, 0, &family) != FcResultMatch) continue;
      if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch) continue;
      FcPatternGetString(p, FC_STYLE, 0, &style);
      FcPatternGetInteger(p, FC_INDEX, 0, &index);
      FcPatternGetInteger(p, FC_WEIGHT, 0, &weight);
      FcPatternGetInteger(p, FC_SLANT, 0, &slant);
      FcPatternGetInteger(p, FC_SPACING, 0, &spacing);
      FaceInfo f;
      f.Family = reinterpret_cast<const char*>(family);
      if (f.Family.empty() || f.Family[0] == '@') continue;
      f.Style = style ? reinterpret_cast<const char*>(style) : "Regular";
      f.File = reinterpret_cast<const char*>(file);
      f.Index = index;
      // Converts the fontconfig weight scale to the one LOGFONTW uses, where 80 becomes 400 and
      // 200 becomes 700. A failed conversion is not positive and counts as 400.
      f.Weight = FcWeightToOpenType(weight);
      if (f.Weight <= 0) f.Weight = 400;
      // Oblique faces count as italic, so Setup adds no synthetic slant to them.
      f.Italic = slant != FC_SLANT_ROMAN;
      f.FixedPitch = spacing == FC_MONO;
      // The OS/2 table and the character maps tell the character sets; read
      // straight from the file (opening every face with FreeType is slow).
      SfntInfo info;
      // Files the direct reader can't handle, such as formats other than sfnt, go through
      // FreeType. A face that FreeType can't open either is left out of the list.
      if (!ReadSfntInfo(f.File, index, info)) {
        FT_Face face = nullptr;
        if (FT_New_Face(Library(), f.File.c_str(), index, &face) != 0) continue;
        // FreeType marks an absent OS/2 table with version 0xFFFF, so a non-null pointer alone is
        // not enough.
        if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF) {
          info.HasOs2 = true;
          info.CodePages1 = os2->ulCodePageRange1;
          std::memcpy(info.Panose, os2->panose, 10);
        }
        for (int c = 0; c < face->num_charmaps; ++c)
          if (face->charmaps[c]->encoding == FT_ENCODING_MS_SYMBOL) info.SymbolCmap = true;
        FT_Done_Face(face);
      }
      f.Symbol = info.SymbolCmap || f.Family == "Standard Symbols PS";
      // A symbol face lists SYMBOL_CHARSET and nothing else, while any other face never lists it,
      // even with its code-page bit set: bits 0 and 31 without a symbol character map leave just
      // ANSI_CHARSET. Either way the list ends up non-empty.
      if (f.Symbol) {
        f.Charsets.push_back(SYMBOL_CHARSET);
      } else {
        if (info.HasOs2) CharsetsOfCodePages(info.CodePages1, f.Charsets);
        f.Charsets.erase(std::remove(f.Charsets.begin(), f.Charsets.end(), SYMBOL_CHARSET), f.Charsets.end());
        if (f.Charsets.empty()) f.Charsets.push_back(ANSI_CHARSET);
      }
      f.PitchAndFamily = static_cast<BYTE>((f.FixedPitch ? FIXED_PITCH : VARIABLE_PITCH) |
                                           (f.Symbol ? FF_DECORATIVE : FamilyNibble(info, f.FixedPitch)));
      faces.push_back(std::move(f));
    }
    FcFontSetDestroy(set);
  }
  // The Windows faces whose twins are installed (and not the faces themselves).
  TwinCache().clear();
  // Collected apart because appending to faces inside the loop over it would invalidate the
  // iteration.
  std::vector<FaceInfo> aliases;
  for (const char* windows : kWindowsFaces) {
    const std::string lw = Lower(windows);
    if (std::any_of(faces.begin(), faces.end(), [&](const FaceInfo& f) { return Lower(f.Family) == lw; }))
      continue;
    const std::string real = InstalledTwin(faces, windows);
    // Every style of the twin gets its own entry, so a twin with four styles makes bold and italic
    // available under the Windows name too. The copy keeps the file and index of the twin and
    // changes just the name and the Alias mark.
    for (const auto& f : faces)
      if (!real.empty() && f.Family == real) {
        FaceInfo a = f;
        a.Family = windows;
        a.Alias = true;
        aliases.push_back(std::move(a));
      }
  }
  faces.insert(faces.end(), aliases.begin(), aliases.end());
  // The symbol fonts documents name for bullets and symbols, where neither
  // they nor a twin are installed: listed as installed, drawn through their
  // maps. Their metrics are those of a plain face.
  const FaceInfo* plain = nullptr;
  // The upright face of weight 400 from the first interface family is preferred; failing that, the
  // loop after this one takes the first face that is neither a symbol font nor an alias.
  for (const char* name : kInterfaceFamilies)
    for (const auto& f : faces)
      if (!plain && f.Family == name && !f.Italic && f.Weight == 400) plain = &f;
  for (const auto& f : faces)
    if (!plain && !f.Symbol && !f.Alias) plain = &f;
  if (plain) {
    // Copied out because the push_back calls below may move the vector's storage and leave plain
    // dangling.
    const FaceInfo base = *plain;
    int count = 0;
    const SymbolMap* const* maps = AllSymbolMaps(count);
    for (int m = 0; m < count; ++m) {
      const std::string family = Lower(maps[m]->Family);
      // The test runs against the growing list, so a family that is installed, already has an
      // alias from the step above, or appears in two maps is not added again.
      if (std::any_of(faces.begin(), faces.end(), [&](const FaceInfo& f) { return Lower(f.Family) == family; }))
        continue;
      FaceInfo a = base;
      a.Family = maps[m]->Family;
      a.Style = "Regular";
      a.Alias = true;
      a.Symbol = true;
      a.FixedPitch = false;
      a.Charsets = {SYMBOL_CHARSET};
      a.PitchAndFamily = static_cast<BYTE>(VARIABLE_PITCH | FF_DECORATIVE);
      // Map is what tells FontInstance to translate codes through MapSymbolCode; the file behind
      // this entry is still that of the plain face.
      a.Map = maps[m];
      faces.push_back(std::move(a));
    }
  }
  // The order has effects beyond display: BestOfFamily keeps the first of equally good faces, so
  // upright comes before italic at the same weight, and MatchFace and InterfaceFamily use the
  // front entry as their last resort.
  std::sort(faces.begin(), faces.end(), [](const FaceInfo& a, const FaceInfo& b) {
    std::string la = Lower(a.Family), lb = Lower(b.Family);
    if (la != lb) return la < lb;
    if (a.Weight != b.Weight) return a.Weight < b.Weight;
    if (a.Italic != b.Italic) return !a.Italic;
    if (a.Style != b.Style) return a.Style < b.Style;
    return a.File < b.File;
  });
  FacesRead() = true;
}

std::string FaceNameUtf8(const LOGFONTW& log) {
  std::u16string w;
  // The bound matters because a name that fills the whole array has no terminator.
  for (int i = 0; i < LF_FACESIZE && log.lfFaceName[i]; ++i) w += log.lfFaceName[i];
  return WideToUtf8(w);
}

// Expects the family already in lower case, and returns null when the list has no such family. The
// pointer refers to an entry of Faces().
const FaceInfo* BestOfFamily(const std::string& lowerFamily, int weight, bool italic) {
  const FaceInfo* best = nullptr;
  int bestScore = 1 << 30;
  for (const auto& f : Faces()) {
    if (Lower(f.Family) != lowerFamily) continue;
    // A wrong slant costs more than the usual weight differences. For 700 italic, an upright bold
    // scores 1000 and a regular italic 300, so the italic wins and Setup then emboldens it
    // synthetically.
    int score = std::abs(f.Weight - weight) + (f.Italic != italic ? 1000 : 0);
    // Prefer the plain width of a family over condensed styles.
    if (f.Style.find("Condensed") != std::string::npos || f.Style.find("Narrow") != std::string::npos) score += 500;
    // The strict comparison keeps the earlier entry on a tie, which makes the result follow the
    // sort order of the list.
    if (score < bestScore) {
      best = &f;
      bestScore = score;
    }
  }
  return best;
}

}  // namespace

// One FreeType face per font file for measuring, shared by every size of it
// (opening a face costs far more than measuring with it). Used under Lock().
struct SharedFace {
  FT_Face Face = nullptr;
  // True when the Microsoft symbol map is the selected one; GlyphOf then looks up codes below
  // 0x100 at 0xF000 plus the code.
  bool SymbolPua = false;
  // Runs when the last holder lets go. Clearing SharedFaces() therefore doesn't pull the face from
  // under a FontInstance that still uses it.
  ~SharedFace() {
    if (Face) FT_Done_Face(Face);
  }
};

namespace {
std::map<std::pair<std::string, int>, std::shared_ptr<SharedFace>>& SharedFaces() {
  static std::map<std::pair<std::string, int>, std::shared_ptr<SharedFace>> m;
  return m;
}

// The key is file and index, not family, so an alias and its twin measure with the same FT_Face. A
// file that can't be opened yields null and is not remembered, so the next request tries again.
std::shared_ptr<SharedFace> GetSharedFace(const FaceInfo& info) {
  auto key = std::make_pair(info.File, info.Index);
  auto& m = SharedFaces();
  auto it = m.find(key);
  if (it != m.end()) return it->second;
  auto sf = std::make_shared<SharedFace>();
  if (FT_New_Face(Library(), info.File.c_str(), info.Index, &sf->Face) != 0) {
    sf->Face = nullptr;
    return nullptr;
  }
  if (info.Symbol)
    for (int c = 0; c < sf->Face->num_charmaps; ++c)
      if (sf->Face->charmaps[c]->encoding == FT_ENCODING_MS_SYMBOL) {
        FT_Set_Charmap(sf->Face, sf->Face->charmaps[c]);
        sf->SymbolPua = true;
      }
  // Without a symbol map the Unicode one is selected, and GlyphOf relies on finding it selected
  // whenever it starts a lookup.
  if (!sf->SymbolPua) FT_Select_Charmap(sf->Face, FT_ENCODING_UNICODE);
  m.emplace(key, sf);
  return sf;
}
}  // namespace

// The reference is to the shared list itself, so it must not be kept across calls that add, remove
// or refresh fonts.
const std::vector<FaceInfo>& InstalledFaces() {
  std::lock_guard<std::recursive_mutex> g(Lock());
  if (!FacesRead()) ReadFaces();
  return Faces();
}

namespace {
// Our own record of the added files. Fontconfig loses its application fonts when they are cleared
// or the configuration is reloaded, and this list is then used to add them back.
std::vector<std::string>& PrivateFiles() {
  static std::vector<std::string> files;
  return files;
}
void AddPrivateFilesToConfig() {
  for (const auto& f : PrivateFiles()) FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(f.c_str()));
}
}  // namespace

// Returns the number of faces in the file, or 0 when FreeType can't read it or fontconfig refuses
// it. Adding a file a second time does not register it twice but still returns its face count.
int AddPrivateFontFile(const std::string& file) {
  std::lock_guard<std::recursive_mutex> g(Lock());
  FT_Face face = nullptr;
  // With index -1 FreeType just checks the file and reports how many faces it has, without loading
  // one of them.
  if (FT_New_Face(Library(), file.c_str(), -1, &face) != 0) return 0;
  const int faces = static_cast<int>(face->num_faces);
  FT_Done_Face(face);
  if (faces <= 0) return 0;
  if (std::find(PrivateFiles().begin(), PrivateFiles().end(), file) == PrivateFiles().end()) {
    if (!FcConfigGetCurrent()) FcInit();
    if (!FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(file.c_str()))) return 0;
    PrivateFiles().push_back(file);
  }
  ReadFaces();
  // Fonts realized earlier were matched against the old list, and a request may now find its real
  // face. Callers that still hold such a font keep it alive through their shared_ptr.
  ClearRealizedFonts();
  return faces;
}

bool RemovePrivateFontFile(const std::string& file) {
  std::lock_guard<std::recursive_mutex> g(Lock());
  auto it = std::find(PrivateFiles().begin(), PrivateFiles().end(), file);
  if (it == PrivateFiles().end()) return false;
  // Fontconfig can only clear all application fonts at once, so the name has to leave our list
  // before the rest are added back.
  PrivateFiles().erase(it);
  FcConfigAppFontClear(nullptr);
  AddPrivateFilesToConfig();
  // Drops the cached faces so that the removed file is not kept open by this cache.
  SharedFaces().clear();
  ReadFaces();
  ClearRealizedFonts();
  return true;
}

void RefreshFaces() {
  std::lock_guard<std::recursive_mutex> g(Lock());
  // The reloaded configuration starts without application fonts, so they must be added back before
  // ReadFaces lists what is available.
  FcInitReinitialize();
  AddPrivateFilesToConfig();
  SharedFaces().clear();
  ReadFaces();
  ClearRealizedFonts();
}

// Only reports whether the configuration or font directories changed since they were loaded;
// RefreshFaces does the reloading.
bool FontConfigurationOutdated() {
  std::lock_guard<std::recursive_mutex> g(Lock());
  FcConfig* config = FcConfigGetCurrent();
  return config && FcConfigUptoDate(config) == FcFalse;
}

// An installed twin comes first, then the built-in one even if it is not installed, then the
// interface family for the dialog names, and otherwise an empty string. The result may thus name a
// family missing from the list, so MatchFace checks it with BestOfFamily.
std::string WindowsFaceTwin(const std::string& face) {
  std::lock_guard<std::recursive_mutex> g(Lock());
  if (!FacesRead()) ReadFaces();
  const std::string l = Lower(face);
  if (std::string twin = InstalledTwin(Faces(), face); !twin.empty()) return twin;
  for (const auto& t : kTwins)
    if (l == Lower(t.Windows)) return t.Real;
  if (l == "ms shell dlg" || l == "ms shell dlg 2" || l == "ms sans serif" || l == "tahoma")
    return InterfaceFamily();
  return {};
}

// Falls back to the first family of the sorted list, and to an empty string when no faces exist at
// all.
std::string InterfaceFamily() {
  for (const char* name : kInterfaceFamilies)
    for (const auto& f : InstalledFaces())
      if (f.Family == name) return name;
  return InstalledFaces().empty() ? std::string() : InstalledFaces().front().Family;
}

// Gives 0 for a character set it doesn't know, which Setup replaces with 1252.
UINT CharsetCodePage(BYTE cs) {
  switch (cs) {
    case ANSI_CHARSET:
    case DEFAULT_CHARSET: return 1252;
    case SYMBOL_CHARSET: return CP_SYMBOL;
    case MAC_CHARSET: return CP_MACROMAN;
    case SHIFTJIS_CHARSET: return 932;
    case HANGUL_CHARSET: return 949;
    case GB2312_CHARSET: return 936;
    case CHINESEBIG5_CHARSET: return 950;
    case GREEK_CHARSET: return 1253;
    case TURKISH_CHARSET: return 1254;
    case VIETNAMESE_CHARSET: return 1258;
    case HEBREW_CHARSET: return 1255;
    case ARABIC_CHARSET: return 1256;
    case BALTIC_CHARSET: return 1257;
    case RUSSIAN_CHARSET: return 1251;
    case THAI_CHARSET: return 874;
    case EASTEUROPE_CHARSET: return 1250;
    case OEM_CHARSET: return 437;
    default: return 0;
  }
}

// Returns null only when no faces are installed; otherwise each step falls through to a wider one
// until something fits. The pointer refers to the shared list and must be used before the faces
// are read again.
const FaceInfo* MatchFace(const LOGFONTW& log) {
  std::lock_guard<std::recursive_mutex> g(Lock());
  if (!FacesRead()) ReadFaces();
  if (Faces().empty()) return nullptr;
  const int weight = log.lfWeight == 0 ? 400 : log.lfWeight;
  const bool italic = log.lfItalic != 0;
  std::string name = FaceNameUtf8(log);
  std::string lname = Lower(name);
  if (lname == "ms shell dlg" || lname == "ms shell dlg 2") lname = Lower(InterfaceFamily());
  // Without a name the kind of font decides, tested in this order: symbol character set, roman
  // family, then fixed pitch or modern family. The high nibble of lfPitchAndFamily holds the
  // family and the low two bits the pitch.
  if (lname.empty()) {
    if (log.lfCharSet == SYMBOL_CHARSET) lname = "symbol";
    else if ((log.lfPitchAndFamily & 0xF0) == FF_ROMAN) lname = "times new roman";
    else if ((log.lfPitchAndFamily & 0x03) == FIXED_PITCH || (log.lfPitchAndFamily & 0xF0) == FF_MODERN)
      lname = "courier new";
    else lname = "arial";
  }
  // A Windows name with an installed twin usually ends here, because ReadFaces listed it as an
  // alias. The twin lookup below serves names without such an entry, for example "tahoma", which
  // leads to the interface family.
  if (const FaceInfo* f = BestOfFamily(lname, weight, italic)) return f;
  const std::string twin = WindowsFaceTwin(lname);
  if (!twin.empty())
    if (const FaceInfo* f = BestOfFamily(Lower(twin), weight, italic)) return f;
  // Any other face: the Windows face of its kind, the same under any font
  // configuration (fontconfig's own aliases differ from machine to machine).
  const char* fallback = "arial";
  if (log.lfCharSet == SYMBOL_CHARSET) fallback = "symbol";
  else if ((log.lfPitchAndFamily & 0xF0) == FF_ROMAN) fallback = "times new roman";
  else if ((log.lfPitchAndFamily & 0x03) == FIXED_PITCH || (log.lfPitchAndFamily & 0xF0) == FF_MODERN)
    fallback = "courier new";
  if (const FaceInfo* f = BestOfFamily(fallback, weight, italic)) return f;
  if (const FaceInfo* f = BestOfFamily(Lower(InterfaceFamily()), weight, italic)) return f;
  // The list was checked to be non-empty above, so there is a front entry.
  return &Faces().front();
}

// ---------------------------------------------------------------------------

FontInstance::FontInstance(const LOGFONTW& log, const FaceInfo& face, double devScaleY, double devScaleX)
    : log_(log), info_(face) {
  Setup(devScaleY, devScaleX);
}

FontInstance::~FontInstance() {
  // Only the drawing face belongs to the instance; face_ belongs to the shared holder and must not
  // be closed here.
  if (renderFace_) FT_Done_Face(renderFace_);
}

// Works in a fixed order: vertical scale, horizontal scale derived from it, the text metrics that
// use both, and last the drawing matrix that splits them apart again. When the file can't be
// opened it stops early, and the measuring methods test face_ for that case.
void FontInstance::Setup(double devScaleY, double devScaleX) {
  std::lock_guard<std::recursive_mutex> g(Lock());
  devScaleY_ = devScaleY;
  devScaleX_ = devScaleX;
  shared_ = GetSharedFace(info_);
  if (!shared_) return;
  face_ = shared_->Face;
  symbol_ = info_.Symbol;
  symbolPua_ = shared_->SymbolPua;
  charMap_ = info_.Map;

  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face_, FT_SFNT_HHEA));
  const double upem = face_->units_per_EM ? face_->units_per_EM : 1000;
  // FreeType gives the descender as a negative number below the baseline, while the metrics here
  // count it as a positive height.
  double winAsc = face_->ascender, winDesc = -face_->descender;
  if (os2 && os2->version != 0xFFFF && (os2->usWinAscent || os2->usWinDescent)) {
    winAsc = os2->usWinAscent;
    winDesc = os2->usWinDescent;
  }
  // Keeps the divisions below from hitting zero. With the ascent set to the em and no descent,
  // cell height and em size become the same.
  if (winAsc + winDesc <= 0) winAsc = upem, winDesc = 0;
  double avgUnits = os2 && os2->version != 0xFFFF ? os2->xAvgCharWidth : 0;

  // Character set and code page.
  BYTE cs = log_.lfCharSet;
  // The requested character set is kept only if the face lists it. RUSSIAN_CHARSET asked of a face
  // with ANSI and GREEK becomes ANSI, and so code page 1252; a symbol face overrides any request.
  if (symbol_) {
    cs = SYMBOL_CHARSET;
  } else if (cs == DEFAULT_CHARSET || cs == SYMBOL_CHARSET ||
             std::find(info_.Charsets.begin(), info_.Charsets.end(), cs) == info_.Charsets.end()) {
    cs = info_.Charsets.empty() ? ANSI_CHARSET : info_.Charsets.front();
  }
  charset_ = cs;
  codePage_ = CharsetCodePage(cs);
  if (codePage_ == 0) codePage_ = 1252;

  // Pixel size.
  double h = log_.lfHeight * devScaleY;
  if (h < 0) emPx_ = -h;
  else if (h > 0) emPx_ = h * upem / (winAsc + winDesc);
  else emPx_ = 16.0 * upem / (winAsc + winDesc);
  scaleY_ = emPx_ / upem;
  scaleX_ = scaleY_;
  // The advance of "x" takes the place of a missing average width. If the font has no "x" either,
  // the average stays 0 and lfWidth is ignored below.
  if (avgUnits <= 0) {
    FT_Fixed adv = 0;
    FT_UInt gi = FT_Get_Char_Index(face_, 'x');
    if (gi && FT_Get_Advance(face_, gi, FT_LOAD_NO_SCALE, &adv) == 0) avgUnits = static_cast<double>(adv);
  }
  // Device pixels that are not square (a printer of unequal resolutions, a
  // mapping mode) stretch the font so that it keeps its shape on the device.
  if (devScaleY != 0) scaleX_ = scaleY_ * std::abs(devScaleX / devScaleY);
  // An explicit width sets the average character width regardless of the height: lfWidth 10 at
  // scale 1 with an average of 1000 units gives 0.01 pixels per unit. It replaces the scale
  // computed above, so it must come after it.
  if (log_.lfWidth != 0 && avgUnits > 0) scaleX_ = std::abs(log_.lfWidth * devScaleX) / avgUnits;

  const int wantWeight = log_.lfWeight == 0 ? 400 : log_.lfWeight;
  // Synthesis applies only when the request is on the bold side of 600 and the face is not: 700
  // asked of a 400 face is emboldened, 700 asked of a 600 face is not.
  syntheticBold_ = wantWeight >= 600 && info_.Weight < 600;
  syntheticItalic_ = log_.lfItalic && !info_.Italic;

  TEXTMETRICW& tm = tm_;
  tm.tmAscent = Round(winAsc * scaleY_);
  tm.tmDescent = Round(winDesc * scaleY_);
  // When a cell height was asked for, the descent takes up the rounding error so that tmHeight
  // matches it. An ascent of 12.5 and a descent of 3.5 would round to 13 + 4 = 17 for a cell of
  // 16; here the descent becomes 3.
  if (h > 0) tm.tmDescent = Round(h) - tm.tmAscent;
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = std::max(0, tm.tmHeight - Round(emPx_));
  if (hhea) {
    // The line gap is reduced by whatever the Windows ascent and descent already exceed the hhea
    // ones: a gap of 150, a Windows height of 2300 and an hhea height of 2200 leave 50 units. A
    // negative result counts as 0.
    double gap = hhea->Line_Gap - ((winAsc + winDesc) - (hhea->Ascender - hhea->Descender));
    tm.tmExternalLeading = std::max(0, Round(gap * scaleY_));
  }
  tm.tmAveCharWidth = Round(avgUnits * scaleX_);
  tm.tmMaxCharWidth = Round((face_->bbox.xMax - face_->bbox.xMin) * scaleX_);
  tm.tmWeight = syntheticBold_ ? wantWeight : info_.Weight;
  tm.tmOverhang = 0;
  tm.tmDigitizedAspectX = 96;
  tm.tmDigitizedAspectY = 96;
  if (os2 && os2->version != 0xFFFF) {
    tm.tmFirstChar = static_cast<WCHAR>(os2->usFirstCharIndex);
    tm.tmLastChar = static_cast<WCHAR>(os2->usLastCharIndex);
  } else {
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFFFC;
  }
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  tm.tmItalic = log_.lfItalic ? 1 : 0;
  tm.tmUnderlined = log_.lfUnderline ? 1 : 0;
  tm.tmStruckOut = log_.lfStrikeOut ? 1 : 0;
  // TMPF_FIXED_PITCH has the reverse of its apparent meaning in TEXTMETRICW: the bit is set for
  // fonts of variable pitch.
  tm.tmPitchAndFamily = static_cast<BYTE>((info_.FixedPitch ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE |
                                          (info_.PitchAndFamily & 0xF0));
  tm.tmCharSet = charset_;

  // At least one pixel each, so that at small sizes the underline neither vanishes nor lands on
  // the baseline. FreeType gives positions below the baseline as negative, hence the sign change
  // in the next line.
  ulThick_ = std::max(1, Round(face_->underline_thickness * scaleY_));
  ulPos_ = std::max(1, Round(-face_->underline_position * scaleY_));
  if (os2 && os2->version != 0xFFFF && os2->yStrikeoutPosition > 0)
    stPos_ = Round(os2->yStrikeoutPosition * scaleY_);
  else
    stPos_ = Round(tm.tmAscent / 3.0);

  // For an alias this is the Windows name, so a caller that asked for Arial is told Arial even
  // when the file belongs to its twin.
  faceName_ = Utf8ToWide(info_.Family);

  // Rendering: the em at the pixel size; the font's own width, a synthetic
  // slant and the escapement in the font's space; then the device's pixel
  // aspect. M = D * R * A with A = [ratio shear; 0 1], R the rotation,
  // D = [aspect 0; 0 1].
  deviceAspect_ = devScaleY != 0 ? std::abs(devScaleX / devScaleY) : 1.0;
  // What remains of the horizontal stretch once the device's share is taken out, which is 1 unless
  // lfWidth changed it. With an aspect of 2, scaleX_ 0.03 and scaleY_ 0.01 it is 1.5. The two are
  // kept apart because one applies before the rotation and the other after it.
  fontRatio_ = scaleY_ > 0 ? scaleX_ / (scaleY_ * deviceAspect_) : 1.0;
  const double shear = syntheticItalic_ ? 0.2 : 0.0;
  // Escapement is in tenths of a degree, so 900 is 90 degrees. Then c = 0 and s = 1, and the
  // matrix sends the direction along the baseline straight up.
  const double angle = log_.lfEscapement / 10.0 * M_PI / 180.0;
  const double c = std::cos(angle), s = std::sin(angle);
  matrix_[0] = deviceAspect_ * c * fontRatio_;
  matrix_[1] = deviceAspect_ * (c * shear - s);
  matrix_[2] = s * fontRatio_;
  matrix_[3] = s * shear + c;
}

// Opened on first use and kept. Drawing needs its own face because size and transform are set on
// the FT_Face, and the shared one serves every size of the file.
FT_FaceRec_* FontInstance::RenderFace() {
  if (renderFace_ || !face_) return renderFace_;
  renderFace_ = OpenSeparateFace();
  if (!renderFace_) return nullptr;
  // The size is in 1/64 point, and at 72 dpi a point equals a pixel, so the em comes out at emPx_
  // pixels. It is the same in both directions; a differing width comes from the matrix, whose
  // entries are 16.16 fixed point with 1.0 as 65536.
  FT_Set_Char_Size(renderFace_, 0, static_cast<FT_F26Dot6>(std::lround(emPx_ * 64)), 72, 72);
  FT_Matrix m;
  m.xx = static_cast<FT_Fixed>(std::lround(matrix_[0] * 65536));
  m.xy = static_cast<FT_Fixed>(std::lround(matrix_[1] * 65536));
  m.yx = static_cast<FT_Fixed>(std::lround(matrix_[2] * 65536));
  m.yy = static_cast<FT_Fixed>(std::lround(matrix_[3] * 65536));
  FT_Set_Transform(renderFace_, &m, nullptr);
  return renderFace_;
}

// The face returned belongs to the caller, who must close it with FT_Done_Face, as the destructor
// does for renderFace_. Null when the file can't be opened.
FT_FaceRec_* FontInstance::OpenSeparateFace() const {
  std::lock_guard<std::recursive_mutex> g(Lock());
  FT_Face f = nullptr;
  if (FT_New_Face(Library(), info_.File.c_str(), info_.Index, &f) != 0) return nullptr;
  if (symbolPua_) FT_Select_Charmap(f, FT_ENCODING_MS_SYMBOL);
  else FT_Select_Charmap(f, FT_ENCODING_UNICODE);
  return f;
}

std::uint32_t FontInstance::ByteToChar(BYTE b) {
  if (!byteCharsDone_) {
    if (symbol_) {
      // Bytes of a symbol font go to the range from 0xF000, so 0x41 becomes 0xF041, a form each
      // symbol branch of GlyphOf can deal with.
      for (int i = 0; i < 256; ++i) byteChars_[i] = 0xF000 + i;
    } else {
      const std::array<std::uint32_t, 256>& table = CodePageTable(codePage_);
      std::copy(table.begin(), table.end(), byteChars_);
    }
    byteCharsDone_ = true;
  }
  return byteChars_[b];
}

// Returns 0, the missing glyph, when the face lacks the character. That answer is cached like any
// other, and the fallback methods use it as their sign to look elsewhere.
std::uint32_t FontInstance::GlyphOf(std::uint32_t ch) {
  if (!face_) return 0;
  auto it = glyphOf_.find(ch);
  if (it != glyphOf_.end()) return it->second;
  std::lock_guard<std::recursive_mutex> g(Lock());
  FT_UInt gi = 0;
  const SymbolChar mapped = charMap_ ? MapSymbolCode(*charMap_, ch) : SymbolChar{};
  if (mapped.Char) {
    // A code of a symbol font drawn through its map.
    gi = FT_Get_Char_Index(face_, mapped.Char);
    if (!gi && mapped.Alternative) gi = FT_Get_Char_Index(face_, mapped.Alternative);
  } else if (charMap_) {
    // A code the map doesn't know is looked up as it stands.
    gi = FT_Get_Char_Index(face_, ch);
  } else if (symbol_ && !symbolPua_ && ch >= 0xF000 && ch <= 0xF0FF) {
    // A symbol font without a symbol character map: its own built-in encoding.
    for (int c = 0; c < face_->num_charmaps && !gi; ++c) {
      FT_Encoding e = face_->charmaps[c]->encoding;
      if (e == FT_ENCODING_ADOBE_CUSTOM || e == FT_ENCODING_ADOBE_STANDARD || e == FT_ENCODING_APPLE_ROMAN) {
        // Switches the map on the shared face, which is acceptable only because the lock is held
        // and the Unicode map is put back below. The built-in encodings use plain bytes, so 0xF041
        // is looked up as 0x41.
        FT_Set_Charmap(face_, face_->charmaps[c]);
        gi = FT_Get_Char_Index(face_, ch - 0xF000);
      }
    }
    FT_Select_Charmap(face_, FT_ENCODING_UNICODE);
    if (!gi) gi = FT_Get_Char_Index(face_, ch - 0xF000);
  } else if (symbol_ && symbolPua_ && ch < 0x100) {
    // The reverse shift for fonts with a symbol map: a bare 0x41 is looked up as 0xF041, so both
    // forms of the code reach the same glyph.
    gi = FT_Get_Char_Index(face_, 0xF000 + ch);
  } else {
    gi = FT_Get_Char_Index(face_, ch);
  }
  glyphOf_.emplace(ch, gi);
  return gi;
}

int FontInstance::Advance(std::uint32_t ch) {
  if (FontInstance* f = FallbackFor(ch)) return f->Advance(ch);
  return AdvanceOfGlyph(GlyphOf(ch));
}

namespace {

// The installed face that fontconfig ranks first for Char among those that
// have it, near Face in family, weight and slant; nil when none has it.
const FaceInfo* FaceWithChar(const FaceInfo& Face, std::uint32_t Char) {
  FcConfig* config = FcConfigGetCurrent();
  if (!config) return nullptr;
  FcPattern* pat = FcPatternCreate();
  FcCharSet* wanted = FcCharSetCreate();
  FcCharSetAddChar(wanted, Char);
  FcPatternAddCharSet(pat, FC_CHARSET, wanted);
  // The pattern holds its own reference to the set, so ours can be released here.
  FcCharSetDestroy(wanted);
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(Face.Family.c_str()));
  FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(Face.Weight));
  FcPatternAddInteger(pat, FC_SLANT, Face.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_OUTLINE, FcTrue);
  // Fontconfig requires both substitutions before a pattern is matched or sorted.
  FcConfigSubstitute(config, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcFontSet* set = FcFontSort(config, pat, FcFalse, nullptr, &result);
  FcPatternDestroy(pat);
  const FaceInfo* found = nullptr;
  for (int i = 0; set && i < set->nfont && !found; ++i) {
    FcPattern* p = set->fonts[i];
    FcCharSet* chars = nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    // Sorting only ranks the fonts and doesn't exclude those without the character, so each one
    // has to be tested.
    if (FcPatternGetCharSet(p, FC_CHARSET, 0, &chars) != FcResultMatch || !FcCharSetHasChar(chars, Char)) continue;
    if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch) continue;
    FcPatternGetInteger(p, FC_INDEX, 0, &index);
    // The font must also be in our list as a real text face. Leaving out aliases means the result
    // carries its own family name and no symbol map.
    for (const auto& f : Faces())
      if (!f.Alias && !f.Symbol && f.Index == index && f.File == reinterpret_cast<const char*>(file)) {
        found = &f;
        break;
      }
  }
  // Freed only after the search, because the file names and character sets compared above belong
  // to it.
  if (set) FcFontSetDestroy(set);
  return found;
}

}  // namespace

// Null means that the instance draws the character itself. Unless a symbol map is in use, only
// characters beyond U+FFFF are looked for elsewhere: U+1F600 may get another face, while a missing
// U+4E00 keeps the missing glyph. The returned pointer is owned by fallbacks_.
FontInstance* FontInstance::FallbackFor(std::uint32_t ch) {
  if (info_.Map && face_) return MappedFallbackFor(ch);
  if (ch <= 0xFFFF || ch > 0x10FFFF || symbol_ || !face_) return nullptr;
  auto it = fallbacks_.find(ch);
  if (it != fallbacks_.end()) return it->second.get();
  std::lock_guard<std::recursive_mutex> g(Lock());
  std::shared_ptr<FontInstance> made;
  if (GlyphOf(ch) == 0) {
    if (!FacesRead()) ReadFaces();
    if (const FaceInfo* face = FaceWithChar(info_, ch)) {
      // One instance per face serves every character it stands in for.
      for (const auto& [c, other] : fallbacks_)
        if (other && other->info_.File == face->File && other->info_.Index == face->Index) made = other;
      if (!made) {
        made = std::make_shared<FontInstance>(log_, *face, devScaleY_, devScaleX_);
        if (!made->Valid()) made.reset();
      }
    }
  }
  // A null result is stored as well, so the costly fontconfig sort runs at most once per character
  // in this instance.
  return fallbacks_.emplace(ch, std::move(made)).first->second.get();
}

FontInstance* FontInstance::MappedFallbackFor(std::uint32_t ch) {
  auto it = fallbacks_.find(ch);
  if (it != fallbacks_.end()) return it->second.get();
  std::lock_guard<std::recursive_mutex> g(Lock());
  std::shared_ptr<FontInstance> made;
  const SymbolChar mapped = MapSymbolCode(*info_.Map, ch);
  // A code the map doesn't know, or one the plain face can draw, gets a null entry and stays with
  // this instance.
  if (mapped.Char && GlyphOf(ch) == 0) {
    // The preferred character is searched for in all faces before the alternative is considered.
    for (const char32_t want : {mapped.Char, mapped.Alternative}) {
      const FaceInfo* face = want ? FaceWithChar(info_, want) : nullptr;
      if (!face) continue;
      for (const auto& [c, other] : fallbacks_)
        if (other && other->info_.File == face->File && other->info_.Index == face->Index) made = other;
      if (!made) {
        LOGFONTW plainLog = log_;
        plainLog.lfCharSet = DEFAULT_CHARSET;
        made = std::make_shared<FontInstance>(plainLog, *face, devScaleY_, devScaleX_);
        if (made->Valid()) made->charMap_ = info_.Map;
        else made.reset();
      }
      if (made) break;
    }
  }
  return fallbacks_.emplace(ch, std::move(made)).first->second.get();
}

int FontInstance::AdvanceOfGlyph(std::uint32_t glyph) {
  if (!face_) return 0;
  auto it = advance_.find(glyph);
  if (it != advance_.end()) return it->second;
  std::lock_guard<std::recursive_mutex> g(Lock());
  FT_Fixed adv = 0;
  int px = 0;
  if (FT_Get_Advance(face_, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING, &adv) == 0)
    px = Round(static_cast<double>(adv) * scaleX_) + (syntheticBold_ ? 1 : 0);
  advance_.emplace(glyph, px);
  return px;
}

ABC FontInstance::AbcOf(std::uint32_t ch) {
  ABC abc;
  if (!face_) return abc;
  if (FontInstance* f = FallbackFor(ch)) return f->AbcOf(ch);
  auto cached = abc_.find(ch);
  if (cached != abc_.end()) return cached->second;
  std::lock_guard<std::recursive_mutex> g(Lock());
  std::uint32_t gi = GlyphOf(ch);
  int adv = AdvanceOfGlyph(gi);
  abc.abcA = 0;
  abc.abcB = static_cast<UINT>(adv);
  abc.abcC = 0;
  // A glyph without an outline, such as a space, keeps the values set above: the whole advance in
  // B.
  if (FT_Load_Glyph(face_, gi, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
      face_->glyph->format == FT_GLYPH_FORMAT_OUTLINE && face_->glyph->outline.n_points > 0) {
    FT_BBox box;
    FT_Outline_Get_CBox(&face_->glyph->outline, &box);
    int a = Round(box.xMin * scaleX_);
    int right = Round(box.xMax * scaleX_) + (syntheticBold_ ? 1 : 0);
    int b = std::max(1, right - a);
    abc.abcA = a;
    abc.abcB = static_cast<UINT>(b);
    abc.abcC = adv - a - b;
  } else if (adv == 0) {
    // B stays at least 1 even here, and C takes the pixel back so that the sum is still 0.
    abc.abcB = 1;
    abc.abcC = -1;
  }
  abc_.emplace(ch, abc);
  return abc;
}

const std::int32_t* FontInstance::ByteWidths() {
  if (!byteWidthsDone_) {
    for (int i = 0; i < 256; ++i) byteWidths_[i] = Advance(ByteToChar(static_cast<BYTE>(i)));
    byteWidthsDone_ = true;
  }
  return byteWidths_;
}

// The index must come from this instance's own face; a character handed to a fallback has to be
// looked up and drawn through that fallback. A glyph that fails to load or render yields an empty
// image, which is cached too.
const GlyphImage& FontInstance::Render(std::uint32_t glyph) {
  auto it = glyphs_.find(glyph);
  if (it != glyphs_.end()) return it->second;
  GlyphImage img;
  FT_Face rf = RenderFace();
  if (rf && FT_Load_Glyph(rf, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
    FT_GlyphSlot slot = rf->glyph;
    // A strength of 64 is one pixel in 26.6 units, applied to the width only, in step with the
    // extra pixel AdvanceOfGlyph adds.
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE && syntheticBold_) FT_Outline_EmboldenXY(&slot->outline, 64, 0);
    // A glyph image larger than any page (a font squeezed out of all
    // proportion by a damaged picture) is left blank rather than rendered.
    bool fits = true;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      FT_BBox box;
      FT_Outline_Get_CBox(&slot->outline, &box);
      const double w = (static_cast<double>(box.xMax) - box.xMin) / 64, h = (static_cast<double>(box.yMax) - box.yMin) / 64;
      // Both the sides and the area are limited: 8192 by 2048 is exactly 16 * 1024 * 1024 and
      // still passes, while 8192 by 8192 is too large.
      fits = w <= 8192 && h <= 8192 && w * h <= 16.0 * 1024 * 1024;
    }
    if (fits && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) {
      const FT_Bitmap& bm = slot->bitmap;
      img.Width = static_cast<int>(bm.width);
      img.Height = static_cast<int>(bm.rows);
      img.Left = slot->bitmap_left;
      img.Top = slot->bitmap_top;
      img.Coverage.resize(static_cast<size_t>(img.Width) * img.Height);
      // A glyph squeezed to no width has rows of nothing.
      for (int y = 0; img.Width > 0 && y < img.Height; ++y) {
        // The pitch may be larger than the width, or negative, so rows are located by it and
        // copied one at a time into Coverage, which has no padding.
        const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
        if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
          std::memcpy(&img.Coverage[static_cast<size_t>(y) * img.Width], row, img.Width);
        } else if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
          // The leftmost pixel is the highest bit of its byte: x = 10 reads row[1] with mask 0x20.
          // Set bits become full coverage.
          for (int x = 0; x < img.Width; ++x)
            img.Coverage[static_cast<size_t>(y) * img.Width + x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        }
      }
    }
  }
  return glyphs_.emplace(glyph, std::move(img)).first->second;
}

const std::vector<KERNINGPAIR>& FontInstance::KerningPairs() {
  if (kernDone_) return kern_;
  // Set before any work, so a font without usable kerning is not examined again on each call.
  kernDone_ = true;
  if (!face_ || info_.Map) return kern_;
  std::lock_guard<std::recursive_mutex> g(Lock());
  std::vector<std::uint8_t> kern = TableData(0x6E72656B);  // 'kern'
  const size_t n = kern.size();
  // Reads past the end give 0, so a truncated table ends up with zero counts instead of an access
  // out of bounds.
  auto u16 = [&](size_t o) -> unsigned { return o + 2 <= n ? (kern[o] << 8) | kern[o + 1] : 0; };
  if (n < 4 || u16(0) != 0) return kern_;
  // Characters of each glyph, from the Unicode character map.
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> charsOf;
  {
    FT_UInt gi = 0;
    FT_ULong ch = FT_Get_First_Char(face_, &gi);
    while (gi != 0) {
      // KERNINGPAIR holds 16-bit characters, so those beyond U+FFFF can't be reported.
      if (ch <= 0xFFFF) {
        std::uint32_t c = static_cast<std::uint32_t>(ch);
        // Characters of a symbol font are reported by their byte codes, so 0xF041 becomes 0x41.
        if (symbol_ && symbolPua_ && c >= 0xF000 && c <= 0xF0FF) c -= 0xF000;
        charsOf[gi].push_back(c);
      }
      ch = FT_Get_Next_Char(face_, ch, &gi);
    }
  }
  // Sorted by first and then second character, which becomes the order of the result. When two
  // subtables hold the same pair, the later one wins.
  std::map<std::pair<std::uint32_t, std::uint32_t>, int> pairs;
  unsigned nTables = u16(2);
  size_t off = 4;
  for (unsigned t = 0; t < nTables && off + 6 <= n; ++t) {
    unsigned len = u16(off + 2), coverage = u16(off + 4);
    // An impossible length is taken as the rest of the table. As at least 6 bytes remain here, off
    // always moves forward and the loop ends.
    if (len < 6 || off + len > n) len = static_cast<unsigned>(n - off);
    const unsigned format = coverage >> 8;
    const bool horizontal = coverage & 1, minimum = coverage & 2, cross = coverage & 4;
    // Only horizontal pair lists of format 0 are used. Their pairs of 6 bytes each begin after 14
    // bytes of headers.
    if (format == 0 && horizontal && !minimum && !cross && len >= 14) {
      unsigned nPairs = u16(off + 6);
      size_t p = off + 14;
      for (unsigned i = 0; i < nPairs && p + 6 <= off + len; ++i, p += 6) {
        unsigned l = u16(p), r = u16(p + 2);
        // The cast restores the sign: 0xFF9C is -100, which at 0.01 pixels per unit becomes -1. A
        // value of -40 would round to 0 and be dropped.
        int v = static_cast<std::int16_t>(u16(p + 4));
        int amount = Round(v * scaleX_);
        if (amount == 0) continue;
        auto li = charsOf.find(l), ri = charsOf.find(r);
        if (li == charsOf.end() || ri == charsOf.end()) continue;
        // The table pairs glyphs while the result pairs characters, so a glyph shared by two
        // characters yields an entry for each of them.
        for (auto a : li->second)
          for (auto b : ri->second) pairs[{a, b}] = amount;
      }
    }
    off += len;
  }
  kern_.reserve(pairs.size());
  for (const auto& [k, v] : pairs)
    kern_.push_back(KERNINGPAIR{static_cast<WORD>(k.first), static_cast<WORD>(k.second), v});
  return kern_;
}

// Returns an empty vector for a missing table or on failure. Tag 0 asks for the whole file, which
// for a collection includes all of its faces.
std::vector<std::uint8_t> FontInstance::TableData(DWORD tag) {
  std::vector<std::uint8_t> out;
  // A font drawn through a map has no tables of its own.
  if (!face_ || info_.Map) return out;
  if (tag == 0) {
    std::ifstream in(info_.File, std::ios::binary);
    if (!in) return out;
    in.seekg(0, std::ios::end);
    auto size = in.tellg();
    if (size <= 0 || size > (1LL << 30)) return out;
    out.resize(static_cast<size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(out.data()), size);
    return out;
  }
  // The conversion below reverses the bytes: 0x6E72656B, as KerningPairs passes it, becomes
  // 0x6B65726E.
  std::lock_guard<std::recursive_mutex> g(Lock());
  // The GDI tag holds the four characters in memory order; FreeType's is big-endian.
  FT_ULong ftTag = ((tag & 0xFF) << 24) | ((tag & 0xFF00) << 8) | ((tag >> 8) & 0xFF00) | (tag >> 24);
  FT_ULong len = 0;
  // With a null buffer FreeType only reports the length; the second call fills the buffer.
  if (FT_Load_Sfnt_Table(face_, ftTag, 0, nullptr, &len) != 0 || len == 0) return out;
  out.resize(len);
  if (FT_Load_Sfnt_Table(face_, ftTag, 0, out.data(), &len) != 0) out.clear();
  return out;
}

// ---------------------------------------------------------------------------

namespace {
// Both members hold the same keys, with order remembering which was added first, so they have to
// be changed together.
struct RealizedCache {
  std::map<std::string, std::shared_ptr<FontInstance>> map;
  std::deque<std::string> order;
};
RealizedCache& Cache() {
  static RealizedCache c;
  return c;
}
}  // namespace

// Returns null when no face is installed or the font can't be set up. Such failures are not
// cached, so the next call tries again.
std::shared_ptr<FontInstance> Realize(const LOGFONTW& log, double devScaleY, double devScaleX) {
  std::lock_guard<std::recursive_mutex> g(Lock());
  // The key is the raw bytes of the request and both scales. Requests that differ only in bytes
  // after the end of the face name count as different, which costs a second instance but gives no
  // wrong one.
  std::string key(reinterpret_cast<const char*>(&log), sizeof log);
  key.append(reinterpret_cast<const char*>(&devScaleY), sizeof devScaleY);
  key.append(reinterpret_cast<const char*>(&devScaleX), sizeof devScaleX);
  auto& c = Cache();
  auto it = c.map.find(key);
  if (it != c.map.end()) return it->second;
  const FaceInfo* face = MatchFace(log);
  if (!face) return nullptr;
  auto inst = std::make_shared<FontInstance>(log, *face, devScaleY, devScaleX);
  if (!inst->Valid()) return nullptr;
  c.map.emplace(key, inst);
  c.order.push_back(key);
  // Drops the oldest entry by creation, not by last use: the 513th font pushes out the first.
  // Holders of a dropped font keep it through their shared_ptr, and a new request for it builds
  // another.
  while (c.order.size() > 512) {
    c.map.erase(c.order.front());
    c.order.pop_front();
  }
  return inst;
}

void ClearRealizedFonts() {
  std::lock_guard<std::recursive_mutex> g(Lock());
  Cache().map.clear();
  Cache().order.clear();
}

}  // namespace fonts
