#pragma once
// What the shell hands to features of later modules: printing, file
// associations, uninstalling, updates, full screen. Until a module fills its
// hook, the program says that the feature is not available and goes on.
#include <functional>
#include <string>

class TDoc;

struct TShellFeatureHooks {
  // Prints a document (Printer empty: the print dialog or the default printer).
  std::function<void(TDoc& Doc, const std::string& Printer)> PrintDocument;
  std::function<void(const std::string& Extensions)> AssociateFileTypes;
  std::function<void()> Uninstall;
  std::function<void()> ApplyPendingUpdate;
  std::function<void()> EnterFullScreen;
};
TShellFeatureHooks& ShellFeatureHooks();

// Says that Feature ("Printing", ...) is not available in this version.
void ReportFeatureUnavailable(const std::string& Feature);
extern const char* const FeatureUnavailableMessage;
