// IAVShareComponent keeps its 54 slots in order: the room's actions call by slot, so an
// operation in the wrong place shifts every later one.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "windows/client/meetingcore/IAVShareComponent.h"

namespace {

using meetingcore::IAVShareComponent;

// Under the Itanium C++ ABI a pointer to a virtual member holds 1 plus the slot's byte offset.
template <typename Fn>
ptrdiff_t SlotOf(Fn fn) {
  static_assert(sizeof(Fn) == 2 * sizeof(ptrdiff_t));
  ptrdiff_t words[2];
  std::memcpy(words, &fn, sizeof words);
  return (words[0] - 1) / ptrdiff_t(sizeof(void*));
}

// A class whose first virtual operation follows the interface's last slot.
struct After : IAVShareComponent {
  virtual void Next() {}
};

#define AV_SLOT(op) SlotOf(&IAVShareComponent::op)

TEST(AVShareSlots, TheDestructorIsFirstAndTheOperationsFollowInTheirOrder) {
  const ptrdiff_t slots[] = {
      AV_SLOT(LoginMultiAVMP),        AV_SLOT(LogoutMultiAVMP),       AV_SLOT(SetAllVideoBackground),
      AV_SLOT(GetAudioDevice),        AV_SLOT(RecvAudio),             AV_SLOT(PauseAudio),
      AV_SLOT(SetAudioDeviceParam),   AV_SLOT(SetEnableCapDevice),    AV_SLOT(SetCapVolume),
      AV_SLOT(SelectCapDevice),       AV_SLOT(SetEnablePlayDevice),   AV_SLOT(SetPlayVolume),
      AV_SLOT(SelectPlayDevice),      AV_SLOT(SetPlaySoftMute),       AV_SLOT(RestartAudioDevice),
      AV_SLOT(RestartAudioCapture),   AV_SLOT(GetAudioDeviceIndexByName), AV_SLOT(GetRemoteRenderManager),
      AV_SLOT(CreateLocalVideoView),  AV_SLOT(CreateRemoteVideoView), AV_SLOT(SetRenderNotify),
      AV_SLOT(DestroyVideoView),      AV_SLOT(SetVideoViewPos),       AV_SLOT(ShowVideoView),
      AV_SLOT(SetVideoDisplayMode),   AV_SLOT(UpdateDraw),            AV_SLOT(RecvVideo),
      AV_SLOT(PauseVideo),            AV_SLOT(SetEnableVideo),        AV_SLOT(SetDefaultVideoDevice),
      AV_SLOT(SetVideoDeviceParam),   AV_SLOT(ApplyVideoParam),       AV_SLOT(GetVideoDeviceInfo),
      AV_SLOT(GetVideoDeviceIndexList), AV_SLOT(StartMediaShare),     AV_SLOT(UpdateMediaShare),
      AV_SLOT(StartNextMediaShare),   AV_SLOT(StopMediaShare),        AV_SLOT(ApplyMediaShareParam),
      AV_SLOT(SetInputMedia),         AV_SLOT(StartRecord),           AV_SLOT(StopRecord),
      AV_SLOT(PauseRestoreRecord),    AV_SLOT(GetRecordState),        AV_SLOT(GetRecordFileName),
      AV_SLOT(GetRecordTime),         AV_SLOT(SetSystemAudioMode),    AV_SLOT(StartPushLive),
      AV_SLOT(StopPushLive),          AV_SLOT(UpdateLiveLayout),      AV_SLOT(GetMediaStreamLastTime),
      AV_SLOT(WriteVideoFrame),       AV_SLOT(WritePicture),
  };
  ASSERT_EQ(std::size(slots), 53u);
  // Slots 0 and 1 are the two destructor entries.
  for (size_t i = 0; i < std::size(slots); ++i) EXPECT_EQ(slots[i], ptrdiff_t(i + 2)) << "operation " << i + 1;
  EXPECT_EQ(SlotOf(&After::Next), 55);
}

}  // namespace
