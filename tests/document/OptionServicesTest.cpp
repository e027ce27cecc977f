/*
 * Installs the option services, changes the measurement option afterwards and expects the styles'
 * callback to return the new value, 3.
 */
#include <gtest/gtest.h>

#include "core/settings/Options.h"
#include "document/model/OptionServices.h"
#include "document/model/Styles.h"

TEST(OptionServices, StylesReadTheUserUnitFromTheOptions) {
  InstallModelOptionServices();
  ASSERT_NE(StyleServices().Measurements, nullptr);
  std::uint8_t saved = Options.General.Measurements;
  Options.General.Measurements = 3;
  EXPECT_EQ(StyleServices().Measurements(), 3);
  Options.General.Measurements = saved;
}
