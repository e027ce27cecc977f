// The "Sounds" dialog (see SoundSettings.h).
#include "ui/dialogs/sound/SoundSettings.h"

#include <unistd.h>

#include <algorithm>
#include <climits>

#include "core/graphics/Bitmap.h"
#include "core/ui/Folders.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "formats/resources/ResourceData.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/dialogs/Dialogs.h"
#include "ui/framework/forms/DlgButtons.h"

namespace {

// Edits the shared sound manager's settings while the dialog is open: the scheme file, the custom
// sound of an event and the list of disabled events. Changes go straight into the manager, then
// refresh repaints the list and reloads the controls below it from those settings. AfterLoad takes
// a copy first, and the Cancel button puts it back. ControlsReady is off while code fills the
// controls, so their click handlers do not act on it.
constexpr std::int32_t SoundsHelpTopic = 23000;
constexpr std::int32_t GlyphSize = 16;

std::string fileNamePart(const std::string& Path) {
  // Slash, backslash and colon all end the folder part, so "C:\Snd\a.wav" gives "a.wav"; a name
  // without any of them is returned whole.
  const std::size_t cut = Path.find_last_of("/\\:");
  return cut == std::string::npos ? Path : Path.substr(cut + 1);
}

// Runs an open dialog starting in the program's documents folder, the
// current folder kept; "" when cancelled.
std::string chooseFile(const char* Title, const char* Ext, const char* Filter) {
  char cwd[PATH_MAX];
  // The working directory is noted before the dialog runs, as browsing may change it. If it cannot
  // be read, no attempt is made to go back.
  const bool haveCwd = getcwd(cwd, sizeof cwd) != nullptr;
  std::string folder;
  GetProgramFolder(4, folder);
  auto* dlg = new TOpenDialog(nullptr);
  dlg->Title = Title;
  dlg->DefaultExt = Ext;
  dlg->Filter = Filter;
  dlg->Options |= OpenOption(ofPathMustExist) | OpenOption(ofFileMustExist);
  dlg->WriteInitialDir(folder);
  std::string chosen;
  try {
    // The name is copied out before the dialog that holds it is freed.
    if (dlg->Execute()) chosen = dlg->FileName;
  } catch (...) {
    dlg->Free();
    throw;
  }
  dlg->Free();
  if (haveCwd && chdir(cwd) != 0) {
    // the folder went away meanwhile: nothing to go back to
  }
  return chosen;
}

}  // namespace

// Picks the glyph for an event, the custom sound taking precedence over the scheme's: 8 for a
// custom sound, 6 for one from the scheme, each one higher if the event is disabled. A disabled
// event without a sound gives 5, and -1 means no glyph.
std::int32_t SoundEventMark(const TSoundSettings& Settings, const TSoundScheme* Scheme, std::int32_t Event) {
  const bool off = Settings.IsDisabled(Event);
  if (!Settings.GetOverride(Event).empty()) return off ? 9 : 8;
  if (Scheme && Scheme->HasEvent(Event)) return off ? 7 : 6;
  return off ? 5 : -1;
}

const TClassInfo& TSoundSettingsForm::StaticClass() {
  static const TClassInfo info{"TSoundSettingsForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TSoundSettingsForm::TSoundSettingsForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("BrowseBtnClick", TNotifyEvent([this](TObject* s) { BrowseBtnClick(s); }));
  RegisterMethod("RmvBtnClick", TNotifyEvent([this](TObject* s) { RmvBtnClick(s); }));
  RegisterMethod("EventLstBxClick", TNotifyEvent([this](TObject* s) { EventLstBxClick(s); }));
  RegisterMethod("CustSndBrowseBtnClick", TNotifyEvent([this](TObject* s) { CustSndBrowseBtnClick(s); }));
  RegisterMethod("CustSndClearBtnClick", TNotifyEvent([this](TObject* s) { CustSndClearBtnClick(s); }));
  RegisterMethod("PlayBtnClick", TNotifyEvent([this](TObject* s) { PlayBtnClick(s); }));
  RegisterMethod("EnableControlClick", TNotifyEvent([this](TObject* s) { EnableControlClick(s); }));
  RegisterMethod("EventLstBxDrawItem", TDrawItemEvent([this](TWinControl* c, std::int32_t i, RECT r, TOwnerDrawState s) {
                   EventLstBxDrawItem(c, i, r, s);
                 }));
}

void TSoundSettingsForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  SchemeEdt = FindComponentAs<TEdit>("SchemeEdt");
  RmvBtn = FindComponentAs<TButton>("RmvBtn");
  EventLstBx = FindComponentAs<TListBox>("EventLstBx");
  CustSndEdt = FindComponentAs<TEdit>("CustSndEdt");
  CustSndBrowseBtn = FindComponentAs<TButton>("CustSndBrowseBtn");
  CustSndClearBtn = FindComponentAs<TButton>("CustSndClearBtn");
  PlayBtn = FindComponentAs<TButton>("PlayBtn");
  EnableChkBx = FindComponentAs<TCheckBox>("EnableChkBx");
  EnableAllBtn = FindComponentAs<TButton>("EnableAllBtn");
  DisableAllBtn = FindComponentAs<TButton>("DisableAllBtn");
  SetHelpId(SoundsHelpTopic);
  TSoundManager* m = GetSoundManager();
  if (!m) return;
  // The copy for Cancel has to be taken before anything in the dialog can change the settings.
  SavedSettings.Assign(m->Settings);
  // This loads the scheme, which UpdateEventControls and the drawing of the list look at later.
  UpdateSchemeBox();
  const void* data = nullptr;
  std::size_t size = 0;
  GetResourceData("EVENTNAMES", "EVENTNAMES", data, size);
  // The rest of the form takes an event's number from the item's object, not from its position in
  // the list.
  if (data) LoadIndexedStrings(data, size, *EventLstBx->Items);
  // The first event is selected while ControlsReady is not yet set, and the controls are then
  // filled once below.
  if (EventLstBx->Items->GetCount() > 0) EventLstBx->WriteItemIndex(0);
  ControlsReady = true;
  UpdateEventControls();
}

std::int32_t TSoundSettingsForm::SelectedEvent() const {
  const std::int32_t i = EventLstBx ? EventLstBx->ReadItemIndex() : -1;
  // With nothing selected the result is 0.
  if (i < 0) return 0;
  // The object pointer is not an address: it carries the event number itself.
  return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(EventLstBx->Items->GetObject(i)));
}

void TSoundSettingsForm::UpdateSchemeBox() {
  TSoundManager* m = GetSoundManager();
  if (!m) return;
  // The scheme is loaded anew from the current settings, so SchemeFile must be set before this
  // method is called.
  m->LoadScheme();
  const std::string& file = m->Settings.SchemeFile;
  SchemeEdt->SetText(file.empty() ? "(None)" : fileNamePart(file));
  RmvBtn->WriteEnabled(!file.empty());
}

void TSoundSettingsForm::UpdateEventControls() {
  TSoundManager* m = GetSoundManager();
  if (!m) return;
  // The old state is restored at the end instead of simply setting true, so a call made while the
  // flag is off does not switch the handlers on early.
  const bool ready = ControlsReady;
  ControlsReady = false;
  const std::int32_t e = SelectedEvent();
  std::string custom;
  for (const TSoundOverride& o : m->Settings.Overrides)
    if (o.Event == e) custom = o.FileName;
  CustSndEdt->SetText(custom);
  CustSndEdt->WriteEnabled(!custom.empty());
  CustSndClearBtn->WriteEnabled(!custom.empty());
  // There is something to play if the event has a custom sound or the loaded scheme covers it.
  PlayBtn->WriteEnabled(!custom.empty() || (m->Scheme && m->Scheme->HasEvent(e)));
  EnableChkBx->WriteChecked(!m->Settings.IsDisabled(e));
  ControlsReady = ready;
}

void TSoundSettingsForm::refresh() {
  // The marks in the list are drawn from the settings, so a repaint is enough to update them.
  EventLstBx->Invalidate();
  UpdateEventControls();
}

void TSoundSettingsForm::SetSchemeFile(const std::string& FileName) {
  if (TSoundManager* m = GetSoundManager()) m->Settings.SchemeFile = FileName;
  // The scheme is reloaded before the refresh, because the marks and the play button depend on
  // which events it has.
  UpdateSchemeBox();
  refresh();
}

void TSoundSettingsForm::SetCustomSound(const std::string& FileName) {
  // An empty name stands for no custom sound, which is how the clear button uses this method.
  if (TSoundManager* m = GetSoundManager()) m->Settings.SetOverride(SelectedEvent(), FileName);
  refresh();
}

void TSoundSettingsForm::BrowseBtnClick(TObject*) {
  const std::string file =
      chooseFile("Choose Sound Scheme", "qsn", "Sound Schemes (*.qsn)|*.qsn|All Files (*.*)|*.*");
  // An empty result means the user cancelled, and the scheme stays. Passing it on would remove the
  // scheme, as the remove button does.
  if (!file.empty()) SetSchemeFile(file);
}

void TSoundSettingsForm::RmvBtnClick(TObject*) { SetSchemeFile(std::string()); }

void TSoundSettingsForm::EventLstBxClick(TObject*) {
  if (ControlsReady) UpdateEventControls();
}

void TSoundSettingsForm::CustSndBrowseBtnClick(TObject*) {
  const std::string file = chooseFile("Choose Sound File", "wav", "Sound Files (*.wav)|*.wav|All Files (*.*)|*.*");
  if (!file.empty()) SetCustomSound(file);
}

void TSoundSettingsForm::CustSndClearBtnClick(TObject*) { SetCustomSound(std::string()); }

void TSoundSettingsForm::PlayBtnClick(TObject*) {
  TSoundManager* m = GetSoundManager();
  if (!m) return;
  const std::int32_t e = SelectedEvent();
  const std::string file = m->Settings.GetOverride(e);
  TWaveImage wave;
  // The scheme's wave is fetched only if the event has no custom file. The disabled list is not
  // consulted here, so a disabled event can still be tried out.
  if (file.empty() && m->Scheme && m->Scheme->HasEvent(e)) wave = m->Scheme->GetWave(e);
  if (file.empty() && !wave) return;
  if (!m->PlaySound(file, wave, 0)) ShowWarning("Unable to play sound.");
}

void TSoundSettingsForm::EnableControlClick(TObject* Sender) {
  if (!ControlsReady) return;
  TSoundManager* m = GetSoundManager();
  if (!m) return;
  // A reference, so the changes below act on the manager's own list. The check box and both
  // buttons share this handler and are told apart by Sender.
  std::vector<std::int32_t>& off = m->Settings.DisabledEvents;
  if (Sender == EnableChkBx) {
    const std::int32_t e = SelectedEvent();
    // The event is removed first in either case, so unchecking the box adds it exactly once and
    // checking it leaves it out.
    off.erase(std::remove(off.begin(), off.end(), e), off.end());
    if (!EnableChkBx->ReadChecked()) off.push_back(e);
  } else if (Sender == EnableAllBtn) {
    off.clear();
  } else if (Sender == DisableAllBtn) {
    // The list is rebuilt from the events shown, so no number remains from before and none is
    // doubled.
    off.clear();
    for (std::int32_t i = 0; i < EventLstBx->Items->GetCount(); ++i)
      off.push_back(static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(EventLstBx->Items->GetObject(i))));
  }
  refresh();
}

void TSoundSettingsForm::EventLstBxDrawItem(TWinControl*, std::int32_t Index, RECT Rect, TOwnerDrawState State) {
  TSoundManager* m = GetSoundManager();
  // Until the scheme is loaded no item is drawn, as its mark could not be determined.
  if (!m || !m->SchemeLoaded) return;
  TCanvas* c = EventLstBx->Canvas.get();
  c->FillRect(Rect);
  const std::int32_t e =
      static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(EventLstBx->Items->GetObject(Index)));
  const std::int32_t mark = SoundEventMark(m->Settings, m->Scheme.get(), e);
  const std::int32_t glyph = ScaleByScreenDpi(GlyphSize);
  // Without a mark the space stays blank, but the text still starts behind it, so all names line
  // up. Unscaled that is 3 + 16 + 3 = 22 pixels from the left.
  if (mark >= 0) {
    TBitmap bitmap;
    DrawSharedGlyph(mark, bitmap, static_cast<TColor>(GetSysColor(COLOR_WINDOW)));
    // Centred in the row: a bitmap 16 high in a row of 20 starts 2 below the top.
    c->Draw(Rect.left + ScaleUI(3), Rect.top + ((Rect.bottom - Rect.top) - bitmap.GetHeight()) / 2, &bitmap);
  }
  (void)State;
  const std::string text = EventLstBx->Items->Get(Index);
  // The clear brush keeps the text from painting a background of its own. It is set back to solid
  // at the end for the next item's FillRect.
  c->Brush->WriteStyle(bsClear);
  // An empty name is measured as a space, so there is still a line height to centre by.
  const std::int32_t height = c->MeasureTextHeight(text.empty() ? std::string(" ") : text);
  c->TextOut(Rect.left + 2 * ScaleUI(3) + glyph, Rect.top + ((Rect.bottom - Rect.top) - height) / 2, text);
  c->Brush->WriteStyle(bsSolid);
}

void TSoundSettingsForm::DlgButtonClick(TObject* Sender) {
  auto* button = dynamic_cast<TDlgButton*>(Sender);
  if (button && button->Kind == dbCancel) {
    if (TSoundManager* m = GetSoundManager()) {
      // The settings must be back before LoadScheme runs, since it loads the scheme they name. The
      // base class then handles the click for every button.
      m->Settings.Assign(SavedSettings);
      m->LoadScheme();
    }
  }
  TStdDlgForm::DlgButtonClick(Sender);
}

void ShowSoundSettingsDialog() {
  // Without a sound manager there are no settings to edit, so no dialog appears.
  if (!GetSoundManager()) return;
  ExecuteDialogClass<TSoundSettingsForm>();
}
