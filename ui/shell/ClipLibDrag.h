#pragma once
// Dragging a clip of the clip library into a document: a data object of the
// program's private clip-library format, which carries the clip's path (the
// format's name holds the process id, so only this program reads it), a
// drop source that drops on release and cancels on Escape, and the drag
// itself, which allows the copy effect only.
#include <string>

#include "platform/window/DragDrop.h"

IDataObject* CreateClipDataObject(const std::string& ClipPath);
IDropSource* CreateClipDropSource();
// Runs the drag of a clip; the effect the drop gave (DROPEFFECT_NONE when cancelled).
DWORD DragClip(const std::string& ClipPath);

// Fills what the clip commands ask of the clip library (the clip selected
// last is "RecentClip" of the clip-library settings).
void InstallClipLibraryHooks();
