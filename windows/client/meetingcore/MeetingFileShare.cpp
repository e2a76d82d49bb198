// The room's file space and file offers, and the whiteboard picture for the stream.
#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/AVShareComponent.h"
#include "windows/client/meetingcore/ChatCallProtocol.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingRoomActions.h"
#include "windows/client/meetingcore/MeetingUserManager.h"
#include "windows/client/meetingcore/UserMsgProtocol.h"

namespace meetingcore {

namespace {
namespace Proto = MeetingServerProtocol;
constexpr uint8_t kWhiteBoardMediaType = 6;
// A failing HRESULT (its top bit is set), answered when there is no container or no file component
// to ask.
constexpr HRESULT kNoComponent = HRESULT(0x80004005u);

FileShareComponent* FileShare(MeetingDataContainer* data) { return data ? data->GetFileShareComponent() : nullptr; }
}  // namespace

// LoginFileServer registers this object with the component by raw pointer; it has to be withdrawn
// here, or a later callback could reach a destroyed object.
MeetingRoom::MeetingFile::~MeetingFile() {
  // The container may have let the component go first: then there is nothing to leave.
  if (FileShareComponent* files = FileShare(GetObj())) files->RemoveFileShareComponentNotify(this);
}

bool MeetingRoom::MeetingFile::LoginFileServer(const std::wstring& dataFolder) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingFile::LoginFileServer");
  FileShareComponent* files = FileShare(GetObj());
  if (!files) return false;
  // Registers before logging in, so that a result reported while the login call is still running
  // already finds its listener.
  files->AddFileShareComponentNotify(this);
  return files->LoginFileServer(dataFolder);
}

// Offers the file to the users by a command on the meeting session; the file component is not
// involved, so this works without one. The result tells only whether the command was sent, not
// whether anyone accepted.
bool MeetingRoom::MeetingFile::SendFile(const std::list<uint32_t>& users, const GUID& file, const std::wstring& name,
                                        uint32_t size, const ServerParam& server) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingFile::SendFile");
  return GetObj() && GetObj()->SendProtocolMsg(&Proto::WriteSendFile, users, file, name, size, server);
}

bool MeetingRoom::MeetingFile::TransDataFileStatus(uint32_t srcUserId, uint32_t dstUserId, const GUID& file,
                                                   uint8_t state) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingFile::TransDataFileStatus");
  return GetObj() && GetObj()->SendProtocolMsg(&Proto::WriteRecvFileState, srcUserId, dstUserId, file, state);
}

// The arguments go to the component unchecked and its own HRESULT comes back, as in the delete and
// folder operations below.
HRESULT MeetingRoom::MeetingFile::ReName(const GUID* file, const wchar_t* name) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingFile::ReName");
  FileShareComponent* files = FileShare(GetObj());
  return files ? files->ReName(file, name) : kNoComponent;
}

HRESULT MeetingRoom::MeetingFile::DelFile(const GUID* file) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingFile::DelFile");
  FileShareComponent* files = FileShare(GetObj());
  return files ? files->DelFile(file) : kNoComponent;
}

HRESULT MeetingRoom::MeetingFile::DelDir(const GUID* dir) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingFile::DelDir");
  FileShareComponent* files = FileShare(GetObj());
  return files ? files->DelDir(dir) : kNoComponent;
}

// The caller supplies the new folder's GUID as well as the parent's; none is generated here.
HRESULT MeetingRoom::MeetingFile::AddDir(const GUID* dir, const GUID* parent, const wchar_t* name) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingFile::AddDir");
  FileShareComponent* files = FileShare(GetObj());
  return files ? files->AddDir(dir, parent, name) : kNoComponent;
}

// This and the callbacks below relay the file component's events to the room's listeners without
// storing anything. Pointers are passed through uncopied, so a listener receives the very record
// or text the component supplied.
void MeetingRoom::MeetingFile::OnLoginResult(uint32_t result) {
  m_notify.Notify([&](IMeetingFileNotify* n) { n->OnLoginResult(result); });
}
void MeetingRoom::MeetingFile::OnAddFile(const WFILELISTITEM* file) {
  m_notify.Notify([&](IMeetingFileNotify* n) { n->OnAddFile(file); });
}
void MeetingRoom::MeetingFile::OnDelFile(const GUID& guid) {
  m_notify.Notify([&](IMeetingFileNotify* n) { n->OnDelFile(guid); });
}
void MeetingRoom::MeetingFile::OnAddDir(const WFILELISTITEM* dir) {
  m_notify.Notify([&](IMeetingFileNotify* n) { n->OnAddDir(dir); });
}
void MeetingRoom::MeetingFile::OnDelDir(const GUID& guid) {
  m_notify.Notify([&](IMeetingFileNotify* n) { n->OnDelDir(guid); });
}
void MeetingRoom::MeetingFile::OnRenameRep(const GUID& guid, const wchar_t* name, int32_t result) {
  m_notify.Notify([&](IMeetingFileNotify* n) { n->OnRenameRep(guid, name, result); });
}
void MeetingRoom::MeetingFile::OnMoveFileRep(const GUID& guid, const GUID& parentGuid, int32_t result) {
  m_notify.Notify([&](IMeetingFileNotify* n) { n->OnMoveFileRep(guid, parentGuid, result); });
}

// Handles two commands and ignores the rest. For a file offer (6616) the sender is read from the
// message body; for a receive state (6706) the body holds only the file and state, so the sender
// comes from srcUserId and the receiver is the local user.
void MeetingRoom::MeetingFile::OnRoomMessage(uint32_t command, uint32_t srcUserId,
                                             const std::shared_ptr<SessionMsg>& message) {
  if (command == 6616) {
    // The types must match the message's contents in number and order, since they decide how it is
    // unpacked.
    DispatchSessionMsg<uint32_t, GUID, std::wstring, uint32_t, ServerParam>(
        message, [&](uint32_t& src, GUID& file, std::wstring& name, uint32_t& size, ServerParam& server) {
          m_notify.Notify([&](IMeetingFileNotify* n) { n->OnSendFile(src, file, name, size, server); });
        });
  } else if (command == 6706) {
    MeetingDataContainer* data = GetObj();
    // Falls back to 0 without a participant table, and listeners are still told of the state.
    const uint32_t local = data && data->GetUserManager() ? data->GetUserManager()->GetLocalUserID() : 0;
    // The lambda captures locals by reference, so it depends on being run before the dispatch
    // returns.
    DispatchSessionMsg<GUID, uint8_t>(message, [&](GUID& file, uint8_t& state) {
      m_notify.Notify([&](IMeetingFileNotify* n) { n->OnRecvFileState(srcUserId, local, file, state); });
    });
  }
}

void MeetingRoom::MeetingWhiteBoardShare::OnWBDataSink(int32_t value) {
  m_notify.Notify([&](IMeetingWhiteBoardNotify* n) { n->OnWhiteBoardStreamRequest(value); });
}

void MeetingRoom::MeetingWhiteBoardShare::WriteWhiteBoardFrame(uint32_t width, uint32_t height, uint32_t size,
                                                               const uint8_t* data) {
  // An empty picture is ignored, and so is one that arrives while there is no audio-video
  // component; the caller gets no sign of either.
  if (size == 0 || !data) return;
  if (AVShareComponent* av = GetObj() ? GetObj()->GetAVShareComponent() : nullptr)
    av->WritePicture(width, height, size, data);
}

// Switches the whiteboard input of the audio-video component on or off. WriteWhiteBoardFrame does
// not look at this state, so the two calls are not tied together here.
void MeetingRoom::MeetingWhiteBoardShare::SetWhiteBoardStream(bool open) {
  if (AVShareComponent* av = GetObj() ? GetObj()->GetAVShareComponent() : nullptr)
    av->SetInputMedia(0, kWhiteBoardMediaType, 0, open);
}

}  // namespace meetingcore
