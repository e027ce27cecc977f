#pragma once
// The offer to download the spellcheckers of languages met in documents
// without one. A download is saved in the user's download folder and the
// user is told where; nothing downloaded is ever run.
#include <string>

// Offers each language queued since the last offer (optional message 49)
// and downloads what the user accepts from the program's download site.
// Never asks the program to close: false.
bool OfferSpellcheckerDownloads();

// The download site's address, "https://host[:port]/" ("" goes back to the
// program's own); tests put a local server here.
void SetSpellcheckerDownloadSite(const std::string& Address);

// Fills the hooks of the main window's timer and the Spellcheck command.
void InstallSpellcheckerDownloads();
