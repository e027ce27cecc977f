// The command line: file arguments, switches and the start-up mode.
#include "ui/shell/CommandLine.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/graphics/Graphics.h"
#include "core/settings/OptionsHolder.h"
#include "core/text/Units.h"
#include "core/utils/Utils.h"
#include "platform/window/WinUser.h"
#include "ui/shell/StatusPanels.h"

namespace {
bool isSwitch(const std::string& Arg) { return !Arg.empty() && Arg[0] == '-'; }

std::string absolutePath(const std::string& Name) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(Name, ec);
  return ec ? Name : p.lexically_normal().string();
}
}  // namespace

TCommandLine& StartupCommandLine() {
  static TCommandLine line;
  return line;
}

TCommandLine ParseCommandLine(const std::vector<std::string>& Args) {
  SetCommandLineArgs(Args);
  // Wide screens show more status-bar panels unless the settings say otherwise.
  const std::int32_t ppi = ScreenPixelsPerInch();
  const std::int32_t width = GetSystemMetrics(SM_CXSCREEN);
  if (ppi > 0 && width > 0) SetDefaultStatusPanels(DefaultStatusPanelsForWidth(MulDiv(width, 96, ppi)));
  TCommandLine line;
  const auto printTo = std::find_if(Args.begin(), Args.end(),
                                    [](const std::string& a) { return isSwitch(a) && FindSwitchIndex(a) == swPrintTo; });
  if (printTo != Args.end()) {
    // "PrintTo" takes the document and the printer that follow it and
    // nothing else ("-pt document printer").
    const std::size_t at = static_cast<std::size_t>(printTo - Args.begin());
    if (at + 1 < Args.size() && !Args[at + 1].empty()) line.StartupFiles.push_back(absolutePath(Args[at + 1]));
    if (at + 2 < Args.size()) line.PrintToPrinter = Args[at + 2];
  } else {
    for (std::size_t i = 0; i < Args.size();) {
      const std::string& a = Args[i];
      if (!isSwitch(a)) {
        if (!a.empty()) line.StartupFiles.push_back(absolutePath(a));
        ++i;
        continue;
      }
      line.RelaunchSwitches += " " + a;
      const std::int32_t index = FindSwitchIndex(a);
      if (index > LastPlainSwitch && index <= swUninstall) {
        // A value switch swallows the next argument, even an empty one.
        if (i + 1 < Args.size() && !Args[i + 1].empty()) line.RelaunchSwitches += " \"" + Args[i + 1] + "\"";
        i += 2;
      } else {
        ++i;
      }
    }
  }
  if (line.StartupFiles.empty()) line.StartupMode = smNothing;
  else if (IsSwitchPresent(swPrint) || IsSwitchPresent(swPrintTo)) line.StartupMode = smPrint;
  else line.StartupMode = smOpen;
  return line;
}

std::int32_t FileNameShorteningWidth(std::int32_t ScreenWidth) { return std::clamp(ScreenWidth / 2, 300, 800); }
