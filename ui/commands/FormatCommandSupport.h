#pragma once
// What the paragraph and the font command families share: the Format Brush
// while it is the mouse tool and the formats it holds, the enabled rules
// every formatting command starts with, and the reasons they record.
#include <cstdint>

#include "document/model/Formats.h"
#include "ui/commands/CommandIds.h"
#include "ui/commands/EditCommands.h"  // ReasonNotPrintLayout

class TCommandManager;
class TDoc;

// Reasons of the formatting commands (DisabledReasons).
constexpr std::uint8_t ReasonOnePage = 4, ReasonNoFontFormatCopied = 21,
                       ReasonNoParFormatCopied = 22, ReasonListLevelsDiffer = 37, ReasonBulletTooSmall = 38,
                       ReasonNumberTooSmall = 39, ReasonBulletTooBig = 40, ReasonNumberTooBig = 41,
                       ReasonNothingToPromote = 42, ReasonNothingToDemote = 43, ReasonNoStyleForLevel = 44,
                       ReasonNoPictureBullet = 45, ReasonStyleControlledList = 46, ReasonListBeginning = 47,
                       ReasonNoListToResume = 48, ReasonStyleUnused = 69, ReasonDefaultStyle = 70,
                       ReasonNoListHighlighted = 71, ReasonWholeListSelected = 72, ReasonAlreadyInList = 73,
                       ReasonNoBulletedList = 90, ReasonNoAutomaticList = 91;

// The Format Brush is the main window's mouse tool.
bool FormatBrushIsTool();
// The brush is the tool and Id works on the brush's formats.
bool BrushAppliesTo(TCommandId Id);

// The formats the brush holds (unset fields: the brush leaves them alone).
TCharFormat GetBrushCharFormat();
void SetBrushCharFormat(const TCharFormat& Format);
TParFormat GetBrushParFormat();
// The brush's paragraph format is the paragraph-format clipboard's.
void SetBrushParFormat(const TParFormat& Format);

// The common rules: a target document (reason 0), and unless RowEndsAllowed
// a selection that is more than row-end marks (reason 8). Doc is the target.
bool FormattingTargetReady(TCommandManager& Manager, TDoc*& Doc, bool RowEndsAllowed = false);
// False with reason 23 while the brush is the tool.
bool NotWithBrush(TCommandManager& Manager);

// Plays a sound event through the message host.
void PlayCommandSound(int Event);
// The main window refreshes menus, toolbars and the rulers when idle.
void InvalidateInterface();
