#pragma once
// The help pages. Every help request ends in the user's browser showing one
// page of the program's manual. Dialogs, panes and commands ask by a help
// context number; THelpManager finds the context's page name in the
// "HELPINDEX" table and opens the base address followed by it.
//
// The pages come with the program (made at build time from resources/help/)
// in the program data folder's "Help/", and the base address is that folder
// as a file: address. A help site named in "WEBADDRESSES" for the Help Topics
// command (100000, an https address) is used instead. Without either, help
// says that its pages are missing.
#include <cstdint>
#include <string>
#include <vector>

// Played when a page was opened.
constexpr std::int32_t HelpPageSound = 8300;
// Requests within this many milliseconds of an opened page open nothing.
constexpr std::int32_t HelpRepeatInterval = 3000;
// The command whose web address is the help site's base.
constexpr std::int32_t HelpBaseAddressCommand = 100000;

class THelpManager {
 public:
  THelpManager();
  // The page name of a help context ("" when the index has none).
  std::string PageOf(std::int32_t Context) const;
  // Opens the page of a context; an unknown context does nothing.
  void ShowContext(std::int32_t Context);
  // Opens the site's start page (the base address itself).
  void ShowContents();
  // Opens base + Page, unless a page was opened less than HelpRepeatInterval
  // ago; then plays HelpPageSound.
  void ShowPage(const std::string& Page);

 private:
  std::vector<std::uint8_t> IndexData;
  // The tick count of the last page opened; none until one was.
  std::int32_t LastOpened = 0;
  bool OpenedOnce = false;
};

// The one help manager, made on first use; FreeHelpManager frees it
// (shutdown, after the AutoCorrect manager and before the sound manager).
THelpManager& GetHelpManager();
void FreeHelpManager();

// The pages' folder in the program data folder.
inline constexpr const char* HelpFolderName = "Help";

// The folder of the pages that come with the program: the program data
// folder's "Help/".
std::string HelpPagesFolder();

// The base address: the https address of the Help Topics entry of
// "WEBADDRESSES"; else the pages' folder as a file: address when its start
// page is there; else "".
std::string HelpBaseAddress();

// The page a file: base opens as its start (a web site's start page is its
// base address itself).
extern const char* const HelpStartPage;

// What help says when it has no pages to open.
extern const char* const HelpNotAvailableMessage;

// Fills the help hooks: F1 in forms (FrameworkHooks), F1 of the hot-key
// manager and the help command runners, and lets the pages' folder open
// without the security question of file links. Without a base address they
// show HelpNotAvailableMessage.
void InstallHelp();
