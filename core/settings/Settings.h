#pragma once
// The settings store: one small abstract store of sections of named values,
// with a registry back end (the current user's hive) and the program's own ini
// file. Every integer read passes a minimum, a maximum and a default: an absent
// value gives the default and a stored value outside the bounds is clamped.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/Object.h"
#include "core/containers/StringList.h"
#include "platform/registry/Registry.h"

class TSettingsStorage : public TObject {
 public:
  // Put in front of every section name ("\Software\Quillora Word Processor\").
  std::string Prefix;

  // The base class stores nothing: reads give their defaults.
  virtual bool SectionExists(const std::string& Name);
  virtual void OpenSection(const std::string& Name);
  virtual bool ReadBool(const std::string& Name, bool Default);
  virtual std::int32_t ReadInteger(const std::string& Name, std::int32_t Min, std::int32_t Max, std::int32_t Default);
  virtual std::string ReadString(const std::string& Name, const std::string& Default);
  virtual void WriteBool(const std::string& Name, bool Value);
  virtual void WriteInteger(const std::string& Name, std::int32_t Value);
  virtual void WriteString(const std::string& Name, const std::string& Value);

  // Writes what is pending to the disk. True when everything reached it (or
  // nothing was pending); a store that writes a file throws EFileError.
  virtual bool Flush();

  // Wide strings are stored as UTF-8.
  std::u16string ReadWideString(const std::string& Name, const std::u16string& Default);
  void WriteWideString(const std::string& Name, const std::u16string& W);
  // Long strings are a section of their own, named after the value, with "Count"
  // and the pieces "0", "1", ... of about 512 characters. The long string's
  // section stays open afterwards.
  std::string ReadLongString(const std::string& Name, const std::string& Default);
  void WriteLongString(const std::string& Name, const std::string& S);
  // Binary values as hex text (two lower-case digits per byte) in a long
  // string. Reading gives length div 2 bytes; decoding stops at the first
  // character that is not a hex digit, the bytes after it are 0 and
  // DecodedLen (when given) tells how many were decoded.
  std::vector<std::uint8_t> ReadBinary(const std::string& Name, std::int32_t* DecodedLen = nullptr);
  void WriteBinary(const std::string& Name, const void* Data, std::int32_t Len);

  // A stored "Count" above this many pieces (256 MB of text) is not believed: the
  // long string reads as absent.
  static constexpr std::int32_t MaxLongStringPieces = 1 << 19;
  static constexpr std::int32_t LongStringPieceLen = 512;
};

// A registry accessor on one root key (HKEY_CURRENT_USER unless set).
class TRegistry {
 public:
  HKEY RootKey = HKEY_CURRENT_USER;
  HKEY CurrentKey = nullptr;

  TRegistry() = default;
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;
  ~TRegistry();

  // A leading "\" is relative to the root key, anything else to the current key.
  bool OpenKey(const std::string& Key, bool CanCreate);
  bool KeyExists(const std::string& Key);
  void CloseKey();
  bool ValueExists(const std::string& Name);
  // The raw data of a value (strings as 8-bit text with their 0); false when absent.
  bool ReadData(const std::string& Name, std::string& Data, DWORD* Type = nullptr);
  bool WriteDword(const std::string& Name, DWORD Value);
  bool WriteString(const std::string& Name, const std::string& Value);
  bool DeleteValue(const std::string& Name);
  bool Flush();
};

class TRegistryEx : public TSettingsStorage {
 public:
  std::unique_ptr<TRegistry> Registry;

  TRegistryEx();
  ~TRegistryEx() override;

  bool SectionExists(const std::string& Name) override;
  void OpenSection(const std::string& Name) override;
  bool ReadBool(const std::string& Name, bool Default) override;
  std::int32_t ReadInteger(const std::string& Name, std::int32_t Min, std::int32_t Max, std::int32_t Default) override;
  std::string ReadString(const std::string& Name, const std::string& Default) override;
  void WriteBool(const std::string& Name, bool Value) override;
  void WriteInteger(const std::string& Name, std::int32_t Value) override;
  void WriteString(const std::string& Name, const std::string& Value) override;
  bool Flush() override;

  // Deletes a value of the current section (used by the recent-file lists).
  void DeleteValue(const std::string& Name);
};

class TIniFileGroup : public TObject {
 public:
  TStringList Names;   // sorted; each name's object is the index of its text in Values
  TStringList Values;  // in file order

  TIniFileGroup();
};

// The program's ini file ("Quillora.ini" unless a switch names another).
inline constexpr const char* DefaultIniFileName = "Quillora.ini";
// Mode 0 reads the whole file at creation; mode 1 collects the lines in the
// order of the calls and writes them when flushed. Lines end in CR LF.
//
// A value holding a CR, LF or NUL (or starting with the escape mark, the byte
// 0x01) is written as the mark followed by the value with those bytes and "%"
// as %XX; reading undoes it, so every value survives a round trip on one line.
// A name that would break its line (one starting with "[", which reads as a
// section, or holding "=", CR, LF or NUL) is escaped the same way.
class TIniFile : public TSettingsStorage {
 public:
  std::string FileName;
  TStringList Sections;
  std::int32_t Mode = 0;
  TIniFileGroup* Current = nullptr;

  // Read mode: a missing or unreadable file (or one above 64 MB) gives an empty store.
  TIniFile(const std::string& FileName, std::int32_t Mode);
  // A write-mode store that was changed since its last Flush writes the file
  // here; a failure is then lost, so callers Flush first.
  ~TIniFile() override;

  bool SectionExists(const std::string& Name) override;
  void OpenSection(const std::string& Name) override;
  bool ReadBool(const std::string& Name, bool Default) override;
  std::int32_t ReadInteger(const std::string& Name, std::int32_t Min, std::int32_t Max, std::int32_t Default) override;
  std::string ReadString(const std::string& Name, const std::string& Default) override;
  void WriteBool(const std::string& Name, bool Value) override;
  void WriteInteger(const std::string& Name, std::int32_t Value) override;
  void WriteString(const std::string& Name, const std::string& Value) override;
  // Write mode: replaces the file atomically (the old file stays on failure)
  // and throws EFileError with the reason when the file cannot be written.
  bool Flush() override;

  // The file's text as it will be written (write mode).
  std::string GetText() const;

  static constexpr char EscapeMark = '\x01';
  // What a file may hold at most; the rest of a larger one is not read.
  static constexpr size_t MaxSections = 65536;
  static constexpr size_t MaxValues = 1000000;
  static std::string EscapeValue(const std::string& Value);
  static std::string EscapeName(const std::string& Name);
  static std::string UnescapeValue(const std::string& Text);

 private:
  void Load();
  std::vector<std::unique_ptr<TIniFileGroup>> groups_;
  bool dirty_ = false;
};

// A most-recently-used list of files or folders kept in the settings.
class TFileList : public TObject {
 public:
  std::uint8_t IsFolderList = 0;
  TStringList Items;  // newest first
  std::uint8_t Locked = 0;

  explicit TFileList(bool IsFolderList);

  // From the current section: "Count" (0-30) and the entries "A", "B", ...
  void Load(TSettingsStorage& Storage);
  void Save(TSettingsStorage& Storage);
  // Puts Name at the top; an equal entry (ignoring case) moves up, otherwise the
  // list is first cut to DocsToKeep - 1 entries (the "DocsToKeep" option).
  void AddFile(const std::string& Name, std::int32_t DocsToKeep);
  void Truncate(std::int32_t MaxCount);
  void RemoveMissing();

  static constexpr std::int32_t MaxEntries = 30;
};

// Whole-number conversion as the settings readers take it: optional leading
// blanks, a sign, decimal digits or "$" / "0x" and hex digits; false for
// anything else or a value outside the 32-bit range.
bool TryStrToInt(const std::string& S, std::int32_t& Value);
