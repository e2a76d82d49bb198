/*
 * Turns a QoS packet into one line of text by acting as the parser's message processor. Describe
 * clears the recorded lines and runs the parser, whose callbacks format their message and store it
 * through Add. It then joins the packet type with the first stored text, or with the reason
 * nothing was dispatched. That reason is caught from the library's log through a process-wide
 * observer, so Describe calls take turns under a lock.
 */
#include "tools/qostool/QosPacketPrinter.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "Sonvix/avqostransfer/QosLog.h"
#include "Sonvix/congestionController/CcLog.h"
#include "Sonvix/congestionController/TransportFeedback.h"

namespace qostool {

namespace {

// Declared apart from the definition because GCC does not accept the attribute there. It makes the
// compiler check the arguments against the format.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Cuts its result at 511 characters. Callers therefore append hex dumps, lists and peer text to
// the result instead of passing them through here.
std::string Format(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  return text;
}

// Bytes 34 12 give 0x1234. Reading byte by byte works at any alignment and on any host byte order.
uint16_t LeU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t LeU32(const uint8_t* p) {
  // Each byte is widened first, because shifting a promoted int left by 24 could reach its sign
  // bit.
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// A peer's text with every unprintable byte, quote and backslash written as \xNN, so
// that a packet stays on one line.
std::string Printable(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, byte 0xE9 would be negative and print as \xffffffe9 without this cast.
    const auto byte = static_cast<unsigned char>(c);
    // Escaping the backslash as \x5c keeps a literal \x in the text distinct from an escape
    // written here.
    if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\') {
      out += Format("\\x%02x", byte);
    } else {
      out += c;
    }
  }
  return out;
}

// The library's lines while one packet is read (one reader at a time).
std::mutex g_reasonMutex;
// Guarded by g_reasonMutex and emptied at the start of each Describe.
std::string g_reason;
void KeepReason(int /*level*/, const char* text) {
  // The first line logged for the packet wins, and later ones are ignored.
  if (g_reason.empty()) g_reason = text;
}

}  // namespace

std::string Hex(const uint8_t* data, uint32_t length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (uint32_t i = 0; i < length; ++i) {
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 0x0F];
  }
  return out;
}

// Skips white space even between the two digits of a byte, so "0 a F3" gives 0a f3. On false, out
// keeps the bytes read before the failure.
bool ParseHex(const std::string& text, std::vector<uint8_t>* out) {
  out->clear();
  // The pending high digit, or -1 when the next digit starts a new byte.
  int high = -1;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else return false;
    if (high < 0) {
      high = v;
    } else {
      out->push_back(static_cast<uint8_t>(high << 4 | v));
      high = -1;
    }
  }
  // A digit left over means an odd count: "abc" stores ab and fails. Empty text succeeds with no
  // bytes.
  return high < 0;
}

// The parser is given this object's address, so the printer must stay in place while its parser is
// in use.
QosPacketPrinter::QosPacketPrinter() { m_parser.SetMsgProcessor(this); }

// Does not clear m_lines, so text recorded here stays until the next Describe, and does not
// capture the log.
bool QosPacketPrinter::Parse(const uint8_t* data, uint32_t length, uint32_t channelId, uint32_t sessionId) {
  return m_parser.Parse(data, length, channelId, sessionId);
}

std::string QosPacketPrinter::Describe(const uint8_t* data, uint32_t length, uint32_t channelId, uint32_t sessionId) {
  // Held for the whole call, since the observer and g_reason are shared by every printer in the
  // process.
  std::lock_guard<std::mutex> guard(g_reasonMutex);
  g_reason.clear();
  avqos_transfer::SetQosLogObserver(&KeepReason);
  m_lines.clear();
  const bool accepted = m_parser.Parse(data, length, channelId, sessionId);
  // Removed right after parsing, so that later library lines do not end up in g_reason.
  avqos_transfer::SetQosLogObserver(nullptr);
  std::string head = "empty";
  if (length > 0) {
    // The low four bits are the type. Byte 0x53 reads as type 3, sub 5. Byte 0xD5 is type 5, and
    // its upper bits 13 masked with 7 give sub 5.
    const unsigned type = data[0] & 0x0F;
    // Only control and V1 packets have a sub-type; the V1 one is three bits wide.
    if (type == 3) head = Format("type=3 sub=%u", data[0] >> 4);
    else if (type == 5) head = Format("type=5 sub=%u", (data[0] >> 4) & 7);
    else head = Format("type=%u", type);
  }
  // A stored line takes precedence over the parser's result, so a message that was dispatched and
  // then refused is still shown. If several were stored, the first is printed.
  if (!m_lines.empty()) {
    std::string out = head + " " + m_lines.front();
    if (!accepted) out += " (refused by the processor)";
    return out;
  }
  if (accepted) return head + " accepted, nothing dispatched";
  // The general wording stands in when the library logged nothing while parsing.
  return head + " dropped: " + (g_reason.empty() ? "breaks a rule of its format" : g_reason);
}

// Every callback ends here, so each message closes with its channel and session in the same form.
void QosPacketPrinter::Add(const std::string& text, uint32_t channelId, uint32_t sessionId) {
  m_lines.push_back(text + Format(" [%u, %u]", channelId, sessionId));
}

bool QosPacketPrinter::OnDataUnit(uint8_t k, uint8_t r, uint16_t sequence, const uint8_t* items, uint32_t itemCount,
                                  uint32_t itemLength, uint32_t channelId, uint32_t sessionId) {
  std::string text = Format("DataUnit k=%u r=%u seq=%u count=%u len=%u items=", k, r, sequence, itemCount, itemLength);
  for (uint32_t i = 0; i < itemCount; ++i) {
    if (i) text += ",";
    // Items lie back to back, itemLength bytes each, so item i starts at i * itemLength.
    text += Hex(items + i * itemLength, itemLength);
  }
  Add(text, channelId, sessionId);
  // The printer accepts every data unit. A false here would be a refusal by the processor.
  return true;
}

void QosPacketPrinter::OnState(const QosState& s, uint16_t reportSequence, uint32_t channelId, uint32_t sessionId,
                               uint8_t flagNibble) {
  Add(Format("State seq=%u flags=0x%x lossRate=%u lossBurst=%u fecLossRate=%u bovr=%u bplr=%u bpld=%u bfplr=%u "
             "bc=%u recvBitrate=%u rtt=%u mediaRemb=%u remb=%u",
             reportSequence, flagNibble, s.lossRate, s.lossBurst, s.fecLossRate, s.bovr, s.bplr, s.bpld, s.bfplr, s.bc,
             s.recvBitrate, s.rtt, s.mediaRemb, s.remb),
      channelId, sessionId);
}

void QosPacketPrinter::OnVideoWndWidth(uint16_t width, uint16_t height, uint32_t channelId, uint32_t sessionId) {
  Add(Format("VideoWndWidth width=%u height=%u", width, height), channelId, sessionId);
}

void QosPacketPrinter::OnNACK(const uint8_t* entries, uint32_t count, uint32_t channelId, uint32_t sessionId) {
  std::string text = Format("NACK count=%u entries=", count);
  for (uint32_t i = 0; i < count; ++i) {
    // An entry is two little-endian 16-bit halves: bytes 03 00 05 00 print as 3:0x0005.
    text += Format("%s%u:0x%04x", i ? "," : "", LeU16(entries + 4 * i), LeU16(entries + 4 * i + 2));
  }
  Add(text, channelId, sessionId);
}

void QosPacketPrinter::OnRttMsg(const uint8_t* record, uint32_t channelId, uint32_t sessionId) {
  // The record is a kind byte and four little-endian timestamp bytes. The timestamp starts at an
  // odd offset, hence the bytewise read.
  Add(Format("RTT kind=%u ts=%u", record[0], LeU32(record + 1)), channelId, sessionId);
}

void QosPacketPrinter::OnCfgMsg(const uint8_t* cfg, uint32_t channelId, uint32_t sessionId) {
  // No length is passed, so the body must hold at least kCfgMsgBytes. The other fixed-size V1
  // bodies below follow the same rule with their own constants.
  Add("Cfg bytes=" + Hex(cfg, avqos_transfer::kCfgMsgBytes), channelId, sessionId);
}

void QosPacketPrinter::OnDelayMsg(const avqos_transfer::QosDelayMsg& delay, uint32_t channelId, uint32_t sessionId) {
  std::string hops;
  for (size_t i = 0; i < delay.hopRtts.size(); ++i) hops += Format("%s%u", i ? "," : "", delay.hopRtts[i]);
  // The lists and the text can be longer than one formatted piece: they are appended.
  Add(Format("Delay hop=%u ts=%u bufferDelay=%u last=%u hops=[", delay.hopCount, delay.ts, delay.bufferDelay,
             delay.lastValue) +
          hops + "] text=\"" + Printable(delay.text) + "\"",
      channelId, sessionId);
}

void QosPacketPrinter::OnTransportFeedback(const uint8_t* body, uint32_t length, uint32_t channelId,
                                           uint32_t sessionId) {
  const auto feedback = bitrate_controller::TransportFeedback::ParseFrom(body, length);
  // An unreadable body still stores a line, so Describe shows it as a dispatched message with its
  // length.
  if (!feedback) {
    Add(Format("TransportFeedback len=%u unreadable", length), channelId, sessionId);
    return;
  }
  std::string statuses;
  std::string deltas;
  const auto& packets = feedback->GetReceivedPackets();
  // Index of the next received packet not yet matched. The list has no entries for lost packets,
  // so it moves on only when a sequence matches.
  size_t next = 0;
  for (uint32_t i = 0; i < feedback->GetStatusCount(); ++i) {
    // The cast makes sequences wrap: base 65535 is followed by 0.
    const auto sequence = static_cast<uint16_t>(feedback->GetBaseSequence() + i);
    int symbol = 0;
    if (next < packets.size() && packets[next].sequence == sequence) {
      const int16_t delta = packets[next++].deltaTicks;
      // Status 0 is not received, 1 a delta that fits one unsigned byte, 2 a larger or negative
      // one. With base 10, count 3, and packets 10 and 12 received with deltas 4 and -3, the
      // statuses are 1,0,2 and the deltas 4,-3.
      symbol = (delta >= 0 && delta <= 255) ? 1 : 2;
      deltas += Format("%s%d", deltas.empty() ? "" : ",", delta);
    }
    statuses += Format("%s%d", i ? "," : "", symbol);
  }
  Add(Format("TransportFeedback len=%u base=%u count=%u reftime=%d fbcount=%u statuses=", length,
             feedback->GetBaseSequence(), feedback->GetStatusCount(), feedback->GetBaseTimeTicks(),
             feedback->GetFeedbackSequenceNumber()) +
          statuses + " deltas=" + deltas,
      channelId, sessionId);
}

void QosPacketPrinter::OnVideoEncInfoV1(const uint8_t* body, uint32_t channelId, uint32_t sessionId) {
  Add("VideoEncInfoV1 bytes=" + Hex(body, avqos_transfer::kVideoEncInfoV1Bytes), channelId, sessionId);
}

void QosPacketPrinter::OnVideoEncInfoV1Ack(uint32_t version, uint32_t channelId, uint32_t sessionId) {
  Add(Format("VideoEncInfoV1Ack version=%u", version), channelId, sessionId);
}

void QosPacketPrinter::OnWndInfoV1Ack(uint32_t version, uint32_t channelId, uint32_t sessionId) {
  Add(Format("WndInfoV1Ack version=%u", version), channelId, sessionId);
}

void QosPacketPrinter::OnKeyframeMsg(const uint8_t* record, uint32_t channelId, uint32_t sessionId) {
  // Same five-byte layout as the RTT record: kind, then a little-endian timestamp.
  Add(Format("Keyframe kind=%u ts=%u", record[0], LeU32(record + 1)), channelId, sessionId);
}

// Common form of media, retransmission and probe packets, which differ in the name alone. The
// payload is appended after Format, so its length is not limited.
void QosPacketPrinter::AddV1(const char* name, uint16_t sequence, const uint8_t* payload, uint32_t length,
                             uint8_t keyFlag, uint8_t spatialId, uint8_t temporalId, uint32_t channelId,
                             uint32_t sessionId) {
  Add(Format("%s seq=%u key=%u spatial=%u temporal=%u len=%u payload=", name, sequence, keyFlag, spatialId,
             temporalId, length) +
          Hex(payload, length),
      channelId, sessionId);
}

void QosPacketPrinter::OnDataUnitV1MediaSeg(uint16_t sequence, const uint8_t* payload, uint32_t length,
                                            uint8_t keyFlag, uint8_t spatialId, uint8_t temporalId,
                                            uint32_t channelId, uint32_t sessionId) {
  AddV1("V1MediaSeg", sequence, payload, length, keyFlag, spatialId, temporalId, channelId, sessionId);
}

void QosPacketPrinter::OnDataUnitV1FecPacket(const uint8_t* payload, uint32_t length, uint16_t firstSequence,
                                             uint32_t memberMask, uint8_t repairIndex, uint32_t channelId,
                                             uint32_t sessionId) {
  // The mask is padded to six hex digits: 5 prints as 0x000005.
  Add(Format("V1Fec first=%u mask=0x%06x index=%u len=%u payload=", firstSequence, memberMask, repairIndex, length) +
          Hex(payload, length),
      channelId, sessionId);
}

void QosPacketPrinter::OnDataUnitV1NackPacket(uint16_t sequence, const uint8_t* payload, uint32_t length,
                                              uint8_t keyFlag, uint8_t spatialId, uint8_t temporalId,
                                              uint32_t channelId, uint32_t sessionId) {
  AddV1("V1Retransmission", sequence, payload, length, keyFlag, spatialId, temporalId, channelId, sessionId);
}

void QosPacketPrinter::OnDataUnitV1ProbePacket(uint16_t sequence, const uint8_t* payload, uint32_t length,
                                               uint8_t keyFlag, uint8_t spatialId, uint8_t temporalId,
                                               uint32_t channelId, uint32_t sessionId) {
  AddV1("V1Probe", sequence, payload, length, keyFlag, spatialId, temporalId, channelId, sessionId);
}

void QosPacketPrinter::OnVideoWndSizeV1(const uint8_t* body, uint32_t channelId, uint32_t sessionId) {
  Add("VideoWndSizeV1 bytes=" + Hex(body, avqos_transfer::kVideoWndSizeV1Bytes), channelId, sessionId);
}

void QosPacketPrinter::OnNackReqV1(const std::vector<uint16_t>& sequences, uint32_t channelId, uint32_t sessionId) {
  std::string text = Format("NackReqV1 count=%zu seqs=", sequences.size());
  // Sequences are appended one by one, so a long list is not cut, and an empty one leaves nothing
  // after seqs=.
  for (size_t i = 0; i < sequences.size(); ++i) text += Format("%s%u", i ? "," : "", sequences[i]);
  Add(text, channelId, sessionId);
}

void QosPacketPrinter::OnV1RecvInfoFeedback(const uint8_t* body, uint32_t channelId, uint32_t sessionId) {
  Add("V1RecvInfoFeedback bytes=" + Hex(body, avqos_transfer::kV1RecvInfoFeedbackBytes), channelId, sessionId);
}

}  // namespace qostool
