// The media stream manager's construction and teardown: built and torn down a hundred
// times with a mapped shared-memory channel, an event and the kit's recorder components;
// each teardown releases the components, closes the event and releases and unlinks the
// channel, in that order, each step seen as it ends.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Sonvix/WAVDevice/IAudioGroup.h"
#include "Sonvix/WRecordFile/IScreenRecorder.h"
#include "platform/winport/NamedSemaphore.h"
#include "platform/winport/SharedMemory.h"
#include "tests/winshare/ShareKit.h"
#include "windows/client/meetingcore/AVShareUtil.h"
#include "windows/client/meetingcore/MediaStreamManager.h"

namespace sharetest {
namespace {

template <class T>
T* Make(const CLSID& clsid, const IID& iid) {
  T* made = nullptr;
  if (FAILED(Factory()->CreateComponent(clsid, iid, nullptr, reinterpret_cast<void**>(&made)))) return nullptr;
  return made;
}

// Whether a block of that name can still be opened (a new one would be made: it was
// unlinked).
bool ChannelStillNamed(const std::wstring& name) {
  auto* probe = new winport::SharedMemory;
  const bool mapped = probe->Create(name.c_str(), 64) == 1;
  const bool existed = mapped && probe->AlreadyExisted();
  probe->Release();
  return existed;
}

// Whether an event of that name is still there (opening it makes no new one).
bool EventStillNamed(const std::wstring& name) {
  winport::NamedSemaphore probe;
  return probe.Open(name) && !probe.Created();
}

using Step = meetingcore::MediaStreamManager::TeardownStep;

// What one step saw: the components' references, and whether the event and the channel
// were still there.
struct Seen {
  Step step;
  bool componentsHeld;
  bool eventNamed;
  bool channelNamed;
};

TEST(MediaStreamManager, AHundredBuildsAndTeardownsReleaseEverythingInOrder) {
  const std::wstring channelName = L"corva-stream-test-" + std::to_wstring(::getpid());
  const std::wstring eventName = channelName + L"-event";
  for (int round = 0; round < 100; ++round) {
    auto* channel = new winport::SharedMemory;
    ASSERT_EQ(channel->Create(channelName.c_str(), 4096), 1) << channel->error();
    ASSERT_FALSE(channel->AlreadyExisted()) << "round " << round << ": the last teardown left the block";
    auto event = std::make_unique<winport::NamedSemaphore>();
    ASSERT_TRUE(event->Open(eventName)) << event->error();
    ASSERT_TRUE(event->Created()) << "round " << round << ": the last teardown left the event";
    auto* group = Make<IAudioGroup>(CLSID_AudioGroup, IID_IAudioGroup);
    auto* recorder = Make<IScreenRecorder>(CLSID_ScreenRecorder, IID_IScreenRecorder);
    ASSERT_NE(group, nullptr);
    ASSERT_NE(recorder, nullptr);
    auto* fakeGroup = static_cast<testsupport::FakeAudioGroup*>(group);
    auto* fakeRecorder = static_cast<testsupport::FakeScreenRecorder*>(recorder);
    fakeGroup->NonDelegatingAddRef();
    fakeRecorder->NonDelegatingAddRef();
    const uint32_t groupHeld = fakeGroup->RefCount();
    const uint32_t recorderHeld = fakeRecorder->RefCount();
    std::vector<Seen> seen;
    {
      meetingcore::MediaStreamManager manager;
      manager.HoldComponents(group, recorder);
      manager.HoldEvent(std::move(event));
      manager.HoldChannel(channel);
      EXPECT_TRUE(ChannelStillNamed(channelName));
      manager.SetTeardownObserver([&](Step step) {
        seen.push_back({step, fakeGroup->RefCount() == groupHeld || fakeRecorder->RefCount() == recorderHeld,
                        EventStillNamed(eventName), ChannelStillNamed(channelName)});
      });
    }
    // Components first, then the link's call, the event, the channel, and the rest.
    const std::vector<Seen> expected = {{Step::kComponentsReleased, false, true, true},
                                        {Step::kLinkCalled, false, true, true},
                                        {Step::kEventClosed, false, false, true},
                                        {Step::kChannelReleased, false, false, false},
                                        {Step::kOutputsFreed, false, false, false},
                                        {Step::kPathAndInputsCleared, false, false, false},
                                        {Step::kMembersDestroyed, false, false, false}};
    ASSERT_EQ(seen.size(), expected.size()) << "round " << round;
    for (size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].step, expected[i].step) << "round " << round << " step " << i;
      EXPECT_EQ(seen[i].componentsHeld, expected[i].componentsHeld) << "round " << round << " step " << i;
      EXPECT_EQ(seen[i].eventNamed, expected[i].eventNamed) << "round " << round << " step " << i;
      EXPECT_EQ(seen[i].channelNamed, expected[i].channelNamed) << "round " << round << " step " << i;
    }
    EXPECT_EQ(fakeGroup->RefCount(), groupHeld - 1);
    EXPECT_EQ(fakeRecorder->RefCount(), recorderHeld - 1);
    fakeGroup->NonDelegatingRelease();
    fakeRecorder->NonDelegatingRelease();
  }
  EXPECT_FALSE(ChannelStillNamed(channelName));
}

TEST(MediaStreamManager, ReleaseComponentsLeavesNothingForTheTeardown) {
  meetingcore::MediaStreamManager manager;
  manager.HoldComponents(Make<IAudioGroup>(CLSID_AudioGroup, IID_IAudioGroup),
                         Make<IScreenRecorder>(CLSID_ScreenRecorder, IID_IScreenRecorder));
  EXPECT_TRUE(manager.HoldsComponents());
  manager.ReleaseComponents();
  EXPECT_FALSE(manager.HoldsComponents());
  manager.ReleaseComponents();
}

TEST(MediaStreamManager, TheLinkCallAnswersOneWithoutALink) {
  EXPECT_EQ(meetingcore::AVShareUtil::CallStreamLink(nullptr, 0, 0, 0), 1);
}

}  // namespace
}  // namespace sharetest
