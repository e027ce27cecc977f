// Following hyperlinks in the program (see HyperlinkHost.h).
#include "ui/shell/HyperlinkHost.h"

#include <filesystem>
#include <string>

#include "core/settings/Options.h"
#include "core/shell/URL.h"
#include "document/model/Doc.h"
#include "operations/Hyperlinks.h"
#include "ui/commands/CommandRunners.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/clipboard/ClipboardServices.h"

namespace {

// LoadSave: open links to documents and pictures the program reads in the program.
constexpr std::uint32_t openLinkedDocumentsFlag = 0x0100;

// A link's file as the dispatcher names documents: a full path.
std::string fullPath(const std::string& FileName) {
  // The path is made absolute and its "." and ".." parts are folded as text, without following
  // links: with "/home/u" as the current folder, "a/../b.txt" becomes "/home/u/b.txt". If the
  // absolute path cannot be formed, the name goes on as it was given.
  std::error_code ec;
  const std::filesystem::path path = std::filesystem::absolute(FileName, ec);
  return ec ? FileName : path.lexically_normal().string();
}

class TProgramHyperlinkHost : public THyperlinkHost {
 public:
  bool ActivateOpenDocument(const std::string& FileName) override {
    TDocDispatcher* d = GetDocDispatcher();
    TDoc* doc = d ? d->FindDocument(fullPath(FileName), true) : nullptr;
    // Without a dispatcher doc is null too, so past this line d is known to be set.
    if (!doc) return false;
    d->ActivateDocument(doc);
    return true;
  }
  bool OpenLinkedDocumentsInProgram() override { return (Options.LoadSave.Flags & openLinkedDocumentsFlag) != 0; }
  void OpenDocumentInProgram(const std::string& FileName) override {
    if (TDocDispatcher* d = GetDocDispatcher()) d->OpenFile(fullPath(FileName));
  }
  // The leading "::" picks the global function; without it the method would call itself without
  // end.
  bool PutTextOnClipboard(const std::string& Text) override { return ::PutTextOnClipboard(Text); }
};

}  // namespace

void InstallHyperlinkHooks() {
  // Static, because the host is registered by address and must outlive this call.
  static TProgramHyperlinkHost host;
  SetHyperlinkHost(&host);
  TCommandRunners& r = CommandRunners();
  // The runner passes the field by reference, FollowHyperlink takes a pointer.
  r.FollowHyperlink = [](TDoc& Doc, TField& Link) { FollowHyperlink(Doc, &Link); };
  r.CanGoHyperlinkHistory = CanWalkLinkHistory;
  r.GoHyperlinkHistory = [](TDoc& Doc, bool Forward) {
    if (Forward) LinkHistoryForward(Doc);
    else LinkHistoryBack(Doc);
  };
  r.CloseHyperlinkHistory = CloseLinkHistory;
}
