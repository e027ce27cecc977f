/*
 * Draws the parts of Windows-style controls with the CSS theme of GTK 3, without making any
 * widgets. nodeOf turns a class, part and state into a TNode: a CSS node path, state flags and a
 * way of drawing. TNodes supplies the style context for that path and keeps it for later calls;
 * DrawPart, ContentMargins and TextColor then ask it for their pixels, sizes and colours. Contexts
 * are shared between calls and remember the last state set, so each use has to set its own first.
 * Reset drops the contexts and the remembered transparency, which belong to one theme.
 */
#include "platform/backend/gtk/GtkThemeEngine.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/themes/VisualStyles.h"

// Style contexts of CSS node paths such as "window.background checkbutton
// check", each one's parent the context of the path one shorter, so that
// colours and fonts inherit as in a widget tree.
struct TGtkThemeEngine::TNodes {
  // Keyed by the full path, with one reference held for each entry. A child context holds its
  // parent too, so the order of release does not matter.
  std::map<std::string, GtkStyleContext*> Contexts;
  ~TNodes() {
    for (auto& [path, context] : Contexts) g_object_unref(context);
  }

  // One element "name.class1.class2" appended to Path.
  static void append(GtkWidgetPath* Path, const std::string& Element) {
    // No widget type is given, so the theme's rules match by the node name and classes set below.
    const int at = gtk_widget_path_append_type(Path, G_TYPE_NONE);
    std::size_t dot = Element.find('.');
    gtk_widget_path_iter_set_object_name(Path, at, Element.substr(0, dot).c_str());
    // For "button.text-button.default" the name is "button" and the loop adds "text-button", then
    // "default". After the last dot next is npos; substr then takes the rest, and the loop ends.
    while (dot != std::string::npos) {
      const std::size_t next = Element.find('.', dot + 1);
      gtk_widget_path_iter_add_class(Path, at, Element.substr(dot + 1, next - dot - 1).c_str());
      dot = next;
    }
  }

  // Finds or makes the context of a path, making missing parents first by calling itself:
  // "window.background frame border" leaves three entries. The pointer stays owned by the map and
  // is valid until the engine's Reset.
  GtkStyleContext* get(const std::string& Selector) {
    if (auto it = Contexts.find(Selector); it != Contexts.end()) return it->second;
    const std::size_t space = Selector.rfind(' ');
    GtkStyleContext* parent = space == std::string::npos ? nullptr : get(Selector.substr(0, space));
    // A copy, because the new element is appended to it and the parent's path must stay as it is.
    GtkWidgetPath* path = parent ? gtk_widget_path_copy(gtk_style_context_get_path(parent)) : gtk_widget_path_new();
    append(path, space == std::string::npos ? Selector : Selector.substr(space + 1));
    GtkStyleContext* context = gtk_style_context_new();
    gtk_style_context_set_path(context, path);
    // The path decides which rules match; the parent link is what lets colours and fonts be
    // inherited.
    if (parent) gtk_style_context_set_parent(context, parent);
    gtk_widget_path_unref(path);
    Contexts[Selector] = context;
    return context;
  }
};

namespace {

// How a node is drawn.
enum class TDraw {
  Box,        // background and frame
  Frame,      // frame only (a group box)
  Check,      // box, then the check mark inside
  Option,     // box, then the radio mark inside
  Slider,     // a scroll bar's slider on its trough
  Trough,     // a scroll bar's trough
  Arrow,      // a scroll bar's button with its arrow
  Button,     // a button (a combo box's, a spin button's) with its arrow
  Knob,       // a slider alone, filling the part (a track bar's thumb)
  Nothing,    // the theme draws nothing for the part
};

// What nodeOf finds out about a part. Left at its defaults it means that the part is not drawn.
struct TNode {
  std::string Selector;
  GtkStateFlags Flags = GTK_STATE_FLAG_NORMAL;
  TDraw Draw = TDraw::Nothing;
  double ArrowAngle = 0;  // Arrow and Button: radians, 0 pointing up
  std::string ArrowNode;  // Button: the arrow's own node, when it has one
  bool Vertical = false;  // Slider and Trough
};

constexpr const char* Root = "window.background";

// Takes an index from 0, while the theme states count from 1; callers therefore pass State - 1.
// Pressed includes hot, since the pointer is over a pressed button.
GtkStateFlags fourStates(int Index) {  // normal, hot, pressed, disabled
  switch (Index) {
    case 1: return GTK_STATE_FLAG_PRELIGHT;
    case 2: return static_cast<GtkStateFlags>(GTK_STATE_FLAG_ACTIVE | GTK_STATE_FLAG_PRELIGHT);
    case 3: return GTK_STATE_FLAG_INSENSITIVE;
    default: return GTK_STATE_FLAG_NORMAL;
  }
}

// In C++ the built-in "|" of two flags gives an int, which cannot be assigned back to the enum;
// this keeps the type.
GtkStateFlags operator|(GtkStateFlags a, GtkStateFlags b) {
  return static_cast<GtkStateFlags>(static_cast<int>(a) | static_cast<int>(b));
}

// A track bar's thumb: normal, hot, pressed, focused, disabled.
GtkStateFlags thumbState(int State) {
  // fourStates does not fit here, because focused stands between pressed and disabled.
  switch (State) {
    case TUS_HOT: return GTK_STATE_FLAG_PRELIGHT;
    case TUS_PRESSED: return static_cast<GtkStateFlags>(GTK_STATE_FLAG_ACTIVE | GTK_STATE_FLAG_PRELIGHT);
    case TUS_FOCUSED: return GTK_STATE_FLAG_FOCUSED;
    case TUS_DISABLED: return GTK_STATE_FLAG_INSENSITIVE;
    default: return GTK_STATE_FLAG_NORMAL;
  }
}

std::string scrollBar(bool Vertical) {
  return std::string(Root) + (Vertical ? " scrollbar.vertical" : " scrollbar.horizontal");
}

// The one table from Windows parts to GTK nodes. It touches no GTK object, and a part it does not
// know leaves Draw at Nothing. A path named here has to match the nodes of the real GTK widget, or
// the theme's rules will not apply.
TNode nodeOf(TThemeClass Class, int Part, int State) {
  const std::string root = Root;
  TNode n;
  switch (Class) {
    case TThemeClass::Button:
      switch (Part) {
        case BP_PUSHBUTTON:
          n.Draw = TDraw::Box;
          // Being the default button is a style class in GTK and not a state flag, so it changes
          // the path and leaves the flags normal.
          n.Selector = root + (State == PBS_DEFAULTED ? " button.text-button.default" : " button.text-button");
          n.Flags = State >= 1 && State <= 4 ? fourStates(State - 1) : GTK_STATE_FLAG_NORMAL;
          break;
        case BP_RADIOBUTTON:
        case BP_CHECKBOX: {
          const bool radio = Part == BP_RADIOBUTTON;
          // States come in fours: unchecked, checked and, for check boxes, mixed. Check box state
          // 6 gives s = 5: 5 % 4 = 1 is hot and 5 / 4 = 1 is checked. State 11 gives s = 10,
          // pressed and mixed. The clamp keeps a radio button out of the mixed group.
          const int s = std::clamp(State, 1, radio ? 8 : 12) - 1;
          n.Draw = radio ? TDraw::Option : TDraw::Check;
          n.Selector = root + (radio ? " radiobutton radio" : " checkbutton check");
          n.Flags = fourStates(s % 4);
          if (s / 4 == 1) n.Flags = n.Flags | GTK_STATE_FLAG_CHECKED;
          if (s / 4 == 2) n.Flags = n.Flags | GTK_STATE_FLAG_INCONSISTENT;
          break;
        }
        case BP_GROUPBOX:
          n.Draw = TDraw::Frame;
          n.Selector = root + " frame border";
          n.Flags = State == GBS_DISABLED ? GTK_STATE_FLAG_INSENSITIVE : GTK_STATE_FLAG_NORMAL;
          break;
        default: break;
      }
      break;
    case TThemeClass::Edit:
      if (Part != EP_EDITTEXT) break;
      n.Draw = TDraw::Box;
      n.Selector = root + (State == ETS_READONLY ? " entry.read-only" : " entry");
      switch (State) {
        case ETS_HOT: n.Flags = GTK_STATE_FLAG_PRELIGHT; break;
        case ETS_SELECTED:
        case ETS_FOCUSED: n.Flags = GTK_STATE_FLAG_FOCUSED; break;
        case ETS_DISABLED: n.Flags = GTK_STATE_FLAG_INSENSITIVE; break;
        default: break;
      }
      break;
    case TThemeClass::Status:
      if (Part == 0) n.Draw = TDraw::Box, n.Selector = root + " statusbar";
      break;
    case TThemeClass::Toolbar:
      if (Part == 0) {
        n.Draw = TDraw::Box;
        n.Selector = root + " toolbar.horizontal";
      } else if (Part == TP_BUTTON) {
        n.Draw = TDraw::Box;
        n.Selector = root + " toolbar.horizontal toolbutton button.flat";
        if (State >= 1 && State <= 4) n.Flags = fourStates(State - 1);
        if (State == TS_CHECKED) n.Flags = GTK_STATE_FLAG_CHECKED;
        if (State == TS_HOTCHECKED) n.Flags = GTK_STATE_FLAG_CHECKED | GTK_STATE_FLAG_PRELIGHT;
      } else if (Part == TP_SEPARATOR || Part == TP_SEPARATORVERT) {
        // The names cross over: a toolbar that runs horizontally is divided by upright lines, and
        // the other way round.
        n.Draw = TDraw::Box;
        n.Selector = root + (Part == TP_SEPARATOR ? " toolbar.horizontal separator.vertical"
                                                  : " toolbar.vertical separator.horizontal");
      }
      break;
    case TThemeClass::Window:
      if (Part == 0 || Part == 29) n.Draw = TDraw::Box, n.Selector = root;  // a dialog's background
      break;
    case TThemeClass::ScrollBar: {
      const int s = std::max(State, 1) - 1;
      switch (Part) {
        case SBP_ARROWBTN: {
          // Four states for each direction. State 7 gives s = 6: 6 / 4 = 1 is down and 6 % 4 = 2
          // is pressed. The min keeps the index within the four angles below.
          const int direction = std::min(s / 4, 3);  // up, down, left, right
          n.Vertical = direction < 2;
          n.Draw = TDraw::Arrow;
          n.Selector = scrollBar(n.Vertical) + " contents button";
          n.Flags = fourStates(s % 4);
          // In the order of direction. GTK turns the arrow clockwise from up, so down is half a
          // turn, left three quarters and right one quarter.
          static const double angles[] = {0, G_PI, 1.5 * G_PI, 0.5 * G_PI};
          n.ArrowAngle = angles[direction];
          break;
        }
        case SBP_THUMBBTNHORZ:
        case SBP_THUMBBTNVERT:
          n.Vertical = Part == SBP_THUMBBTNVERT;
          n.Draw = TDraw::Slider;
          n.Selector = scrollBar(n.Vertical) + " contents trough slider";
          n.Flags = fourStates(std::min(s, 3));
          break;
        case SBP_LOWERTRACKHORZ:
        case SBP_UPPERTRACKHORZ:
        case SBP_LOWERTRACKVERT:
        case SBP_UPPERTRACKVERT:
          // Relies on the numbering of the parts, in which both vertical tracks come after the
          // horizontal ones.
          n.Vertical = Part >= SBP_LOWERTRACKVERT;
          n.Draw = TDraw::Trough;
          n.Selector = scrollBar(n.Vertical) + " contents trough";
          n.Flags = fourStates(std::min(s, 3));
          break;
        case SBP_SIZEBOX: n.Draw = TDraw::Box, n.Selector = root; break;
        default: break;
      }
      break;
    }
    case TThemeClass::ComboBox:
      if (Part != CP_DROPDOWNBUTTON) break;
      n.Draw = TDraw::Button;
      n.Selector = root + " combobox box.linked button.combo";
      // The arrow is a node of its own below the button, and DrawPart takes its look from there.
      n.ArrowNode = n.Selector + " box.horizontal arrow";
      n.ArrowAngle = G_PI;
      n.Flags = State >= 1 && State <= 4 ? fourStates(State - 1) : GTK_STATE_FLAG_NORMAL;
      break;
    case TThemeClass::Tab:
      if (Part == TABP_TABITEM) {
        n.Draw = TDraw::Box;
        n.Selector = root + " notebook.frame header.top tabs tab";
        switch (State) {
          case TIS_HOT: n.Flags = GTK_STATE_FLAG_PRELIGHT; break;
          case TIS_SELECTED: n.Flags = GTK_STATE_FLAG_CHECKED; break;
          case TIS_DISABLED: n.Flags = GTK_STATE_FLAG_INSENSITIVE; break;
          // A focused tab is also the selected one, so it carries both flags.
          case TIS_FOCUSED: n.Flags = GTK_STATE_FLAG_CHECKED | GTK_STATE_FLAG_FOCUSED; break;
          default: break;
        }
      } else if (Part == TABP_PANE) {
        // The notebook's border; the page inside keeps the dialog's colours.
        n.Draw = TDraw::Frame;
        n.Selector = root + " notebook.frame";
      }
      break;
    case TThemeClass::TrackBar: {
      const bool vertical = Part == TKP_TRACKVERT || Part == TKP_THUMBVERT || Part == TKP_THUMBRIGHT;
      const std::string scale = root + (vertical ? " scale.vertical contents trough" : " scale.horizontal contents trough");
      if (Part == TKP_TRACK || Part == TKP_TRACKVERT) {
        n.Draw = TDraw::Box;
        n.Selector = scale;
      } else if (Part == TKP_THUMB || Part == TKP_THUMBBOTTOM || Part == TKP_THUMBVERT || Part == TKP_THUMBRIGHT) {
        n.Draw = TDraw::Knob;
        // The thumb's node lies inside the trough, so its path is the trough's with one element
        // more.
        n.Selector = scale + " slider";
        n.Flags = thumbState(State);
      }
      break;
    }
    case TThemeClass::Spin: {
      // The four parts are numbered in a row, up and down first and then the horizontal pair,
      // which this test and the one for horizontal below depend on.
      if (Part < SPNP_UP || Part > SPNP_DOWNHORZ) break;
      const bool up = Part == SPNP_UP || Part == SPNP_UPHORZ, horizontal = Part >= SPNP_UPHORZ;
      n.Draw = TDraw::Button;
      n.Selector = root + (horizontal ? " spinbutton.horizontal" : " spinbutton.vertical") + (up ? " button.up" : " button.down");
      // Side by side, up points right and down points left; one above the other, they point up and
      // down.
      n.ArrowAngle = horizontal ? (up ? 0.5 * G_PI : 1.5 * G_PI) : (up ? 0 : G_PI);
      n.Flags = State >= 1 && State <= 4 ? fourStates(State - 1) : GTK_STATE_FLAG_NORMAL;
      break;
    }
    case TThemeClass::Progress:
      if (Part == PP_BAR || Part == PP_BARVERT) {
        n.Draw = TDraw::Box;
        n.Selector = root + (Part == PP_BAR ? " progressbar.horizontal trough" : " progressbar.vertical trough");
      } else if (Part == PP_FILL || Part == PP_FILLVERT) {
        n.Draw = TDraw::Box;
        n.Selector =
            root + (Part == PP_FILL ? " progressbar.horizontal trough progress" : " progressbar.vertical trough progress");
      }
      break;
  }
  return n;
}

// The sums are computed as int, and the casts are needed to put them back into GTK's 16-bit fields
// inside braces.
GtkBorder sum(const GtkBorder& a, const GtkBorder& b) {
  return GtkBorder{static_cast<gint16>(a.left + b.left), static_cast<gint16>(a.right + b.right),
                   static_cast<gint16>(a.top + b.top), static_cast<gint16>(a.bottom + b.bottom)};
}

// Background and frame of a context inside (x, y, w, h) less its margin
// (none with NoMargin); the content rectangle (less border and padding) is
// returned.
void drawBox(GtkStyleContext* C, cairo_t* Cr, double X, double Y, double W, double H, bool Background, double* CX,
             double* CY, double* CW, double* CH, bool NoMargin = false) {
  // The state comes from the context, so the caller must have set it before; a theme may give
  // other sizes for other states.
  const GtkStateFlags state = gtk_style_context_get_state(C);
  GtkBorder margin{}, border{}, padding{};
  if (!NoMargin) gtk_style_context_get_margin(C, state, &margin);
  gtk_style_context_get_border(C, state, &border);
  gtk_style_context_get_padding(C, state, &padding);
  X += margin.left, Y += margin.top;
  W -= margin.left + margin.right, H -= margin.top + margin.bottom;
  // A margin larger than the part leaves nothing to draw. The content rectangle is still worked
  // out and may then have a negative size, which the arrow code has to allow for.
  if (W > 0 && H > 0) {
    if (Background) gtk_render_background(C, Cr, X, Y, W, H);
    gtk_render_frame(C, Cr, X, Y, W, H);
  }
  const GtkBorder inner = sum(border, padding);
  if (CX) *CX = X + inner.left;
  if (CY) *CY = Y + inner.top;
  if (CW) *CW = W - inner.left - inner.right;
  if (CH) *CH = H - inner.top - inner.bottom;
}

// The context of a node with the node's state set.
GtkStyleContext* styled(TGtkThemeEngine::TNodes& Nodes, const TNode& N) {
  // The same context serves a path in all its states, so what an earlier call set is replaced
  // here.
  GtkStyleContext* c = Nodes.get(N.Selector);
  gtk_style_context_set_state(c, N.Flags);
  return c;
}

// The parent of a context with the node's state (a slider's trough is hot
// while its slider is).
GtkStyleContext* parentStyled(GtkStyleContext* C, GtkStateFlags Flags) {
  GtkStyleContext* p = gtk_style_context_get_parent(C);
  // Only the disabled bit is passed up; hot and pressed are masked out, so the parent is drawn
  // normal for them. At the top of a path there is no parent and null is returned.
  if (p) gtk_style_context_set_state(p, static_cast<GtkStateFlags>(Flags & GTK_STATE_FLAG_INSENSITIVE));
  return p;
}

}  // namespace

TGtkThemeEngine::TGtkThemeEngine() : Nodes(std::make_unique<TNodes>()) {}
TGtkThemeEngine::~TGtkThemeEngine() = default;

// GTK_THEME comes first, as it does in GTK itself. Otherwise the name is taken from the settings,
// with the dark variant in the same notation: "Adwaita" becomes "Adwaita:dark".
std::string TGtkThemeEngine::ThemeName() {
  if (const char* forced = std::getenv("GTK_THEME"); forced && *forced) return forced;
  gchar* name = nullptr;
  gboolean dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-theme-name", &name, "gtk-application-prefer-dark-theme", &dark,
               nullptr);
  std::string result = name ? name : "";
  // g_object_get hands out a copy of a string property, which the caller has to free.
  g_free(name);
  if (dark) result += ":dark";
  return result;
}

// Draws at the origin of Cr, so the caller moves Cr to the part's place first. False means that
// nothing was drawn, because the part has no node or the size is empty.
bool TGtkThemeEngine::DrawPart(cairo_t* Cr, TThemeClass Class, int Part, int State, int Width, int Height) {
  const TNode n = nodeOf(Class, Part, State);
  if (n.Draw == TDraw::Nothing || Width <= 0 || Height <= 0) return false;
  GtkStyleContext* c = styled(*Nodes, n);
  double x = 0, y = 0, w = 0, h = 0;
  switch (n.Draw) {
    case TDraw::Box: drawBox(c, Cr, 0, 0, Width, Height, true, nullptr, nullptr, nullptr, nullptr); break;
    case TDraw::Frame: drawBox(c, Cr, 0, 0, Width, Height, false, nullptr, nullptr, nullptr, nullptr); break;
    case TDraw::Check:
    case TDraw::Option:
      // The margin a theme gives the mark keeps it off its label; the
      // control's box for the mark is the mark alone.
      drawBox(c, Cr, 0, 0, Width, Height, true, &x, &y, &w, &h, true);
      if (n.Draw == TDraw::Check)
        gtk_render_check(c, Cr, x, y, w, h);
      else
        gtk_render_option(c, Cr, x, y, w, h);
      break;
    case TDraw::Trough:
    case TDraw::Slider: {
      // The bar's own background, its trough, and on it the slider.
      GtkStyleContext* trough = n.Draw == TDraw::Slider ? parentStyled(c, n.Flags) : c;
      // Walks up the path from trough to contents to scrollbar. The layers are then painted from
      // the outside in, because an inner one may leave parts of the outer one visible.
      GtkStyleContext* contents = parentStyled(trough, n.Flags);
      GtkStyleContext* bar = contents ? parentStyled(contents, n.Flags) : nullptr;
      if (bar) drawBox(bar, Cr, 0, 0, Width, Height, true, nullptr, nullptr, nullptr, nullptr);
      drawBox(trough, Cr, 0, 0, Width, Height, true, &x, &y, &w, &h);
      // The slider covers the full size given, less the margin its theme sets, and so lies on the
      // trough just drawn.
      if (n.Draw == TDraw::Slider) {
        gtk_style_context_set_state(c, n.Flags);
        drawBox(c, Cr, 0, 0, Width, Height, true, nullptr, nullptr, nullptr, nullptr);
      }
      break;
    }
    case TDraw::Arrow: {
      // The arrow button lies in contents, so the bar is two steps up. The bar is painted first as
      // a ground for buttons the theme leaves see-through.
      GtkStyleContext* contents = parentStyled(c, n.Flags);
      GtkStyleContext* bar = contents ? parentStyled(contents, n.Flags) : nullptr;
      if (bar) drawBox(bar, Cr, 0, 0, Width, Height, true, nullptr, nullptr, nullptr, nullptr);
      gtk_style_context_set_state(c, n.Flags);
      drawBox(c, Cr, 0, 0, Width, Height, true, &x, &y, &w, &h);
      // The largest square that fits the content, from 1 up to 16. In a content area of 10 x 20
      // the arrow is 10 wide and starts 5 below the top, in the middle. The lower bound also
      // catches a negative content size from drawBox.
      const double size = std::max(1.0, std::min({w, h, 16.0}));
      gtk_render_arrow(c, Cr, n.ArrowAngle, x + (w - size) / 2, y + (h - size) / 2, size);
      break;
    }
    case TDraw::Button: {
      drawBox(c, Cr, 0, 0, Width, Height, true, &x, &y, &w, &h);
      // The arrow's node, when the widget has one, says how it looks (an
      // icon of the theme); otherwise the button's own colour draws it.
      GtkStyleContext* arrow = c;
      // The arrow gets the button's flags, so that a disabled or hot button has an arrow to match.
      if (!n.ArrowNode.empty()) {
        arrow = Nodes->get(n.ArrowNode);
        gtk_style_context_set_state(arrow, n.Flags);
      }
      const double size = std::max(1.0, std::min({w, h, 16.0}));
      gtk_render_arrow(arrow, Cr, n.ArrowAngle, x + (w - size) / 2, y + (h - size) / 2, size);
      break;
    }
    // Without the margin, because the caller's rectangle is already the thumb itself.
    case TDraw::Knob: drawBox(c, Cr, 0, 0, Width, Height, true, nullptr, nullptr, nullptr, nullptr, true); break;
    case TDraw::Nothing: break;
  }
  return true;
}

// The distance from the edge of a part to its content: a margin of 0, a border of 1 and a padding
// of 4 give 5 on that side. A part that is not drawn has none.
TThemeMargins TGtkThemeEngine::ContentMargins(TThemeClass Class, int Part, int State) {
  const TNode n = nodeOf(Class, Part, State);
  if (n.Draw == TDraw::Nothing) return {};
  GtkStyleContext* c = styled(*Nodes, n);
  GtkBorder margin{}, border{}, padding{};
  // The same exceptions as in DrawPart, which draws these three without their margin; the two have
  // to stay in step or text would not sit where the box is drawn.
  if (n.Draw != TDraw::Check && n.Draw != TDraw::Option && n.Draw != TDraw::Knob)
    gtk_style_context_get_margin(c, n.Flags, &margin);
  gtk_style_context_get_border(c, n.Flags, &border);
  gtk_style_context_get_padding(c, n.Flags, &padding);
  const GtkBorder all = sum(sum(margin, border), padding);
  // The order differs from that of GtkBorder, which has left, right, top, bottom.
  return TThemeMargins{all.left, all.top, all.right, all.bottom};
}

COLORREF TGtkThemeEngine::TextColor(TThemeClass Class, int Part, int State) {
  // Not const, because the path may be replaced below. The flags are kept, so a disabled check box
  // gives its label the disabled colour.
  TNode n = nodeOf(Class, Part, State);
  // A caption is the label beside or inside the node: its colour is the
  // owning widget's (the check button's, the frame's, the button's).
  if (Class == TThemeClass::Button && Part == BP_GROUPBOX) n.Selector = std::string(Root) + " frame label";
  if (Class == TThemeClass::Button && (Part == BP_RADIOBUTTON || Part == BP_CHECKBOX))
    n.Selector = std::string(Root) + (Part == BP_RADIOBUTTON ? " radiobutton label" : " checkbutton label");
  // A part without a node gets the text colour of a plain window, so there is an answer even where
  // DrawPart returns false.
  if (n.Selector.empty()) n.Selector = Root;
  GtkStyleContext* c = styled(*Nodes, n);
  GdkRGBA rgba{};
  gtk_style_context_get_color(c, n.Flags, &rgba);
  // Turns 0 to 1 into 0 to 255 with rounding: 0.5 gives 127.5 + 0.5 = 128. The clamp keeps values
  // outside the range from wrapping in a byte.
  auto byte = [](double v) { return static_cast<BYTE>(std::clamp(v, 0.0, 1.0) * 255 + 0.5); };
  return RGB(byte(rgba.red), byte(rgba.green), byte(rgba.blue));
}

bool TGtkThemeEngine::PartiallyTransparent(TThemeClass Class, int Part, int State) {
  const auto key = std::make_tuple(static_cast<int>(Class), Part, State);
  // The answer depends on the theme alone, so it is kept until Reset.
  if (auto it = Transparency.find(key); it != Transparency.end()) return it->second;
  // Drawn once at a small size: any pixel not fully covered says so.
  constexpr int size = 24;
  // A new surface starts out fully transparent, so pixels the part leaves alone are found with
  // alpha 0.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(s);
  const bool drawn = DrawPart(cr, Class, Part, State, size, size);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  // A part that cannot be drawn counts as transparent, and the search below is skipped.
  bool transparent = !drawn;
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < size && !transparent; ++y)
    for (int x = 0; x < size && !transparent; ++x) {
      // Each pixel is a 32-bit number in the machine's own byte order with alpha on top, so
      // reading it whole works on any machine. 0x80FFFFFF gives 0x80, which is not full cover, and
      // ends both loops.
      std::uint32_t px = 0;
      std::memcpy(&px, data + y * stride + x * 4, 4);
      transparent = (px >> 24) != 0xFF;
    }
  cairo_surface_destroy(s);
  Transparency[key] = transparent;
  return transparent;
}

// To be called when the theme changes. The old contexts are released with their TNodes, and new
// ones are made as parts are next asked for.
void TGtkThemeEngine::Reset() {
  Nodes = std::make_unique<TNodes>();
  Transparency.clear();
}
