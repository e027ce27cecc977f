// Paste and document insertion (see Paste.h).
#include "operations/TableRows.h"
#include "operations/Paste.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include "core/Exceptions.h"
#include "core/shell/URL.h"
#include "core/utils/Utils.h"
#include "core/text/FontManager.h"
#include "core/text/Units.h"
#include "core/settings/Options.h"
#include "core/utils/Locale.h"
#include "document/history/Dispatcher.h"
#include "document/history/FormatSteps.h"
#include "document/history/InsDel.h"
#include "document/history/Operation.h"
#include "document/history/StructSteps.h"
#include "document/layout/Layout.h"
#include "document/model/AutoList.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "document/model/TableRow.h"
#include "document/model/TableStructure.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "operations/EditingServices.h"
#include "operations/FieldResults.h"
#include "operations/Formatting.h"
#include "operations/Hyperlinks.h"
#include "operations/Insertion.h"
#include "operations/ListOperations.h"
#include "operations/PageSettings.h"
#include "operations/SectionOperations.h"
#include "operations/Pictures.h"
#include "operations/TablePaste.h"
#include "operations/Typing.h"
#include "platform/nls/CodePages.h"
#include "platform/window/Clipboard.h"

namespace {

constexpr const char* NoteEndMessage =
    "This operation is not possible when the selection includes the last paragraph mark of a footnote/endnote.";

void showPasteInformation(const std::string& text) {
  if (DocServices().ShowInformation) DocServices().ShowInformation(text);
}

constexpr std::uint32_t editSmartCutAndPasteFlag = 0x20;
constexpr std::int32_t SymbolCharset = 2;

std::uint16_t dispatcherFlags() {
  return EditingServices().DispatcherFlags ? EditingServices().DispatcherFlags() : 0;
}

// A clip of the clip library is going in.
bool insertingClip() { return (dispatcherFlags() & dsInsertingClip) != 0; }

// The paste point: the first selected range's start, or the caret.
TTextPos pastePoint(const TDoc& doc) {
  TTextPos at = doc.Selection->IsEmpty() ? doc.Caret : doc.Selection->GetItem(0)->StartPos;
  at.Line = 0;
  return at;
}

// The source document and what its load gave.
struct TSource {
  std::unique_ptr<TDoc> Doc;
  std::int32_t ParCount = 0;
  bool PlainText = false;
  bool Failed = true;
  bool HasTables = false;
  bool IsWholeTable = false;
  bool ColumnBlock = false;  // the clipboard says the copy was a column block
  TFieldTypeSet ClipFieldCodes;  // computed fields of an inserted clip, updated after the paste
};

void newSource(TDoc& target, TSource& source, bool allowTables) {
  source = TSource{};
  source.Doc = std::make_unique<TDoc>(true);
  TDoc& s = *source.Doc;
  s.SetFlag(mfTablesExcluded, !allowTables);
  // No table selection kind unless the copy says which.
  s.TableSelectionKind = NoTableSelectionKind;
  const std::int32_t story = target.GetStoryOfPar(pastePoint(target).Par);
  const bool inTable = IsParInTable(target, pastePoint(target).Par);
  s.SetFlag(mfNoSectionStructure, story != StoryMain);
  s.SetFlag(mfPasteIntoHeaderFooter, story == StoryHeadersFooters);
  s.SetFlag(mfNoSectionsInTable, inTable);
}

bool loadMemory(TSource& source, const void* data, std::int32_t size, TDocFormat format, bool unicode) {
  if (size <= 0) return false;
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Format = format;
  o.Data = data;
  o.Size = size;
  source.Doc->UnicodeTextInput = unicode ? 1 : 0;
  if (!LoadDocument(*source.Doc, o)) return false;
  source.ParCount = o.ParCount;
  source.PlainText = format == dfText;
  return true;
}

// The clipboard's content through the platform clipboard: RTF when it holds
// some and plain text is not asked for, else UTF-16 text, else 8-bit text.
bool loadClipboard(TSource& source, TPasteData& data, bool plain) {
  if (!OpenClipboard(nullptr)) return false;
  struct TCloser {
    ~TCloser() { CloseClipboard(); }
  } closer;
  const UINT rtf = RegisterClipboardFormatA("Rich Text Format");
  auto read = [&](UINT format, TDocFormat as, bool unicode) {
    HANDLE h = GetClipboardData(format);
    if (!h) return false;
    const void* p = GlobalLock(h);
    const auto size = static_cast<std::int32_t>(GlobalSize(h));
    bool ok = false;
    if (p && size > 0) {
      // Text ends at its terminating zero.
      std::int32_t n = size;
      if (unicode) {
        const auto* w = static_cast<const std::uint8_t*>(p);
        for (std::int32_t i = 0; i + 1 < size; i += 2)
          if (w[i] == 0 && w[i + 1] == 0) {
            n = i;
            break;
          }
      } else if (as == dfText) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        for (std::int32_t i = 0; i < size; ++i)
          if (b[i] == 0) {
            n = i;
            break;
          }
      }
      ok = loadMemory(source, p, n, as, unicode);
    }
    if (p) GlobalUnlock(h);
    return ok;
  };
  source.ColumnBlock = IsClipboardFormatAvailable(RegisterClipboardFormatA("Column Block")) != 0;
  const bool wantsText = plain || data.Format == CF_TEXT || data.Format == CF_UNICODETEXT;
  if (!wantsText && (data.Format == 0 || data.Format == static_cast<std::int32_t>(rtf)) &&
      IsClipboardFormatAvailable(rtf))
    return read(rtf, dfRtf, false);
  if (data.Format != CF_TEXT && IsClipboardFormatAvailable(CF_UNICODETEXT)) return read(CF_UNICODETEXT, dfText, true);
  if (IsClipboardFormatAvailable(CF_TEXT)) return read(CF_TEXT, dfText, false);
  return false;
}

// A paragraph without characters: empty, or only its mark. A lone picture
// with no mark after it (the end of a copied range) is content.
bool holdsNothing(const TPar& Par) {
  const std::int32_t n = Par.GetLength();
  return n == 0 || (n == 1 && static_cast<std::uint8_t>(Par.CharText().View()[0]) == scParagraphMark);
}

// What the clipboard manager gave for a paste of the clipboard or of a
// history item.
struct TClipRead {
  std::string Bytes;
  std::int32_t Format = 0;
  bool PartialWords = false;
  bool ColumnBlock = false;
};

bool readThroughManager(const TPasteData& data, bool plain, TClipRead& out) {
  const TPasteClipboard& h = PasteClipboard();
  if (!h.Open(data.Kind)) return false;
  struct TCloser {
    ~TCloser() {
      if (PasteClipboard().Close) PasteClipboard().Close();
    }
  } closer;
  std::int32_t format = h.ChooseFormat(data.Format, plain);
  if (format == 0 || !h.Read(format, out.Bytes)) return false;
  out.Format = format;
  out.PartialWords = h.PartialWords && h.PartialWords();
  out.ColumnBlock = data.Kind == pkClipboard && h.ColumnBlock && h.ColumnBlock();
  return true;
}

bool isPictureFormat(std::int32_t format) { return format == CF_DIB || format == CF_ENHMETAFILE; }

bool loadClipRead(TSource& source, const TClipRead& clip) {
  const auto size = static_cast<std::int32_t>(clip.Bytes.size());
  if (clip.Format == static_cast<std::int32_t>(RegisterClipboardFormatA("Rich Text Format")))
    return loadMemory(source, clip.Bytes.data(), size, dfRtf, false);
  if (clip.Format == CF_UNICODETEXT) return loadMemory(source, clip.Bytes.data(), size, dfText, true);
  if (clip.Format == CF_TEXT) return loadMemory(source, clip.Bytes.data(), size, dfText, false);
  return false;
}

bool loadSource(TDoc& target, TPasteData& data, TSource& source, bool plain, const TClipRead* clip = nullptr,
                bool allowTables = true) {
  newSource(target, source, allowTables);
  bool loaded = false;
  if (clip) {
    loaded = loadClipRead(source, *clip);
  } else switch (data.Kind) {
    case pkRtf: loaded = loadMemory(source, data.Data.Data, data.Data.Size, dfRtf, false); break;
    case pkFile: {
      TDocOpeningOptions o;
      o.FileName = data.FileName;
      o.Format = static_cast<TDocFormat>(data.FileFormat);
      // A file loaded for insertion asks nothing about other programs using it.
      const std::int32_t openFlags = FileServices().OpenFlags;
      FileServices().OpenFlags |= ofNoInUseQuestion;
      try {
        loaded = LoadDocument(*source.Doc, o);
      } catch (...) {
        FileServices().OpenFlags = openFlags;
        throw;
      }
      FileServices().OpenFlags = openFlags;
      source.ParCount = o.ParCount;
      source.PlainText = source.Doc->Format >= dfText;
      break;
    }
    case pkClipboard: loaded = loadClipboard(source, data, plain); break;
    default: break;
  }
  TDoc& s = *source.Doc;
  source.Failed = !loaded || s.GetParCount() == 0 || (s.GetStoryLastPar(StoryMain) == 0 && holdsNothing(*s.GetPar(0)));
  if (!source.Failed && source.ParCount > 1) {
    for (std::int32_t p = 0; p <= s.GetStoryLastPar(StoryMain) && !source.HasTables; ++p)
      source.HasTables = IsParInTable(s, p);
    source.IsWholeTable = IsParInTable(s, 0);
  }
  if (!source.Failed && insertingClip() && s.Fields) {
    for (std::int32_t i = 0; i < s.Fields->Count; ++i) {
      const TField* f = s.Fields->Get<TField>(i);
      if (f->Kind == FieldKindCode && f->FieldType < source.ClipFieldCodes.size() &&
          ComputedFieldCodes().test(f->FieldType))
        source.ClipFieldCodes.set(f->FieldType);
    }
  }
  return !source.Failed;
}

// ---- InsertDocument ----

// A list that pasted paragraphs brought into the document (taken out again by undo).
class TPastedListStep : public TSubOperation {
 public:
  TPastedListStep(TDoc* ADoc, TAutoList* AList) : TSubOperation(ADoc), List(AList) {}
  ~TPastedListStep() override {
    if (!InDoc) {
      Doc->Refs.Remove(Doc->Refs.IdOf(List));
      Doc->ListsExtra->RemoveItem(List);
      delete List;
    }
  }
  void Undo() override {
    if (InDoc) {
      Doc->Lists->RemoveItem(List);
    } else {
      Doc->Lists->Add(List);
      if (!Doc->Refs.IdOf(List)) Doc->Refs.Add(List);
    }
    InDoc = !InDoc;
    Doc->SetFlag(mfListNumberingStale, true);
  }
  std::int64_t MemorySize() const override { return sizeof(*this) + sizeof(TAutoList); }

 private:
  TAutoList* List;
  bool InDoc = false;
};

// Moves what the records of the source refer to into the target, once each.
class TRefMover {
 public:
  TRefMover(TDoc& target, TDoc& source) : target_(target), source_(source) {}

  // The target's id for a source id of a record code; 0 when the record is left out.
  std::int32_t Record(std::uint8_t code, std::int32_t id) {
    auto found = ids_.find(id);
    if (found != ids_.end()) return found->second;
    TDocRefObject* o = source_.Refs.Get(id);
    std::int32_t newId = 0;
    if (o) {
      switch (code) {
        case ccSectionBreak: {
          auto* section = static_cast<TSection*>(o);
          source_.Sections->RemoveItem(section);
          source_.SectionsByStart->RemoveItem(section);
          section->Doc = &target_;
          // Its headers and footers come along; a link to an area the source
          // does not hold is dropped (the section before gives it).
          for (auto& area : section->HeadersFooters) {
            if (area && !source_.Fields->ContainsItem(area)) area = nullptr;
            if (area && std::find(areas_.begin(), areas_.end(), area) == areas_.end()) areas_.push_back(area);
          }
          newId = take(id, o);
          break;
        }
        case ccRowEnd:
          source_.TableRows->RemoveItem(o);
          newId = take(id, o);
          break;
        case ccPicture:
        case ccObject: {
          auto* object = dynamic_cast<TDocObject*>(o);
          if (!object) break;
          source_.Objects->RemoveItem(object);
          source_.Refs.Remove(id);
          object->Doc = &target_;
          newId = AttachObject(target_, object);
          object->Deleted = 1;  // held by the insert step until it runs
          break;
        }
        case ccFieldStart:
        case ccFieldEnd: {
          auto* field = dynamic_cast<TField*>(o);
          if (!field) break;
          // A note reference brings its note; the note texts and header and
          // footer areas themselves move only with their stories.
          if (field->Kind == FieldKindNoteReference) {
            if (inStories_ || !field->NoteText || !source_.Fields->ContainsItem(field->NoteText)) break;
            notes_.push_back(field->NoteText);
          } else if ((field->Kind == FieldKindNoteText || field->Kind == FieldKindHeaderFooter) && !inStories_) {
            break;
          }
          source_.Fields->RemoveItem(field);
          newId = take(id, o);
          break;
        }
        default: break;
      }
    }
    ids_[id] = newId;
    return newId;
  }

  // The target's id of a list that a source paragraph or style names (a copy
  // made once). A list a paragraph brings (ForParagraph) is noted for joining
  // the list it continues after the paste; one that came with a style, which
  // the target has by then, is not.
  std::int32_t List(std::int32_t id, bool ForParagraph) {
    if (id == 0 || id == FormatUnset) return id;
    auto found = lists_.find(id);
    if (found != lists_.end()) return found->second;
    auto* list = source_.Refs.GetAs<TAutoList>(id);
    std::int32_t newId = 0;
    if (list) {
      TAutoList* copy = TAutoList::CopyFor(*list, target_);
      auto* step = new TPastedListStep(&target_, copy);
      RunStep(target_, step);
      newId = target_.Refs.IdOf(copy);
      if (ForParagraph) target_.ListsExtra->Add(copy);
    }
    lists_[id] = newId;
    return newId;
  }

  // The note texts whose references moved, in the order of the references.
  const std::vector<TField*>& Notes() const { return notes_; }
  // The header and footer areas of the sections that moved.
  std::vector<TField*>& Areas() { return areas_; }
  // While set, note texts and header and footer areas move with their marks.
  void SetInStories(bool on) { inStories_ = on; }

 private:
  std::int32_t take(std::int32_t id, TDocRefObject* o) {
    source_.Refs.Remove(id);
    return target_.Refs.Add(o);
  }

  TDoc& target_;
  TDoc& source_;
  std::map<std::int32_t, std::int32_t> ids_;
  std::map<std::int32_t, std::int32_t> lists_;
  std::vector<TField*> notes_;
  std::vector<TField*> areas_;
  bool inStories_ = false;
};

// Source style index -> target style index. The styles the source's
// paragraphs use (and those they are based on or followed by) that the
// target lacks are added to a copy of its style sheet, which a step then
// installs; other styles the target lacks map to -1.
std::vector<std::int32_t> mapStyles(TDoc& target, TDoc& source, TRefMover& mover, bool skipFirst) {
  std::vector<std::int32_t> map;
  if (!source.Styles || !target.Styles) return map;
  const std::int32_t count = source.Styles->Count();
  std::vector<bool> used(static_cast<std::size_t>(count), false);
  std::vector<std::int32_t> pending;
  auto use = [&](std::int32_t index) {
    if (index < 0 || index >= count || used[static_cast<std::size_t>(index)]) return;
    used[static_cast<std::size_t>(index)] = true;
    pending.push_back(index);
  };
  for (std::int32_t p = skipFirst ? 1 : 0; p < source.GetParCount(); ++p) use(source.GetPar(p)->ParFormat().StyleIndex);
  while (!pending.empty()) {
    const TStyle* s = source.Styles->GetStyle(pending.back());
    pending.pop_back();
    use(s->BasedOn);
    use(s->NextStyle);
  }
  for (std::int32_t i = 0; i < source.Styles->Count(); ++i) {
    const TStyle* s = source.Styles->GetStyle(i);
    std::int32_t t = target.Styles->IndexOfName(s->Name);
    if (t < 0 && !s->DisplayName.empty()) t = target.Styles->IndexOfDisplayName(s->DisplayName);
    map.push_back(t);
  }
  bool missing = false;
  for (std::int32_t i = 0; i < count; ++i) missing = missing || (map[static_cast<std::size_t>(i)] < 0 && used[static_cast<std::size_t>(i)]);
  if (!missing) return map;
  auto* sheet = new TStyleList(&target);
  sheet->Refs = target.Styles->Refs;
  sheet->Assign(*target.Styles);
  std::vector<std::int32_t> added;
  for (std::int32_t i = 0; i < source.Styles->Count(); ++i) {
    if (map[static_cast<std::size_t>(i)] >= 0 || !used[static_cast<std::size_t>(i)]) continue;
    auto* copy = new TStyle(sheet, *source.Styles->GetStyle(i));
    copy->ParFormat.List = mover.List(copy->ParFormat.List, false);
    sheet->Add(copy);
    map[static_cast<std::size_t>(i)] = sheet->Count() - 1;
    added.push_back(i);
  }
  // Based-on and next styles of the added styles point into the target.
  auto remap = [&](std::int32_t index) {
    return index >= 0 && index < static_cast<std::int32_t>(map.size()) ? map[static_cast<std::size_t>(index)] : -1;
  };
  for (std::int32_t i : added) {
    TStyle* t = sheet->GetStyle(map[static_cast<std::size_t>(i)]);
    const TStyle* s = source.Styles->GetStyle(i);
    t->BasedOn = remap(s->BasedOn);
    t->NextStyle = remap(s->NextStyle);
  }
  sheet->RenumberStyles();
  auto* info = new TFormatStyleListInfo();
  info->NewStyles = sheet;
  auto* step = new TFormatStyleListOperation(&target, info);
  RunStep(target, step);
  return map;
}

// Appends a paragraph's stream with the records' ids moved to the target
// and character styles given their target index.
void appendStream(TMemory& content, const TMemory& stream, TRefMover& mover, const std::vector<std::int32_t>& styles,
                  bool dropMark) {
  for (TContentCursor k(stream); !k.AtEnd(); k.Next()) {
    if (k.AtText()) {
      content.AppendString(k.Text());
      continue;
    }
    const std::uint8_t code = k.Code();
    std::int32_t value = k.Value();
    switch (code) {
      case ccSectionBreak:
      case ccRowEnd:
      case ccPicture:
      case ccObject:
      case ccFieldStart:
      case ccFieldEnd: {
        const std::int32_t id = mover.Record(code, value);
        if (id == 0) {
          if (code == ccSectionBreak || code == ccRowEnd) AppendContentRecord(content, ccSpecialChar, scParagraphMark);
          continue;
        }
        value = id;
        break;
      }
      case ccSpecialChar:
        if (dropMark && value == scParagraphMark) continue;
        break;
      case cfCharStyle:
        if (value >= 0 && value != FormatUnset)
          value = value < static_cast<std::int32_t>(styles.size()) ? styles[static_cast<std::size_t>(value)] : -1;
        break;
      default: break;
    }
    AppendContentRecord(content, code, value);
  }
}

void appendWide(TMemory& content, std::uint32_t c) {
  content.AppendByte(static_cast<std::uint8_t>(c & 0xFF));
  content.AppendByte(static_cast<std::uint8_t>(c >> 8));
}

// The plain character of a special character; 0 for none.
std::uint32_t plainOfSpecial(std::int32_t kind) {
  switch (kind) {
    case scColumnBreak: return 15;
    case scPageBreak: return 12;
    case scLineBreak: return 11;
    case scTab: return 9;
    case scNonBreakingSpace: return 160;
    case scNonBreakingHyphen: return 16;
    case scEmDash: return 151;
    case scEnDash: return 150;
    case scOptionalHyphen: return 31;
    default: return kind >= 19 && kind <= 21 ? 32 : 0;
  }
}

// UTF-16 plain text of the source's first paragraphs (CR LF after each but
// the last): text in the code page of its font, wide characters as they are,
// special characters as plain characters; fields, pictures and marks go.
void appendPlainText(TDoc& source, std::int32_t parCount, TMemory& content) {
  const std::int32_t last = std::min(parCount, source.GetStoryLastPar(StoryMain));
  for (std::int32_t p = 0; p <= last; ++p) {
    TCharFormat format = DefaultCharFormat;
    for (TContentCursor k(source.GetPar(p)->Content); !k.AtEnd(); k.Next()) {
      if (k.AtText()) {
        const std::uint32_t cp = CodePageOfFont(format.Font);
        for (char b : k.Text()) {
          WCHAR w = static_cast<std::uint8_t>(b);
          if (w >= 128) MultiByteToWideChar(cp, 0, &b, 1, &w, 1);
          appendWide(content, w);
        }
        continue;
      }
      const std::uint8_t code = k.Code();
      if (code < CharFormatFieldCount) {
        ApplyFormatRecord(format, code, k.Value());
      } else if (code == ccWideChar) {
        appendWide(content, static_cast<std::uint32_t>(k.Value()) & 0xFFFF);
      } else if (code == ccSpecialChar) {
        if (const std::uint32_t c = plainOfSpecial(k.Value())) appendWide(content, c);
      }
    }
    if (p < last) {
      appendWide(content, 13);
      appendWide(content, 10);
    }
  }
}

// A picture file at the caret (or over the selection), scaled to the room.
void pastePictureFile(TDoc& doc, const std::string& fileName) {
  TDocObject* picture = LoadPictureFile(doc, fileName, pkDetect, 0);
  if (!picture) return;
  std::int32_t width = 0, height = 0;
  GetPictureRoom(doc, width, height);
  ScalePictureToFit(*picture, width, height);
  TMemory content;
  AppendContentRecord(content, ccPicture, doc.Refs.IdOf(picture));
  try {
    InputContent(doc, content, 0, 0);
  } catch (...) {
    DeleteObject(doc, picture);
    throw;
  }
  if (FileServices().AddRecentPicture) FileServices().AddRecentPicture(fileName);
}

void placePicture(TDoc& doc, TDocObject* picture);

// A picture from the clipboard (a packed DIB or an enhanced metafile) at the
// caret or over the selection, scaled to the room.
void pastePictureBytes(TDoc& doc, const TClipRead& clip) {
  std::string bytes = clip.Bytes;
  std::uint8_t kind = pkEmf;
  if (clip.Format == CF_DIB) {
    // A bitmap file is the packed DIB behind a file header.
    if (bytes.size() < 40) return;
    std::uint32_t headerSize = 0, colours = 0;
    std::uint16_t bits = 0;
    std::memcpy(&headerSize, bytes.data(), 4);
    std::memcpy(&bits, bytes.data() + 14, 2);
    std::memcpy(&colours, bytes.data() + 32, 4);
    if (headerSize < 40 || headerSize > bytes.size()) return;
    if (colours == 0 && bits <= 8) colours = 1u << bits;
    const std::uint64_t offset = 14 + std::uint64_t{headerSize} + std::uint64_t{colours} * 4;
    const std::uint64_t total = 14 + bytes.size();
    if (offset > total || total > 0xFFFFFFFFu) return;
    std::string file = "BM";
    for (std::uint32_t v : {static_cast<std::uint32_t>(total), 0u, static_cast<std::uint32_t>(offset)})
      for (int i = 0; i < 4; ++i) file.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    bytes = file + bytes;
    kind = pkBmp;
  }
  TDocObject* picture = MakePicture(doc, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), kind);
  if (picture) placePicture(doc, picture);
}

std::string lowerAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The picture that the first src="..." of copied HTML names, read as the
// loading of linked pictures reads them: a regular local file (a file:
// address or an absolute path), or a downloaded https address when
// downloading linked pictures is on. Drive letters, other hosts and schemes
// give nothing (the clipboard's own picture is used then). Not attached.
TDocObject* pictureOfHtml(TDoc& doc, const std::string& html, const std::string& base) {
  const std::size_t at = html.find(" src=\"");
  if (at == std::string::npos) return nullptr;
  std::size_t from = at + 6, to = from;
  while (to < html.size() && html[to] != '"' && static_cast<unsigned char>(html[to]) >= 32) ++to;
  while (from < to && html[from] == ' ') ++from;
  while (to > from && html[to - 1] == ' ') --to;
  if (from == to) return nullptr;
  const std::string address = html.substr(from, to - from);
  TURLComponents url;
  std::string absolute;
  if (base.empty()) {
    ParseURL(address, url);
    absolute = address;
  } else {
    CombineURL(base, address, url, absolute);
  }
  const std::string scheme = lowerAscii(url.Scheme);
  if (scheme.size() == 1) return nullptr;  // a drive letter names nothing here
  if (scheme.empty() || scheme == "file") {
    // The parser reads "file:///tmp/a.png" as host "tmp" and path "a.png".
    std::string path = absolute;
    if (scheme == "file")
      path = "/" + (url.Host.empty() || lowerAscii(url.Host) == "localhost" ? std::string() : url.Host + "/") + url.Path;
    if (path.empty() || path[0] != '/') return nullptr;
    return ReadPictureFile(doc, path, pkDetect, lpQuiet);
  }
  const TFileServices& fs = FileServices();
  if (scheme != "https" || !fs.DownloadLinkedPictures || !fs.DownloadFile) return nullptr;
  std::string file;
  try {
    file = MakeTempFileNameOfKind(0);
  } catch (const std::exception&) {
    return nullptr;
  }
  if (fs.BeginProgress) fs.BeginProgress(0, FormatMessage("Retrieving \"%s\" ...", url.Host + "/" + url.Path));
  TDocObject* picture = nullptr;
  if (fs.DownloadFile(absolute, file, 3)) picture = ReadPictureFile(doc, file, pkDetect, lpQuiet);
  if (fs.EndProgress) fs.EndProgress(true);
  std::error_code ec;
  std::filesystem::remove(file, ec);
  return picture;
}

// A picture object placed at the caret (or over the selection), scaled to the room.
void placePicture(TDoc& doc, TDocObject* picture) {
  AttachObject(doc, picture);
  std::int32_t width = 0, height = 0;
  GetPictureRoom(doc, width, height);
  ScalePictureToFit(*picture, width, height);
  TMemory content;
  AppendContentRecord(content, ccPicture, doc.Refs.IdOf(picture));
  try {
    InputContent(doc, content, 0, 0);
  } catch (...) {
    DeleteObject(doc, picture);
    throw;
  }
}

// A clipboard picture: the one its HTML names when no format was asked for
// and that one can be read, else the picture data itself.
void pasteClipboardPicture(TDoc& doc, const TPasteData& data, const TClipRead& clip, const std::string& html,
                           const std::string& base) {
  if (data.Format == 0 && !html.empty())
    if (TDocObject* picture = pictureOfHtml(doc, html, base)) {
      placePicture(doc, picture);
      return;
    }
  pastePictureBytes(doc, clip);
}

// The "SourceURL:" of clipboard HTML (empty when none).
std::string htmlSourceUrl(const std::string& html) {
  const std::string key = "SourceURL:";
  const std::size_t at = html.find(key);
  if (at == std::string::npos) return {};
  std::size_t end = at + key.size();
  while (end < html.size() && static_cast<unsigned char>(html[end]) > 32) ++end;
  return html.substr(at + key.size(), end - at - key.size());
}

// A picture on the platform clipboard when it holds no text: its DIB or
// enhanced metafile, with the HTML that came with it.
bool readPlatformPicture(TClipRead& clip, std::string& html) {
  if (!OpenClipboard(nullptr)) return false;
  struct TCloser {
    ~TCloser() { CloseClipboard(); }
  } closer;
  if (IsClipboardFormatAvailable(RegisterClipboardFormatA("Rich Text Format")) ||
      IsClipboardFormatAvailable(CF_UNICODETEXT) || IsClipboardFormatAvailable(CF_TEXT))
    return false;
  auto bytesOf = [](UINT format, std::string& out) {
    HANDLE h = GetClipboardData(format);
    const void* p = h ? GlobalLock(h) : nullptr;
    if (!p) return false;
    out.assign(static_cast<const char*>(p), GlobalSize(h));
    GlobalUnlock(h);
    return !out.empty();
  };
  for (UINT format : {static_cast<UINT>(CF_DIB), static_cast<UINT>(CF_ENHMETAFILE)})
    if (IsClipboardFormatAvailable(format) && bytesOf(format, clip.Bytes)) {
      clip.Format = static_cast<std::int32_t>(format);
      const UINT htmlFormat = RegisterClipboardFormatA("HTML Format");
      if (IsClipboardFormatAvailable(htmlFormat) && bytesOf(htmlFormat, html)) html = html.substr(0, html.find('\0'));
      return true;
    }
  return false;
}

}  // namespace

TPasteClipboard& PasteClipboard() {
  static TPasteClipboard hooks;
  return hooks;
}

namespace {

// The paste mode for what was loaded and where it goes: a column block line
// by line; a copied table in a table by what the copy was (cells, columns,
// rows); over a cell selection cell by cell; over several fragments each in
// turn; else the mode asked for.
std::int32_t choosePasteMode(TDoc& Doc, const TPasteData& Data, const TSource& source, bool plain, bool columnBlock) {
  const bool exact = (Data.Flags & pfExact) != 0;
  const bool hasSelection = Doc.Selection->GetCount() > 0 && !Doc.Selection->IsEmpty();
  const TTextPos caret = Doc.Caret;
  const bool caretInTable = caret.Par >= 0 && caret.Par < Doc.GetParCount() && IsParInTable(Doc, caret.Par);
  if (Data.Kind == pkClipboard && columnBlock && !Doc.EditedHeaderFooter && !Doc.Flag(mfKeepStatusMessage))
    return pmPasteColumnBlock;
  if (Data.Mode == pmPaste && !plain && caretInTable && (!hasSelection || exact)) {
    switch (source.Doc->TableSelectionKind) {
      case tskCells: return pmPasteCells;
      case tskColumns: {
        TFragment table;
        TList rows;
        GetTableRows(Doc, caret.Par, rows, table);
        return rows.Count > 0 && rows.IndexOfItem(GetTableRow(Doc, caret.Par)) == 0 ? pmPasteNewColumns : pmPasteCells;
      }
      case tskRows:
      case tskTable: return IsRowEndPar(Doc, caret.Par) ? pmPasteCells : pmPasteNewRows;
      default: return source.IsWholeTable ? pmPasteNewRows : pmPasteAsCellContents;
    }
  }
  if (hasSelection && !exact) {
    UpdateCaretFormats(Doc, Doc.Caret, false);
    const bool cellwise = IsCellwiseSelection(Doc);
    if (cellwise && source.IsWholeTable) {
      const std::uint8_t copied = source.Doc->TableSelectionKind, selected = GetTableSelectionKind(Doc);
      if ((copied == tskRows || copied == tskTable) && (selected == tskRows || selected == tskTable) &&
          Doc.Selection->GetCount() == 1) {
        // Whole rows over whole rows: the ordinary paste replaces them.
        const TFragment f = *Doc.Selection->GetItem(0);
        TFragment row;
        GetRowRange(Doc, f.EndPos.Par, row);
        if (IsRowEndPar(Doc, f.EndPos.Par) && f.EndPos.Par == row.EndPos.Par &&
            f.EndPos.Offset >= Doc.GetPar(f.EndPos.Par)->GetLength())
          return Data.Mode;
      }
      return pmPasteIntoSelectedRows;
    }
    if (cellwise) {
      const TTextPos first = Doc.Selection->GetItem(0)->StartPos;
      const TTextPos last = Doc.Selection->GetItem(Doc.Selection->GetCount() - 1)->EndPos;
      TFragment a, b;
      GetCellRange(Doc, first.Par, a);
      GetCellRange(Doc, last.Par, b);
      return IsWholeCellsFragment(Doc, *Doc.Selection) && a.StartPos.Par != b.StartPos.Par ? pmPasteIntoSelectedCells
                                                                                            : pmPasteIntoEachFragment;
    }
    if (Doc.Selection->GetCount() > 1) return pmPasteIntoEachFragment;
  }
  return Data.Mode;
}

// The lists the paste brought join a list of the same kind that they continue.
void joinPastedLists(TDoc& Doc) {
  if (Doc.ListsExtra && Doc.ListsExtra->Count > 0) JoinPastedLists(Doc);
}

}  // namespace

namespace {

// The paragraphs a note text or a header/footer area spans.
void storyFieldParagraphs(const TField& field, std::int32_t& first, std::int32_t& last) {
  first = field.Range.StartPos.Par;
  last = field.Range.EndPos.Par;
  if (last > first && field.Range.EndPos.Offset == 0) --last;
}

// Whole paragraphs of prepared content put first into a note story, or at
// the end of the header and footer story; the marks that began the story
// stay at its old first paragraph.
void insertIntoStoryStart(TDoc& target, std::int32_t story, const TMemory& content) {
  const std::int32_t count = CountPieces(content);
  if (count == 0) return;
  const std::int32_t at = story == StoryHeadersFooters ? target.GetParCount() : target.GetStoryFirstPar(story);
  struct TMark {
    TField* Field;
    bool IsEnd;
  };
  std::vector<TMark> marks;
  if (at < target.GetParCount()) {
    for (TContentCursor k(target.GetPar(at)->Content); !k.AtEnd() && !k.AtText() && !k.IsCharRecord(); k.Next())
      if (k.IsFieldMark())
        if (auto* f = target.Refs.GetAs<TField>(k.Value())) marks.push_back({f, k.Code() == ccFieldEnd});
    for (auto it = marks.rbegin(); it != marks.rend(); ++it)
      target.InsertOrRemoveFieldMark(it->Field, at, 0, it->IsEnd, true, 0);
  }
  auto* step = new TInsDelOperation(&target, 0);
  step->Content.Assign(content);
  step->StartPar = at;
  step->StartOffset = 0;
  step->ParCount = count;
  step->Story = static_cast<std::uint8_t>(story);
  target.PushFlag(mfInsertingHeaderFooter);
  try {
    step->Redo();
  } catch (...) {
    target.PopFlag();
    delete step;
    throw;
  }
  target.PopFlag();
  target.AddSubOperation(step);
  for (const TMark& m : marks)
    target.InsertOrRemoveFieldMark(m.Field, at + count, 0, m.IsEnd, false, TDoc::FieldSlotLast);
  target.UpdateFieldIndex();
}

// The section whose settings a new, empty target takes over: the source's
// last one, when it was read whole; nil when the target has text or a
// header or footer is being edited.
TSection* pageSettingsToTakeOver(TDoc& target, TDoc& source) {
  if (target.EditedHeaderFooter || target.GetStoryLastPar(StoryMain) != 0 || !holdsNothing(*target.GetPar(0)) ||
      insertingClip())
    return nullptr;
  if (!source.Sections || source.Sections->Count == 0) return nullptr;
  auto* last = source.Sections->Get<TSection>(source.Sections->Count - 1);
  return last && last->FullySaved ? last : nullptr;
}

void takeOverSectionSettings(TDoc& target, const TSection& from) {
  const std::int32_t last = target.GetStoryLastPar(StoryMain);
  const TFragment main{TTextPos{0, 0, 0, 0}, TTextPos{last, target.GetPar(last)->GetLength(), 0, 0}};
  FormatSections(target, main, from.SectFormat);
  TPageParams page = from.PageParams;
  ValidatePageParams(page);
  ApplyPageParams(target, page, main);
  FormatNotes(target, from.FootnoteSettings, from.EndnoteSettings, target.FootnoteRefFormat, target.EndnoteRefFormat,
              main);
}

}  // namespace

void InsertDocument(TDoc& Target, TDoc& Source, std::int32_t ParCount, TMemory& Content) {
  const std::int32_t last = Source.GetStoryLastPar(StoryMain);
  if (last < 0 || (ParCount == 0 && holdsNothing(*Source.GetPar(0)))) return;
  ParCount = std::min(ParCount, last + 1);
  if (Source.Format == dfText) {
    appendPlainText(Source, ParCount, Content);  // UTF-16
    return;
  }
  Source.UpdateFieldIndex();
  Target.ListsExtra->Clear();
  TRefMover mover(Target, Source);
  const std::vector<std::int32_t> styles = mapStyles(Target, Source, mover, ParCount == 0);
  // A single paragraph without its mark is a piece of text: it brings no page settings.
  TSection* settings = ParCount > 0 || last > 0 ? pageSettingsToTakeOver(Target, Source) : nullptr;
  if (settings) {
    takeOverSectionSettings(Target, *settings);
    for (TField*& area : settings->HeadersFooters) {
      if (area && !Source.Fields->ContainsItem(area)) area = nullptr;
      if (area && std::find(mover.Areas().begin(), mover.Areas().end(), area) == mover.Areas().end())
        mover.Areas().push_back(area);
    }
  }
  auto appendDefaultFormat = [](TMemory& content) {
    for (int f = 0; f < CharFormatFieldCount; ++f)
      AppendContentRecord(content, static_cast<std::uint8_t>(f), DefaultCharFormat.Field(f));
  };
  auto targetFormat = [&](const TPar* p) {
    TParFormat format = p->ParFormat();
    const std::int32_t s = format.StyleIndex;
    format.StyleIndex = s >= 0 && s < static_cast<std::int32_t>(styles.size()) && styles[static_cast<std::size_t>(s)] >= 0
                            ? styles[static_cast<std::size_t>(s)]
                            : 0;
    // A numbered paragraph of a style that numbers continues the target
    // style's list; any other list comes along as a list of its own.
    const TStyle* style = Target.Styles ? Target.Styles->GetStyle(format.StyleIndex) : nullptr;
    if (style && style->HasList() && format.List != 0 && format.List != FormatUnset)
      format.List = style->ParFormat.List;
    else
      format.List = mover.List(format.List, true);
    return format;
  };
  // Whole paragraphs, each followed by its format when it differs from the last one written.
  auto appendParagraphs = [&](TMemory& content, std::int32_t first, std::int32_t lastPar) {
    TParFormat written = UnsetParFormat;
    for (std::int32_t p = first; p <= lastPar; ++p) {
      const TPar* par = Source.GetPar(p);
      appendStream(content, par->Content, mover, styles, false);
      const TParFormat format = targetFormat(par);
      AppendPieceEnd(content, std::memcmp(&format, &written, sizeof format) != 0 ? &format : nullptr);
      written = format;
    }
  };
  appendDefaultFormat(Content);
  appendParagraphs(Content, 0, ParCount - 1);
  // The paragraph after them, unless it is a row end (a row cut by the copy).
  if (ParCount <= last && !IsRowEndPar(Source, ParCount))
    appendStream(Content, Source.GetPar(ParCount)->Content, mover, styles, true);
  // The notes of the references that came along, footnotes and endnotes each
  // in the order of their references, and the headers and footers of the
  // sections that came along.
  mover.SetInStories(true);
  for (const std::int32_t story : {StoryFootnotes, StoryEndnotes}) {
    TMemory notes;
    appendDefaultFormat(notes);
    for (TField* note : mover.Notes()) {
      if ((note->IsEndnote != 0) != (story == StoryEndnotes)) continue;
      std::int32_t first = 0, lastPar = 0;
      storyFieldParagraphs(*note, first, lastPar);
      appendParagraphs(notes, first, lastPar);
    }
    insertIntoStoryStart(Target, story, notes);
  }
  TMemory areas;
  appendDefaultFormat(areas);
  for (TField* area : mover.Areas()) {
    std::int32_t first = 0, lastPar = 0;
    storyFieldParagraphs(*area, first, lastPar);
    appendParagraphs(areas, first, lastPar);
  }
  insertIntoStoryStart(Target, StoryHeadersFooters, areas);
  mover.SetInStories(false);
  if (settings && Target.Sections && Target.Sections->Count > 0)
    SetSectionHeaders(Target, Target.Sections->Get<TSection>(0), settings->HeadersFooters);
}

namespace {

std::int32_t fontCharset(std::int32_t font) {
  const TRegFont* f = font >= 0 ? GetFontManager()->GetFont(font) : nullptr;
  return f ? f->Charset : -1;
}

}  // namespace

// An inserted clip blends with the paste point (Range): it takes the size
// and language there, the font there when the character sets agree, and the
// paste point's value for every field it leaves at the default; paragraphs
// likewise. Ctrl held at its insertion keeps the clip's own formats.
void AdjustPastedClipFormat(TDoc& Doc, TDoc& Source, const TFragment& Range, const TParFormat& ParFormat,
                            const TCharFormat& CharFormat) {
  const std::uint16_t bits = dispatcherFlags();
  if (!(bits & dsInsertingClip) || (bits & dsClipWithCtrl) || IsFragmentEmpty(Range)) return;
  // The source's whole main text, without an empty last paragraph.
  std::int32_t last = Source.GetStoryLastPar(StoryMain);
  if (last > 0 && holdsNothing(*Source.GetPar(last))) --last;
  TFragment whole;
  MakeFragment(0, 0, last, Source.GetPar(last)->GetLength(), whole);
  const TTextPos caret = Doc.Caret;
  TCompoundFragment* selection = AllocCompoundFragment();
  selection->Assign(*Doc.Selection);
  struct TRelease {
    TCompoundFragment* F;
    ~TRelease() { ReleaseCompoundFragment(F); }
  } release{selection};
  if (Range.StartPos.Par != Range.EndPos.Par) {
    TParFormat format;
    GetParFormatOfFragments(Source, nullptr, whole, format);
    auto set = [](std::int32_t v) { return v != FormatUnset; };
    for (int f = 0; f < ParFormatFieldCount; ++f) {
      std::int32_t& v = format.Field(f);
      if (!set(v)) continue;
      switch (f) {
        case pfFirstIndent:
        case pfLineSpacing: {
          // A pair: both take the paste point's values when the clip's differ from the default.
          std::int32_t& second = format.Field(f + 1);
          if (set(second) && (v != DefaultParFormat.Field(f) || second != DefaultParFormat.Field(f + 1))) {
            v = ParFormat.Field(f);
            second = ParFormat.Field(f + 1);
          }
          break;
        }
        case pfLeftIndent:
        case pfLineMultiple: break;
        case pfStyleIndex:
        case pfTabTable:
        case pfInTable: v = FormatUnset; break;
        default:
          if (v == DefaultParFormat.Field(f)) v = ParFormat.Field(f);
      }
    }
    ApplyParFormat(Doc, nullptr, &Range, format);
  }
  TCharFormat format;
  GetCharFormatOfFragments(Source, nullptr, whole, format);
  for (int f = 0; f < CharFormatFieldCount; ++f) {
    std::int32_t& v = format.Field(f);
    const std::int32_t there = CharFormat.Field(f);
    if (v == FormatUnset || there == FormatUnset) continue;
    switch (f) {
      case 0: {
        const std::int32_t charset = fontCharset(v);
        if (!(bits & dsSymbolsClip) && charset == fontCharset(there) && charset != SymbolCharset) v = there;
        break;
      }
      case 1:
      case 22: v = there; break;
      default:
        if (v == DefaultCharFormat.Field(f)) v = there;
    }
  }
  Doc.PushFlagOff(mfCaretOwnFormat);
  try {
    ApplyCharFormat(Doc, nullptr, &Range, format, 1);
  } catch (...) {
    Doc.PopFlag();
    throw;
  }
  Doc.PopFlag();
  Doc.Caret = caret;
  Doc.Selection->Assign(*selection);
  TPostActions& pa = Doc.GetPostActions();
  pa.CaretPos = caret;
  pa.Selection->Assign(*selection);
}

namespace {

// The ordinary paste of a loaded source at the paste point (over the selection).
void pasteNormally(TDoc& Doc, TPasteData& Data, TSource& source, bool plain, bool rowsOverRows = false) {
  const TTextPos at = pastePoint(Doc);
  if (source.HasTables && IsParInTable(Doc, at.Par) && !rowsOverRows)
    throw EOperationUnavailable("Pasting a table into a table is not available.");
  Doc.PushFlag(mfPastingClipHistory);
  try {
    std::uint32_t flags = 0;
    if (source.PlainText || plain) flags |= ifUnicodeText;
    // Smart spacing with the option on, for whole words (plain text too),
    // never in a working copy.
    if ((Options.Edit.Flags & editSmartCutAndPasteFlag) && (Data.Flags & pfPartialWords) == 0 &&
        EditingServices().AdjustSpacesAt && !Doc.Flag(mfKeepStatusMessage) &&
        (Data.Mode == pmPaste || Data.Mode == pmPasteAsEnvironment))
      flags |= ifSmartSpacing;
    TMemory content;
    std::int32_t parCount = source.ParCount;
    if (source.PlainText || plain) {
      // Plain text goes in as typed text in the formatting at the paste point.
      TMemory wide;
      appendPlainText(*source.Doc, source.ParCount, wide);
      UpdateCaretFormats(Doc, Doc.Caret, false);
      InputText(Doc, wide, flags);
    } else {
      if (IsParInTable(*source.Doc, 0) && at.Offset != 0) {
        // A table starts on its own paragraph.
        AppendContentRecord(content, ccSpecialChar, scParagraphMark);
        content.AppendByte(PieceEnd);
        ++parCount;
      }
      // A clip blends with the formats at the paste point (read only for clips).
      const bool clip = insertingClip();
      if (clip) UpdateCurrentFormat(Doc);
      const TParFormat parFormat = Doc.CurrentParFormat;
      const TCharFormat charFormat = Doc.CurrentCharFormat;
      InsertDocument(Doc, *source.Doc, source.ParCount, content);
      parCount = CountPieces(content);
      InputContent(Doc, content, parCount, flags);
      TFragment pasted;
      MakeFragment(at.Par, at.Offset, Doc.Caret.Par, Doc.Caret.Offset, pasted);
      if (clip) AdjustPastedClipFormat(Doc, *source.Doc, pasted, parFormat, charFormat);
      // Notes that came with the content go in the order of their references.
      if (DocServices().ReorderNotes) DocServices().ReorderNotes(&Doc);
      Doc.UpdateFieldIndex();
    }
  } catch (...) {
    Doc.PopFlag();
    throw;
  }
  Doc.PopFlag();
}

// Mode 3392: the source pasted over each fragment of the selection, from the
// last, a fresh copy each time; in a table cell by cell, the pasted
// paragraphs staying in the cell.
void pasteIntoEachFragment(TDoc& Doc, TPasteData& Data, const TCompoundFragment& selection, bool plain,
                           const TClipRead* clip) {
  std::vector<TFragment> targets;
  for (std::int32_t i = selection.GetCount() - 1; i >= 0; --i) {
    const TFragment f = *selection.GetItem(i);
    if (IsFragmentEmpty(f)) continue;
    const bool table = IsParInTable(Doc, f.StartPos.Par) && IsParInTable(Doc, f.EndPos.Par);
    if (!table) {
      targets.push_back(f);
      continue;
    }
    TCompoundFragment one;
    one.SetCount(0);
    one.Insert(0, f);
    TCompoundFragment* cells = SplitFragmentsByRows(Doc, one);
    SplitFragmentsByCells(Doc, *cells);
    for (std::int32_t k = cells->GetCount() - 1; k >= 0; --k) {
      TFragment c = *cells->GetItem(k);
      if (IsFragmentEmpty(c) || IsRowEndPar(Doc, c.StartPos.Par) || IsInMergedCell(Doc, c.StartPos.Par)) continue;
      // The cell's mark stays.
      if (IsCellEndPar(Doc, c.EndPos.Par) && c.EndPos.Offset >= Doc.GetPar(c.EndPos.Par)->GetLength())
        c.EndPos.Offset = Doc.GetPar(c.EndPos.Par)->GetLength() - 1;
      targets.push_back(c);
    }
    ReleaseCompoundFragment(cells);
  }
  // The lists every copy brought, joined together after the last copy (each
  // copy's insertion starts its own list of added lists).
  std::vector<TAutoList*> added;
  auto noteAdded = [&] {
    for (TAutoList* list : added) Doc.ListsExtra->Add(list);
  };
  for (const TFragment& f : targets) {
    TSource source;
    const bool inCell = IsParInTable(Doc, f.StartPos.Par);
    // A cell takes the copy without its tables.
    if (!loadSource(Doc, Data, source, plain, clip, !inCell)) return noteAdded();
    Doc.Selection->SetFragment(f.StartPos.Par, f.StartPos.Offset, f.EndPos.Par, f.EndPos.Offset);
    Doc.Caret = f.EndPos;
    pasteNormally(Doc, Data, source, plain);
    if (inCell) {
      // The pasted paragraphs belong to the cell.
      TParFormat format = UnsetParFormat;
      format.InTable = 1;
      TFragment pasted;
      MakeFragment(f.StartPos.Par, 0, Doc.Caret.Par, Doc.GetPar(Doc.Caret.Par)->GetLength(), pasted);
      ApplyParFormat(Doc, nullptr, &pasted, format);
    }
    for (std::int32_t i = 0; i < Doc.ListsExtra->Count; ++i) added.push_back(Doc.ListsExtra->Get<TAutoList>(i));
    Doc.ListsExtra->Clear();
  }
  noteAdded();
  Doc.Selection->Clear();
}

}  // namespace

void Paste(TDoc& Doc, TPasteData& Data) {
  // 1.
  if (!(Data.Flags & pfExact) && !Doc.Selection->IsEmpty() && SelectionTouchesNoteEnd(Doc)) {
    showPasteInformation(NoteEndMessage);
    return;
  }
  const bool throughManager = (Data.Kind == pkClipboard || Data.Kind == pkClipHistory) && PasteClipboard().Open &&
                              PasteClipboard().ChooseFormat && PasteClipboard().Read;
  if (Data.Kind == pkClipHistory && !throughManager)
    throw EOperationUnavailable("Pasting from the clipboard history is not available.");
  // 4. Plain text.
  const bool plain = (Data.Kind == pkClipboard || Data.Kind == pkClipHistory) &&
                     (Data.Mode == pmPasteAsEnvironment || Data.Format == CF_TEXT || Data.Format == CF_UNICODETEXT);
  const bool tableMode = IsTablePasteMode(Data.Mode);
  if (Data.Mode != pmPaste && Data.Mode != pmPasteAsEnvironment && Data.Mode != pmPasteIntoEachFragment && !tableMode)
    throw EOperationUnavailable("This paste mode is not available.");
  TSource source;
  if (Data.Kind == pkSymbol) {
    InsertSymbol(Doc, Data.SymbolCode, Data.SymbolFont, Data.SymbolEntry);
    return;
  }
  if (Data.Kind == pkFile && PictureKindOfExtension(Data.FileName) != pkUnknown) {
    pastePictureFile(Doc, Data.FileName);
    return;
  }
  TClipRead clip;
  struct TDone {
    bool Active;
    ~TDone() {
      if (Active && PasteClipboard().Done) PasteClipboard().Done();
    }
  } done{throughManager};
  if (throughManager) {
    if (!readThroughManager(Data, plain, clip)) return;
    if (isPictureFormat(clip.Format)) {
      const std::string html = PasteClipboard().HtmlText ? PasteClipboard().HtmlText() : std::string();
      const std::string base = FileServices().LinkBaseAddress ? FileServices().LinkBaseAddress() : std::string();
      pasteClipboardPicture(Doc, Data, clip, html, base);
      return;
    }
    if (clip.Format == static_cast<std::int32_t>(RegisterClipboardFormatA("FileGroupDescriptor"))) {
      // A dragged link: its address, linked to itself.
      const std::u16string target = Utf8ToWide(clip.Bytes);
      std::u16string instruction;
      BuildHyperlinkInstruction(target, u"", u"", instruction);
      InsertHyperlinks(Doc, instruction, target);
      return;
    }
    if (clip.PartialWords) Data.Flags |= pfPartialWords;
  } else if (Data.Kind == pkClipboard && !plain) {
    std::string html;
    if (readPlatformPicture(clip, html)) {
      pasteClipboardPicture(Doc, Data, clip, html, htmlSourceUrl(html));
      return;
    }
  }
  struct THeldSelection {
    TCompoundFragment* F = AllocCompoundFragment();
    ~THeldSelection() { ReleaseCompoundFragment(F); }
  } held;
  TCompoundFragment& selection = *held.F;
  selection.Assign(*Doc.Selection);
  const TClipRead* clipRead = throughManager ? &clip : nullptr;
  if (!loadSource(Doc, Data, source, plain, clipRead)) return;
  // An inserted document counts as used; a clip does not.
  if (Data.Kind == pkFile && !insertingClip() && FileServices().AddRecentFile)
    FileServices().AddRecentFile(Data.FileName);
  const TFieldTypeSet clipFieldCodes = source.ClipFieldCodes;
  const std::int32_t mode = choosePasteMode(Doc, Data, source, plain, throughManager ? clip.ColumnBlock : source.ColumnBlock);
  // The table the rows go into is brought in order afterwards.
  const bool repairsTable = mode == pmPasteNewRows || mode == pmPasteNewColumns || mode == pmPasteCells ||
                            (mode == pmPaste && source.IsWholeTable && IsParInTable(Doc, pastePoint(Doc).Par));
  std::int32_t tablePar = -1;
  if (repairsTable) {
    TFragment table;
    GetTableRange(Doc, pastePoint(Doc).Par, table);
    tablePar = table.StartPos.Par;
  }
  // The ordinary paste replaces the selection, an exact one too (the clip
  // bank pastes over each of its ranges so); the other modes read the saved copy.
  const bool keepsSelection = mode == pmPaste || mode == pmPasteAsEnvironment || mode == pmPasteColumnBlock;
  if (!Doc.Flag(mfKeepStatusMessage) && !keepsSelection) {
    Doc.Selection->Clear();
    UpdateCaretFormats(Doc, Doc.Caret, false);
  }
  if (mode == pmPasteIntoEachFragment) {
    // Each fragment loads its own copy; a file stays open in no other.
    source.Doc.reset();
    pasteIntoEachFragment(Doc, Data, selection, plain, clipRead);
  } else if (IsTablePasteMode(mode)) {
    Doc.PushFlag(mfPastingClipHistory);
    try {
      // Cell contents and selected cells take the copy without its tables.
      if ((mode == pmPasteAsCellContents || mode == pmPasteIntoSelectedCells) && source.HasTables &&
          !loadSource(Doc, Data, source, plain, clipRead, false)) {
        Doc.PopFlag();
        return;
      }
      // Text put into selected cells is no clip that blends with one paste point.
      const bool clip = mode == pmPasteIntoSelectedCells && insertingClip();
      if (clip && EditingServices().SetDispatcherFlags) EditingServices().SetDispatcherFlags(dsInsertingClip, false);
      try {
        PasteIntoTable(Doc, *source.Doc, source.ParCount, mode, selection);
      } catch (...) {
        if (clip) EditingServices().SetDispatcherFlags(dsInsertingClip, true);
        throw;
      }
      if (clip) EditingServices().SetDispatcherFlags(dsInsertingClip, true);
      if (DocServices().ReorderNotes) DocServices().ReorderNotes(&Doc);
      Doc.UpdateFieldIndex();
    } catch (...) {
      Doc.PopFlag();
      throw;
    }
    Doc.PopFlag();
  } else {
    pasteNormally(Doc, Data, source, plain, repairsTable);
  }
  joinPastedLists(Doc);
  if (tablePar >= 0 && tablePar < Doc.GetParCount() && IsParInTable(Doc, tablePar) && !Doc.Flag(mfKeepStatusMessage))
    NormalizeTable(Doc, tablePar);
  // The computed fields a clip brought show their values here, over the
  // caret's story (not in a hidden document, nor when nothing went in).
  if (clipFieldCodes.any() && !Doc.Flag(mfKeepStatusMessage) && !Doc.Flag(mfHidden) &&
      Doc.CurrentOperation && Doc.CurrentOperation->Steps && Doc.CurrentOperation->Steps->Count > 0) {
    const std::int32_t story = Doc.GetStoryOfPar(Doc.Caret.Par);
    const std::int32_t first = Doc.GetStoryFirstPar(story), last = Doc.GetStoryLastPar(story);
    TFragment range;
    MakeFragment(first, 0, last, Doc.GetPar(last)->GetLength(), range);
    Doc.PushFlagOff(mfRulersFollow);
    try {
      UpdateFields(Doc, nullptr, &range, clipFieldCodes);
    } catch (...) {
      Doc.PopFlag();
      throw;
    }
    Doc.PopFlag();
  }
}

void InsertSymbol(TDoc& Doc, std::int32_t Code, const std::string& FontName, std::uint8_t Entry) {
  UpdateCaretFormats(Doc, Doc.Caret, false);
  TCharFormat format = Doc.TypingFormat;
  TMemory content;
  const auto c = static_cast<char16_t>(Code);
  std::uint32_t codePage = 0;
  bool asByte = false;
  std::uint8_t byte = static_cast<std::uint8_t>(Code & 0xFF);
  if (Entry == 1) {
    codePage = GetACP();
    asByte = true;
  } else if (c < 128) {
    asByte = true;
  } else {
    for (std::uint32_t cp : {1252u, 1250u, 1251u, 1253u, 1254u, 1257u}) {
      char out[4] = {};
      BOOL usedDefault = FALSE;
      const WCHAR w = c;
      if (WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, &w, 1, out, 4, nullptr, &usedDefault) == 1 && !usedDefault &&
          static_cast<std::uint8_t>(out[0]) >= 32) {
        codePage = cp;
        byte = static_cast<std::uint8_t>(out[0]);
        asByte = true;
        break;
      }
    }
  }
  if (!FontName.empty()) {
    const std::int32_t charset = codePage ? static_cast<std::int32_t>(CodePageToCharset(codePage)) : 1;
    const std::int32_t font = GetFontManager()->FindOrAddFont(FontName, charset, false);
    if (font >= 0) format.Font = font;
  }
  if (Code < 0 || Code > 0xFFFF || (!asByte && c < 32)) throw EQuilloraError("Invalid character.");
  for (int f = 0; f < CharFormatFieldCount; ++f)
    AppendContentRecord(content, static_cast<std::uint8_t>(f), format.Field(f));
  const std::uint8_t special = asByte ? 255 : GetSpecialCharKind(c);
  if (asByte) {
    if (byte < 32) throw EQuilloraError("Invalid character.");
    content.AppendByte(byte);
  } else if (special != 255) {
    AppendContentRecord(content, ccSpecialChar, special);
  } else {
    AppendContentRecord(content, ccWideChar, c);
  }
  Doc.PushFlag(mfSymbolCharsetFont);
  try {
    InputContent(Doc, content, 0, 0);
    // A private-use character means something only in its symbol font: a
    // SYMBOL field around it keeps the two together.
    if (Code >= 0xE000 && Code <= 0xF8FF && Doc.Caret.Offset > 0) {
      std::string face = FontName;
      if (face.empty()) GetRegFontFaceName(GetFontManager()->GetFont(format.Font), face);
      auto* field = new TField(FieldKindCode);
      field->FieldType = ftSymbol;
      BuildSymbolInstruction(Code, Utf8ToWide(face), field->Instruction);
      Doc.Refs.Add(field);
      auto* step = new TInsDelFieldOperation(&Doc, 0, field);
      step->StartPar = step->EndPar = Doc.Caret.Par;
      step->StartOffset = Doc.Caret.Offset - 1;
      step->StartMarksBefore = TDoc::FieldSlotLast;
      step->EndOffset = Doc.Caret.Offset;
      step->EndMarksBefore = 0;
      RunStep(Doc, step);
      Doc.UpdateFieldIndex();
    }
  } catch (...) {
    Doc.PopFlag();
    throw;
  }
  Doc.PopFlag();
}

void InsertFile(TDoc& Doc, const std::string& FileName, std::int32_t FileFormat) {
  TPasteData data;
  data.Kind = pkFile;
  data.FileName = FileName;
  data.FileFormat = FileFormat;
  Doc.PerformOperation(okPaste, {&data});
}
