// Keystrokes into a text field holding 10,000 characters: the time from the key to the
// window's redrawn frame (into memory, no PNG), through the stand-in's field editor
// (NSApplication::sendEvent, then Renderer::renderWindow, Pango text), beside the same
// keystrokes into a GtkEntry of the same text driven through its key-press handler
// (gtk_widget_event with a GdkEventKey, then gtk_widget_draw of its window into an image
// surface) in the same run, and the ratio of ours over GTK's.
//   TextInputBench [--keys N] [--chars N]
// GTK needs a display: $DISPLAY, else an Xvfb of the benchmark's own.
#include <gtk/gtk.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchXvfb.h"
#include "bench/Percentile.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSTextField.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/Renderer.h"
#include "platform/appkit/TextSystem.h"
#include "platform/foundation/NSRunLoop.h"

namespace {

// Microseconds from the monotonic clock, so a change of the wall clock during a run cannot bend a
// difference between two calls. For example 2 s and 500,000 ns give 2,000,500.
double NowUs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

// Our window's size. The field takes kWidth - 20 = 580 by 24, and the GtkEntry requests the same,
// so both sides show about the same stretch of text.
constexpr int kWidth = 600, kHeight = 40;

// The text: words of varying length, as a long pasted paragraph.
std::string Filler(int chars) {
  static const char* const kWords[] = {"meeting", "camera", "a", "share", "the", "microphone", "room", "of"};
  std::string text;
  // Appends whole words until the length is reached or passed; the resize below then cuts to
  // exactly `chars` bytes, mid-word if need be: 10 gives "meeting ca". All of it is ASCII, so
  // bytes and characters count the same, which the cursor positions and the length checks rely on.
  for (int i = 0; int(text.size()) < chars; ++i) text += std::string(kWords[i % 8]) + " ";
  text.resize(size_t(chars));
  return text;
}

// Returns one sample in microseconds per key. Each call builds its own window and field, so text
// typed by the warm-up does not lengthen the measured run.
std::vector<double> Ours(const std::string& text, int keys) {
  auto window = NSWindow::make(NSMakeRect(0, 0, kWidth, kHeight));
  auto field = NSTextField::make(NSMakeRect(10, 8, kWidth - 20, 24));
  window->contentView()->addSubview(field);
  window->makeKeyAndOrderFront();
  field->setStringValue(text);
  // Focus comes before currentEditor: in AppKit a field has an editor only while it is being
  // edited.
  window->makeFirstResponder(field);
  auto editor = field->currentEditor();
  editor->setSelectedRange({text.size() / 2, 0});  // typing in the middle: the text after it moves
  // An untimed first frame, so that the cost of a first draw does not land in the first key's
  // sample.
  cairo_surface_destroy(Renderer::renderWindow(*window));
  std::vector<double> us;
  for (int i = 0; i < keys; ++i) {
    const std::string key(1, char('a' + i % 26));
    const double start = NowUs();
    NSApplication::shared()->sendEvent(*NSEvent::keyEvent(NSEventType::kKeyDown, 0, key, key, window));
    cairo_surface_t* frame = Renderer::renderWindow(*window);
    cairo_surface_destroy(frame);
    us.push_back(NowUs() - start);
  }
  // Each key must add exactly one byte: 10,000 characters and 300 keys end at 10,300. A mismatch
  // is only reported on stderr; the samples are still returned.
  if (field->stringValue().size() != text.size() + size_t(keys)) std::fprintf(stderr, "ours: keys lost\n");
  return us;
}

std::vector<double> Gtk(const std::string& text, int keys) {
  GtkWidget* window = gtk_offscreen_window_new();
  GtkWidget* entry = gtk_entry_new();
  gtk_widget_set_size_request(entry, kWidth - 20, 24);
  gtk_container_add(GTK_CONTAINER(window), entry);
  gtk_widget_show_all(window);
  gtk_entry_set_text(GTK_ENTRY(entry), text.c_str());
  gtk_widget_grab_focus(entry);
  gtk_editable_set_position(GTK_EDITABLE(entry), int(text.size() / 2));
  while (gtk_events_pending()) gtk_main_iteration();
  // Read after the pending events have run, so the sizes are those of the finished layout.
  const int width = gtk_widget_get_allocated_width(window), height = gtk_widget_get_allocated_height(window);
  // Creates and frees a surface for each frame, as the loop in Ours gets and destroys one per key.
  auto frame = [&] {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(window, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
  };
  frame();
  GdkWindow* target = gtk_widget_get_window(entry);
  GdkDisplay* display = gtk_widget_get_display(entry);
  GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
  GdkKeymap* keymap = gdk_keymap_get_for_display(display);
  std::vector<double> us;
  for (int i = 0; i < keys; ++i) {
    const guint keyval = guint(GDK_KEY_a + i % 26);
    GdkKeymapKey* found = nullptr;
    gint count = 0;
    // Finds a hardware keycode that yields this keyval; `found` is allocated by GDK and freed
    // below. With no match the keycode stays 0. The lookup and the building of the event happen
    // before the clock starts.
    gdk_keymap_get_entries_for_keyval(keymap, keyval, &found, &count);
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    // The event owns what it points to: gdk_event_free drops this window reference and frees the
    // string, hence g_object_ref here and g_strdup below.
    event->key.window = GDK_WINDOW(g_object_ref(target));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = keyval;
    event->key.hardware_keycode = count > 0 ? guint16(found[0].keycode) : 0;
    event->key.string = g_strdup(std::string(1, char('a' + i % 26)).c_str());
    event->key.length = 1;
    gdk_event_set_device(event, keyboard);
    g_free(found);
    const double start = NowUs();
    // Handed straight to the entry without passing through the main loop; frame() then draws at
    // once instead of waiting for a scheduled redraw.
    gtk_widget_event(entry, event);
    frame();
    us.push_back(NowUs() - start);
    gdk_event_free(event);
  }
  if (std::strlen(gtk_entry_get_text(GTK_ENTRY(entry))) != text.size() + size_t(keys))
    std::fprintf(stderr, "gtk: keys lost (%zu)\n", std::strlen(gtk_entry_get_text(GTK_ENTRY(entry))));
  gtk_widget_destroy(window);
  return us;
}

double Mean(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x;
  return v.empty() ? 0 : sum / double(v.size());
}

}  // namespace

int main(int argc, char** argv) {
  int keys = 300, chars = 10000;
  // Stops one short of argc so that argv[i + 1] exists; a flag given last without a value is
  // ignored. Text that is not a number becomes 0 and is refused below.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--keys") == 0) keys = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--chars") == 0) chars = std::atoi(argv[i + 1]);
  }
  if (keys < 1 || chars < 1) return 2;
  std::string xvfbFolder;
  // DISPLAY must be set before gtk_init_check reads it. A non-empty xvfbFolder also records that
  // the server is ours, which decides the kill at the end.
  if (!std::getenv("DISPLAY")) {
    xvfbFolder = "/tmp";
    setenv("DISPLAY", bench::StartXvfb(xvfbFolder).c_str(), 1);
  }
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "gtk: no display\n");
    return 1;
  }
  NSRunLoop::useVirtualClock();
  TextSystem::usePango();
  const std::string text = Filler(chars);
  // Warm both once, then measure in turn.
  Ours(text, 20);
  Gtk(text, 20);
  const std::vector<double> ours = Ours(text, keys);
  const std::vector<double> gtk = Gtk(text, keys);
  const double oursMean = Mean(ours), gtkMean = Mean(gtk);
  std::printf("keystrokes %d into %d characters\n", keys, chars);
  // Percentile takes a pointer to a mutable vector, so it gets copies; its rank is in thousandths,
  // 500 for p50 and 990 for p99.
  std::vector<double> o = ours, g = gtk;
  std::printf("field editor  mean %.1f us  p50 %.1f us  p99 %.1f us\n", oursMean, bench::Percentile(&o, 500),
              bench::Percentile(&o, 990));
  std::printf("GtkEntry      mean %.1f us  p50 %.1f us  p99 %.1f us\n", gtkMean, bench::Percentile(&g, 500),
              bench::Percentile(&g, 990));
  std::printf("ratio (ours / GTK, mean): %.2f\n", gtkMean > 0 ? oursMean / gtkMean : 0);
  if (!xvfbFolder.empty()) std::system(("kill $(cat " + xvfbFolder + "/xvfb.pid) 2>/dev/null").c_str());
  return 0;
}
