#pragma once
// The package of a DOCX document as the reader sees it: the zip archive, its
// content types, and the parts found by content type or by relationship, each
// unpacked in memory and parsed once, with its relationships attached.
//
// Part names and relationship targets stay inside the package: "." and ".."
// are applied within it, and a name that climbs above its root is a missing
// part. Nothing is written to disk.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/containers/List.h"

class TUnpackedZip;
class TXML;
class TXmlChildReader;

class TDocxPackage {
 public:
  // Reads the archive from the descriptor (from its start) or from memory.
  explicit TDocxPackage(int FileHandle);
  explicit TDocxPackage(std::string_view Image);
  ~TDocxPackage();
  TDocxPackage(const TDocxPackage&) = delete;
  TDocxPackage& operator=(const TDocxPackage&) = delete;

  // The content-types tree; false when it is missing or has no children.
  bool OpenContentTypes();
  // The part name of the first "Override" of that content type (empty prefix:
  // the default prefix), normalised; empty when there is none.
  std::string PartNameOfType(std::string_view Prefix, std::string_view Suffix) const;
  // The part of that content type with its relationships; NullXml when absent.
  TXML* FindPart(std::string_view Prefix, std::string_view Suffix, bool TrimText);
  // The part of a package path ("word/document.xml"), with its relationships; NullXml when absent.
  TXML* OpenPart(const std::string& Path, bool TrimText);
  // As OpenPart, with the first element named StreamedElement left to be read a
  // child at a time through StreamOf (so that a large body is never held whole).
  TXML* OpenStreamedPart(const std::string& Path, bool TrimText, const std::string& StreamedElement);
  // The reader of the children of an element that OpenStreamedPart left
  // childless; nullptr for any other element.
  TXmlChildReader* StreamOf(const TXML* Element) const;

  // The prefixes other than "w:" ("x:", or empty for the default namespace)
  // that the root binds the word-processing namespace to; false when none.
  static bool ForeignWordPrefixes(const TXML* Root, std::vector<std::string>& Prefixes);
  // Element and attribute names with one of those prefixes get "w:" instead,
  // in the element and all its descendants.
  static void RenameWordNames(TXML* Element, const std::vector<std::string>& Prefixes);
  // The target of a relationship of Part (the attribute "Target" of the
  // "Relationship" whose "Id" is Id); empty and false when there is none.
  // External tells whether its "TargetMode" is "External".
  bool RelationshipTarget(const TXML* Part, std::u16string_view Id, std::u16string& Target, bool& External) const;
  // The package path of an internal target of Part; empty when it leaves the package.
  std::string ResolveTarget(const TXML* Part, std::u16string_view Target) const;
  // The part a relationship of Part names, with its relationships; NullXml when absent or external.
  TXML* OpenRelatedPart(const TXML* Part, std::u16string_view Id, bool TrimText);
  // The bytes of a package path; false when the entry does not exist.
  bool ReadBytes(const std::string& Path, std::string& Data);
  // Bytes of all parts unpacked so far.
  std::int64_t UnpackedBytes() const;

  // "a/./b/../c" → "a/c"; a leading "/" is the package root; empty when the
  // name climbs above the root or holds a NUL.
  static std::string NormalizePartName(std::string_view Name);
  // The folder of a part path with its trailing "/" ("" for the root).
  static std::string FolderOf(const std::string& Path);

 private:
  bool findEntry(const std::string& Path, std::string& EntryPath) const;
  TXML* parse(const std::string& Path, bool TrimText, const std::string* StreamedElement = nullptr);
  TXML* openPart(const std::string& Path, bool TrimText, const std::string* StreamedElement);

  std::unique_ptr<TUnpackedZip> zip_;
  TXML* contentTypes_ = nullptr;
  // Parsed parts by path (trees owned here, freed with the package).
  std::map<std::string, TXML*> parts_;
  TList trees_;
  // Children still to be read of the streamed elements.
  std::vector<std::unique_ptr<TXmlChildReader>> streams_;
};
