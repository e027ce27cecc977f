#pragma once
// The recycle bin: the freedesktop.org trash. A file or folder moved there
// can be restored by the desktop's file manager.
#include <string>

// Moves Path (a file or a folder tree) to the trash: the home trash
// ($XDG_DATA_HOME/Trash) for a path on the same file system, else the
// ".Trash-<uid>" folder at the top of the path's own file system. Writes the
// ".trashinfo" record the desktop restores from. Returns 0 or the errno of the
// failure; the path is left in place when it fails.
int MoveToTrash(const std::string& Path);

// The trash folder MoveToTrash would use for Path (for tests and callers that
// show where a file went); empty when there is none.
std::string TrashFolderFor(const std::string& Path);
