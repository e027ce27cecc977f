/*
 * Supplies the built-in defaults of the user's settings and the one global record that holds them.
 * The constructor turns on sorting for the two autocorrect lists and then calls Reset, which
 * replaces group after group with a freshly built one and fills in what a member initialiser
 * cannot give: the tables below, the locale's unit and the user name.
 */
#include "core/settings/Options.h"

#include <langinfo.h>

#include "core/ui/MessageBox.h"
#include "core/utils/Locale.h"

// The index is the format number, while the settings store keeps the name, so a changed name
// orphans values already stored.
const std::array<const char*, WritableFormatCount> WritableFormatNames = {"RTF", "DOC", "DOCX", "COD", "TXT"};

const std::array<std::uint32_t, 72> DefaultColorPalette = {
    0x000000, 0x4F4F2F, 0x908070, 0x696969, 0x808080, 0xA9A9A9, 0xC0C0C0, 0xD3D3D3, 0x006400, 0x008000, 0x808000,
    0x008080, 0xAAB220, 0xAACD66, 0x32CD9A, 0x00FF00, 0x800000, 0xFF0000, 0xEE687B, 0xFFBF00, 0xE6D8AD, 0xFFFF00,
    0xD4FF7F, 0xFFFFE0, 0xEE687B, 0x800080, 0xCC3299, 0xD355BA, 0xFF00FF, 0xEE82EE, 0xDDA0DD, 0xFAE6E6, 0x8515C7,
    0x9314FF, 0xB469FF, 0xCBC0FF, 0x507FFF, 0x4763FF, 0x008CFF, 0x00A5FF, 0x00008B, 0x2222B2, 0x3C14DC, 0x0000FF,
    0x7A96E9, 0x7280FA, 0x8080F0, 0x7AA0FF, 0x000080, 0x8F8FBC, 0x2A2AA5, 0x1E69D2, 0x60A4F4, 0xB3DEF5, 0xC4E4FF,
    0xDCF8FF, 0x6BB7BD, 0x00D7FF, 0x00FFFF, 0x8CE6F0, 0xB9DAFF, 0xB5E4FF, 0xD2FAFA, 0xE0FFFF, 0xE1E4FF, 0xF5F0FF,
    0xE6F0FA, 0xF0FFFF, 0xDCF5F5, 0xFFF8F0, 0xFFFFF0, 0xFFFFFF};

const std::array<std::int32_t, 16> DefaultFontSizes = {16, 18, 20, 22, 24, 28, 32, 36, 40, 44, 48, 52, 56, 72, 96, 144};

const char* const DefaultAutocorrectFileExts =
    "asp\ravi\rbak\rbat\rbmp\rcab\rcfg\rchm\rcod\rcom\rcss\rdat\rdll\rdoc\rdocx\rdot\remf\rexe\rgif\rhlp\rhtm\rhtml"
    "\rinf\rini\rjpeg\rjpg\rjs\rlnk\rlog\rmp3\rmpeg\rmpg\rocx\rpcx\rpdf\rphp\rpl\rpng\rrar\rrtf\rshtml\rtga\rtif"
    "\rtiff\rtmp\rttf\rtxt\rwav\rwmf\rwmv\rwri\rxhtml\rxls\rxml\rzip";
const char* const DefaultDomainEndings = "au\rcom\rde\redu\rfr\rgov\rnet\rnz\rorg\rtv\ruk";

// Indexed by page, giving the number kept in the settings: page 2 is stored as 7. The numbers must
// stay a permutation of 0-9.
const std::array<std::uint8_t, 10> ControlBoardPageNumbers = {0, 1, 7, 2, 3, 4, 9, 8, 5, 6};

namespace {

void setLines(TStringList& List, const char* Text) {
  List.Clear();
  std::string line;
  // The end of the text closes a line just as CR does, so "a\rb" gives two lines and an empty text
  // gives one empty line.
  for (const char* p = Text;; ++p) {
    if (*p == '\r' || *p == 0) {
      List.Add(line);
      line.clear();
      if (*p == 0) break;
    } else {
      line += *p;
    }
  }
}

}  // namespace

TOptions::TOptions() {
  // Sorting is switched on before Reset adds the first entries.
  Autocorrect.FileExts.SetSorted(true);
  Autocorrect.DomainEndings.SetSorted(true);
  Reset();
}

void TOptions::Reset() {
  Internal = TInternalOptions{};
  Internal.OptMsgs.assign(OptionalMessageCount, 0);
  NewDoc = TNewDocParams{};
  General = TGeneralOptions{};
  General.FontSizes.assign(DefaultFontSizes.begin(), DefaultFontSizes.end());
  // The unit follows the user's locale: centimetres where it measures in the
  // metric system, else inches.
#ifdef _NL_MEASUREMENT_MEASUREMENT
  General.Measurements = (nl_langinfo(_NL_MEASUREMENT_MEASUREMENT)[0] == 1) ? 0 : 1;
#endif
  GetWindowsUserName(General.UsrName);
  View = TViewOptions{};
  Edit = TEditOptions{};
  LoadSave = TLoadSaveOptions{};
  Print = TPrintOptions{};
  Spellcheck = TSpellcheckOptions{};
  PageNum = TPageNumOptions{};
  Colors.Scheme = TColorScheme();
  Colors.UserSchemes.clear();
  Colors.SmrtClrs = 1;
  // The automatic colour marker must stay first: loading and saving treat entry 0 as the marker
  // and leave it out of the stored text.
  Colors.Palette.assign(1, AutoColorMarker);
  Colors.Palette.insert(Colors.Palette.end(), DefaultColorPalette.begin(), DefaultColorPalette.end());
  Colors.MoreCols = 0;
  Colors.ColDlg_CustCols.fill(0xFFFFFFFFu);
  Autocorrect.Flags = 0x1BFF;
  setLines(Autocorrect.FileExts, DefaultAutocorrectFileExts);
  setLines(Autocorrect.DomainEndings, DefaultDomainEndings);
  SaveAsWeb = TSaveAsWebOptions{};
  // Copies the user name, so it has to come after GetWindowsUserName.
  SaveAsWeb.Author = General.UsrName;
  ClipLib = TClipLibraryOptions{};
  DateTime.Clear();
  DateTime.CaseFormat = 0;
  DateTime.UpdDtTm = 0;
  OverusedWords = TOverusedWordsOptions{};
}

TOptions Options;
