#pragma once
// What the start-up opening asks of files (the dispatcher's side is in
// DocDispatcher.h).
#include <string>

// True when the file cannot be opened for reading and writing while others
// read it: it is missing, or another process (another running instance with
// its safe copy) holds it.
bool IsFileLockedOrMissing(const std::string& FileName);
