#pragma once
// Following hyperlinks in the program: the host that opening a link target
// asks about open documents and the "open hyperlinks to supported documents"
// option, and the runners of Open Hyperlink, Back, Forward and Close
// Hyperlink History.
void InstallHyperlinkHooks();
