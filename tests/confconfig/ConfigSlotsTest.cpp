// IConfConfig keeps its 68 slots in order: the user-interface bridge and the device
// store call by slot, so an operation in the wrong place shifts every later one.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "clientcommon/meetingcore/IConfConfig.h"

namespace {

// Under the Itanium C++ ABI a pointer to a virtual member holds 1 plus the slot's byte offset.
template <typename Fn>
ptrdiff_t SlotOf(Fn fn) {
  static_assert(sizeof(Fn) == 2 * sizeof(ptrdiff_t));
  ptrdiff_t words[2];
  std::memcpy(words, &fn, sizeof words);
  return (words[0] - 1) / ptrdiff_t(sizeof(void*));
}

// A class whose first virtual operation follows IConfConfig's last slot.
struct After : IConfConfig {
  virtual void Next() {}
};

}  // namespace

TEST(ConfigSlots, OperationsFollowTheInterfaceOrderAndTheDestructorsAreLast) {
  const ptrdiff_t slots[] = {
      SlotOf(&IConfConfig::SetConfigPath),          SlotOf(&IConfConfig::SetDeviceID),
      SlotOf(&IConfConfig::GetUserDataPath),        SlotOf(&IConfConfig::GetConfigDataFilePath),
      SlotOf(&IConfConfig::Reserved),               SlotOf(&IConfConfig::LoadConfigXml),
      SlotOf(&IConfConfig::SaveUserConfig),         SlotOf(&IConfConfig::LoadUserConfig),
      SlotOf(&IConfConfig::ReloadConfig),           SlotOf(&IConfConfig::IsHardwareClient),
      SlotOf(&IConfConfig::GetDefaultVideoParam),   SlotOf(&IConfConfig::GetDefaultAudioParam),
      SlotOf(&IConfConfig::GetClientConfig),        SlotOf(&IConfConfig::ReadAppCustomParam),
      SlotOf(&IConfConfig::SetClientConfig),        SlotOf(&IConfConfig::AdjustByRoomConfig),
      SlotOf(&IConfConfig::ReloadClientConfig),     SlotOf(&IConfConfig::SearchP2PSoftware),
      SlotOf(&IConfConfig::ReadPreferServer),       SlotOf(&IConfConfig::WritePreferServer),
      SlotOf(&IConfConfig::GetLoginInfo),           SlotOf(&IConfConfig::SetLoginInfo),
      SlotOf(&IConfConfig::ReadSysParam),           SlotOf(&IConfConfig::WriteSysParam),
      SlotOf(&IConfConfig::GetNetworkParam),        SlotOf(&IConfConfig::SetNetworkParam),
      SlotOf(&IConfConfig::GetDefaultNetParam),     SlotOf(&IConfConfig::ReadAVParam),
      SlotOf(&IConfConfig::WriteAVParam),           SlotOf(&IConfConfig::ReadVideoParam),
      SlotOf(&IConfConfig::WriteVideoParam),        SlotOf(&IConfConfig::GetAudioParam),
      SlotOf(&IConfConfig::SetAudioParam),          SlotOf(&IConfConfig::ReadCameraParam),
      SlotOf(&IConfConfig::WriteCameraParam),       SlotOf(&IConfConfig::ReadFileParam),
      SlotOf(&IConfConfig::WriteFileParam),         SlotOf(&IConfConfig::ReadRecordParam),
      SlotOf(&IConfConfig::WriteRecordParam),       SlotOf(&IConfConfig::WriteCaptionParam),
      SlotOf(&IConfConfig::ReadCaptionParam),       SlotOf(&IConfConfig::WriteLocalRecordParam),
      SlotOf(&IConfConfig::ReadLocalRecordParam),   SlotOf(&IConfConfig::WriteMediaShareParam),
      SlotOf(&IConfConfig::ReadMediaShareParam),    SlotOf(&IConfConfig::GetDefaultMsgNotifyParam),
      SlotOf(&IConfConfig::WriteMsgNotifyParam),    SlotOf(&IConfConfig::ReadMsgNotifyParam),
      SlotOf(&IConfConfig::GetDefaultOSDParam),     SlotOf(&IConfConfig::WriteOSDParam),
      SlotOf(&IConfConfig::ReadOSDParam),           SlotOf(&IConfConfig::WriteDocShareParam),
      SlotOf(&IConfConfig::ReadDocShareParam),      SlotOf(&IConfConfig::WriteWaterMarkParam),
      SlotOf(&IConfConfig::ReadWaterMarkParam),     SlotOf(&IConfConfig::GetDefaultHotKeyDefParam),
      SlotOf(&IConfConfig::WriteHotKeyDefParam),    SlotOf(&IConfConfig::ReadHotKeyDefParam),
      SlotOf(&IConfConfig::ReadOEMInfoParam),       SlotOf(&IConfConfig::WriteOEMInfoParam),
      SlotOf(&IConfConfig::IsEqualOEMInfo),         SlotOf(&IConfConfig::ReadUpdateCfg),
      SlotOf(&IConfConfig::WriteUserLastConfigInfo), SlotOf(&IConfConfig::ReadUserLastConfigInfo),
      SlotOf(&IConfConfig::WriteAppShareParam),     SlotOf(&IConfConfig::ReadAppShareParam),
  };
  ASSERT_EQ(std::size(slots), 66u);
  for (size_t i = 0; i < std::size(slots); ++i) EXPECT_EQ(slots[i], ptrdiff_t(i)) << "operation " << i + 1;
  // Slots 67 and 68 are the two destructor entries.
  EXPECT_EQ(SlotOf(&After::Next), 68);
}
