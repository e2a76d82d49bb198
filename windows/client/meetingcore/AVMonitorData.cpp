/*
 * Turns the JSON texts a monitor delivers into typed records and answers lookups with copies of
 * them. A text is parsed on the delivering thread, its title picks the kind of record, and a Fill
 * overload moves the known members across. Kinds that exist once per stream are built as new
 * records and swapped into a list by stream key; the single records are filled in place. Writers
 * and readers meet at m_lock, and a lookup finishes its copy before it lets go of the lock.
 */
#include "windows/client/meetingcore/AVMonitorData.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace meetingcore {

namespace {

using Json = rapidjson::Value;

// Iterative: a deeply nested text cannot exhaust the monitor thread's stack.
constexpr unsigned kParseFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseStopWhenDoneFlag;

// FindMember needs a JSON object, which OnMonitorData checks before a reader runs. A repeated name
// yields its first occurrence. The pointer reaches into the document and dies with it, so the
// readers copy the value out at once.
const Json* Member(const Json& object, const char* name) {
  const auto found = object.FindMember(name);
  return found == object.MemberEnd() ? nullptr : &found->value;
}

// Each reader leaves the field as it is when the member is missing or of another kind.
void ReadText(const Json& object, const char* name, std::string* field) {
  // Passing the length keeps a text with an embedded zero character whole.
  if (const Json* value = Member(object, name); value && value->IsString())
    field->assign(value->GetString(), value->GetStringLength());
}

void ReadInt(const Json& object, const char* name, int32_t* field) {
  // IsInt accepts whole numbers that fit 32 signed bits: 30 is stored, while 30.0 and 3000000000
  // leave the field alone.
  if (const Json* value = Member(object, name); value && value->IsInt()) *field = value->GetInt();
}

void ReadBool(const Json& object, const char* name, bool* field) {
  if (const Json* value = Member(object, name); value && value->IsBool()) *field = value->GetBool();
}

void ReadFloat(const Json& object, const char* name, float* field) {
  const Json* value = Member(object, name);
  // IsNumber takes integers too, so 12 and 12.5 both arrive.
  if (!value || !value->IsNumber()) return;
  const double number = value->GetDouble();
  constexpr double kLargest = double(std::numeric_limits<float>::max());
  // Converting a double beyond float's range is undefined, so 1e39, past the limit of about
  // 3.4e38, is dropped. The negated form also turns away a NaN, which fails both comparisons.
  if (!(number >= -kLargest && number <= kLargest)) return;
  *field = float(number);
}

// Without "mt" the type stays as the record's constructor chose it, for example 2 in a
// VideoEncodeStat and -1 in a SendQosStat.
void ReadHead(const Json& object, MonitorStreamHead* head) {
  ReadText(object, "duid", &head->duid);
  ReadText(object, "gid", &head->gid);
  ReadText(object, "sid", &head->sid);
  ReadText(object, "mID", &head->mediaId);
  ReadInt(object, "mt", &head->mediaType);
}

// The overloads share one name so that Parsed can pick by record type at compile time. A new
// per-stream kind needs its own Fill and its own SameStream.
void Fill(const Json& object, AudioCaptureStat* stat) {
  ReadHead(object, stat);
  ReadInt(object, "srs", &stat->srs);
  ReadInt(object, "srr", &stat->srr);
}

void Fill(const Json& object, VideoEncodeStat* stat) {
  ReadHead(object, stat);
  ReadInt(object, "frmr", &stat->frmr);
  ReadInt(object, "br", &stat->br);
  ReadInt(object, "vw", &stat->vw);
  ReadInt(object, "vh", &stat->vh);
  ReadBool(object, "svc", &stat->svc);
  ReadInt(object, "codecID", &stat->codecID);
}

void Fill(const Json& object, SendQosStat* stat) {
  ReadHead(object, stat);
  ReadInt(object, "pktlr", &stat->pktlr);
  ReadInt(object, "rtt", &stat->rtt);
  ReadInt(object, "jitter", &stat->jitter);
}

void Fill(const Json& object, RecvQosStat* stat) {
  ReadHead(object, stat);
  ReadText(object, "suid", &stat->suid);
  ReadInt(object, "frmr", &stat->frmr);
  ReadInt(object, "br", &stat->br);
  ReadInt(object, "pktlr", &stat->pktlr);
  ReadInt(object, "rtt", &stat->rtt);
  ReadInt(object, "jitter", &stat->jitter);
}

void Fill(const Json& object, NetBitrateStat* stat) {
  ReadFloat(object, "usb", &stat->usb);
  ReadFloat(object, "tsb", &stat->tsb);
  ReadFloat(object, "totsb", &stat->totsb);
  ReadFloat(object, "urb", &stat->urb);
  ReadFloat(object, "trb", &stat->trb);
  ReadFloat(object, "totrb", &stat->totrb);
}

// The key is the media id alone, whatever type the text gave. It must agree with the test in
// FindVideoEncodeStat, or a lookup could miss a held record.
bool SameStream(const VideoEncodeStat& a, const VideoEncodeStat& b) { return a.mediaId == b.mediaId; }
// Type and id together form the key: type 1 with id "0" and type 2 with id "0" are two streams.
bool SameStream(const SendQosStat& a, const SendQosStat& b) {
  return a.mediaType == b.mediaType && a.mediaId == b.mediaId;
}
// Two users may both have a stream of type 2 with id "0"; suid keeps their records apart.
bool SameStream(const RecvQosStat& a, const RecvQosStat& b) {
  return a.suid == b.suid && a.mediaType == b.mediaType && a.mediaId == b.mediaId;
}

// A new record from its initial values; it takes the place of the stream's old one.
template <class Stat>
std::unique_ptr<Stat> Parsed(const Json& object) {
  auto stat = std::make_unique<Stat>();
  // Nothing is merged from the old record: a text without "rtt" yields -1 even when the one before
  // said 40.
  Fill(object, stat.get());
  return stat;
}

// Call with m_lock held. With ids "1" and "2" in the list, a new "1" takes over slot 0 and the
// length stays 2, while a "3" is appended. A key therefore occurs at most once, which lets CopyOf
// stop at its first match.
template <class Stat>
void Replace(std::vector<std::unique_ptr<Stat>>* list, std::unique_ptr<Stat> stat) {
  for (auto& held : *list) {
    if (!SameStream(*held, *stat)) continue;
    // The old record is freed here. No reader can still point at it, since lookups hand out
    // copies.
    held = std::move(stat);
    return;
  }
  list->push_back(std::move(stat));
}

// Call with m_lock held. The returned copy is complete before the caller's lock guard is
// destroyed.
template <class Stat, class Match>
std::optional<Stat> CopyOf(const std::vector<std::unique_ptr<Stat>>& list, Match&& match) {
  for (const auto& held : list)
    if (match(*held)) return *held;
  return std::nullopt;
}

}  // namespace

void AVMonitorData::OnMonitorData(const char* json, const char* /*key*/, void* /*userData*/) {
  if (!json) return;
  rapidjson::Document document;
  // Parsing stops once the root value is complete, so text after it is ignored.
  document.Parse<kParseFlags>(json);
  if (document.HasParseError() || !document.IsObject()) return;
  std::string title;
  // A missing title, or one that is not text, matches none of the branches below.
  ReadText(document, "title", &title);
  // Parsed before the lock: the readers wait only for the swap.
  if (title == "vei") {
    auto stat = Parsed<VideoEncodeStat>(document);
    std::lock_guard<std::mutex> hold(m_lock);
    Replace(&m_encode, std::move(stat));
  } else if (title == "sqos") {
    auto stat = Parsed<SendQosStat>(document);
    std::lock_guard<std::mutex> hold(m_lock);
    Replace(&m_sendQos, std::move(stat));
  } else if (title == "rqos") {
    auto stat = Parsed<RecvQosStat>(document);
    std::lock_guard<std::mutex> hold(m_lock);
    Replace(&m_recvQos, std::move(stat));
  } else if (title == "aci") {
    std::lock_guard<std::mutex> hold(m_lock);
    // Members the text omits keep their earlier values: after srs 1 and srr 2, a text with only
    // srs 5 leaves 5 and 2.
    Fill(document, &m_audioCapture);
  } else if (title == "acrst") {
    std::lock_guard<std::mutex> hold(m_lock);
    ReadHead(document, &m_audioRestart);
  } else if (title == "vcrst") {
    std::lock_guard<std::mutex> hold(m_lock);
    ReadHead(document, &m_videoRestart);
  } else if (title == "nbr") {
    std::lock_guard<std::mutex> hold(m_lock);
    Fill(document, &m_bitrate);
  }
}

void AVMonitorData::StartMonitor() {
  // The user data is null because OnMonitorData ignores it.
  if (m_monitor) m_monitor->AddMonitorDataSink(this, nullptr);
}

// The destructor does not unregister, so a started object has to be stopped before it is
// destroyed.
void AVMonitorData::StopMonitor() {
  if (m_monitor) m_monitor->RemoveMonitorDataSink(this);
}

AudioCaptureStat AVMonitorData::GetAudioCaptureStat() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_audioCapture;
}

std::optional<VideoEncodeStat> AVMonitorData::FindVideoEncodeStat(const std::string& mediaId) {
  std::lock_guard<std::mutex> hold(m_lock);
  return CopyOf(m_encode, [&](const VideoEncodeStat& stat) { return stat.mediaId == mediaId; });
}

std::optional<SendQosStat> AVMonitorData::FindSendQosStat(int32_t mediaType, const std::string& mediaId) {
  std::lock_guard<std::mutex> hold(m_lock);
  return CopyOf(m_sendQos,
                [&](const SendQosStat& stat) { return stat.mediaType == mediaType && stat.mediaId == mediaId; });
}

std::optional<RecvQosStat> AVMonitorData::FindRecvQosStat(const std::string& suid, int32_t mediaType,
                                                           const std::string& mediaId) {
  std::lock_guard<std::mutex> hold(m_lock);
  return CopyOf(m_recvQos, [&](const RecvQosStat& stat) {
    return stat.suid == suid && stat.mediaType == mediaType && stat.mediaId == mediaId;
  });
}

CaptureRestartStat AVMonitorData::GetAudioRestartStat() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_audioRestart;
}

CaptureRestartStat AVMonitorData::GetVideoRestartStat() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_videoRestart;
}

NetBitrateStat AVMonitorData::GetNetBitrateStat() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_bitrate;
}

// No lock is needed: the pointer is const and no record is read.
uint16_t AVMonitorData::GetNetType() { return m_monitor ? m_monitor->GetNetType() : 0; }

}  // namespace meetingcore
