#pragma once
// The server-side document converter ("RemoteFileConvert") of the document window: it
// uploads a local document to the room's file server, which converts it into pictures,
// and reports upload, conversion and save states. Slot order is the declaration order.
// Results are HRESULT-style codes.
//
// Threads: the user interface's thread; its events come through the notify given to
// Create, on the converter's own thread.
#include <cstdint>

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
  // A null file manager is accepted: Convert then fails.
  virtual HRESULT Initialize(IFileManager* fileManager) = 0;
  // Starts the converter's thread; 1 for a null notify.
  virtual HRESULT Create(IRemoteFileConvertNotify* notify) = 0;
  // Stops the thread and cancels every upload.
  virtual HRESULT Destroy() = 0;
  // Uploads the file for conversion into pictures of the format: the conversion's id,
  // 0 on failure. A path too long for its field gets an id, reported with state 5.
  virtual uint32_t Convert(const GUID* parent, const char* path, uint8_t saveInServer, const char* outputFormat,
                           uint32_t quality) = 0;
  // Cancels the conversion's upload; an unknown id does nothing. 0.
  virtual HRESULT Cancel(uint32_t convertId) = 0;

 protected:
  ~IRemoteFileConvert() = default;
};
