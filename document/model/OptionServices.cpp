/*
 * Installs model hooks that read Options at each call, so later option changes are seen.
 */
#include "document/model/OptionServices.h"

#include "core/settings/Options.h"
#include "document/model/Field.h"
#include "document/model/Styles.h"

void InstallModelOptionServices() {
  StyleServices().Measurements = [] { return Options.General.Measurements; };
  FieldServices().DateTimeFormats = [] { return &Options.DateTime; };
}
