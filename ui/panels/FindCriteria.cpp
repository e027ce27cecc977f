// The format criteria of the Find / Replace window: the font, paragraph,
// style and language buttons under each box open their dialog on the
// window's format record of that box, and the window shows the result in the
// buttons' hints.
#include "core/text/Languages.h"
#include "document/model/Doc.h"
#include "document/model/Section.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandRunners.h"
#include "ui/panels/FindForm.h"
#include "ui/panels/StyleNameFrm.h"
#include "ui/panels/find/Pattern.h"

namespace {

// Help topics and options of the dialogs as search criteria.
constexpr std::int32_t helpFontFormat = 9000, helpParFormat = 10000, helpLanguage = 16000;
// The font dialog offers undefined values on both sides, and "(Any)"
// highlight on the find side; the paragraph dialog's search mode; the
// language chooser offers the neutral language.
constexpr std::int32_t fontFindOptions = 9, fontReplaceOptions = 1, parSearchMode = 1, langNeutral = 1;

TFindFormat& criteria(bool Replace) { return FindWindowState.FindFormats[Replace ? 1 : 0]; }

bool refreshed(bool Changed) {
  if (Changed && FindReplaceForm) FindReplaceForm->UpdateLayout(false);
  return Changed;
}

bool editFont(bool Replace) {
  const auto& dialog = CommandRunners().FontFormatDialog;
  if (!dialog) return false;
  TCharFormat format = criteria(Replace).CharFormat;
  // The language has a button of its own: the dialog leaves it alone.
  const std::int32_t language = format.Language;
  if (!dialog(format, Replace ? fontReplaceOptions : fontFindOptions, helpFontFormat)) return false;
  format.Language = language;
  criteria(Replace).CharFormat = format;
  return refreshed(true);
}

bool editParagraph(bool Replace) {
  const auto& dialog = CommandRunners().ParagraphFormatDialog;
  if (!dialog) return false;
  TParFormat format = criteria(Replace).ParFormat;
  TPageParams page;
  InitPageParams(page);
  if (TDoc* doc = CommandHooks().ActiveDoc ? CommandHooks().ActiveDoc() : nullptr) doc->GetCaretPageParams(page);
  if (!dialog(format, page, parSearchMode, helpParFormat)) return false;
  // The style is the style button's.
  format.StyleIndex = criteria(Replace).ParFormat.StyleIndex;
  criteria(Replace).ParFormat = format;
  return refreshed(true);
}

bool editStyle(bool Replace) {
  std::u16string name = criteria(Replace).StyleName;
  if (!ShowStyleNameDialog(name)) return false;
  criteria(Replace).StyleName = name;
  return refreshed(true);
}

bool editLanguage(bool Replace) {
  const auto& choose = CommandRunners().ChooseLanguage;
  if (!choose) return false;
  std::int32_t language = criteria(Replace).CharFormat.Language;
  if (language == FormatUnset) language = LangNotSet;
  if (!choose(language, langNeutral, "Language", helpLanguage)) return false;
  criteria(Replace).CharFormat.Language = language == LangNotSet ? FormatUnset : language;
  return refreshed(true);
}

}  // namespace

void InstallFindCriteria() {
  TCommandRunners& r = CommandRunners();
  r.FindCriteriaFont = editFont;
  r.FindCriteriaParagraphFormat = editParagraph;
  r.FindCriteriaStyle = editStyle;
  r.FindCriteriaLanguage = editLanguage;
}
