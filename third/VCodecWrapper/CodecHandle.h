#pragma once
// A wrapper's codec object behind the registry's opaque handle: made and opened in one
// step (null when either fails, nothing left behind), closed and freed in one.
#include <new>

namespace vcodec_wrapper {

template <class Codec, class... Args>
void* OpenCodecHandle(Args... args) {
  auto* codec = new (std::nothrow) Codec();
  if (!codec) return nullptr;
  if (!codec->Open(args...)) {
    codec->Close();
    delete codec;
    return nullptr;
  }
  return codec;
}

template <class Codec>
void CloseCodecHandle(void* handle) {
  auto* codec = static_cast<Codec*>(handle);
  if (!codec) return;
  codec->Close();
  delete codec;
}

}  // namespace vcodec_wrapper
