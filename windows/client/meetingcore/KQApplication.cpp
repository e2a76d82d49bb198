#include "windows/client/meetingcore/KQApplication.h"

#include <filesystem>
#include <system_error>

#include "clientcommon/meetingcore/PointerReleaseUtil.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/base/WinText.h"
#include "windows/client/meetingcore/MeetingApplication.h"
#include "windows/client/meetingcore/MeetingConfig.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"

namespace meetingcore {
namespace {

std::string PathUtf8(const std::wstring& text) {
  std::string out(text.size() * 4 + 1, '\0');
  out.resize(WBASELIB::win::WideToUtf8(text.c_str(), out.data(), uint32_t(out.size())));
  return out.c_str();
}

}  // namespace

// Meetings left when UnInit was not called go with the object rather than leak.
KQApplication::~KQApplication() {
  for (MeetingApplication* meeting : m_meetings) delete meeting;
  m_meetings.clear();
  m_component.Release();
}

bool KQApplication::PreInit(const std::wstring& productConfig, const std::wstring& searchPath,
                            const std::wstring& dataFolder, const std::wstring& tempFolder,
                            const std::wstring& resourceFolder, const std::wstring& docFolder,
                            const std::function<void()>& onLoaded) {
  m_config.SetDataFolder(dataFolder.c_str());
  m_config.SetTempFolder(tempFolder.c_str());
  m_config.SetResourceFolder(resourceFolder.c_str());
  m_config.SetDocFolder(docFolder.c_str());
  if (!m_config.LoadProductConfig(productConfig.c_str())) return false;
  if (onLoaded) onLoaded();
  const std::wstring data = m_config.GetDataFolder();
  std::error_code error;
  const std::filesystem::path folder(PathUtf8(data));
  if (!std::filesystem::exists(folder, error) && !std::filesystem::create_directories(folder, error)) return false;
  return m_component.StartFramework(searchPath.c_str(), data.c_str()) != 0;
}

bool KQApplication::Init() {
  if (!m_component.Init()) return false;
  const ProductInfo* product = m_config.GetProductInfoRef();
  KQ_LOG("KQApplication::Init ClientVision: %s,ClientProductID: %s,lsDefServer:%d. \n",
         product ? PathUtf8(product->strVersion).c_str() : "", product ? PathUtf8(product->strProductID).c_str() : "",
         product ? int(product->lsDefServer.size()) : 0);
  return true;
}

bool KQApplication::CreateMeeting(int meetingId, IMeetingApplication* parent, IMeetingApplication** out) {
  KQ_LOG("%s()\n", "meetingcore::KQApplication::CreateMeeting");
  if (!out) return false;
  auto* meeting = new MeetingApplication;
  if (!meeting->Create(meetingId, dynamic_cast<MeetingApplication*>(parent))) {
    delete meeting;
    return false;
  }
  *out = meeting;
  m_meetings.push_back(meeting);
  return true;
}

bool KQApplication::GetMeeting(int roomId, IMeetingApplication** out) {
  KQ_LOG("%s()\n", "meetingcore::KQApplication::GetMeeting");
  if (!out) return false;
  for (MeetingApplication* meeting : m_meetings) {
    MeetingDataContainer* data = meeting->GetDataContainer();
    MeetingConfig* config = data ? data->GetMeetingConfig() : nullptr;
    const RoomInfo* room = config ? config->ReadRoomInfo() : nullptr;
    if (room && room->dwRoomID == uint32_t(roomId)) {
      *out = meeting;
      return true;
    }
  }
  return false;
}

void KQApplication::DestoryMeeting(IMeetingApplication* meeting) {
  KQ_LOG("%s()\n", "meetingcore::KQApplication::DestoryMeeting");
  for (auto at = m_meetings.begin(); at != m_meetings.end(); ++at) {
    if (*at == meeting) {
      m_meetings.erase(at);
      break;
    }
  }
  if (auto* application = dynamic_cast<MeetingApplication*>(meeting)) {
    application->Destroy();
    delete application;
  }
  KQ_LOG("KQApplication::DestoryMeeting over.\n");
}

void KQApplication::DestoryMeetingApplication(IMeetingApplication* meeting) {
  KQ_LOG("%s()\n", "meetingcore::KQApplication::DestoryMeetingApplication");
  if (!meeting) return;
  DestoryMeeting(meeting);
  KQ_LOG("KQApplication::DestoryMeetingApplication over.\n");
}

void KQApplication::UnInit() {
  KQ_LOG("%s()\n", "meetingcore::KQApplication::UnInit");
  // Group meetings first: a main meeting outlives the group meetings entered from it.
  for (auto at = m_meetings.rbegin(); at != m_meetings.rend(); ++at) (*at)->Destroy();
  for (MeetingApplication* meeting : m_meetings) delete meeting;
  m_meetings.clear();
  // The deferred releases queued so far are carried out and the release thread stops.
  // The object itself stays: a release that outlasts the stop wait still uses it.
  PointerReleaseUtil::GetInstance()->OnDestroy();
  KQ_LOG("KQApplication::UnInit over.\n");
}

void KQApplication::ForEachMeeting(const std::function<void(MeetingApplication*)>& call) {
  if (!call) return;
  const std::function<void(MeetingApplication*)> copy = call;
  for (MeetingApplication* meeting : m_meetings) copy(meeting);
}

void KQApplication::OnObjectDestroy() {
  KQ_LOG("%s()\n", "meetingcore::KQApplication::OnObjectDestroy");
  m_component.Release();
}

}  // namespace meetingcore
