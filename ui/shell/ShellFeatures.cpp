// The hooks of features that later modules bring.
#include "ui/shell/ShellFeatures.h"

#include "core/Exceptions.h"
#include "ui/shell/ShellMessages.h"

// Holds the one set of feature hooks, empty until modules fill them, and reports a missing feature
// by name in an information message.
const char* const FeatureUnavailableMessage = "%s is not available in this version of Quillora yet.";

TShellFeatureHooks& ShellFeatureHooks() {
  static TShellFeatureHooks hooks;
  return hooks;
}

void ReportFeatureUnavailable(const std::string& Feature) {
  ShellShowInformation(FormatMessage(FeatureUnavailableMessage, Feature));
}
