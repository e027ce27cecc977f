#pragma once
// File helpers of the codecs: whole-file writes that never leave a
// half-written target behind.
#include <cstddef>
#include <string>

namespace codecs {

// Creates the folder that holds FileName, with any missing parents.
// Throws EFileError when a folder cannot be made.
void ForceFolderOf(const std::string& FileName);

// Writes Size bytes to FileName, replacing an existing file: the bytes go to
// a temporary file in the same folder, which is flushed and renamed over the
// target, so a failure leaves the old file as it was. Throws EFileError.
void SaveBytesReplacing(const std::string& FileName, const void* Data, std::size_t Size);

// A temporary file beside Target ("<Target>.XXXXXX"), created exclusively
// with mode 0666 before the umask; returns its descriptor and sets TempName, or
// -1 on failure.
int CreateTempBeside(const std::string& Target, std::string& TempName);

}  // namespace codecs
