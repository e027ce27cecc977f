#pragma once
// The top of a Control Board page's control as a golden image (the page's
// height follows the main window, so only its first Height pixels count).
#include <cairo.h>

#include <algorithm>
#include <string>

#include "tests/platform/controls/GoldenImages.h"
#include "ui/framework/controls/WinControl.h"
#include "ui/shell/MainForm.h"

namespace boardgolden {

inline void ExpectTop(TWinControl& Control, int Height, const std::string& Name) {
  cairo_surface_t* image = golden::Crop(GetMainForm()->Handle, Control.Handle);
  const int w = cairo_image_surface_get_width(image);
  const int h = std::min(Height, cairo_image_surface_get_height(image));
  cairo_surface_t* top = cairo_surface_create_for_rectangle(image, 0, 0, w, h);
  cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(copy);
  cairo_set_source_surface(cr, top, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  golden::Expect(copy, Name);
  cairo_surface_destroy(copy);
  cairo_surface_destroy(top);
  cairo_surface_destroy(image);
}

}  // namespace boardgolden
