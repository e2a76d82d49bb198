#pragma once
// The shell's main menu and exit window behind the interfaces the meeting window uses:
// MainMenuService over the shared KQMainMenuController (nothing while there is none),
// ExitWindowService over an ExitWindowController of its own. The layout entries' actions
// are kept here and reached through the entries' target. Main thread only.
#include <functional>
#include <memory>

#include "ui/meeting/services/ShellServices.h"

class ExitWindowController;

class MainMenuService final : public IMainMenu {
 public:
  MainMenuService();
  ~MainMenuService() override;
  void onSystemSet() override;
  void closeSystemSet() override;
  void setEnabledMeetingMenu(bool enabled) override;
  void setEnabledLayoutMenu(bool enabled) override;
  void setEnabledShareMenu(bool enabled) override;
  void resetQuitAction() override;
  std::shared_ptr<NSMenuItem> menuItem(Item item) override;
  void initSplitScreenMenu() override;
  void setSplitScreenMenuAction(std::function<void(int64_t tag)> action) override;
  void setStandardLayoutMenuAction(std::function<void()> action) override;
  void setTrainLayoutMenuAction(std::function<void()> action) override;
  void setWndState(const std::shared_ptr<RoomWndStateObj>& state) override;
  void updateShareMenu() override;
  void updateChairMenuItem(bool enabled, int64_t state) override;
  void updateSpeakerMenuItem(bool enabled, int64_t audioState) override;
  void updateDesktopShareMenuItem(int64_t state) override;

 private:
  class LayoutTarget;
  void PointLayoutItems();
  std::shared_ptr<LayoutTarget> m_target;
};

class ExitWindowService final : public IExitWindow {
 public:
  ExitWindowService();
  void setLeaveActionCallBack(std::function<void()> block) override;
  void setCloseActionCallBack(std::function<void()> block) override;
  void showWithUserRight(int64_t userRight) override;
  std::shared_ptr<NSWindow> window() override;
  const std::shared_ptr<ExitWindowController>& controller() const { return m_controller; }

 private:
  std::shared_ptr<ExitWindowController> m_controller;
};

// Makes these the meeting window's main menu and exit window (for the process's life).
void InstallShellMenuServices();
