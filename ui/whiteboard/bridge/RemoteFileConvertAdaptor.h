#pragma once
// The interface's way to the server-side document converter of the process: convert,
// cancel and destroy, each answering -1 when there is no converter.
//
// Ownership: the converter belongs to the conference data container and is never
// released here. The live facades share one CRemoteFileNotifyAdaptor and one component
// slot; each new facade re-targets the notify's delegate to its own. The last facade to
// go calls Destroy on the converter unless `destory` did, then frees the notify.
// Threads: the main thread.
#include <cstdint>
#include <functional>
#include <memory>

#include "multiwhiteboard/IRemoteFileConvert.h"
#include "platform/foundation/NSString.h"
#include "ui/whiteboard/bridge/RemoteFileConvertDelegate.h"

class CRemoteFileNotifyAdaptor;

class RemoteFileConvertAdaptor {
 public:
  // How a facade reaches the converter: by default the process's CConfDataContainer,
  // the one registered as IConfDataContainer's instance (InitRemoteFileConvertComponent,
  // then CreateRemoteFileConvert with the notify).
  struct Sources {
    std::function<bool()> init;
    std::function<IRemoteFileConvert*(IRemoteFileConvertNotify* notify)> create;
    static Sources container();
  };

  explicit RemoteFileConvertAdaptor(const std::shared_ptr<RemoteFileConvertDelegate>& delegate,
                                    Sources sources = Sources::container());
  ~RemoteFileConvertAdaptor();
  RemoteFileConvertAdaptor(const RemoteFileConvertAdaptor&) = delete;
  RemoteFileConvertAdaptor& operator=(const RemoteFileConvertAdaptor&) = delete;

  // The shared notify while a facade lives; null otherwise.
  static IRemoteFileConvertNotify* sharedNotify();

  // The conversion id (0: none started, and nothing is sent without a path). Without a
  // parent the fixed folder "36fc4d85,5ee6,4b86,8e,44,31,a8,96,fd,4c,de" is used.
  int64_t convertWithParentGuid(const NSString* parentGuid, const NSString* filePath);
  int64_t cancel(uint32_t convertId);
  // Only the converter the slot holds: none is made during teardown.
  int64_t destory();

 private:
  IRemoteFileConvert* boundConverter();
  Sources m_sources;
};
