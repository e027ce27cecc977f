// Save as eBook (see EbookCommands.h).
#include "ui/commands/EbookCommands.h"

#include <filesystem>

#include "core/settings/Options.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/Section.h"
#include "ui/commands/CommandManager.h"

namespace fs = std::filesystem;

namespace {

// Load/save flag: new and saved files go to the documents folder.
constexpr std::uint16_t lsUseDocFolder = 0x80;

// The e-book settings the dialog may change, kept to be put back on cancel.
struct TEbookSettingsCopy {
  // Just the three e-book bits of the load and save flags; Take masks the rest away.
  std::uint16_t Flags;
  std::uint8_t Unit;
  std::string Left, Right, Top, Bottom;
  std::uint8_t FontSave;
  std::string Exceptions;

  static TEbookSettingsCopy Take() {
    const TLoadSaveOptions& o = Options.LoadSave;
    // The values must follow the order in which the fields are declared (left, right, top,
    // bottom): the aggregate is filled by position, and a swapped pair of strings would still
    // compile.
    return {static_cast<std::uint16_t>(o.Flags & (lsEbookPageMargins | lsEbookContinuousNotes | lsEbookEncloseNoteRefs)),
            o.EbookMargUnit, o.EbookMargL, o.EbookMargR, o.EbookMargT, o.EbookMargB, o.EbookFntSave, o.EbookFntEmbedEx};
  }
  void Restore() const {
    TLoadSaveOptions& o = Options.LoadSave;
    // Clears the three bits before putting the remembered ones in, so a bit switched on in the
    // dialog does not survive a cancel, while other load and save flags keep whatever value they
    // have by now.
    o.Flags = static_cast<std::uint16_t>((o.Flags & ~(lsEbookPageMargins | lsEbookContinuousNotes | lsEbookEncloseNoteRefs)) | Flags);
    o.EbookMargUnit = Unit;
    o.EbookMargL = Left;
    o.EbookMargR = Right;
    o.EbookMargT = Top;
    o.EbookMargB = Bottom;
    o.EbookFntSave = FontSave;
    o.EbookFntEmbedEx = Exceptions;
  }
};

// Decodes UTF-8 to UTF-16 one sequence at a time, the lead byte choosing the length. A length is
// taken only when all its bytes are there, so a sequence cut off by the end of the text is not
// read past it but falls through to a shorter case.
std::u16string fromUtf8(const std::string& Text) {
  std::u16string out;
  for (std::size_t i = 0; i < Text.size();) {
    const auto c = static_cast<unsigned char>(Text[i]);
    std::uint32_t cp = c;
    std::size_t n = 1;
    if (c >= 0xF0 && i + 3 < Text.size()) {
      cp = (c & 0x07u) << 18 | (Text[i + 1] & 0x3Fu) << 12 | (Text[i + 2] & 0x3Fu) << 6 | (Text[i + 3] & 0x3Fu);
      n = 4;
    } else if (c >= 0xE0 && i + 2 < Text.size()) {
      cp = (c & 0x0Fu) << 12 | (Text[i + 1] & 0x3Fu) << 6 | (Text[i + 2] & 0x3Fu);
      n = 3;
    } else if (c >= 0xC0 && i + 1 < Text.size()) {
      cp = (c & 0x1Fu) << 6 | (Text[i + 1] & 0x3Fu);
      n = 2;
    }
    // Code points beyond 16 bits become a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose
    // upper part 0x3D gives 0xD83D and whose lower ten bits 0x200 give 0xDE00.
    if (cp >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += n;
  }
  return out;
}

}  // namespace

TEbookCommandHooks& EbookCommandHooks() {
  static TEbookCommandHooks hooks;
  return hooks;
}

std::string EbookMetaKey(const TDoc& Doc) { return Doc.IsClippyBank ? std::string("Didora Vozo") : Doc.FileName; }

namespace {

std::string targetName(const TDoc& Doc, const char* Extension) {
  fs::path name(Doc.FileName);
  if ((Options.LoadSave.Flags & lsUseDocFolder) && !Options.LoadSave.DocFolder.empty())
    name = fs::path(Options.LoadSave.DocFolder) / name.filename();
  // Only the last extension is exchanged: "/a/report.v2.rtf" gives "/a/report.v2.epub", or
  // "/docs/report.v2.epub" when the flag is set and the documents folder is "/docs".
  name.replace_extension(Extension);
  return name.string();
}

}  // namespace

std::string EbookTargetName(const TDoc& Doc) { return targetName(Doc, ".epub"); }
std::string WebPageTargetName(const TDoc& Doc) { return targetName(Doc, ".htm"); }

TWebPageCommandHooks& WebPageCommandHooks() {
  static TWebPageCommandHooks hooks;
  return hooks;
}

void SaveAsWebPageCommand(TDoc& Doc) {
  TWebPageCommandHooks& hooks = WebPageCommandHooks();
  if (!hooks.RunWebPageForm || !hooks.WritePage) return;
  // Notes are numbered through the whole page: every section's restart
  // modes are continuous while it is written, and put back afterwards.
  std::vector<std::pair<std::uint8_t, std::uint8_t>> restarts;
  // A document without notes skips both layouts, as the list of saved modes then stays empty.
  const bool notes = Doc.StoryParCounts[StoryFootnotes] + Doc.StoryParCounts[StoryEndnotes] > 0;
  if (notes && Doc.Sections) {
    for (std::int32_t i = 0; i < Doc.Sections->Count; ++i) {
      TSection* s = Doc.Sections->Get<TSection>(i);
      restarts.emplace_back(s->FootnoteSettings.Restart, s->EndnoteSettings.Restart);
      s->FootnoteSettings.Restart = nrContinuous;
      s->EndnoteSettings.Restart = nrContinuous;
    }
    RelayoutDocument(Doc);
  }
  std::string target = WebPageTargetName(Doc);
  if (!hooks.RunSaveDialog || hooks.RunSaveDialog(target)) {
    // Copied before the dialog opens, because the dialog edits the global page options directly
    // and a cancel has to put the whole set back.
    const TSaveAsWebOptions saved = Options.SaveAsWeb;
    if (hooks.RunWebPageForm(Doc, target)) hooks.WritePage(Doc, target);
    else Options.SaveAsWeb = saved;
  }
  // A cancel in either dialog also arrives here, since the modes were changed before the dialogs
  // opened. The saved pairs are matched to the sections by index, and the second bound keeps the
  // loop inside the saved list.
  if (!restarts.empty()) {
    for (std::int32_t i = 0; i < Doc.Sections->Count && i < static_cast<std::int32_t>(restarts.size()); ++i) {
      TSection* s = Doc.Sections->Get<TSection>(i);
      s->FootnoteSettings.Restart = restarts[static_cast<std::size_t>(i)].first;
      s->EndnoteSettings.Restart = restarts[static_cast<std::size_t>(i)].second;
    }
    RelayoutDocument(Doc);
  }
}

// Remembered records win outright: once found they are returned at once, and none of the fallbacks
// below fills in what they leave empty.
TSaveDocAsEbook_Options InitialEbookMeta(const TDoc& Doc, const std::string& Target) {
  const TEbookCommandHooks& hooks = EbookCommandHooks();
  TSaveDocAsEbook_Options meta;
  if (hooks.GetMeta)
    if (const auto records = hooks.GetMeta(EbookMetaKey(Doc))) {
      DecodeEbookRecords(*records, meta);
      return meta;
    }
  meta.Title = Doc.Props.Title;
  // The stem drops folder and extension, so "/docs/Report.epub" proposes the title "Report".
  if (meta.Title.empty()) meta.Title = fromUtf8(fs::path(Target).stem().string());
  meta.Author = Doc.Props.Author;
  if (meta.Author.empty() && hooks.UserName) meta.Author = hooks.UserName();
  meta.Subject = Doc.Props.Subject;
  meta.Description = Doc.Props.Comments;
  if (hooks.Today) meta.Date = hooks.Today();
  // The last book lends its publisher and rights.
  const std::string& last = Options.LoadSave.Ebook_LastSavedDoc;
  if (hooks.GetMeta && !last.empty())
    if (const auto records = hooks.GetMeta(last)) DecodeEbookRecords(*records, meta, true);
  return meta;
}

void SaveAsEbookCommand(TDoc& Doc) {
  TEbookCommandHooks& hooks = EbookCommandHooks();
  if (!hooks.RunEbookForm || !hooks.WriteEbook) return;
  std::string target = EbookTargetName(Doc);
  if (hooks.RunSaveDialog && !hooks.RunSaveDialog(target)) return;
  // Taken before the form runs, because the form's controls write into Options as soon as they are
  // clicked.
  const TEbookSettingsCopy settings = TEbookSettingsCopy::Take();
  TSaveDocAsEbook_Options meta = InitialEbookMeta(Doc, target);
  if (!hooks.RunEbookForm(Doc, meta)) {
    settings.Restore();
    return;
  }
  // If the writer throws, nothing below runs: the stored metadata and the last-book key keep their
  // earlier values, and the converter is not started.
  hooks.WriteEbook(Doc, target, meta);
  const std::string key = EbookMetaKey(Doc);
  if (hooks.SetMeta) hooks.SetMeta(key, EncodeEbookRecords(meta));
  // The store's key is kept, not the book's file name, because InitialEbookMeta uses it to look up
  // the last book's records.
  Options.LoadSave.Ebook_LastSavedDoc = key;
  if (hooks.RunConverter) hooks.RunConverter(target);
}

void PlugEbookCommands(TCommandManager& Manager) {
  TCommandHandler h;
  h.Execute = [](TCommandManager& m, TCommandId) {
    if (TDoc* doc = m.GetTargetDoc()) SaveAsEbookCommand(*doc);
  };
  h.IsEnabled = [](TCommandManager& m, TCommandId) {
    // Tests the same two hooks as SaveAsEbookCommand, which would otherwise return without any
    // sign to the user. A missing document disables the command as well, but sets no reason here.
    if (!EbookCommandHooks().RunEbookForm || !EbookCommandHooks().WriteEbook) {
      m.SetDisabledReason(NotAvailableReason);
      return false;
    }
    return m.GetTargetDoc() != nullptr;
  };
  Manager.Plug(CmdSaveAsEbook, h);

  TCommandHandler web;
  web.Execute = [](TCommandManager& m, TCommandId) {
    if (TDoc* doc = m.GetTargetDoc()) SaveAsWebPageCommand(*doc);
  };
  web.IsEnabled = [](TCommandManager& m, TCommandId) {
    if (!WebPageCommandHooks().RunWebPageForm || !WebPageCommandHooks().WritePage) {
      m.SetDisabledReason(NotAvailableReason);
      return false;
    }
    return m.GetTargetDoc() != nullptr;
  };
  Manager.Plug(CmdSaveAsWebPage, web);
}
