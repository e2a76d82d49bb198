#pragma once
// What the Multi-AV component finds in a room whose media go to the stand-in stream
// server over TCP: the access connection (a media server, logged in), a component factory
// handing out the real component with the framework's session manager, and the video and
// VNC render managers. The component itself is made with MultiAVMPScope.
#include "Sonvix/wmultiavmp/avmp_module.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "tests/support/AvmpPeers.h"
#include "tests/support/FakeMediaEngines.h"
#include "tests/support/FakeStreamServer.h"
#include "tests/support/TestFramework.h"

namespace testsupport {

struct MultiAVStreamRoom {
  MultiAVStreamRoom() {
    connection.serverType = 2;
    connection.status = 3;
    factory.module = &wmultiavmp::MultiAVCreateInstance;
    factory.sessionManager = ClientManager();
  }
  // The stream server's TCP listener; false when it does not listen.
  bool Listen() { return server.Listen("tcp") != 0; }

  FakeStreamServer server{Framework(), 1, SESSION_SECURITY_NONE};
  StandInConnection connection;
  StandInFactory factory{Framework(), nullptr};
  FakeRenderManager video{FakeRenderManager::kVideo};
  FakeRenderManager vnc{FakeRenderManager::kVnc};
};

}  // namespace testsupport
