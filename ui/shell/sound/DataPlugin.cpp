// Data plugins (see DataPlugin.h).
#include "ui/shell/sound/DataPlugin.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/Exceptions.h"
#include "core/ui/Folders.h"
#include "core/ui/MessageBox.h"
#include "platform/files/Files.h"

namespace {

// Only a regular file counts. An empty path, a failed stat or a directory all give false.
bool isFile(const std::string& Path) {
  struct stat st{};
  return !Path.empty() && stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Each byte is widened to unsigned 32 bits before its shift, so a high top byte never shifts into
// the sign bit of an int. The bytes FE FF FF FF give -2, which the size check in TDPElementList
// then rejects.
std::int32_t readInt32(const unsigned char* B) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(B[0]) | (static_cast<std::uint32_t>(B[1]) << 8) |
                                   (static_cast<std::uint32_t>(B[2]) << 16) |
                                   (static_cast<std::uint32_t>(B[3]) << 24));
}

}  // namespace

// ---- TDPElement ------------------------------------------------------------------

std::int64_t TDPElement::ReadData(void* Buffer) const { return ReadDataAt(0, Buffer, DataSize()); }

// The count is cut to what is left of the element, so a read never runs into the next one. With 10
// data bytes, Offset 8 and Count 5 read 2 bytes. An offset at or past the end reads nothing.
std::int64_t TDPElement::ReadDataAt(std::int64_t Offset, void* Buffer, std::int64_t Count) const {
  if (!Plugin || Offset < 0 || Count <= 0 || Offset >= DataSize()) return 0;
  Count = std::min(Count, DataSize() - Offset);
  return Plugin->ReadAt(DataStart + Offset, Buffer, Count);
}

void TDPElement::ReadText(std::string& Text) const {
  // The text is all or nothing: a short read clears it instead of leaving trailing zero bytes.
  Text.assign(static_cast<std::size_t>(DataSize()), '\0');
  if (Text.empty()) return;
  if (ReadData(Text.data()) != DataSize()) Text.clear();
}

// ---- TDPElementList --------------------------------------------------------------

TDPElementList::TDPElementList(std::int64_t First, std::int64_t Last, TDataPlugin& APlugin) : Plugin(&APlugin) {
  // Walks the chain header by header. An element at 4 named "EVENT" with the data "COPY" has Size
  // 2 + 5 + 4 = 11, so DataStart is 4 + 6 + 5 = 15, DataEnd is 4 + 4 + 11 = 19, and the next
  // element starts at 19. An empty range gives an empty list.
  std::int64_t p = First;
  while (p < Last) {
    unsigned char header[6];
    if (p + 6 > Last || Plugin->ReadAt(p, header, 6) != 6) throw EAbort();
    const std::int64_t size = readInt32(header);
    const std::uint8_t kind = header[4];
    const std::uint8_t nameLength = header[5];
    // An element holds at least its kind, its name length and its name.
    if (size < 2 + static_cast<std::int64_t>(nameLength) || p + 4 + size > Last) throw EAbort();
    auto element = std::make_unique<TDPElement>();
    element->Kind = kind;
    element->Plugin = Plugin;
    element->Name.assign(nameLength, '\0');
    if (nameLength && Plugin->ReadAt(p + 6, element->Name.data(), nameLength) != nameLength) throw EAbort();
    element->DataStart = p + 6 + nameLength;
    element->DataEnd = p + 4 + size;
    Items.push_back(std::move(element));
    // Size is at least 2 here, so each pass moves on by 6 bytes or more and the loop ends.
    p += 4 + size;
  }
}

// Parent must have its Plugin set, since it is dereferenced here. A parent without data gives an
// empty list.
TDPElementList::TDPElementList(const TDPElement& Parent)
    : TDPElementList(Parent.DataStart, Parent.DataEnd, *Parent.Plugin) {}

// The list owns the element returned, so the pointer is good only while the list lives.
const TDPElement* TDPElementList::Find(const std::string& Name) const {
  for (const auto& e : Items)
    if (e->Name == Name) return e.get();
  return nullptr;
}

std::string TDPElementList::ReadText(const std::string& Name, const std::string& Default) const {
  // Default stands in only for a missing element; one that is present but unreadable or empty
  // gives an empty string.
  const TDPElement* e = Find(Name);
  if (!e) return Default;
  std::string text;
  e->ReadText(text);
  return text;
}

// ---- TDataPlugin -----------------------------------------------------------------

TDataPlugin::~TDataPlugin() {
  Elements.reset();
  if (Fd >= 0) CloseSharedFile(Fd);
}

// Loops because pread may return fewer bytes than asked for, and repeats a call that a signal
// interrupted. pread leaves the file position alone, so no read depends on the one before it.
std::int64_t TDataPlugin::ReadAt(std::int64_t Offset, void* Buffer, std::int64_t Count) const {
  if (Fd < 0 || Offset < 0 || Count <= 0) return 0;
  auto* out = static_cast<unsigned char*>(Buffer);
  std::int64_t done = 0;
  while (done < Count) {
    const ssize_t n = pread(Fd, out + done, static_cast<std::size_t>(Count - done), static_cast<off_t>(Offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

bool TDataPlugin::Open(const std::string& AFileName, std::uint32_t Signature) {
  FileName = AFileName;
  for (;;) {
    DWORD error = 0;
    Fd = OpenSharedFile(FileName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, &error);
    if (Fd >= 0) break;
    if (ShowMessageBox(FormatMessage("Cannot open file \"%s\".", FileName), mkError,
                       MsgButton(mbRetry) | MsgButton(mbCancel)) != mrRetry)
      return false;
  }
  struct stat st{};
  // A failed fstat gives -1, which fails the size test below like a file too short for a
  // signature.
  FileSize = fstat(Fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
  unsigned char signature[4];
  bool valid = FileSize >= 4 && ReadAt(0, signature, 4) == 4 &&
               static_cast<std::uint32_t>(readInt32(signature)) == Signature;
  if (valid) {
    try {
      // The top-level chain starts at 4, just past the signature. A file of exactly 4 bytes is
      // therefore valid and has no elements.
      Elements = std::make_unique<TDPElementList>(4, FileSize, *this);
    } catch (const EAbort&) {
      valid = false;
    }
  }
  if (!valid) ShowError(FormatMessage("File \"%s\" is not a valid data plugin", FileName));
  return valid;
}

std::string ResolveDataPluginFileName(const std::string& Name) {
  if (isFile(Name)) return Name;
  // Backslash, colon and slash all end the folder part, so "C:\Sounds\Basic.qsn" gives "Basic.qsn"
  // on any platform.
  const std::size_t cut = Name.find_last_of("\\:/");
  const std::string part = cut == std::string::npos ? Name : Name.substr(cut + 1);
  if (part.empty() || part == "." || part == "..") return Name;
  std::string folder;
  GetProgramFolder(4, folder);
  // The name is appended as it is, so this relies on the folder ending in a separator.
  if (!folder.empty() && isFile(folder + part)) return folder + part;
  return Name;
}
