#pragma once
// The lists of the Multi-AV component's senders and receivers, found by stream key.
// They are written against what they call of a stream, so any class with these
// operations fits (the media sender and receiver, and the tests' own streams):
//   GetMediaType(), GetMediaId(), GetUserId(), GetStreamId(), Stop(),
//   SetDataSink(sink, user data), and bool GetQosState(QosState*), false while the
//   stream has no QoS client; a sender also ReleaseSource().
// The managers own the streams still listed when they go.
//
// Threads: every operation takes the manager's lock (recursive; the component takes it
// around compound operations too). RemoveAll stops the streams after releasing it.
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "Sonvix/avqostransfer/QosState.h"
#include "Sonvix/wmultiavmp/mediasession.h"
#include "base/WLock.h"

namespace wmultiavmp {

// Loss statistic of the streams: send maximum, minimum, average; receive the same.
struct MediaLossStatistic {
  int32_t sendMax = 0;
  int32_t sendMin = 0;
  int32_t sendAvg = 0;
  int32_t recvMax = 0;
  int32_t recvMin = 0;
  int32_t recvAvg = 0;
};

namespace detail {

// Widens max and min by each stream's loss rate and sets avg to their mean; leaves all
// three as they were when no stream has a QoS client.
template <class Stream>
void AddLossStatistic(const std::list<Stream*>& streams, int32_t* maximum, int32_t* minimum, int32_t* average) {
  int32_t counted = 0;
  int64_t sum = 0;
  for (Stream* stream : streams) {
    QosState state;
    if (!stream->GetQosState(&state)) continue;
    const auto loss = int32_t(state.lossRate);
    if (counted == 0 || loss > *maximum) *maximum = loss;
    if (counted == 0 || loss < *minimum) *minimum = loss;
    sum += loss;
    ++counted;
  }
  if (counted > 0) *average = int32_t((*average + sum) / counted);
}

}  // namespace detail

template <class Stream>
class TMediaStreamList : public std::list<Stream*> {
 public:
  TMediaStreamList() = default;
  virtual ~TMediaStreamList() {
    for (Stream* stream : *this) delete stream;
  }
  TMediaStreamList(const TMediaStreamList&) = delete;
  TMediaStreamList& operator=(const TMediaStreamList&) = delete;

  WBASELIB::WLock& Lock() { return m_lock; }
  void Add(Stream* stream) {
    WBASELIB::WAutoLock guard(&m_lock);
    this->push_back(stream);
  }
  void SetDataSinkAll(IMediaDataSink* sink, uint64_t userData) {
    WBASELIB::WAutoLock guard(&m_lock);
    for (Stream* stream : *this) stream->SetDataSink(sink, userData);
  }

 protected:
  // Empties the list under the lock and hands back what it held.
  std::list<Stream*> TakeAll() {
    WBASELIB::WAutoLock guard(&m_lock);
    std::list<Stream*> taken;
    taken.swap(*this);
    return taken;
  }
  template <class Match>
  Stream* FindIf(Match match, bool unlink) {
    WBASELIB::WAutoLock guard(&m_lock);
    for (auto it = this->begin(); it != this->end(); ++it) {
      if (!match(*it)) continue;
      Stream* found = *it;
      if (unlink) this->erase(it);
      return found;
    }
    return nullptr;
  }

  WBASELIB::WLock m_lock;
};

template <class Sender>
class TMediaSenderManager : public TMediaStreamList<Sender> {
 public:
  Sender* Find(uint8_t mediaType, const std::string& mediaId) { return this->FindIf(Key(mediaType, mediaId), false); }
  Sender* Take(uint8_t mediaType, const std::string& mediaId) { return this->FindIf(Key(mediaType, mediaId), true); }
  void RemoveAll() {
    for (Sender* sender : this->TakeAll()) {
      sender->Stop();
      sender->ReleaseSource();
      delete sender;
    }
  }
  void SetDataSink(uint8_t mediaType, const std::string& mediaId, IMediaDataSink* sink, uint64_t userData) {
    WBASELIB::WAutoLock guard(&this->m_lock);
    for (Sender* sender : *this) {
      if (sender->GetMediaType() == mediaType && sender->GetMediaId() == mediaId) sender->SetDataSink(sink, userData);
    }
  }
  void AddSendStatistic(MediaLossStatistic* statistic) {
    WBASELIB::WAutoLock guard(&this->m_lock);
    detail::AddLossStatistic(*this, &statistic->sendMax, &statistic->sendMin, &statistic->sendAvg);
  }

 private:
  static auto Key(uint8_t mediaType, const std::string& mediaId) {
    return [mediaType, &mediaId](Sender* s) { return s->GetMediaType() == mediaType && s->GetMediaId() == mediaId; };
  }
};

template <class Receiver>
class TMediaReceiverManager : public TMediaStreamList<Receiver> {
 public:
  Receiver* Find(const std::string& userId, uint8_t mediaType, const std::string& mediaId) {
    return this->FindIf(Key(userId, mediaType, mediaId), false);
  }
  Receiver* FindByStreamId(const std::string& streamId) {
    return this->FindIf([&streamId](Receiver* r) { return r->GetStreamId() == streamId; }, false);
  }
  Receiver* Take(const std::string& userId, uint8_t mediaType, const std::string& mediaId) {
    return this->FindIf(Key(userId, mediaType, mediaId), true);
  }
  void RemoveAll() {
    for (Receiver* receiver : this->TakeAll()) {
      receiver->Stop();
      delete receiver;
    }
  }
  void SetDataSink(const std::string& userId, uint8_t mediaType, const std::string& mediaId, IMediaDataSink* sink,
                   uint64_t userData) {
    WBASELIB::WAutoLock guard(&this->m_lock);
    if (Receiver* receiver = Find(userId, mediaType, mediaId)) receiver->SetDataSink(sink, userData);
  }
  void AddRecvStatistic(MediaLossStatistic* statistic) {
    WBASELIB::WAutoLock guard(&this->m_lock);
    detail::AddLossStatistic(*this, &statistic->recvMax, &statistic->recvMin, &statistic->recvAvg);
  }

 private:
  static auto Key(const std::string& userId, uint8_t mediaType, const std::string& mediaId) {
    return [&userId, mediaType, &mediaId](Receiver* r) {
      return r->GetUserId() == userId && r->GetMediaType() == mediaType && r->GetMediaId() == mediaId;
    };
  }
};

class CMediaSender;
class CMediaReceiver;
using CMediaSenderManager = TMediaSenderManager<CMediaSender>;
using CMediaReceiverManager = TMediaReceiverManager<CMediaReceiver>;

}  // namespace wmultiavmp
