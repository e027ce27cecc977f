// The DOCX package: part look-up by content type and relationship.
#include "formats/docx/DocxPackage.h"

#include <unistd.h>

#include <algorithm>
#include <strings.h>

#include "core/utils/Locale.h"
#include "codecs/xml/Xml.h"
#include "codecs/zip/Zip.h"

namespace {

// The entries are listed under this folder; nothing is ever written there.
constexpr const char* packageRoot = "/package/";
constexpr std::string_view defaultPrefix = "application/vnd.openxmlformats-officedocument.";

std::string narrow(std::u16string_view s) {
  std::string out;
  WideToUtf8(s, out);
  return out;
}

}  // namespace

// Only sets up the archive; parts are read when they are asked for. OpenContentTypes has to run
// before PartNameOfType and FindPart can find anything, while parts opened by path or relationship
// do not need it. The file position is moved to the start first, wherever the caller left it.
TDocxPackage::TDocxPackage(int FileHandle) {
  ::lseek(FileHandle, 0, SEEK_SET);
  zip_ = std::make_unique<TUnpackedZip>(FileHandle, packageRoot);
}

TDocxPackage::TDocxPackage(std::string_view Image) { zip_ = std::make_unique<TUnpackedZip>(Image, packageRoot); }

TDocxPackage::~TDocxPackage() {
  // trees_ holds the parsed trees except the relationship trees, which openPart takes out and
  // hangs on their part. Those are freed first and unhooked, so that no part points to a freed
  // tree.
  for (std::int32_t i = 0; i < trees_.Count; ++i) {
    auto* tree = trees_.Get<TXML>(i);
    if (tree->Rels() && tree->Rels() != NullXml) tree->Rels()->FreeTree();
    tree->SetRels(nullptr);
    tree->FreeTree();
  }
}

// Splits the name at slashes of either kind and rebuilds it without a leading slash, empty
// segments, "." or "..": "/word/../docProps/./core.xml" becomes "docProps/core.xml". A name that
// climbs above the root gives an empty result.
std::string TDocxPackage::NormalizePartName(std::string_view Name) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  std::string unified(Name);
  std::replace(unified.begin(), unified.end(), '\\', '/');
  // findEntry compares C strings, which would end at the NUL and could match a shorter name.
  if (unified.find('\0') != std::string::npos) return {};
  // parts keeps views into unified, so unified must not change until out is built.
  const std::string_view s(unified);
  while (start <= s.size()) {
    std::size_t end = s.find('/', start);
    if (end == std::string_view::npos) end = s.size();
    const std::string_view part = s.substr(start, end - start);
    if (part == "..") {
      if (parts.empty()) return {};
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '/';
    out += parts[i];
  }
  return out;
}

std::string TDocxPackage::FolderOf(const std::string& Path) {
  const std::size_t slash = Path.rfind('/');
  return slash == std::string::npos ? std::string() : Path.substr(0, slash + 1);
}

// EntryPath receives the name as the archive lists it, so a later exact look-up finds it. An exact
// match wins over one that differs in case; among the latter the first listed is taken.
bool TDocxPackage::findEntry(const std::string& Path, std::string& EntryPath) const {
  if (Path.empty() || !IsSafeZipEntryName(Path)) return false;
  const std::string full = packageRoot + Path;
  std::int32_t index;
  if (zip_->Find(full, index)) {
    EntryPath = full;
    return true;
  }
  // Part names compare without regard to case.
  for (std::int32_t i = 0; i < zip_->Count; ++i)
    if (strcasecmp(zip_->Get(i).c_str(), full.c_str()) == 0) {
      EntryPath = zip_->Get(i);
      return true;
    }
  return false;
}

bool TDocxPackage::ReadBytes(const std::string& Path, std::string& Data) {
  std::string entry;
  if (!findEntry(Path, entry)) return false;
  return ReadZipEntry(*zip_, entry, Data);
}

std::int64_t TDocxPackage::UnpackedBytes() const { return zip_->ExtractedTotal; }

// Without StreamedElement the whole text is unpacked and parsed; with it a TXmlChildReader does
// the reading and is kept for StreamOf. A tree other than NullXml is entered in trees_, which
// makes the destructor free it.
TXML* TDocxPackage::parse(const std::string& Path, bool TrimText, const std::string* StreamedElement) {
  std::string data;
  std::string entry;
  std::int32_t index = -1;
  if (StreamedElement) {
    // Unpacked straight into the reader's buffer.
    if (!findEntry(Path, entry) || !zip_->Find(entry, index)) return NullXml;
  } else if (!ReadBytes(Path, data)) {
    return NullXml;
  }
  // XmlTrimText outlives this call, so the former setting is put back on both ways out, the
  // exception included.
  const bool trimBefore = XmlTrimText;
  XmlTrimText = TrimText;
  TXML* tree;
  try {
    if (StreamedElement) {
      const std::size_t size = zip_->Entry(index)->UnpackedSize;
      // The callback holds entry and size by reference, so it is valid only while this call runs.
      auto stream = std::make_unique<TXmlChildReader>(
          size, [&](unsigned char* Buffer) { ReadZipEntry(*zip_, entry, Buffer, size); }, *StreamedElement);
      tree = stream->Root();
      // Without the wanted element there is nothing to stream and the reader goes away at once;
      // its tree stays in use.
      if (stream->Element() != NullXml) streams_.push_back(std::move(stream));
    } else {
      tree = ParseXmlText(data);
    }
  } catch (...) {
    XmlTrimText = trimBefore;
    throw;
  }
  XmlTrimText = trimBefore;
  if (tree == NullXml) return NullXml;
  trees_.Add(tree);
  return tree;
}

bool TDocxPackage::OpenContentTypes() {
  contentTypes_ = parse("[Content_Types].xml", false);
  return contentTypes_ != NullXml && contentTypes_->Count > 0;
}

// Takes the first Override entry whose content type equals prefix plus suffix exactly; other
// entries are passed over. A stored "/word/document.xml" comes back as "word/document.xml".
std::string TDocxPackage::PartNameOfType(std::string_view Prefix, std::string_view Suffix) const {
  if (!contentTypes_ || contentTypes_ == NullXml) return {};
  std::string type(Prefix.empty() ? defaultPrefix : Prefix);
  type += Suffix;
  std::u16string wide;
  Utf8ToWide(type, wide);
  for (std::int32_t i = 0; i < contentTypes_->Count; ++i) {
    const TXML* e = contentTypes_->Child(i);
    if (e->Name != "Override") continue;
    std::u16string value;
    if (!e->GetAttr("ContentType", value) || value != wide) continue;
    std::u16string name;
    e->GetAttr("PartName", name);
    return NormalizePartName(narrow(name));
  }
  return {};
}

TXML* TDocxPackage::OpenPart(const std::string& Path, bool TrimText) { return openPart(Path, TrimText, nullptr); }

TXML* TDocxPackage::OpenStreamedPart(const std::string& Path, bool TrimText, const std::string& StreamedElement) {
  return openPart(Path, TrimText, &StreamedElement);
}

// Compares addresses, so Element must be the very node the reader streams; nullptr, not NullXml,
// says there is no stream.
TXmlChildReader* TDocxPackage::StreamOf(const TXML* Element) const {
  for (const auto& stream : streams_)
    if (stream->Element() == Element) return stream.get();
  return nullptr;
}

TXML* TDocxPackage::openPart(const std::string& Path, bool TrimText, const std::string* StreamedElement) {
  if (Path.empty()) return NullXml;
  auto known = parts_.find(Path);
  // The first opening decides: a later call with another TrimText or StreamedElement gets the same
  // tree.
  if (known != parts_.end()) return known->second;
  TXML* tree = parse(Path, TrimText, StreamedElement);
  if (tree != NullXml) {
    const std::size_t slash = Path.rfind('/');
    // "word/document.xml" has its relationships in "word/_rels/document.xml.rels".
    const std::string rels = FolderOf(Path) + "_rels/" + Path.substr(slash == std::string::npos ? 0 : slash + 1) + ".rels";
    tree->SetRels(parse(rels, false));
    if (tree->Rels() != NullXml) trees_.RemoveItem(tree->Rels());  // owned through the part
    tree->SetFileName(Path);
    // A part that binds the word-processing names to a prefix of its own is
    // read as if it used "w:", which the reader looks for. (Its body is not
    // "w:body", so it was parsed whole and is renamed whole.)
    std::vector<std::string> prefixes;
    if (ForeignWordPrefixes(tree, prefixes)) RenameWordNames(tree, prefixes);
  }
  // NullXml is stored too, so a part that could not be found is not tried again.
  parts_[Path] = tree;
  return tree;
}

// Looks at the root's attributes only. A plain "xmlns" adds an empty prefix and "xmlns:x" adds
// "x:"; "xmlns:w" is skipped, since its names need no change.
bool TDocxPackage::ForeignWordPrefixes(const TXML* Root, std::vector<std::string>& Prefixes) {
  static const std::u16string uri = u"http://schemas.openxmlformats.org/wordprocessingml/2006/main";
  Prefixes.clear();
  for (const TXmlAttr& a : Root->Attrs()) {
    const std::string& name = a.Name;
    if (a.Value != uri) continue;
    if (name == "xmlns")
      Prefixes.emplace_back();
    else if (name.size() > 6 && name.compare(0, 6, "xmlns:") == 0 && name != "xmlns:w")
      Prefixes.push_back(name.substr(6) + ":");
  }
  return !Prefixes.empty();
}

void TDocxPackage::RenameWordNames(TXML* Element, const std::vector<std::string>& Prefixes) {
  // Attributes without a prefix belong to no namespace: only prefixed ones are renamed.
  auto rename = [&](std::string& name, bool attribute) {
    for (const std::string& prefix : Prefixes) {
      if (prefix.empty()) {
        // The empty prefix fits only names without a colon, so "v:shape" is left to the other
        // prefixes.
        if (attribute || name.find(':') != std::string::npos) continue;
        name.insert(0, "w:");
        return true;
      }
      if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) {
        name.replace(0, prefix.size(), "w:");
        return true;
      }
    }
    return false;
  };
  std::string name = Element->Name;
  if (rename(name, false)) Element->Name = name;
  for (TXmlAttr& a : Element->EditAttrs()) {
    name = a.Name;
    if (rename(name, true)) a.Name = name;
  }
  for (std::int32_t i = 0; i < Element->Count; ++i) RenameWordNames(Element->Child(i), Prefixes);
}

TXML* TDocxPackage::FindPart(std::string_view Prefix, std::string_view Suffix, bool TrimText) {
  return OpenPart(PartNameOfType(Prefix, Suffix), TrimText);
}

// An Id match is enough for true, and a relationship without TargetMode counts as internal. On
// false, Target is empty and External is false.
bool TDocxPackage::RelationshipTarget(const TXML* Part, std::u16string_view Id, std::u16string& Target,
                                      bool& External) const {
  Target.clear();
  External = false;
  if (!Part || Part == NullXml || !Part->Rels() || Part->Rels() == NullXml || Id.empty()) return false;
  const TXML* rels = Part->Rels();
  for (std::int32_t i = 0; i < rels->Count; ++i) {
    const TXML* r = rels->Child(i);
    if (r->Name != "Relationship") continue;
    std::u16string id;
    if (!r->GetAttr("Id", id) || id != Id) continue;
    r->GetAttr("Target", Target);
    std::u16string mode;
    External = r->GetAttr("TargetMode", mode) && mode == u"External";
    return true;
  }
  return false;
}

// With the part "word/document.xml", "media/image1.png" gives "word/media/image1.png" and
// "../docProps/app.xml" gives "docProps/app.xml"; a leading slash starts at the package root. The
// folder comes from the FileName that openPart sets.
std::string TDocxPackage::ResolveTarget(const TXML* Part, std::u16string_view Target) const {
  const std::string target = narrow(Target);
  if (!target.empty() && (target[0] == '/' || target[0] == '\\')) return NormalizePartName(target);
  // Anything with a scheme or a drive is not a package path.
  if (target.find(':') != std::string::npos) return {};
  const std::string folder = Part && Part != NullXml ? FolderOf(Part->FileName()) : std::string();
  return NormalizePartName(folder + target);
}

TXML* TDocxPackage::OpenRelatedPart(const TXML* Part, std::u16string_view Id, bool TrimText) {
  std::u16string target;
  bool external = false;
  // External targets are not opened; a caller who wants the link itself asks RelationshipTarget.
  if (!RelationshipTarget(Part, Id, target, external) || external) return NullXml;
  return OpenPart(ResolveTarget(Part, target), TrimText);
}
