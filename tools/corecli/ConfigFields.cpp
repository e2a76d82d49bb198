/*
 * Turns the client configuration into one JSON object and changes single fields of it from text
 * such as "SysParam.bAutoRun=1". Both directions run off the same table: Records() lists the
 * records, and each record has a list of fields that know how to print and parse one struct
 * member. Printing reads a whole record through IConfConfig and writes its fields in table order.
 * Setting reads the record, changes one member and writes the whole record back. The table is
 * built anew for each call and holds no configuration values, so what it shows is what IConfConfig
 * returns at that moment.
 */
#include "tools/corecli/ConfigFields.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#include "clientcommon/meetingcore/IConfConfig.h"

namespace corecli {

namespace {

using Json = rapidjson::Writer<rapidjson::StringBuffer>;

// One member of the record struct T, reached through two closures that hold a member pointer
// rather than an object. The same field therefore works on whichever T it is handed.
template <typename T>
struct Field {
  std::string name;
  // The flag reaches every field, but only the text makers Text and Chars act on it; the number
  // and list printers ignore it.
  std::function<void(Json&, const T&, bool showSecrets)> print;
  std::function<bool(T&, const std::string&)> parse;  // null: not settable
};

// Accepts the text only if the whole of it is a number that fits N, and leaves *out untouched
// otherwise. For a uint8_t member, "255" is stored, while "256", "-1", "12x" and "" are refused.
template <typename N>
bool ParseNumber(const std::string& text, N* out) {
  if (text.empty()) return false;
  // strtoll sets errno on overflow but does not clear it on success, so an older error would
  // otherwise make a good number fail.
  errno = 0;
  char* end = nullptr;
  // Base 0 lets the prefix choose the base: "16" and "0x10" both give 16, but "010" is octal and
  // gives 8.
  const long long value = std::strtoll(text.c_str(), &end, 0);
  if (errno != 0 || *end != '\0' || value < static_cast<long long>(std::numeric_limits<N>::min()) ||
      value > static_cast<long long>(std::numeric_limits<N>::max()))
    return false;
  *out = static_cast<N>(value);
  return true;
}

// Makes a field for a number one struct deeper than the record, by chaining two member pointers.
// The name may hold a dot of its own, since SetConfigField splits at the first dot only:
// "VideoOSDParam.DateTime.nPos=2" looks for the field "DateTime.nPos" in the record VideoOSDParam.
template <typename T, typename O, typename N>
Field<T> NumberIn(std::string name, O T::*outer, N O::*member) {
  return {std::move(name),
          [=](Json& j, const T& r, bool) {
            // The member's type picks the branch at compile time. Signed values keep their minus
            // sign and unsigned ones their full range; a bool counts as unsigned and prints as 0
            // or 1.
            if constexpr (std::is_signed_v<N>) {
              j.Int64((r.*outer).*member);
            } else {
              j.Uint64((r.*outer).*member);
            }
          },
          [=](T& r, const std::string& v) { return ParseNumber(v, &((r.*outer).*member)); }};
}

// Makes a field for a number directly in the record. N is deduced from the member, so the range
// that ParseNumber allows follows the struct: changing a member's type changes what can be set,
// with no edit here.
template <typename T, typename N>
Field<T> Number(std::string name, N T::*member) {
  return {std::move(name),
          [=](Json& j, const T& r, bool) {
            if constexpr (std::is_signed_v<N>) {
              j.Int64(r.*member);
            } else {
              j.Uint64(r.*member);
            }
          },
          [=](T& r, const std::string& v) { return ParseNumber(v, &(r.*member)); }};
}

void PrintText(Json& j, const std::string& text, bool secret, bool showSecrets) {
  // An empty secret is printed as empty, so the output still tells whether one is set. The mask
  // has a fixed length and does not show how long the secret is.
  if (secret && !showSecrets && !text.empty()) {
    j.String("***");
  } else {
    // The length is passed along so that a zero byte inside the text does not cut it short.
    j.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
  }
}

// Makes a field for a std::string member. Its parser takes any text, the empty one included, so
// setting it cannot fail. The secret mark affects printing only.
template <typename T>
Field<T> Text(std::string name, std::string T::*member, bool secret = false) {
  return {std::move(name), [=](Json& j, const T& r, bool show) { PrintText(j, r.*member, secret, show); },
          [=](T& r, const std::string& v) {
            r.*member = v;
            return true;
          }};
}

// Makes a field for a fixed char array, whose size N is deduced from the member so that the limits
// below follow the declaration.
template <typename T, size_t N>
Field<T> Chars(std::string name, char (T::*member)[N], bool secret = false) {
  // strnlen stops at N, so an array filled to its end without a closing zero is still read within
  // its bounds.
  return {std::move(name),
          [=](Json& j, const T& r, bool show) { PrintText(j, std::string(r.*member, strnlen(r.*member, N)), secret, show); },
          [=](T& r, const std::string& v) {
            // One byte is kept for the closing zero: an array of 16 takes up to 15 bytes, and 16
            // are refused before anything is changed.
            if (v.size() >= N) return false;
            // The whole array is cleared first, which supplies the closing zero and leaves no tail
            // of a longer old value behind the new one.
            std::memset(r.*member, 0, N);
            std::memcpy(r.*member, v.data(), v.size());
            return true;
          }};
}

// A list is set from "a,b,c" ("" empties it).
template <typename T>
Field<T> List(std::string name, std::vector<std::string> T::*member) {
  return {std::move(name),
          [=](Json& j, const T& r, bool) {
            j.StartArray();
            for (const std::string& item : r.*member) j.String(item.c_str(), static_cast<rapidjson::SizeType>(item.size()));
            j.EndArray();
          },
          [=](T& r, const std::string& v) {
            (r.*member).clear();
            // The bound is inclusive so that a trailing comma yields a last empty item: "a," gives
            // "a" and "", and "a,,b" gives "a", "" and "b". Without the test for empty text, ""
            // would give one empty item instead of an empty list.
            for (size_t start = 0; !v.empty() && start <= v.size();) {
              // With no comma left, find returns npos and min turns it into the end of the text.
              // The item then runs to the end, and start moves one past it, which ends the loop.
              const size_t comma = std::min(v.find(',', start), v.size());
              (r.*member).push_back(v.substr(start, comma - start));
              start = comma + 1;
            }
            return true;
          }};
}

// One record: how to read it, how to write it back and its fields.
struct Record {
  std::string name;
  // Neither closure mentions the struct type in its signature, which lets records of different
  // structs sit in one vector.
  std::function<void(IConfConfig&, Json&, bool)> print;
  // Returns false with *error filled when the field is unknown, cannot be set or does not take the
  // value; *error is left alone on success.
  std::function<bool(IConfConfig&, const std::string& field, const std::string& value, std::string* error)> set;
};

// Builds a Record from a read function, a write function and the fields of T. A null write makes
// the whole record read-only: it is still printed, but set refuses each of its fields.
template <typename T>
Record MakeRecord(std::string name, std::function<void(IConfConfig&, T*)> read,
                  std::function<void(IConfConfig&, const T&)> write, std::vector<Field<T>> fields) {
  // Both closures capture by value, and a std::function copies its captures when it is copied. The
  // shared pointer keeps one field list for all of them, alive as long as any closure is.
  auto shared = std::make_shared<std::vector<Field<T>>>(std::move(fields));
  Record record;
  record.name = std::move(name);
  record.print = [=](IConfConfig& c, Json& j, bool show) {
    // Value-initialised, so members that read does not fill print as their defaults rather than as
    // leftover memory.
    T value{};
    read(c, &value);
    j.StartObject();
    for (const Field<T>& f : *shared) {
      j.Key(f.name.c_str());
      f.print(j, value, show);
    }
    j.EndObject();
  };
  // The name is captured from record.name because the parameter was moved from above and can no
  // longer be relied on.
  record.set = [=, recordName = record.name](IConfConfig& c, const std::string& field, const std::string& text,
                                             std::string* error) {
    for (const Field<T>& f : *shared) {
      if (f.name != field) continue;
      // Either a record without a write function or a field without a parser ends here, before the
      // configuration is read.
      if (!write || !f.parse) {
        *error = recordName + "." + field + " cannot be set";
        return false;
      }
      // The write function takes a whole T, so the current record is read first. Starting from an
      // empty one would reset all the other fields to their defaults.
      T value{};
      read(c, &value);
      // A value that does not parse returns before the write, so the stored record stays as it
      // was.
      if (!f.parse(value, text)) {
        *error = "the value does not fit " + recordName + "." + field;
        return false;
      }
      // The write function returns nothing, so true means that the value was accepted and handed
      // over.
      write(c, value);
      return true;
    }
    *error = "no field " + field + " in " + recordName;
    return false;
  };
  return record;
}

// These fields are bound to RoomConfig itself, while the configuration interface hands that struct
// out only as part of ClientConfig; Records() wraps them to bridge the two. Every field here needs
// a parser, for the reason given at that wrapper.
std::vector<Field<RoomConfig>> RoomConfigFields() {
  using R = RoomConfig;
  return {Number("bEnableWB", &R::bEnableWB), Number("bEnableWEB", &R::bEnableWEB),
          Number("bEnableApp", &R::bEnableApp), Number("bEnableMedia", &R::bEnableMedia),
          Number("bEnableChat", &R::bEnableChat), Number("bEnableFile", &R::bEnableFile),
          Number("bEnableVote", &R::bEnableVote), Number("bEnableAudio", &R::bEnableAudio),
          Number("bEnableVideo", &R::bEnableVideo), Number("bEnableMultiVideo", &R::bEnableMultiVideo),
          Number("bEnableDualDisp", &R::bEnableDualDisp), Number("bEnableAVMix", &R::bEnableAVMix),
          Number("bWndMode", &R::bWndMode), Number("dwAudioBrdCount", &R::dwAudioBrdCount),
          Number("dwVideoBrdCount", &R::dwVideoBrdCount), Number("dwVideoRcvCountChair", &R::dwVideoRcvCountChair),
          Number("dwVideoRcvCountAttender", &R::dwVideoRcvCountAttender), Number("dwVideoWidth", &R::dwVideoWidth),
          Number("dwVideoHeight", &R::dwVideoHeight), Number("dwVideoBitrate", &R::dwVideoBitrate),
          Number("dwVideoFrameRate", &R::dwVideoFrameRate), Number("dwMediaBitrate", &R::dwMediaBitrate),
          Number("dwRoomVideoWidth", &R::dwRoomVideoWidth), Number("dwRoomVideoHeight", &R::dwRoomVideoHeight)};
}

// The table of all records. Its order is the order of the JSON output, and its names are what
// users type before the first dot, so they must be unique: SetConfigField stops at the first
// match. A new record needs an entry here to be both printed and settable.
std::vector<Record> Records() {
  std::vector<Record> records;
  {
    using C = ClientConfig;
    // Field names repeat the spelling of the struct members. They are JSON keys and command-line
    // names at once, so renaming one changes both the output and what set accepts.
    std::vector<Field<C>> fields = {
        Text("strClientVersion", &C::strClientVersion), Text("strGroupName", &C::strGroupName),
        Text("strProductName", &C::strProductName), Text("strProductID", &C::strProductID),
        Number("wFrontSrvAppID", &C::wFrontSrvAppID), Number("wEntranceSrvAppID", &C::wEntranceSrvAppID),
        Number("wRoomAppID", &C::wRoomAppID), Number("nSeries", &C::nSeries), Number("nClientType", &C::nClientType),
        Number("nTerminalType", &C::nTerminalType), Number("nDownloadBitrate", &C::nDownloadBitrate),
        Number("nClientMode", &C::nClientMode), Number("bCameraVerticalMode", &C::bCameraVerticalMode),
        Number("bUseVirtualChannel", &C::bUseVirtualChannel), Number("bSupportScreenDevice", &C::bSupportScreenDevice),
        Number("bShowUserListTree", &C::bShowUserListTree), Number("bOverlayNameOnLocal", &C::bOverlayNameOnLocal),
        Number("bOverlayNameOnRemote", &C::bOverlayNameOnRemote), Number("nInitWndMode", &C::nInitWndMode),
        Number("nInitWndVideoRelayID", &C::nInitWndVideoRelayID), Number("nInitWndDataActive", &C::nInitWndDataActive),
        Number("nMaxVideoSplitCount", &C::nMaxVideoSplitCount), Number("bDataFullMode", &C::bDataFullMode),
        Number("nEdition", &C::nEdition), Text("strAdConfigLink", &C::strAdConfigLink),
        List("lsDefServer", &C::lsDefServer)};
    // The map is printed as a nested object with one key per entry. Its parser is null, so
    // "ClientConfig.mapAppCustomParam=x" is answered with "cannot be set".
    fields.push_back({"mapAppCustomParam",
                      [](Json& j, const C& r, bool) {
                        j.StartObject();
                        for (const auto& [k, v] : r.mapAppCustomParam) {
                          j.Key(k.c_str());
                          j.String(v.c_str());
                        }
                        j.EndObject();
                      },
                      nullptr});
    // Added after the map so that it also follows it in the output.
    fields.push_back(Text("strDeviceID", &C::strDeviceID));
    records.push_back(MakeRecord<C>(
        "ClientConfig", [](IConfConfig& c, C* o) { c.GetClientConfig(o); },
        [](IConfConfig& c, const C& v) { c.SetClientConfig(v); }, std::move(fields)));
    // The room settings live in the config member of ClientConfig but are shown as a record of
    // their own. Each RoomConfig field is wrapped into one that takes a ClientConfig and passes
    // its config member on.
    std::vector<Field<C>> room;
    for (Field<RoomConfig>& f : RoomConfigFields()) {
      // The closures are copied out because the list they come from is gone after the loop. The
      // wrapper around the parser is itself not null, so a RoomConfig field without one would pass
      // the check in set and throw when called.
      room.push_back({f.name, [p = f.print](Json& j, const C& r, bool s) { p(j, r.config, s); },
                      [q = f.parse](C& r, const std::string& v) { return q(r.config, v); }});
    }
    // Uses the same getter and setter as the ClientConfig record. "RoomConfig.dwVideoWidth=640"
    // therefore reads the whole ClientConfig, changes config.dwVideoWidth and writes the whole
    // struct back, with the client's own fields unchanged.
    records.push_back(MakeRecord<C>(
        "RoomConfig", [](IConfConfig& c, C* o) { c.GetClientConfig(o); },
        [](IConfConfig& c, const C& v) { c.SetClientConfig(v); }, std::move(room)));
  }
  {
    using P = PreferServer;
    records.push_back(MakeRecord<P>(
        "PreferServer", [](IConfConfig& c, P* o) { c.ReadPreferServer(o); },
        [](IConfConfig& c, const P& v) { c.WritePreferServer(v); },
        {Number("bPreferServer", &P::bPreferServer), Text("strPreferServer", &P::strPreferServer)}));
  }
  {
    using L = LoginParam;
    // The fields marked true are printed as "***" unless secrets are asked for, yet they can be
    // set like the others. The three lists are replaced as a whole, not added to.
    records.push_back(MakeRecord<L>(
        "LoginParam", [](IConfConfig& c, L* o) { c.GetLoginInfo(o); },
        [](IConfConfig& c, const L& v) { c.SetLoginInfo(v); },
        {Number("bSetServerAddr", &L::bSetServerAddr), List("lsServerAddr", &L::lsServerAddr),
         Text("strLastServerAddr", &L::strLastServerAddr), List("lsUserName", &L::lsUserName),
         Text("strLastUserName", &L::strLastUserName), List("lsNickName", &L::lsNickName),
         Text("strLastNickName", &L::strLastNickName), Number("dwMeetingModel", &L::dwMeetingModel),
         Number("bExitNormalOnMeetingRoom", &L::bExitNormalOnMeetingRoom),
         Number("bMainSpeakerWhenException", &L::bMainSpeakerWhenException),
         Text("strLastLoginRoomName", &L::strLastLoginRoomName), Text("strUserPassword", &L::strUserPassword, true),
         Text("strRoomPassword", &L::strRoomPassword, true), Number("bLoginWithUnRegister", &L::bLoginWithUnRegister),
         Number("bSaveUserPassword", &L::bSaveUserPassword), Number("nUserLoginType", &L::nUserLoginType),
         Number("nJoinType", &L::nJoinType), Text("strLoginAddrLink", &L::strLoginAddrLink),
         Number("dwLoginRoomID", &L::dwLoginRoomID), Number("bAutoLogin", &L::bAutoLogin),
         Number("bRunFromCmdLine", &L::bRunFromCmdLine), Text("strRunSeq", &L::strRunSeq),
         Text("token", &L::token, true)}));
  }
  {
    using S = SysParam;
    records.push_back(MakeRecord<S>(
        "SysParam", [](IConfConfig& c, S* o) { c.ReadSysParam(o); },
        [](IConfConfig& c, const S& v) { c.WriteSysParam(v); },
        {Number("wLanguage", &S::wLanguage), Number("bNotifyP2PSoftware", &S::bNotifyP2PSoftware),
         Text("strUpgradeSilentVersion", &S::strUpgradeSilentVersion), Number("bAutoRun", &S::bAutoRun),
         Number("bShowDept", &S::bShowDept)}));
  }
  {
    using N = NetworkParam;
    // strProxyIP, strUserName and strPassword are fixed char arrays and refuse text that is too
    // long, while strProxyAddr is a std::string and takes any length.
    records.push_back(MakeRecord<N>(
        "NetworkParam", [](IConfConfig& c, N* o) { c.GetNetworkParam(o); },
        [](IConfConfig& c, const N& v) { c.SetNetworkParam(v); },
        {Number("bSetServerPort", &N::bSetServerPort), Number("dwServerPort", &N::dwServerPort),
         Number("bUserProxy", &N::bUserProxy), Number("nProxyType", &N::nProxyType),
         Chars("strProxyIP", &N::strProxyIP), Number("wProxyPort", &N::wProxyPort),
         Chars("strUserName", &N::strUserName), Chars("strPassword", &N::strPassword, true),
         Text("strProxyAddr", &N::strProxyAddr), Number("bEnableQos", &N::bEnableQos),
         Number("bPreferLoginIP", &N::bPreferLoginIP), Number("bReuseUdpPort", &N::bReuseUdpPort),
         Number("dwMTU", &N::dwMTU)}));
  }
  {
    using A = AVParam;
    records.push_back(MakeRecord<A>(
        "AVParam", [](IConfConfig& c, A* o) { c.ReadAVParam(o); },
        [](IConfConfig& c, const A& v) { c.WriteAVParam(v); },
        {Number("wVideoPollTime", &A::wVideoPollTime), Number("nVideoDispMode", &A::nVideoDispMode),
         Number("bOpenScreenDevice", &A::bOpenScreenDevice), Number("bVNCShareStopVideoBrd", &A::bVNCShareStopVideoBrd),
         Number("bMediaShareStopVideoBrd", &A::bMediaShareStopVideoBrd),
         Number("nLastAudioCapDevCount", &A::nLastAudioCapDevCount),
         Number("nLastAudioPlayDevCount", &A::nLastAudioPlayDevCount), Text("strPhotoPath", &A::strPhotoPath),
         Text("strTestSoundAudioPath", &A::strTestSoundAudioPath)}));
  }
  // One record per channel, named VideoParam0, VideoParam1 and so on. The counter is a uint8_t, so
  // MAX_VIDEOCHANNEL_COUNT must not exceed 255: beyond that the counter would wrap to 0 and the
  // loop would not end.
  for (uint8_t id = 0; id < MAX_VIDEOCHANNEL_COUNT; ++id) {
    using V = VideoParam;
    // The id is captured by value, which ties each record to its own channel after the loop has
    // moved on. to_string promotes it to int, so the name gets digits and not a character.
    records.push_back(MakeRecord<V>(
        "VideoParam" + std::to_string(id), [id](IConfConfig& c, V* o) { c.ReadVideoParam(o, id); },
        [id](IConfConfig& c, const V& v) { c.WriteVideoParam(v, id); },
        {Number("nEncoderID", &V::nEncoderID), Number("nEncoderMode", &V::nEncoderMode),
         Number("nFrameRate", &V::nFrameRate), Number("nVBRQuality", &V::nVBRQuality), Number("nBitrate", &V::nBitrate),
         Number("nKeyFrameInterval", &V::nKeyFrameInterval), Number("nCapDevIndex", &V::nCapDevIndex),
         Number("nWidth", &V::nWidth), Number("nHeigth", &V::nHeigth), Number("nVideoInput", &V::nVideoInput),
         Number("nVideoStandand", &V::nVideoStandand), Number("bAutoAdjust", &V::bAutoAdjust),
         Number("bDenoise", &V::bDenoise), Number("bShowSysTime", &V::bShowSysTime),
         Number("bShowUserName", &V::bShowUserName), Number("bVSlip", &V::bVSlip), Number("bHFlip", &V::bHFlip),
         Number("bDefCamera", &V::bDefCamera), Number("nVideoCsp", &V::nVideoCsp),
         Number("nRotationAngle", &V::nRotationAngle), Number("videoModal", &V::videoModal)}));
  }
  {
    using A = AudioParam;
    records.push_back(MakeRecord<A>(
        "AudioParam", [](IConfConfig& c, A* o) { c.GetAudioParam(o); },
        [](IConfConfig& c, const A& v) { c.SetAudioParam(v); },
        {Number("nCapDevIndex", &A::nCapDevIndex), Number("nPlayDevIndex", &A::nPlayDevIndex),
         Number("nCapInput", &A::nCapInput), Number("nCapVolume", &A::nCapVolume), Number("nPlayVolume", &A::nPlayVolume),
         Number("bCapVolumeAutoAdjust", &A::bCapVolumeAutoAdjust), Number("nEncoderID", &A::nEncoderID),
         Number("nAEC", &A::nAEC), Number("nANS", &A::nANS), Number("nFEC", &A::nFEC), Number("nAGC", &A::nAGC),
         Number("nVAD", &A::nVAD), Number("bAutoAdjust", &A::bAutoAdjust), Number("bAudioEngine", &A::bAudioEngine),
         Text("strLastCapDevName", &A::strLastCapDevName), Text("strLastPlayDevName", &A::strLastPlayDevName),
         Number("nHowlDetect", &A::nHowlDetect)}));
  }
  // Numbered and bound to their channel in the same way as the VideoParam records, with the same
  // limit on the count.
  for (uint8_t id = 0; id < MAX_VIDEOCHANNEL_COUNT; ++id) {
    using K = CameraParam;
    records.push_back(MakeRecord<K>(
        "CameraParam" + std::to_string(id), [id](IConfConfig& c, K* o) { c.ReadCameraParam(o, id); },
        [id](IConfConfig& c, const K& v) { c.WriteCameraParam(v, id); },
        {Number("nDevIndex", &K::nDevIndex), Number("nCameraType", &K::nCameraType),
         Number("nControlPort", &K::nControlPort), Number("nBaudRate", &K::nBaudRate),
         Number("nAddrCode", &K::nAddrCode)}));
  }
  {
    using F = FileParam;
    // The paths are stored as typed; this table does not check that they exist.
    records.push_back(MakeRecord<F>(
        "FileParam", [](IConfConfig& c, F* o) { c.ReadFileParam(o); },
        [](IConfConfig& c, const F& v) { c.WriteFileParam(v); },
        {Text("strDownloadFilePath", &F::strDownloadFilePath), Text("strFileFixedFolder", &F::strFileFixedFolder)}));
  }
  {
    using R = RecordParam;
    records.push_back(MakeRecord<R>(
        "RecordParam", [](IConfConfig& c, R* o) { c.ReadRecordParam(o); },
        [](IConfConfig& c, const R& v) { c.WriteRecordParam(v); },
        {Number("nRecordType", &R::nRecordType), Number("nRecordQuality", &R::nRecordQuality),
         Number("nRecordProfile", &R::nRecordProfile), Number("nRecordRect", &R::nRecordRect),
         Number("nRecordLeft", &R::nRecordLeft), Number("nRecordTop", &R::nRecordTop),
         Number("nRecordWidth", &R::nRecordWidth), Number("nRecordHeight", &R::nRecordHeight),
         Number("bClipUponWnd", &R::bClipUponWnd), Number("bRecordAudio", &R::bRecordAudio),
         Number("bRecordVideo", &R::bRecordVideo), Number("bRecordChat", &R::bRecordChat),
         Number("bRecordWB", &R::bRecordWB), Number("bRecordWE", &R::bRecordWE), Number("bRecordVNC", &R::bRecordVNC),
         Number("dwMaxFileSize", &R::dwMaxFileSize), Text("strRecordPath", &R::strRecordPath)}));
  }
  {
    using T = CaptionParam;
    // dwColor can be typed in hex, as ParseNumber reads the prefix, but it is printed in decimal:
    // 0xFF comes back as 255.
    records.push_back(MakeRecord<T>(
        "CaptionParam", [](IConfConfig& c, T* o) { c.ReadCaptionParam(o); },
        [](IConfConfig& c, const T& v) { c.WriteCaptionParam(v); },
        {Text("strContent", &T::strContent), Number("dwColor", &T::dwColor), Number("nSize", &T::nSize),
         Number("nShowType", &T::nShowType)}));
  }
  {
    using T = LocalRecordParam;
    // Some names here also occur in RecordParam, such as strRecordPath and dwMaxFileSize. Only the
    // record name in front tells them apart, so "LocalRecordParam.strRecordPath=..." leaves the
    // other path alone.
    records.push_back(MakeRecord<T>(
        "LocalRecordParam", [](IConfConfig& c, T* o) { c.ReadLocalRecordParam(o); },
        [](IConfConfig& c, const T& v) { c.WriteLocalRecordParam(v); },
        {Number("bEnableLocalRecord", &T::bEnableLocalRecord), Number("bRecordAudio", &T::bRecordAudio),
         Number("bRecordVideo", &T::bRecordVideo), Text("strRecordPath", &T::strRecordPath),
         Number("dwSaveDays", &T::dwSaveDays), Number("dwMaxFileSize", &T::dwMaxFileSize)}));
  }
  {
    using T = MediaShareParam;
    // Setting lsPlayList replaces the whole list, and each comma starts a new entry: "a.mp4,b.mp4"
    // gives two. An entry that contains a comma itself cannot be set this way.
    records.push_back(MakeRecord<T>(
        "MediaShareParam", [](IConfConfig& c, T* o) { c.ReadMediaShareParam(o); },
        [](IConfConfig& c, const T& v) { c.WriteMediaShareParam(v); },
        {Number("nAudioEncoderID", &T::nAudioEncoderID), Number("nAudioFEC", &T::nAudioFEC),
         Number("nVideoEncoderID", &T::nVideoEncoderID), Number("nVideoFrameRate", &T::nVideoFrameRate),
         Number("nVideoBitrate", &T::nVideoBitrate), Number("bShareAudio", &T::bShareAudio),
         Number("bShareVideo", &T::bShareVideo), Number("bUserRawVideSize", &T::bUserRawVideSize),
         Number("bAutoAdjust", &T::bAutoAdjust), Number("bShowPlayList", &T::bShowPlayList),
         List("lsPlayList", &T::lsPlayList)}));
  }
  {
    using T = AppShareParam;
    records.push_back(MakeRecord<T>(
        "AppShareParam", [](IConfConfig& c, T* o) { c.ReadAppShareParam(o); },
        [](IConfConfig& c, const T& v) { c.WriteAppShareParam(v); },
        {Number("nQualityBias", &T::nQualityBias), Number("bShareSound", &T::bShareSound),
         Number("bUseDriver", &T::bUseDriver)}));
  }
  {
    using T = MsgNotifyParam;
    records.push_back(MakeRecord<T>(
        "MsgNotifyParam", [](IConfConfig& c, T* o) { c.ReadMsgNotifyParam(o); },
        [](IConfConfig& c, const T& v) { c.WriteMsgNotifyParam(v); },
        {Number("bMsgFlashWindow", &T::bMsgFlashWindow), Number("bMsgAudioNotify", &T::bMsgAudioNotify),
         Number("bMsgPopupWindow", &T::bMsgPopupWindow), Number("bMsgHotShow", &T::bMsgHotShow),
         Text("strMsgNotifyAudioPath", &T::strMsgNotifyAudioPath), Number("bKnockWndNotify", &T::bKnockWndNotify),
         Number("bKnockAudioNotify", &T::bKnockAudioNotify),
         Text("strKnockNotifyAudioPath", &T::strKnockNotifyAudioPath), Number("bShowUserTips", &T::bShowUserTips),
         Number("bSaveChatMsg", &T::bSaveChatMsg), Text("strChatmsgSavePath", &T::strChatmsgSavePath),
         Number("bAllowVoicePrompts", &T::bAllowVoicePrompts)}));
  }
  {
    using T = VideoOSDParam;
    // Both items have the same struct type, so the dotted names keep them apart. They are printed
    // as flat keys such as "DateTime.nPos", not as nested objects.
    records.push_back(MakeRecord<T>(
        "VideoOSDParam", [](IConfConfig& c, T* o) { c.ReadOSDParam(o); },
        [](IConfConfig& c, const T& v) { c.WriteOSDParam(v); },
        {NumberIn("DateTime.nPos", &T::DateTime, &VideoOSDItem::nPos),
         NumberIn("DateTime.nSize", &T::DateTime, &VideoOSDItem::nSize),
         NumberIn("DateTime.dwColor", &T::DateTime, &VideoOSDItem::dwColor),
         NumberIn("UserName.nPos", &T::UserName, &VideoOSDItem::nPos),
         NumberIn("UserName.nSize", &T::UserName, &VideoOSDItem::nSize),
         NumberIn("UserName.dwColor", &T::UserName, &VideoOSDItem::dwColor)}));
  }
  {
    using T = DocShareParam;
    records.push_back(MakeRecord<T>(
        "DocShareParam", [](IConfConfig& c, T* o) { c.ReadDocShareParam(o); },
        [](IConfConfig& c, const T& v) { c.WriteDocShareParam(v); },
        {Number("nOutType", &T::nOutType), Number("bSaveNotify", &T::bSaveNotify),
         Number("bSaveInServer", &T::bSaveInServer)}));
  }
  {
    // The configuration gives this setting as a bare int32_t, but fields work through member
    // pointers. This local struct wraps the number so that it can go through MakeRecord like the
    // others.
    struct WaterMark {
      int32_t nTimer = 0;
    };
    // The two functions unwrap the struct again: the reader gets the address of nTimer, the writer
    // its value.
    records.push_back(MakeRecord<WaterMark>(
        "WaterMark", [](IConfConfig& c, WaterMark* o) { c.ReadWaterMarkParam(&o->nTimer); },
        [](IConfConfig& c, const WaterMark& v) { c.WriteWaterMarkParam(v.nTimer); },
        {Number("nTimer", &WaterMark::nTimer)}));
  }
  {
    using T = HotKeyDef;
    records.push_back(MakeRecord<T>(
        "HotKeyDef", [](IConfConfig& c, T* o) { c.ReadHotKeyDefParam(o); },
        [](IConfConfig& c, const T& v) { c.WriteHotKeyDefParam(v); },
        {Number("bEnableHotKey", &T::bEnableHotKey), Number("dwKeyMicMute", &T::dwKeyMicMute),
         Number("dwKeySoundMute", &T::dwKeySoundMute), Number("dwKeyFullWnd", &T::dwKeyFullWnd),
         Number("dwKeyCycleVideoLayout", &T::dwKeyCycleVideoLayout), Number("dwKeyIncVolume", &T::dwKeyIncVolume),
         Number("dwKeyDecVolume", &T::dwKeyDecVolume), Number("dwKeySpeak", &T::dwKeySpeak),
         Number("dwKeyDataControl", &T::dwKeyDataControl), Number("dwKeyRecord", &T::dwKeyRecord),
         Number("dwKeyQuit", &T::dwKeyQuit)}));
  }
  {
    using T = OEMInfo;
    records.push_back(MakeRecord<T>(
        "OEMInfo", [](IConfConfig& c, T* o) { c.ReadOEMInfoParam(o); },
        [](IConfConfig& c, const T& v) { c.WriteOEMInfoParam(v); },
        {Text("sProductName", &T::sProductName), Text("sCopyRight", &T::sCopyRight),
         Text("sCopyRightURL", &T::sCopyRightURL), Text("sMsgBoxTitle", &T::sMsgBoxTitle),
         Text("sMainTitle", &T::sMainTitle), Text("sHotLine", &T::sHotLine), Text("sSubSwitch", &T::sSubSwitch),
         Text("sServiceLink", &T::sServiceLink), Text("sManualFile", &T::sManualFile),
         Text("sTutorialLink", &T::sTutorialLink), Text("sFAQLink", &T::sFAQLink),
         Text("sErrSrvAddr", &T::sErrSrvAddr), Text("sErrUserName", &T::sErrUserName),
         Text("sErrUserPwd", &T::sErrUserPwd), Text("sErrSrvPath", &T::sErrSrvPath),
         Text("sErrReportExe", &T::sErrReportExe), Text("sVersion", &T::sVersion),
         Text("sAboutInfo", &T::sAboutInfo)}));
  }
  {
    using T = UpdateCfg;
    // There is no write function, so both fields are shown, but "UpdateCfg.Timer=5" is answered
    // with "UpdateCfg.Timer cannot be set".
    records.push_back(MakeRecord<T>(
        "UpdateCfg", [](IConfConfig& c, T* o) { c.ReadUpdateCfg(o); }, nullptr,
        {Number("Timer", &T::Timer), Number("LastUpdate", &T::LastUpdate)}));
  }
  {
    using T = UserLastConfigInfo;
    records.push_back(MakeRecord<T>(
        "UserLastConfigInfo", [](IConfConfig& c, T* o) { c.ReadUserLastConfigInfo(o); },
        [](IConfConfig& c, const T& v) { c.WriteUserLastConfigInfo(v); },
        {Number("UserID", &T::UserID), Number("RoomID", &T::RoomID), Text("LastTime", &T::LastTime)}));
  }
  return records;
}

}  // namespace

// Returns one object with a key per record. With showSecrets false, non-empty text marked secret
// comes out as "***"; everything else is printed as it is read.
std::string ConfigToJson(IConfConfig& config, bool showSecrets) {
  rapidjson::StringBuffer buffer;
  Json json(buffer);
  json.StartObject();
  for (const Record& record : Records()) {
    // The writer expects exactly one value after each key, so a record's print has to write one
    // complete object.
    json.Key(record.name.c_str());
    record.print(config, json, showSecrets);
  }
  json.EndObject();
  // The result is copied into the returned string before the buffer goes away. The writer escapes
  // zero bytes inside strings, so the text does not end early.
  return buffer.GetString();
}

// Splits the assignment at its first dot and first "=". In "NetworkParam.dwMTU=1400" these stand
// at 12 and 18, which gives the record "NetworkParam", the five characters "dwMTU" and the value
// "1400". Later dots and equals signs stay in the field name or value, so a password such as
// "a=b.c" arrives whole.
bool SetConfigField(IConfConfig& config, const std::string& assignment, std::string* error) {
  const size_t dot = assignment.find('.');
  const size_t equals = assignment.find('=');
  // A dot that comes only after the "=" belongs to the value, so "Name=1.5" has no record part and
  // is refused.
  if (dot == std::string::npos || equals == std::string::npos || dot > equals) {
    // Only what stands before a "=" is named: the rest may be a password.
    *error = "expected Record.Field=Value" +
             (equals == std::string::npos ? std::string() : ", got " + assignment.substr(0, equals) + "=...");
    return false;
  }
  const std::string name = assignment.substr(0, dot);
  // Names are compared exactly, including case. Once the record is found, its set function decides
  // the result and words any error about the field or value.
  for (const Record& record : Records()) {
    if (record.name == name) {
      return record.set(config, assignment.substr(dot + 1, equals - dot - 1), assignment.substr(equals + 1), error);
    }
  }
  *error = "no record " + name;
  return false;
}

}  // namespace corecli
