// 5,000 received chat messages of 100 characters each through the chat panel's
// OnChatMsg, as the meeting window hands them over: the time of the last append and
// the process's resident memory after them, beside Pango laying the same transcript out
// once (pango_layout_set_text, pango_layout_get_pixel_size) in the same run, and the
// ratio of the last append over that layout.
//   ChatTranscriptBench [--messages N]
#include <pango/pangocairo.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "platform/appkit/TextSystem.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/FakeMeetingServices.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "ui/foundation/models/ChatFileRightsObjects.h"
#include "ui/meeting/panels/KQViewChatCtrl.h"

namespace {

double NowUs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  int messages = 5000;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--messages") == 0) messages = std::atoi(argv[i + 1]);
  if (messages < 1) return 2;
  NSRunLoop::useVirtualClock();
  TextSystem::useFixedMetrics();
  testsupport::FakeMeetingServices services;
  testsupport::ScriptedParticipant me, bob;
  me.id = 4001;
  me.name = "me";
  bob.id = 4002;
  bob.name = "bob";
  testsupport::ScriptedMeetingRoom room({me, bob}, {{"attendee", {"Chat", "OperatePublicChat"}}});
  auto panel = KQViewChatCtrl::make();
  panel->view();

  const std::string body(100, 'c');
  const long before = ResidentKiB();
  double lastUs = 0;
  for (int i = 0; i < messages; ++i) {
    auto m = std::make_shared<ChatMsgInfoObj>();
    m->src_user_id = m->src_real_user->user_id = bob.id;
    m->msg = NSMutableString::make(body);
    const double start = NowUs();
    panel->OnChatMsg(m);
    lastUs = NowUs() - start;
  }
  const long after = ResidentKiB();

  // The same transcript laid out once by Pango.
  const std::string transcript = panel->textView_Chat->stringValue();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 240, 10);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  pango_layout_set_width(layout, 240 * PANGO_SCALE);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  const double start = NowUs();
  pango_layout_set_text(layout, transcript.c_str(), int(transcript.size()));
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  const double pangoUs = NowUs() - start;
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);

  std::printf("messages %d, transcript %zu bytes (%d px high at 240 px)\n", messages, transcript.size(), h);
  std::printf("last append %.1f us; resident memory %ld KiB -> %ld KiB (+%ld KiB)\n", lastUs, before, after,
              after - before);
  std::printf("pango layout of the transcript %.1f us; ratio last append / layout %.4f\n", pangoUs,
              pangoUs > 0 ? lastUs / pangoUs : 0.0);
  panel->destroy();
  return 0;
}
