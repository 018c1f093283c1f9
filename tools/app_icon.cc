// app_icon LOGO.png SIZE OUTPUT.png
// Writes the logo as a square icon of SIZE pixels for the desktop's icon theme: scaled to fit,
// centred, the rest transparent (the logo is not square, and an icon theme wants it so).
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string_view>

namespace {

// A GdkPixbuf is a reference-counted GObject, so the owner must drop its reference rather than
// delete it.
struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using Pixbuf = std::unique_ptr<GdkPixbuf, Unref>;

// Takes ownership of error, which may be null, and returns the exit status for main to pass on.
int failed(const char* what, GError* error) {
  std::fprintf(stderr, "app_icon: %s: %s\n", what, error ? error->message : "failed");
  if (error) g_error_free(error);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int size = 0;
  // With a wrong argument count the text stays empty, so argv[2] is not read.
  std::string_view size_text = argc == 4 ? argv[2] : "";
  auto [end, ec] = std::from_chars(size_text.data(), size_text.data() + size_text.size(), size);
  // Comparing end with the end of the text rejects trailing characters: "48px" parses as 48 but
  // stops early.
  if (argc != 4 || ec != std::errc() || end != size_text.data() + size_text.size() || size < 1 ||
      size > 4096) {
    std::fprintf(stderr, "usage: app_icon LOGO.png SIZE OUTPUT.png\n");
    return 2;
  }

  GError* error = nullptr;
  Pixbuf logo(gdk_pixbuf_new_from_file(argv[1], &error));
  if (!logo) return failed(argv[1], error);
  const int width = gdk_pixbuf_get_width(logo.get());
  const int height = gdk_pixbuf_get_height(logo.get());
  // The longer side sets the scale: a 200x100 logo at size 48 gives 0.24, hence 48x24.
  const double scale = static_cast<double>(size) / std::max(width, height);
  // A very thin logo could round to zero, as 1000x5 does at size 48, so each side keeps at least
  // one pixel.
  const int fit_width = std::max(1, static_cast<int>(std::lround(width * scale)));
  const int fit_height = std::max(1, static_cast<int>(std::lround(height * scale)));

  Pixbuf scaled(gdk_pixbuf_scale_simple(logo.get(), fit_width, fit_height, GDK_INTERP_HYPER));
  Pixbuf icon(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, size, size));
  if (!scaled || !icon) return failed("scaling", nullptr);
  if (!gdk_pixbuf_get_has_alpha(scaled.get()))
    scaled.reset(gdk_pixbuf_add_alpha(scaled.get(), FALSE, 0, 0, 0));
  // A new pixbuf's pixels are uninitialised, so the margins must be cleared before the logo is
  // copied in.
  gdk_pixbuf_fill(icon.get(), 0x00000000);
  gdk_pixbuf_copy_area(scaled.get(), 0, 0, fit_width, fit_height, icon.get(),
                       (size - fit_width) / 2, (size - fit_height) / 2);
  if (!gdk_pixbuf_save(icon.get(), argv[3], "png", &error, nullptr)) return failed(argv[3], error);
  return 0;
}
