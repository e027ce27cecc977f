#pragma once
// The main window's timers: background pagination (1), the font cache (2),
// the spell pass and small deferred steps (9), the animation cycle (10),
// auto-scrolling (11), the registered callback (12), the document bar's drag
// activation (13), and backups, safe copies and repeats (100). Every tick
// does a bounded slice of work and returns.
#include <cstdint>

class TDoc;

constexpr std::uintptr_t PaginationTimer = 1, FontCacheTimer = 2, SpellTimer = 9, AnimationTimer = 10,
                         AutoScrollTimer = 11, CallbackTimer = 12, DocBarDragTimer = 13, HousekeepingTimer = 100;

// Background pagination stops here; the status bar then shows the count with "+ ".
constexpr std::int32_t BackgroundPageLimit = 1000;
// Minutes between timed backups, indexed by "Backup_MinDiff".
constexpr std::int32_t BackupIntervals[] = {1, 2, 5, 10, 15, 20, 30, 45, 60, 120, 180, 240, 300, 360, 540, 720, 1440};

void RunTimer(std::uintptr_t Id);
// One pagination tick for a document (timer 1).
void PaginationTick(TDoc& Doc);
// The backup bookkeeping of a document: when it was last backed up and at what change.
struct TBackupMark {
  std::int32_t Time = 0;
  std::int32_t Change = -1;
};
TBackupMark& BackupMarkOf(TDoc& Doc);
