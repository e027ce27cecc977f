/*
 * Shows modal messages through a replaceable host object and remembers which optional messages the
 * user has switched off. A request travels in the global MessageRequest: ShowMessageBox fills it,
 * ExecuteMessageDialog either answers from the remembered state or asks the host to run the
 * dialog, and the dialog reports its button to MessageDialogButtonClicked, which stores the
 * choice. The remembered bytes live in Options.Internal.OptMsgs and are loaded and saved as one
 * hex string. Messages can also be queued and shown later, one at a time. The rest is a set of
 * small independent helpers for sounds, rounding, memory and screen geometry.
 */
#include "core/ui/MessageBox.h"

#include <sys/sysinfo.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <iterator>
#include <limits>

#include "core/texts/UITexts.h"
#include "platform/shell/Shell.h"
#include "platform/sound/Sound.h"
#include "core/settings/Options.h"

// The one request shared by the callers, the host's dialog and the button handler. An
// OptionalIndex of 255 marks an ordinary message that cannot be switched off. Because there is a
// single instance, code that opens a message from within another one has to save and restore it,
// as MessageDialogButtonClicked does.
TMessageDlgInfo MessageRequest;
// While set, ShowMessageBox answers mrCancel without calling the host and QueueMessage drops its
// message. Messages queued earlier stay queued, but ShowNextQueuedMessage then uses them up
// without displaying them.
bool MessagesSuppressed = false;

// Indexed by button kind, so the order has to follow the numbering of the kinds.
// ExecuteMessageDialog uses it to turn a remembered button back into a dialog result.
const std::array<TModalResult, MsgButtonKindCount> MsgButtonResults = {
    mrYes, mrNo, mrOk, mrCancel, mrAbort, mrRetry, mrIgnore, mrAll, mrNoToAll, mrYesToAll, mrNone};

// Shown after the user switches off a message that has just an OK button. The carriage returns are
// the line breaks of the message text.
const std::string_view OptionalMessageDisabledNotice =
"You have just disabled an optional message.\r\rTo re-enable it, choose the \"Tools | Options...\" menu command, and click the \"Optional Messages...\" button on the \"General\" tab.";

// The position in this table is the message's index and also the position of its remembered byte.
// Inserting or removing an entry in the middle would attach the saved choices to the wrong
// messages, so entries without text or buttons keep their places. Code here reads just the
// Buttons; the text to show, with its placeholders filled in, comes from the caller of
// ShowOptionalMessage.
const std::array<TOptionalMessage, OptionalMessageCount> OptionalMessages = {{
    /* 0 */ {"File \"%s\" is used by another program. Make a copy?",
            MsgButton(mbYes) | MsgButton(mbNo)},
    /* 1 */ {"You are trying to open \"%s\". This document is already being edited in Quillora.\rDo you want to ignore all possible changes made to the currently open document and revert to the version of \"%s\" that was last saved on your hard drive?",
            MsgButton(mbYes) | MsgButton(mbNo)},
    /* 2 */ {"\"%s\" contains formatting which will be lost as a result of converting to format \"%s\".%s\r\rPress \"Yes\" to save in format \"%s\".\rPress \"No\" to select another format.",
            MsgButton(mbYes) | MsgButton(mbNo)},
    /* 3 */ {"Document \"%s\" has been edited by another application. Saving will discard all changes made to that document by the other application. Save document?",
            MsgButton(mbYes) | MsgButton(mbNo) | MsgButton(mbCancel)},
    /* 4 */ {"Quillora has found Safe Copies (%d). Restore documents?",
            MsgButton(mbYes) | MsgButton(mbNo)},
    /* 5 */ {"Your backup folder has reached its size limit. You can either delete some of the older backups, or increase the size of the current backup folder.\r\rClick \"Yes\" if you want Quillora to automatically remove part of the older backups.\r\rClick \"No\" if you want to extend the backup folder size limit.\r\rClick \"Cancel\" if you want to review the Backup options, or remove backup files manually.",
            MsgButton(mbYes) | MsgButton(mbNo) | MsgButton(mbCancel)},
    /* 6 */ {"Document \"%s\" has been modified. Save changes?",
            MsgButton(mbYes) | MsgButton(mbNo) | MsgButton(mbCancel)},
    /* 7 */ {"You are about to apply new page settings to one or several sections ending with \"continuous\" section breaks. Such continuous sequences are always displayed using the same page settings. A change in the page settings of any such section will affect the whole sequence.\r\rPress \"Yes\" to apply the new page settings to the current continuous sequence of sections (%d sections will be affected).\r\rPress \"No\" to separate the selected section(s) with \"next page\" section breaks (other sections will not be affected by the new page settings).\r\rPress \"Cancel\" to return to the \"Page Settings\" dialog.",
            MsgButton(mbYes) | MsgButton(mbNo) | MsgButton(mbCancel)},
    /* 8 */ {"Quillora has detected potential problems regarding the page size specified for this document. In order to print documents properly in two-sided mode, Quillora needs to know the size of the paper sheets actually loaded in your printer tray.\r\rIf the format of the paper sheets in your printer tray and the document page size match, please click \"Ignore\".\r\rIf the format of the paper sheets in your printer tray and the document page size do not match, please click \"No\" to specify the size of the paper sheets actually loaded in your printer tray.",
            MsgButton(mbNo) | MsgButton(mbIgnore)},
    /* 9 */ {"Style with name \"%s\" is absent from the document style list.\rAdd as new style to the document style list using the formatting of the selected text?",
            MsgButton(mbYes) | MsgButton(mbNo)},
    /* 10 */ {"The \"%s\" font is unavailable on this system. Use this font anyway?",
            MsgButton(mbYes) | MsgButton(mbNo)},
    /* 11 */ {"",
            0},
    /* 12 */ {"The clipboard contains uncoded data copied from an encrypted document. Do you want to leave that data available to other applications?",
            MsgButton(mbYes) | MsgButton(mbNo) | MsgButton(mbCancel)},
    /* 13 */ {"You have just created an envelope with the following delivery address:\r\r%s\r\rThis address is absent from your Quillora Address Book(s).\rWould you like to add it to one of your Address Books?",
            MsgButton(mbYes) | MsgButton(mbNo)},
    /* 14 */ {"Quillora has finished checking the current selection. Would you like to spellcheck the remainder of this document?",
            MsgButton(mbYes) | MsgButton(mbNo)},
    /* 15 */ {"Opening %s\r\rSome files can contain viruses or otherwise be harmful to your computer.\rIt is important to be certain that this file is from a trustworthy source.\r\rWould you like to open this file?",
            MsgButton(mbYes) | MsgButton(mbNo)},
    /* 16 */ {"Quillora is removing a Table of Contents.\r\rWould you like the corresponding bookmarks to be removed too?",
            MsgButton(mbYes) | MsgButton(mbNo)},
    /* 17 */ {"",
            0},
    /* 18 */ {"The active document has envelope(s) attached. Would you like to print the attached envelope(s) too?",
            MsgButton(mbYes) | MsgButton(mbNo)},
    /* 19 */ {"Quillora has reached one end of the document.\rWould you like to relaunch searching from the other end of this document?",
            MsgButton(mbYes) | MsgButton(mbNo)},
    /* 20 */ {"Do you want to remove this header/footer and use that of the previous section instead?",
            MsgButton(mbYes) | MsgButton(mbNo)},
    /* 21 */ {"Are you sure that you want to delete the selected address(es)?",
            MsgButton(mbYes) | MsgButton(mbNo)},
    /* 22 */ {"Are you sure that you want to delete the \"%s\" clip?",
            MsgButton(mbYes) | MsgButton(mbNo)},
    /* 23 */ {"One or more margins are set outside the printable area of the default printer.\r\rIf you click \"Yes\", Quillora will set minimal values for these margins, and return you to the \"Page Settings\" dialog.\r\rIf you click \"No\", the current margin values will be kept, and the \"Page Settings\" dialog will be closed.\r\rIf you click \"Cancel\", no change will be made to the current margin values and you will be returned to the \"Page Settings\" dialog.",
            MsgButton(mbYes) | MsgButton(mbNo) | MsgButton(mbCancel)},
    /* 24 */ {"The margins of section %d are set outside the printable area of your printer. Fragments of your document might not print correctly if you print it as is.\r\rClick \"Yes\" if you want Quillora to print your document with additional scaling so that none of it gets cut off. Note that the page text and graphics will print with a slightly smaller size.\r\rClick \"No\" if you still want to print your document as is. Please bear in mind that some portions of your document might not print correctly.\r\rClick \"Cancel\" if you want to abort printing, and adjust your document margins manually.",
            MsgButton(mbYes) | MsgButton(mbNo) | MsgButton(mbCancel)},
    /* 25 */ {"One or more of your document page margins are too small for the current printing options. Fragments of your document might not print if you print it as is with the current printing options.\r\rClick \"Yes\" if you want Quillora to print your document with additional scaling so that none of it gets cut off. Note that the page text and graphics will print with a slightly smaller size.\r\rClick \"No\" if you still want to print your document as is. Please bear in mind that some portions of your document might not print correctly.\r\rClick \"Cancel\" if you want to abort printing, and adjust your document margins manually.",
            MsgButton(mbYes) | MsgButton(mbNo) | MsgButton(mbCancel)},
    /* 26 */ {"The Quillora hyphenation module is not installed. Please use the setup of Quillora to install the hyphenation module.",
            MsgButton(mbOK)},
    /* 27 */ {"Sorry but the Quillora hyphenation module currently does not support the \"%s\" language.",
            MsgButton(mbOK)},
    /* 28 */ {"Manual and Automatic hyphenation cannot be run concurrently. Automatic hyphenation will be switched off for this document if you choose to proceed with manual hyphenation.\r\rClick \"Yes\" if you still want to launch manual hyphenation.\r\rClick \"No\" to return to the hyphenation dialog.",
            MsgButton(mbYes) | MsgButton(mbNo)},
    /* 29 */ {"Quillora has finished checking the current selection. Would you like to spellcheck the remainder of this header/footer?",
            MsgButton(mbYes) | MsgButton(mbNo)},
    /* 30 */ {"Quillora has finished checking the body of this document. Would you like to spellcheck its headers and footers now?",
            MsgButton(mbYes) | MsgButton(mbNo)},
    /* 31 */ {"Quillora has finished checking the active header/footer. Would you like to spellcheck the other headers/footers of this document now?",
            MsgButton(mbYes) | MsgButton(mbNo)},
    /* 32 */ {"The \"%s\" bookmark could not be found in this document.\r\rClick \"Yes\" if you still want to create a hyperlink to this non-existent bookmark.\r\rClick \"No\" to choose a target from the existing bookmarks.",
            MsgButton(mbYes) | MsgButton(mbNo) | MsgButton(mbCancel)},
    /* 33 */ {"Quillora is about to paste clipboard data into the Didora Vozo.\r\rPress \"Yes\" if you want the clipboard data to be appended to the current Didora Vozo contents.\r\rPress \"No\" if you want the clipboard data to be inserted into the Didora Vozo at its current insertion point.",
            MsgButton(mbYes) | MsgButton(mbNo) | MsgButton(mbCancel)},
    /* 34 */ {"No calculable expression is currently selected in this document.\rWould you like Quillora to try to detect, then select such an expression in the document?",
            MsgButton(mbYes) | MsgButton(mbNo)},
    /* 35 */ {"A word of caution. You have associated the \"%s\" style with the highlighted list format. From now on, the list-formatting properties of the target style will automatically be used in combination with those of any other style(s) already associated with the chosen list format.\r\rOf course, you can use the top panel in this dialog to make changes to any level belonging to this list format. But be aware that such changes might affect other styles already associated with this list format.\r\rIf you want to adjust the list formatting options of the target style without affecting other related styles, you must first dissociate the target style from the highlighted list format. Use the dedicated buttons on the right (bottom half of this dialog).",
            MsgButton(mbOK)},
    /* 36 */ {"File \"%s\" does not seem to be a valid text document in any of the formats supported by Quillora. Would you still like to open it in Quillora as a plain text document?",
            MsgButton(mbYes) | MsgButton(mbNo)},
    /* 37 */ {"Quillora has finished searching the selection.\rWould you like to search the remainder of this document?",
            MsgButton(mbYes) | MsgButton(mbNo)},
    /* 38 */ {"One or several hyperlinks in this document are referring to bookmarks that no longer exist. Would you like Quillora to select these hyperlinks?\r\rWhen they are selected, you can deactivate, or delete them all at one go.\r\rIf you want to deal with these hyperlinks one by one, do no forget to format the multiple selection in any suitable way first so that you do not lose track of the hyperlinks.",
            MsgButton(mbYes) | MsgButton(mbNo)},
    /* 39 */ {"The Quillora Zovuv Avaz feature needs Spellcheck-As-You-Type (Tools | Options > Spellcheck) to be active.\r\rDo you want to enable Spellcheck-As-You-Type?",
            MsgButton(mbYes) | MsgButton(mbNo)},
    /* 40 */ {"Spellcheck-As-You-Type is required by the Quillora Zovuv Avaz feature (Tools | Zovuv Avaz). Disabling Spellcheck-As-You-Type will also disable Zovuv Avaz.\r\rDo you still want to disable Spellcheck-As-You-Type?",
            MsgButton(mbYes) | MsgButton(mbNo)},
    /* 41 */ {"Spellcheck-As-You-Type is now enabled. Would you like to also enable the Quillora Zovuv Avaz feature (Tools | Zovuv Avaz)?",
            MsgButton(mbYes) | MsgButton(mbNo)},
    /* 42 */ {"Are you sure that you want close this dialog without adding \"%s\" to the list?",
            MsgButton(mbYes) | MsgButton(mbNo)},
    /* 43 */ {"The current selection includes several paragraphs with identical text. Would you like Quillora to select all the duplicate items?",
            MsgButton(mbYes) | MsgButton(mbNo)},
    /* 44 */ {"Currently, none of the document pages use this %s. Accordingly, it cannot be viewed or edited in the document window.\r\rTo view or edit this %s in the document window, please create the appropriate pages for Section %d, and try again. You might also need to adjust the settings at the bottom of the \"Section properties\" box.",
            MsgButton(mbYes) | MsgButton(mbNo)},
    /* 45 */ {"The bookmark that you just renamed was the target of one or several hypertext links present in this document. As a consequence, these hyperlinks are now inoperative.\r\rWould you like Quillora to update these hypertext links so that in the future they use the renamed bookmark as a target?",
            MsgButton(mbYes) | MsgButton(mbNo)},
    /* 46 */ {"It seems that your sound card driver does not allow playing sounds in the so called asynchronous mode. Since you have sounds enabled for keystrokes in Quillora, typed characters might appear on the screen with a delay.\r\rYou will have to disable part or all of the Quillora background sounds.\r\rClick \"Yes\" to disable some of the keystroke sounds of Quillora.\r\rClick \"Yes to All\" to disable all of the Quillora background sounds.\r\rClick \"No\" if you do not want to disable any sounds in Quillora.\r\rNote that you can always re-enable any sound in Quillora through the \"Tools | Sounds...\" menu command of Quillora.",
            MsgButton(mbYes) | MsgButton(mbNo) | MsgButton(mbYesToAll)},
    /* 47 */ {"",
            0},
    /* 48 */ {"Spellchecking complete.\r%d change(s) made.%s",
            MsgButton(mbOK)},
    /* 49 */ {"No spellchecker is installed for language %s.\r\rWould you like to download and install it now?",
            MsgButton(mbYes) | MsgButton(mbNo)},
    /* 50 */ {"This document contains text that is potentially marked as belonging to a wrong language or dialect. As a result, the Quillora AutoCorrect, spellchecker, and various tools might work incorrectly regarding this document.\r\rDoes this document contain text belonging exclusively to the following language/dialect:\r\r%s",
            MsgButton(mbYes) | MsgButton(mbNo)},
    /* 51 */ {"Opening multiple hyperlinks at once may take a long time and cause your computer to respond slowly.\r\rDo you want to proceed?",
            MsgButton(mbYes) | MsgButton(mbNo)},
    /* 52 */ {"The \"%s\" command is currently unavailable because %s.",
            MsgButton(mbOK)},
    /* 53 */ {"By default, Quillora creates eBooks in the EPUB format alone. To save your source documents to both the EPUB and the MOBI format, Quillora requires the KindleGen utility.\r\rWould you like Quillora to download & install KindleGen now?",
            MsgButton(mbYes) | MsgButton(mbNo)}}};

namespace {

// The remembered bytes; the index is masked to 7 bits, so 128 bytes cover it.
constexpr std::size_t maxStateBytes = 128;


// Stands in while no host is installed, so GetMessageBoxHost can return a reference without a null
// case.
TMessageBoxHost defaultHost;
// Not owned: nothing here deletes it, so the installed host has to stay alive until it is
// replaced.
TMessageBoxHost* currentHost = nullptr;

// Messages waiting for ShowNextQueuedMessage, oldest first. It is filled while no sink is set.
std::deque<TDeferredMessage> deferredMessages;
std::function<void(TDeferredMessage)> queuedMessageSink;
// Guards against nesting: if the host handles events while a queued message is up and one of them
// calls ShowNextQueuedMessage, that call returns false instead of opening a second message on top.
bool showingQueuedMessage = false;

// A single ampersand in dialog text marks an access key, so each one is doubled to appear
// literally: "R&D" becomes "R&&D". The plain message box is given the text without this change.
std::string doubleAmpersands(const std::string& s) {
  std::string out;
  out.reserve(s.size() + 4);
  for (char c : s) {
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}

// Accepts both letter cases although OptionalMessageStatesToHex writes lower case; -1 tells the
// caller that the character is no hex digit.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Puts back the settings that hold for a single message, so that a default button or caption
// chosen for one does not carry over to the next. OptionalIndex is left out because
// ShowOptionalMessage sets and clears it itself.
void resetPerMessageFields() {
  MessageRequest.DefaultButton = 255;
  MessageRequest.SecondPassButton = 255;
  MessageRequest.Caption.clear();
}

}  // namespace

// ---------------------------------------------------------------------------

TModalResult TMessageBoxHost::RunMessageDialog() {
  // With no dialog to run, the answer is the cautious one. ExecuteMessageDialog turns this
  // mrCancel into mrNo when the message offers No but not Cancel, and into mrOk when it offers
  // neither.
  std::fprintf(stderr, "%s\n", MessageRequest.Text.c_str());
  return mrCancel;
}

void TMessageBoxHost::ShowPlainMessageBox(const std::string& Text) { std::fprintf(stderr, "%s\n", Text.c_str()); }

// Returns the previous pointer so that a caller can install a host for a while and put the old one
// back. Null goes back to the default host.
TMessageBoxHost* SetMessageBoxHost(TMessageBoxHost* Host) {
  TMessageBoxHost* old = currentHost;
  currentHost = Host;
  return old;
}

TMessageBoxHost& GetMessageBoxHost() { return currentHost ? *currentHost : defaultHost; }

// ---------------------------------------------------------------------------

std::uint8_t GetOptionalMessageState(std::uint8_t Index) {
  const std::vector<std::uint8_t>& optMsgs = Options.Internal.OptMsgs;
  // Seven bits of the index count, so 130 and 2 share a byte (130 & 0x7F = 2). Callers test for
  // 255 themselves before coming here, since it would be read as 127.
  std::size_t i = Index & 0x7F;
  // A byte beyond the stored ones reads as 0, which means that the message was not switched off.
  return i < optMsgs.size() ? optMsgs[i] : 0;
}

void SetOptionalMessageState(std::uint8_t Index, std::uint8_t State) {
  std::vector<std::uint8_t>& optMsgs = Options.Internal.OptMsgs;
  std::size_t i = Index & 0x7F;
  // Grows the list just far enough and fills the gap with zeros, so the messages in between still
  // show. The masked index keeps the list within 128 bytes when it grows here.
  if (i >= optMsgs.size()) optMsgs.resize(i + 1, 0);
  optMsgs[i] = State;
}

void ClearOptionalMessageStates() { Options.Internal.OptMsgs.assign(OptionalMessageCount, 0); }

std::string OptionalMessageStatesToHex() {
  const std::vector<std::uint8_t>& optMsgs = Options.Internal.OptMsgs;
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(optMsgs.size() * 2);
  for (std::uint8_t b : optMsgs) {
    // High digit first, two digits per byte: 0x81 is written as "81". OptionalMessageStatesFromHex
    // relies on this order.
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

void OptionalMessageStatesFromHex(std::string_view Hex) {
  // Cuts the input to 256 digits, as many as a 7-bit index can reach. Shorter input is then padded
  // with zero bytes to cover the whole message table, so states saved when the table was shorter
  // still load and the added messages show.
  std::string text(Hex.substr(0, maxStateBytes * 2));
  while (text.size() < static_cast<std::size_t>(OptionalMessageCount) * 2) text += "00";
  // Collected apart from the options, so a bad digit halfway through cannot leave a mix of new and
  // old states behind.
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  // Takes whole pairs; the test on i + 1 leaves out a single digit left at the end of a text of
  // odd length.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    int hi = hexDigit(text[i]);
    int lo = hexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) {
      // Not ours: every message shows again rather than acting on a guess.
      ClearOptionalMessageStates();
      return;
    }
    // For example the digits 8 and 1 give 8 * 16 + 1 = 129, which is 0x81.
    bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  Options.Internal.OptMsgs = std::move(bytes);
}

void LoadOptionalMessageStates(const std::function<bool(const std::string& Name, std::string& Value)>& Read) {
  std::string value;
  // The text is cleared after a failed read because the reader may already have written part of a
  // value into it. Empty text is then padded to all zeros, so each message shows.
  if (!Read || !Read(OptMsgsValueName, value)) value.clear();
  OptionalMessageStatesFromHex(value);
}

void SaveOptionalMessageStates(const std::function<void(const std::string& Name, const std::string& Value)>& Write) {
  if (Write) Write(OptMsgsValueName, OptionalMessageStatesToHex());
}

// ---------------------------------------------------------------------------

TModalResult ExecuteMessageDialog() {
  // The remembered answer is looked up before the host is involved, so a message that was switched
  // off opens no dialog.
  if (MessageRequest.OptionalIndex != 255) {
    std::uint8_t state = GetOptionalMessageState(MessageRequest.OptionalIndex);
    if (state & OptMsgSwitchedOff) {
      // The low seven bits are the button kind that was pressed when the message was switched off:
      // a kind of 1 yields MsgButtonResults[1], which is mrNo. A kind outside the table, as a
      // loaded hex string may contain, gives mrNone instead of reading past the array.
      std::uint8_t kind = state & 0x7F;
      return kind < MsgButtonKindCount ? MsgButtonResults[kind] : mrNone;
    }
  }
  TModalResult result = GetMessageBoxHost().RunMessageDialog();
  // A dialog can be closed without pressing a button even when it offers no Cancel. That counts as
  // No if there is one and as OK otherwise, so a Yes/No message gets mrNo here. ShowMessageBox can
  // still return mrCancel for such a message when it is suppressed, when the program is
  // terminating or when the dialog throws.
  if (result == mrCancel && !(MessageRequest.Buttons & MsgButton(mbCancel))) {
    result = (MessageRequest.Buttons & MsgButton(mbNo)) ? mrNo : mrOk;
  }
  return result;
}

void MessageDialogButtonClicked(std::uint8_t ButtonKind, bool CheckBoxTicked, bool PressedByEscape) {
  // Nothing is stored unless the box was ticked and the message is an optional one.
  if (!CheckBoxTicked || MessageRequest.OptionalIndex == 255) return;
  // Cancelling is no answer to remember: storing it would silently cancel the same operation from
  // then on. Escape is treated alike, whichever button it stood for.
  if (ButtonKind == mbCancel || ButtonKind >= MsgButtonKindCount || PressedByEscape) return;
  // The button kind goes into the low bits and the flag marks the message as switched off;
  // ExecuteMessageDialog takes the two apart again.
  SetOptionalMessageState(MessageRequest.OptionalIndex, static_cast<std::uint8_t>(ButtonKind | OptMsgSwitchedOff));
  if (MessageRequest.Buttons == mbOKOnly) {
    // The notice goes through ShowMessageBox, which overwrites the text, kind and buttons and
    // resets the per-message fields. The outer dialog is still working with its own request, so
    // that is saved here and put back afterwards.
    TMessageDlgInfo saved = MessageRequest;
    // Without this the notice would carry the index of the message that was just switched off, and
    // ExecuteMessageDialog would answer it from the remembered state without showing it.
    MessageRequest.OptionalIndex = 255;
    ShowInformation(std::string(OptionalMessageDisabledNotice));
    MessageRequest = saved;
  }
}

TModalResult ShowMessageBox(const std::string& Msg, std::uint8_t Kind, TMsgButtons Buttons) {
  // Leaves before the host is called, but still drops the per-message fields so that they do not
  // reach a later message.
  if (MessagesSuppressed) {
    resetPerMessageFields();
    return mrCancel;
  }
  TMessageBoxHost& host = GetMessageBoxHost();

  // Background spell checking pauses while the message is up.
  std::uint32_t savedSpellFlags = 0;
  // When the host has no flags to give, spell checking is left alone both here and in the
  // restoring step below.
  bool haveOptions = host.GetSpellcheckFlags(savedSpellFlags);
  if (haveOptions) {
    // Held is set before the flag is cleared, and at the end the flags come back before held is
    // released. If the checking was on, there is thus no moment at which it is off without being
    // marked as held.
    host.SetSpellcheckHeld((savedSpellFlags & SpellAsYouTypeFlag) != 0);
    host.SetSpellcheckFlags(savedSpellFlags & ~SpellAsYouTypeFlag);
  }

  // The same test as in ExecuteMessageDialog, made early so that a message answered from memory
  // neither brings a window to the front nor plays a sound.
  bool willShow = MessageRequest.OptionalIndex == 255 ||
                  !(GetOptionalMessageState(MessageRequest.OptionalIndex) & OptMsgSwitchedOff);
  bool terminating = host.IsTerminating();
  if (willShow && !terminating) host.ActivateLastPopup();
  // Noted before the dialog runs, so that an application window which becomes visible because of
  // the dialog can be hidden again afterwards.
  bool appWindowWasVisible = host.IsAppWindowVisible();
  // The kinds below mkPlain have a sound event each, numbered from MessageSoundEventBase in the
  // order of the kinds. The sound is also played when the program is terminating.
  if (willShow && Kind < mkPlain) host.PlaySoundEvent(MessageSoundEventBase + Kind);

  TModalResult result = mrCancel;
  if (terminating) {
    // During shutdown the plain box replaces the dialog, the remembered state is not consulted and
    // the result stays mrCancel.
    host.ShowPlainMessageBox(Msg);
  } else {
    MessageRequest.Text = doubleAmpersands(Msg);
    MessageRequest.Kind = Kind;
    MessageRequest.Buttons = Buttons;
    try {
      result = ExecuteMessageDialog();
    } catch (...) {
      // A dialog that fails counts as cancelled, and the text is offered once more in the plain
      // box. A second failure is swallowed so that the steps below still restore spell checking
      // and the window state.
      result = mrCancel;
      try {
        host.ShowPlainMessageBox(Msg);
      } catch (...) {
      }
    }
  }
  resetPerMessageFields();

  if (!appWindowWasVisible && host.IsAppWindowVisible()) host.HideAppWindow();
  if (haveOptions) {
    host.SetSpellcheckFlags(savedSpellFlags);
    host.SetSpellcheckHeld(false);
  }
  // Runs after everything is restored, also for a message that was answered without a dialog.
  host.AfterMessage();
  return result;
}

TModalResult ShowOptionalMessage(const std::string& Msg, std::uint8_t Kind, std::uint8_t Index) {
  std::size_t entry = Index & 0x7F;
  // The buttons come from the table, not from the caller: index 6 gives Yes, No and Cancel. An
  // index past the end of the table gets OK alone.
  TMsgButtons buttons = entry < OptionalMessages.size() ? OptionalMessages[entry].Buttons : mbOKOnly;
  // Stored unmasked because 255 has its own meaning. Passing 255 shows an ordinary message with an
  // OK button, as 255 & 0x7F = 127 lies beyond the table.
  MessageRequest.OptionalIndex = Index;
  TModalResult result;
  try {
    result = ShowMessageBox(Msg, Kind, buttons);
  } catch (...) {
    // If the index stayed set after an exception, the next ordinary message would be taken for
    // this optional one and might be answered from its remembered state.
    MessageRequest.OptionalIndex = 255;
    throw;
  }
  MessageRequest.OptionalIndex = 255;
  return result;
}

// These three do not touch OptionalIndex and rely on it being 255 already.
TModalResult ShowInformation(const std::string& Msg) { return ShowMessageBox(Msg, mkInformation, mbOKOnly); }
TModalResult ShowWarning(const std::string& Msg) { return ShowMessageBox(Msg, mkWarning, mbOKOnly); }
TModalResult ShowError(const std::string& Msg) { return ShowMessageBox(Msg, mkError, mbOKOnly); }

// ---------------------------------------------------------------------------

void QueueMessage(const std::string& Msg, std::uint8_t Kind, TMsgButtons Buttons, std::uint8_t OptionalIndex) {
  // Suppression is checked at the time of queuing, so a message dropped here does not turn up once
  // suppression ends.
  if (MessagesSuppressed) return;
  TDeferredMessage m{Msg, Kind, Buttons, OptionalIndex};
  if (queuedMessageSink) queuedMessageSink(std::move(m));
  else deferredMessages.push_back(std::move(m));
}

// An empty function switches back to the internal queue. Messages already waiting there are not
// passed on to a new sink.
void SetQueuedMessageSink(std::function<void(TDeferredMessage)> Sink) { queuedMessageSink = std::move(Sink); }

std::size_t QueuedMessageCount() { return deferredMessages.size(); }

bool ShowNextQueuedMessage() {
  // False means either that nothing is waiting or that a queued message is still up; a caller that
  // loops until false therefore stops in both cases.
  if (showingQueuedMessage || deferredMessages.empty()) return false;
  TDeferredMessage m = std::move(deferredMessages.front());
  // Removed before it is shown, so an exception does not bring the same message back and messages
  // queued meanwhile simply line up behind the others.
  deferredMessages.pop_front();
  showingQueuedMessage = true;
  try {
    // An optional message takes its buttons from the table, so the Buttons it was queued with are
    // ignored.
    if (m.OptionalIndex != 255) {
      ShowOptionalMessage(m.Text, m.Kind, m.OptionalIndex);
    } else {
      ShowMessageBox(m.Text, m.Kind, m.Buttons);
    }
  } catch (...) {
    // Without this reset, one exception would block the queue for good.
    showingQueuedMessage = false;
    throw;
  }
  showingQueuedMessage = false;
  return true;
}

// A queued message that is being shown has already left the queue and is not affected.
void ClearQueuedMessages() { deferredMessages.clear(); }

// ---------------------------------------------------------------------------

namespace {
// Pairs a MessageBeep type with the name of its sound scheme event, without the "System" prefix
// that PlaySystemSound adds.
struct TSoundTypeInfo {
  std::uint32_t BeepType;
  const char* EventName;
};
// The order matters: PlaySystemSound searches from the end, so the question entry has to come
// after the exclamation entry it falls back to.
constexpr TSoundTypeInfo SoundTypeInfo[] = {
    {0x30, "Exclamation"}, {0x10, "Hand"}, {0x40, "Asterisk"}, {0x20, "Question"}};
}  // namespace

void PlaySystemSound(std::uint32_t BeepType) {
  std::uint32_t type = BeepType;
  bool matched = false;
  // One backward pass also covers the fallback. For 0x20 without a sound of its own, the type
  // becomes 0x30 at the last entry and the same loop then meets the 0x30 entry at position 0. The
  // other listed types stay silent when the scheme has no sound for them.
  for (int i = static_cast<int>(std::size(SoundTypeInfo)) - 1; i >= 0; --i) {
    if (SoundTypeInfo[i].BeepType != type) continue;
    matched = true;
    if (!sound::SchemeSound(std::string("System") + SoundTypeInfo[i].EventName).empty()) {
      MessageBeep(type);
      return;
    }
    if (type != 0x20) return;
    type = 0x30;  // a question without its own sound: the exclamation's
  }
  // Types that are not in the table go straight to the system, without a look at the scheme.
  if (!matched) MessageBeep(type);
}

std::int32_t GetThemedPaddedBorder() { return 0; }

std::int32_t PercentOf(std::int32_t Value, std::int32_t Percent) {
  // The product is formed in 64 bits because it can exceed 32 even when the result fits: 3,000,000
  // at 1000 percent passes through 3,000,000,000 and gives 30,000,000. As for rounding, 25 at 50
  // percent is (1250 + 50) / 100 = 13, and -25 gives -13. Division truncates towards zero, so
  // negative products are negated first.
  std::int64_t p = static_cast<std::int64_t>(Value) * Percent;
  // Rounded to nearest, halves away from zero, as the system's multiply-divide.
  std::int64_t q = p >= 0 ? (p + 50) / 100 : -((-p + 50) / 100);
  // A result that does not fit 32 bits is reported as -1, which is also the proper result for a
  // Value of -1 at 100 percent.
  if (q > std::numeric_limits<std::int32_t>::max() || q < std::numeric_limits<std::int32_t>::min()) return -1;
  return static_cast<std::int32_t>(q);
}

std::int32_t GetTotalPhysicalMemory() {
  struct sysinfo info {};
  // Zero means that the amount could not be determined.
  if (sysinfo(&info) != 0) return 0;
  // The system counts memory in blocks of mem_unit bytes, so the count has to be multiplied; the
  // cast makes sure this happens in 64 bits.
  unsigned long long total = static_cast<unsigned long long>(info.totalram) * info.mem_unit;
  // Amounts above 2,147,483,647 bytes are reported as that number, so a machine with 4 GB and one
  // with 64 GB look the same to the caller.
  if (total > static_cast<unsigned long long>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(total);
}

// Count is in 32-bit values, not bytes. With a Count of 0 the pointer is not used.
void FillDWords(std::uint32_t* P, std::size_t Count, std::uint32_t Value) {
  for (std::size_t i = 0; i < Count; ++i) P[i] = Value;
}

// Read as a signed number, the fill value is the lowest 32-bit integer.
void FillUnset(std::uint32_t* P, std::size_t Count) { FillDWords(P, Count, 0x80000000u); }

void MoveDWords(const std::uint32_t*& Src, std::uint32_t*& Dst, std::size_t Count) {
  // The ranges may overlap, hence memmove. Both pointers are the caller's own and move on past the
  // block, so consecutive calls continue where the last one ended: a Count of 3 copies 12 bytes
  // and advances each by three elements.
  if (Count) std::memmove(Dst, Src, Count * sizeof(std::uint32_t));
  Src += Count;
  Dst += Count;
}

void GetWorkArea(RECT& Rect) {
  HWND main = GetMessageBoxHost().MainWindow();
  // Tries the monitor that holds the main window first, then the system's work area, and finally
  // the full screen size, so Rect is filled even when there is no valid window.
  if (main && IsWindow(main)) {
    MONITORINFO info{};
    // The call fails unless the structure states its own size.
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(MonitorFromWindow(main, MONITOR_DEFAULTTOPRIMARY), &info)) {
      Rect = info.rcWork;
      return;
    }
  }
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &Rect, 0))
    Rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// Gives up one pixel on the edge where a hidden taskbar waits, because a window covering that edge
// completely would keep the mouse from calling it up. The four values are changed in place, and
// stay as they are if the taskbar does not hide or its position cannot be read.
void AdjustForAutoHideTaskbar(std::int32_t& Left, std::int32_t& Top, std::int32_t& Width, std::int32_t& Height) {
  APPBARDATA bar{};
  bar.cbSize = sizeof bar;
  if (!(SHAppBarMessage(ABM_GETSTATE, &bar) & ABS_AUTOHIDE)) return;
  if (!SHAppBarMessage(ABM_GETTASKBARPOS, &bar)) return;
  switch (bar.uEdge) {
    case ABE_LEFT:
      // The left edge moves in while the right one stays put: Left 0 and Width 1920 become 1 and
      // 1919. For the right and bottom edges, reducing the size is enough.
      ++Left;
      --Width;
      break;
    case ABE_TOP:
      ++Top;
      --Height;
      break;
    case ABE_RIGHT: --Width; break;
    case ABE_BOTTOM: --Height; break;
    default: break;
  }
}

// The caller owns the returned block and has to free it; the source block keeps its owner. Null
// comes back for a null handle or when the allocation fails.
HGLOBAL DuplicateGlobalMemory(HGLOBAL Handle) {
  if (!Handle) return nullptr;
  // This is the size of the block as allocated, which can be larger than what was once requested,
  // so the copy may include some bytes after the actual data.
  std::size_t size = GlobalSize(Handle);
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (!copy) return nullptr;
  if (size) {
    const void* from = GlobalLock(Handle);
    void* to = GlobalLock(copy);
    // Should either lock fail, the copy is still returned, filled with the zeros it was allocated
    // with.
    if (from && to) std::memcpy(to, from, size);
    GlobalUnlock(copy);
    GlobalUnlock(Handle);
  }
  return copy;
}
