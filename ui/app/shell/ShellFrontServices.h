#pragma once
// What the application starts over the meeting core once its container is up: the
// configuration channel the features are applied to, the front manager's component
// factory and the front service installed; and, after the run, their release with the
// core's, before the process's statics go. Main thread only.
#include <memory>

class ConfigChannelAdapter;

class ShellFrontServices {
 public:
  ShellFrontServices();
  ~ShellFrontServices();
  ShellFrontServices(const ShellFrontServices&) = delete;
  ShellFrontServices& operator=(const ShellFrontServices&) = delete;
  // False when the container has not started or its channel cannot.
  bool Start();
  // Signs out, releases the front manager and the container.
  void Stop();

 private:
  std::unique_ptr<ConfigChannelAdapter> m_channel;
};
