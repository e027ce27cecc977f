// The page around the writer: picture names beside the page and the plain
// page save.
#include <chrono>
#include <filesystem>

#include "core/settings/Options.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Par.h"
#include "files/SaveDriver.h"
#include "formats/web/HtmlWriter.h"

namespace fs = std::filesystem;

namespace {

// Names the pictures of a saved web page and runs the save itself. WriteWebPage fills the state
// shared through WebPage(), calls SaveDocument while that state stands, and clears it afterwards.
// FilesFolder has to be set before AssignPictureNames runs, because MakePictureName builds it into
// each name. A picture's number is its index in PictureNames, where slot 0 belongs to the page
// background.
std::string toLower(std::string S) {
  for (char& c : S) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return S;
}

}  // namespace

std::int32_t WebPageBackgroundColor() { return WebPage().Clipboard ? NoValue : Options.SaveAsWeb.BkClr; }

const std::string& WebPageBackgroundPicture() {
  static const std::string none;
  return WebPage().Clipboard ? none : Options.SaveAsWeb.BkImg;
}

// The mask drops the top bit, so the value also fits a signed 32-bit integer; as milliseconds it
// wraps after about 24.8 days.
std::uint32_t WebPageTickCount() {
  if (WebPage().TickCount) return WebPage().TickCount() & 0x7FFFFFFFu;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<std::uint32_t>(ms.count()) & 0x7FFFFFFFu;
}

// Counter moves on even past names already taken, so the caller's next call starts behind this
// one. Counter 7 with ".png" gives "Img000007.png" behind the files folder, and numbers above six
// digits are kept whole. The result is relative to Folder.
std::string MakePictureName(const std::string& Folder, std::int32_t& Counter, const std::string& Extension) {
  const TWebPage& page = WebPage();
  const std::string base = Folder.empty() || Folder.back() == '/' ? Folder : Folder + "/";
  std::error_code ec;
  for (;;) {
    std::string number = std::to_string(Counter++);
    if (number.size() < 6) number.insert(0, 6 - number.size(), '0');
    if (page.Clipboard) number = std::to_string(WebPageTickCount()) + number;
    const std::string name = page.FilesFolder + "Img" + number + Extension;
    // With the error code, a failed check counts as not existing and ends the loop instead of
    // throwing.
    if (!fs::exists(base + name, ec)) return name;
  }
}

void AssignPictureNames(TDoc& Doc, const std::string& Folder) {
  TWebPage& page = WebPage();
  page.PictureNames.clear();
  page.PictureNumbers.clear();
  page.NamesAssigned = true;
  std::int32_t counter = 1;
  std::error_code ec;
  // Slot 0 is filled even without a background, with an empty name, so the first picture is number
  // 1 in both cases.
  const std::string& background = WebPageBackgroundPicture();
  if (!background.empty() && fs::is_regular_file(background, ec))
    page.PictureNames.push_back(MakePictureName(Folder, counter, toLower(fs::path(background).extension().string())));
  else
    page.PictureNames.emplace_back();
  const std::int32_t last = Doc.StoryParCounts[0] + Doc.StoryParCounts[1] + Doc.StoryParCounts[2] - 1;
  auto nameObjects = [&](const TPar& Par) {
    for (TContentCursor k(Par.Content); !k.AtEnd(); k.Next()) {
      if (!k.AtRecord() || (k.Code() != ccPicture && k.Code() != ccObject)) continue;
      const auto* object = Doc.Refs.GetAs<TDocObject>(k.Value());
      // A picture met again keeps its first number and gets no second name.
      if (!object || page.PictureNumbers.count(object)) continue;
      const bool jpeg = object->Image && object->Image->ImageKind == ikJpeg;
      page.PictureNumbers[object] = static_cast<std::int32_t>(page.PictureNames.size());
      page.PictureNames.push_back(MakePictureName(Folder, counter, jpeg ? ".jpg" : ".png"));
    }
  };
  for (std::int32_t p = 0; p <= last && p < Doc.GetParCount(); ++p) {
    const TPar* par = Doc.GetPar(p);
    if (par->GetList() && par->LabelPar) nameObjects(*par->LabelPar);  // a picture bullet
    nameObjects(*par);
  }
}

std::int32_t WriteWebPage(TDoc& Doc, const std::string& FileName) {
  TWebPage& page = WebPage();
  // "report.html" gives "report_files/"; otherwise the pictures land beside the page.
  page.FilesFolder = Options.SaveAsWeb.SepFldr ? fs::path(FileName).stem().string() + "_files/" : std::string();
  const std::string savedName = Doc.FileName;
  Doc.FileName = FileName;
  AssignPictureNames(Doc, fs::path(FileName).parent_path().string());
  TDocSavingOptions o;
  o.Flags = soHtml | soCopy;
  o.Format = dfText;
  const std::int32_t last = Doc.GetStoryLastPar(StoryMain);
  o.Range.EndPos.Par = last;
  o.Range.EndPos.Offset = Doc.GetPar(last)->GetLength();
  const std::int32_t result = SaveDocument(Doc, o);
  Doc.FileName = savedName;
  // The names are keyed by object pointers of this document, so they must not outlive the save.
  page.PictureNames.clear();
  page.PictureNumbers.clear();
  page.NamesAssigned = false;
  page.FilesFolder.clear();
  return result;
}
