#pragma once
// Every server a meeting needs, on loopback ports of their own choosing, for a meeting on
// one machine: the project's test servers brought together. The login fleet (the front
// server stand-in with its sign-in, room list and OAuth token endpoints; the configuration
// centre with the address list and features; the analytics collector), confserver in room
// mode as the entrance, front and room server (each client its own user id), and the media
// platform (the access point, which is the room's AV server, and the media stream server),
// and the room's board servers the room login names (the whiteboard-document server, the
// file list and its transfer server, uploads kept in a folder of its own). None of them is
// more than a local stand-in.
//
// Threads: made and ended on one thread; the servers answer on their own.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gantrel/framework/componentfactory.h"
#include "tests/support/FakeFileListServer.h"
#include "tests/support/FakeTransferServer.h"
#include "tests/support/FakeWBDocServer.h"
#include "tests/support/LoginFleet.h"
#include "tests/support/MediaRoomPlatform.h"
#include "tests/support/TempDir.h"

namespace localmeeting {

class LocalMeeting {
 public:
  // On the framework `factory` (a server-mode one), starting confserver from its path.
  // The room's cameras send at `video` ("WIDTHxHEIGHT"; empty: the room's 1280x720).
  // `askOnce`: the access point tells each client to publish only in its login's answer,
  // as a real one does (else again when someone subscribes to a stream it does not send).
  // The stream server takes the clients' UDP media sessions (and TCP ones on the same
  // port). `streamVia`: the first member to enter is handed 127.0.0.1:streamVia over UDP
  // for its streams instead (a relay in front of the stream server); 0: none.
  // `interpretation`: the room offers simultaneous interpretation by two interpreters who
  // are not members (zh to en, zh to fr), so each member chooses what to hear on entering.
  LocalMeeting(IComponentFactory* factory, const std::string& confserverPath, const std::string& video = "",
               bool askOnce = false, uint16_t streamVia = 0, bool interpretation = false);
  ~LocalMeeting();
  LocalMeeting(const LocalMeeting&) = delete;
  LocalMeeting& operator=(const LocalMeeting&) = delete;

  // "" when all run, else what did not start.
  const std::string& Failure() const { return m_failure; }
  // The one line of addresses (and the stand-in's users).
  std::string AddressLine() const;
  // The client configuration naming these servers (CorvalinkMac --config).
  std::map<std::string, std::string> ClientConfigValues() const;
  uint32_t Room() const { return m_fleet->Room(); }
  // Called (on a server's thread) with the room user id of each client whose media login
  // reached the access point: the client entered the room.
  void OnMemberEntered(std::function<void(const std::string& userId)> entered);
  // The (user id, language code) of each receive-language command the room server got
  // (what each member chose to hear), in the order received.
  std::vector<std::pair<std::string, std::string>> ReceiveLanguages() const;

 private:
  std::string RoomScript(std::string script) const;
  bool StartBoardServers(IComponentFactory* factory);

  std::unique_ptr<testsupport::LoginFleet> m_fleet;
  std::unique_ptr<testsupport::MediaRoomPlatform> m_media;
  testsupport::TempDir m_uploads;
  std::unique_ptr<testsupport::FakeWBDocServer> m_docs;
  std::unique_ptr<testsupport::FakeTransferServer> m_transfer;
  std::unique_ptr<testsupport::FakeFileListServer> m_files;
  std::string m_failure;
  std::string m_video;
  uint16_t m_streamVia = 0;
  bool m_interpretation = false;
};

}  // namespace localmeeting
