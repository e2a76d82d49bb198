// configData.xml: the sections of the per-user records, their key order and the rules
// each section adds to plain keys. One key list per section serves both directions
// (ConfKeyWriter and ConfKeyReader), so the written and the read keys cannot drift apart.
#include <algorithm>
#include <cstring>
#include <functional>

#include "base/folders.h"
#include "clientcommon/meetingcore/ConfConfig.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "platform/paths.h"

namespace {

// Number of numbered slots each login history has in the file, counted from 0, so the last one is
// slot 9. WriteHistory fills every slot and ReadHistory looks at every slot; entries beyond the
// tenth are not stored.
constexpr int kHistoryKeys = 10;

// The file name after the last "/" or "\" (other clients write backslash paths).
std::string SoundFileName(const std::string& path) {
  // Both separators are searched in one pass, so the later one wins in a mixed path:
  // "C:\snd/a.wav" gives "a.wav". A name without a separator comes back unchanged, and a path that
  // ends in a separator gives an empty name.
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The index is plain decimal without padding, so "PlayItem" and 3 give "PlayItem3". It builds key
// names as well as section names such as "Video0" and "Cam0"; these strings are the file format,
// and changing them would orphan the values already stored.
std::string IndexedKey(const char* prefix, size_t index) { return prefix + std::to_string(index); }

// Writes the keys of the open section in the order they are visited.
class ConfKeyWriter {
 public:
  // Lets a shared key list pick its branch at compile time with if constexpr, where writing and
  // reading need different steps, as in LoginTailKeys and MsgNotifyKeys.
  static constexpr bool kWrites = true;
  // Keeps a reference and owns nothing. It is built on the stack inside a SaveSection callback,
  // when the section is already open, and must not outlive it.
  explicit ConfKeyWriter(CXmlPersist& xml) : m_xml(xml) {}

  // Takes a non-const reference although it only reads the value, so that its signature matches
  // ConfKeyReader::Num and one key list compiles with either class.
  template <typename T>
  void Num(const char* key, T& value) {
    // Each number goes through int. An unsigned 32-bit 4294967295 is therefore written as -1, and
    // ConfKeyReader::Num casts -1 back to 4294967295, so such values survive the round trip.
    m_xml.WriteInt(key, static_cast<int>(value));
  }
  void Text(const char* key, std::string& value) { m_xml.WriteString(key, value.c_str()); }
  // N is deduced from the array, so the caller cannot pass a wrong size. strnlen stops at N, which
  // keeps an array that is full and has no terminator from being read past its end.
  template <size_t N>
  void Fixed(const char* key, char (&value)[N]) {
    m_xml.WriteString(key, std::string(value, strnlen(value, N)).c_str());
  }
  // Written for older clients to read; this one keeps its own value.
  template <typename T>
  void WriteOnlyNum(const char* key, T& value) {
    Num(key, value);
  }
  // Does nothing on a save: such a key is an input from the file, and writing it here would put
  // this client's current value in its place.
  template <typename T>
  void ReadOnlyNum(const char*, T&) {}
  void ReadOnlyText(const char*, std::string&) {}

 private:
  CXmlPersist& m_xml;
};

// Reads the keys of the open section; a missing key leaves its field alone.
class ConfKeyReader {
 public:
  static constexpr bool kWrites = false;
  // Works on the section that LoadSection has just found. The lookups go to that section, so the
  // same key name in another section is not touched.
  explicit ConfKeyReader(CXmlPersist& xml) : m_xml(xml) {}

  template <typename T>
  void Num(const char* key, T& value) {
    int read = 0;
    // The field is assigned only when the key was read, so a file that lacks the key keeps the
    // default. The cast narrows without a range check: 70000 read into an unsigned 16-bit field
    // becomes 70000 - 65536 = 4464.
    if (m_xml.ReadInt(key, &read)) value = static_cast<T>(read);  // the low bits of the field's width
  }
  void Text(const char* key, std::string& value) { m_xml.ReadString(key, &value); }
  // A value that does not fit is refused whole: a cut proxy name or password would
  // fail later with no hint why. The value itself is never logged.
  template <size_t N>
  void Fixed(const char* key, char (&value)[N]) {
    std::string read;
    if (!m_xml.ReadString(key, &read)) return;
    // One byte is kept for the terminator, hence >= and not >. With N = 4, "abc" is loaded and
    // "abcd" is refused, and the field then keeps what it held before.
    if (read.size() >= N) {
      meetingcore::CoreLog("CConfConfig: %s in %s is longer than %zu bytes; not loaded.\n", key,
                           m_xml.Path().c_str(), N - 1);
      return;
    }
    // Clearing the whole array first supplies the terminator, which memcpy does not copy, and
    // removes the tail of a longer earlier value.
    std::memset(value, 0, N);
    std::memcpy(value, read.data(), read.size());
  }
  // The key is not even looked up, so whatever an older client left in the file cannot change the
  // field.
  template <typename T>
  void WriteOnlyNum(const char*, T&) {}
  template <typename T>
  void ReadOnlyNum(const char* key, T& value) {
    Num(key, value);
  }
  void ReadOnlyText(const char* key, std::string& value) { Text(key, value); }

  CXmlPersist& Xml() { return m_xml; }

 private:
  CXmlPersist& m_xml;
};

// Io is ConfKeyWriter or ConfKeyReader. A new setting needs one line here and then takes part in
// saving and loading; older files without its key still load, with the field left as it was. The
// order of the lines is the order in which the keys are written.
template <class Io>
void SystemKeys(Io& io, SysParam& p) {
  io.Num("Language", p.wLanguage);
  io.Num("NotifyP2PSW", p.bNotifyP2PSoftware);
  io.Text("UpgradeSilentVersion", p.strUpgradeSilentVersion);
  io.Num("AutoRun", p.bAutoRun);
  io.Num("ShowDept", p.bShowDept);
}

template <class Io>
void AudioKeys(Io& io, AudioParam& p) {
  io.Num("AudioCapture", p.nCapDevIndex);
  io.Num("AudioPlayer", p.nPlayDevIndex);
  io.Num("AudioInput", p.nCapInput);
  io.Num("CaptureVolume", p.nCapVolume);
  io.Num("PlayerVolume", p.nPlayVolume);
  io.Num("CapVolumeAutoAdjust", p.bCapVolumeAutoAdjust);
  io.Num("AudioEncoder", p.nEncoderID);
  io.Num("AEC", p.nAEC);
  io.Num("ANS", p.nANS);
  // The loaded value is not final: ApplyAgcVersionRule runs right after this section and may set
  // it back to 1.
  io.Num("AGC", p.nAGC);
  io.Num("FEC", p.nFEC);
  io.Num("VAD", p.nVAD);
  // This key and the next are written but not read back, so editing them in the file has no effect
  // on this client.
  io.WriteOnlyNum("AutoAdjust", p.bAutoAdjust);
  io.WriteOnlyNum("AudioEngine", p.bAudioEngine);
  io.Text("LastCapDevName", p.strLastCapDevName);
  io.Text("LastPlayDevName", p.strLastPlayDevName);
}

template <class Io>
void VideoKeys(Io& io, VideoParam& p) {
  // The stored index is replaced as soon as the record is used: ReadVideoParam and WriteVideoParam
  // both set it to the channel number.
  io.Num("VideoCapture", p.nCapDevIndex);
  io.Num("VideoEncoder", p.nEncoderID);
  io.Num("EncoderMode", p.nEncoderMode);
  io.Num("FrameRate", p.nFrameRate);
  io.Num("VBRQuality", p.nVBRQuality);
  io.Num("Bitrate", p.nBitrate);
  io.Num("KeyFrameInterval", p.nKeyFrameInterval);
  io.Num("VideoWidth", p.nWidth);
  io.Num("VideoHeight", p.nHeigth);
  io.Num("VideoInput", p.nVideoInput);
  io.Num("VideoStandand", p.nVideoStandand);
  io.WriteOnlyNum("AutoAdjust", p.bAutoAdjust);
  io.Num("Denoise", p.bDenoise);
  io.Num("VSlip", p.bVSlip);
  io.Num("ShowSysTime", p.bShowSysTime);
  io.Num("ShowUserName", p.bShowUserName);
  io.Num("HFlip", p.bHFlip);
}

template <class Io>
void CameraKeys(Io& io, CameraParam& p) {
  io.Num("DevIndex", p.nDevIndex);
  io.Num("CameraType", p.nCameraType);
  io.Num("ControlPort", p.nControlPort);
  io.Num("BaudRate", p.nBaudRate);
  io.Num("AddrCode", p.nAddrCode);
}

template <class Io>
void RecordKeys(Io& io, RecordParam& p) {
  io.Num("RecordType", p.nRecordType);
  io.Num("RecordQuality", p.nRecordQuality);
  io.Num("RecordProfile", p.nRecordProfile);
  io.Num("RecordRect", p.nRecordRect);
  io.Num("RecordLeft", p.nRecordLeft);
  io.Num("RecordTop", p.nRecordTop);
  io.Num("RecordWidth", p.nRecordWidth);
  io.Num("RecordHeight", p.nRecordHeight);
  io.Num("ClipUponWnd", p.bClipUponWnd);
  io.Num("RecordAudio", p.bRecordAudio);
  io.Num("RecordVideo", p.bRecordVideo);
  io.Num("RecordChat", p.bRecordChat);
  io.Num("RecordWB", p.bRecordWB);
  io.Num("RecordWE", p.bRecordWE);
  io.Num("RecordVNC", p.bRecordVNC);
  io.Num("MaxFileSize", p.dwMaxFileSize);
  io.Text("RecordPath", p.strRecordPath);
}

template <class Io>
void SubTitlesKeys(Io& io, CaptionParam& p) {
  io.Text("Content", p.strContent);
  io.Num("Color", p.dwColor);
  io.Num("Size", p.nSize);
  io.Num("ShowType", p.nShowType);
}

// The proxy user name and password sit in fixed char arrays and so go through Fixed, where a too
// long value is refused. The other keys are loaded regardless, so a refused password does not stop
// the proxy address from loading.
template <class Io>
void NetworkKeys(Io& io, NetworkParam& p) {
  io.Num("SetServerPort", p.bSetServerPort);
  io.Num("ServerPort", p.dwServerPort);
  io.Num("UseProxy", p.bUserProxy);
  io.Num("ProxyType", p.nProxyType);
  io.Num("ProxyPort", p.wProxyPort);
  io.Text("ProxyAddr", p.strProxyAddr);
  io.Fixed("ProxyUserName", p.strUserName);
  io.Fixed("ProxyUserPassword", p.strPassword);
  io.Num("QOS", p.bEnableQos);
  io.Num("PreferLoginIP", p.bPreferLoginIP);
  io.Num("ReusePort", p.bReuseUdpPort);
  io.Num("MTU", p.dwMTU);
}

template <class Io>
void AVSettingKeys(Io& io, AVParam& p) {
  io.Text("PhotoSavePath", p.strPhotoPath);
  // A path in the file is taken over on load, but a save does not write this key from memory.
  io.ReadOnlyText("TestSoundAudioPath", p.strTestSoundAudioPath);
  io.Num("VideoPollTime", p.wVideoPollTime);
  io.Num("VideoDispMode", p.nVideoDispMode);
  io.Num("OpenScreenDevice", p.bOpenScreenDevice);
  io.Num("VNCShareStopVideoBrd", p.bVNCShareStopVideoBrd);
  io.Num("MediaShareStopVideoBrd", p.bMediaShareStopVideoBrd);
  io.Num("LastAudioCapDevCount", p.nLastAudioCapDevCount);
  io.Num("LastAudioPlayDevCount", p.nLastAudioPlayDevCount);
}

// Several key names here, such as RecordPath and MaxFileSize, also appear in the Record section.
// They stay apart only because each list runs inside its own open section.
template <class Io>
void LocalRecordKeys(Io& io, LocalRecordParam& p) {
  io.Num("Enable", p.bEnableLocalRecord);
  io.Num("RecordAudio", p.bRecordAudio);
  io.Num("RecordVideo", p.bRecordVideo);
  io.Text("RecordPath", p.strRecordPath);
  io.Num("SaveDays", p.dwSaveDays);
  io.Num("MaxFileSize", p.dwMaxFileSize);
}

// The play list is not part of this list, since a vector needs a count and numbered keys;
// WriteMediaShare and ReadMediaShare handle it right after these keys.
template <class Io>
void MediaShareKeys(Io& io, MediaShareParam& p) {
  io.Num("AudioCodec", p.nAudioEncoderID);
  io.Num("AudioFEC", p.nAudioFEC);
  io.Num("VideoCodec", p.nVideoEncoderID);
  io.Num("VideoFrameRate", p.nVideoFrameRate);
  io.Num("VideoBitrate", p.nVideoBitrate);
  io.Num("ShareAudio", p.bShareAudio);
  io.Num("ShareVideo", p.bShareVideo);
  io.Num("UseRawVideoSize", p.bUserRawVideSize);
  io.Num("AutoAdjust", p.bAutoAdjust);
  io.Num("ShowPlayList", p.bShowPlayList);
}

void WritePlayList(CXmlPersist& xml, const std::vector<std::string>& list) {
  // The cap applies to the file alone. A longer list stays whole in memory for this run and comes
  // back shortened after the next load.
  const size_t count = std::min<size_t>(list.size(), kMaxPlayListItems);
  xml.WriteInt("PlayListCount", static_cast<int>(count));
  for (size_t i = 0; i < count; ++i) xml.WriteString(IndexedKey("PlayItem", i).c_str(), list[i].c_str());
}

void ReadPlayList(CXmlPersist& xml, std::vector<std::string>* list) {
  // Cleared before anything is read, so a section without a count, or with a count of 0, yields an
  // empty list and not the old one. When the whole section is missing, this function is not called
  // and the list stays.
  list->clear();
  int stored = 0;
  if (!xml.ReadInt("PlayListCount", &stored) || stored == 0) return;
  // Unsigned: a negative count reads as the cap.
  const uint32_t count = std::min(static_cast<uint32_t>(stored), kMaxPlayListItems);
  for (uint32_t i = 0; i < count; ++i) {
    std::string item;
    // The first missing item ends the list. With a count of 5 and no PlayItem2, the items 0 and 1
    // are kept and 3 and 4 are ignored, even if present. It also keeps a count that is far too
    // high from costing more than one failed lookup.
    if (!xml.ReadString(IndexedKey("PlayItem", i).c_str(), &item)) break;
    list->push_back(std::move(item));
  }
}

template <class Io>
void OSDKeys(Io& io, VideoOSDParam& p) {
  io.Num("DateTimePos", p.DateTime.nPos);
  io.Num("DateTimeSize", p.DateTime.nSize);
  io.Num("DateTimeColor", p.DateTime.dwColor);
  io.Num("UserNamePos", p.UserName.nPos);
  io.Num("UserNameSize", p.UserName.nSize);
  io.Num("UserNameColor", p.UserName.dwColor);
}

template <class Io>
void DocShareKeys(Io& io, DocShareParam& p) {
  io.Num("OutType", p.nOutType);
  io.Num("SaveInServer", p.bSaveInServer);
  io.Num("SaveNotify", p.bSaveNotify);
}

template <class Io>
void HotKeyKeys(Io& io, HotKeyDef& p) {
  io.Num("Enable", p.bEnableHotKey);
  io.Num("Quit", p.dwKeyQuit);
  io.Num("Speak", p.dwKeySpeak);
  io.Num("DataControl", p.dwKeyDataControl);
  io.Num("Record", p.dwKeyRecord);
  io.Num("FullScreen", p.dwKeyFullWnd);
  io.Num("CycleVideoLayout", p.dwKeyCycleVideoLayout);
  io.Num("MicMute", p.dwKeyMicMute);
  io.Num("SoundMute", p.dwKeySoundMute);
  io.Num("DecVolume", p.dwKeyDecVolume);
  io.Num("IncVolume", p.dwKeyIncVolume);
}

template <class Io>
void OEMKeys(Io& io, OEMInfo& p) {
  io.Text("ProductName", p.sProductName);
  io.Text("CopyRight", p.sCopyRight);
  io.Text("CopyRightURL", p.sCopyRightURL);
  io.Text("MsgBoxTitle", p.sMsgBoxTitle);
  io.Text("MainTitle", p.sMainTitle);
  io.Text("HotLine", p.sHotLine);
  io.Text("SubSwitch", p.sSubSwitch);
  io.Text("ServiceLink", p.sServiceLink);
  io.Text("ManualFile", p.sManualFile);
  io.Text("TutorialLink", p.sTutorialLink);
  io.Text("FAQLink", p.sFAQLink);
  io.Text("ErrSrvAddr", p.sErrSrvAddr);
  io.Text("ErrUserName", p.sErrUserName);
  io.Text("ErrUserPwd", p.sErrUserPwd);
  io.Text("ErrSrvPath", p.sErrSrvPath);
  io.Text("ErrReportExe", p.sErrReportExe);
  io.Text("Version", p.sVersion);
  io.Text("AboutInfo", p.sAboutInfo);
}

template <class Io>
void UpdateCfgKeys(Io& io, UpdateCfg& p) {
  io.Num("Timer", p.Timer);
  // Taken from the file and not written back by this client, so a save of the section writes Timer
  // alone.
  io.ReadOnlyNum("LastUpdate", p.LastUpdate);
}

template <class Io>
void UserLastConfigInfoKeys(Io& io, UserLastConfigInfo& p) {
  io.Num("UserID", p.UserID);
  io.Num("RoomID", p.RoomID);
  io.Text("LastTime", p.LastTime);
}

template <class Io>
void AppShareKeys(Io& io, AppShareParam& p) {
  io.Num("QualityBias", p.nQualityBias);
  io.Num("ShareSound", p.bShareSound);
  io.Num("UseDriver", p.bUseDriver);
}

void WriteHistory(CXmlPersist& xml, const char* prefix, const std::vector<std::string>& list) {
  for (size_t i = 0; i < kHistoryKeys; ++i) {
    // The unused slots are written as empty strings on purpose. If a list shrinks from three names
    // to one, slots 1 and 2 are blanked; otherwise the removed names could come back on the next
    // load.
    xml.WriteString(IndexedKey(prefix, i).c_str(), i < list.size() ? list[i].c_str() : "");
  }
}

// Gaps, empty values and repeats are left out.
void ReadHistory(CXmlPersist& xml, const char* prefix, std::vector<std::string>* list) {
  list->clear();
  for (size_t i = 0; i < kHistoryKeys; ++i) {
    std::string value;
    // A gap is skipped and does not end the loop, unlike in ReadPlayList, because WriteHistory
    // itself leaves empty slots and there is no count to go by.
    if (!xml.ReadString(IndexedKey(prefix, i).c_str(), &value) || value.empty()) continue;
    // The first occurrence wins and the order is kept: slots "a", "", "b", "a" load as "a", "b".
    // The linear search is cheap with at most ten entries.
    if (std::find(list->begin(), list->end(), value) == list->end()) list->push_back(std::move(value));
  }
}

// The part of the Login section after the three histories. SavePwd governs the write of UserPwd
// below; on a load, UserPwd is read whatever SavePwd says.
template <class Io>
void LoginTailKeys(Io& io, LoginParam& p) {
  io.Text("LastNickName", p.strLastNickName);
  io.Text("LastServerAddr", p.strLastServerAddr);
  io.Text("LastUserName", p.strLastUserName);
  io.Num("SavePwd", p.bSaveUserPassword);
  io.Num("UserLoginType", p.nUserLoginType);
  io.Num("LoginRoomID", p.dwLoginRoomID);
  io.Num("UnRegister", p.bLoginWithUnRegister);
  io.Num("AutoLogin", p.bAutoLogin);
  // With SavePwd off, the writer stores an empty UserPwd, which replaces a password saved earlier.
  // It works on a local copy, so the password in memory stays usable for the rest of the run.
  if constexpr (Io::kWrites) {
    // Kept in the file's plain form: files written before must still load.
    std::string password = p.bSaveUserPassword ? p.strUserPassword : std::string();
    io.Text("UserPwd", password);
  } else {
    io.Text("UserPwd", p.strUserPassword);
  }
  // A loaded 0 may not last: RequireServerAddrWithoutDefault can turn it into 1 at the end of the
  // load.
  io.Num("SetServerAddr", p.bSetServerAddr);
  io.Num("MeetingModel", p.dwMeetingModel);
  io.Num("ExitNormalOnMeetingRoom", p.bExitNormalOnMeetingRoom);
  io.Num("MainSpeakerWhenException", p.bMainSpeakerWhenException);
  io.Text("LastLoginRoomName", p.strLastLoginRoomName);
}

// Takes the document as well as the adapter because the two sound paths are changed on their way
// in or out, which a plain Text call cannot do.
template <class Io>
void MsgNotifyKeys(Io& io, MsgNotifyParam& p, CXmlPersist& xml) {
  io.Num("MsgFlashWnd", p.bMsgFlashWindow);
  io.Num("MsgPopupWindow", p.bMsgPopupWindow);
  io.Num("MsgHotShow", p.bMsgHotShow);
  io.Num("MsgAudioNotify", p.bMsgAudioNotify);
  if constexpr (Io::kWrites) {
    // Only the file name is stored. The folder is put back from ConfSoundFolder on load, so the
    // setting still works when the user's Documents folder is somewhere else.
    xml.WriteString("MsgAudioPath", SoundFileName(p.strMsgNotifyAudioPath).c_str());
  } else if (std::string name; xml.ReadString("MsgAudioPath", &name)) {
    // The name is cut again on reading, since a file may hold a full path. "C:\snd\msg.wav"
    // becomes the sound folder plus "msg.wav".
    p.strMsgNotifyAudioPath = ConfSoundFolder() + SoundFileName(name);
  }
  io.Num("KnockWndNotify", p.bKnockWndNotify);
  io.Num("KnockAudioNotify", p.bKnockAudioNotify);
  if constexpr (Io::kWrites) {
    // Unlike the message sound, this one is written with its folder, so a sound chosen from
    // elsewhere on this system is found again.
    io.Text("KnockAudioPath", p.strKnockNotifyAudioPath);
  } else if (std::string path; xml.ReadString("KnockAudioPath", &path)) {
    // A path of this system is kept; a bare name or another system's backslash path
    // names a file of the sound folder.
    const bool localPath = path.find('/') != std::string::npos;
    // "/home/u/k.wav" contains a slash and is kept as it is; "k.wav" and "C:\snd\k.wav" both
    // become the sound folder plus "k.wav".
    p.strKnockNotifyAudioPath = localPath ? path : ConfSoundFolder() + SoundFileName(path);
  }
  io.Num("ShowUserTips", p.bShowUserTips);
  io.Num("SaveChatMsg", p.bSaveChatMsg);
  io.Text("ChatMsgSavePath", p.strChatmsgSavePath);
  io.Num("AllowVoicePrompts", p.bAllowVoicePrompts);
}

}  // namespace

// The callback has no result of its own, so a failure shows only through OpenSection or
// CloseSection. It runs before this function returns, which is why callers may pass lambdas that
// capture locals by reference.
bool CConfConfig::SaveSection(const std::string& name, const std::function<void()>& write) {
  // No open file counts as success: the record has already been changed in memory, and there is
  // nothing to write to.
  if (!m_xmlPersist.IsOpen()) return true;
  if (!m_xmlPersist.OpenSection(name.c_str())) return false;
  write();
  return m_xmlPersist.CloseSection();
}

void CConfConfig::LoadSection(const std::string& name, const std::function<void()>& read) {
  // A missing section leaves its record untouched, so a file from a client that did not know the
  // section loads with the current values. CloseSection is reached only after a successful
  // FindSection, which keeps the two paired.
  if (!m_xmlPersist.IsOpen() || !m_xmlPersist.FindSection(name.c_str())) return;
  read();
  m_xmlPersist.CloseSection();
}

bool CConfConfig::SaveVideoSections() {
  bool saved = true;
  for (int i = 0; i < MAX_VIDEOCHANNEL_COUNT; ++i) {
    // The save stands on the left of && so that it runs for each channel. Written as saved &&
    // SaveSection(...), the first failure would skip the channels after it.
    saved = SaveSection(IndexedKey("Video", i), [&] { WriteVideo(i); }) && saved;
  }
  return saved;
}

bool CConfConfig::SaveCameraSections() {
  bool saved = true;
  for (int i = 0; i < MAX_VIDEOCHANNEL_COUNT; ++i) {
    // Same order as in SaveVideoSections: one failed camera must not stop the others from being
    // written.
    saved = SaveSection(IndexedKey("Cam", i), [&] { WriteCamera(i); }) && saved;
  }
  return saved;
}

// The write and the read use different fields. The file gets the version of the running client,
// while ReadClient fills m_strStoredVersion with the version that last saved; mixing them up would
// defeat ApplyAgcVersionRule.
void CConfConfig::WriteClient() { m_xmlPersist.WriteString("Version", m_clientConfig.strClientVersion.c_str()); }
void CConfConfig::ReadClient() { m_xmlPersist.ReadString("Version", &m_strStoredVersion); }

void CConfConfig::WriteSystem() {
  ConfKeyWriter io(m_xmlPersist);
  SystemKeys(io, m_sysParam);
}
void CConfConfig::ReadSystem() {
  ConfKeyReader io(m_xmlPersist);
  SystemKeys(io, m_sysParam);
}

void CConfConfig::WriteLogin() {
  WriteHistory(m_xmlPersist, "ServerAddr", m_loginParam.lsServerAddr);
  WriteHistory(m_xmlPersist, "UserName", m_loginParam.lsUserName);
  WriteHistory(m_xmlPersist, "NickName", m_loginParam.lsNickName);
  ConfKeyWriter io(m_xmlPersist);
  LoginTailKeys(io, m_loginParam);
}
void CConfConfig::ReadLogin() {
  ReadHistory(m_xmlPersist, "ServerAddr", &m_loginParam.lsServerAddr);
  ReadHistory(m_xmlPersist, "UserName", &m_loginParam.lsUserName);
  ReadHistory(m_xmlPersist, "NickName", &m_loginParam.lsNickName);
  ConfKeyReader io(m_xmlPersist);
  LoginTailKeys(io, m_loginParam);
}

// Needs m_clientConfig to be filled already, which LoadUserConfig sees to. The change is made in
// memory and reaches the file with the next save of the Login section.
void CConfConfig::RequireServerAddrWithoutDefault() {
  if (!m_loginParam.bSetServerAddr && m_clientConfig.lsDefServer.empty()) m_loginParam.bSetServerAddr = 1;
}

void CConfConfig::WriteAudio() {
  ConfKeyWriter io(m_xmlPersist);
  AudioKeys(io, m_audioParam);
}
void CConfConfig::ReadAudio() {
  ConfKeyReader io(m_xmlPersist);
  AudioKeys(io, m_audioParam);
}

// Must run after both Client and Audio are loaded: before Client the version is not known, and
// before Audio the loaded AGC would overwrite the 1 set here.
void CConfConfig::ApplyAgcVersionRule() {
  if (m_strStoredVersion.empty() || CompareClientVersion(m_strStoredVersion, "3.15.0.0") < 0) m_audioParam.nAGC = 1;
}

void CConfConfig::WriteVideo(int channel) {
  ConfKeyWriter io(m_xmlPersist);
  VideoKeys(io, m_videoParam[channel]);
}
void CConfConfig::ReadVideo(int channel) {
  ConfKeyReader io(m_xmlPersist);
  VideoKeys(io, m_videoParam[channel]);
}

void CConfConfig::WriteCamera(int channel) {
  ConfKeyWriter io(m_xmlPersist);
  CameraKeys(io, m_cameraParam[channel]);
}
void CConfConfig::ReadCamera(int channel) {
  ConfKeyReader io(m_xmlPersist);
  CameraKeys(io, m_cameraParam[channel]);
}

// The fixed folder is not written: it is an input, which ReadFile may take from the file.
void CConfConfig::WriteFile() { m_xmlPersist.WriteString("DownloadPath", m_fileParam.strDownloadFilePath.c_str()); }
void CConfConfig::ReadFile() {
  m_xmlPersist.ReadString("DownloadPath", &m_fileParam.strDownloadFilePath);
  // A folder that is already set wins over the one in the file. LoadAllSections fills the field
  // with the Documents folder if it is still empty, so a later load consults this key only if the
  // field was emptied in between.
  if (m_fileParam.strFileFixedFolder.empty()) m_xmlPersist.ReadString("FileFixedFolder", &m_fileParam.strFileFixedFolder);
}

void CConfConfig::WriteRecord() {
  ConfKeyWriter io(m_xmlPersist);
  RecordKeys(io, m_recordParam);
}
void CConfConfig::ReadRecord() {
  ConfKeyReader io(m_xmlPersist);
  RecordKeys(io, m_recordParam);
}

void CConfConfig::WriteSubTitles() {
  ConfKeyWriter io(m_xmlPersist);
  SubTitlesKeys(io, m_captionParam);
}
void CConfConfig::ReadSubTitles() {
  ConfKeyReader io(m_xmlPersist);
  SubTitlesKeys(io, m_captionParam);
}

void CConfConfig::WriteNetwork() {
  ConfKeyWriter io(m_xmlPersist);
  NetworkKeys(io, m_networkParam);
}
void CConfConfig::ReadNetwork() {
  ConfKeyReader io(m_xmlPersist);
  NetworkKeys(io, m_networkParam);
}

void CConfConfig::WriteAVSetting() {
  ConfKeyWriter io(m_xmlPersist);
  AVSettingKeys(io, m_avParam);
}
void CConfConfig::ReadAVSetting() {
  ConfKeyReader io(m_xmlPersist);
  AVSettingKeys(io, m_avParam);
}

void CConfConfig::WriteLocalRecord() {
  ConfKeyWriter io(m_xmlPersist);
  LocalRecordKeys(io, m_localRecordParam);
}
void CConfConfig::ReadLocalRecord() {
  ConfKeyReader io(m_xmlPersist);
  LocalRecordKeys(io, m_localRecordParam);
}

void CConfConfig::WriteMediaShare() {
  ConfKeyWriter io(m_xmlPersist);
  MediaShareKeys(io, m_mediaShareParam);
  WritePlayList(m_xmlPersist, m_mediaShareParam.lsPlayList);
}
void CConfConfig::ReadMediaShare() {
  ConfKeyReader io(m_xmlPersist);
  MediaShareKeys(io, m_mediaShareParam);
  ReadPlayList(m_xmlPersist, &m_mediaShareParam.lsPlayList);
}

void CConfConfig::WriteMsgNotify() {
  ConfKeyWriter io(m_xmlPersist);
  MsgNotifyKeys(io, m_msgNotifyParam, m_xmlPersist);
}
void CConfConfig::ReadMsgNotify() {
  ConfKeyReader io(m_xmlPersist);
  MsgNotifyKeys(io, m_msgNotifyParam, m_xmlPersist);
}

void CConfConfig::WriteOSD() {
  ConfKeyWriter io(m_xmlPersist);
  OSDKeys(io, m_osdParam);
}
void CConfConfig::ReadOSD() {
  ConfKeyReader io(m_xmlPersist);
  OSDKeys(io, m_osdParam);
}

void CConfConfig::WriteDocShare() {
  ConfKeyWriter io(m_xmlPersist);
  DocShareKeys(io, m_docShareParam);
}
void CConfConfig::ReadDocShare() {
  ConfKeyReader io(m_xmlPersist);
  DocShareKeys(io, m_docShareParam);
}

void CConfConfig::WriteHotKey() {
  ConfKeyWriter io(m_xmlPersist);
  HotKeyKeys(io, m_hotKeyDef);
}
void CConfConfig::ReadHotKey() {
  ConfKeyReader io(m_xmlPersist);
  HotKeyKeys(io, m_hotKeyDef);
}

// UpdateCfg has a key named Timer too; the section names keep the two values apart.
void CConfConfig::WriteWaterMark() { m_xmlPersist.WriteInt("Timer", m_nWaterMarkTimer); }
void CConfConfig::ReadWaterMark() {
  ConfKeyReader io(m_xmlPersist);
  io.Num("Timer", m_nWaterMarkTimer);
}

void CConfConfig::WriteOEM() {
  ConfKeyWriter io(m_xmlPersist);
  OEMKeys(io, m_oemInfo);
}
void CConfConfig::ReadOEM() {
  ConfKeyReader io(m_xmlPersist);
  OEMKeys(io, m_oemInfo);
}

void CConfConfig::WriteUpdateCfgSection() {
  ConfKeyWriter io(m_xmlPersist);
  UpdateCfgKeys(io, m_updateCfg);
}
void CConfConfig::ReadUpdateCfgSection() {
  ConfKeyReader io(m_xmlPersist);
  UpdateCfgKeys(io, m_updateCfg);
}

void CConfConfig::WriteUserLastSection() {
  ConfKeyWriter io(m_xmlPersist);
  UserLastConfigInfoKeys(io, m_userLastConfigInfo);
}
void CConfConfig::ReadUserLastSection() {
  ConfKeyReader io(m_xmlPersist);
  UserLastConfigInfoKeys(io, m_userLastConfigInfo);
}

void CConfConfig::WriteAppShare() {
  ConfKeyWriter io(m_xmlPersist);
  AppShareKeys(io, m_appShareParam);
}
void CConfConfig::ReadAppShare() {
  ConfKeyReader io(m_xmlPersist);
  AppShareKeys(io, m_appShareParam);
}

// The result of each section is dropped here. SaveUserConfig wraps this call in a batch and takes
// the outcome from EndBatch, so a new caller would need its own way to learn of a failure.
void CConfConfig::SaveAllSections() {
  SaveSection("System", [this] { WriteSystem(); });
  SaveSection("Login", [this] { WriteLogin(); });
  SaveSection("Audio", [this] { WriteAudio(); });
  SaveVideoSections();
  SaveCameraSections();
  SaveSection("File", [this] { WriteFile(); });
  SaveSection("Record", [this] { WriteRecord(); });
  SaveSection("SubTitles", [this] { WriteSubTitles(); });
  SaveSection("Network", [this] { WriteNetwork(); });
  SaveSection("AVSetting", [this] { WriteAVSetting(); });
  SaveSection("LocalRecord", [this] { WriteLocalRecord(); });
  SaveSection("MediaShare", [this] { WriteMediaShare(); });
  SaveSection("MsgNotify", [this] { WriteMsgNotify(); });
  SaveSection("OSD", [this] { WriteOSD(); });
  SaveSection("DocShare", [this] { WriteDocShare(); });
  SaveSection("HotKey", [this] { WriteHotKey(); });
  SaveSection("WaterMark", [this] { WriteWaterMark(); });
  SaveSection("OEM", [this] { WriteOEM(); });
  SaveSection("UpdateCfg", [this] { WriteUpdateCfgSection(); });
  SaveSection("UserLastConfigInfo", [this] { WriteUserLastSection(); });
  SaveSection("Client", [this] { WriteClient(); });
}

void CConfConfig::LoadAllSections() {
  // Read first, although it is written last, because the AGC rule below depends on the stored
  // version.
  LoadSection("Client", [this] { ReadClient(); });
  LoadSection("System", [this] { ReadSystem(); });
  LoadSection("Login", [this] { ReadLogin(); });
  LoadSection("Audio", [this] { ReadAudio(); });
  ApplyAgcVersionRule();
  // The lambda captures the loop variable by reference, which works because LoadSection calls it
  // before the loop moves on.
  for (int i = 0; i < MAX_VIDEOCHANNEL_COUNT; ++i) LoadSection(IndexedKey("Video", i), [&] { ReadVideo(i); });
  for (int i = 0; i < MAX_VIDEOCHANNEL_COUNT; ++i) LoadSection(IndexedKey("Cam", i), [&] { ReadCamera(i); });
  LoadSection("File", [this] { ReadFile(); });
  // Without a fixed folder anywhere, files go to the Documents folder.
  if (m_fileParam.strFileFixedFolder.empty()) m_fileParam.strFileFixedFolder = WBASELIB::GetDocumentsPath();
  LoadSection("Record", [this] { ReadRecord(); });
  LoadSection("SubTitles", [this] { ReadSubTitles(); });
  LoadSection("Network", [this] { ReadNetwork(); });
  LoadSection("AVSetting", [this] { ReadAVSetting(); });
  LoadSection("LocalRecord", [this] { ReadLocalRecord(); });
  LoadSection("MediaShare", [this] { ReadMediaShare(); });
  LoadSection("MsgNotify", [this] { ReadMsgNotify(); });
  LoadSection("OSD", [this] { ReadOSD(); });
  LoadSection("DocShare", [this] { ReadDocShare(); });
  LoadSection("HotKey", [this] { ReadHotKey(); });
  LoadSection("WaterMark", [this] { ReadWaterMark(); });
  LoadSection("OEM", [this] { ReadOEM(); });
  LoadSection("UpdateCfg", [this] { ReadUpdateCfgSection(); });
  LoadSection("UserLastConfigInfo", [this] { ReadUserLastSection(); });
  LoadSection("AppShareParam", [this] { ReadAppShare(); });
  // Runs whether or not a Login section was found, so a first run without a default server also
  // asks for an address.
  RequireServerAddrWithoutDefault();
}

int32_t CConfConfig::LoadUserConfig() {
  meetingcore::CoreLog("Config.xml:%s\n", m_strConfigPath.c_str());
  // The bundle's configuration has to be there first: the server rule at the end of
  // LoadAllSections looks at its default servers. An empty product name is taken as the sign that
  // it has not been loaded yet.
  if (m_clientConfig.strProductName.empty()) LoadConfigXml();
  std::string folder;
  std::string path;
  GetUserDataPath(&folder);
  GetConfigDataFilePath(&path);
  // Each step depends on the one before, and the first that fails is logged and ends the chain.
  // None of them ends the load: the function goes on with the values in memory and returns 1 in
  // every case.
  if (m_strDataFolder.empty()) {
    meetingcore::CoreLog("CConfConfig::LoadUserConfig without a data folder; the user settings stay in memory.\n");
  } else if (!platform::EnsureDir(folder)) {
    meetingcore::CoreLog("CConfConfig::LoadUserConfig cannot create the folder %s.\n", folder.c_str());
  } else if (!m_xmlPersist.Open(path.c_str())) {
    meetingcore::CoreLog("CConfConfig::LoadUserConfig cannot open %s.\n", path.c_str());
  }
  // Asking the document itself covers the three failures above with one test. SaveUserConfig uses
  // the flag to tell a file that could not be opened from a load that has not run yet.
  m_userFileUnavailable = !m_xmlPersist.IsOpen();
  // Called without an open file as well. The sections are then skipped, but the rules between them
  // still apply to the defaults: AGC, the fixed folder and the server address.
  LoadAllSections();
  return 1;
}

// Returns 0 when the file could not be opened at load time or when the final write fails, and 1
// when the write succeeds or no load has been tried yet.
int32_t CConfConfig::SaveUserConfig() {
  if (m_userFileUnavailable) {
    meetingcore::CoreLog("CConfConfig::SaveUserConfig: the settings file could not be opened; nothing saved.\n");
    return 0;
  }
  if (!m_xmlPersist.IsOpen()) return 1;  // before LoadUserConfig the records live in memory only
  // One write at the end: the document is the one section-by-section saves would give.
  m_xmlPersist.BeginBatch();
  SaveAllSections();
  // The sections above report nothing, so this result is the only sign of whether the settings
  // were stored.
  return m_xmlPersist.EndBatch() ? 1 : 0;
}

// The getters of this kind hand out a copy, so changing it has no effect until it is passed to the
// matching setter. A null pointer is accepted and still answers 1.
int32_t CConfConfig::GetLoginInfo(LoginParam* out) {
  if (out) *out = m_loginParam;
  return 1;
}
// The pattern of the plain setters: replace the record in memory, then write its own section and
// no other. The 1 says that the record was taken, not that the file was written. The server
// address rule is not applied here, so a bSetServerAddr of 0 stays until the next load.
int32_t CConfConfig::SetLoginInfo(const LoginParam& login) {
  m_loginParam = login;
  SaveSection("Login", [this] { WriteLogin(); });
  return 1;
}

int32_t CConfConfig::ReadSysParam(SysParam* out) {
  if (out) *out = m_sysParam;
  return 1;
}
int32_t CConfConfig::WriteSysParam(const SysParam& param) {
  m_sysParam = param;
  SaveSection("System", [this] { WriteSystem(); });
  return 1;
}

int32_t CConfConfig::GetNetworkParam(NetworkParam* out) {
  if (out) *out = m_networkParam;
  return 1;
}
int32_t CConfConfig::SetNetworkParam(const NetworkParam& param) {
  m_networkParam = param;
  SaveSection("Network", [this] { WriteNetwork(); });
  return 1;
}

int32_t CConfConfig::ReadAVParam(AVParam* out) {
  if (out) *out = m_avParam;
  return 1;
}
int32_t CConfConfig::WriteAVParam(const AVParam& param) {
  m_avParam = param;
  SaveSection("AVSetting", [this] { WriteAVSetting(); });
  return 1;
}

int32_t CConfConfig::ReadVideoParam(VideoParam* out, uint8_t mediaId) {
  // The id is checked before it is used as an array index; on a refusal the caller's record is
  // left untouched.
  if (!out || !ValidMediaId(mediaId, "ReadVideoParam")) return 0;
  // A channel is bound to the capture device of the same number, whatever index was loaded from
  // the file. This changes the stored record too, so the next save writes the channel number.
  m_videoParam[mediaId].nCapDevIndex = mediaId;
  *out = m_videoParam[mediaId];
  const RoomConfig& room = m_clientConfig.config;
  // The room's limits cut the copy and not the stored record, so a larger room gets the user's own
  // size again. A stored 1920x1080 is handed out as 1280x720 if those are the limits. The unsigned
  // comparison also catches negative sizes: -1 becomes 4294967295 and is cut to the limit.
  if (static_cast<uint32_t>(out->nWidth) > room.dwVideoWidth) out->nWidth = static_cast<int32_t>(room.dwVideoWidth);
  if (static_cast<uint32_t>(out->nHeigth) > room.dwVideoHeight) out->nHeigth = static_cast<int32_t>(room.dwVideoHeight);
  return 1;
}
int32_t CConfConfig::WriteVideoParam(const VideoParam& param, uint8_t mediaId) {
  if (!ValidMediaId(mediaId, "WriteVideoParam")) return 0;
  // The size is stored as given; the room's limits are applied later, in ReadVideoParam.
  m_videoParam[mediaId] = param;
  m_videoParam[mediaId].nCapDevIndex = mediaId;
  // Rewrites the sections of every channel, not just the changed one.
  SaveVideoSections();
  return 1;
}

int32_t CConfConfig::GetAudioParam(AudioParam* out) {
  if (out) *out = m_audioParam;
  return 1;
}
int32_t CConfConfig::SetAudioParam(const AudioParam& param) {
  m_audioParam = param;
  SaveSection("Audio", [this] { WriteAudio(); });
  return 1;
}

int32_t CConfConfig::ReadCameraParam(CameraParam* out, uint8_t mediaId) {
  if (!out || !ValidMediaId(mediaId, "ReadCameraParam")) return 0;
  *out = m_cameraParam[mediaId];
  return 1;
}
int32_t CConfConfig::WriteCameraParam(const CameraParam& param, uint8_t mediaId) {
  if (!ValidMediaId(mediaId, "WriteCameraParam")) return 0;
  // With multi-video off, one camera record serves the room, so the write goes to slot 0 whatever
  // valid mediaId was passed.
  m_cameraParam[m_clientConfig.config.bEnableMultiVideo ? mediaId : 0] = param;
  SaveCameraSections();
  return 1;
}

int32_t CConfConfig::ReadFileParam(FileParam* out) {
  if (out) *out = m_fileParam;
  return 1;
}
int32_t CConfConfig::WriteFileParam(const FileParam& param) {
  // A changed fixed folder lasts for this run only, since WriteFile stores just the download path.
  m_fileParam = param;
  SaveSection("File", [this] { WriteFile(); });
  return 1;
}

int32_t CConfConfig::ReadRecordParam(RecordParam* out) {
  if (out) *out = m_recordParam;
  return 1;
}
int32_t CConfConfig::WriteRecordParam(const RecordParam& param) {
  m_recordParam = param;
  SaveSection("Record", [this] { WriteRecord(); });
  return 1;
}

int32_t CConfConfig::WriteCaptionParam(const CaptionParam& param) {
  m_captionParam = param;
  SaveSection("SubTitles", [this] { WriteSubTitles(); });
  return 1;
}
int32_t CConfConfig::ReadCaptionParam(CaptionParam* out) {
  if (out) *out = m_captionParam;
  return 1;
}

int32_t CConfConfig::WriteLocalRecordParam(const LocalRecordParam& param) {
  m_localRecordParam = param;
  SaveSection("LocalRecord", [this] { WriteLocalRecord(); });
  return 1;
}
int32_t CConfConfig::ReadLocalRecordParam(LocalRecordParam* out) {
  if (out) *out = m_localRecordParam;
  return 1;
}

int32_t CConfConfig::WriteMediaShareParam(const MediaShareParam& param) {
  // Memory keeps the whole play list while the file gets at most kMaxPlayListItems entries, so the
  // two may differ until the next load.
  m_mediaShareParam = param;
  SaveSection("MediaShare", [this] { WriteMediaShare(); });
  return 1;
}
int32_t CConfConfig::ReadMediaShareParam(MediaShareParam* out) {
  if (out) *out = m_mediaShareParam;
  return 1;
}

int32_t CConfConfig::WriteMsgNotifyParam(const MsgNotifyParam& param) {
  // The message sound keeps its full path in memory. After the next load it points into the sound
  // folder, because only its file name is stored.
  m_msgNotifyParam = param;
  SaveSection("MsgNotify", [this] { WriteMsgNotify(); });
  return 1;
}
int32_t CConfConfig::ReadMsgNotifyParam(MsgNotifyParam* out) {
  if (out) *out = m_msgNotifyParam;
  return 1;
}

int32_t CConfConfig::WriteOSDParam(const VideoOSDParam& param) {
  m_osdParam = param;
  SaveSection("OSD", [this] { WriteOSD(); });
  return 1;
}
int32_t CConfConfig::ReadOSDParam(VideoOSDParam* out) {
  if (out) *out = m_osdParam;
  return 1;
}

int32_t CConfConfig::WriteDocShareParam(const DocShareParam& param) {
  m_docShareParam = param;
  SaveSection("DocShare", [this] { WriteDocShare(); });
  return 1;
}
int32_t CConfConfig::ReadDocShareParam(DocShareParam* out) {
  if (out) *out = m_docShareParam;
  return 1;
}

int32_t CConfConfig::WriteWaterMarkParam(int32_t timer) {
  m_nWaterMarkTimer = timer;
  SaveSection("WaterMark", [this] { WriteWaterMark(); });
  return 1;
}
int32_t CConfConfig::ReadWaterMarkParam(int32_t* timer) {
  if (timer) *timer = m_nWaterMarkTimer;
  return 1;
}

int32_t CConfConfig::WriteHotKeyDefParam(const HotKeyDef& param) {
  m_hotKeyDef = param;
  SaveSection("HotKey", [this] { WriteHotKey(); });
  return 1;
}
int32_t CConfConfig::ReadHotKeyDefParam(HotKeyDef* out) {
  if (out) *out = m_hotKeyDef;
  return 1;
}

int32_t CConfConfig::ReadOEMInfoParam(OEMInfo* out) {
  if (out) *out = m_oemInfo;
  return 1;
}
int32_t CConfConfig::WriteOEMInfoParam(const OEMInfo& info) {
  m_oemInfo = info;
  SaveSection("OEM", [this] { WriteOEM(); });
  return 1;
}

int32_t CConfConfig::ReadUpdateCfg(UpdateCfg* out) {
  // The section is read again before the answer, so values in the open document replace those in
  // memory. Without an open file or the section, the record in memory is the answer.
  LoadSection("UpdateCfg", [this] { ReadUpdateCfgSection(); });
  if (out) *out = m_updateCfg;
  return 1;
}

int32_t CConfConfig::WriteUserLastConfigInfo(const UserLastConfigInfo& info) {
  m_userLastConfigInfo = info;
  SaveSection("UserLastConfigInfo", [this] { WriteUserLastSection(); });
  return 1;
}
int32_t CConfConfig::ReadUserLastConfigInfo(UserLastConfigInfo* out) {
  // Refreshes the record from the open document like ReadUpdateCfg; a key missing there leaves the
  // field as WriteUserLastConfigInfo last set it.
  LoadSection("UserLastConfigInfo", [this] { ReadUserLastSection(); });
  if (out) *out = m_userLastConfigInfo;
  return 1;
}

int32_t CConfConfig::WriteAppShareParam(const AppShareParam& param) {
  m_appShareParam = param;
  // The section name carries the Param suffix and must match the one in LoadAllSections and
  // ReadAppShareParam, or the values would not be found again.
  SaveSection("AppShareParam", [this] { WriteAppShare(); });
  return 1;
}
int32_t CConfConfig::ReadAppShareParam(AppShareParam* out) {
  // Read again on each call; the refresh happens even when out is null.
  LoadSection("AppShareParam", [this] { ReadAppShare(); });
  if (out) *out = m_appShareParam;
  return 1;
}
