#pragma once
// The list dialogs' runners: the List command and the Lists page's list
// dialog, the style's list format, and the bullet pickers.
struct TListLevel;
class TDoc;

// The symbol chooser from the level's font and bullet: the level's bullet
// becomes the chosen character in its font (no picture). True when chosen.
bool ChooseBulletSymbol(TListLevel& Level);
// A picture file as the level's picture bullet (in Doc). True when chosen.
bool ChooseBulletPicture(TListLevel& Level, TDoc& Doc);

void InstallListDialogs();
