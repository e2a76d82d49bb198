/*
 * Shows a scripted fake audio device through the audio adaptor and, when the script names a clip,
 * plays that clip through a render manager in a window. MediaCommand reads the script once and
 * hands the same text to the kit and to ParseMediaScript, then prints devices and energies before
 * any rendering starts. PlayRender cuts the clip into frames and writes them from a sender thread
 * while the main thread pumps its loop, where the render events are expected. The exit status of a
 * render depends on at least one such event having been counted.
 */
#include "tools/uibridge/MediaCommand.h"

#include <rapidjson/document.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WAVDevice/VideoRenderManager.h"
#include "Sonvix/WVideo/Render/VideoRenderMac.h"
#include "Sonvix/WVideo/WVideo.h"
#include "platform/foundation/NSValue.h"
#include "platform/main_loop.h"
#include "platform/videoview/VideoWindow.h"
#include "tests/support/ConfigCentreFramework.h"
#include "tests/support/FakeComponents.h"
#include "tools/common/CodedFrames.h"
#include "tools/common/PrintLine.h"
#include "ui/bridges/adaptors/AudioDeviceAdaptor.h"
#include "ui/bridges/adaptors/VideoRenderManagerAdaptor.h"

namespace {

using tools::PrintLine;

// Serves both as the time step given to CutStampedFrames and as the pace of the sender thread, so
// stamps and real time advance together. 33 ms is about 30 frames a second.
constexpr uint64_t kFrameMs = 33;
constexpr uint64_t kFirstTick = 1000;
// How long the last frames may take to decode and draw after the last write.
constexpr uint32_t kPlayOutMs = 3000;

struct MediaScript {
  std::vector<int32_t> captureEnergies;
  std::vector<int32_t> sourceEnergies;
  std::string render;  // empty: no render
};

// Clips of a few minutes; a device or a pipe that never ends is refused past this.
constexpr size_t kLargestFile = size_t(256) << 20;

// False for what cannot be read whole: a missing file, a directory, a read error, more
// than kLargestFile bytes.
bool ReadFile(const std::string& path, std::string* text) {
  // The file is closed on every return below; the deleter is not run for a null pointer, so a
  // failed open needs no care.
  std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!in) return false;
  text->clear();
  char chunk[65536];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in.get())) > 0;) {
    // Tested before the append, so the text never grows past the limit. On false it may hold the
    // part read so far, and callers must not use it.
    if (text->size() + n > kLargestFile) return false;
    text->append(chunk, n);
  }
  // fread returns 0 both at the end and on an error; only ferror tells them apart. A directory may
  // open and then fail at this point.
  return !std::ferror(in.get());
}

bool ReadEnergies(const rapidjson::Document& document, const char* name, std::vector<int32_t>* out,
                  std::string* error) {
  const auto member = document.FindMember(name);
  // The list is optional: a missing member succeeds and leaves the output as it was.
  if (member == document.MemberEnd()) return true;
  if (!member->value.IsArray()) {
    *error = std::string(name) + ": not a list";
    return false;
  }
  for (const rapidjson::Value& value : member->value.GetArray()) {
    // IsInt refuses fractions and values beyond 32 bits, such as 12.5 or 3000000000. Numbers
    // before the bad one are already in the output, so a caller must drop it on false.
    if (!value.IsInt()) {
      *error = std::string(name) + ": not a list of numbers";
      return false;
    }
    out->push_back(value.GetInt());
  }
  return true;
}

// The tool's own members of the script; the kit reads the rest.
bool ParseMediaScript(const std::string& text, const std::string& scriptPath, MediaScript* script,
                      std::string* error) {
  rapidjson::Document document;
  document.Parse(text.data(), text.size());
  if (document.HasParseError() || !document.IsObject()) {
    *error = "not a JSON object";
    return false;
  }
  if (!ReadEnergies(document, "captureEnergies", &script->captureEnergies, error) ||
      !ReadEnergies(document, "sourceEnergies", &script->sourceEnergies, error))
    return false;
  if (const auto member = document.FindMember("render"); member != document.MemberEnd()) {
    // An empty name is refused because an empty render string already means that nothing is to be
    // played.
    if (!member->value.IsString() || member->value.GetStringLength() == 0) {
      *error = "render: not a file name";
      return false;
    }
    script->render = member->value.GetString();
    const size_t slash = scriptPath.rfind('/');
    // A relative name is taken from the script's folder: "scripts/a.json" with "clip.h264" gives
    // "scripts/clip.h264". If the script path has no slash the name stays as it is and is found
    // from the working directory.
    if (script->render[0] != '/' && slash != std::string::npos)
      script->render = scriptPath.substr(0, slash + 1) + script->render;
  }
  return true;
}

void PrintDevices(AudioDeviceAdaptor& audio, bool play) {
  const int32_t count = play ? audio.getPlayDevicesCount() : audio.getCapDevicesCount();
  PrintLine("%s %d", play ? "speakers" : "microphones", count);
  for (int32_t i = 0; i < count; ++i) {
    auto name = NSMutableString::make();
    play ? audio.getPlayDeviceInfo(i, name.get(), 256) : audio.getCapDeviceInfo(i, name.get(), 256);
    PrintLine("  %d %s", i, name->utf8().c_str());
  }
}

void PrintEnergies(AudioDeviceAdaptor& audio, testsupport::FakeAudioDevice& device, const MediaScript& script) {
  int32_t energy = 0, maximum = 0, minimum = 0;
  // Loads the readings into the fake device first; the loop then asks through the adaptor once for
  // each number in the script.
  device.SetCaptureEnergies(script.captureEnergies);
  for (size_t i = 0; i < script.captureEnergies.size(); ++i) {
    audio.getCapEnergy(&energy, &maximum, &minimum);
    PrintLine("capture energy %d of %d..%d", energy, minimum, maximum);
  }
  if (script.sourceEnergies.empty()) return;
  const uint32_t source = audio.addSource();
  // Source number 0 stands for failure, so there is nothing to feed or remove.
  if (source == 0) {
    PrintLine("source not added");
    return;
  }
  // The energies are set for the number just handed out, so the source has to be added before its
  // readings can be given.
  device.SetSourceEnergies(source, script.sourceEnergies);
  for (size_t i = 0; i < script.sourceEnergies.size(); ++i) {
    audio.getSourceEnergy(source, &energy, &maximum, &minimum);
    PrintLine("source %u energy %d of %d..%d", source, energy, minimum, maximum);
  }
  audio.removeSource(source);
}

// Given to WVideo_Initialize as its log function; it drops the text, which keeps it out of the
// tool's printed lines.
void QuietLog(const char*, int, const char*, ...) {}

// Counts the render events that reached the main thread.
class EventPrinter final : public NSObject {
 public:
  // A plain int, not an atomic: PlayRender reads it on the main thread, so the event callback must
  // run there too. The thread name in each event line shows whether it did.
  int events = 0;
};

// The event's keys in their order, comma-separated.
std::string KeysOf(const NSDictionary& event) {
  std::string keys;
  for (const auto& [key, value] : event.entries()) {
    // A key that is not a string is shown as "?", so the number of names still matches the number
    // of entries.
    auto name = std::dynamic_pointer_cast<NSString>(key);
    keys += (keys.empty() ? "" : ",") + (name ? name->utf8() : std::string("?"));
  }
  return keys;
}

int64_t NumberOf(const NSDictionary& event, const char* key) {
  // A missing key and a value that is not a number both give 0, so a printed 0 does not prove that
  // the event carried one.
  auto number = std::dynamic_pointer_cast<NSNumber>(event.objectForKey(key));
  return number ? number->integerValue() : 0;
}

int PlayRender(const std::string& path) {
  std::string bytes;
  if (!ReadFile(path, &bytes)) {
    std::fprintf(stderr, "uibridge media: cannot read %s\n", path.c_str());
    return 1;
  }
  const std::vector<std::vector<uint8_t>> frames =
      tools::CutStampedFrames(std::vector<uint8_t>(bytes.begin(), bytes.end()), kFirstTick, kFrameMs);
  if (frames.empty()) {
    std::fprintf(stderr, "uibridge media: %s holds no H.264 frame\n", path.c_str());
    return 1;
  }
  const CodedFrameHeader first = CodedFrameHeader::Read(frames.front().data());
  // The header holds sizes in units of 8 pixels: 80 by 45 means 640 by 360. A zero in either falls
  // back to that size for its own direction.
  const int width = first.Width8() ? int(first.Width8() * 8) : 640;
  const int height = first.Height8() ? int(first.Height8() * 8) : 360;

  testsupport::ConfigCentreFramework framework;
  // The software view draws on any X server, with or without OpenGL.
  framework.centre()->Set("sonvix.mac.render.type", "1");
  // The library gets a pointer to the local framework, which therefore has to live until
  // WVideo_Release at the end of this function. The render type is set before this call.
  WVideo_Initialize(nullptr, QuietLog, &framework);
  wvideo::InstallPlatformRender();
  // Failure is assumed; only a counted event turns it into 0, so the branches that give up need
  // not set it.
  int status = 1;
  if (auto window = platform::VideoWindow::Create(0, platform::VideoWindow::Kind::Software, "uibridge media", width,
                                                  height)) {
    PrintLine("window 0x%lx %dx%d", static_cast<unsigned long>(window->window()), width, height);
    HRESULT hr = 0;
    auto* manager = new av_device::CVideoRenderManager(nullptr, nullptr, &hr);
    // The tool's own reference. It keeps the raw pointer valid for the adaptor's lambda and the
    // sender thread until the matching release below.
    manager->NonDelegatingAddRef();
    VideoRenderManagerAdaptor::Managers managers;
    managers.remote = [manager]() -> IVideoRenderManager* { return manager; };
    auto adaptor = VideoRenderManagerAdaptor::initForRemoteRenderManager(managers);
    auto printer = std::make_shared<EventPrinter>();
    uint32_t renderId = 0;
    const std::thread::id mainThread = std::this_thread::get_id();
    // A null adaptor and any result but S_OK both end in the branch that reports the render as not
    // added.
    if (adaptor && adaptor->addRender(reinterpret_cast<void*>(window->window()), &renderId, printer,
                                      [mainThread](NSObject& target, const NSDictionary& event) {
                                        ++static_cast<EventPrinter&>(target).events;
                                        PrintLine("event %lld wParam %lld lParam %lld keys %s on the %s thread",
                                                  static_cast<long long>(NumberOf(event, "nMsgID")),
                                                  static_cast<long long>(NumberOf(event, "wParam")),
                                                  static_cast<long long>(NumberOf(event, "lParam")),
                                                  KeysOf(event).c_str(),
                                                  std::this_thread::get_id() == mainThread ? "main" : "render");
                                      }) == S_OK) {
      PrintLine("render %u", renderId);
      adaptor->show(renderId, true);
      // The receiving side writes into the render manager itself, as the media processor
      // does: on a thread of its own, a frame time apart.
      std::atomic<bool> written{false};
      std::thread sender([&] {
        const auto start = std::chrono::steady_clock::now();
        // Each frame is due at a fixed offset from the start, frame 3 at 99 ms, so a slow write
        // does not push back all later frames. An overdue frame goes out at once.
        for (size_t i = 0; i < frames.size(); ++i) {
          std::this_thread::sleep_until(start + std::chrono::milliseconds(kFrameMs * i));
          manager->WriteData(renderId, frames[i].data(), uint32_t(frames[i].size()), nullptr);
        }
        // Set after the last write, so the main thread does not stop pumping while frames are
        // still going out.
        written = true;
      });
      platform::MainLoop& loop = platform::ProcessMainLoop();
      // The events reach this thread while the frames go out.
      while (!written.load()) loop.PumpFor(20);
      // The thread uses locals of this block by reference, so it must be joined before the block
      // ends. By now it has nothing left to write.
      sender.join();
      // Waits only for the first event, in 20 ms steps: at most 150 rounds for the 3000 ms. The
      // fixed 200 ms after it lets later events arrive and be counted.
      for (uint32_t waited = 0; printer->events == 0 && waited < kPlayOutMs; waited += 20) loop.PumpFor(20);
      loop.PumpFor(200);
      VideoRender_StateObj state;
      // Read before removeRender, while the number still names a render.
      adaptor->getState(renderId, &state);
      PrintLine("state %llux%llu frame rate %d", static_cast<unsigned long long>(state.dwWidth),
                static_cast<unsigned long long>(state.dwHeight), state.nFrameRate);
      adaptor->removeRender(renderId);
      PrintLine("frames %zu events %d", frames.size(), printer->events);
      status = printer->events > 0 ? 0 : 1;
    } else {
      std::fprintf(stderr, "uibridge media: the render was not added\n");
    }
    // The order matters: the adaptor reaches the manager through a raw pointer, so it is destroyed
    // and the queued work run before the tool's reference is given up.
    if (adaptor) adaptor->destroy();
    platform::ProcessMainLoop().RunUntilIdle();
    manager->NonDelegatingRelease();
  } else {
    std::fprintf(stderr, "uibridge media: no X display\n");
  }
  // Pairs with WVideo_Initialize on both paths, with or without a window.
  WVideo_Release();
  return status;
}

}  // namespace

int MediaCommand(int argc, char** argv) {
  if (argc != 4 || std::strcmp(argv[2], "--fake") != 0) {
    std::fprintf(stderr, "usage: uibridge media --fake SCRIPT.json\n");
    return 2;
  }
  const std::string path = argv[3];
  std::string text, error;
  MediaScript script;
  if (!ReadFile(path, &text)) {
    std::fprintf(stderr, "uibridge media: cannot read %s\n", path.c_str());
    return 2;
  }
  auto kit = std::make_unique<testsupport::FakeComponents>();
  // The kit reads the script first; the tool's own members are parsed only if that succeeds.
  // Either one leaves its reason in error.
  if (!kit->LoadScript(text, &error) || !ParseMediaScript(text, path, &script, &error)) {
    std::fprintf(stderr, "uibridge media: %s: %s\n", path.c_str(), error.c_str());
    return 2;
  }
  if (!kit->Make("AudioDevice") || !kit->Audio()) {
    std::fprintf(stderr, "uibridge media: the kit made no audio device\n");
    return 1;
  }
  {
    // The adaptor lives only in this block, so it is gone before a render starts, while the kit
    // that owns the device side outlasts it.
    AudioDeviceAdaptor audio(kit->Audio());
    PrintDevices(audio, false);
    PrintDevices(audio, true);
    PrintEnergies(audio, *kit->Audio(), script);
  }
  return script.render.empty() ? 0 : PlayRender(script.render);
}
