// The Footnote & Endnote dialog (see Footnotes.h).
#include "ui/dialogs/document/Footnotes.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/text/Languages.h"
#include "document/model/ApplyToChoices.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "operations/SectionOperations.h"
#include "platform/nls/CodePages.h"
#include "ui/dialogs/document/ConvertNotes.h"
#include "ui/dialogs/format/FntFormat.h"
#include "ui/dialogs/symbols/InsertSymbolFrm.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/widgets/ValidationEdits.h"

namespace {

// Runs the modal dialog that edits the note settings of both kinds and, in its insert mode, picks
// the custom mark of a new note. The form works on its own copy of the data: Setup fills it,
// ControlChange writes each edit into it and Refresh shows it again, with the active flag keeping
// those fills from being taken as edits. ShowFootnoteDialog copies the result out unless the
// dialog was cancelled. The two Run functions load the settings from a section, run the dialog and
// apply the result to the document, swapping in a note worker for that one call so that the edited
// mark formats are used.
constexpr std::int32_t NoteFontHelpId = 14000;
// The rows the section mode and the options mode close up (design pixels).
constexpr std::int32_t SectionModeShrink = 60;

// The position in this array is the item index in the location box, so AfterLoad must add the
// texts in the same order: item 0 is the bottom of the page, item 1 stores the value 2.
constexpr std::array<std::int32_t, 2> footnotePlaces{npBottomOfPage, 2};
constexpr std::array<std::int32_t, 2> endnotePlaces{npEndOfSection, npEndOfDocument};
// Gives both the order of the samples in the number format box and the style stored for the chosen
// item. A style missing here leaves the box without a selection.
constexpr std::array<std::int32_t, 6> numberFormats{nnArabic, 1, 2, 3, 4, nnSymbols};

// Remembered for the run: the last kind, "Apply changes to" choice and symbol.
std::uint8_t rememberedKind = 1;
// Stays 255 until the dialog is closed with Insert or Apply outside section mode. Setup then
// offers the remembered code as the preferred choice.
std::uint8_t rememberedApplyTo = 255;
// Font and code belong together: BtnClick replaces both at once, and just when the symbol dialog
// returned a character.
std::string rememberedSymbolFont;
std::int32_t rememberedSymbol = 0;
// The symbol's language: the user's default one until a symbol is chosen.
std::int32_t rememberedSymbolLanguage() {
  // The default language is asked for once, at the first call, and kept for the rest of the run.
  static const std::int32_t language = UserDefaultLanguage();
  return language;
}

template <std::size_t N>
int indexOf(const std::array<std::int32_t, N>& Values, std::int32_t Value) {
  for (std::size_t i = 0; i < N; ++i)
    if (Values[i] == Value) return static_cast<int>(i);
  // -1 goes straight to SetItemIndex in Refresh, where it means that no item is selected.
  return -1;
}

// Accepts null, so a label that FindComponentAs did not find is passed over instead of stopping
// the layout.
void moveUp(TControl* Control, std::int32_t By) {
  if (!Control) return;
  Control->WriteTop(Control->Top - By);
  // An up-down edit's arrows are a control of their own beside it.
  if (auto* edit = dynamic_cast<TUpDownEdit*>(Control)) edit->AttachUpDown();
}

// The reference formats the next note settings take; the note worker reads
// the document's own otherwise.
const TCharFormat* pendingFootnoteRef = nullptr;
// Both pointers are set just while applyNoteSettings runs; null makes noteSettingsWithFormats fall
// back on the document's format for that kind.
const TCharFormat* pendingEndnoteRef = nullptr;
// Holds the worker that was installed before the swap, so that applyNoteSettings can put it back.
void (*documentNoteSettings)(TDoc&, const TSectionSettings&, const TFragment&) = nullptr;

// Stands in for the installed note worker during applyNoteSettings. The service call has no room
// for mark formats, so they come in through the two pending pointers.
void noteSettingsWithFormats(TDoc& Doc, const TSectionSettings& Settings, const TFragment& Range) {
  FormatNotes(Doc, Settings.Footnotes, Settings.Endnotes,
              pendingFootnoteRef ? *pendingFootnoteRef : Doc.FootnoteRefFormat,
              pendingEndnoteRef ? *pendingEndnoteRef : Doc.EndnoteRefFormat, Range);
}

}  // namespace

const TClassInfo& TFootnoteFrm::StaticClass() {
  static const TClassInfo info{"TFootnoteFrm", &TFormEx::StaticClass(), nullptr, {}};
  return info;
}

TFootnoteFrm::TFootnoteFrm(TComponent* AOwner) : TFormEx(AOwner) {
  RegisterMethod("ControlChange", TNotifyEvent([this](TObject* s) { ControlChange(s); }));
  RegisterMethod("BtnClick", TNotifyEvent([this](TObject* s) { BtnClick(s); }));
}

void TFootnoteFrm::AfterLoad() {
  TFormEx::AfterLoad();
  FootRadBtn = FindComponentAs<TRadioButton>("FootRadBtn");
  EndRadBtn = FindComponentAs<TRadioButton>("EndRadBtn");
  FootLocatCmbBx = FindComponentAs<TComboBox>("FootLocatCmbBx");
  EndLocatCmbBx = FindComponentAs<TComboBox>("EndLocatCmbBx");
  NumFmtCmbBx = FindComponentAs<TComboBox>("NumFmtCmbBx");
  CustomMarkLbl = FindComponentAs<TLabel>("CustomMarkLbl");
  CustomMarkEdtW = FindComponentAs<TEdit>("CustomMarkEdtW");
  SymbBtn = FindComponentAs<TButton>("SymbBtn");
  StartAtUpDnEdt = FindComponentAs<TUpDownEdit>("StartAtUpDnEdt");
  FntBtn = FindComponentAs<TButton>("FntBtn");
  NumberingCmbBx = FindComponentAs<TComboBox>("NumberingCmbBx");
  ApplyLbl = FindComponentAs<TLabel>("ApplyLbl");
  ApplyCmbBx = FindComponentAs<TComboBox>("ApplyCmbBx");
  InsBtn = FindComponentAs<TButton>("InsBtn");
  CancelBtn = FindComponentAs<TButton>("CancelBtn");
  ApplyBtn = FindComponentAs<TButton>("ApplyBtn");
  ConvertBtn = FindComponentAs<TButton>("ConvertBtn");
  // The order of these four items must match footnotePlaces and endnotePlaces, since Refresh and
  // ControlChange translate by index alone.
  FootLocatCmbBx->Items->Add("Bottom of page");
  FootLocatCmbBx->Items->Add("Below text");
  EndLocatCmbBx->Items->Add("End of section");
  EndLocatCmbBx->Items->Add("End of document");
  // Each item is a sample made of the numbers 1 to 7 in that format. For Arabic numbers the loop
  // builds "1, 2, 3, 4, 5, 6, 7, " and the added dots close the row.
  for (const std::int32_t format : numberFormats) {
    std::string item;
    for (std::int32_t n = 1; n <= 7; ++n) {
      std::string number;
      FormatNoteNumber(n, format, number);
      item += number + ", ";
    }
    NumFmtCmbBx->Items->Add(item + "...");
  }
  // The same range is used for the clamp in Refresh; change both together, or a value written
  // there may fall outside what the edit accepts.
  StartAtUpDnEdt->WriteMin(1);
  StartAtUpDnEdt->WriteMax(16383);
}

// Runs once, after AfterLoad and before the dialog is shown. The active flag is still false here,
// so checking a radio button or selecting an item does not reach Data through ControlChange.
void TFootnoteFrm::Setup(TDoc* Doc, const TNoteDialogData& AData, bool OptionsMode, bool ASectionMode) {
  Data = AData;
  SectionMode = ASectionMode;
  // Any kind other than 2 becomes a footnote, so the later tests for 2 leave no third case.
  if (Data.Note.Story != 2) Data.Note.Story = 1;
  (Data.Note.Story == 2 ? EndRadBtn : FootRadBtn)->WriteChecked(true);
  if (SectionMode) {
    ApplyBtn->SetText("OK");
    ApplyBtn->WriteDefault(true);
    InsBtn->WriteDefault(false);
    for (TControl* c : std::initializer_list<TControl*>{ConvertBtn, CustomMarkLbl, CustomMarkEdtW, SymbBtn, ApplyLbl,
                                                        ApplyCmbBx})
      c->WriteVisible(false);
    // The numbering controls rise by half of the shrink, 30, and the buttons by the full 60, which
    // is also the height the window loses below. The three values must stay in step or the buttons
    // drift from the lower edge.
    for (TControl* c : std::initializer_list<TControl*>{StartAtUpDnEdt, FntBtn, NumberingCmbBx, InsBtn, CancelBtn,
                                                        ApplyBtn, ConvertBtn})
      moveUp(c, c == StartAtUpDnEdt || c == FntBtn || c == NumberingCmbBx ? SectionModeShrink / 2 : SectionModeShrink);
    for (const char* name : {"StartAtLbl", "NumberingLbl"}) moveUp(FindComponentAs<TControl>(name), SectionModeShrink / 2);
    SetClientSize(GetClientRect().right, GetClientHeight() - SectionModeShrink);
  } else {
    TStrings& items = *ApplyCmbBx->Items;
    std::uint8_t preferred = rememberedApplyTo;
    if (Doc) FillApplyToChoices(*Doc, akNotes, items, preferred);
    // Neither of these two choices is kept as the preselection for notes. The selected sections
    // replace them if the list offers that item, otherwise the whole document does.
    if (preferred == atThisPointForward || preferred == atSelectedText)
      preferred = OffersApplyToChoice(items, atSelectedSections) ? atSelectedSections : atWholeDocument;
    // Without a match the first item is selected. An empty list, as when Doc is null, gets -1, and
    // ApplyTo then answers the whole document.
    std::int32_t chosen = 0;
    for (std::int32_t i = 0; i < items.GetCount(); ++i)
      if (ApplyToChoiceCode(items, i) == preferred) {
        chosen = i;
        break;
      }
    ApplyCmbBx->SetItemIndex(items.GetCount() > 0 ? chosen : -1);
    // A note can be inserted from the main text only, so with the caret in another story, such as
    // inside a footnote, the mark controls and Insert are disabled while the settings stay
    // editable.
    const bool inMainText = Doc && Doc->GetStoryOfPar(Doc->Caret.Par) == StoryMain;
    for (TControl* c : std::initializer_list<TControl*>{CustomMarkLbl, CustomMarkEdtW, SymbBtn, InsBtn})
      c->WriteEnabled(inMainText);
    // Converting needs at least one footnote or endnote paragraph in the document.
    ConvertBtn->WriteEnabled(Doc && (Doc->StoryParCounts[StoryFootnotes] > 0 || Doc->StoryParCounts[StoryEndnotes] > 0));
  }
  // Hiding the button also blocks the insert path in BtnClick, which checks its visibility before
  // it closes the dialog.
  if (OptionsMode || SectionMode) InsBtn->WriteVisible(false);
  if (OptionsMode && !SectionMode) {
    for (TControl* c : std::initializer_list<TControl*>{CustomMarkLbl, CustomMarkEdtW, SymbBtn}) c->WriteVisible(false);
    // The distance between the start number and the hidden mark edit. Moving the remaining fields
    // up by it closes the gap left by the mark row; it must be measured before the first of them
    // moves.
    const std::int32_t row = StartAtUpDnEdt->Top - CustomMarkEdtW->Top;
    for (TControl* c : std::initializer_list<TControl*>{StartAtUpDnEdt, FntBtn, NumberingCmbBx, ApplyCmbBx,
                                                        FindComponentAs<TControl>("StartAtLbl"),
                                                        FindComponentAs<TControl>("NumberingLbl"), ApplyLbl})
      moveUp(c, row);
    // "&Apply" takes the first place and the default.
    const std::int32_t applyLeft = ApplyBtn->Left;
    ApplyBtn->WriteLeft(CancelBtn->Left);
    CancelBtn->WriteLeft(applyLeft);
    // The tab order follows the exchanged places, so the keyboard reaches Apply before Cancel.
    ApplyBtn->WriteTabOrder(12);
    CancelBtn->WriteTabOrder(13);
    ApplyBtn->WriteDefault(true);
    InsBtn->WriteDefault(false);
  }
  // Refresh restores the flag it found, which is still false here. Edits count only from the next
  // line on.
  Refresh();
  active = true;
}

std::uint8_t TFootnoteFrm::ApplyTo() const {
  const std::int32_t i = ApplyCmbBx->GetItemIndex();
  return i >= 0 ? ApplyToChoiceCode(*ApplyCmbBx->Items, i) : atWholeDocument;
}

// Shows Data in the controls. It turns active off while it writes and then restores the earlier
// value, so the change events it causes do not run ControlChange again, and a caller that had
// already turned the flag off keeps it off.
void TFootnoteFrm::Refresh() {
  const bool wasActive = active;
  active = false;
  const bool footnote = Data.Note.Story != 2;
  FootLocatCmbBx->SetItemIndex(indexOf(footnotePlaces, Data.Footnotes.Position));
  EndLocatCmbBx->SetItemIndex(indexOf(endnotePlaces, Data.Endnotes.Position));
  FootLocatCmbBx->WriteEnabled(footnote);
  EndLocatCmbBx->WriteEnabled(!footnote);
  TNoteSettings& current = Current();
  NumFmtCmbBx->SetItemIndex(indexOf(numberFormats, current.NumberingStyle));
  // The edit can show the styles 0 to 4 as they are; any other one, such as nnSymbols, is shown
  // with the note symbols. A stored style of 3 stays 3.
  const std::int32_t style =
      current.NumberingStyle >= 0 && current.NumberingStyle <= 4 ? current.NumberingStyle : nsNoteSymbols;
  if (StartAtUpDnEdt->NumberStyle != style) {
    // Text in the old style may not be readable in the new one. Emptying the edit first makes the
    // next test write the start number afresh.
    StartAtUpDnEdt->WriteEmpty(true);
    StartAtUpDnEdt->NumberStyle = style;
  }
  // Writes only if the edit doesn't already hold the stored number, so typing isn't disturbed by
  // the refresh that follows each change. The clamp affects the display: a stored 0 is shown as 1.
  if (StartAtUpDnEdt->ReadEmpty() || !StartAtUpDnEdt->IsValid() || StartAtUpDnEdt->ReadValue() != current.StartNumber)
    StartAtUpDnEdt->WriteValue(std::clamp(current.StartNumber, 1, 16383));
  // The list is rebuilt because its length depends on the kind: three rules for footnotes, two for
  // endnotes. The item index is the stored restart value.
  TStrings& rules = *NumberingCmbBx->Items;
  rules.Clear();
  rules.Add("Continuous");
  rules.Add("Restart each section");
  if (footnote) rules.Add("Restart each page");
  // Keeps the index inside the shorter list: a restart value of 2 with the two endnote rules
  // selects min(2, 1), item 1.
  NumberingCmbBx->SetItemIndex(std::min<std::int32_t>(current.Restart, rules.GetCount() - 1));
  active = wasActive;
}

// Moves the sender's value into Data, then refreshes. A radio button matches none of the branches;
// it takes effect through the Story line below them.
void TFootnoteFrm::ControlChange(TObject* Sender) {
  if (!active) return;
  // Taken before Story is updated, so an edit goes to the kind that was on show when it was made.
  TNoteSettings& current = Current();
  if (Sender == FootLocatCmbBx) {
    const std::int32_t i = FootLocatCmbBx->GetItemIndex();
    if (i >= 0) Data.Footnotes.Position = footnotePlaces[static_cast<std::size_t>(i)];
  } else if (Sender == EndLocatCmbBx) {
    const std::int32_t i = EndLocatCmbBx->GetItemIndex();
    if (i >= 0) Data.Endnotes.Position = endnotePlaces[static_cast<std::size_t>(i)];
  } else if (Sender == NumFmtCmbBx) {
    const std::int32_t i = NumFmtCmbBx->GetItemIndex();
    if (i >= 0) current.NumberingStyle = numberFormats[static_cast<std::size_t>(i)];
  } else if (Sender == StartAtUpDnEdt) {
    // Leaves before Refresh, which would otherwise replace a half-typed number with the stored
    // one.
    if (!StartAtUpDnEdt->IsValid()) return;
    current.StartNumber = StartAtUpDnEdt->ReadValue();
  } else if (Sender == NumberingCmbBx) {
    const std::int32_t i = NumberingCmbBx->GetItemIndex();
    if (i >= 0) current.Restart = static_cast<std::uint8_t>(i);
  }
  Data.Note.Story = FootRadBtn->ReadChecked() ? 1 : 2;
  if (Sender == CustomMarkEdtW && SymbolMark) {
    // A typed mark is text of the dialog's font, not the symbol's.
    CustomMarkEdtW->Font->Assign(Font.get());
    SymbolMark = false;
  }
  Refresh();
}

void TFootnoteFrm::BtnClick(TObject* Sender) {
  // Insert and Apply both close through here. An invalid start number is reported and keeps the
  // dialog open; otherwise ModalResult 1 tells ShowFootnoteDialog to read Result.
  auto closeWith = [this](int Code) {
    if (!StartAtUpDnEdt->IsValid()) {
      StartAtUpDnEdt->ReportInvalid();
      return;
    }
    Result = Code;
    ModalResult = 1;
  };
  if (Sender == SymbBtn) {
    std::string font = rememberedSymbolFont;
    const std::int32_t code = ChooseSymbol(font, rememberedSymbol, nullptr, 1);
    // 0 means no symbol was chosen; the mark and the remembered symbol stay as they were.
    if (code == 0) return;
    rememberedSymbol = code;
    rememberedSymbolFont = font;
    markFont = font;
    // Setting the text raises a change of the mark edit. Were active still on while an earlier
    // symbol is shown, ControlChange would take it for typing and put the dialog's font back.
    const bool wasActive = active;
    active = false;
    CustomMarkEdtW->Font->WriteName(font);
    CustomMarkEdtW->SetText(WideToUtf8(std::u16string(1, static_cast<char16_t>(code))));
    active = wasActive;
    SymbolMark = true;
    Refresh();
  } else if (Sender == FntBtn) {
    // The format of the kind on show is edited in place in Data, so it reaches the document only
    // if the dialog is later closed with Insert or Apply.
    TCharFormat& format = Data.Note.Story == 2 ? Data.EndnoteRefFormat : Data.FootnoteRefFormat;
    // The preview shows the start number as the mark would.
    FontPreviewSample sample(Utf8ToWide(StartAtUpDnEdt->GetText()));
    ShowFontFormatDialog(format, ffoUndefined, NoteFontHelpId);
  } else if (Sender == InsBtn || Sender == FootRadBtn || Sender == EndRadBtn) {
    // The kind buttons act as Insert when they send this event, but only while Insert itself is
    // visible and enabled; in options and section mode nothing happens.
    if (InsBtn->ReadVisible() && InsBtn->ReadEnabled()) closeWith(nrInsert);
  } else if (Sender == ApplyBtn) {
    closeWith(nrApply);
  } else if (Sender == ConvertBtn) {
    // The conversion works on the document itself and not on Data, so closing the dialog
    // afterwards no longer cancels everything, and the button text says so.
    if (TDoc* doc = ConvertTarget; doc && ShowConvertNotesDialog(*doc)) CancelBtn->SetText("Close");
  }
}

// Puts the mark into Data.Note in one of two forms: a symbol as a single character with its font
// and language, or typed text with an empty symbol font.
void TFootnoteFrm::StoreMark() {
  if (SymbolMark) {
    Data.Note.CustomMark = std::u16string(1, static_cast<char16_t>(rememberedSymbol));
    Data.Note.SymbolFont = markFont;
    Data.Note.Language = rememberedSymbolLanguage();
  } else {
    Data.Note.CustomMark = Utf8ToWide(CustomMarkEdtW->GetText());
    Data.Note.SymbolFont.clear();
  }
}

int ShowFootnoteDialog(TDoc* Doc, TNoteDialogData& Data, bool OptionsMode, bool SectionMode, std::uint8_t& ApplyTo) {
  auto* form = CreateForm<TFootnoteFrm>(nullptr);
  int result = nrCancelled;
  try {
    form->ConvertTarget = Doc;
    form->Setup(Doc, Data, OptionsMode, SectionMode);
    // 1 is the ModalResult that closeWith sets; with any other way out the result stays
    // nrCancelled and the caller's data is untouched.
    if (form->RunModal() == 1) result = form->Result;
    if (result != nrCancelled) {
      if (!SectionMode) {
        ApplyTo = form->ApplyTo();
        rememberedApplyTo = ApplyTo;
        form->StoreMark();
      }
      // Must come after StoreMark, which writes the mark into the form's data that is copied here.
      Data = form->Data;
    }
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return result;
}

namespace {

// Applies the dialog's note settings to the "Apply to" target (or Range) as
// one operation, with the reference formats the dialog edited.
void applyNoteSettings(TDoc& Doc, std::uint8_t ApplyTo, const TFragment* Range, const TNoteDialogData& data) {
  TSectionSettings settings;
  settings.Footnotes = data.Footnotes;
  settings.Endnotes = data.Endnotes;
  // The note worker takes the edited reference formats for this one call.
  TSectionServices& services = SectionServices();
  // The worker is saved first because it must be restored on both ways out. Left in place, the
  // replacement would go on serving later calls, and the pending pointers would refer to data
  // whose lifetime ends with the caller.
  documentNoteSettings = services.FormatNoteSettings;
  pendingFootnoteRef = &data.FootnoteRefFormat;
  pendingEndnoteRef = &data.EndnoteRefFormat;
  if (documentNoteSettings) services.FormatNoteSettings = noteSettingsWithFormats;
  try {
    Doc.ApplySectionSettings(ApplyTo, Range, settings, sskNotes);
  } catch (...) {
    services.FormatNoteSettings = documentNoteSettings;
    pendingFootnoteRef = pendingEndnoteRef = nullptr;
    throw;
  }
  services.FormatNoteSettings = documentNoteSettings;
  pendingFootnoteRef = pendingEndnoteRef = nullptr;
}

}  // namespace

int RunNoteOptionsDialog(TDoc& Doc, bool InsertMode, TInsertNote_Options& Options) {
  TNoteDialogData data;
  // Without a section at the caret the dialog opens on the defaults of TNoteDialogData.
  if (const TSection* s = Doc.GetSectionOfPar(Doc.Caret.Par)) {
    data.Footnotes = s->FootnoteSettings;
    data.Endnotes = s->EndnoteSettings;
  }
  data.FootnoteRefFormat = Doc.FootnoteRefFormat;
  data.EndnoteRefFormat = Doc.EndnoteRefFormat;
  data.Note = Options;
  // The kind used last wins over the one passed in Options.
  data.Note.Story = rememberedKind;
  std::uint8_t applyTo = atWholeDocument;
  const int result = ShowFootnoteDialog(&Doc, data, !InsertMode, false, applyTo);
  if (result == nrCancelled) return result;
  rememberedKind = data.Note.Story;
  // The settings are applied for Insert as well as for Apply, so they are already in the document
  // when the caller inserts the note.
  applyNoteSettings(Doc, applyTo, nullptr, data);
  // After Apply the caller's Options stay as they were, including the mark.
  if (result == nrInsert) Options = data.Note;
  return result;
}

bool RunSectionNotesDialog(TDoc& Doc, TSection& Section, std::uint8_t Story, const TFragment& Range) {
  TNoteDialogData data;
  data.Footnotes = Section.FootnoteSettings;
  data.Endnotes = Section.EndnoteSettings;
  data.FootnoteRefFormat = Doc.FootnoteRefFormat;
  data.EndnoteRefFormat = Doc.EndnoteRefFormat;
  data.Note.Story = Story == 2 ? 2 : 1;
  // Only fills the parameter: in section mode ShowFootnoteDialog doesn't write it, and the call
  // below names the section and its Range itself.
  std::uint8_t applyTo = atThisSection;
  if (ShowFootnoteDialog(&Doc, data, true, true, applyTo) == nrCancelled) return false;
  applyNoteSettings(Doc, atThisSection, &Range, data);
  return true;
}
