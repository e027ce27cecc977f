#pragma once
// The hand-off of a written e-book to an outside converter that makes a
// MOBI copy of it. The converter is one the user installed as "kindlegen"
// beside the program or in the user's data folder; nothing is ever
// downloaded. It is started with an argument vector made from the
// converter's command line of the options ("%1" standing for the book, as
// one argument whatever its name holds), never through a shell, and runs on
// its own: nothing waits for it.
#include <string>
#include <vector>

// The converter program, or an empty text when none is installed.
std::string FindEbookConverter();
// The arguments of the command line CmdLine with Book for every "%1": blanks
// separate arguments, double quotes group blanks into one and are removed.
std::vector<std::string> EbookConverterArguments(const std::string& CmdLine, const std::string& Book);
// Starts the converter on EpubFile when one is installed; false when none is
// or it could not be started.
bool RunKindleGen(const std::string& EpubFile);
