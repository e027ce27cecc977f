#pragma once
// The web-page writer: a whole document as one UTF-8 HTML page, with its
// pictures as files beside the page, for Save As Web Page and for the
// clipboard's HTML copy. WriteHtml is the save driver's HTML step; the page
// settings below are filled by whoever asks for the page (WriteWebPage does
// it for a plain save) and read while it is written.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/model/Formats.h"

class TDoc;
class TDocObject;
struct TSaveContext;

struct TWebPage {
  // The files folder relative to the page, with a trailing "/", or empty.
  std::string FilesFolder;
  // One relative file name per picture; entry 0 is the background picture
  // when one is used.
  std::vector<std::string> PictureNames;
  std::unordered_map<const TDocObject*, std::int32_t> PictureNumbers;
  bool NamesAssigned = false;
  // The clipboard's copy: fragment markers and absolute picture sources.
  bool Clipboard = false;
  // Written without laying the document out into pages (a clipboard copy,
  // which has no pages): paragraph spacing is then the formats' own rather
  // than as laid out.
  bool SkipPagination = false;
  // The page head.
  std::u16string Title, Keywords, Author;
  // Test hook: the tick count used in clipboard picture names (0: the clock).
  std::uint32_t (*TickCount)() = nullptr;
};

// The settings of the page being written.
TWebPage& WebPage();
// The page's background colour and picture: the options' ones, none for the
// clipboard's copy, which takes the background of where it is pasted.
std::int32_t WebPageBackgroundColor();
const std::string& WebPageBackgroundPicture();
// The tick count in picture names (the page's test clock when it has one),
// top bit cleared.
std::uint32_t WebPageTickCount();

// The save driver's HTML step: 0 when written, 2 when writing stopped.
std::int32_t WriteHtml(TSaveContext& Context);

// Names the pictures of the document for a page written into Folder (the
// page's own folder): the background picture of the options first, then
// every picture bullet and object in paragraph order.
void AssignPictureNames(TDoc& Doc, const std::string& Folder);
// The next free picture name under Folder: FilesFolder + "Img" + six digits
// + the extension (".jpg" for JPEG data, else ".png"; a file's own extension).
std::string MakePictureName(const std::string& Folder, std::int32_t& Counter, const std::string& Extension);

// Writes the document as a web page into FileName with the options' folder
// setting; the document's own file name is kept. 0 when written.
std::int32_t WriteWebPage(TDoc& Doc, const std::string& FileName);
// ".htm" or ".html", in any case.
bool IsWebPageName(std::string_view FileName);

// The pieces of the page, shared with the e-book writer.
// Twips as points with one decimal ("12pt", "14.2pt").
std::string TwipsToCss(std::int32_t Twips);
// A number in the shortest general form with "." as separator.
std::string CssNumber(double Value);
// UTF-16 text as escaped UTF-8: runs of blanks keep their width, the
// reserved characters become entities.
std::string EscapeHtmlText(std::u16string_view Text);
// An attribute value as UTF-8 with &, <, > and " escaped.
std::string EscapeHtmlAttribute(std::u16string_view Text);
std::string EscapeHtmlAttribute(std::string_view Utf8);
std::string ParFormatToCss(const TParFormat& Format);
// Style mode: the declarations. Run mode: Open and Close texts around a run;
// BodySize is the size used for super- and subscripts without their own.
std::string CharFormatToCss(const TCharFormat& Format);
void CharFormatToHtml(const TCharFormat& Format, std::int32_t BodySize, std::string& Open, std::string& Close);
// Blanks as "%20", backslashes as "/".
std::string HtmlUrlPath(std::string_view Path);
