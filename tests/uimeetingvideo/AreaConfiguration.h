#pragma once
// The room's configuration and the client's configuration of the video area's tests.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/meetingcore/ConfConfig.h"
#include "tests/support/TempDir.h"
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/objects/ConfigObjects.h"

namespace video_area_test {

// The room's configuration (broadcast count, several cameras per user) and the client's
// receive limits, in place of the process's own while it lives.
class AreaConfiguration final {
 public:
  AreaConfiguration() : m_container(ConfDataContainerAdaptor::getInstance()->container()) {
    m_container->GetRoomConfig(&m_savedRoom);
    m_savedConfig = ConfDataContainerAdaptor::getInstance()->config;
    std::ofstream(m_dir / "config.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n</root>\n";
    m_config.SetConfigPath((m_dir / "config.xml").c_str(), m_dir.path().c_str());
    m_config.LoadConfigXml();
    m_adaptor = std::make_shared<ConfConfigAdaptor>(&m_config);
    ConfDataContainerAdaptor::getInstance()->config = m_adaptor;
  }
  ~AreaConfiguration() {
    m_container->SetRoomConfig(m_savedRoom);
    ConfDataContainerAdaptor::getInstance()->config = m_savedConfig;
  }
  AreaConfiguration(const AreaConfiguration&) = delete;
  AreaConfiguration& operator=(const AreaConfiguration&) = delete;

  void Room(uint32_t broadcastCount, bool multiVideo = false) {
    RoomConfig room = m_savedRoom;
    room.dwVideoBrdCount = broadcastCount;
    room.bEnableMultiVideo = multiVideo;
    m_container->SetRoomConfig(room);
  }
  // A configuration that cannot be read: no limits are known.
  void Unreadable() { ConfDataContainerAdaptor::getInstance()->config = nullptr; }
  void ReceiveLimits(uint32_t chair, uint32_t attendee) {
    ClientConfigObj config;
    m_adaptor->ReadClientConfig(&config);
    config.config->dwVideoRcvCountChair = chair;
    config.config->dwVideoRcvCountAttender = attendee;
    ASSERT_TRUE(m_adaptor->WriteClientConfig(&config));
  }

 private:
  CConfDataContainer* m_container;
  RoomConfig m_savedRoom;
  std::shared_ptr<ConfConfigAdaptor> m_savedConfig;
  testsupport::TempDir m_dir;
  CConfConfig m_config;
  std::shared_ptr<ConfConfigAdaptor> m_adaptor;
};

}  // namespace video_area_test
