// The quick personalization wizard (see Personalize.h).
#include "ui/dialogs/options/Personalize.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "core/Exceptions.h"
#include "core/settings/OptionsHolder.h"
#include "core/text/Colors.h"
#include "core/texts/UITexts.h"
#include "core/ui/Folders.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "core/utils/Utils.h"
#include "document/model/Doc.h"
#include "codecs/images/PictureClasses.h"
#include "formats/resources/ResourceData.h"
#include "platform/window/WinUser.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"
#include "ui/dialogs/options/GUIColor.h"
#include "ui/docwindow/DocForm.h"
#include "ui/docwindow/DocFormHooks.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/HighlightFrame.h"
#include "ui/shell/MainForm.h"

// Runs the personalization dialog as a modal loop between two calls: Begin copies the settings and
// readies the main window, and Finish undoes the preparations and, after a cancel, the choices as
// well. In between, control events reach ControlChange, which writes to the global Options or runs
// a command and then has ShowStep refill the page from the live values, so the controls hold no
// settings of their own. A window timer drives Tick, which flips bits in the shared
// PersonalizeHighlight byte; the parts of the main window read these bits when they paint.
// StopHighlight has to run before the step changes, since it also takes back the typed
// demonstration text.
const std::array<const char*, PersonalizeStepCount> PersonalizeStepTitles = {
    "Toolbars style", "Toolbar buttons", "Document Bar", "Toolbars autohide", "The Control Board",
    "GUI background color", "Rulers", "Colors of the document window", "Sounds", "Backup Files"};
// Indexed by step number, not by position among the steps shown. Without the sounds step the last
// page has StepIndex 8 but step number 9, so its topic is entry 9, 31000. A zero entry makes
// ShowStep hide MoreInfoBtn.
const std::array<std::int32_t, PersonalizeStepCount> PersonalizeStepHelp = {223000, 0,      223100, 0, 222100,
                                                                            0,      223200, 0,      0, 31000};
// Has to stay plain ASCII: Tick widens each byte to one UTF-16 unit, so a multi-byte UTF-8
// character would be typed as several wrong ones.
const char* const PersonalizeDemoText =
    "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore et dolore "
    "magna aliqua.";

namespace {

constexpr UINT_PTR BlinkTimerId = 1;
// Much shorter than the one-second blink because the same timer paces the typing, whose pauses
// start at 100 ms.
constexpr UINT BlinkTimerMs = 50;
// One name with three uses: the file looked for in the documents folder, the name the current
// scheme is compared with, and the value SoundChkBx stores in the sound settings.
constexpr const char* BasicScheme = "Basic.qsn";
constexpr std::int32_t DocumentLimit = 10;
constexpr std::int32_t DispatcherLimit = 100;

const char* const ReadyText =
    "Quillora Word Processor is ready to be used.\r\rTo open the \"Quick Personalization\" dialog again, please "
    "choose the \"Tools | Quick Personalization...\" command of the main menu at the top of the Quillora "
    "window.\r\rFor more personalization options, please use the \"View\" and \"Tools\" commands of the main menu. "
    "You can also right-click various GUI elements for additional settings.";
const char* const LaterText =
    "To open the \"Quick Personalization\" dialog again, please choose the \"Tools | Quick Personalization...\" "
    "command of the main menu at the top of the Quillora window.\r\rFor more personalization options, please use "
    "the \"View\" and \"Tools\" commands of the main menu. You can also right-click various GUI elements for "
    "additional settings.";

void run(TCommandId Id) { CommandManager().Execute(Id); }

void invalidateInterface() {
  if (TMainForm* main = GetMainForm()) {
    main->InvalidateUI();
    main->UpdateUI();
  }
}

// True for regular files only; a folder of that name, or a path that stat cannot read, gives
// false.
bool fileExists(const std::string& Path) {
  struct stat st {};
  return stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Maps 0-6 to the light colours and 7-13 to the dark ones, so index 9 is DarkGUIColors[2].
// AfterLoad lays out the rectangles in the same order, which keeps a click, its colour and its
// painted place in step. The caller keeps Index within 0-13.
TColor swatchPreset(std::int32_t Index) {
  return Index < 7 ? LightGUIColors[static_cast<std::size_t>(Index)] : DarkGUIColors[static_cast<std::size_t>(Index - 7)];
}

}  // namespace

// Returns step numbers in ascending order, leaving out 8 when the sounds step does not apply. With
// it the result is 0 to 9; without it 0 to 7 and then 9, nine entries. Only the file name of
// CurrentScheme is compared, so a scheme stored with a folder in front still matches.
std::vector<std::int32_t> PersonalizeSteps(bool BasicSchemePresent, const std::string& CurrentScheme) {
  const bool sounds = BasicSchemePresent && (CurrentScheme.empty() || ExtractFileName(CurrentScheme) == BasicScheme);
  std::vector<std::int32_t> steps;
  for (std::int32_t s = 0; s < PersonalizeStepCount; ++s)
    if (s != 8 || sounds) steps.push_back(s);
  return steps;
}

const TClassInfo& TPersonalizeForm::StaticClass() {
  static const TClassInfo info{"TPersonalizeForm", &TFormEx::StaticClass(), nullptr, {}};
  return info;
}

TPersonalizeForm::TPersonalizeForm(TComponent* AOwner) : TFormEx(AOwner) {
  // The one handler for the form's controls, registered under the name by which the form's
  // description refers to it; ControlChange tells the controls apart by Sender.
  RegisterMethod("ControlChange", TNotifyEvent([this](TObject* s) { ControlChange(s); }));
  // Closing by the title bar asks as Cancel does.
  OnCloseQuery = [this](TObject*, bool& CanClose) {
    // NextClick sets 1 on the last step, so finishing closes without the question.
    if (ModalResult == 1) return;
    CanClose = ConfirmCancel();
  };
}

TPersonalizeForm::~TPersonalizeForm() = default;

// Looks up the controls by name, gives the radio buttons the option values they stand for, and
// builds the swatch rectangles, the scheme list and the list of steps. ShowStep and ControlChange
// rely on all of this, so it has to be done before Begin.
void TPersonalizeForm::AfterLoad() {
  TFormEx::AfterLoad();
  PaintBoxL = FindComponentAs<TPaintBox>("PaintBoxL");
  PaintBoxT = FindComponentAs<TPaintBox>("PaintBoxT");
  for (std::int32_t s = 0; s < PersonalizeStepCount; ++s)
    Panels[static_cast<std::size_t>(s)] = FindComponentAs<TPanel>("Step" + std::to_string(s) + "Pnl");
  BandsRdBtn = FindComponentAs<TRadioButton>("BandsRdBtn");
  ClassicRdBtn = FindComponentAs<TRadioButton>("ClassicRdBtn");
  SizeRdBtns = {FindComponentAs<TRadioButton>("SmallRdBtn"), FindComponentAs<TRadioButton>("NormalRdBtn"),
                FindComponentAs<TRadioButton>("LargeRdBtn")};
  CompactRdBtn = FindComponentAs<TRadioButton>("CompactRdBtn");
  UncondensedRdBtn = FindComponentAs<TRadioButton>("UncondensedRdBtn");
  DocBarChkBx = FindComponentAs<TCheckBox>("DocBarChkBx");
  DocBarPosGrpBx = FindComponentAs<TGroupBox>("DocBarPosGrpBx");
  for (const char* name : {"TopRdBtn", "BottomRdBtn", "LeftRdBtn", "RightRdBtn", "EmbeddedRdBtn"})
    DocBarPosRdBtns.push_back(FindComponentAs<TRadioButton>(name));
  HideDocBarChkBx = FindComponentAs<TCheckBox>("HideDocBarChkBx");
  AutoHideChkBx = FindComponentAs<TCheckBox>("AutoHideChkBx");
  BoardChkBx = FindComponentAs<TCheckBox>("BoardChkBx");
  BoardSideGrpBx = FindComponentAs<TGroupBox>("BoardSideGrpBx");
  BoardLeftRdBtn = FindComponentAs<TRadioButton>("BoardLeftRdBtn");
  BoardRightRdBtn = FindComponentAs<TRadioButton>("BoardRightRdBtn");
  SwatchPntBx = FindComponentAs<TPaintBox>("SwatchPntBx");
  RulersChkBx = FindComponentAs<TCheckBox>("RulersChkBx");
  SchemeLstBx = FindComponentAs<TListBox>("SchemeLstBx");
  SoundChkBx = FindComponentAs<TCheckBox>("SoundChkBx");
  BackupChkBx = FindComponentAs<TCheckBox>("BackupChkBx");
  CustomizeBtn = FindComponentAs<TButton>("CustomizeBtn");
  MoreInfoBtn = FindComponentAs<TButton>("MoreInfoBtn");
  BackBtn = FindComponentAs<TButton>("BackBtn");
  NextBtn = FindComponentAs<TButton>("NextBtn");
  // The values the radio buttons stand for.
  for (std::size_t i = 0; i < SizeRdBtns.size(); ++i) SizeRdBtns[i]->Tag = static_cast<std::int32_t>(i);
  CompactRdBtn->Tag = 1;
  UncondensedRdBtn->Tag = 0;
  // Same order as the names in DocBarPosRdBtns above; ControlChange stores the tag in DocBarAlign
  // as it is, and ShowStep compares it with that field.
  static constexpr std::int32_t alignments[] = {1, 2, 3, 4, 0};  // top, bottom, left, right, embedded
  for (std::size_t i = 0; i < DocBarPosRdBtns.size(); ++i) DocBarPosRdBtns[i]->Tag = alignments[i];
  BoardLeftRdBtn->Tag = 3;
  BoardRightRdBtn->Tag = 4;
  PaintBoxL->OnPaint = [this](TObject* s) { PaintLeft(s); };
  PaintBoxT->OnPaint = [this](TObject* s) { PaintTop(s); };
  SwatchPntBx->OnPaint = [this](TObject* s) { PaintSwatches(s); };
  SwatchPntBx->OnMouseDown = [this](TObject*, TMouseButton Button, TShiftState, int X, int Y) {
    if (Button != mbLeft) return;
    for (std::int32_t i = 0; i < 14; ++i) {
      const RECT& r = Swatches[static_cast<std::size_t>(i)];
      // Right and bottom edges are exclusive, and a click in the gap between swatches chooses
      // nothing.
      if (X >= r.left && X < r.right && Y >= r.top && Y < r.bottom) SwatchClick(i);
    }
  };
  // Two rows of seven swatches, each row centred, light above dark.
  const std::int32_t side = SwatchPntBx->Width * 7 / 70, gap = side / 7;
  const std::int32_t rowWidth = 7 * side + 6 * gap, left = (SwatchPntBx->Width - rowWidth) / 2;
  for (std::int32_t i = 0; i < 14; ++i) {
    const std::int32_t row = i / 7, col = i % 7;
    const std::int32_t x = left + col * (side + gap), y = ScaleUI(10) + row * (side + gap);
    Swatches[static_cast<std::size_t>(i)] = RECT{x, y, x + side, y + side};
  }
  // The schemes: the built-in ones and the user's.
  for (const TBuiltInColorScheme& b : BuiltInColorSchemes) {
    auto scheme = std::make_unique<TColorScheme>();
    scheme->LoadFromText(std::string(b.Colors));
    scheme->Name = std::string(b.Name);
    Schemes.push_back(std::move(scheme));
  }
  // The user's schemes are copied, so the list stays valid whatever happens to the originals while
  // the wizard is open.
  for (const auto& user : Options.Colors.UserSchemes) {
    auto scheme = std::make_unique<TColorScheme>();
    scheme->Assign(*user);
    scheme->Name = user->Name;
    Schemes.push_back(std::move(scheme));
  }
  // Rows are added in the order of Schemes, and ControlChange uses the row number as an index into
  // it; the list must not be sorted or filtered on its own.
  for (const auto& s : Schemes) SchemeLstBx->Items->Add(s->Name);
  // Stays -1, with no row selected, when the current colours equal none of the schemes. The loop
  // does not stop at a match, so among equal schemes the last one is selected.
  std::int32_t match = -1;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(Schemes.size()); ++i)
    if (TColorManager::SchemesEqual(*Schemes[static_cast<std::size_t>(i)], Options.Colors.Scheme)) match = i;
  SchemeLstBx->WriteItemIndex(match);
  std::string documents;
  GetProgramFolder(4, documents);
  // An empty folder name is ruled out first; otherwise the path would become "/Basic.qsn" and the
  // root folder would be searched.
  const bool basic = !documents.empty() && fileExists(documents + "/" + BasicScheme);
  const TSoundManager* sounds = GetSoundManager();
  Steps = PersonalizeSteps(basic, sounds ? sounds->Settings.SchemeFile : std::string());
}

// The copies are taken before anything is changed, because the steps below overwrite some of the
// same options (AutoSave, the Spellcheck and Edit flags, NewDoc.ViewMode) and Finish reads the
// earlier values from Saved. A new temporary change needs its copy made above it and its return in
// the part of Finish that runs in both cases.
void TPersonalizeForm::Begin() {
  // 1.
  Saved.Options.TakeFrom(Options);
  Saved.NewDoc = Options.NewDoc;
  Saved.ToolbarStyle = Options.View.ToolbarStyle;
  Saved.Ruler = Options.View.Ruler;
  Saved.VerRuler = Options.View.VerRuler;
  TMainForm* main = GetMainForm();
  if (main && main->FullScreen) run(7000);
  if (TDoc* doc = GetActiveDoc(); doc && doc->PrintPreview) run(290);
  // 2.
  Saved.WindowState = main ? main->WindowState : 0;
  Options.LoadSave.AutoSave = 0;
  Saved.ToolWindows = HideFloatingToolWindows();
  if (main) main->SetWindowState(2);
  // Tick blinks the toolbar band only when this is 1, and the auto-hide step offers just 1 and 2,
  // so with 0 the toolbar steps would have nothing to point at.
  if (Options.View.Toolbars == 0) Options.View.Toolbars = 1;
  // 3.
  Saved.Bands = ToolbarLayouts().Bands;
  Saved.Classic = ToolbarLayouts().Classic;
  if (const TSoundManager* sounds = GetSoundManager()) Saved.Sounds = sounds->Settings;
  Options.Spellcheck.Flags2 &= static_cast<std::uint16_t>(~0x0080u);
  Options.Edit.Flags &= ~0x1000u;
  Options.NewDoc.ViewMode = 0;
  // 4.
  if (TDoc* doc = GetActiveDoc(); doc && doc->ViewMode != vmPrintLayout) {
    Saved.ViewMode = doc->ViewMode;
    run(8101);
  }
  invalidateInterface();
  ShowStep(0);
}

// Runs after the modal loop has ended. The highlight and the timer stop first, so no tick can type
// or blink while settings and documents are put back. The part under !Ok undoes the user's
// choices; everything after it undoes what Begin and the demonstration did, and so runs after OK
// too.
void TPersonalizeForm::Finish(bool Ok) {
  StopHighlight();
  if (Handle) KillTimer(Handle, BlinkTimerId);
  if (!Ok) {
    // Compared while Options still holds the wizard's values: the two commands switch a ruler
    // over, so each runs only when the value differs. After PutInto the difference could no longer
    // be relied on to show.
    if (Options.View.Ruler != Saved.Ruler) run(6060);
    if (Options.View.VerRuler != Saved.VerRuler) run(6065);
    // The document's view mode and the new-document values are put back
    // below in both cases.
    Saved.Options.PutInto(Options);
    Options.View.ToolbarStyle = Saved.ToolbarStyle;
    // Both layouts and the style go back before ApplyToolbarLayout, which then works from the
    // restored values.
    ToolbarLayouts().Bands = Saved.Bands;
    ToolbarLayouts().Classic = Saved.Classic;
    ToolbarLayouts().Style = Options.View.ToolbarStyle == 1 ? 1 : 0;
    GetColorManager()->ApplyColorScheme(Options.Colors.Scheme);
    OptionsHolder().ApplyOptions();
    ApplyToolbarLayout();
    if (TSoundManager* sounds = GetSoundManager()) {
      // LoadScheme follows the assignment so that the manager goes back to the sounds of the
      // restored scheme, not those tried in the wizard.
      sounds->Settings = Saved.Sounds;
      sounds->LoadScheme();
    }
  }
  // The wizard's own documents close without saving.
  if (TDocDispatcher* d = GetDocDispatcher())
    for (TDoc* doc : OwnDocs)
      for (std::int32_t i = 0; i < d->Count(); ++i)
        if (d->Get(i) == doc) {
          // Reached only for a document still in the dispatcher's list. One the user closed
          // meanwhile is skipped, since its stored pointer is compared but not followed. The break
          // is needed because closing changes the list being walked.
          doc->Modified = 0;
          d->CloseDocument(doc, true);
          break;
        }
  OwnDocs.clear();
  // 11.
  Options.NewDoc.NewDoc_Index = Saved.NewDoc.NewDoc_Index;
  Options.NewDoc.ViewMode = Saved.NewDoc.ViewMode;
  if (Saved.ViewMode == vmDraft) run(8100);
  else if (Saved.ViewMode == vmDraftWrapped) run(8102);
  // Begin cleared this bit, so it is set again only if it was set before; the other Edit flags
  // keep their present values.
  if (Saved.Options.Edit.Flags & 0x1000u) Options.Edit.Flags |= 0x1000u;
  Options.Spellcheck.Flags2 = Saved.Options.Spellcheck.Flags2;
  Options.LoadSave.AutoSave = Saved.Options.LoadSave.AutoSave;
  if (TMainForm* main = GetMainForm()) main->SetWindowState(Saved.WindowState);
  ShowFloatingToolWindows(Saved.ToolWindows);
  invalidateInterface();
}

// Fills the page from the live options each time, which makes it both the way to change step and
// the refresh after a change. Index is clamped to the list: with ten steps, -1 shows the first and
// 10 the last.
void TPersonalizeForm::ShowStep(std::int32_t Index) {
  if (Steps.empty()) return;
  StepIndex = std::clamp(Index, 0, static_cast<std::int32_t>(Steps.size()) - 1);
  const std::int32_t step = CurrentStep();
  // Setting a check mark from code can raise the same event as a click; while this is true
  // ControlChange ignores it, so filling a page does not write options or run commands.
  showing_ = true;
  for (std::int32_t s = 0; s < PersonalizeStepCount; ++s) Panels[static_cast<std::size_t>(s)]->WriteVisible(s == step);
  const TViewOptions& v = Options.View;
  const TToolbarSettings& t = CurrentToolbarSettings();
  switch (step) {
    case 0:
      BandsRdBtn->WriteChecked(v.ToolbarStyle == 0);
      ClassicRdBtn->WriteChecked(v.ToolbarStyle == 1);
      break;
    case 1:
      for (std::size_t i = 0; i < SizeRdBtns.size(); ++i) SizeRdBtns[i]->WriteChecked(t.ButtonSize == i);
      CompactRdBtn->WriteChecked(t.CompactSpacing);
      UncondensedRdBtn->WriteChecked(!t.CompactSpacing);
      break;
    case 2:
      DocBarChkBx->WriteChecked(v.DocBar != 0);
      DocBarPosGrpBx->WriteVisible(v.DocBar != 0);
      for (TRadioButton* b : DocBarPosRdBtns) b->WriteChecked(b->Tag == v.DocBarAlign);
      HideDocBarChkBx->WriteChecked((v.Flags & 0x0100) != 0);
      break;
    case 3: AutoHideChkBx->WriteChecked(v.Toolbars == 2); break;
    case 4:
      BoardChkBx->WriteChecked(v.ControlBoard != 0);
      BoardSideGrpBx->WriteVisible(v.ControlBoard != 0);
      BoardLeftRdBtn->WriteChecked(v.ControlBoardAlign == 3);
      BoardRightRdBtn->WriteChecked(v.ControlBoardAlign == 4);
      break;
    case 5: SwatchPntBx->Invalidate(); break;
    case 6:
      RulersChkBx->AllowGrayed = true;
      // Checked when both rulers are on, unchecked when both are off, grayed when only one is.
      RulersChkBx->WriteState(v.Ruler && v.VerRuler ? cbChecked : !v.Ruler && !v.VerRuler ? cbUnchecked : cbGrayed);
      break;
    case 8: {
      TSoundManager* sounds = GetSoundManager();
      SoundChkBx->WriteChecked(sounds && sounds->HasSound(seKeystroke));
      break;
    }
    case 9: {
      const bool on = (Options.LoadSave.Flags & 0x0010) != 0;
      BackupChkBx->WriteChecked(on);
      CustomizeBtn->WriteEnabled(on);
      break;
    }
    default: break;
  }
  MoreInfoBtn->WriteVisible(PersonalizeStepHelp[static_cast<std::size_t>(step)] != 0);
  BackBtn->WriteVisible(StepIndex > 0);
  NextBtn->SetText(StepIndex == static_cast<std::int32_t>(Steps.size()) - 1 ? "&Finish" : "&Next >");
  PaintBoxL->Invalidate();
  PaintBoxT->Invalidate();
  showing_ = false;
}

// Applies one control's change to the live program. Branches that change a setting fall through to
// ShowStep at the end, which also updates dependent controls such as the position group under
// DocBarChkBx; navigation, help and ignored events return before it. Radio buttons act only when
// checked, so a button that loses its mark changes nothing.
void TPersonalizeForm::ControlChange(TObject* Sender) {
  if (showing_) return;
  TViewOptions& v = Options.View;
  TToolbarSettings& t = CurrentToolbarSettings();
  const auto layout = [&] {
    // Marks the current style's settings as customized before they are applied; the size, spacing
    // and colour choices all do this.
    t.Customized = true;
    ApplyToolbarLayout();
  };
  if (Sender == BandsRdBtn && BandsRdBtn->ReadChecked()) run(6078);
  else if (Sender == ClassicRdBtn && ClassicRdBtn->ReadChecked()) run(6079);
  else if (std::find(SizeRdBtns.begin(), SizeRdBtns.end(), Sender) != SizeRdBtns.end()) {
    auto* b = static_cast<TRadioButton*>(Sender);
    if (!b->ReadChecked()) return;
    t.ButtonSize = static_cast<std::uint8_t>(b->Tag);
    layout();
  } else if (Sender == CompactRdBtn || Sender == UncondensedRdBtn) {
    auto* b = static_cast<TRadioButton*>(Sender);
    if (!b->ReadChecked()) return;
    t.CompactSpacing = b->Tag == 1;
    layout();
  } else if (Sender == DocBarChkBx) {
    v.DocBar = DocBarChkBx->ReadChecked() ? 1 : 0;
    invalidateInterface();
  } else if (std::find(DocBarPosRdBtns.begin(), DocBarPosRdBtns.end(), Sender) != DocBarPosRdBtns.end()) {
    auto* b = static_cast<TRadioButton*>(Sender);
    if (!b->ReadChecked()) return;
    v.DocBarAlign = static_cast<std::uint8_t>(b->Tag);
    invalidateInterface();
  } else if (Sender == HideDocBarChkBx) {
    if (HideDocBarChkBx->ReadChecked()) v.Flags |= 0x0100;
    else v.Flags &= ~0x0100u;
    invalidateInterface();
  } else if (Sender == AutoHideChkBx) {
    v.Toolbars = AutoHideChkBx->ReadChecked() ? 2 : 1;
    invalidateInterface();
  } else if (Sender == BoardChkBx) {
    v.ControlBoard = BoardChkBx->ReadChecked() ? 1 : 0;
    invalidateInterface();
  } else if ((Sender == BoardLeftRdBtn && BoardLeftRdBtn->ReadChecked()) ||
             (Sender == BoardRightRdBtn && BoardRightRdBtn->ReadChecked())) {
    v.ControlBoardAlign = Sender == BoardLeftRdBtn ? 3 : 4;
    invalidateInterface();
  } else if (Sender == RulersChkBx) {
    // Grayed counts as on. If only the horizontal ruler shows and the box becomes checked, v.Ruler
    // already agrees and just 6065 runs; if the box goes from unchecked to grayed, both commands
    // run and ShowStep then shows it checked.
    const bool on = RulersChkBx->ReadState() != cbUnchecked;
    if ((v.Ruler != 0) != on) run(6060);
    if ((v.VerRuler != 0) != on) run(6065);
  } else if (Sender == SchemeLstBx) {
    const std::int32_t i = SchemeLstBx->ReadItemIndex();
    if (i < 0 || i >= static_cast<std::int32_t>(Schemes.size())) return;
    Options.Colors.Scheme.Assign(*Schemes[static_cast<std::size_t>(i)]);
    GetColorManager()->ApplyColorScheme(Options.Colors.Scheme);
    OptionsHolder().ApplyOptions();
  } else if (Sender == SoundChkBx) {
    TSoundManager* sounds = GetSoundManager();
    if (!sounds) return;
    // Decided by what the manager can play now, not by the box's new state. ShowStep asks again
    // after LoadScheme, so the box ends up unchecked if the scheme gave no keystroke sound.
    if (sounds->HasSound(seKeystroke)) {
      sounds->Settings.SchemeFile.clear();
    } else {
      sounds->Settings.SchemeFile = BasicScheme;
      sounds->Settings.DisabledEvents.clear();
    }
    sounds->LoadScheme();
  } else if (Sender == BackupChkBx) {
    if (BackupChkBx->ReadChecked()) Options.LoadSave.Flags |= 0x0010;
    else Options.LoadSave.Flags &= static_cast<std::uint16_t>(~0x0010u);
  } else if (Sender == CustomizeBtn) {
    // The refill below picks up any backup option this command changed.
    run(123);
  } else if (Sender == MoreInfoBtn) {
    if (CommandRunners().ShowHelpContext) CommandRunners().ShowHelpContext(PersonalizeStepHelp[static_cast<std::size_t>(CurrentStep())]);
    return;
  } else if (Sender == BackBtn) {
    BackClick();
    return;
  } else if (Sender == NextBtn) {
    NextClick();
    return;
  } else {
    return;
  }
  ShowStep(StepIndex);
}

// Stores the preset colour in the settings of the current toolbar style and applies it at once.
// Only the swatches need repainting, to move the mark, so ShowStep is not called.
void TPersonalizeForm::SwatchClick(std::int32_t Index) {
  if (Index < 0 || Index >= 14) return;
  TToolbarSettings& t = CurrentToolbarSettings();
  t.BackgroundColor = swatchPreset(Index);
  t.Customized = true;
  ApplyToolbarLayout();
  SwatchPntBx->Invalidate();
}

void TPersonalizeForm::BackClick() {
  StopHighlight();
  if (StepIndex > 0) ShowStep(StepIndex - 1);
}

// On the last step it only sets ModalResult, and Finish stops the highlight later. Otherwise the
// highlight stops before the move, while the typed document can still be restored, and the
// demonstration documents open once the new step is showing.
void TPersonalizeForm::NextClick() {
  if (StepIndex >= static_cast<std::int32_t>(Steps.size()) - 1) {
    ModalResult = 1;
    return;
  }
  StopHighlight();
  ShowStep(StepIndex + 1);
  if (CurrentStep() == 2 || CurrentStep() == 8) openDemoDocuments(CurrentStep() == 8);
}

// Opens blank documents so that the Document Bar has several to show and the typing has one to go
// into, and records them in OwnDocs for Finish to close.
void TPersonalizeForm::openDemoDocuments(bool ForSounds) {
  TDocDispatcher* d = GetDocDispatcher();
  if (!d) return;
  const std::int32_t limit = std::min(DocumentLimit, DispatcherLimit);
  // Fills up to ten open documents: with 3 open it makes 7. With 12 open the Document Bar step
  // adds none, but the sounds step still makes one if the wizard has none of its own, because Tick
  // types into nothing else. At 100 open documents it makes none.
  while (d->Count() < limit || (ForSounds && OwnDocs.empty() && d->Count() < DispatcherLimit)) {
    const std::int32_t before = d->Count();
    // Stops when creation fails or the count did not grow; without this the loop might never end,
    // and an existing document could be recorded as the wizard's and closed unsaved.
    if (!d->NewDocument(nullptr, -1, false) || d->Count() == before) break;
    OwnDocs.push_back(d->Get(d->Count() - 1));
  }
}

bool TPersonalizeForm::ConfirmCancel() {
  std::string text = "Are you sure that you want to cancel the personalization of Quillora?";
  if (FirstRun) text += " In this case, the default settings of Quillora will be used.";
  return ShowMessageBox(text, mkConfirmation, mbYesNo) == mrYes;
}

// Invalidates the parts named by Bits. The caller changes the highlight byte first, so one repaint
// serves both to draw a frame and to remove it.
void TPersonalizeForm::repaintParts(std::uint8_t Bits) {
  if (Bits & hlToolbarBand)
    if (TCommandBarBand* band = GetCommandBarBand()) band->Invalidate();
  if (Bits & (hlControlBoard | hlDocumentBar | hlRulers))
    if (TMainForm* main = GetMainForm(); main && main->Handle)
      RedrawWindow(main->Handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void TPersonalizeForm::StopHighlight() {
  std::uint8_t& bits = PersonalizeHighlight();
  const std::uint8_t was = bits;
  // Cleared before repainting so that the parts paint without their frame; the earlier value still
  // tells which parts to repaint and whether text was typed.
  bits = 0;
  repaintParts(was);
  if (was & hlDemoTyped) {
    // Only the wizard's own document was typed into.
    for (TDoc* doc : OwnDocs)
      if (doc == GetActiveDoc()) doc->UndoAll();
  }
  DemoChars = 0;
}

void TPersonalizeForm::Tick(std::uint32_t Now) {
  const std::int32_t step = CurrentStep();
  const TViewOptions& v = Options.View;
  std::uint8_t& bits = PersonalizeHighlight();
  const auto blink = [&](bool Shown, std::uint8_t Bit) {
    // The unsigned difference stays right when the tick count wraps: Now = 5 and LastBlink =
    // 0xFFFFFFF0 give 21 ms. Nothing blinks while the part is hidden.
    if (!Shown || Now - LastBlink < 1000) return;
    bits ^= Bit;
    repaintParts(Bit);
    LastBlink = Now;
  };
  switch (step) {
    case 0:
    case 1:
    case 3: blink(v.Toolbars == 1, hlToolbarBand); break;
    case 2: blink(v.DocBar != 0, hlDocumentBar); break;
    case 4: blink(v.ControlBoard != 0, hlControlBoard); break;
    case 6: blink(v.Ruler || v.VerRuler, hlRulers); break;
    case 8: {
      TDoc* doc = GetActiveDoc();
      // Typed only into a document the wizard made.
      if (!doc || !doc->Form || std::find(OwnDocs.begin(), OwnDocs.end(), doc) == OwnDocs.end()) break;
      // LastBlink holds the time of the last character here, and NextPause is the random wait
      // chosen after it.
      if (Now - LastBlink < NextPause) break;
      const std::string text = PersonalizeDemoText;
      // At the end of the text the document is emptied through undo, and the same tick starts
      // again with the first character.
      if (DemoChars >= static_cast<std::int32_t>(text.size())) {
        doc->UndoAll();
        DemoChars = 0;
      }
      doc->Form->TypeUnit(static_cast<char16_t>(static_cast<unsigned char>(text[static_cast<std::size_t>(DemoChars)])));
      ++DemoChars;
      // Tells StopHighlight that there is typing to undo.
      bits |= hlDemoTyped;
      LastBlink = Now;
      // Gives 100 to 799 ms, an uneven rhythm like that of a person typing.
      NextPause = 100 + static_cast<std::uint32_t>(std::rand() % 700);
      break;
    }
    default: break;
  }
}

void TPersonalizeForm::PaintLeft(TObject*) {
  TCanvas& c = *PaintBoxL->Canvas;
  const std::int32_t w = PaintBoxL->Width, h = PaintBoxL->Height;
  c.Brush->WriteColor(0xF0F0F0);
  c.FillRect(RECT{0, 0, w, h});
  c.Brush->WriteColor(0x800000);
  c.FillRect(RECT{w - 1, 0, w, h});
  c.Font->WriteName("Arial");
  c.Font->WriteStyle(fsBold);
  c.Font->WriteSize(16);
  c.Font->WriteColor(0x800000);
  c.Brush->WriteStyle(bsClear);
  const std::int32_t th = c.MeasureText("Step").cy;
  // Places the three-line block (two lines of text and the bar) two thirds of the way down the
  // free height: with h = 400 and th = 25, y is 216. The picture sits above it.
  const std::int32_t y = (h - 3 * th) * 2 / 3;
  try {
    TPNGImage picture;
    LoadPngResource("PERSONALIZE", picture);
    const std::int32_t pw = ScaleUI(picture.GetWidth()), ph = ScaleUI(picture.GetHeight());
    const std::int32_t px = (w - pw) / 2, pbottom = y - ScaleUI(20);
    c.DrawStretched(RECT{px, pbottom - ph, px + pw, pbottom}, &picture);
  } catch (...) {
    // The strip goes without its picture.
  }
  const auto centred = [&](const std::string& Text, std::int32_t Y) {
    c.TextOut((w - c.MeasureText(Text).cx) / 2, Y, Text);
  };
  centred("Step", y);
  centred(FormatMessage("%d of %d", StepIndex + 1, static_cast<std::int32_t>(Steps.size())), y + th);
  // The bar takes the middle 80 percent of the third line: with th = 30 it runs from y + 63 to y +
  // 87.
  const std::int32_t top = y + 2 * th + th / 10, bottom = y + 2 * th + th * 9 / 10;
  const RECT bar{w / 8, top, w - w / 8, bottom};
  // Back to solid, since the clear style set for the text would leave the bar unfilled.
  c.Brush->WriteStyle(bsSolid);
  c.Brush->WriteColor(0x696969);
  c.FillRect(bar);
  const std::int32_t inset = ScaleUI(2);
  const std::int32_t inner = bar.right - bar.left - 2 * inset;
  // Multiplied before dividing to keep the integer result: an inner width of 200 on step 3 of 10
  // gives 60. The last step fills the bar.
  const std::int32_t filled = Steps.empty() ? 0 : inner * (StepIndex + 1) / static_cast<std::int32_t>(Steps.size());
  c.Brush->WriteColor(0xEE687B);
  c.FillRect(RECT{bar.left + inset, bar.top + inset, bar.left + inset + filled, bar.bottom - inset});
}

void TPersonalizeForm::PaintTop(TObject*) {
  TCanvas& c = *PaintBoxT->Canvas;
  const std::int32_t w = PaintBoxT->Width, h = PaintBoxT->Height;
  c.Brush->WriteColor(0xF5F5F5);
  c.FillRect(RECT{0, 0, w, h});
  c.Brush->WriteColor(0x800000);
  c.FillRect(RECT{0, h - 1, w, h});
  c.Font->WriteName("Arial");
  c.Font->WriteStyle(fsBold);
  c.Font->WriteSize(16);
  c.Font->WriteColor(0x800000);
  c.Brush->WriteStyle(bsClear);
  const std::string title = PersonalizeStepTitles[static_cast<std::size_t>(CurrentStep())];
  // Used for both coordinates, so the left margin equals the one above the title; the 1 leaves out
  // the line along the bottom. With h = 48 and a text height of 25 it is 11.
  const std::int32_t at = (h - c.MeasureText(title).cy - 1) / 2;
  c.TextOut(at, at, title);
}

void TPersonalizeForm::PaintSwatches(TObject*) {
  TCanvas& c = *SwatchPntBx->Canvas;
  // The chosen swatch is found by colour, so a background that matches no preset leaves all of
  // them without the thick frame.
  const TColor current = CurrentToolbarSettings().BackgroundColor;
  for (std::int32_t i = 0; i < 14; ++i) {
    const RECT& r = Swatches[static_cast<std::size_t>(i)];
    const TColor color = swatchPreset(i);
    c.Brush->WriteColor(PaintedGUIColor(color));
    c.FillRect(r);
    const bool chosen = color == current;
    c.Brush->WriteColor(chosen || i == HotSwatch ? 0x0000FF : IsDarkColor(color) ? 0xF0F0F0 : 0xA0A0A0);
    // Four frames, each one pixel further in, make the thick mark of the chosen swatch; the others
    // get a single line.
    for (std::int32_t k = 0; k < (chosen ? 4 : 1); ++k) c.FrameRect(RECT{r.left + k, r.top + k, r.right - k, r.bottom - k});
  }
}

// Takes only the wizard's own timer; other messages, including timers with another id, go on to
// the base class.
void TPersonalizeForm::Dispatch(TMessage& M) {
  if (M.Msg == WM_TIMER && M.WParam == BlinkTimerId) {
    Tick(GetTickCount());
    return;
  }
  TFormEx::Dispatch(M);
}

// Begin comes before the window handle is asked for and the timer is set, so the first tick finds
// the step list and the main window ready. The form is freed once on either path, and an exception
// is passed on after that. FirstRun also alters the cancel question and brings the closing
// message.
void ShowPersonalizationWizard(bool FirstRun) {
  auto* form = CreateForm<TPersonalizeForm>(nullptr);
  form->FirstRun = FirstRun;
  bool ok = false;
  try {
    form->Begin();
    if (HWND h = form->GetHandle()) SetTimer(h, BlinkTimerId, BlinkTimerMs, nullptr);
    ok = form->RunModal() == 1;
    form->Finish(ok);
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  if (FirstRun) ShowInformation(ok ? ReadyText : LaterText);
}

void InstallPersonalization() {
  // The rulers draw the frame through their hook (the other parts draw it
  // themselves while their bit is set).
  DocFormHooks().RulerPainted = [](TControl& Ruler, TCanvas& Canvas) {
    // The bit is tested at each painting, so the hook can stay installed for good: once
    // StopHighlight has cleared the byte, it draws nothing.
    if (PersonalizeHighlight() & hlRulers) DrawHighlightFrame(Ruler, Ruler.ClientToScreenPoint(POINT{0, 0}), Canvas);
  };
  CommandRunners().RunQuickPersonalization = ShowPersonalizationWizard;
  MainFormHooks().Personalize = [] { ShowPersonalizationWizard(true); };
}
