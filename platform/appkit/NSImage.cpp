/*
 * Loads or creates pictures as cairo image surfaces, each owned by its NSImage, and draws them
 * scaled into a rectangle. PNG files go straight through cairo and other still formats through the
 * image loader, while SVG is rendered once at its intrinsic size. Named artwork passes a name
 * check and a folder check before the cache is consulted. The factories answer null on failure.
 */
#include "platform/appkit/NSImage.h"

#include <librsvg/rsvg.h>

#include <cctype>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <vector>

#include "platform/foundation/NSBundle.h"
#include "platform/image/ImageLoader.h"

namespace {
// Rejects NaN, infinities, zero and negatives as well as oversized sides, so the later conversion
// to int stays in range.
bool SideFits(double side) { return std::isfinite(side) && side > 0 && side <= NSImage::kMaxSide; }
}  // namespace

std::shared_ptr<NSImage> NSImage::imageWithSize(NSSize size) {
  if (!SideFits(size.width) || !SideFits(size.height)) return nullptr;
  cairo_surface_t* s =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(std::ceil(size.width)), int(std::ceil(size.height)));
  // Cairo reports failure through a surface in an error state, not a null pointer, and that
  // surface still has to be destroyed.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  return std::make_shared<NSImage>(s, size);
}

// A picture of another format, through the still-picture loader: ARGB32 premultiplied.
std::shared_ptr<NSImage> NSImage::imageWithContentsOfOtherFile(const std::string& path) {
  std::vector<uint8_t> bgra;
  int w = 0, h = 0;
  std::string error;
  if (!platform::LoadImageBgraOwnSize(path, &bgra, &w, &h, &error)) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  // Cairo requires a flush before its pixels are touched directly and a mark_dirty afterwards, or
  // it may work from stale contents.
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < h; ++y) {
    // Output rows advance by cairo's stride, which may be wider than w * 4; the input rows are
    // packed with no padding.
    auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
    const uint8_t* in = bgra.data() + size_t(y) * size_t(w) * 4;
    for (int x = 0; x < w; ++x, in += 4) {
      const uint32_t a = in[3];
      // Rounds to the nearest value: c = 200 with a = 128 gives (25600 + 127) / 255 = 100. Alpha
      // 255 leaves a channel unchanged and alpha 0 makes it 0.
      const auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
      // ARGB32 is a 32-bit word in native byte order, so the pixel is put together with shifts and
      // not byte by byte.
      row[x] = (a << 24) | (pre(in[2]) << 16) | (pre(in[1]) << 8) | pre(in[0]);
    }
  }
  cairo_surface_mark_dirty(s);
  return std::make_shared<NSImage>(s, NSSize{double(w), double(h)});
}

std::shared_ptr<NSImage> NSImage::imageWithContentsOfFile(const std::string& path) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  // Any failure, a missing file included, moves on to the other loader, which then decides the
  // result.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return imageWithContentsOfOtherFile(path);
  }
  const NSSize size{double(cairo_image_surface_get_width(s)), double(cairo_image_surface_get_height(s))};
  return std::make_shared<NSImage>(s, size);
}

std::shared_ptr<NSImage> NSImage::imageWithContentsOfSVGFile(const std::string& path) {
  GError* error = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_file(path.c_str(), &error);
  if (!handle) {
    std::fprintf(stderr, "NSImage: cannot read %s: %s\n", path.c_str(), error ? error->message : "?");
    if (error) g_error_free(error);
    return nullptr;
  }
  double w = 0, h = 0;
  std::shared_ptr<NSImage> image;
  // Two cases end in the else branch: a document with no size in pixels, and one whose size
  // imageWithSize refuses.
  if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) && (image = imageWithSize({w, h}))) {
    cairo_t* cr = cairo_create(image->surface());
    // The viewport keeps the unrounded size, so a drawing 16.5 wide is not stretched over its 17
    // pixels.
    const RsvgRectangle viewport{0, 0, w, h};
    if (!rsvg_handle_render_document(handle, cr, &viewport, &error)) {
      std::fprintf(stderr, "NSImage: cannot render %s: %s\n", path.c_str(), error ? error->message : "?");
      if (error) g_error_free(error);
      // A half-drawn picture is dropped. The cairo context holds its own reference to the surface,
      // so destroying it below is still valid.
      image.reset();
    }
    cairo_destroy(cr);
    if (image) cairo_surface_flush(image->surface());
  } else {
    std::fprintf(stderr, "NSImage: %s has no size in pixels\n", path.c_str());
  }
  g_object_unref(handle);
  return image;
}

namespace {
std::map<std::string, std::shared_ptr<NSImage>>& NamedImages() {
  static std::map<std::string, std::shared_ptr<NSImage>> images;
  return images;
}

// A name is a file name of the artwork folder, never a path.
bool IsPlainImageName(const std::string& name) {
  // Refusing a leading dot rules out ".." and hidden files; the loop below rules out slashes.
  if (name.empty() || name.size() > 128 || name[0] == '.') return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') return false;
  return true;
}

// The artwork file itself, links resolved, when it is a regular file inside the bundle's
// resources; "" otherwise (a link out of the folder reads nothing).
std::string ArtworkInResources(const NSBundle& bundle, const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  // Both paths are resolved before they are compared, so links and ".." cannot make the prefix
  // test misleading. A missing folder or file counts as not found.
  const fs::path root = fs::canonical(bundle.resourcePath(), error);
  if (error) return {};
  const fs::path file = fs::canonical(path, error);
  if (error || !fs::is_regular_file(file, error)) return {};
  // The closing slash matters: without it a sibling folder such as "images-old" would match the
  // prefix too.
  const std::string inside = (root / "images").string() + "/";
  const std::string found = file.string();
  if (found.compare(0, inside.size(), inside) != 0) {
    std::fprintf(stderr, "NSImage: %s leads out of the artwork folder\n", path.c_str());
    return {};
  }
  return found;
}
}  // namespace

std::shared_ptr<NSImage> NSImage::imageNamed(const std::string& name) {
  if (!IsPlainImageName(name)) return nullptr;
  const auto bundle = NSBundle::mainBundle();
  const std::string path = bundle->pathForResource("images/" + name, "svg");
  const std::string file = ArtworkInResources(*bundle, path);
  if (file.empty()) return nullptr;
  // Kept by path: another main bundle has other artwork under the same names.
  auto& images = NamedImages();
  // The lookup comes after the file check, so artwork that has gone from the folder is no longer
  // answered from the cache.
  if (auto found = images.find(path); found != images.end()) return found->second;
  auto image = imageWithContentsOfSVGFile(file);
  // Failures are not kept; the next request for the name reads the file again.
  if (!image) return nullptr;
  image->m_name = name;
  images[path] = image;
  return image;
}

// Drops only the cache's references; images held elsewhere stay alive.
void NSImage::clearNamedImages() { NamedImages().clear(); }

NSImage::~NSImage() { cairo_surface_destroy(m_surface); }

void NSImage::drawInRect(cairo_t* cr, NSRect rect, bool highQuality) const {
  const double w = cairo_image_surface_get_width(m_surface), h = cairo_image_surface_get_height(m_surface);
  // Empty sides must stop here: they would divide by zero or give cairo a scale of 0, which puts
  // the context into an error state.
  if (rect.size.width <= 0 || rect.size.height <= 0 || w <= 0 || h <= 0) return;
  cairo_save(cr);
  cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
  // The clip is what bounds the painting, since the padded pattern below covers the whole plane.
  cairo_clip(cr);
  cairo_translate(cr, rect.origin.x, rect.origin.y);
  // Scaling after the translation leaves the origin unscaled; a surface 100 pixels wide in a
  // rectangle 50 wide gets a factor of 0.5.
  cairo_scale(cr, rect.size.width / w, rect.size.height / h);
  cairo_set_source_surface(cr, m_surface, 0, 0);
  cairo_pattern_t* pattern = cairo_get_source(cr);
  // Filter and extend belong to the pattern that set_source_surface has just created, so they have
  // to be set after it.
  cairo_pattern_set_filter(pattern, highQuality ? CAIRO_FILTER_BEST : CAIRO_FILTER_BILINEAR);
  // Edges keep their own colour instead of fading into the transparent outside.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_restore(cr);
}
