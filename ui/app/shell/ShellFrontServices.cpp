/*
 * Wires the front layer to the meeting core's container and takes it down again. Start publishes
 * the configuration channel before the component factory and the front service; Stop signs out
 * first and frees the channel and the container last. The channel is owned here while
 * FeatureManager gets a raw pointer, so Stop and the destructor clear that pointer before the
 * channel is freed.
 */
#include "ui/app/shell/ShellFrontServices.h"

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "platform/foundation/NSRunLoop.h"
#include "ui/app/front/MeetingFrontManager.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/net/FeatureManager.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/ConfigChannelAdapter.h"

namespace {
// Answers still on their way land before what they reach goes.
constexpr uint32_t kDrainMs = 100;
}  // namespace

ShellFrontServices::ShellFrontServices() = default;

// The body runs before m_channel is destroyed, so the pointer is withdrawn while the channel still
// exists, even when Stop was not called.
ShellFrontServices::~ShellFrontServices() { FeatureManager::useChannel(nullptr); }

bool ShellFrontServices::Start() {
  CConfDataContainer* container = ConfDataContainerAdaptor::getInstance()->container();
  if (!container || !container->GetConfigChannel()->Init(container)) return false;
  m_channel = std::make_unique<ConfigChannelAdapter>(container->GetConfigChannel(), nullptr);
  if (!m_channel->SetPropInquiryInterface()) return false;
  FeatureManager::useChannel(m_channel.get());
  MeetingFrontManager::setComponentFactory(container->GetComponentFactory());
  MeetingFrontService::instance()->install();
  return true;
}

void ShellFrontServices::Stop() {
  auto service = MeetingFrontService::instance();
  service->kq_cancelStartup();
  service->kq_logout();
  auto manager = MeetingFrontManager::instance();
  manager->setTimeOutBlock(nullptr);
  manager->releaseMeetingFrontManager();
  MeetingFrontManager::setSupportOnlineSource(nullptr);
  // The condition is never true, so only the time limit ends the wait; channel and container are
  // still alive while it runs.
  NSRunLoop::runUntil([] { return false; }, kDrainMs);
  FeatureManager::useChannel(nullptr);
  m_channel.reset();
  ConfDataContainerAdaptor::getInstance()->releaseDataContainer();
  NSRunLoop::runUntil([] { return false; }, kDrainMs / 2);
}
