#include "platform/backend/gtk/GtkFileIcons.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace {

// Up to the first 4 KiB of a regular file at Path, for content sniffing. A
// FIFO, a device or anything else that is not a plain file is never opened
// for reading in earnest (opening does not block, and it is not read).
std::string readHead(const std::string& Path) {
  std::string head;
  const int fd = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return head;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    head.resize(4096);
    const ssize_t n = ::read(fd, head.data(), head.size());
    head.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  }
  ::close(fd);
  return head;
}

// The pixbuf's pixels as ARGB (not premultiplied).
TIconImage toImage(GdkPixbuf* Pixbuf) {
  TIconImage image;
  if (!Pixbuf || gdk_pixbuf_get_colorspace(Pixbuf) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(Pixbuf) != 8)
    return image;
  const int w = gdk_pixbuf_get_width(Pixbuf), h = gdk_pixbuf_get_height(Pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(Pixbuf), stride = gdk_pixbuf_get_rowstride(Pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(Pixbuf);
  if (w <= 0 || h <= 0 || channels < (alpha ? 4 : 3)) return image;
  const guchar* data = gdk_pixbuf_read_pixels(Pixbuf);
  image.Width = w;
  image.Height = h;
  image.Pixels.resize(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const guchar* row = data + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < w; ++x) {
      const guchar* p = row + x * channels;
      const std::uint32_t a = alpha ? p[3] : 255;
      image.Pixels[static_cast<std::size_t>(y) * w + x] =
          (a << 24) | (static_cast<std::uint32_t>(p[0]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[2];
    }
  }
  return image;
}

// The theme's picture of an icon at Size, or empty.
TIconImage loadIcon(GtkIconTheme* Theme, GIcon* Icon, int Size) {
  TIconImage image;
  if (!Icon) return image;
  GtkIconInfo* info = gtk_icon_theme_lookup_by_gicon(Theme, Icon, Size, GTK_ICON_LOOKUP_FORCE_SIZE);
  if (!info) return image;
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gtk_icon_info_load_icon(info, &error);
  if (error) g_error_free(error);
  if (pixbuf) {
    image = toImage(pixbuf);
    g_object_unref(pixbuf);
  }
  g_object_unref(info);
  return image;
}

}  // namespace

TIconImage LookUpFileTypeIcon(const std::string& Path, int Size, bool NameOnly) {
  const std::string head = NameOnly ? std::string() : readHead(Path);
  gboolean uncertain = FALSE;
  gchar* type = g_content_type_guess(Path.c_str(), head.empty() ? nullptr : reinterpret_cast<const guchar*>(head.data()),
                                     head.size(), &uncertain);
  TIconImage image;
  if (!type) return image;
  GtkIconTheme* theme = gtk_icon_theme_get_default();
  if (theme) {
    GIcon* icon = g_content_type_get_icon(type);
    image = loadIcon(theme, icon, Size);
    if (icon) g_object_unref(icon);
    if (image.Width <= 0) {
      // The generic icon of the type's family ("text-x-generic" ...).
      if (gchar* generic = g_content_type_get_generic_icon_name(type)) {
        GIcon* fallback = g_themed_icon_new(generic);
        image = loadIcon(theme, fallback, Size);
        g_object_unref(fallback);
        g_free(generic);
      }
    }
  }
  g_free(type);
  return image;
}
