#pragma once
// The command line: file arguments and switches. Switches begin with "-"
// (a "/" begins an absolute path, which is a file). The switch table and its
// queries are the core's (core/utils/Utils.h: CommandLineSwitches).
#include <cstdint>
#include <string>
#include <vector>

// Switch indexes of CommandLineSwitches.
constexpr std::int32_t swPrint = 0, swPrintTo = 1, swNoPrintDialog = 2, swDontCreateNewDoc = 3, swRestored = 4,
                       swMaximized = 5, swDontLoadSettings = 6, swLoadSettingsFromIni = 7, swLoadSettingsFromReg = 8,
                       swDontSaveSettings = 9, swSaveSettingsToIni = 10, swSaveSettingsToReg = 11, swFullScreen = 12,
                       swAssociate = 13, swSettingsFileName = 14, swShutDown = 15, swUninstall = 16;
// Switches above this index take the next argument as their value.
constexpr std::int32_t LastPlainSwitch = 12;

// What the command line asks for at start-up.
constexpr std::uint8_t smNothing = 0, smOpen = 1, smPrint = 2;

struct TCommandLine {
  // The file arguments in order, as absolute paths.
  std::vector<std::string> StartupFiles;
  std::uint8_t StartupMode = smNothing;
  // Every switch with its value, as a relaunch would pass them.
  std::string RelaunchSwitches;
  // With "PrintTo": the printer named after the file.
  std::string PrintToPrinter;
};

// Splits the arguments (without the program's own name). Args become the
// process's arguments for the switch queries (IsSwitchPresent, GetSwitchValue).
TCommandLine ParseCommandLine(const std::vector<std::string>& Args);

// The parse of this run (empty until start-up parsed it).
TCommandLine& StartupCommandLine();

// The width to which file names are shortened: half the screen width,
// between 300 and 800 pixels.
std::int32_t FileNameShorteningWidth(std::int32_t ScreenWidth);
