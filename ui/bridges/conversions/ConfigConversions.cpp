#include "ui/bridges/conversions/ConfigConversions.h"

#include <cstring>
#include <string>

#include "base/Utf8Cut.h"
#include "ui/bridges/conversions/ConversionText.h"

namespace {

// The longest prefix of text that fits size-1 bytes and ends on a UTF-8 character.
size_t ConfigFieldCut(const std::string& text, size_t size) {
  return WBASELIB::Utf8CutLength(text.data(), text.size(), size - 1);
}

// A nil string leaves the field; otherwise its bytes, cut to fit, then zeros to the end.
template <size_t N>
void ConfigTextToField(const ConfigText& property, char (&field)[N]) {
  std::string text;
  if (!NSStringToStdString(property.get(), text)) return;
  const size_t length = ConfigFieldCut(text, N);
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), length);
}

template <size_t N>
std::string ConfigFieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

}  // namespace

bool RoomConfigToRoomConfigObj(const RoomConfig& config, RoomConfigObj* object) {
  if (!object) return false;
  object->bEnableWB = config.bEnableWB;
  object->bEnableApp = config.bEnableApp;
  object->bEnableMedia = config.bEnableMedia;
  object->bEnableChat = config.bEnableChat;
  object->bEnableFile = config.bEnableFile;
  object->bEnableAudio = config.bEnableAudio;
  object->bEnableVideo = config.bEnableVideo;
  object->bEnableMultiVideo = config.bEnableMultiVideo;
  object->bEnableDualDisp = config.bEnableDualDisp;
  object->bEnableAVMix = config.bEnableAVMix;
  object->bWndMode = config.bWndMode;
  object->bEnableVote = int8_t(config.bEnableVote);
  object->dwAudioBrdCount = config.dwAudioBrdCount;
  object->dwVideoBrdCount = config.dwVideoBrdCount;
  object->dwVideoRcvCountChair = config.dwVideoRcvCountChair;
  object->dwVideoRcvCountAttender = config.dwVideoRcvCountAttender;
  object->dwVideoWidth = config.dwVideoWidth;
  object->dwVideoHeight = config.dwVideoHeight;
  object->dwVideoBitrate = config.dwVideoBitrate;
  object->dwVideoFrameRate = config.dwVideoFrameRate;
  object->dwMediaBitrate = config.dwMediaBitrate;
  return true;
}

bool RoomConfigObjToRoomConfig(const RoomConfigObj* object, RoomConfig& config) {
  if (!object) return false;
  config.bEnableWB = object->bEnableWB;
  config.bEnableApp = object->bEnableApp;
  config.bEnableMedia = object->bEnableMedia;
  config.bEnableChat = object->bEnableChat;
  config.bEnableFile = object->bEnableFile;
  config.bEnableAudio = object->bEnableAudio;
  config.bEnableVideo = object->bEnableVideo;
  config.bEnableMultiVideo = object->bEnableMultiVideo;
  config.bEnableDualDisp = object->bEnableDualDisp;
  config.bEnableAVMix = object->bEnableAVMix;
  config.bWndMode = object->bWndMode;
  config.bEnableVote = uint8_t(object->bEnableVote);
  config.dwAudioBrdCount = uint32_t(object->dwAudioBrdCount);
  config.dwVideoBrdCount = uint32_t(object->dwVideoBrdCount);
  config.dwVideoRcvCountChair = uint32_t(object->dwVideoRcvCountChair);
  config.dwVideoRcvCountAttender = uint32_t(object->dwVideoRcvCountAttender);
  config.dwVideoWidth = uint32_t(object->dwVideoWidth);
  config.dwVideoHeight = uint32_t(object->dwVideoHeight);
  config.dwVideoBitrate = uint32_t(object->dwVideoBitrate);
  config.dwVideoFrameRate = uint32_t(object->dwVideoFrameRate);
  config.dwMediaBitrate = uint32_t(object->dwMediaBitrate);
  return true;
}

bool ClientConfigToClientConfigObj(const ClientConfig& config, ClientConfigObj* object) {
  if (!object) return false;
  TextToProperty(config.strClientVersion, object->strClientVersion);
  TextToProperty(config.strGroupName, object->strGroupName);
  TextToProperty(config.strProductName, object->strProductName);
  TextToProperty(config.strProductID, object->strProductID);
  object->wFrontSrvAppID = config.wFrontSrvAppID;
  object->wRoomAppID = config.wRoomAppID;
  object->Series = config.nSeries;
  object->ClientType = config.nClientType;
  object->TerminalType = config.nTerminalType;
  if (object->ClientCapa) {
    object->ClientCapa->nDownloadBitrate = config.nDownloadBitrate;
    object->ClientCapa->nClientMode = config.nClientMode;
  }
  object->bUseVirtualChannel = int8_t(config.bUseVirtualChannel);
  object->bSupportScreenDevice = int8_t(config.bSupportScreenDevice);
  object->bShowUserListTree = int8_t(config.bShowUserListTree);
  object->bOverlayNameOnLocal = int8_t(config.bOverlayNameOnLocal);
  object->bOverlayNameOnRemote = int8_t(config.bOverlayNameOnRemote);
  object->nInitWndMode = config.nInitWndMode;
  object->nInitWndVideoRelayID = config.nInitWndVideoRelayID;
  object->nInitWndDataActive = config.nInitWndDataActive;
  object->nMaxVideoSplitCount = config.nMaxVideoSplitCount;
  object->bDataFullMode = int8_t(config.bDataFullMode);
  object->edition = config.nEdition;
  TextToProperty(config.strAdConfigLink, object->strAdConfigLink);
  StdStringListToNSArray(config.lsDefServer, object->lsDefServer.get());
  if (object->mapAppCustomParam) {
    for (const auto& [key, value] : config.mapAppCustomParam) {
      auto valueText = NSMutableString::make();
      auto keyText = NSMutableString::make();
      StdStringToNSString(value, valueText.get());
      StdStringToNSString(key, keyText.get());
      object->mapAppCustomParam->setObject(valueText, keyText);
    }
  }
  return RoomConfigToRoomConfigObj(config.config, object->config.get());
}

bool ClientConfigObjToClientConfig(const ClientConfigObj* object, ClientConfig& config) {
  if (!object) return false;
  PropertyToText(object->strClientVersion, config.strClientVersion);
  PropertyToText(object->strGroupName, config.strGroupName);
  PropertyToText(object->strProductName, config.strProductName);
  PropertyToText(object->strProductID, config.strProductID);
  config.wFrontSrvAppID = object->wFrontSrvAppID;
  config.wRoomAppID = object->wRoomAppID;
  config.nSeries = object->Series;
  config.nClientType = object->ClientType;
  config.nTerminalType = object->TerminalType;
  if (object->ClientCapa) {
    config.nDownloadBitrate = object->ClientCapa->nDownloadBitrate;
    config.nClientMode = object->ClientCapa->nClientMode;
  }
  config.bUseVirtualChannel = uint8_t(object->bUseVirtualChannel);
  config.bSupportScreenDevice = uint8_t(object->bSupportScreenDevice);
  config.bShowUserListTree = uint8_t(object->bShowUserListTree);
  config.bOverlayNameOnLocal = uint8_t(object->bOverlayNameOnLocal);
  config.bOverlayNameOnRemote = uint8_t(object->bOverlayNameOnRemote);
  config.nInitWndMode = object->nInitWndMode;
  config.nInitWndVideoRelayID = object->nInitWndVideoRelayID;
  config.nInitWndDataActive = object->nInitWndDataActive;
  config.nMaxVideoSplitCount = object->nMaxVideoSplitCount;
  config.bDataFullMode = uint8_t(object->bDataFullMode);
  PropertyToText(object->strAdConfigLink, config.strAdConfigLink);
  NSArrayToStdStringList(object->lsDefServer.get(), config.lsDefServer);
  if (object->mapAppCustomParam) {
    for (const auto& [key, value] : object->mapAppCustomParam->entries()) {
      if (!value) continue;
      std::string keyText, valueText;
      if (NSStringToStdString(ns_cast<NSString>(key).get(), keyText) &&
          NSStringToStdString(ns_cast<NSString>(value).get(), valueText))
        config.mapAppCustomParam.emplace(std::move(keyText), std::move(valueText));
    }
  }
  return RoomConfigObjToRoomConfig(object->config.get(), config.config);
}

bool LoginParamToLoginParamObj(const LoginParam& param, LoginParamObj* object) {
  if (!object) return false;
  object->bSetServerAddr = int8_t(param.bSetServerAddr);
  object->bLoginWithUnRegister = int8_t(param.bLoginWithUnRegister);
  object->bSaveUserPassword = int8_t(param.bSaveUserPassword);
  object->bAutoLogin = int8_t(param.bAutoLogin);
  object->bRunFromCmdLine = int8_t(param.bRunFromCmdLine);
  object->nUserLoginType = param.nUserLoginType;
  object->nJoinType = param.nJoinType;
  object->dwLoginRoomID = param.dwLoginRoomID;
  StdStringListToNSArray(param.lsServerAddr, object->lsServerAddr.get());
  StdStringListToNSArray(param.lsUserName, object->lsUserName.get());
  StdStringListToNSArray(param.lsNickName, object->lsNickName.get());
  TextToProperty(param.strLastServerAddr, object->strLastServerAddr);
  TextToProperty(param.strLastUserName, object->strLastUserName);
  TextToProperty(param.strLastNickName, object->strLastNickName);
  TextToProperty(param.strUserPassword, object->strUserPassword);
  TextToProperty(param.strRoomPassword, object->strRoomPassword);
  TextToProperty(param.strLoginAddrLink, object->strLoginAddrLink);
  TextToProperty(param.strRunSeq, object->strRunSeq);
  TextToProperty(param.token, object->token);
  return true;
}

bool LoginParamObjToLoginParam(const LoginParamObj* object, LoginParam& param) {
  if (!object) return false;
  param.bSetServerAddr = uint8_t(object->bSetServerAddr);
  param.bLoginWithUnRegister = uint8_t(object->bLoginWithUnRegister);
  param.bSaveUserPassword = uint8_t(object->bSaveUserPassword);
  param.bAutoLogin = uint8_t(object->bAutoLogin);
  param.bRunFromCmdLine = uint8_t(object->bRunFromCmdLine);
  param.nUserLoginType = object->nUserLoginType;
  param.nJoinType = object->nJoinType;
  param.dwLoginRoomID = uint32_t(object->dwLoginRoomID);
  NSArrayToStdStringList(object->lsServerAddr.get(), param.lsServerAddr);
  NSArrayToStdStringList(object->lsUserName.get(), param.lsUserName);
  NSArrayToStdStringList(object->lsNickName.get(), param.lsNickName);
  PropertyToText(object->strLastServerAddr, param.strLastServerAddr);
  PropertyToText(object->strLastUserName, param.strLastUserName);
  PropertyToText(object->strLastNickName, param.strLastNickName);
  PropertyToText(object->strUserPassword, param.strUserPassword);
  PropertyToText(object->strRoomPassword, param.strRoomPassword);
  PropertyToText(object->strLoginAddrLink, param.strLoginAddrLink);
  PropertyToText(object->strRunSeq, param.strRunSeq);
  PropertyToText(object->token, param.token);
  return true;
}

bool NetworkParamToNetworkParamObj(const NetworkParam& param, NetworkParamObj* object) {
  if (!object) return false;
  object->bSetServerPort = int8_t(param.bSetServerPort);
  object->dwServerPort = param.dwServerPort;
  object->bUserProxy = int8_t(param.bUserProxy);
  if (WNetProxyObj* proxy = object->Proxy.get()) {
    proxy->nProxyType = param.nProxyType;
    // The address as the user gave it; the resolved one when there is none.
    TextToProperty(param.strProxyAddr.empty() ? ConfigFieldText(param.strProxyIP) : param.strProxyAddr,
                   proxy->strProxyIP);
    proxy->wProxyPort = param.wProxyPort;
    TextToProperty(ConfigFieldText(param.strUserName), proxy->strUserName);
    TextToProperty(ConfigFieldText(param.strPassword), proxy->strPassword);
  }
  object->bEnableQos = int8_t(param.bEnableQos);
  object->bPreferLoginIP = int8_t(param.bPreferLoginIP);
  object->bReuseUdpPort = int8_t(param.bReuseUdpPort);
  object->dwMTU = param.dwMTU;
  return true;
}

bool NetworkParamObjToNetworkParam(const NetworkParamObj* object, NetworkParam& param) {
  if (!object) return false;
  param.bSetServerPort = uint8_t(object->bSetServerPort);
  param.dwServerPort = uint32_t(object->dwServerPort);
  param.bUserProxy = uint8_t(object->bUserProxy);
  if (const WNetProxyObj* proxy = object->Proxy.get()) {
    param.nProxyType = proxy->nProxyType;
    ConfigTextToField(proxy->strProxyIP, param.strProxyIP);
    // The stored address, which the container resolves again when it applies the proxy.
    PropertyToText(proxy->strProxyIP, param.strProxyAddr);
    param.wProxyPort = proxy->wProxyPort;
    ConfigTextToField(proxy->strUserName, param.strUserName);
    ConfigTextToField(proxy->strPassword, param.strPassword);
  }
  param.bEnableQos = uint8_t(object->bEnableQos);
  param.bPreferLoginIP = uint8_t(object->bPreferLoginIP);
  param.bReuseUdpPort = uint8_t(object->bReuseUdpPort);
  param.dwMTU = uint32_t(object->dwMTU);
  return true;
}

bool CaptionParamToCaptionParamObj(const CaptionParam& param, CaptionParamObj* object) {
  if (!object) return false;
  TextToProperty(param.strContent, object->strContent);
  object->dwColor = param.dwColor;
  object->nSize = param.nSize;
  object->nShowType = param.nShowType;
  return true;
}

bool CaptionParamObjToCaptionParam(const CaptionParamObj* object, CaptionParam& param) {
  if (!object) return false;
  PropertyToText(object->strContent, param.strContent);
  param.dwColor = uint32_t(object->dwColor);
  param.nSize = object->nSize;
  param.nShowType = object->nShowType;
  return true;
}
