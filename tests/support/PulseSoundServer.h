#pragma once
// A sound server of the test's own: pulseaudio in a runtime folder of its own, with a
// null sink "corva" and a null source "corvamic" as the defaults, reached by ALSA's
// pulse plugin as "default" and by pactl. Installs the ALSA backend of the audio layer
// while it runs; the server ends with the object.
#include <memory>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace platform::audio {
class AlsaBackend;
}

namespace testsupport {

class PulseSoundServer {
 public:
  PulseSoundServer();
  ~PulseSoundServer();
  PulseSoundServer(const PulseSoundServer&) = delete;
  PulseSoundServer& operator=(const PulseSoundServer&) = delete;

  // True once pactl reaches the server; Log() says why not.
  bool Running() const { return m_running; }
  std::string Log() const;
  // The percentage pactl reports for "sink" or "source" "volume"; -1 when unreadable.
  int Percent(const std::string& kind) const;
  // pactl get-<kind>-mute: true when "yes".
  bool Muted(const std::string& kind) const;
  // The name of the sink ("corva") or the source ("corvamic").
  static std::string Device(const std::string& kind);
  // The server's folder (HOME and XDG_RUNTIME_DIR while it runs) and the backend it installed.
  const TempDir& Home() const { return m_home; }
  const std::shared_ptr<platform::audio::AlsaBackend>& Backend() const { return m_backend; }

 private:
  TempDir m_home;
  std::unique_ptr<ChildProcess> m_server;
  std::shared_ptr<platform::audio::AlsaBackend> m_backend;
  bool m_running = false;
};

}  // namespace testsupport
