// The Control Board's Sections page (see Sections.h).
#include "ui/panels/Sections.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>

#include "core/Exceptions.h"
#include "core/containers/PooledList.h"
#include "core/settings/Options.h"
#include "core/text/Units.h"
#include "core/ui/Dates.h"
#include "core/ui/MessageBox.h"
#include "core/ui/ModalResult.h"
#include "core/ui/Scaling.h"
#include "core/utils/Locale.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/history/StructSteps.h"
#include "document/layout/Box.h"
#include "document/layout/Layout.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "files/DocFormats.h"
#include "files/LoadDriver.h"
#include "files/SaveDriver.h"
#include "operations/Deletion.h"
#include "operations/LocationPreview.h"
#include "operations/Notes.h"
#include "operations/SectionEndnotes.h"
#include "operations/SectionOperations.h"
#include "platform/nls/CodePages.h"
#include "platform/window/WinUser.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandManagerFlags.h"
#include "ui/commands/MenuBinding.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/framework/boxes/HyperBox.h"
#include "ui/framework/controls/Messages.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/ToolbarAppearance.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/widgets/Menus.h"
#include "ui/docwindow/DocForm.h"
#include "ui/panels/ControlBrd.h"
#include "ui/panels/PanelCommon.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/MainMenus.h"
#include "ui/shell/PreviewWindows.h"

namespace {

constexpr std::int32_t sectionsPage = 3;
constexpr TCommandId cmGoToSection = 15660, cmColumns = 15600, cmPageNumbering = 15700, cmSectionDoubleClick = 15675,
                     cmShowWhiteSpace = 8110;
constexpr std::uint8_t unFormatSectionsName = 42;
constexpr std::int32_t whiteSpaceHidden = 0x8;
// "Would you like to preview the contents of this header in a separate window?"
constexpr std::uint8_t optMsgHeaderPreview = 44;

const char* const sectionCategoryNames[] = {"Breaks", "Page Settings", "Column Settings", "Page Numbering",
                                     "Headers/Footers", "Footnotes/Endnotes"};
const char* const breakNames[] = {"continuous section break", "next page section break", "even page section break",
                                  "odd page section break"};
// The order the header and footer kinds are listed in.
constexpr int kindOrder[] = {hfOddHeader, hfOddFooter, hfEvenHeader, hfEvenFooter, hfFirstHeader, hfFirstFooter};

struct TSectionsPageState {
  const TSection* Highlighted = nullptr;
  std::int32_t TopIndex = 0;
  std::int32_t FirstLine = 0;
};

std::map<const TDoc*, TSectionsPageState>& sectionsPageStates() {
  static std::map<const TDoc*, TSectionsPageState> states;
  return states;
}

std::string decimal(std::int64_t V) { return std::to_string(V); }
std::string hyperLink(std::int32_t Id, const std::string& Text) {
  return std::string("\001\002") + decimal(Id) + "\003" + Text + "\001";
}
// A link whose first shown letter is made upper case.
std::string capitalLink(std::int32_t Id, std::string Text) {
  if (!Text.empty()) Text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(Text[0])));
  return hyperLink(Id, Text);
}
std::string checkBox(std::int32_t Id, bool On) { return hyperLink(Id, std::string(1, On ? '\011' : '\010')); }
std::string sectionLink(std::int32_t Index) { return hyperLink(44 + Index, "Section " + decimal(Index + 1)); }

std::int32_t sectionCount(const TDoc& Doc) { return Doc.Sections ? Doc.Sections->Count : 0; }
TSection* sectionAt(const TDoc& Doc, std::int32_t I) {
  return I >= 0 && I < sectionCount(Doc) ? Doc.Sections->Get<TSection>(I) : nullptr;
}
std::int32_t indexOf(const TDoc& Doc, const TSection* S) {
  for (std::int32_t i = 0; i < sectionCount(Doc); ++i)
    if (Doc.Sections->Get<TSection>(i) == S) return i;
  return -1;
}

bool isHeaderKind(std::int32_t K) { return K == hfEvenHeader || K == hfOddHeader || K == hfFirstHeader; }
std::string word(std::int32_t K) { return isHeaderKind(K) ? "header" : "footer"; }

bool sectionCategoryExpanded(std::int32_t C) { return (Options.Internal.SectMan_PropCategories >> C) & 1; }

std::string units(std::int32_t Twips) {
  const std::uint8_t unit = Options.General.Measurements;
  const double value = TwipsToUnits100(Twips, unit) / 100.0;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  std::string text = buffer;
  const std::string separator = LocaleDecimalSeparator();
  if (separator != ".")
    if (const std::size_t dot = text.find('.'); dot != std::string::npos) text.replace(dot, 1, separator);
  return text;
}
std::string unitSuffix() { return GetUnitSuffix(Options.General.Measurements); }

// A header or footer holding nothing but its empty paragraph.
bool isBlank(const TField& F) {
  return F.Range.StartPos.Par == F.Range.EndPos.Par && F.Range.EndPos.Offset <= 1;
}

bool breakBeforeContinuous(const TDoc& Doc, std::int32_t I) {
  const TSection* previous = sectionAt(Doc, I - 1);
  return I > 0 && previous && previous->SectFormat.BreakKind == bkContinuous;
}

// The nearest section from I back that has a header or footer of kind K (-1 none).
std::int32_t ownerBack(const TDoc& Doc, std::int32_t I, std::int32_t K) {
  for (std::int32_t j = I; j >= 0; --j)
    if (sectionAt(Doc, j)->HeadersFooters[static_cast<std::size_t>(K)]) return j;
  return -1;
}

bool pageShows(TDoc& Doc, const TField* Field) {
  if (!Doc.Pages) return false;
  for (std::int32_t p = 0; p < Doc.Pages->Count; ++p) {
    const TPage* page = Doc.Pages->Get<TPage>(p);
    if (page->HeaderField == Field || page->FooterField == Field) return true;
  }
  return false;
}

std::int32_t pageShowing(TDoc& Doc, const TField* Field) {
  for (std::int32_t p = 0; Doc.Pages && p < Doc.Pages->Count; ++p) {
    const TPage* page = Doc.Pages->Get<TPage>(p);
    if (page->HeaderField == Field || page->FooterField == Field) return p;
  }
  return -1;
}

void heading(std::int32_t C, std::string& T) {
  T += T.empty() ? "\r" : "\r\r\021\r";
  T += hyperLink(C, std::string(1, sectionCategoryExpanded(C) ? '\006' : '\007'));
  T += std::string("\f\005\002") + decimal(C) + "\003" + sectionCategoryNames[C] +
       (sectionCategoryExpanded(C) ? ":" : "") + "\f\005";
}

const char* const bottomNoteBefore =
    "\fNote:\f %s includes bottom-aligned footnotes on its last page. To avoid mixing footnotes from different "
    "sections on the same page, Section %d will start on a new page despite the fact that a continuous section "
    "break precedes it.";

std::string replaceAll(std::string Pattern, const std::vector<std::string>& Args) {
  std::string out;
  std::size_t a = 0;
  for (std::size_t i = 0; i < Pattern.size(); ++i) {
    if (Pattern[i] == '%' && i + 1 < Pattern.size() && (Pattern[i + 1] == 's' || Pattern[i + 1] == 'd')) {
      if (a < Args.size()) out += Args[a++];
      ++i;
    } else {
      out += Pattern[i];
    }
  }
  return out;
}

void breaksBody(TDoc& Doc, std::int32_t I, std::string& T) {
  const TSection* s = sectionAt(Doc, I);
  if (I > 0) {
    const TSection* previous = sectionAt(Doc, I - 1);
    T += "\r" + capitalLink(6, breakNames[std::min<int>(previous->SectFormat.BreakKind, 3)]) + " before.";
    if (previous->FootnotesMovedBreak)
      T += "\r\r" + replaceAll(bottomNoteBefore, {hyperLink(43 + I, "Section " + decimal(I)), decimal(I + 1)});
  }
  if (I < sectionCount(Doc) - 1) {
    T += "\r" + capitalLink(7, breakNames[std::min<int>(s->SectFormat.BreakKind, 3)]) + " after.";
    if (s->FootnotesMovedBreak)
      T += "\r\r" + replaceAll("\fNote:\f Section %d includes bottom-aligned footnotes on its last page. To avoid "
                               "mixing footnotes from different sections on the same page, %s will start on a new "
                               "page despite the fact that a continuous section break precedes it.",
                               {decimal(I + 1), hyperLink(45 + I, "Section " + decimal(I + 2))});
  }
}

void pageBody(TDoc& Doc, std::int32_t I, std::string& T) {
  const TSection* s = sectionAt(Doc, I);
  const TPageParams& p = s->PageParams;
  const std::string u = unitSuffix();
  const std::int32_t size = FindPaperSize(p.PageWidth, p.PageHeight);
  std::string paper;
  if (size == PaperSizeCount - 1 || size < 0) paper = "custom, " + units(p.PageWidth) + " x " + units(p.PageHeight) + u;
  else GetPaperSizeName(size, false, paper);
  T += "\rPaper format: " + paper + ", " + (p.Landscape ? "landscape orientation" : "portrait orientation") + ". " +
       hyperLink(9, "Change...");
  T += "\r\rMargins: left " + units(p.LeftMargin) + u + ", top " + units(p.TopMargin) + u + ", right " +
       units(p.RightMargin) + u + ", bottom " + units(p.BottomMargin) + u + ", header " + units(p.HeaderDistance) + u +
       ", footer " + units(p.FooterDistance) + u + ". " + hyperLink(10, "Change...");
  if (breakBeforeContinuous(Doc, I)) {
    const std::int32_t pageSection = std::max(0, indexOf(Doc, Doc.GetPageSection(s->FirstPar)));
    const std::string S = sectionLink(pageSection), n = decimal(I + 1);
    const std::string change = hyperLink(6, "Click here to change break type.");
    if (pageSection == I - 1)
      T += "\r\r" + replaceAll("\fNote:\f The above settings are those of Section %d. Even so, the pages of Section %d "
                               "currently display with the margins and page format of %s. This is because Section %d "
                               "is separated from %s by a \fContinuous\f Section Break. If you want the Section %d "
                               "pages to display with their own individual settings, you need to change the \ftype\f "
                               "of section break separating Section %d from %s.\r%s",
                               {n, n, S, n, S, n, n, S, change});
    else
      T += "\r\r" + replaceAll("\fNote:\f The above settings are those of Section %d. Even so, the pages of Section %d "
                               "currently display with the margins and page format of %s. This is because Section %d "
                               "is separated from %s by a series of \fContinuous\f Section Breaks. If you want the "
                               "Section %d pages to display with their own individual settings, you need to change "
                               "the \ftype\f of section break separating Section %d from %s.\r%s",
                               {n, n, S, n, S, n, n, hyperLink(43 + I, "Section " + decimal(I)), change});
  }
  T += "\r\r" + checkBox(11, p.MirrorMargins != 0) + "Mirror margins in all the document sections";
}

void columnsBody(const TSection& S, std::string& T) {
  const TSectFormat& f = S.SectFormat;
  if (f.ColumnCount <= 1) {
    T += "\r1 column. " + hyperLink(8, "Change...");
    return;
  }
  T += "\r" + decimal(f.ColumnCount) + " columns; " +
       (f.EqualColumns ? "equal column width" : "columns can have different widths") +
       (f.LineBetween ? "; line between columns" : "") + ". " + hyperLink(8, "Change...");
}

void numberingBody(const TSection& S, std::string& T) {
  std::string numbers;
  for (std::int32_t n = 1; n <= 5; ++n) {
    std::string text;
    FormatPageNumber(n, S.PageNumberFormat, text);
    numbers += text + ", ";
  }
  numbers += "...";
  std::string start = "numbering continues from previous section";
  if (S.PageNumberStart != -1) {
    std::string text;
    FormatPageNumber(S.PageNumberStart, S.PageNumberFormat, text);
    start = "numbering starts at " + text;
  }
  T += "\rDefault number format: " + numbers + "; " + start + ". " + hyperLink(15, "Change...");
}

std::string pagesOf(std::int32_t K) {
  return K == hfFirstHeader || K == hfFirstFooter ? "First page" : (K == hfEvenHeader || K == hfEvenFooter) ? "Even pages" : "Odd pages";
}

void headersBody(TDoc& Doc, std::int32_t I, std::string& T) {
  TSection* s = sectionAt(Doc, I);
  const std::string VE = "View\240/\240Edit";
  if (!breakBeforeContinuous(Doc, I)) {
    bool firstKind = true;
    for (int k : kindOrder) {
      if (!firstKind) T += "\r";
      firstKind = false;
      const std::int32_t b = 16 + 4 * k;
      const std::string name = HeaderFooterName(k);
      const TField* own = s->HeadersFooters[static_cast<std::size_t>(k)];
      T += "\r";
      if (own && isBlank(*own)) {
        if (I > 0) T += "Blank " + name + ". " + hyperLink(b + 1, VE) + " or " + hyperLink(b + 3, "Delete");
        else T += "No own " + name + ". " + hyperLink(b, "Create");
      } else if (own) {
        T += name + ". " + hyperLink(b + 1, VE) + " or " + hyperLink(b + 3, "Delete");
        if (Doc.ViewMode == vmPrintLayout) {
          PaginateIfNeeded(Doc);
          if (!pageShows(Doc, own))
            T += "\017\fNote:\f currently, none of the document pages use this " + word(k) + ".\017";
        }
      } else {
        const std::int32_t h = I > 0 ? ownerBack(Doc, I - 1, k) : -1;
        const TField* found = h >= 0 ? sectionAt(Doc, h)->HeadersFooters[static_cast<std::size_t>(k)] : nullptr;
        if (h < 0 || (h == 0 && found && isBlank(*found))) {
          T += "No own " + name + ". " + hyperLink(b, "Create");
        } else {
          const bool first = k == hfFirstHeader || k == hfFirstFooter;
          T += "Section " + decimal(I + 1) + " has no defined individual " + name + ". The " + pagesOf(k) +
               " of Section " + decimal(I + 1) + (first ? " is" : " are") + " currently using the " + name + " of " +
               sectionLink(h) + ". " + hyperLink(b + 2, "Create own " + name + " for Section " + decimal(I + 1)) + ".";
        }
      }
    }
    T += "\r\r" + checkBox(40, s->PageParams.TitlePage != 0) + "Different header and footer on the first page of Section " +
         decimal(I + 1);
  } else {
    T += "\rThe document pages of Section " + decimal(I + 1) +
         " use headers and footers of previous section because Section " + decimal(I + 1) +
         " is separated from previous section by a \fContinuous\f Section Break.";
    bool any = false;
    for (int k : kindOrder) any = any || s->HeadersFooters[static_cast<std::size_t>(k)];
    if (any) {
      T += " But Section " + decimal(I + 1) + " still has its own headers/footers that are not used by any of the "
                                          "document pages:\r";
      for (int k : kindOrder)
        if (s->HeadersFooters[static_cast<std::size_t>(k)])
          T += "\r" + HeaderFooterName(k) + ". " + hyperLink(17 + 4 * k, "View") + " or " +
               hyperLink(19 + 4 * k, "Delete");
    }
  }
  T += "\r\r" + checkBox(41, s->PageParams.FacingPages != 0) +
       "Different headers/footers on odd and even pages in all the document sections";
}

std::string noteNumbers(std::int32_t Style) {
  std::string numbers;
  for (std::int32_t n = 1; n <= 4; ++n) {
    std::string text;
    FormatNoteNumber(n, Style, text);
    numbers += text + ", ";
  }
  return numbers + "...";
}

void notesBody(TDoc& Doc, const TSection& S, std::string& T) {
  const TNoteSettings& f = S.FootnoteSettings;
  const TNoteSettings& e = S.EndnoteSettings;
  std::string start;
  FormatNoteNumber(f.StartNumber, f.NumberingStyle, start);
  const char* restart = f.Restart == nrEachSection ? "numbering restarts with each new section"
                        : f.Restart == nrEachPage  ? "numbering restarts on each new page"
                                                   : "numbering continues from previous section";
  T += std::string("\rFootnote location: ") + (f.Position == npBottomOfPage ? "bottom of page" : "below text") +
       "; number format: " + noteNumbers(f.NumberingStyle) + "; footnote numbering starts at: " + start + "; " +
       restart + ". " + hyperLink(42, "Change...");
  FormatNoteNumber(e.StartNumber, e.NumberingStyle, start);
  T += std::string("\r\rEndnote location: ") + (e.Position == npEndOfDocument ? "end of document" : "end of section") +
       "; number format: " + noteNumbers(e.NumberingStyle) + "; endnote numbering starts at: " + start + "; " +
       (e.Restart == nrEachSection ? "numbering restarts with each new section"
                                   : "numbering continues from previous section") +
       ". " + hyperLink(43, "Change...");
  T += "\r\r" + checkBox(12, S.NoEndnotesHere != 0) + "Suppress endnotes";
  T += "\r\r" + checkBox(13, (Doc.NoteSeparator & 1) != 0) + "Footnote separators in all the document sections";
  T += "\r\r" + checkBox(14, (Doc.NoteSeparator & 2) != 0) + "Endnote separators in all the document sections";
}

TSection* highlighted(TDoc& Doc) { return sectionAt(Doc, HighlightedSectionOf(Doc)); }

// Runs a command with the interface updates held, as the header and footer
// editing switches do.
void leaveHeaderFooter(TDoc& Doc) {
  if (Doc.EditedHeaderFooter) CommandManager().Execute(cmLeaveHeaderFooter);
}

// S's text, first paragraph to the end of its last.
TFragment sectionText(TDoc& Doc, const TSection& S) {
  TFragment range;
  const std::int32_t last = std::min(S.LastPar, Doc.GetParCount() - 1);
  MakeFragment(S.FirstPar, 0, last, Doc.GetPar(last)->GetLength(), range);
  return range;
}

// The dialogs a link opens act on the one section: "Apply to" holds only
// "This section" and asks nothing about the sections around it.
class TOneSectionMode {
 public:
  TOneSectionMode() : saved(CommandManagerFlags) { CommandManagerFlags |= cmfSingleSection | cmfSkipSequence; }
  ~TOneSectionMode() { CommandManagerFlags = saved; }
  TOneSectionMode(const TOneSectionMode&) = delete;
  TOneSectionMode& operator=(const TOneSectionMode&) = delete;

 private:
  std::uint32_t saved;
};

// Applies a copy of S's page settings with one switch flipped (or S's
// endnote switch), as one step.
void flipPageSwitch(TDoc& Doc, TSection& S, std::int32_t Id) {
  CommandManager().Execute(cmGoToSection);
  if (Id == 12) {
    // The endnote switch lives on the section itself.
    const TFragment range = sectionText(Doc, S);
    const std::uint8_t value = S.NoEndnotesHere ? 0 : 1;
    RunAsOperation(Doc, unFormatSectionsName, [&] { SetSectionsNoEndnotes(Doc, range, value); });
    return;
  }
  TSectionSettings settings;
  settings.Page = S.PageParams;
  switch (Id) {
    case 11: settings.Page.MirrorMargins = !settings.Page.MirrorMargins; break;
    case 40: settings.Page.TitlePage = !settings.Page.TitlePage; break;
    case 41: settings.Page.FacingPages = !settings.Page.FacingPages; break;
    default: return;
  }
  TFragment range;
  const std::int32_t last = std::min(S.LastPar, Doc.GetParCount() - 1);
  MakeFragment(S.FirstPar, 0, last, Doc.GetPar(last)->GetLength(), range);
  Doc.ApplySectionSettings(atThisSection, &range, settings, sskPage);
}

void breakMenu(TDoc& Doc, TSection& S, std::int32_t Id) {
  leaveHeaderFooter(Doc);
  const std::int32_t i = indexOf(Doc, &S);
  std::int32_t par = Id == 6 ? S.FirstPar - 1 : S.LastPar;
  if (Id == 6 && i <= 0) return;
  par = std::clamp(par, 0, Doc.GetParCount() - 1);
  const std::int32_t at = std::max(0, Doc.GetPar(par)->GetLength() - 1);
  MoveCaretTo(Doc, par, at, 4, 0);
  ScrollCaretIntoView(Doc, 2);
  SetHighlightedSection(Doc, &S);
  if (TPopupMenu* menu = GetMainPopupMenu("SECTBREAK")) {
    POINT p{};
    GetCursorPos(&p);
    PrepareMenu(CommandManager(), menu->Items);
    UpdateMenu(CommandManager(), menu->Items, true);
    menu->Popup(p.x, p.y);
  }
}

void pageSettings(TDoc& Doc, TSection& S, std::int32_t Id) {
  const auto& dialog = CommandRunners().ShowPageSettingsDialog;
  if (!dialog) return;
  CommandManager().Execute(cmGoToSection);
  TPageParams params = S.PageParams;
  std::uint8_t applyTo = atThisSection;
  TFragment range{};
  bool hasRange = false;
  std::uint8_t noEndnotes = S.NoEndnotesHere;
  {
    const TOneSectionMode oneSection;
    // "Change..." of the paper format opens on its tab, of the margins on theirs.
    if (CommandRunners().SetPageSettingsTab) CommandRunners().SetPageSettingsTab(Id == 9 ? 1 : 0);
    if (!dialog(Doc, params, applyTo, range, hasRange, noEndnotes)) return;
  }
  TSectionSettings settings;
  settings.Page = params;
  // Only S, whatever the dialog says about the sections around it.
  const TFragment target = sectionText(Doc, S);
  const bool applied = Doc.ApplySectionSettings(atThisSection, &target, settings, sskPage);
  // "Suppress endnotes", when changed, goes with the page settings' undo step.
  if (noEndnotes == KeepSectionEndnotes) return;
  const TFragment endnotesRange = target;
  const bool changed =
      RunAsOperation(Doc, unPageSettings, [&] { SetSectionsNoEndnotes(Doc, endnotesRange, noEndnotes); });
  if (changed && applied && Doc.HistoryIndex > 0) Doc.GetOperation(Doc.HistoryIndex)->Chained = 1;
}

void notesDialog(TDoc& Doc, TSection& S, std::int32_t Id) {
  const auto& dialog = CommandRunners().ShowSectionNotesDialog;
  if (!dialog) return;
  // The dialog works on the caret's section: the caret goes into S first.
  if (HasSelection(Doc) || Doc.Caret.Par < S.FirstPar || Doc.Caret.Par > S.LastPar) {
    SetSelection(Doc, S.FirstPar, 0, S.FirstPar, 0, 0);
    MoveCaretTo(Doc, S.FirstPar, 0, 0, 0);
  }
  dialog(Doc, S, Id == 43 ? 2 : 1, sectionText(Doc, S));
}

}  // namespace

std::string HeaderFooterName(std::int32_t Kind) {
  static const char* const names[] = {"Even Page header", "Odd Page header",   "Even Page footer",
                                      "Odd Page footer",  "First Page header", "First Page footer"};
  return Kind >= 0 && Kind < HeaderFooterCount ? names[Kind] : "";
}

std::int32_t HighlightedSectionOf(TDoc& Doc) { return indexOf(Doc, sectionsPageStates()[&Doc].Highlighted); }
void SetHighlightedSection(TDoc& Doc, const TSection* Section) { sectionsPageStates()[&Doc].Highlighted = Section; }

std::string BuildSectionText(TDoc& Doc, std::int32_t I) {
  std::string t;
  TSection* s = sectionAt(Doc, I);
  if (!s) return t;
  for (std::int32_t c = sectionCount(Doc) > 1 ? 0 : 1; c <= 5; ++c) {
    heading(c, t);
    if (!sectionCategoryExpanded(c)) continue;
    switch (c) {
      case 0: breaksBody(Doc, I, t); break;
      case 1: pageBody(Doc, I, t); break;
      case 2: columnsBody(*s, t); break;
      case 3: numberingBody(*s, t); break;
      case 4: headersBody(Doc, I, t); break;
      default: notesBody(Doc, *s, t); break;
    }
  }
  return t + "\r\r";
}

std::string SectionLinkHint(std::int32_t Id) {
  if (Id >= 16 && Id < 40) {
    const std::int32_t k = (Id - 16) / 4;
    const std::string w = word(k);
    switch ((Id - 16) % 4) {
      case 0: return "Click to create " + w + " for highlighted section";
      case 1: return "Click to view " + w;
      case 2: return "Click to create own " + w + " for highlighted section";
      default: return "Click to delete " + w;
    }
  }
  if (Id >= 44) return "Click to highlight Section " + decimal(Id - 44 + 1);
  switch (Id) {
    case 6: case 7: return "Click to change break type";
    case 8: return "Click to change column settings of highlighted section";
    case 9: return "Click to change paper format of highlighted section";
    case 10: return "Click to change page margins of highlighted section";
    case 15: return "Click to change page numbering options of highlighted section";
    case 42: case 43: return "Click to change the footnote/endnote options";
    default: return {};
  }
}

std::unique_ptr<TDoc> MakeHeaderFooterPreview(TDoc& Doc, const TSection& S, const TField& Field) {
  TMemory rtf;
  TDocSavingOptions save;
  save.ToMemory = 1;
  save.Target = &rtf;
  save.Range = Field.Range;
  save.Format = dfRtf;
  save.Flags = soCopy;
  save.CopyingSelection = true;
  if (SaveDocument(Doc, save) != 0) return nullptr;
  auto preview = std::make_unique<TDoc>(false);
  TDocOpeningOptions load;
  load.FromMemory = 1;
  load.Format = dfRtf;
  load.Data = rtf.Data;
  load.Size = rtf.Size;
  if (!LoadDocument(*preview, load)) return nullptr;
  preview->UpdateSectionBounds();
  if (preview->Sections && preview->Sections->Count > 0) preview->Sections->Get<TSection>(0)->Assign(S);
  preview->SetFlag(mfRenderingPreview, true);
  preview->ViewMode = vmPrintLayout;
  PaginateIfNeeded(*preview);
  // Page numbers and the like, which show "?" until the text has pages.
  TFragment body;
  const std::int32_t last = preview->GetStoryLastPar(StoryMain);
  if (last >= 0) {
    MakeFragment(0, 0, last, preview->GetPar(last)->GetLength(), body);
    UpdateFieldsUnrecorded(*preview, body, PageFieldTypes());
    PaginateIfNeeded(*preview);
  }
  return preview;
}

void HeaderFooterAction(TDoc& Doc, std::int32_t K, std::int32_t A) {
  TSection* s = highlighted(Doc);
  if (!s || K < 0 || K >= HeaderFooterCount) return;
  const std::int32_t i = indexOf(Doc, s);
  // 0.
  if (Doc.ViewMode != vmPrintLayout) Doc.SetViewMode(vmPrintLayout);
  TField* own = s->HeadersFooters[static_cast<std::size_t>(K)];
  // 1.
  if (A == 3) {
    if (!own) return;
    leaveHeaderFooter(Doc);
    TCompoundFragment saved;
    saved.Assign(*Doc.Selection);
    const TTextPos caret = Doc.Caret;
    RunAsOperation(Doc, unFormatSectionsName, [&] {
      auto* step = new TChangeSectHeadersOperation(&Doc);
      step->Section = s;
      step->Headers = s->HeadersFooters;
      step->Headers[static_cast<std::size_t>(K)] = nullptr;
      RunStep(Doc, step);
      // The text goes unless another section still shows it; whole
      // paragraphs of the header and footer story.
      if (!SectionLinksHeaderFooter(Doc, own)) {
        TFragment range = own->Range;
        range.StartPos.Offset = 0;
        range.EndPos = TTextPos{range.EndPos.Par + 1, 0, 0, 0};
        DeleteRange(Doc, range, 0);
      }
      TPostActions& pa = Doc.GetPostActions();
      pa.Selection->Assign(saved);
      pa.CaretPos = caret;
    });
    SetHighlightedSection(Doc, s);
    return;
  }
  // 2.
  if (A == 0 && (K == hfFirstHeader || K == hfFirstFooter) && !s->PageParams.TitlePage) {
    const std::string q = "You need to activate \"Different header and footer on the first page of Section " +
                          decimal(i + 1) + "\" before a First Page " + word(K) +
                          " can be created.\r\rWould you like Quillora to activate this option for you?";
    if (ShowMessageBox(q, mkConfirmation, mbYesNo) != mrYes) return;
    SectionLinkAction(Doc, 40);
  } else if (A == 0 && (K == hfEvenHeader || K == hfEvenFooter) && !s->PageParams.FacingPages) {
    const std::string q =
        "You need to activate \"All the document sections have different headers/footers on odd and even pages\" "
        "before specific headers or footers can be created for odd or even pages.\r\rWould you like Quillora to "
        "activate this option for you?";
    if (ShowMessageBox(q, mkConfirmation, mbYesNo) != mrYes) return;
    SectionLinkAction(Doc, 41);
  }
  // 3.
  if (A == 1 && Doc.EditedHeaderFooter && Doc.EditedHeaderFooter == own) {
    ScrollCaretIntoView(Doc, 0);
    invalidateUI();
    return;
  }
  leaveHeaderFooter(Doc);
  // 4. A new header or footer for S: a blank one, or for "create own" a copy
  // of the one S inherits.
  bool made = false;
  if ((A == 0 || A == 2) && !own) {
    const TTextPos caret = Doc.Caret;
    TCompoundFragment saved;
    saved.Assign(*Doc.Selection);
    const std::int32_t inheritedFrom = A == 2 ? ownerBack(Doc, i - 1, K) : -1;
    made = RunAsOperation(Doc, unFormatSectionsName, [&] {
      if (SectionServices().EnsureBuiltInStyles)
        SectionServices().EnsureBuiltInStyles(Doc, {BuiltInHeaderStyle, BuiltInFooterStyle});
      auto makeOne = [&](std::int32_t Kind) {
        if (Kind == K && inheritedFrom >= 0) {
          // The copy keeps the paragraph formats and styles it was made with.
          TField* copy = InsertHeaderFooterCopy(
              Doc, sectionAt(Doc, inheritedFrom)->HeadersFooters[static_cast<std::size_t>(K)]->Range);
          if (!copy) throw EQuilloraError("The " + word(K) + " could not be copied.");
          return copy;
        }
        TField* f = InsertHeaderFooterPiece(Doc);
        TFragment range = f->Range;
        TParFormat format = DefaultParFormat;
        format.StyleIndex = Doc.Styles->IndexOfBuiltIn(isHeaderKind(Kind) ? BuiltInHeaderStyle : BuiltInFooterStyle);
        if (format.StyleIndex < 0) format.StyleIndex = 0;
        Doc.PerformOperation(okParFormat, {nullptr, &range, &format});
        return f;
      };
      auto* step = new TChangeSectHeadersOperation(&Doc);
      step->Section = s;
      step->Headers = s->HeadersFooters;
      step->Headers[static_cast<std::size_t>(K)] = makeOne(K);
      RunStep(Doc, step);
      TSection* first = sectionAt(Doc, 0);
      if (first != s) {
        auto* firstStep = new TChangeSectHeadersOperation(&Doc);
        firstStep->Section = first;
        firstStep->Headers = first->HeadersFooters;
        bool missing = false;
        for (int k = HeaderFooterCount - 1; k >= 0; --k)
          if (!firstStep->Headers[static_cast<std::size_t>(k)]) {
            firstStep->Headers[static_cast<std::size_t>(k)] = makeOne(k);
            missing = true;
          }
        if (missing) RunStep(Doc, firstStep);
        else delete firstStep;
      }
      TPostActions& pa = Doc.GetPostActions();
      pa.Selection->Assign(saved);
      pa.CaretPos = caret;
    });
    own = s->HeadersFooters[static_cast<std::size_t>(K)];
  }
  if (!own) return;
  // 5.
  PaginateIfNeeded(Doc);
  const std::int32_t page = pageShowing(Doc, own);
  if (page >= 0) {
    if (Options.View.Flags & whiteSpaceHidden) CommandManager().Execute(cmShowWhiteSpace);
    Doc.ToggleHeaderFooterEditing(own, page, TTextPos{NoIndex, 0, 0, 0});
    focusDocument(Doc);
    SetHighlightedSection(Doc, s);
    return;
  }
  // 6.
  if (A == 0 && made) {
    Doc.UndoStep(true);
    Doc.ClearRedoHistory();
    SetHighlightedSection(Doc, s);
    std::string m = "this " + word(K) + " cannot be created because currently no page of the required type belongs to "
                    "Section " + decimal(i + 1) +
                    ".\rPlease create the required page type for Section " + decimal(i + 1) + ", and try again.";
    m[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(m[0])));
    ShowInformation(m);
    return;
  }
  if (A == 1) {
    const std::string why =
        "Currently, none of the document pages use this " + word(K) +
        ". Accordingly, it cannot be viewed or edited in the document window.\r\rTo view or edit this " + word(K) +
        " in the document window, please create the appropriate pages for Section " + decimal(i + 1) +
        ", and try again. You might also need to adjust the settings at the bottom of the \"Section properties\" box.";
    if (isBlank(*own)) {
      ShowInformation(why);
    } else if (breakBeforeContinuous(Doc, i) ||
               ShowOptionalMessage(why + "\r\rWould you like to preview the contents of this " + word(K) +
                                       " in a separate window?",
                                   mkConfirmation, optMsgHeaderPreview) == mrYes) {
      if (std::unique_ptr<TDoc> preview = MakeHeaderFooterPreview(Doc, *s, *own)) ShowDocPreview(*preview);
    }
  }
  // 7.
  SetHighlightedSection(Doc, s);
}

void SectionLinkAction(TDoc& Doc, std::int32_t Id) {
  if (Id >= 44) {
    SetHighlightedSection(Doc, sectionAt(Doc, Id - 44));
    invalidateUI();
    return;
  }
  if (Id >= 0 && Id <= 5) {
    Options.Internal.SectMan_PropCategories ^= static_cast<std::uint8_t>(1u << Id);
    invalidateUI();
    focusDocument(Doc);
    return;
  }
  TSection* s = highlighted(Doc);
  if (!s) return;
  if (Id >= 16 && Id < 40) {
    HeaderFooterAction(Doc, (Id - 16) / 4, (Id - 16) % 4);
  } else {
    switch (Id) {
      case 6: case 7: breakMenu(Doc, *s, Id); break;
      case 8: {
        CommandManager().Execute(cmGoToSection);
        const TOneSectionMode oneSection;
        CommandManager().Execute(cmColumns);
        break;
      }
      case 9: case 10: pageSettings(Doc, *s, Id); break;
      case 11: case 12: case 40: case 41: flipPageSwitch(Doc, *s, Id); break;
      case 13: case 14: {
        std::uint8_t flags = static_cast<std::uint8_t>(Doc.NoteSeparator ^ (Id == 13 ? 1 : 2));
        Doc.PerformOperation(okNoteSeparator, {&flags});
        break;
      }
      case 15:
        CommandManager().Execute(cmGoToSection);
        CommandManager().Execute(cmPageNumbering);
        break;
      case 42: case 43: notesDialog(Doc, *s, Id); break;
      default: break;
    }
    SetHighlightedSection(Doc, s);
  }
  invalidateUI();
  focusDocument(Doc);
}

// ---- TSectionListBox ---------------------------------------------------------------

const TClassInfo& TSectionListBox::StaticClass() {
  static const TClassInfo info{"TSectionListBox", &TListBoxEx::StaticClass(), nullptr, {}};
  return info;
}

TSectionListBox::TSectionListBox(TComponent* AOwner, TSectionPanel* APage) : TListBoxEx(AOwner), Page(APage) {}

void TSectionListBox::Dispatch(TMessage& M) {
  TListBoxEx::Dispatch(M);
  if (M.Msg == WM_MOUSEMOVE) hover(static_cast<std::int16_t>(HIWORD(M.LParam)));
  else if (M.Msg == cmMouseLeave)
    if (TDoc* doc = GetActiveDoc(); doc && LocationPreviewState(*doc)) EndLocationPreview(*doc);
}

void TSectionListBox::hover(std::int32_t Y) {
  TDoc* doc = GetActiveDoc();
  if (!doc) return;
  const bool can = (Options.View.Flags & hoverPreviews) && !GetCapture() && (!App || App->Active) && Enabled &&
                   !doc->EditedHeaderFooter;
  const std::int32_t row = GetTopIndex() + Y / std::max(1, ReadItemHeight());
  TSection* s = can && row >= 0 && row < Items->GetCount() ? sectionAt(*doc, row) : nullptr;
  if (!s) {
    if (LocationPreviewState(*doc)) EndLocationPreview(*doc);
    return;
  }
  const std::int32_t caretPar = doc->Caret.Par;
  if (!LocationPreviewState(*doc) && caretPar >= s->FirstPar && caretPar <= s->LastPar) return;
  const std::int32_t last = std::min(s->LastPar, doc->GetParCount() - 1);
  TFragment range;
  MakeFragment(s->FirstPar, 0, last, doc->GetPar(last)->GetLength(), range);
  BeginLocationPreview(*doc, nullptr, &range, true);
}

// ---- TSectionPanel ---------------------------------------------------------------

const TClassInfo& TSectionPanel::StaticClass() {
  static const TClassInfo info{"TSectionPanel", &TCustomControl::StaticClass(), nullptr, {}};
  return info;
}

TSectionPanel::TSectionPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  StyleFlags |= sfAcceptsChildren | sfOpaque;
  Font->WriteName("Arial");
  Caption = new TNonDlgLabel(this);
  Caption->SetParent(this);
  Caption->SetText("Sections:");
  Caption->Font->WriteStyle(fsBold);
  List = new TSectionListBox(this, this);
  List->Style = lbOwnerDrawFixed;
  List->IntegralHeight = true;
  List->Tag = cmSectionDoubleClick;
  List->SetParent(this);
  List->WriteItemHeight(ScaleUI(18));
  List->OnDrawItem = [this](TWinControl*, std::int32_t i, RECT r, TOwnerDrawState s) { DrawItem(i, r, s); };
  List->OnClick = [](TObject*) { invalidateUI(); };
  List->OnDblClick = [](TObject*) { CommandManager().Execute(cmSectionDoubleClick); };
  PropertiesCaption = new TNonDlgLabel(this);
  PropertiesCaption->SetParent(this);
  PropertiesCaption->SetText("Section properties:");
  PropertiesCaption->Font->WriteStyle(fsBold);
  Box = new THyperBox(this);
  Box->SetParent(this);
  Box->OnLinkClick = [](THyperBoxHLink* Link, POINT, bool) {
    TDoc* doc = GetActiveDoc();
    if (Link && doc) {
      if (App) App->HideHint();
      SectionLinkAction(*doc, Link->Id);
    }
  };
  Box->OnLinkCursor = [](std::int32_t Id) {
    return (Id >= 0 && Id <= 5) || (Id >= 11 && Id <= 14) || Id == 40 || Id == 41 ? crArrow : handCursor;
  };
  Box->OnLinkHint = [](THintInfo& Info, std::int32_t Id, std::int32_t) {
    Info.HintStr = Utf8ToWide(SectionLinkHint(Id));
  };
  Box->PopupMenu = GetMainPopupMenu("HYPERBOX");
  UpdateColors();
}

void TSectionPanel::UpdateColors() {
  SetColor(panelColor());
  for (TNonDlgLabel* l : {Caption, PropertiesCaption}) {
    l->SetColor(panelColor());
    l->Font->WriteColor(textColor());
  }
  List->SetColor(panelColor());
  Box->InvertGlyphs = ToolbarAppearance().Dark;
  Box->LoadSchemeColors();
  Box->Invalidate();
}

void TSectionPanel::Layout(std::int32_t W, std::int32_t H) {
  if (W <= 0) return;
  const std::int32_t m = ScaleUI(2);
  LayoutPending = false;
  Caption->SetPos(m, 0);
  List->SetBounds(m, GetCheckBoxHeight(), std::max(0, W - 2 * m), std::min(100, H * 40 / 100));
  PropertiesCaption->SetPos(m, List->Top + List->Height + 2 * m);
  const std::int32_t top = GetCheckBoxHeight() + PropertiesCaption->Top;
  const std::int32_t line = std::max(1, Box->GetLineHeight());
  const std::int32_t lines = std::max(0, (H - top - m - 8) / line);
  Box->SetBounds(m, top, std::max(0, W - 2 * m), lines * line + 8);
  if (TDoc* doc = GetActiveDoc()) Box->FormatText(0, &sectionsPageStates()[doc].FirstLine);
}

void TSectionPanel::DrawItem(std::int32_t Index, RECT R, std::uint16_t State) {
  TCanvas* c = List->Canvas.get();
  const bool selected = (State & odSelected) != 0;
  c->Brush->WriteColor(selected ? static_cast<TColor>(Options.Colors.Scheme.GetColor(scSelection)) : panelColor());
  c->FillRect(R);
  c->Font->WriteColor(!List->Enabled ? clGrayText : selected ? static_cast<TColor>(0x00FFFFFF) : textColor());
  if (Index >= 0 && Index < List->Items->GetCount()) c->TextRect(R, R.left + 2, R.top + 1, List->Items->Get(Index));
  if (TDoc* doc = GetActiveDoc()) {
    TSectionsPageState& state = sectionsPageStates()[doc];
    state.TopIndex = List->GetTopIndex();
    const std::int32_t row = List->ReadItemIndex();
    if (row >= 0) state.Highlighted = sectionAt(*doc, row);
  }
}

void TSectionPanel::HyperBoxCommand(std::int32_t Command) {
  Options.Internal.SectMan_PropCategories = Command == cmExpandAll ? 63 : 0;
  invalidateUI();
}

void TSectionPanel::Paint() {
  Canvas->Brush->WriteColor(panelColor());
  Canvas->FillRect(GetClientRect());
}

void TSectionPanel::Dispatch(TMessage& M) {
  TCustomControl::Dispatch(M);
  if (M.Msg != WM_SIZE) return;
  if (GetActiveDoc()) Layout(Width, Height);
  else LayoutPending = true;
}

void RefreshSectionPage(TSectionPanel& Page) {
  TDoc* doc = GetActiveDoc();
  if (!doc || LocationPreviewState(*doc)) return;
  doc->UpdateSectionBounds();
  TSectionsPageState& state = sectionsPageStates()[doc];
  // 2.
  const std::int32_t count = sectionCount(*doc);
  bool changed = Page.List->Items->GetCount() != count;
  for (std::int32_t i = 0; !changed && i < count; ++i)
    changed = Page.List->Items->GetObject(i) != static_cast<TStringObject>(sectionAt(*doc, i));
  // 3.
  std::int32_t row = indexOf(*doc, state.Highlighted);
  if (row < 0) {
    TSection* only = nullptr;
    if (doc->EditedHeaderFooter) {
      only = doc->GetSectionOfPage(doc->EditedPage);
    } else if (HasSelection(*doc)) {
      const TPooledList found(doc->GetSectionsOfFragments(*doc->Selection));
      if (found && found->Count == 1) only = found->Get<TSection>(0);
    } else {
      only = doc->GetSectionOfPar(doc->Caret.Par);
    }
    row = indexOf(*doc, only);
    if (row >= 0) {
      state.Highlighted = only;
      const std::int32_t visible = Page.List->GetClientHeight() / std::max(1, Page.List->ReadItemHeight());
      if (row < state.TopIndex) state.TopIndex = row;
      else if (row - visible >= state.TopIndex) state.TopIndex = row - visible + 1;
    }
  }
  // 4.
  if (changed || Page.List->ReadItemIndex() != row || Page.List->GetTopIndex() != state.TopIndex) {
    Page.List->Items->BeginUpdate();
    if (changed) {
      Page.List->Items->Clear();
      for (std::int32_t i = 0; i < count; ++i)
        Page.List->Items->AddObject("Section " + decimal(i + 1), sectionAt(*doc, i));
    }
    Page.List->WriteItemIndex(row);
    Page.List->SetTopIndex(state.TopIndex);
    Page.List->Items->EndUpdate();
    ++Page.Rebuilds;
  }
  // 5.
  const std::string text = row < 0 ? std::string("\017<No section selected>") : BuildSectionText(*doc, row);
  if (Page.Box->Width > 0 && text != Page.Box->Text) {
    Page.Box->Text = text;
    Page.Box->FormatText(0, &state.FirstLine);
    Page.Box->Invalidate();
    ++Page.Rebuilds;
  }
  // 6.
  if (Page.LayoutPending) Page.Layout(Page.Width, Page.Height);
}

TSectionPanel* SectionPage() { return dynamic_cast<TSectionPanel*>(ControlBoardPage(sectionsPage)); }

void RegisterSectionPage() {
  TBoardPageEntry& e = ControlBoardPages()[sectionsPage];
  e.Make = [](TComponent* Owner) -> TControl* { return new TSectionPanel(Owner); };
  e.Refresh = [](TControl& Page) { RefreshSectionPage(static_cast<TSectionPanel&>(Page)); };
  e.WheelTarget = [](TControl& Page) -> TControl* { return static_cast<TSectionPanel&>(Page).Box; };
  e.Appearance = [](TControl& Page) { static_cast<TSectionPanel&>(Page).UpdateColors(); };
  e.SetUp = [](TControl& Page) { static_cast<TSectionPanel&>(Page).LayoutPending = true; };
  TObjectCommandHooks& h = ObjectCommandHooks();
  h.SectionsPageCurrent = [] {
    TControlBoard* board = GetControlBoard();
    return board && board->Visible && board->ShownPage() == sectionsPage;
  };
  h.HighlightedSection = [](TDoc& Doc) { return HighlightedSectionOf(Doc); };
  h.NoteSection = [](TDoc& Doc, TSection* Section) { SetHighlightedSection(Doc, Section); };
}
