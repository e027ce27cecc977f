#pragma once
// The load driver: the one entry through which a document's content comes
// into a TDoc, from a file or from a block of memory, with the format checked
// or detected by content, and the services its readers read through.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/List.h"
#include "document/model/Formats.h"
#include "files/DocFormats.h"

class TDoc;
class TPar;
class TStyleList;

struct TDocOpeningOptions {
  std::uint8_t FromMemory = 0;
  TDocFormat Format = dfDetect;
  std::string FileName;
  const void* Data = nullptr;  // never written to
  std::int32_t Size = 0;
  std::int32_t ParCount = 0;  // out
};

// The read buffer: 64 KiB plus a tail whose last four bytes stay zero.
constexpr std::int32_t ReadBufferData = 65536;
constexpr std::int32_t ReadBufferSize = ReadBufferData + 35;
// A refill reads the rest of the file when at most this much remains.
constexpr std::int64_t ReadWholeRestLimit = 65568;
// Readers refill when fewer bytes than this remain after Pos.
constexpr std::int32_t ReadAheadMin = 32;

struct TLoadContext {
  TDoc* Doc = nullptr;
  TDocOpeningOptions* Options = nullptr;
  std::int64_t FileSize = 0;
  // The bytes being read: the driver's own block for files, the caller's
  // bytes (read only) for memory loads.
  const std::uint8_t* Buffer = nullptr;
  std::int64_t BufferStart = 0;
  std::int32_t Limit = 0;
  std::int32_t Pos = 0;
  bool AllRead = false;
  bool Detecting = false;
  std::string OpenedName;
  std::string CopyName;
  bool CopyMade = false;
  int FileHandle = -1;
  // The whole file, when format detection needed it (zip and compound files).
  std::string WholeFile;
  TPar* CurrentPar = nullptr;
  TList OpenFields;
  TList ObjectList;  // items owned for the load
  TList StoryLists[3];
  TStyleList* FileStyles = nullptr;
  TDoc* Template = nullptr;
  bool TemplateOwnedElsewhere = false;
  std::int32_t CaretPar = 0;
  std::int32_t CaretOffset = 0;
  std::int32_t FormatOverride = FormatUnset;
  bool StyleFormatsAreDeltas = true;
  bool ListsFromTable = false;
  TParFormat DefaultParFormat{};
  TCharFormat DefaultCharFormat{};
  bool Result = false;
  bool ShowProgress = false;

  std::vector<std::uint8_t> OwnBuffer;
  // An encrypted document's header and deciphered RTF, which the reader reads
  // in place of the file.
  std::string Deciphered;
  ~TLoadContext();
};

// Frees paragraphs a reader made but leaves out of the document, with the
// fields that begin in them (their marks elsewhere and a note's reference go
// too): the field list never keeps a field whose text is gone.
void ReleaseLoadedPars(TLoadContext& Context, const std::vector<TPar*>& Pars);

// Frees the note, header and footer paragraphs a failed read collected: a
// failed read never hands them to the document.
void ReleaseStoryLists(TLoadContext& Context);

// Reads a document into Doc (normally a fresh one). False when nothing was
// read; Options.Format is then -1 when the load was refused.
bool LoadDocument(TDoc& Doc, TDocOpeningOptions& Options);

// Steps 9.3 to 9.10 of a successful load: the trailing paragraph, the final
// mark, the stories, the post-load steps, the caret and the view.
void FinishLoadedContent(TLoadContext& Context);

// Closes the file that a document holds (TDoc.CloseFileHandle) and clears
// the field. The document's destructor must call it as well.
void CloseDocumentFile(TDoc& Doc);

// Services for the readers.
// Refills the buffer; false when the user cancelled a read error (the load ends).
bool FillReadBuffer(TLoadContext& Context);
void UpdateReaderProgress(TLoadContext& Context);
// Length of the leading run of bytes that need no treatment (at most Count).
std::int32_t CountPlainBytes(const std::uint8_t* Data, std::int32_t Count);
// Gives back the spare room of a paragraph's content once a reader has
// finished the paragraph (a large document then holds its content at its
// size, not rounded up to the buffers' growth steps), gives up its character
// text until it is first read, and shares its format with the paragraphs of
// an equal one.
void FitLoadedPar(TPar* Par);

// Thrown inside a reader when the user cancelled a read error: the load ends quietly.
struct ELoadAborted {};

// The reader of a format. Plain text is built in; the other formats plug in
// their readers as they come. A format without a reader fails with a message.
using TDocReader = bool (*)(TLoadContext& Context);
void SetDocReader(TDocFormat Format, TDocReader Reader);
TDocReader GetDocReader(TDocFormat Format);
