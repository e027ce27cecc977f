// Controls in the desktop's theme: each kind of part drawn through the
// visual styles onto a device context matches what GTK itself renders for
// the same node of a real widget into a picture of the same size, and
// differs from the classic drawing; with the program's choice of the classic
// look nothing opens and the standard button draws classically.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/backend/gtk/GtkBackend.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/controls/Buttons.h"
#include "platform/controls/ControlClasses.h"
#include "platform/gdi/Gdi.h"
#include "platform/themes/VisualStyles.h"
#include "platform/window/WinUser.h"
#include "platform/window/WindowExtras.h"

namespace {

using TPixels = std::vector<std::uint32_t>;  // 0xRRGGBB, rows top down

// A white W x H picture drawn on by Draw through a memory DC.
TPixels drawnOnDC(int W, int H, const std::function<void(HDC, RECT)>& Draw) {
  // The format is fixed so that the result can be read as a plain array: 32 bits a pixel means
  // that rows need no padding, and pixel (x, y) is at index y * W + x.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = W;
  // A negative height makes the bitmap top down. With a positive one row 0 would be the bottom
  // row, and every comparison with a cairo picture would be upside down.
  info.bmiHeader.biHeight = -H;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  // The bitmap owns the memory that bits points to, so the pixels have to be copied out before
  // DeleteObject.
  HBITMAP bm = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bm);
  RECT r{0, 0, W, H};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  Draw(dc, r);
  TPixels out(static_cast<std::size_t>(W) * H);
  // The top byte of a BI_RGB pixel carries no colour and may hold anything. Masking it lets two
  // pictures be compared with == as well as by channel.
  for (int i = 0; i < W * H; ++i) out[i] = static_cast<const std::uint32_t*>(bits)[i] & 0xFFFFFF;
  // A bitmap must not be deleted while it is selected into a DC, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(bm);
  DeleteDC(dc);
  return out;
}

// GTK's own rendering of a style context's node over white: its background
// and frame inside its margin, and Mark (a check or a radio) inside its
// border and padding.
TPixels renderedByGtk(GtkStyleContext* C, int W, int H, void (*Mark)(GtkStyleContext*, cairo_t*, double, double,
                                                                     double, double) = nullptr) {
  // RGB24 keeps a pixel in a 32-bit word as 0xRRGGBB with an unused top byte, the same layout as
  // the DIB in drawnOnDC, so the two pictures compare directly.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  const GtkStateFlags state = gtk_style_context_get_state(C);
  GtkBorder m{}, b{}, p{};
  // A check's or radio's margin keeps it off its label: the control's box
  // holds the mark alone.
  if (!Mark) gtk_style_context_get_margin(C, state, &m);
  gtk_style_context_get_border(C, state, &b);
  gtk_style_context_get_padding(C, state, &p);
  // With a Mark the margin stays zero and the node fills the whole picture. Without one, a margin
  // of 2 on all sides of an 80 x 30 picture would leave a box of 76 x 26 at (2, 2).
  const double x = m.left, y = m.top, w = W - m.left - m.right, h = H - m.top - m.bottom;
  // The frame goes over the background and the mark over both; another order would paint over what
  // was already drawn.
  gtk_render_background(C, cr, x, y, w, h);
  gtk_render_frame(C, cr, x, y, w, h);
  if (Mark)
    Mark(C, cr, x + b.left + p.left, y + b.top + p.top, w - b.left - b.right - p.left - p.right,
         h - b.top - b.bottom - p.top - p.bottom);
  cairo_destroy(cr);
  // Cairo may hold drawing back, so the surface is flushed before its memory is read directly.
  cairo_surface_flush(s);
  TPixels out(static_cast<std::size_t>(W) * H);
  // Cairo chooses the row length in bytes and may pad it beyond W * 4, so the rows are copied one
  // at a time into the unpadded result.
  const int stride = cairo_image_surface_get_stride(s);
  for (int row = 0; row < H; ++row)
    std::memcpy(&out[static_cast<std::size_t>(row) * W], cairo_image_surface_get_data(s) + row * stride, W * 4u);
  for (auto& px : out) px &= 0xFFFFFF;
  cairo_surface_destroy(s);
  return out;
}

// The share of pixels whose colours differ by more than a rounding slip.
double differing(const TPixels& A, const TPixels& B) {
  // A pixel counts once, by its worst channel. 0xFFFFFF against 0xE7FFFF differs by 24 in red and
  // is let through; against 0xE6FFFF it differs by 25 and counts. Both pictures must have the same
  // size, since B is read at A's indices, and must not be empty, since the count is divided by A's
  // size.
  int n = 0;
  for (std::size_t i = 0; i < A.size(); ++i) {
    int most = 0;
    for (int shift : {0, 8, 16})
      most = std::max(most, std::abs(static_cast<int>((A[i] >> shift) & 0xFF) - static_cast<int>((B[i] >> shift) & 0xFF)));
    if (most > 24) ++n;
  }
  return static_cast<double>(n) / A.size();
}

// Child nodes of a node ("check", "button.flat"), as GTK's documentation
// names them; Parent nullptr starts a path of its own.
GtkStyleContext* childNode(GtkStyleContext* Parent, const std::vector<std::string>& Names) {
  // Each round hangs one node below the previous one and makes it the parent of the next, so the
  // last name's context is returned. An empty list gives Parent back unchanged.
  GtkStyleContext* c = Parent;
  for (const std::string& name : Names) {
    // The copied path carries all the ancestors, which the theme's selectors match against.
    // Copying also leaves the parent's own path untouched when the new element is appended.
    GtkWidgetPath* path = c ? gtk_widget_path_copy(gtk_style_context_get_path(c)) : gtk_widget_path_new();
    const int at = gtk_widget_path_append_type(path, G_TYPE_NONE);
    // Only the first dot divides the name: "button.flat" becomes the object name "button" with the
    // class "flat", and "check" has no class at all.
    const std::size_t dot = name.find('.');
    gtk_widget_path_iter_set_object_name(path, at, name.substr(0, dot).c_str());
    if (dot != std::string::npos) gtk_widget_path_iter_add_class(path, at, name.substr(dot + 1).c_str());
    // The path decides which style rules match, while the parent supplies inherited values, so a
    // nested node needs both. The new context starts in the default state; callers set the flags
    // they want.
    GtkStyleContext* next = gtk_style_context_new();
    gtk_style_context_set_path(next, path);
    if (c) gtk_style_context_set_parent(next, c);
    gtk_widget_path_unref(path);
    c = next;  // kept for the run of the test
  }
  return c;
}

// One row of the comparison table: a theme part with its state and size, and the two drawings it
// is held against, GTK's (Node, Flags, Mark) and the classic one. Node is a function so that the
// context is made or fetched only when its row runs.
struct TCase {
  const char* Name;
  const char16_t* Class;
  int Part, State;
  int W, H;
  // The real widget's node in the same state, and what GTK draws inside it.
  std::function<GtkStyleContext*()> Node;
  // Set on the node just for the reference drawing; the test puts the former state back
  // afterwards.
  GtkStateFlags Flags;
  // Null draws background and frame inside the node's margin. Any function, even one that draws
  // nothing, also makes renderedByGtk ignore the margin.
  void (*Mark)(GtkStyleContext*, cairo_t*, double, double, double, double);
  // The classic drawing of the same control.
  std::function<void(HDC, RECT)> Classic;
};

// What appears depends on the state flags already set on C, so the checked and the unchecked row
// share this function.
void check(GtkStyleContext* C, cairo_t* Cr, double X, double Y, double W, double H) {
  gtk_render_check(C, Cr, X, Y, W, H);
}
void option(GtkStyleContext* C, cairo_t* Cr, double X, double Y, double W, double H) {
  gtk_render_option(C, Cr, X, Y, W, H);
}


// The arrow a button shows, at most 16 pixels, centred in its content box:
// a combo box's through the arrow node inside its button, pointing down; a
// spin button's in the button's own colours, pointing up.
void arrowDown(GtkStyleContext* C, cairo_t* Cr, double X, double Y, double W, double H) {
  // The arrow node is new and knows nothing of its button's state, so the state is copied over
  // before drawing.
  GtkStyleContext* arrow = childNode(C, {"box.horizontal", "arrow"});
  gtk_style_context_set_state(arrow, gtk_style_context_get_state(C));
  // In a content box of 20 x 26 the size is 16 and the arrow starts 2 to the right and 5 down. The
  // lower limit of 1 keeps the size positive when border and padding leave no room.
  const double size = std::max(1.0, std::min({W, H, 16.0}));
  gtk_render_arrow(arrow, Cr, G_PI, X + (W - size) / 2, Y + (H - size) / 2, size);
}
void arrowUp(GtkStyleContext* C, cairo_t* Cr, double X, double Y, double W, double H) {
  // The same sizing as in arrowDown, but drawn with the button's own context, so there is no state
  // to copy. Angle 0 points up, where G_PI points down.
  const double size = std::max(1.0, std::min({W, H, 16.0}));
  gtk_render_arrow(C, Cr, 0, X + (W - size) / 2, Y + (H - size) / 2, size);
}

// A slider fills its box, its margin (which lets it reach past a scale's
// trough) left out: nothing drawn inside.
void filling(GtkStyleContext*, cairo_t*, double, double, double, double) {}

// Takes the rectangle by value because DrawFrameControl wants a pointer to one it may write to;
// the caller's copy is not affected.
void frameControl(HDC DC, RECT R, UINT Type, UINT State) { DrawFrameControl(DC, &R, Type, State); }

// The back end and the theme properties are global to the process, so the fixture sets both before
// each test and resets both after it, whatever the test changed in between.
class VisualStylesGtk : public ::testing::Test {
 protected:
  void SetUp() override {
    SetBackend(MakeGtkBackend());
    SetThemeAppProperties(STAP_ALLOW_NONCLIENT | STAP_ALLOW_CONTROLS | STAP_ALLOW_WEBCONTENT);
  }
  void TearDown() override {
    SetThemeAppProperties(STAP_ALLOW_NONCLIENT | STAP_ALLOW_CONTROLS | STAP_ALLOW_WEBCONTENT);
    // Leaves the headless back end in place, so that code running after these tests does not find
    // the GTK one.
    SetBackend(std::make_unique<THeadlessBackend>());
  }
};

// Each row is drawn three times at the same size: through the theme API, by GTK from the node, and
// classically. The themed picture has to be close to the second and clearly apart from the third;
// the latter check catches a theme call that quietly falls back to classic drawing.
TEST_F(VisualStylesGtk, EachKindOfPartMatchesGtksOwnRendering) {
  ASSERT_TRUE(VisualStylesAvailable());
  ASSERT_TRUE(IsThemeActive());
  // An offscreen window gives the widgets a real toplevel and real style contexts without showing
  // anything on the desktop.
  GtkWidget* window = gtk_offscreen_window_new();
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  // The box takes ownership of each widget, so destroying the window at the end frees them all.
  auto in = [&](GtkWidget* w) {
    gtk_container_add(GTK_CONTAINER(box), w);
    return w;
  };
  GtkWidget* statusbar = in(gtk_statusbar_new());
  GtkWidget* scrollbar = in(gtk_scrollbar_new(GTK_ORIENTATION_HORIZONTAL, nullptr));
  GtkWidget* combo = in(gtk_combo_box_text_new());
  GtkWidget* notebook = in(gtk_notebook_new());
  gtk_notebook_append_page(GTK_NOTEBOOK(notebook), gtk_label_new("page"), gtk_label_new("tab"));
  GtkWidget* scale = in(gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 10, 1));
  GtkWidget* spin = in(gtk_spin_button_new_with_range(0, 10, 1));
  // The orientation is part of what the theme's rules match, so it is set before any node of the
  // spin button is read.
  gtk_orientable_set_orientation(GTK_ORIENTABLE(spin), GTK_ORIENTATION_VERTICAL);
  GtkWidget* progress = in(gtk_progress_bar_new());
  gtk_widget_show_all(window);
  // The context belongs to its widget and is only borrowed here; it is valid while the window
  // exists.
  auto ctx = [](GtkWidget* w) { return gtk_widget_get_style_context(w); };

  // Nodes starting from nullptr are built from names alone; the others hang below the context of a
  // live widget, or are that context. The lambdas capture the widgets by reference, so they may
  // run only while this function's widgets are alive.
  const TCase cases[] = {
      {"push button", u"BUTTON", BP_PUSHBUTTON, PBS_NORMAL, 80, 30, [&] { return childNode(nullptr, {"window.background", "button.text-button"}); },
       GTK_STATE_FLAG_NORMAL, nullptr, [](HDC d, RECT r) { frameControl(d, r, DFC_BUTTON, DFCS_BUTTONPUSH); }},
      {"push button pressed", u"BUTTON", BP_PUSHBUTTON, PBS_PRESSED, 80, 30, [&] { return childNode(nullptr, {"window.background", "button.text-button"}); },
       static_cast<GtkStateFlags>(GTK_STATE_FLAG_ACTIVE | GTK_STATE_FLAG_PRELIGHT), nullptr,
       [](HDC d, RECT r) { frameControl(d, r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED); }},
      {"push button disabled", u"BUTTON", BP_PUSHBUTTON, PBS_DISABLED, 80, 30, [&] { return childNode(nullptr, {"window.background", "button.text-button"}); },
       GTK_STATE_FLAG_INSENSITIVE, nullptr, [](HDC d, RECT r) { frameControl(d, r, DFC_BUTTON, DFCS_BUTTONPUSH); }},
      {"check box checked", u"BUTTON", BP_CHECKBOX, CBS_CHECKEDNORMAL, 16, 16,
       [&] { return childNode(nullptr, {"window.background", "checkbutton", "check"}); }, GTK_STATE_FLAG_CHECKED, check,
       [](HDC d, RECT r) { frameControl(d, r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED); }},
      {"check box unchecked", u"BUTTON", BP_CHECKBOX, CBS_UNCHECKEDNORMAL, 16, 16,
       [&] { return childNode(nullptr, {"window.background", "checkbutton", "check"}); }, GTK_STATE_FLAG_NORMAL, check,
       [](HDC d, RECT r) { frameControl(d, r, DFC_BUTTON, DFCS_BUTTONCHECK); }},
      {"radio button checked", u"BUTTON", BP_RADIOBUTTON, RBS_CHECKEDNORMAL, 16, 16,
       [&] { return childNode(nullptr, {"window.background", "radiobutton", "radio"}); }, GTK_STATE_FLAG_CHECKED, option,
       [](HDC d, RECT r) { frameControl(d, r, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED); }},
      {"group box", u"BUTTON", BP_GROUPBOX, GBS_NORMAL, 120, 60, [&] { return childNode(nullptr, {"window.background", "frame", "border"}); },
       GTK_STATE_FLAG_NORMAL, nullptr, [](HDC d, RECT r) { DrawEdge(d, &r, EDGE_ETCHED, BF_RECT); }},
      {"edit", u"EDIT", EP_EDITTEXT, ETS_NORMAL, 120, 30, [&] { return childNode(nullptr, {"window.background", "entry"}); }, GTK_STATE_FLAG_NORMAL, nullptr,
       [](HDC d, RECT r) { DrawEdge(d, &r, EDGE_SUNKEN, BF_RECT); }},
      {"edit focused", u"EDIT", EP_EDITTEXT, ETS_FOCUSED, 120, 30, [&] { return childNode(nullptr, {"window.background", "entry"}); },
       GTK_STATE_FLAG_FOCUSED, nullptr, [](HDC d, RECT r) { DrawEdge(d, &r, EDGE_SUNKEN, BF_RECT); }},
      {"status bar", u"STATUS", 0, 0, 200, 22, [&] { return ctx(statusbar); }, GTK_STATE_FLAG_NORMAL, nullptr,
       [](HDC d, RECT r) { FillRect(d, &r, GetSysColorBrush(COLOR_BTNFACE)); }},
      {"toolbar button hot", u"TOOLBAR", TP_BUTTON, TS_HOT, 24, 24,
       [&] { return childNode(nullptr, {"window.background", "toolbar.horizontal", "toolbutton", "button.flat"}); },
       GTK_STATE_FLAG_PRELIGHT, nullptr,
       [](HDC d, RECT r) { DrawEdge(d, &r, BDR_RAISEDINNER, BF_RECT); }},
      {"scroll bar thumb", u"SCROLLBAR", SBP_THUMBBTNHORZ, SCRBS_NORMAL, 60, 16,
       [&] { return childNode(ctx(scrollbar), {"contents", "trough", "slider"}); }, GTK_STATE_FLAG_NORMAL, nullptr,
       [](HDC d, RECT r) { DrawEdge(d, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE); }},
      {"combo box button", u"COMBOBOX", CP_DROPDOWNBUTTON, CBXS_NORMAL, 28, 28,
       [&] { return childNode(ctx(combo), {"box.linked", "button.combo"}); }, GTK_STATE_FLAG_NORMAL, arrowDown,
       [](HDC d, RECT r) { frameControl(d, r, DFC_SCROLL, DFCS_SCROLLCOMBOBOX); }},
      {"tab selected", u"TAB", TABP_TABITEM, TIS_SELECTED, 60, 24,
       [&] { return childNode(ctx(notebook), {"header.top", "tabs", "tab"}); }, GTK_STATE_FLAG_CHECKED, nullptr,
       [](HDC d, RECT r) { DrawEdge(d, &r, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT | BF_SOFT); }},
      {"tab pane", u"TAB", TABP_PANE, 1, 120, 60, [&] { return ctx(notebook); }, GTK_STATE_FLAG_NORMAL, nullptr,
       [](HDC d, RECT r) { DrawEdge(d, &r, EDGE_RAISED, BF_RECT | BF_SOFT); }},
      {"track bar channel", u"TRACKBAR", TKP_TRACK, TRS_NORMAL, 100, 8,
       [&] { return childNode(ctx(scale), {"contents", "trough"}); }, GTK_STATE_FLAG_NORMAL, nullptr,
       [](HDC d, RECT r) {
         // BF_ADJUST shrinks r to the inside of the edge, so the fill leaves the edge standing:
         // the 2-pixel sunken edge turns 100 x 8 into (2, 2, 98, 6).
         DrawEdge(d, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
         FillRect(d, &r, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
       }},
      {"track bar thumb", u"TRACKBAR", TKP_THUMBBOTTOM, TUS_NORMAL, 12, 22,
       [&] { return childNode(ctx(scale), {"contents", "trough", "slider"}); }, GTK_STATE_FLAG_NORMAL, filling,
       [](HDC d, RECT r) { DrawEdge(d, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE); }},
      {"spin button up", u"SPIN", SPNP_UP, UPS_NORMAL, 24, 20, [&] { return childNode(ctx(spin), {"button.up"}); },
       GTK_STATE_FLAG_NORMAL, arrowUp, [](HDC d, RECT r) { frameControl(d, r, DFC_SCROLL, DFCS_SCROLLUP); }},
      {"progress bar", u"PROGRESS", PP_BAR, 1, 120, 16, [&] { return childNode(ctx(progress), {"trough"}); },
       GTK_STATE_FLAG_NORMAL, nullptr, [](HDC d, RECT r) { DrawEdge(d, &r, BDR_SUNKENOUTER, BF_RECT); }},
      {"progress bar filled", u"PROGRESS", PP_FILL, 1, 120, 16,
       [&] { return childNode(childNode(ctx(progress), {"trough"}), {"progress"}); }, GTK_STATE_FLAG_NORMAL, nullptr,
       [](HDC d, RECT r) { FillRect(d, &r, GetSysColorBrush(COLOR_HIGHLIGHT)); }},
  };
  for (const TCase& c : cases) {
    // Failures inside the loop all come from the same lines; the trace adds the row's name to
    // them.
    SCOPED_TRACE(c.Name);
    HTHEME theme = OpenThemeData(nullptr, c.Class);
    ASSERT_NE(theme, nullptr);
    const TPixels themed = drawnOnDC(c.W, c.H, [&](HDC dc, RECT r) {
      EXPECT_EQ(DrawThemeBackground(theme, dc, c.Part, c.State, &r, nullptr), S_OK);
    });
    GtkStyleContext* node = c.Node();
    // A widget's own node takes its state from the widget.
    GtkWidget* owner = nullptr;
    // Contexts are compared by address. The status bar and tab pane rows return a widget's own
    // context and find their owner here; rows built with childNode find none, and their state is
    // set on the context itself.
    for (GtkWidget* w : {statusbar, scrollbar, notebook})
      if (gtk_widget_get_style_context(w) == node) owner = w;
    // Widget contexts outlive a row and serve as parents in others, so a state left behind could
    // change a later row's rendering.
    const GtkStateFlags was = gtk_style_context_get_state(node);
    if (owner)
      gtk_widget_set_state_flags(owner, c.Flags, TRUE);
    else
      gtk_style_context_set_state(node, c.Flags);
    TPixels reference;
    // This row is picked by its name in the table; under another name it would be rendered as a
    // lone slider without the layers beneath it.
    if (std::string(c.Name) == "scroll bar thumb") {
      // The slider lies on its trough, which lies on the bar.
      GtkStyleContext* trough = gtk_style_context_get_parent(node);
      // The chain upward is slider, trough, contents, scroll bar, so the bar is two steps above
      // the trough. The contents node is passed over and not drawn.
      GtkStyleContext* bar = gtk_style_context_get_parent(gtk_style_context_get_parent(trough));
      cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, c.W, c.H);
      cairo_t* cr = cairo_create(s);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_paint(cr);
      // Drawn from back to front, so that a slider with rounded or see-through parts shows the
      // trough behind it. Each layer is inset by its own margin from the full picture, not from
      // the layer below.
      for (GtkStyleContext* layer : {bar, trough, node}) {
        GtkBorder m{};
        gtk_style_context_get_margin(layer, gtk_style_context_get_state(layer), &m);
        gtk_render_background(layer, cr, m.left, m.top, c.W - m.left - m.right, c.H - m.top - m.bottom);
        gtk_render_frame(layer, cr, m.left, m.top, c.W - m.left - m.right, c.H - m.top - m.bottom);
      }
      cairo_destroy(cr);
      cairo_surface_flush(s);
      reference.resize(static_cast<std::size_t>(c.W) * c.H);
      for (int row = 0; row < c.H; ++row)
        for (int x = 0; x < c.W; ++x)
          reference[row * c.W + x] =
              reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s) +
                                                     row * cairo_image_surface_get_stride(s))[x] & 0xFFFFFF;
      cairo_surface_destroy(s);
    } else {
      reference = renderedByGtk(node, c.W, c.H, c.Mark);
    }
    if (owner)
      gtk_widget_set_state_flags(owner, was, TRUE);
    else
      gtk_style_context_set_state(node, was);
    const TPixels classic = drawnOnDC(c.W, c.H, c.Classic);
    // The limits are shares of the picture. For a 16 x 16 check box, 256 pixels, at most 5 may
    // differ from GTK's rendering and at least 11 must differ from the classic one.
    EXPECT_LT(differing(themed, reference), 0.02) << "themed drawing against GTK's own";
    EXPECT_GT(differing(themed, classic), 0.04) << "themed drawing against the classic one";
    CloseThemeData(theme);
  }
  // Comes after the last row because the nodes of several rows belong to these widgets.
  gtk_widget_destroy(window);
}

TEST_F(VisualStylesGtk, ContentRectangleLeavesTheThemesFrame) {
  // A class list is separated by semicolons. The parts asked for below are those of BUTTON, its
  // first entry.
  HTHEME theme = OpenThemeData(nullptr, u"BUTTON;EDIT");
  ASSERT_NE(theme, nullptr);
  // The rectangle starts away from the origin, so a result given relative to its corner would fail
  // the checks on the right and bottom or the left and top.
  const RECT bounds{10, 10, 90, 40};
  RECT content{};
  ASSERT_EQ(GetThemeBackgroundContentRect(theme, nullptr, BP_PUSHBUTTON, PBS_NORMAL, &bounds, &content), S_OK);
  EXPECT_GT(content.left, bounds.left);
  EXPECT_GT(content.top, bounds.top);
  EXPECT_LT(content.right, bounds.right);
  EXPECT_LT(content.bottom, bounds.bottom);
  // A part smaller than its frame keeps an empty inside, never an inverted one.
  const RECT tiny{0, 0, 2, 2};
  // If the frame took 3 pixels on each side, plain subtraction would give left 3 and right -1.
  // Equal edges are accepted, as they mean an empty inside.
  ASSERT_EQ(GetThemeBackgroundContentRect(theme, nullptr, BP_PUSHBUTTON, PBS_NORMAL, &tiny, &content), S_OK);
  EXPECT_LE(content.left, content.right);
  EXPECT_LE(content.top, content.bottom);
  // Rounded checks let the parent show at their corners; a dialog's
  // background covers all.
  EXPECT_TRUE(IsThemeBackgroundPartiallyTransparent(theme, BP_CHECKBOX, CBS_CHECKEDNORMAL));
  CloseThemeData(theme);
  HTHEME window = OpenThemeData(nullptr, u"window");
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(IsThemeBackgroundPartiallyTransparent(window, 29, 1));
  CloseThemeData(window);
  // A class the theme does not know gives no handle, even with themes active, so callers have to
  // be ready for null.
  EXPECT_EQ(OpenThemeData(nullptr, u"NoSuchClass"), nullptr);
}

// The standard push button draws themed while themes are active and exactly
// as the classic button when the program chooses the classic look.
TEST_F(VisualStylesGtk, ClassicLookChosenByTheProgram) {
  // The BUTTON class has to exist before paintButton can create a window of it.
  RegisterControlClasses();
  // Makes a new button on each call, so that nothing kept from an earlier look or back end can
  // reach the picture, and no window is alive when the back end is exchanged below.
  auto paintButton = [&]() {
    HWND b = CreateWindowExW(0, u"BUTTON", u"OK", WS_POPUP | BS_PUSHBUTTON, 0, 0, 80, 30, nullptr, nullptr, nullptr,
                             nullptr);
    // The DC passed in wParam makes the button paint into the memory picture instead of its
    // window. The picture has the button's own size, 80 x 30, so the rectangle is not needed.
    const TPixels p = drawnOnDC(80, 30, [&](HDC dc, RECT) { SendMessageW(b, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0); });
    DestroyWindow(b);
    return p;
  };
  const TPixels themed = paintButton();
  // Leaving out STAP_ALLOW_CONTROLS is the program's choice of the classic look; the GTK back end
  // itself stays in place until later.
  SetThemeAppProperties(STAP_ALLOW_NONCLIENT);
  EXPECT_FALSE(IsThemeActive());
  EXPECT_EQ(OpenThemeData(nullptr, u"BUTTON"), nullptr);
  const TPixels classic = paintButton();
  SetBackend(std::make_unique<THeadlessBackend>());
  const TPixels headless = paintButton();
  EXPECT_FALSE(VisualStylesAvailable());
  // Compared for exact equality, not by share: classic drawing must not depend on the back end in
  // a single pixel.
  EXPECT_EQ(classic, headless) << "the classic choice draws as the headless back end does";
  EXPECT_GT(differing(themed, classic), 0.04);
}

}  // namespace

namespace {

// Raised by countingProc and set to zero right before the switch, so that only messages caused by
// the switch are counted.
int themeChanges = 0;
LRESULT countingProc(HWND W, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_THEMECHANGED) ++themeChanges;
  return DefWindowProcW(W, Msg, WParam, LParam);
}

// The desktop switching its theme reaches the program's windows once and
// open themes draw in the new one.
TEST_F(VisualStylesGtk, DesktopThemeChangeReachesTheWindows) {
  // GTK lets this variable override the theme name setting, so the switch below would change
  // nothing. An empty value is treated as not set.
  if (const char* forced = std::getenv("GTK_THEME"); forced && *forced) GTEST_SKIP() << "GTK_THEME fixes the theme";
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = countingProc;
  cls.lpszClassName = u"ThemeChangeCounter";
  RegisterClassExW(&cls);
  HWND w = CreateWindowExW(0, u"ThemeChangeCounter", u"", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                           nullptr);
  ASSERT_NE(w, nullptr);
  // Opened before the switch and used again after it: the test is about a handle that is already
  // open, so it must not be reopened in between.
  HTHEME theme = OpenThemeData(nullptr, u"BUTTON");
  ASSERT_NE(theme, nullptr);
  auto draw = [&] {
    return drawnOnDC(80, 30, [&](HDC dc, RECT r) { DrawThemeBackground(theme, dc, BP_PUSHBUTTON, PBS_NORMAL, &r, nullptr); });
  };
  const TPixels before = draw();
  // g_object_get hands over an allocated copy of the name, which is why it is freed at the end. It
  // may stay null if no name is set.
  gchar* old = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-theme-name", &old, nullptr);
  themeChanges = 0;
  g_object_set(gtk_settings_get_default(), "gtk-theme-name", "HighContrastInverse", nullptr);
  MSG m;
  // GTK's notice and the window message travel through two queues, and handling one may fill the
  // other, so both are emptied in turn. Neither call waits, and the fixed number of rounds ends
  // the loop even if no message comes. Going on after the first message also lets a duplicate show
  // up in the count.
  for (int i = 0; i < 50; ++i) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }
  EXPECT_EQ(themeChanges, 1);
  EXPECT_GT(differing(before, draw()), 0.04) << "the button is drawn in the new theme";
  // The settings object is shared by the whole process, so the former theme is put back for later
  // tests. The checks above are EXPECTs, which let the test go on to this line when they fail.
  g_object_set(gtk_settings_get_default(), "gtk-theme-name", old ? old : "Adwaita", nullptr);
  g_free(old);
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  CloseThemeData(theme);
  DestroyWindow(w);
}

}  // namespace
