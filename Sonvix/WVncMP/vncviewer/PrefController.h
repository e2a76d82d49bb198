#pragma once
// The viewer's preferences in the user defaults: the registered values, the migration
// of older stored preferences (run once, when the controller is made), the stored
// profiles and the preference window's steps as model operations.
// Threads: main thread.
#include <memory>
#include <string>

#include "platform/foundation/NSValue.h"

class NSUserDefaults;

namespace vncviewer {

class PrefController {
 public:
  // The process's controller over the standard defaults, made on first use.
  static PrefController& sharedController();
  // Forgets the process's controller (tests; the next use migrates again).
  static void resetSharedController();
  // Registers the viewer's values in the store (again: the same values).
  static void registerDefaults(NSUserDefaults& defaults);

  // Registers, then migrates what an older version stored.
  explicit PrefController(NSUserDefaults& defaults);

  bool displayFullScreenWarning() const;
  float fullscreenAutoscrollIncrement() const;
  bool fullscreenHasScrollbars() const;
  int PS_MAXRECTS() const;
  int PS_THRESHOLD() const;
  bool usesRendezvous() const;
  float frontFrameBufferUpdateSeconds() const;
  float otherFrameBufferUpdateSeconds() const;
  bool autoReconnect() const;
  float intervalBeforeReconnect() const;
  double gammaCorrection() const { return 1.1; }
  float maxPossibleFrameBufferUpdateSeconds() const { return 1.0f; }

  std::shared_ptr<NSDictionary> profileDict() const;
  void setProfileDict(const std::shared_ptr<NSDictionary>& profiles);
  // The registered default profile; nil when nothing is registered.
  std::shared_ptr<NSDictionary> defaultProfileDict() const;
  Id hostInfo() const;
  void setHostInfo(const Id& info);
  std::string lastHostName() const;

  // The preference window's steps: an inverse slider stores its maximum minus its value.
  void frontInverseCPUSliderChanged(double value, double maximum);
  void otherInverseCPUSliderChanged(double value, double maximum);
  void autoscrollSpeedChanged(double value);
  void toggleFullscreenScrollbars(bool on);
  void toggleFullscreenWarning(bool on);
  void toggleUseRendezvous();

  // Older profiles: positions and an enabled bit set become {"ID", "Enabled"} entries.
  void updatePrefs_20b2();

  NSUserDefaults& defaults() { return m_defaults; }

 private:
  NSUserDefaults& m_defaults;
};

}  // namespace vncviewer
