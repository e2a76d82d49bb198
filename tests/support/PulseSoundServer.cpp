/*
 * Runs a pulseaudio child in a temporary folder and makes its two null devices the defaults for
 * pactl and ALSA. Construction goes step by step: environment, ALSA configuration, server,
 * defaults, audio backend. The running flag is set last, so every early return leaves it false.
 * The volume and mute queries run pactl and read its text.
 */
#include "tests/support/PulseSoundServer.h"

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/audio/AlsaBackend.h"

namespace testsupport {

PulseSoundServer::PulseSoundServer() {
  const std::string socket = m_home / "native";
  // These are set before the server starts, because the child inherits them and later pactl calls
  // and ALSA's home folder lookup depend on them.
  setenv("HOME", m_home.path().c_str(), 1);
  setenv("XDG_RUNTIME_DIR", m_home.path().c_str(), 1);
  setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
  WriteFile(m_home / ".asoundrc", "pcm.!default {\n type pulse\n}\nctl.!default {\n type pulse\n}\n");
  // With -n the default startup script is skipped, so just the three modules named here are
  // loaded.
  m_server = std::make_unique<ChildProcess>(
      std::vector<std::string>{"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                               "--disable-shm=yes", "-L",
                               "module-native-protocol-unix auth-anonymous=1 socket=" + socket, "-L",
                               "module-null-sink sink_name=corva rate=48000 channels=1", "-L",
                               "module-null-source source_name=corvamic rate=48000 channels=1"},
      m_home / "pulseaudio.log");
  if (!m_server->Started()) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  // The source is the last module loaded, so once it answers the socket and the sink exist too.
  while (ShellOutput("pactl get-source-volume corvamic 2>/dev/null").empty()) {
    if (std::chrono::steady_clock::now() > deadline) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (Shell("pactl set-default-sink corva && pactl set-default-source corvamic") != 0) return;
  m_backend = std::make_shared<platform::audio::AlsaBackend>();
  platform::audio::SetAudioBackend(m_backend);
  m_running = true;
}

PulseSoundServer::~PulseSoundServer() {
  // The backend is uninstalled before the server goes away. If construction stopped early there is
  // none, and the audio layer's setting is left alone.
  if (m_backend) platform::audio::SetAudioBackend(nullptr);
  m_backend.reset();
  m_server.reset();
}

std::string PulseSoundServer::Log() const { return ReadFile(m_home / "pulseaudio.log"); }

std::string PulseSoundServer::Device(const std::string& kind) { return kind == "sink" ? "corva" : "corvamic"; }

int PulseSoundServer::Percent(const std::string& kind) const {
  const std::string out = ShellOutput("pactl get-" + kind + "-volume " + Device(kind));
  const size_t slash = out.find('/');
  // For "mono: 32768 /  50% / -18.06 dB" the text after the first slash is "  50% ..."; atoi skips
  // the blanks and stops at the percent sign, giving 50.
  return slash == std::string::npos ? -1 : std::atoi(out.c_str() + slash + 1);
}

bool PulseSoundServer::Muted(const std::string& kind) const {
  return ShellOutput("pactl get-" + kind + "-mute " + Device(kind)).find("yes") != std::string::npos;
}

}  // namespace testsupport
