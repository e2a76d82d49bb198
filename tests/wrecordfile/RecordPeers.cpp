/*
 * Runs outside programs to give the recorder tests a known picture and sound, and to read back
 * what a recorded file holds. XvfbScreen supplies a moving screen and draws flashes on it, and
 * SoxTone supplies the audio. Most file questions go through Run, which bounds the command's time
 * and returns its text for parsing. RecordLogCapture gathers log lines in globals behind one lock.
 */
#include "tests/wrecordfile/RecordPeers.h"

#include <X11/Xlib.h>
#include <dirent.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <mutex>
#include <thread>

#include "Sonvix/WRecordFile/RecordLog.h"
#include "base/charset.h"
#include "tests/support/TestFramework.h"

namespace recordtest {

namespace {

// The first limit is a frame's mean luma, the second its RMS level in dB; a value must lie above
// the limit to count.
constexpr double kWhiteLuma = 180;
constexpr double kLoudDb = -20;
constexpr double kOnsetGap = 1.0;  // the flashes and beeps are 2 s apart

}  // namespace

// Each early return leaves m_ready false, so a test that checks Ready() first does not run on a
// half-built screen.
XvfbScreen::XvfbScreen(int width, int height, const std::string& folder)
    : m_server(std::to_string(width) + "x" + std::to_string(height) + "x24", {"-br"}), m_width(width), m_height(height) {
  if (m_server.display().empty()) return;
  m_display = m_server.display();
  // Fifteen frames, each showing its own number, shown 15 times a second in a window in
  // the top left corner (no window manager places it elsewhere); a quarter of the screen
  // keeps the animation's own cost low. The frames are PNG files (ImageMagick writes GIFs
  // slowly) and the font is named by its file (a font name asks fontconfig).
  std::string draw = "MAGICK_THREAD_LIMIT=1 timeout 60 convert -size " + std::to_string(width / 4) + "x" +
                     std::to_string(height / 4) + " -font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf -pointsize " +
                     std::to_string(height / 8) + " -fill yellow -gravity center";
  std::vector<std::string> animate{"env", "DISPLAY=" + m_display, "animate", "-delay", "7", "-geometry", "+0+0"};
  for (int i = 0; i < 15; ++i) {
    draw += " '(' xc:navy -annotate 0 " + std::to_string(i) + " ')'";
    char frame[32];
    // The pattern must match the output name given to convert below, which numbers its images from
    // 0: counter-00.png to counter-14.png.
    std::snprintf(frame, sizeof(frame), "/counter-%02d.png", i);
    animate.push_back(folder + frame);
  }
  draw += " " + folder + "/counter-%02d.png";
  if (testsupport::Shell(draw) != 0) return;
  m_animation = std::make_unique<testsupport::ChildProcess>(animate, folder + "/animate.log");
  m_x = XOpenDisplay(m_display.c_str());
  m_ready = m_animation->Started() && m_x != nullptr;
}

// The connection is closed and the animation ended while the server still runs: m_server is
// declared first, so it is destroyed last.
XvfbScreen::~XvfbScreen() {
  if (m_x) XCloseDisplay(static_cast<::Display*>(m_x));
  m_animation.reset();
}

void XvfbScreen::Flash(bool white) {
  auto* display = static_cast<::Display*>(m_x);
  if (!display) return;
  const int screen = DefaultScreen(display);
  const Window root = RootWindow(display, screen);
  GC gc = XCreateGC(display, root, 0, nullptr);
  XSetForeground(display, gc, white ? WhitePixel(display, screen) : BlackPixel(display, screen));
  // Without this mode, drawing on the root window is clipped where child windows lie, and the
  // animation's window would stay unpainted.
  XSetSubwindowMode(display, gc, IncludeInferiors);
  XFillRectangle(display, root, gc, 0, 0, static_cast<unsigned>(m_width), static_cast<unsigned>(m_height));
  XFreeGC(display, gc);
  // Waits until the server has handled the fill, so the flash has been drawn when the call
  // returns.
  XSync(display, False);
}

std::string Run(const std::string& command, int seconds) {
  // The time bound covers the first command of the text only; a pipeline has to be wrapped in sh
  // -c, as DecodedSamples does.
  return testsupport::ShellOutput("timeout " + std::to_string(seconds) + " " + command);
}

std::string Probe(const std::string& file, const std::string& entries, const std::string& select) {
  // The output format prints bare values, one a line, so two entries come back as "1360\n768" once
  // the line ends at the back are stripped.
  std::string text = Run("ffprobe -v error " + (select.empty() ? "" : "-select_streams " + select + " ") +
                         "-show_entries " + entries + " -of default=nw=1:nk=1 '" + file + "'");
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

size_t DecodedSamples(const std::string& file) {
  // Counts bytes of 16-bit PCM, 4 to a stereo sample: 192,000 bytes are 48,000 samples. Nothing is
  // resampled, and empty output counts as 0.
  const std::string bytes = Run("sh -c \"ffmpeg -v error -i '" + file + "' -map 0:a -f s16le - | wc -c\"", 120);
  return std::strtoul(bytes.c_str(), nullptr, 10) / 4;
}

std::vector<std::string> TopLevelBoxes(const std::string& file) {
  std::vector<std::string> boxes;
  std::ifstream in(file, std::ios::binary);
  for (;;) {
    unsigned char head[8];
    if (!in.read(reinterpret_cast<char*>(head), 8)) break;
    uint64_t size = (uint64_t{head[0]} << 24) | (uint64_t{head[1]} << 16) | (uint64_t{head[2]} << 8) | head[3];
    boxes.emplace_back(reinterpret_cast<char*>(head + 4), 4);
    uint64_t headBytes = 8;
    // A 32-bit size of 1 means that the real size follows the type as 64 bits, which makes the
    // header 16 bytes long.
    if (size == 1) {
      unsigned char large[8];
      if (!in.read(reinterpret_cast<char*>(large), 8)) break;
      size = 0;
      for (unsigned char b : large) size = (size << 8) | b;
      headBytes = 16;
    }
    if (size == 0) break;  // runs to the end of the file
    // A size below the header's own would make the subtraction wrap and move the reader backwards,
    // perhaps for ever.
    if (size < headBytes) break;
    in.seekg(static_cast<std::streamoff>(size - headBytes), std::ios::cur);
  }
  return boxes;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  // A folder that cannot be opened gives an empty list, the same answer as an empty folder.
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// Times where a per-frame value printed by a metadata filter first rises above `above`.
std::vector<double> Onsets(const std::string& file, const std::string& options, const std::string& key,
                           double above) {
  std::istringstream lines(
      Run("ffmpeg -v error -i '" + file + "' " + options + "metadata=print:key=" + key + ":file=- -f null -", 120));
  std::vector<double> times;
  bool high = false;
  double t = 0;
  const std::string prefix = key + "=";
  std::string line;
  while (std::getline(lines, line)) {
    double value = 0;
    // Fields marked with * are not counted, so a frame line yields 1. Its time is held in t for
    // the value line that follows.
    if (std::sscanf(line.c_str(), "frame:%*d pts:%*d pts_time:%lf", &value) == 1) {
      t = value;
    } else if (line.rfind(prefix, 0) == 0) {
      value = std::atof(line.c_str() + prefix.size());
      const bool now = value > above;
      // A rise counts when the frame before was not high and the last onset is over 1 s back:
      // rises at 2.0 and 2.2 give one onset at 2.0.
      if (now && !high && (times.empty() || t - times.back() > kOnsetGap)) times.push_back(t);
      high = now;
    }
  }
  return times;
}

}  // namespace

std::vector<double> FlashTimes(const std::string& file) {
  // ffprobe keeps the file's own frame times (ffmpeg's null output would renumber them).
  std::istringstream lines(Run("ffprobe -v error -f lavfi -i \"movie='" + file +
                               "',signalstats\" -show_entries frame=pts_time:frame_tags=lavfi.signalstats.YAVG "
                               "-of csv=p=0",
                               120));
  std::vector<double> times;
  bool white = false;
  std::string line;
  while (std::getline(lines, line)) {
    double t = 0;
    double luma = 0;
    // Lines that lack the time or the luma are skipped and leave the white state as it was.
    if (std::sscanf(line.c_str(), "%lf,%lf", &t, &luma) != 2) continue;
    const bool now = luma > kWhiteLuma;
    if (now && !white && (times.empty() || t - times.back() > kOnsetGap)) times.push_back(t);
    white = now;
  }
  return times;
}

std::vector<double> BeepTimes(const std::string& file) {
  // The options end in "a" on purpose: Onsets appends "metadata=print", which makes it ametadata,
  // the audio form of the filter. With reset=1 the level is measured anew for each frame.
  return Onsets(file, "-map 0:a -af astats=metadata=1:reset=1,a", "lavfi.astats.Overall.RMS_level", kLoudDb);
}

IScreenRecorder* CreateRecorder() {
  void* out = nullptr;
  // The reference made here passes to the caller, who has to Release it.
  if (FAILED(testsupport::Framework()->CreateComponent(CLSID_ScreenRecorder, IID_IScreenRecorder, nullptr, &out))) {
    return nullptr;
  }
  return static_cast<IScreenRecorder*>(out);
}

std::wstring Wide(const std::string& text) { return WBASELIB::Utf8ToWideString(text); }

namespace {

// The observer gets no user pointer, so the lines live in globals. Two captures alive at once
// would share them, and the end of either would remove the observer.
std::mutex g_captureLock;
std::vector<std::string> g_captured;  // guarded by g_captureLock

void Capture(const char* /*source*/, const char* text) {
  std::lock_guard<std::mutex> guard(g_captureLock);
  g_captured.emplace_back(text);
}

}  // namespace

RecordLogCapture::RecordLogCapture() {
  {
    // Old lines go before the observer is set; clearing afterwards could lose a line of this
    // capture.
    std::lock_guard<std::mutex> guard(g_captureLock);
    g_captured.clear();
  }
  wrecordfile::SetRecordLogObserver(&Capture);
}

RecordLogCapture::~RecordLogCapture() { wrecordfile::SetRecordLogObserver(nullptr); }

bool RecordLogCapture::Logged(const std::string& text) const {
  std::lock_guard<std::mutex> guard(g_captureLock);
  // Compares whole lines, so the text has to include the line end and any prefix.
  return std::find(g_captured.begin(), g_captured.end(), text) != g_captured.end();
}

// Gives 192,000 bytes a second, or nothing when sox fails. The raw file stays in the folder, where
// a later Listing would show it.
std::vector<uint8_t> SoxTone(double seconds, int hz, double volume, const std::string& folder) {
  const std::string path = folder + "/tone-" + std::to_string(hz) + ".raw";
  char command[512];
  std::snprintf(command, sizeof(command),
                "timeout 60 sox -n -r 48000 -c 2 -b 16 -e signed-integer -t raw '%s' synth %.3f sine %d vol %.3f",
                path.c_str(), seconds, hz, volume);
  if (testsupport::Shell(command) != 0) return {};
  const std::string bytes = testsupport::ReadFile(path);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace recordtest
