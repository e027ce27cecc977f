// The DOCX writer's entry and its package: content types, relationships,
// settings, core and extended properties, and the zip archive that carries
// the parts into the save driver's output.
#include "formats/docx/DocxWriter.h"

#include <algorithm>
#include <climits>
#include <exception>

#include "core/settings/Options.h"
#include "core/ui/Dates.h"
#include "document/model/Doc.h"
#include "document/model/Section.h"
#include "files/SaveDriver.h"
#include "formats/docx/DocxWriterState.h"
#include "codecs/xml/Xml.h"
#include "codecs/zip/Zip.h"

namespace {

// The header ends in a carriage return alone. It is handed to XmlToText for each part, and
// PackBody and Zip must pass the same one so that their heads of the document part compare equal.
const char* const xmlHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r";
// Prefix for the relationship types that AddRelationship writes: the short type "settings" becomes
// this address with "settings" at its end.
const std::string officeRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
const std::string docType = "application/vnd.openxmlformats-officedocument.";

// The folder of a package path with its trailing "/" ("" for the root).
std::string folderOf(const std::string& Path) {
  // For "word/document.xml" the slash is at 4, so the first 5 characters, "word/", are returned.
  const std::size_t slash = Path.rfind('/');
  return slash == std::string::npos ? std::string() : Path.substr(0, slash + 1);
}

std::string isoDate(double Date) {
  std::string s;
  FormatISODateTime(s, Date);
  return s;
}

}  // namespace

TDocxWriter::TDocxWriter(TSaveContext& Context) : Ctx(Context), Doc(*Context.Doc), Range(Context.Options.Range) {}

// The packing task works on members of this object, so it must have ended before they go. It is
// waited for with wait(), not get(), because get() would rethrow the task's exception out of a
// destructor.
TDocxWriter::~TDocxWriter() {
  if (PackDone.valid()) PackDone.wait();
  for (TXML* root : Trees) root->FreeTree();
}

// Trees owns the part until the destructor frees it, and its order is the order in the archive.
// Zip takes the front entry for the content types, so that part has to be created first.
TXML* TDocxWriter::NewPart(const std::string& FileName, const std::string& RootName) {
  auto* root = new TXML(RootName);
  root->SetFileName(FileName);
  Trees.push_back(root);
  return root;
}

// PartName is the absolute path with a leading "/", unlike the file name given to NewPart. Types
// must already exist.
void TDocxWriter::AddOverride(const std::string& PartName, const std::string& ContentType) {
  TXML* e = Types->AddChild("Override");
  e->AddAttr("PartName", PartName);
  e->AddAttr("ContentType", ContentType);
}

// Extension is an index into the table below: 0 jpeg, 1 png, 2 emf, 3 wmf. It is not checked, so
// callers must stay within 0 to 3. Repeated calls for one extension add a single entry.
void TDocxWriter::AddDefault(int Extension) {
  if (DefaultAdded[Extension]) return;
  DefaultAdded[Extension] = true;
  TXML* e = Types->AddChild("Default");
  static const char* const names[4][2] = {
      {"jpeg", "image/jpeg"}, {"png", "image/png"}, {"emf", "image/x-emf"}, {"wmf", "image/x-wmf"}};
  e->AddAttr("Extension", names[Extension][0]);
  e->AddAttr("ContentType", names[Extension][1]);
}

// The relationships part is made on first use: for "word/document.xml" it is
// "word/_rels/document.xml.rels". A target already listed for this part gives back its existing
// id, whatever Type is asked for. RelCounter is shared by all parts, so ids made here do not
// repeat between them.
std::string TDocxWriter::AddRelationship(TXML* Part, const std::string& Type, const std::string& Target) {
  if (!Part->Rels()) {
    const std::string& name = Part->FileName();
    const std::size_t slash = name.rfind('/');
    const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    Part->SetRels(NewPart(folderOf(name) + "_rels/" + file + ".rels", "Relationships"));
    Part->Rels()->AddAttr("xmlns", "http://schemas.openxmlformats.org/package/2006/relationships");
  }
  // The target is widened one char to one UTF-16 unit, which is exact for ASCII text.
  const std::u16string wideTarget(Target.begin(), Target.end());
  TXML* found = Part->Rels()->FindChildByAttr("Relationship", "Target", wideTarget);
  std::u16string id;
  if (found != NullXml && found->GetAttr("Id", id)) return std::string(id.begin(), id.end());
  const std::string newId = "rId" + std::to_string(RelCounter++);
  TXML* r = Part->Rels()->AddChild("Relationship");
  r->AddAttr("Id", newId);
  r->AddAttr("Type", officeRel + Type);
  r->AddAttr("Target", Target);
  return newId;
}

void TDocxWriter::AddWordNamespaces(TXML* Root) {
  Root->AddAttr("xmlns:ve", "http://schemas.openxmlformats.org/markup-compatibility/2006");
  Root->AddAttr("xmlns:o", "urn:schemas-microsoft-com:office:office");
  Root->AddAttr("xmlns:r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships");
  Root->AddAttr("xmlns:m", "http://schemas.openxmlformats.org/officeDocument/2006/math");
  Root->AddAttr("xmlns:v", "urn:schemas-microsoft-com:vml");
  Root->AddAttr("xmlns:wp", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing");
  Root->AddAttr("xmlns:w10", "urn:schemas-microsoft-com:office:word");
  Root->AddAttr("xmlns:w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main");
  Root->AddAttr("xmlns:wne", "http://schemas.microsoft.com/office/word/2006/wordml");
}

void TDocxWriter::WriteSettings() {
  TXML* settings = NewPart("word/settings.xml", "w:settings");
  settings->AddAttr("xmlns:o", "urn:schemas-microsoft-com:office:office");
  settings->AddAttr("xmlns:r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships");
  settings->AddAttr("xmlns:m", "http://schemas.openxmlformats.org/officeDocument/2006/math");
  settings->AddAttr("xmlns:v", "urn:schemas-microsoft-com:vml");
  settings->AddAttr("xmlns:w10", "urn:schemas-microsoft-com:office:word");
  settings->AddAttr("xmlns:w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main");
  settings->AddAttr("xmlns:sl", "http://schemas.openxmlformats.org/schemaLibrary/2006/main");
  AddOverride("/word/settings.xml", docType + "wordprocessingml.settings+xml");
  // Needs Document to exist. The target is relative to the folder of the document part, hence no
  // "word/" before it.
  AddRelationship(Document, "settings", "settings.xml");

  // During print preview the values are taken from SavedZoom, which holds the zoom at index 0 and
  // the mode at index 1.
  std::int32_t zoom = Doc.Zoom, mode = Doc.ZoomMode;
  if (Doc.PrintPreview) {
    zoom = Doc.SavedZoom[0];
    mode = Doc.SavedZoom[1];
  }
  static const char* const modes[] = {"none", "bestFit", "textFit", "fullPage", "fullPage"};
  TXML* e = settings->AddWChild("zoom");
  // Modes 3 and 4 both give "fullPage"; a mode outside 0 to 4 falls back to "none".
  e->AddWAttr("val", modes[mode >= 0 && mode <= 4 ? mode : 0]);
  e->AddWAttr("percent", std::to_string(zoom));
  settings->AddWChild("defaultTabStop")->AddWAttr("val", std::to_string(Doc.DefaultTabWidth));
  if (Doc.Hyphenation.Auto) settings->AddWChild("autoHyphenation");
  if (!Doc.Hyphenation.Capitals) settings->AddWChild("doNotHyphenateCaps");
  settings->AddWChild("hyphenationZone")->AddWAttr("val", std::to_string(Doc.Hyphenation.Zone));
  const char* const noteNames[2][2] = {{"footnotePr", "footnote"}, {"endnotePr", "endnote"}};
  for (int kind = 0; kind < 2; ++kind) {
    // These flags are read before the story is written, so the context must already know whether
    // there are notes when Build starts.
    if (!(kind == 0 ? Ctx.HasFootnotes : Ctx.HasEndnotes)) continue;
    TXML* pr = settings->AddWChild(noteNames[kind][0]);
    pr->AddWChild(noteNames[kind][1])->AddWAttr("id", "0");
    pr->AddWChild(noteNames[kind][1])->AddWAttr("id", "1");
  }
  // These two settings hold for the whole document in this format, so the first section decides
  // for all.
  if (Doc.Sections && Doc.Sections->Count > 0) {
    const TPageParams& first = Doc.Sections->Get<TSection>(0)->PageParams;
    if (first.FacingPages) settings->AddWChild("evenAndOddHeaders");
    if (first.MirrorMargins) settings->AddWChild("mirrorMargins");
  }
}

void TDocxWriter::WriteCoreProperties() {
  TXML* core = NewPart("docProps/core.xml", "cp:coreProperties");
  core->AddAttr("xmlns:cp", "http://schemas.openxmlformats.org/package/2006/metadata/core-properties");
  core->AddAttr("xmlns:dc", "http://purl.org/dc/elements/1.1/");
  core->AddAttr("xmlns:dcterms", "http://purl.org/dc/terms/");
  core->AddAttr("xmlns:dcmitype", "http://purl.org/dc/dcmitype/");
  core->AddAttr("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
  AddOverride("/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml");
  const TDocProps& p = Doc.Props;
  auto text = [&](const char* name, const std::u16string& value) {
    if (!value.empty()) core->AddChild(name)->Text = value;
  };
  // The dcterms elements must carry the W3CDTF type; cp:lastPrinted is written without one, hence
  // the typed switch.
  auto date = [&](const char* name, double value, bool typed) {
    TXML* e = core->AddChild(name);
    if (typed) e->AddAttr("xsi:type", "dcterms:W3CDTF");
    const std::string s = isoDate(value);
    e->Text.assign(s.begin(), s.end());
  };
  text("dc:creator", p.Author);
  if (p.Created != 0) date("dcterms:created", p.Created, true);
  // Written only when it differs from the author. The modification date below is likewise left out
  // when it equals the creation date, and a date of 0 counts as not set.
  if (p.LastModifiedBy != p.Author) text("cp:lastModifiedBy", p.LastModifiedBy);
  if (p.LastModified != 0 && p.LastModified != p.Created) date("dcterms:modified", p.LastModified, true);
  if (p.LastPrinted != 0) date("cp:lastPrinted", p.LastPrinted, false);
  text("dc:title", p.Title);
  text("dc:subject", p.Subject);
  text("cp:keywords", p.Keywords);
  text("dc:description", p.Comments);
}

void TDocxWriter::WriteExtendedProperties() {
  TXML* app = NewPart("docProps/app.xml", "Properties");
  app->AddAttr("xmlns", "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties");
  app->AddAttr("xmlns:vt", "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes");
  AddOverride("/docProps/app.xml", docType + "extended-properties+xml");
  app->AddChild("Application")->Text = u"Quillora Word Processor";
  // The private values travel as comments, which other programs ignore and
  // which leave the part well-formed under namespaces.
  auto value = [&](const char* name, std::int32_t v) {
    TXML* e = app->AddChild(name);
    e->IsComment = 1;
    const std::string s = std::to_string(v);
    e->Text.assign(s.begin(), s.end());
  };
  TXML* version = app->AddChild("qlr:appVersion");
  version->IsComment = 1;
  version->Text = u"3.2.14.0";
  const bool copy = (Ctx.Options.Flags & soCopy) != 0;
  if ((Options.LoadSave.Flags & 0x0008) != 0 && !copy) {
    // While a header or footer is edited, the caret it left in the text.
    const TTextPos& caret = Doc.EditedHeaderFooter ? Doc.HeaderFooterCaret : Doc.Caret;
    // A position of 0 is not written, so a caret at the very start leaves no entry.
    if (caret.Par > 0) value("qlr:caretPosPar", caret.Par);
    if (caret.Offset > 0) value("qlr:caretPosChar", caret.Offset);
  }
  // A target of 0 or a base of INT_MAX means there is nothing to keep. A copy drops the target
  // too, unless it is a safe copy, a backup or made with the clipboard history flag set.
  if (Doc.WritingTarget != 0 && Doc.WritingTargetRelTo != INT_MAX &&
      (!copy || Doc.SavingSafeCopy || Doc.CreatingBackup || Doc.Flag(mfClipboardHistory))) {
    value("qlr:wrtTargType", Doc.WritingTargetType);
    value("qlr:wrtTarg", Doc.WritingTarget);
    value("qlr:wrtTargRelTo", Doc.WritingTargetRelTo);
  }
  if (Ctx.Options.CopyingSelection || Ctx.Options.SavingSelection)
    value("qlr:tblSelType", Ctx.Options.TableSelectionKind);
}

// The order matters: Types comes first because AddOverride adds to it and Zip expects it at the
// front, and Document comes before WriteSettings, which adds a relationship to it.
void TDocxWriter::Build() {
  Types = NewPart("[Content_Types].xml", "Types");
  Types->AddAttr("xmlns", "http://schemas.openxmlformats.org/package/2006/content-types");
  TXML* e = Types->AddChild("Default");
  e->AddAttr("Extension", "rels");
  e->AddAttr("ContentType", "application/vnd.openxmlformats-package.relationships+xml");
  e = Types->AddChild("Default");
  e->AddAttr("Extension", "xml");
  e->AddAttr("ContentType", "application/xml");
  // The package's own relationships belong to no part, so they are built by hand with the fixed
  // ids rId1 to rId3. Their types are spelled out because the core properties one does not start
  // with officeRel.
  TXML* rels = NewPart("_rels/.rels", "Relationships");
  rels->AddAttr("xmlns", "http://schemas.openxmlformats.org/package/2006/relationships");
  const std::pair<const char*, const char*> fixed[3] = {
      {"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument", "word/document.xml"},
      {"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties", "docProps/core.xml"},
      {"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties", "docProps/app.xml"}};
  for (int i = 0; i < 3; ++i) {
    TXML* r = rels->AddChild("Relationship");
    r->AddAttr("Id", "rId" + std::to_string(i + 1));
    r->AddAttr("Type", fixed[i].first);
    r->AddAttr("Target", fixed[i].second);
  }
  AddOverride("/word/document.xml", docType + "wordprocessingml.document.main+xml");
  Document = NewPart("word/document.xml", "w:document");
  Document->PreserveSpace = 1;
  CurPart = Document;

  WriteSettings();
  WriteCoreProperties();
  WriteExtendedProperties();
  PrepareStyles();
  WriteNumbering();
  WriteStyles();

  // The root's attributes must be complete before the story is written: PackBody may compress the
  // head of the part meanwhile, and Zip fails if the head differs later.
  AddWordNamespaces(Document);
  Body = Document->AddWChild("body");
  WriteStory(Range, Document, Body, true);
  if (Ctx.Options.SavingSelection) {
    const TPar* last = Doc.GetPar(Range.EndPos.Par);
    // A selection that reaches the end of its last paragraph gets an empty paragraph after it.
    // With a paragraph of length 5, an end offset of 5 adds one and 4 does not.
    if (Range.EndPos.Offset >= last->GetLength()) Body->AddWChild("p");
  }
  // A switched-off separator line is only kept by the notes parts.
  if ((Doc.NoteSeparator & 3) != 3) {
    // Both parts are requested unless both low bits are set: values 0, 1 and 2 get here, 3 does
    // not.
    NotesPart(0);
    NotesPart(1);
  }
}

// Turns the finished children of the body into text and frees them, so that a long document is not
// held as a tree. Does nothing until Build has created Body. A flushed child can no longer be
// changed, and pointers to it are dead.
void TDocxWriter::FlushBody() {
  if (!Body) return;
  // The paragraph before is done: nothing is added to it once the next child begins.
  FinishParagraph();
  for (std::int32_t i = 0; i < Body->Count; ++i) {
    TXML* child = Body->Child(i);
    // The child is serialised apart from its root, so it is given the root's whitespace setting
    // first.
    child->PreserveSpace = Document->PreserveSpace;
    XmlAppendText(BodyText, *child);
    child->FreeTree();
  }
  // The children are already freed, so the list must be emptied too. PackBody also relies on the
  // body being empty when it looks for "<w:body/>".
  Body->Clear();
  // From 1,048,576 bytes on, the text is handed to the packer. A body that never gets there stays
  // in BodyText, and Zip writes it without a packer.
  if (BodyText.size() >= (1u << 20)) PackBody();
}

void TDocxWriter::PackBody() {
  if (!BodyPacker) {
    // The body is empty now, so the part's text shows where its children go.
    const std::string text = XmlToText(*Document, xmlHeader);
    const std::size_t empty = text.find("<w:body/>");
    // Nothing is lost here: BodyText is kept, and without a packer Zip puts it in place itself.
    if (empty == std::string::npos) return;
    BodyHead = text.substr(0, empty) + "<w:body>";
    BodyPacker = std::make_unique<TZipEntryPacker>();
    BodyPacker->Append(BodyHead);
  }
  // The previous task still reads PackingText, so it must end before the swap. This also keeps the
  // chunks in document order, with one task at a time.
  WaitPacked();
  // The swap passes the text on without copying, and BodyText takes over the old buffer, which is
  // then cleared for reuse.
  PackingText.swap(BodyText);
  BodyText.clear();
  // Until WaitPacked returns, BodyPacker and PackingText belong to the task; the caller goes on
  // filling BodyText meanwhile.
  PackDone = std::async(std::launch::async, [this] { BodyPacker->Append(PackingText); });
}

void TDocxWriter::WaitPacked() {
  // get() rethrows whatever the packing threw and leaves the future invalid, so a second call
  // returns at once.
  if (PackDone.valid()) PackDone.get();
}

bool TDocxWriter::Zip(const std::function<bool(const void*, std::size_t)>& Sink) {
  TZipFile zip;
  if (!zip.Open(Sink)) return false;
  // The content types first, as consumers that stream the archive expect.
  const std::string types = XmlToText(*Trees.front(), xmlHeader);
  bool ok = zip.AddData(types.data(), types.size(), Trees.front()->FileName());
  for (std::size_t i = 1; ok && i < Trees.size(); ++i) {
    const std::string text = XmlToText(*Trees[i], xmlHeader);
    // A part goes out whole from its tree, and so does the document part if none of its body was
    // flushed.
    if (Trees[i] != Document || (BodyText.empty() && !BodyPacker)) {
      ok = zip.AddData(text.data(), text.size(), Trees[i]->FileName());
      continue;
    }
    // The children written before go first in "body": the part is its head
    // up to "<w:body>", that text, and the rest.
    const std::string_view all(text);
    // The body has the first form if children are still in the tree, the second if all were
    // flushed. The tags are 8 and 9 characters long, which gives the offsets below. Only the
    // second form lacks an end tag, so close supplies it.
    const std::size_t open = all.find("<w:body>");
    const std::size_t empty = all.find("<w:body/>");
    std::string_view head, rest;
    const std::string_view close = open == std::string::npos && empty != std::string::npos ? "</w:body>" : "";
    if (open != std::string::npos) {
      head = all.substr(0, open + 8);
      rest = all.substr(open + 8);
    } else if (empty != std::string::npos) {
      head = all.substr(0, empty);
      rest = all.substr(empty + 9);
    } else {
      return false;
    }
    // BodyHead ends in "<w:body>", while head does so only in the open form. For the empty form
    // those 8 characters are cut off before the two are compared.
    if (BodyPacker) {
      // What was packed began with the head as it was then; it must still be.
      const std::string_view packedHead = std::string_view(BodyHead).substr(0, BodyHead.size() - (close.empty() ? 0 : 8));
      WaitPacked();
      // The packed head cannot be changed any more, so a root that was altered since then makes
      // the save fail.
      if (head != packedHead) return false;
      // BodyText holds what was flushed after the last packed chunk, so it comes next. In the open
      // form rest then brings the remaining children and the end tags.
      BodyPacker->Append(BodyText);
      BodyPacker->Append(close);
      BodyPacker->Append(rest);
      ok = BodyPacker->Finish() && zip.AddPacked(*BodyPacker, Trees[i]->FileName());
      BodyPacker.reset();
    } else {
      // The pieces are views into text and BodyText, so BodyText may be cleared only after AddData
      // has returned.
      std::vector<std::string_view> pieces{head};
      if (!close.empty()) pieces.emplace_back("<w:body>");
      pieces.emplace_back(BodyText);
      pieces.push_back(close);
      pieces.push_back(rest);
      ok = zip.AddData(pieces, Trees[i]->FileName());
    }
    BodyText.clear();
    BodyText.shrink_to_fit();
    PackingText.clear();
    PackingText.shrink_to_fit();
  }
  for (std::size_t i = 0; ok && i < Media.size(); ++i)
    ok = zip.AddData(Media[i].second.data(), Media[i].second.size(), Media[i].first);
  // The archive is closed even after an entry failed, but the result is true only if both went
  // well.
  return zip.Close() && ok;
}

// Returns 0 on success and 2 if the archive could not be completed.
std::int32_t WriteDocx(TSaveContext& Context) {
  // The program-wide switches, for the time of this write: no line breaks
  // between elements, and a zlib level that packs large XML parts fast (a
  // body of hundreds of megabytes packs in half the time of level 6, for a
  // package about a fifth larger).
  struct TSwitchGuard {
    // The old values are taken before the assignments below and put back on any way out,
    // exceptions included.
    bool Breaks = XmlWriteLineBreaks;
    int Level = ZlibCompressionLevel;
    ~TSwitchGuard() {
      XmlWriteLineBreaks = Breaks;
      ZlibCompressionLevel = Level;
    }
  } switchGuard;
  XmlWriteLineBreaks = false;
  ZlibCompressionLevel = 3;

  std::int32_t result = 0;
  {
    // The inner block destroys the writer before the guard. Its destructor waits for the packing
    // task, so the switches are not restored while that task runs.
    TDocxWriter writer(Context);
    writer.Build();
    // The archive goes through the driver's output (its new file, or memory),
    // which reports write errors and lets a failed save leave the old file.
    const bool ok = writer.Zip([&](const void* Data, std::size_t Count) {
      const auto* p = static_cast<const std::uint8_t*>(Data);
      while (Count > 0) {
        // WriteBytes is given a 32-bit count, so the data goes out in steps of at most 1 MiB: 2.5
        // MiB makes calls of 1, 1 and 0.5 MiB.
        const auto n = static_cast<std::int32_t>(std::min<std::size_t>(Count, 1u << 20));
        WriteBytes(Context, p, n);
        p += n;
        Count -= static_cast<std::size_t>(n);
      }
      return true;
    });
    if (!ok) result = 2;
  }
  return result;
}
