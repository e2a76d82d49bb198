#pragma once
// Peers of the recorder tests: an Xvfb screen of its own showing an ImageMagick
// animation (a frame counter), white flashes drawn on it, and what ffprobe and ffmpeg
// report about a file.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Sonvix/WRecordFile/IScreenRecorder.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbServer.h"

namespace recordtest {

class XvfbScreen {
 public:
  // Starts Xvfb on a free display (it picks the number) and the animation on its root
  // window; Ready() is false when either did not come up within 20 s.
  XvfbScreen(int width, int height, const std::string& folder);
  ~XvfbScreen();

  bool Ready() const { return m_ready; }
  const std::string& Display() const { return m_display; }
  // Paints the whole screen white, or black again (the animation paints over either at
  // its next frame).
  void Flash(bool white = true);

 private:
  testsupport::XvfbServer m_server;
  std::unique_ptr<testsupport::ChildProcess> m_animation;
  std::string m_display;
  void* m_x = nullptr;  // the test's own connection, for the flashes
  int m_width;
  int m_height;
  bool m_ready = false;
};

// Runs a command with a time bound (seconds) and returns its standard output.
std::string Run(const std::string& command, int seconds = 60);
// One value of ffprobe -show_entries as text ("" when absent).
std::string Probe(const std::string& file, const std::string& entries, const std::string& select = "");
// Decoded 48 kHz stereo samples of the file's audio.
size_t DecodedSamples(const std::string& file);
// The top-level box types of an MP4 file in order.
std::vector<std::string> TopLevelBoxes(const std::string& file);
// Whether the path exists.
bool Exists(const std::string& path);
// The names in a folder, sorted.
std::vector<std::string> Listing(const std::string& folder);

// Times (s) where the picture turns white, and where the audio turns loud.
std::vector<double> FlashTimes(const std::string& file);
std::vector<double> BeepTimes(const std::string& file);

// A screen recorder made by class id through the test program's framework, or null.
IScreenRecorder* CreateRecorder();
// The wide form of a UTF-8 path.
std::wstring Wide(const std::string& text);

// Collects the record module's log lines while it lives.
class RecordLogCapture {
 public:
  RecordLogCapture();
  ~RecordLogCapture();
  bool Logged(const std::string& text) const;
};

// 48 kHz stereo 16-bit PCM made by sox: `seconds` of a sine at `hz` and `volume`.
std::vector<uint8_t> SoxTone(double seconds, int hz, double volume, const std::string& folder);

}  // namespace recordtest
