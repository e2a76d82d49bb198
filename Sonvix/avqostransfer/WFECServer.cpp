/*
 * Relays FEC packets group by group. A packet entering Write lands in one of at most two window
 * slots, and once a slot holds k packets it is decoded and its gaps are filled from the code.
 * m_lastPushed names the group just before slot 0, and slot positions are counted from it modulo
 * 1024. Retiring a group puts out its remaining packets if it was decoded, or else counts its
 * missing data as lost and may queue a NACK. SetFECParam has to succeed before Write accepts
 * packets.
 */
#include "Sonvix/avqostransfer/WFECServer.h"

#include <algorithm>
#include <cstring>

#include "Sonvix/avqostransfer/QosLog.h"

namespace avqos_transfer {

namespace {
constexpr int kServerLogLevel = 2;
constexpr int kServerGroupNumbers = 1024;
constexpr int kServerNackMaskBits = 16;
// The first request already counts as one send and the test is "sends <= 9", so a group is asked
// for at most ten times.
constexpr uint32_t kServerNackMaxSends = 9;

// The second addition and modulo bring negative differences back into 0..1023: -1 gives 1023, and
// 3 - 1020 gives 7.
int ServerGroupMod(int value) { return ((value % kServerGroupNumbers) + kServerGroupNumbers) % kServerGroupNumbers; }
uint16_t ServerWordOf(const uint8_t* packet) { return static_cast<uint16_t>(packet[0] | (packet[1] << 8)); }
}  // namespace

WFECServer::~WFECServer() { Reset(); }

// Frees everything whose size depends on k, maxr or framelen. With m_decode null, Write refuses
// packets until SetFECParam succeeds again; the source and the NACK settings are kept.
void WFECServer::Reset() {
  wfec_free(m_decode);
  wfec_free(m_encode);
  m_decode = nullptr;
  m_encode = nullptr;
  for (auto& slot : m_slots) slot.reset();
  for (auto& output : m_outputs) output.reset();
  std::fill(std::begin(m_outputPointers), std::end(m_outputPointers), nullptr);
  // m_store holds plain pointers to pool buffers, so they go back to the pool before the map is
  // cleared; clearing first would lose them.
  for (auto& [key, stored] : m_store) m_pool.PutFreeBuffer(stored.buffer);
  m_store.clear();
  m_nacks.clear();
  m_nackAges.clear();
  m_retries.clear();
  m_expiry.clear();
  m_nackCount = 0;
  m_k = m_n = m_maxr = m_framelen = 0;
}

void WFECServer::SetSource(uint32_t userId, uint32_t mediaId) {
  m_sourceUser = userId;
  m_sourceMedia = mediaId;
}

void WFECServer::SetNackParam(bool enabled, uint32_t extraDelayMs, uint32_t rttLimitMs) {
  m_nackEnabled = enabled;
  m_extraDelay = extraDelayMs;
  m_rttLimit = rttLimitMs;
}

bool WFECServer::SetFECParam(int k, int maxr, int framelen) {
  // The cast turns a negative maxr into a huge value, so one comparison covers both ends of 0..16.
  if (static_cast<unsigned>(maxr) > 16 || k < 1 || k > 16 || framelen < 1) {
    AVQOS_LOG(kServerLogLevel, "SetFECParam args[%d,%d,%d] error", k, maxr, framelen);
    return false;
  }
  // Repeating the current shape keeps the window, the stored packets and the NACK state; a real
  // change drops them all.
  if (m_decode != nullptr && k == m_k && maxr == m_maxr && framelen == m_framelen) return true;
  Reset();
  // This is n / k rounded up, the number of groups whose packets may overlap. With k = 4, maxr = 2
  // gives 9 / 4 = 2 slots and maxr = 0 gives 7 / 4 = 1, while maxr = 5 gives 3 and is refused. In
  // effect maxr may not exceed k. Reset has already run by then, so a refusal leaves no codec in
  // place.
  m_slotCount = (2 * k + maxr - 1) / k;
  if (m_slotCount >= 3) {
    AVQOS_LOG(kServerLogLevel, "SetFECParam group overflow[%d>%d]", m_slotCount, 2);
    return false;
  }
  m_decode = wfec_new(k, k + maxr);
  if (m_decode == nullptr) {
    AVQOS_LOG(kServerLogLevel, "SetFECParam wfec_new(%d,%d) dec fail", k, maxr);
    return false;
  }
  m_encode = wfec_new(k, k + maxr);
  if (m_encode == nullptr) {
    AVQOS_LOG(kServerLogLevel, "SetFECParam wfec_new(%d,%d) enc fail", k, k + maxr);
    wfec_free(m_decode);
    m_decode = nullptr;
    return false;
  }
  // -1 means that no group is known yet; the next valid packet sets where the window starts.
  m_lastPushed = -1;
  m_expected = 0;
  m_lost = 0;
  m_k = k;
  m_maxr = maxr;
  m_n = k + maxr;
  m_framelen = framelen;
  AVQOS_LOG(kServerLogLevel, "SetFECParam from [%d,%d] k[%d] maxr[%d] framelen[%d]", m_sourceUser, m_sourceMedia, k, maxr,
            framelen);
  return true;
}

void WFECServer::Write(const uint8_t* packets, int length, int packetCount, uint8_t* const** buffersOut,
                       int* lengthOut, int* countOut, const uint8_t** positionsOut, uint32_t now) {
  // Set before the arguments are checked, so a refused call still reports no packets.
  if (countOut != nullptr) *countOut = 0;
  if (packets == nullptr || buffersOut == nullptr || lengthOut == nullptr || countOut == nullptr ||
      positionsOut == nullptr || m_decode == nullptr || length != m_framelen + 2) {
    AVQOS_LOG(kServerLogLevel, "Write Args Error[%p %p %d %d]", static_cast<const void*>(packets),
              static_cast<const void*>(buffersOut), length, packetCount);
    return;
  }
  m_outputCount = 0;
  m_dropped = 0;
  *buffersOut = m_outputPointers;
  *positionsOut = m_positions;
  *lengthOut = length;
  if (packetCount <= 0) return;

  if (m_nackEnabled && IsNackAnswer(packets) && m_outputs[0] != nullptr) {
    std::memcpy(m_outputs[0].get(), packets, length);
    // The answer bypasses the window and goes out unchanged, so its own index serves as its
    // position. m_outputs[0] must exist already, because only NextOutput allocates it.
    m_positions[0] = FecIndexOf(ServerWordOf(packets));
    m_outputCount = 1;
    // IsNackAnswer has already cleared the mask bit, so SaveFrame does not take the same packet
    // off m_lost a second time.
    SaveFrame(packets, now);
    *countOut = 1;
    return;
  }
  for (int i = 0; i < packetCount; ++i) WriteFrame(packets + static_cast<size_t>(i) * length, now);
  if (m_dropped != 0) {
    AVQOS_LOG(kServerLogLevel, "Write from[%d,%d] output overflow, %u packets dropped over %d", m_sourceUser,
              m_sourceMedia, m_dropped, kMaxOutputs);
  }
  *countOut = m_outputCount;
}

// True when the packet fills a gap that is still being asked for. The test has side effects: it
// clears the packet's bit in the shared record, which CheckNackRetry reads as well, and takes the
// packet off the loss count. A second copy of the same packet therefore returns false.
bool WFECServer::IsNackAnswer(const uint8_t* packet) {
  if (m_lastPushed < 0) return false;
  const uint16_t word = ServerWordOf(packet);
  const int group = FecGroupOf(word);
  const int index = FecIndexOf(word);
  // Only groups up to 127 behind the last retired one qualify. The distance wraps: last 5 and
  // group 1020 are 9 apart.
  if (ServerGroupMod(m_lastPushed - group) > 127) return false;
  auto it = m_nacks.find(static_cast<uint16_t>(group));
  if (it == m_nacks.end() || index >= kServerNackMaskBits) return false;
  const auto bit = static_cast<uint16_t>(1u << index);
  if ((it->second->mask & bit) == 0) return false;
  it->second->mask = static_cast<uint16_t>(it->second->mask & ~bit);
  // GetLossRate may have zeroed m_lost since this loss was counted, so the guard keeps the
  // unsigned counter from wrapping.
  if (m_lost > 0) --m_lost;
  return true;
}

bool WFECServer::IsValidFrame(int group, int index) {
  if (index >= m_n) {
    AVQOS_LOG(kServerLogLevel, "IsValidFrame from[%d,%d] Invalid subseqnum %d>%d", m_sourceUser, m_sourceMedia, index, m_n);
    return false;
  }
  const int last = m_lastPushed;
  if (last == -1) return true;
  // A group slightly behind the last retired one is late and refused, while a large backward
  // difference is read as a wrap. With last 1000, group 3 is 997 lower and accepted; with last
  // 100, group 50 is refused; with last 10, group 1000 is 990 higher and refused as late.
  if (group > last && group - last < 959) return true;
  if (group < last && last - group > 64) return true;
  AVQOS_LOG(kServerLogLevel, "IsValidFrame Error,from[%d,%d] Seqnum[%d] LastPushSeqnum[%d]", m_sourceUser, m_sourceMedia,
            group, last);
  return false;
}

// Allocates a slot once per shape and afterwards only empties it. There is room for k payloads,
// since any further packet of the group adds nothing to the decoding.
WFECServer::Group& WFECServer::CreateSlot(int slot, int number) {
  if (m_slots[slot] == nullptr) {
    auto group = std::make_unique<Group>();
    group->flags.assign(m_n, 0);
    group->indices.assign(m_k, 0);
    group->buffers.assign(m_k, nullptr);
    group->storage = std::make_unique<uint8_t[]>(static_cast<size_t>(m_k) * m_framelen);
    group->repairs.Assign(m_k, m_n - m_k, m_framelen);
    for (int i = 0; i < m_k; ++i) group->buffers[i] = group->storage.get() + static_cast<size_t>(i) * m_framelen;
    m_slots[slot] = std::move(group);
  }
  EmptyGroup(*m_slots[slot], number);
  return *m_slots[slot];
}

void WFECServer::EmptyGroup(Group& group, int number) {
  group.number = number;
  group.count = 0;
  group.decoded = false;
  std::fill(group.flags.begin(), group.flags.end(), 0);
  group.highest = -1;
  group.stored = 0;
  group.nacked = false;
  // The repair rows were computed from the old group's data and would be wrong for the next one.
  group.repairs.Forget();
  // Decoding may have moved the buffers around; give each slot its own back.
  for (int i = 0; i < m_k; ++i) group.buffers[i] = group.storage.get() + static_cast<size_t>(i) * m_framelen;
}

void WFECServer::WriteFrame(const uint8_t* packet, uint32_t now) {
  const uint16_t word = ServerWordOf(packet);
  const int g = FecGroupOf(word);
  const int i = FecIndexOf(word);
  bool answer = false;
  if (m_nackEnabled && i < m_k) {
    // Runs ahead of IsValidFrame on purpose: a resend for a group that has left the window is
    // refused there, but it still settles its request and is stored for the receivers.
    answer = IsNackAnswer(packet);
    SaveFrame(packet, now);
  }
  if (!IsValidFrame(g, i)) {
    AVQOS_LOG(kServerLogLevel, "WriteFrame from[%d, %d] IsValidFrame(%d,%d) Fail", m_sourceUser, m_sourceMedia, g, i);
    return;
  }
  // At a low rate a group is asked for as soon as the one after it starts.
  if (m_lowRate && m_slots[0] != nullptr && !m_slots[0]->nacked && g == ServerGroupMod(m_lastPushed + 2)) MakeNack(now);

  int j = -1;
  for (int s = 0; s < m_slotCount; ++s) {
    if (m_slots[s] != nullptr && m_slots[s]->number == g) j = s;
  }
  if (j < 0) {
    // The first packet of a stream fixes the window: its group becomes slot 0 and the one before
    // it counts as already retired.
    if (m_lastPushed == -1) {
      if (m_slots[0] == nullptr) CreateSlot(0, g);
      m_slots[0]->number = g;
      m_lastPushed = ServerGroupMod(g - 1);
      j = 0;
    } else if (answer) {
      // The packet is already stored and its group is no longer in the window, so treating it as a
      // jump ahead would wrongly move the window.
      return;
    } else {
      // Read before the loop, because PushGroup raises the counter.
      const bool pushedBefore = m_pushedGroups > 0;
      j = ServerGroupMod(g - m_lastPushed - 1);
      // p is the packet's place counted from the start of slot 0's group. While p is below n, that
      // group's repairs may still be arriving and it stays. With k = 4 and n = 6, index 0 of the
      // next group gives p = 4 and keeps slot 0; index 2 gives p = 6 and retires it. An empty slot
      // 0 is also retired when the packet lies ahead of it.
      int p = i + j * m_k;
      int pushed = 0;
      while (!(p < m_n && (j < 1 || m_slots[0] != nullptr)) && pushed < m_slotCount) {
        PushGroup(now);
        p -= m_k;
        --j;
        ++pushed;
      }
      // The whole window has been retired, so it restarts with this packet's group in slot 0.
      if (pushed == m_slotCount) {
        for (int s = 0; s < m_slotCount; ++s) {
          if (m_slots[s] != nullptr) EmptyGroup(*m_slots[s], ServerGroupMod(g + s));
        }
        if (m_lastPushed != ServerGroupMod(g - 1)) {
          AVQOS_LOG(kServerLogLevel, "WriteFrame Group Data Lost from[%d,%d] [cur:%d last:%d]", m_sourceUser,
                    m_sourceMedia, ServerGroupMod(g - 1), m_lastPushed);
          // Number of groups jumped over without a single packet. With last 12 and g = 20, m is 7,
          // which for k = 4 adds 28 expected packets.
          const auto m = static_cast<uint32_t>(ServerGroupMod(g - 1 - m_lastPushed));
          m_expected += static_cast<uint32_t>(m_k) * m;
          if (pushedBefore) {
            // Each skipped group is requested whole; AddNack drops what goes beyond the list's
            // room.
            for (uint32_t step = 0; step < m; ++step) {
              m_lastPushed = ServerGroupMod(m_lastPushed + 1);
              MakeGroupNack(static_cast<uint16_t>(m_lastPushed), now, 0);
            }
            m_lost += static_cast<uint32_t>(m_k) * m;
          }
          m_lastPushed = ServerGroupMod(g - 1);
          m_pushedGroups += m;
        }
        j = 0;
      }
    }
    if (m_slots[j] == nullptr) CreateSlot(j, ServerGroupMod(m_lastPushed + 1 + j));
  }

  Group& slot = *m_slots[j];
  // Already received, or already regenerated and put out; passing it on would send receivers a
  // duplicate.
  if (slot.flags[i] != 0) return;

  // Spreads the tail of an older decoded group over the packets of the newer one instead of
  // sending it in a burst. With k = 4 and n = 6, index 0 of the next group releases the older
  // group's packets up to index 4, and index 1 releases index 5.
  for (int e = 0; e < j; ++e) {
    if (m_slots[e] == nullptr || !m_slots[e]->decoded) continue;
    Group& older = *m_slots[e];
    const int until = std::min(i + (j - e) * m_k, m_n - 1);
    for (int x = older.highest + 1; x <= until; ++x) {
      if (older.flags[x] == 0) EmitPacket(older, x, now);
    }
  }

  const int heldBefore = slot.stored;
  // Only the first k distinct packets are kept. After decoding the buffers are full, so the
  // recovered data is not overwritten.
  if (slot.stored < m_k) {
    std::memcpy(slot.buffers[slot.stored], packet + 2, m_framelen);
    slot.indices[slot.stored] = i;
    ++slot.stored;
  }
  slot.flags[i] = 1;
  if (i > slot.highest) slot.highest = i;

  // True on the k-th packet, and again on later ones if an earlier decode failed.
  if (heldBefore >= m_k - 1 && !slot.decoded) {
    if (wfec_decode(m_decode, slot.buffers.data(), slot.indices.data(), m_framelen) != 0) {
      AVQOS_LOG(kServerLogLevel, "WriteFrame from[%d,%d] wfec_decode group[%d] fail", m_sourceUser, m_sourceMedia,
                slot.number);
    } else {
      for (int x = 0; x < m_k; ++x) slot.indices[x] = x;
      slot.decoded = true;
      // Fills the gaps below the highest index before the current packet goes out, which keeps the
      // order. With k = 4 and packets 0, 1, 3 received, repair 4 triggers the decode: packet 2
      // goes out at position 3, then packet 4 at position 4. Indices above the highest wait for a
      // newer group or for PushGroup.
      for (int x = 0; x < slot.highest; ++x) {
        if (slot.flags[x] == 0) EmitPacket(slot, x, now);
      }
    }
  }

  uint8_t* out = NextOutput(slot.count);
  // Advances even when the output array is full, so later positions do not shift.
  ++slot.count;
  if (out == nullptr) return;
  std::memcpy(out, packet, m_framelen + 2);
  const uint16_t cleared = static_cast<uint16_t>(word & ~0x0400);
  out[0] = static_cast<uint8_t>(cleared);
  out[1] = static_cast<uint8_t>(cleared >> 8);
}

// Buffers are allocated on first use and reused by later calls; Reset drops them because their
// size follows framelen.
uint8_t* WFECServer::NextOutput(uint32_t position) {
  if (m_outputCount >= kMaxOutputs) {
    // A data unit cannot fill more than the output array; the excess is not relayed.
    ++m_dropped;
    return nullptr;
  }
  auto& buffer = m_outputs[m_outputCount];
  if (buffer == nullptr) {
    buffer = std::make_unique<uint8_t[]>(static_cast<size_t>(m_framelen) + 2);
    m_outputPointers[m_outputCount] = buffer.get();
  }
  m_positions[m_outputCount] = static_cast<uint8_t>(position);
  return m_outputs[m_outputCount++].get();
}

// Needs a decoded group, since data and repair packets alike are generated from its k data
// buffers. The flag is set first so that no other path puts the same index out again.
void WFECServer::EmitPacket(Group& group, int index, uint32_t now) {
  group.flags[index] = 1;
  uint8_t* out = NextOutput(group.count);
  ++group.count;
  if (out == nullptr) return;
  const uint16_t word = FecHeaderWord(static_cast<uint16_t>(group.number), false, static_cast<uint8_t>(index));
  out[0] = static_cast<uint8_t>(word);
  out[1] = static_cast<uint8_t>(word >> 8);
  if (index >= m_k) {
    std::memcpy(out + 2, RepairRow(group, index), m_framelen);
  } else {
    wfec_encode(m_encode, group.buffers.data(), out + 2, index, m_framelen);
  }
  // Storing a rebuilt data packet also clears its bit in a pending NACK, so the sender is not
  // asked for it any longer.
  if (m_nackEnabled && index < m_k) SaveFrame(out, now);
}

const uint8_t* WFECServer::RepairRow(Group& group, int index) {
  // A decoded group's data no longer changes.
  if (const uint8_t* row = group.repairs.Made(index)) return row;
  return group.repairs.Make(m_encode, group.buffers.data(), index, m_n);
}

// Retires slot 0 and moves the window on by one group. Losses are counted only once an earlier
// group has been retired, so a stream joined in the middle of a group does not start with a false
// loss.
void WFECServer::PushGroup(uint32_t now) {
  const uint32_t lostBefore = m_lost;
  const bool pushedBefore = m_pushedGroups > 0;
  m_expected += static_cast<uint32_t>(m_k);
  Group* retiring = m_slots[0].get();
  if (retiring != nullptr && retiring->decoded) {
    for (int x = retiring->highest + 1; x < m_n; ++x) {
      if (retiring->flags[x] == 0) EmitPacket(*retiring, x, now);
    }
  } else if (retiring != nullptr) {
    if (pushedBefore) {
      for (int x = 0; x < m_k; ++x) m_lost += retiring->flags[x] == 0 ? 1 : 0;
    }
  } else if (pushedBefore) {
    AVQOS_LOG(kServerLogLevel, "PushGroup Group Data Lost from[%d, %d]", m_sourceUser, m_sourceMedia);
    m_lost += static_cast<uint32_t>(m_k);
  }
  // Has to come before the shift: MakeNack reads slot 0 and m_lastPushed as they stand for the
  // retiring group.
  if (!m_lowRate && m_lost > lostBefore) MakeNack(now);

  ++m_pushedGroups;
  std::unique_ptr<Group> retired = std::move(m_slots[0]);
  for (int s = 0; s + 1 < m_slotCount; ++s) m_slots[s] = std::move(m_slots[s + 1]);
  // The storage is recycled as the newest slot. With slots 7 and 8, group 7 retires and its slot
  // becomes 9, leaving 8 and 9.
  if (retired != nullptr) EmptyGroup(*retired, ServerGroupMod(retired->number + m_slotCount));
  m_slots[m_slotCount - 1] = std::move(retired);
  m_lastPushed = m_lastPushed >= kServerGroupNumbers - 1 ? 0 : m_lastPushed + 1;
}

void WFECServer::MakeNack(uint32_t now) {
  if (m_pushedGroups == 0) return;
  Group* slot = m_slots[0].get();
  if (slot == nullptr) {
    // A group of which nothing arrived: ask for all of it.
    AddNack(static_cast<uint16_t>(ServerGroupMod(m_lastPushed + 1)), 0, now, "PushGroup,[%d, %d] find  key[%d]  failed");
    return;
  }
  if (slot->decoded) return;
  // Bit x stands for data packet x: with k = 4 and packets 1 and 3 missing, the mask is 10.
  uint16_t mask = 0;
  for (int x = 0; x < std::min(m_k, kServerNackMaskBits); ++x) {
    if (slot->flags[x] == 0) mask = static_cast<uint16_t>(mask | (1u << x));
  }
  // AddNack reads a zero mask as "all data packets", so a group with no gaps must stop here.
  if (mask == 0) return;
  AddNack(static_cast<uint16_t>(slot->number), mask, now, "PushGroup,[%d, %d] find  key[%d]  failed");
  // Marked only if the request was really recorded; one refused for a high round trip or a full
  // list can be tried again.
  if (m_slots[0] != nullptr && m_nacks.count(static_cast<uint16_t>(slot->number)) != 0) slot->nacked = true;
}

void WFECServer::MakeGroupNack(uint16_t group, uint32_t now, uint16_t mask) {
  AddNack(group, mask, now, "PushGroup,[%d, %d], find  key[%d]  failed");
}

// Queues one request and records it for resending. A group that still has a record is not
// requested again, so CheckNackRetry alone repeats it.
void WFECServer::AddNack(uint16_t group, uint16_t mask, uint32_t now, const char* failLine) {
  if (mask == 0) {
    for (int x = 0; x < std::min(m_k, kServerNackMaskBits); ++x) mask = static_cast<uint16_t>(mask | (1u << x));
  }
  if (!m_nackEnabled || mask == 0 || m_rtt >= m_rttLimit || m_nackCount > kNackListMax - 1 ||
      m_nacks.count(group) != 0) {
    return;
  }
  m_nackList[m_nackCount++] = (static_cast<uint32_t>(mask) << 16) | group;
  auto record = std::make_shared<NackRecord>(NackRecord{group, mask});
  // Retries are keyed by time and need distinct keys, so several requests in one millisecond take
  // the following values.
  uint32_t key = now;
  while (m_retries.count(key) != 0) ++key;
  m_retries[key] = Retry{1, now, record};
  // The unsigned difference stays right when the clock wraps. Ages are in arrival order, so the
  // first young one ends the loop.
  while (!m_nackAges.empty() && now - m_nackAges.front().time >= kNackAgeMs) {
    const uint16_t old = m_nackAges.front().group;
    if (m_nacks.erase(old) == 0) AVQOS_LOG(kServerLogLevel, failLine, m_sourceUser, m_sourceMedia, old);
    m_nackAges.pop_front();
  }
  m_nacks[group] = record;
  m_nackAges.push_back({group, now});
}

bool WFECServer::GetNackList(uint32_t* entries, int* count) {
  if (entries == nullptr || count == nullptr) return false;
  *count = m_nackCount;
  if (m_nackCount == 0) return false;
  std::memcpy(entries, m_nackList, sizeof(uint32_t) * m_nackCount);
  m_nackCount = 0;
  return true;
}

void WFECServer::CheckNackRetry(uint32_t rtt, uint32_t now) {
  for (auto it = m_retries.begin(); it != m_retries.end();) {
    // A key may lie slightly ahead of now, because AddNack moves taken keys forward. The signed
    // comparison reads that as a small negative age, not a huge one.
    it = static_cast<int32_t>(now - it->first) > static_cast<int32_t>(kNackAgeMs) ? m_retries.erase(it)
                                                                                  : std::next(it);
  }
  for (auto it = m_retries.begin(); it != m_retries.end();) {
    // The map is sorted by key, so the first entry younger than one and a half round trips ends
    // the scan; an rtt of 40 gives 60 ms.
    if (static_cast<int32_t>(now - it->first) < static_cast<int32_t>(rtt * 3 / 2)) break;
    Retry& retry = it->second;
    if (retry.record->mask == 0) {
      it = m_retries.erase(it);
      continue;
    }
    // A resend also waits until more than rtt plus the extra delay has passed since the last one,
    // 45 ms for 40 and 5.
    if (rtt + m_extraDelay < now - retry.lastSend && retry.sends <= kServerNackMaxSends &&
        m_nackCount <= kNackListMax - 1) {
      m_nackList[m_nackCount++] = (static_cast<uint32_t>(retry.record->mask) << 16) | retry.record->group;
      retry.lastSend = now;
      ++retry.sends;
    }
    ++it;
  }
}

void WFECServer::GetFrame(uint16_t key, const uint8_t** data, int* length) {
  auto it = m_store.find(key);
  // The data pointer handed out leads into the stored buffer, so it must not be kept across a
  // later Write, which may expire or overwrite that packet.
  if (it == m_store.end() || data == nullptr || length == nullptr) return;
  *data = it->second.buffer->GetBuffer();
  *length = it->second.length;
}

uint32_t WFECServer::GetLossRate(uint32_t* lost) {
  const uint32_t expected = m_expected;
  const uint32_t count = m_lost;
  m_expected = 0;
  m_lost = 0;
  if (lost != nullptr) *lost = expected == 0 ? 0 : count;
  if (expected == 0) return 0;
  // Rounded up so that a small loss still shows: 1 of 300 gives 399 / 300 = 1 percent.
  const uint64_t percent = (static_cast<uint64_t>(count) * 100 + expected - 1) / expected;
  return static_cast<uint32_t>(std::min<uint64_t>(percent, 100));
}

void WFECServer::SaveFrame(const uint8_t* packet, uint32_t now) {
  const uint16_t word = ServerWordOf(packet);
  const uint16_t key = FecRetransmissionKey(word);
  const auto length = static_cast<uint32_t>(m_framelen + 2);
  auto found = m_store.find(key);
  if (found != m_store.end()) {
    // A packet with the same key replaces the old bytes but keeps the first one's expiry entry, so
    // m_expiry holds one entry for a stored key.
    uint8_t* room = found->second.buffer->GetBuffer(length);
    if (room == nullptr) return;
    std::memcpy(room, packet, length);
    found->second.length = static_cast<uint16_t>(length);
    return;
  }
  WBASELIB::WFlexBuffer* buffer = m_pool.GetFreeBuffer(length);
  if (buffer == nullptr) {
    AVQOS_LOG(kServerLogLevel, "ERR:WFECServer::SaveFrame GetFreeBuffer Fail pBuffer = %p", static_cast<void*>(buffer));
    return;
  }
  uint8_t* room = buffer->GetBuffer(length);
  if (room == nullptr) {
    AVQOS_LOG(kServerLogLevel, "ERR:WFECServer::SaveFrame GetPtr pTemp = %p Fail", static_cast<void*>(room));
    // m_store does not hold the buffer yet, so it has to be returned here.
    m_pool.PutFreeBuffer(buffer);
    return;
  }
  std::memcpy(room, packet, length);
  m_store.emplace(key, Stored{static_cast<uint16_t>(length), buffer});
  m_expiry.push_back({key, now});
  Expire(now);

  auto nack = m_nacks.find(FecGroupOf(word));
  const int index = FecIndexOf(word);
  // Reached for a newly stored packet, received or rebuilt, whose bit is still set: the request is
  // settled and the loss taken back.
  if (nack != m_nacks.end() && index < kServerNackMaskBits && (nack->second->mask & (1u << index)) != 0) {
    nack->second->mask = static_cast<uint16_t>(nack->second->mask & ~(1u << index));
    if (m_lost > 0) --m_lost;
  }
}

void WFECServer::Expire(uint32_t now) {
  const size_t total = m_expiry.size();
  size_t expired = 0;
  // Age alone does not remove a packet: at least 4 * k must be stored, 16 for k = 4, so a slow
  // stream keeps its recent groups available for resending.
  while (m_expiry.size() > 1 && now - m_expiry.front().time >= kRetentionMs &&
         m_store.size() >= static_cast<size_t>(4 * m_k)) {
    auto it = m_store.find(m_expiry.front().key);
    if (it == m_store.end()) {
      AVQOS_LOG(kServerLogLevel, "ERR:WFecEncoder::SaveFrame find the timeout packet failed");
      it = m_store.begin();
    }
    m_pool.PutFreeBuffer(it->second.buffer);
    m_store.erase(it);
    m_expiry.pop_front();
    ++expired;
  }
  if (expired == 0) return;
  // The pool shrinks on the fifth time that a call expires at most 24 percent of the entries while
  // more than half of the buffers lie free. The counter is not cleared in between, so these calls
  // need not follow one another.
  if (expired * 100 / total <= 24 && m_pool.AllCount() > 0 && m_pool.FreeCount() * 100 / m_pool.AllCount() > 50) {
    if (++m_shrinkCounter > 4) {
      m_shrinkCounter = 0;
      m_pool.Shrink();
    }
  }
}

}  // namespace avqos_transfer
