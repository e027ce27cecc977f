#pragma once
// What the document window asks of the main window and the document
// dispatcher above it. The shell fills the record at start-up; until then
// each member does nothing or answers its default, which is what the
// window's own tests build on.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

class TDoc;
class TDocForm;
class TCanvas;
class TControl;
struct TCharFormat;

struct TDocFormHooks {
  // The area left for document windows in the main window (its MDI client without bars).
  std::function<void(std::int32_t& Width, std::int32_t& Height)> ComputeClientArea;
  // The dispatcher applies the view options of a document (nil: the active one's).
  std::function<void(TDoc* Doc)> ApplyViewOptions;
  // The open documents, first opened first.
  std::function<std::vector<TDoc*>()> OpenDocuments;
  // The document that the window activation makes active (nil: none).
  std::function<void(TDoc* Doc)> SetActiveDoc;
  std::function<TDoc*()> ActiveDoc;
  // The main window's full-screen mode.
  std::function<bool()> FullScreen;
  // The program closes because its removable drive goes.
  std::function<bool()> DriveRemovalClose;
  // The document's own save command; true when the save was cancelled or failed.
  std::function<bool(TDoc* Doc)> SaveCommand;
  // The dispatcher closes the document (which frees its window).
  std::function<void(TDoc* Doc, bool FreeWindowNow)> CloseDocument;
  // The main window's flag that makes the next idle pass refresh the interface.
  std::function<void()> ForceInterfaceRefresh;
  // The status-bar message is kept by the document (not cleared on activation).
  std::function<bool(TDoc* Doc)> KeepsStatusMessage;
  // Draws over a ruler at the end of its painting (quick personalization's
  // frame while it points at the rulers).
  std::function<void(TControl& Ruler, TCanvas& Canvas)> RulerPainted;
  // A location preview the active document shows ends.
  std::function<void(TDoc* Doc)> EndLocationPreview;
  // The toolbar band's overflow menus close.
  std::function<void()> CloseOverflowMenus;
  // The word-completion and clip-name pop-ups hide.
  std::function<void()> HideTransientPopups;
  // The spelling pop-up opens with suggestions: the main window presses Down
  // once the user rests, so that the first suggestion is highlighted.
  std::function<void()> SuggestionMenuOpening;
  // The wheel turned over a side pane (the Control Board) scrolls that pane's
  // current page: true when the pane took the message (a screen point).
  std::function<bool(POINT Screen, WPARAM WParam, LPARAM LParam)> PanelWheel;
  // A sound event by number.
  std::function<void(std::int32_t Event)> PlaySoundEvent;
  // Keystroke sounds are on.
  std::function<bool()> KeystrokeSoundOn;
  // The sound scheme has a sound for the event.
  std::function<bool(std::int32_t Event)> HasSound;
  // The event is not started again while it still plays (a held key).
  std::function<void(std::int32_t Event)> DontRestartSound;
  // The sound manager: simple sounds can play over each other (else a
  // warning mutes the keystroke sound that follows it); muting and unmuting;
  // the next simple sound must not stop the one that plays now.
  std::function<bool()> SoundsOverlap;
  std::function<void(bool Muted)> MuteSounds;
  std::function<void()> KeepPlayingSound;
  // The last sound played synchronously (the driver cannot play it in the background).
  std::function<bool()> LastSoundSynchronous;
  // The answer to the slow-sound question: the keystroke and deletion
  // sounds off, or (All) every sound.
  std::function<void(bool All)> SwitchSoundsOff;
  // The main window types over the characters after the caret.
  std::function<bool()> OverwriteMode;
  // A mouse tool (hand, format brush, magnifier, highlighter, font colour, format pick) is active.
  std::function<bool()> MouseToolActive;
  // Three quick Ctrl taps: the fast-navigation pop-up opens for the document.
  std::function<void(TDoc* Doc)> ShowFastNavigation;
  // A character was typed into the document (after AutoCorrect, which acted
  // or not): spell-as-you-type and the word-completion and clip-name pop-ups.
  std::function<void(TDoc* Doc, char16_t Char, bool AutoCorrected)> CharacterTyped;
  // A key without modifiers while a pop-up list at the caret (the clip-name
  // pop-up) is shown: Enter, Escape and the keys that move its highlight.
  // True when the pop-up took the key.
  std::function<bool(TDoc* Doc, std::uint32_t Key)> PopupListKey;
  // The format pick tool adds a character format to the Format Palette.
  std::function<void(TDoc* Doc, const TCharFormat& Format)> AddFormatToPalette;
  // The toolbar background colour the window icon is drawn on (unset: the button face).
  std::function<COLORREF()> IconBackground;
  // A font that has the character (the symbol insertion's fallback search); "" none.
  std::function<std::string(TDoc* Doc, char32_t Char)> FindFontForChar;
};

TDocFormHooks& DocFormHooks();
