// A page of whiteboard objects read from a JSON scene and drawn through the objects
// themselves, as the page view draws them: one context, no state kept between them.
// Scene: {"width": W, "height": H, "objects": [{"type": 1..13, "id": N, "points":
// [[x, y], ...], "width": N, "color": CORE, "style": N, "fill": N, "brush": CORE,
// "selected": B, "text": "...", "fontSize": N, "font": "NAME" or null, "textColor": CORE,
// "guid": "GUID TEXT", "name": "FILE"}]}; colours in the core's encoding.
#include <rapidjson/document.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/uigallery/GalleryPage.h"
#include "tools/uigallery/SvgContext.h"
#include "ui/whiteboard/objects/WBColorCoding.h"
#include "ui/whiteboard/objects/WBGraphics.h"

namespace {

// Filled by SetWBObjectsScene and read by MakeWBObjectsPage, so the setter has to run first. An
// empty svg means no SVG file is written.
struct SceneOptions {
  std::string scene, svg;
  double scale = 1;
} g_options;

// An unknown type gives null, which ReadScene takes as a reason to skip the item. Types 11 to 13
// create the very classes ReadScene casts to when it fills in points, line style and fill.
std::shared_ptr<WBGraphicsObj> MakeObject(int type) {
  switch (type) {
    case 1: return std::make_shared<WBBeeLineGraphics>();
    case 2: return std::make_shared<WBArrowGraphics>();
    case 3: return std::make_shared<WBPencilGraphics>();
    case 4: return std::make_shared<WBMaskPencilGraphics>();
    case 5: return std::make_shared<WBRectGraphics>();
    case 6: return std::make_shared<WBRoundRectGraphics>();
    case 7: return std::make_shared<WBEllipseGraphics>();
    case 8: return std::make_shared<WBTextGraphics>();
    case 9: return std::make_shared<WBHandGraphics>();
    case 10: return std::make_shared<WBPictureGraphics>();
    case 11: return std::make_shared<WBPointGraphics>();
    case 12: return std::make_shared<WBLineGraphics>();
    case 13: return std::make_shared<WBPlaneGraphics>();
    default: return nullptr;
  }
}

// A missing key and a value that is not a number both give the fallback. Callers often pass the
// object's current value, so that an absent key keeps what the constructor set.
int64_t Int(const rapidjson::Value& object, const char* key, int64_t fallback) {
  const auto found = object.FindMember(key);
  return found != object.MemberEnd() && found->value.IsNumber() ? found->value.GetInt64() : fallback;
}

// Null stands for a missing key as well as for a value that is not a string, JSON null included.
std::shared_ptr<NSString> Text(const rapidjson::Value& object, const char* key) {
  const auto found = object.FindMember(key);
  return found != object.MemberEnd() && found->value.IsString() ? NSString::from(found->value.GetString()) : nullptr;
}

// Sizes are in scene units, before the gallery's scale is applied.
struct Scene {
  double width = 800, height = 600;
  std::vector<std::shared_ptr<WBGraphicsObj>> objects;
};

// Fails only when the file cannot be read, is not valid JSON or has no object at its root, and
// then leaves the scene untouched. A scene without an object list is valid and empty; list items
// that are not objects or have an unknown type are passed over while the rest are kept.
bool ReadScene(const std::string& path, Scene& scene) {
  std::ifstream in(path);
  std::stringstream contents;
  contents << in.rdbuf();
  rapidjson::Document json;
  json.Parse(contents.str().c_str());
  if (!in || json.HasParseError() || !json.IsObject()) return false;
  scene.width = static_cast<double>(Int(json, "width", 800));
  scene.height = static_cast<double>(Int(json, "height", 600));
  const auto list = json.FindMember("objects");
  if (list == json.MemberEnd() || !list->value.IsArray()) return true;
  for (const auto& item : list->value.GetArray()) {
    if (!item.IsObject()) continue;
    auto object = MakeObject(static_cast<int>(Int(item, "type", 0)));
    if (!object) continue;
    object->m_id = static_cast<uint32_t>(Int(item, "id", 0));
    const auto selected = item.FindMember("selected");
    // Only a literal true selects the object; a number or a string leaves it unselected.
    object->selected = selected != item.MemberEnd() && selected->value.IsBool() && selected->value.GetBool();
    // The casts from here on are separate tests rather than an else-if chain, so an object
    // receives the fields of each of these classes it derives from.
    if (auto* points = dynamic_cast<WBPointGraphics*>(object.get())) {
      const auto pointList = item.FindMember("points");
      if (pointList != item.MemberEnd() && pointList->value.IsArray())
        for (const auto& p : pointList->value.GetArray())
          if (p.IsArray() && p.Size() == 2 && p[0].IsNumber() && p[1].IsNumber())
            points->m_point.push_back({p[0].GetDouble(), p[1].GetDouble()});
      // The width is stored in eight bits, so scene widths belong in 0 to 255; 300 would be kept
      // as 44.
      points->m_point_width = static_cast<uint8_t>(Int(item, "width", points->m_point_width));
      // With no colour in the scene, the object's own colour goes through the core's encoding and
      // back, so the default is decided by the class and not here.
      points->m_point_color = WBColorFromCore(static_cast<uint32_t>(Int(item, "color", WBColorToCore(*points->m_point_color))));
    }
    if (auto* line = dynamic_cast<WBLineGraphics*>(object.get())) line->m_line_style = Int(item, "style", line->m_line_style);
    if (auto* plane = dynamic_cast<WBPlaneGraphics*>(object.get())) {
      plane->m_fill_mode = Int(item, "fill", plane->m_fill_mode);
      plane->m_brush_color = WBColorFromCore(static_cast<uint32_t>(Int(item, "brush", WBColorToCore(*plane->m_brush_color))));
    }
    if (auto* text = dynamic_cast<WBTextGraphics*>(object.get())) {
      text->m_text = Text(item, "text");
      // Read before the font, which is created at this size.
      text->m_fontSize = static_cast<double>(Int(item, "fontSize", 16));
      text->m_text_color = WBColorFromCore(static_cast<uint32_t>(Int(item, "textColor", 0)));
      // Three cases: an explicit null removes the font, a name replaces it, and an absent key or a
      // value of another kind keeps the one the object was made with.
      const auto font = item.FindMember("font");
      if (font != item.MemberEnd() && font->value.IsNull()) text->m_text_font = nullptr;
      else if (auto name = Text(item, "font")) text->m_text_font = NSFont::fontWithName(name->utf8(), text->m_fontSize);
    }
    if (auto* picture = dynamic_cast<WBPictureGraphics*>(object.get())) {
      picture->m_file_guid = Text(item, "guid");
      // Unlike the guid, which becomes null when absent, the file name is replaced only if the
      // scene gives one.
      if (auto name = Text(item, "name")) picture->m_file_name = name;
    }
    scene.objects.push_back(object);
  }
  return true;
}

// Draws the scene's objects in order, as the page view does, at the gallery's scale.
class WBSceneView final : public NSView {
 public:
  explicit WBSceneView(NSRect frame, Scene scene, double scale)
      : NSView(frame), m_scene(std::move(scene)), m_scale(scale) {}
  // Puts the origin at the top left with y growing downwards.
  bool isFlipped() const override { return true; }
  void drawRect(cairo_t* cr, NSRect) override {
    cairo_save(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    // The objects draw in scene units and the context does the scaling: at scale 2 a point at
    // (100, 50) lands on (200, 100). The restore below takes the scale off again for whatever is
    // drawn next.
    cairo_scale(cr, m_scale, m_scale);
    CGCairoContext context(cr);
    for (const auto& object : m_scene.objects) object->onDraw(&context);
    cairo_restore(cr);
  }

 private:
  Scene m_scene;
  double m_scale;
};

}  // namespace

// Lets another page load the same scene format without the Scene type. When it returns false
// neither output has been written, so the caller's defaults stand.
bool ReadWBScene(const std::string& path, NSSize* size, std::vector<std::shared_ptr<WBGraphicsObj>>* objects) {
  Scene scene;
  if (!ReadScene(path, scene)) return false;
  *size = {scene.width, scene.height};
  *objects = std::move(scene.objects);
  return true;
}

// A scale of zero or less is replaced by 1, so the window and the SVG do not collapse or flip.
void SetWBObjectsScene(const std::string& scene, double scale, const std::string& svg) {
  g_options = {scene, svg, scale > 0 ? scale : 1};
}

// If the scene cannot be read, the page comes back with no window and the reason goes to the
// gallery's error stream.
GalleryPage MakeWBObjectsPage() {
  GalleryPage page;
  Scene scene;
  if (!ReadScene(g_options.scene, scene)) {
    std::fprintf(GalleryErr(), "uigallery: cannot read the scene %s\n", g_options.scene.c_str());
    return page;
  }
  const double s = g_options.scale;
  // The SVG is written while the page is being built, from the same objects the view will draw, so
  // it does not depend on the window being shown.
  if (!g_options.svg.empty()) {
    // The SVG context takes the unscaled size and the scale separately, whereas the window below
    // is given the product: 800 x 600 at 1.5 makes a window of 1200 x 900.
    SvgContext svg(scene.width, scene.height, s);
    for (const auto& object : scene.objects) object->onDraw(&svg);
    std::ofstream(g_options.svg) << svg.finish();
  }
  page.window = NSWindow::make(NSMakeRect(40, 40, scene.width * s, scene.height * s));
  page.window->setTitle("Whiteboard objects");
  page.window->setBackgroundColor(NSColor::whiteColor());
  // The view gets its own copy of the scene, but the copied list points to the same objects.
  auto view = std::make_shared<WBSceneView>(NSMakeRect(0, 0, scene.width * s, scene.height * s), scene, s);
  page.window->contentView()->addSubview(view);
  page.namedViews.emplace_back("scene", view);
  return page;
}
