// Received chat messages through the chat panel's OnChatMsg into its transcript view,
// each message in a main-loop turn of its own (the worst case: no batching), beside the
// same lines inserted at the end of a GtkTextBuffer (the name under a link tag, then
// the rest) in the same run. For messages of 100 characters and of 9 KB, with 100,
// 1,000 and 10,000 lines received before: the mean cost of the next messages' inserts,
// the lines each keeps (the panel keeps its bounds, GTK everything), and the ratio
// panel / GTK (goal: at or below 1); also the panel with all measured messages in one
// turn, as a flood comes. Also the process's resident memory.
//   ChatTranscriptBench [--measured N] [--size BYTES]  (one message size only)
#include <gtk/gtk.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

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

struct Result {
  double usPerMessage = 0;
  size_t lines = 0;
};

// The panel: `before` messages, then `measured` more, each followed by its turn (or,
// batched, all in one turn, as a flood comes).
Result Panel(uint32_t sender, const std::string& body, int before, int measured, bool batched) {
  auto panel = KQViewChatCtrl::make();
  panel->view();
  // The messages as the core hands them over, made before the clock runs.
  const auto message = [&](int i) {
    auto m = std::make_shared<ChatMsgInfoObj>();
    m->src_user_id = m->src_real_user->user_id = sender;
    m->msg = NSMutableString::make(std::to_string(i) + body);
    return m;
  };
  const auto send = [&](const std::shared_ptr<ChatMsgInfoObj>& m) {
    panel->OnChatMsg(m);
    NSRunLoop::runUntilIdle();
  };
  for (int i = 0; i < before; ++i) send(message(i));
  std::vector<std::shared_ptr<ChatMsgInfoObj>> next;
  for (int i = 0; i < measured; ++i) next.push_back(message(before + i));
  const double start = NowUs();
  for (const auto& m : next) {
    if (batched) panel->OnChatMsg(m);
    else send(m);
  }
  if (batched) NSRunLoop::runUntilIdle();
  Result result{(NowUs() - start) / measured, 0};
  const std::u16string text = panel->textView_Chat->textStorage().utf16();
  for (char16_t c : text) result.lines += c == u'\n';
  panel->destroy();
  return result;
}

// GTK: the same lines, the name under a link tag, at the buffer's end.
Result Gtk(const std::string& body, int before, int measured) {
  // The tag's colour properties are of GDK's types, registered here without a display.
  g_type_ensure(GDK_TYPE_COLOR);
  g_type_ensure(GDK_TYPE_RGBA);
  GtkTextBuffer* buffer = gtk_text_buffer_new(nullptr);
  GtkTextTag* link = gtk_text_buffer_create_tag(buffer, "link", "foreground", "#41516C", "underline",
                                                PANGO_UNDERLINE_SINGLE, nullptr);
  const auto send = [&](int i) {
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(buffer, &end);
    gtk_text_buffer_insert_with_tags(buffer, &end, "bob", -1, link, nullptr);
    const std::string rest = " to Everyone says: " + std::to_string(i) + body + " [09:05:03]\n";
    gtk_text_buffer_get_end_iter(buffer, &end);
    gtk_text_buffer_insert(buffer, &end, rest.c_str(), int(rest.size()));
  };
  for (int i = 0; i < before; ++i) send(i);
  // The lines' texts made before the clock runs, as the panel's messages are.
  const std::string rest = " to Everyone says: " + body + " [09:05:03]\n";
  const double start = NowUs();
  for (int i = 0; i < measured; ++i) {
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(buffer, &end);
    gtk_text_buffer_insert_with_tags(buffer, &end, "bob", -1, link, nullptr);
    gtk_text_buffer_get_end_iter(buffer, &end);
    gtk_text_buffer_insert(buffer, &end, rest.c_str(), int(rest.size()));
  }
  Result result{(NowUs() - start) / measured, size_t(gtk_text_buffer_get_line_count(buffer) - 1)};
  g_object_unref(buffer);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  int measured = 200;
  size_t only = 0;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--measured") == 0) measured = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--size") == 0) only = size_t(std::atol(argv[i + 1]));
  }
  if (measured < 1) return 2;
  NSRunLoop::useVirtualClock();
  TextSystem::useFixedMetrics();
  testsupport::FakeMeetingServices services;
  testsupport::ScriptedParticipant me, bob;
  me.id = 4001;
  me.name = "me";
  bob.id = 4002;
  bob.name = "bob";
  testsupport::ScriptedMeetingRoom room({me, bob}, {{"attendee", {"Chat", "OperatePublicChat"}}});

  std::printf("%-8s %7s | %12s %7s | %12s | %12s %7s | %7s %7s\n", "message", "before", "panel us/msg", "lines",
              "batched", "gtk us/msg", "lines", "ratio", "batched");
  const long startKiB = ResidentKiB();
  for (size_t size : {size_t(100), size_t(9 * 1024)}) {
    if (only != 0 && size != only) continue;
    const std::string body(size, 'c');
    // One untimed round of each first: the first measured side would otherwise pay alone
    // for the process's heap growing (page faults) and its cold code.
    Panel(bob.id, body, 100, measured, false);
    Gtk(body, 100, measured);
    for (int before : {100, 1000, 10000}) {
      const Result panel = Panel(bob.id, body, before, measured, false);
      const Result batched = Panel(bob.id, body, before, measured, true);
      const Result gtk = Gtk(body, before, measured);
      const double g = gtk.usPerMessage > 0 ? gtk.usPerMessage : 1;
      std::printf("%-8s %7d | %12.2f %7zu | %12.2f | %12.2f %7zu | %7.3f %7.3f\n", size == 100 ? "100 B" : "9 KB",
                  before, panel.usPerMessage, panel.lines, batched.usPerMessage, gtk.usPerMessage, gtk.lines,
                  panel.usPerMessage / g, batched.usPerMessage / g);
    }
  }
  std::printf("resident memory %ld KiB at the start, %ld KiB at the end\n", startKiB, ResidentKiB());
  return 0;
}
