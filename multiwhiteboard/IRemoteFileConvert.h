#pragma once
// The server-side document converter ("RemoteFileConvert") of the document window. The
// whiteboard core completes the interface; the operations here keep their order among
// its others. Results are HRESULT-style codes.
//
// Threads: main thread; its events come through the notify given to Create.
#include "gantrel/framework/frameunknown.h"

class IFileManager;
class IRemoteFileConvertNotify;

// 3C6E4081-AD5F-4173-84E9-BF2051D78C3A
inline constexpr CLSID CLSID_RemoteFileConvert = {
    0x3C6E4081, 0xAD5F, 0x4173, {0x84, 0xE9, 0xBF, 0x20, 0x51, 0xD7, 0x8C, 0x3A}};
// 4D7F5192-BE60-4284-95FA-C03162E89D4B
inline constexpr IID IID_IRemoteFileConvert = {
    0x4D7F5192, 0xBE60, 0x4284, {0x95, 0xFA, 0xC0, 0x31, 0x62, 0xE8, 0x9D, 0x4B}};

class IRemoteFileConvert : public IUnknown {
 public:
  virtual HRESULT Initialize(IFileManager* fileManager) = 0;
  virtual HRESULT Create(IRemoteFileConvertNotify* notify) = 0;

 protected:
  ~IRemoteFileConvert() = default;
};
