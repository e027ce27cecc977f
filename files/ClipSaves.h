#pragma once
// Adding to the clip library: the selection, or the one selected picture,
// is saved as a new clip file in a folder of the clip library, named after
// the selection's first words. The document stays as it was (name, format,
// modified state, properties, password).
#include <string>

class TDoc;

// The clip-library folder (the file services' hook); empty when unknown.
std::string ClipLibraryFolder();
// File's folder relative to the clip-library folder, without slashes at
// either end: empty for a file directly in the library or outside it.
std::string ClipSubfolder(const std::string& File);
// A clip file name (without extension) proposed from the selection: its
// text from the start to the end of the sentence there, or of the
// paragraph, or of the selection, whichever comes first; trailing word
// separators dropped, at most 50 characters, cleaned for a file name.
// Empty when that leaves nothing.
std::string ClipNameFromSelection(TDoc& Doc);
// Add To Clip Library: a text clip through the save dialog (any writable
// format) or, when exactly one picture is selected, a picture clip through
// the picture dialog. Both offer a name in the folder used last for that
// kind of clip and insist on a folder inside the library. The saved clip
// becomes the clip-library setting "RecentClip".
void AddToClipLibrary(TDoc& Doc);
