/*
 * Receives FEC packets one at a time, sorts them into a sliding window of groups and hands data
 * frames to the callback. Write places a packet, TryPushGroups hands on what is ready at the front
 * and decodes a gapped group once it holds k packets, and PushGroup retires a group and counts its
 * losses. Gaps in groups behind the newest packet turn into NACK requests, which CheckNackRetry
 * repeats until they are answered, retired or too old. Request masks live in m_records, which
 * m_nacks and m_retries refer to by index under a holder count.
 */
#include "Sonvix/avqostransfer/WFecDecoder.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "Sonvix/avqostransfer/QosLog.h"
#include "base/WClock.h"

namespace avqos_transfer {

namespace {
constexpr int kDecoderLogLevel = 2;
constexpr int kGroupNumbers = WFecDecoder::kGroupNumbers;
constexpr int kNackMaskBits = 16;
constexpr uint32_t kNackMaxRtt = 249;
// Counts the first request too, so a group is requested at most ten times.
constexpr uint32_t kNackMaxSends = 10;

// Steps may be negative; the added modulus keeps the result in range, so one step back from group
// 0 is the highest group number.
int GroupAfter(int group, int steps) { return ((group + steps) % kGroupNumbers + kGroupNumbers) % kGroupNumbers; }
}  // namespace

WFecDecoder::~WFecDecoder() { Reset(); }

void WFecDecoder::Reset() {
  wfec_free(m_code);
  m_code = nullptr;
  for (auto& slot : m_slots) slot.reset();
  // Retries and m_nacks hold indices into m_records, so all of them are cleared together; a
  // leftover index would point at a missing or foreign record.
  m_retries.clear();
  m_retryProbeValid = false;
  m_records.clear();
  m_freeRecords.clear();
  std::fill(std::begin(m_nacks), std::end(m_nacks), 0u);
  while (!m_nackAges.empty()) m_nackAges.pop_front();
  m_k = 0;
  m_n = 0;
}

bool WFecDecoder::SetFECParam(int k, int r, int maxr, int framelen) {
  // The casts make negative values fail the upper bound as well. With k and maxr at most 16, the
  // largest index is 31, which fits the five index bits of the header.
  if (static_cast<unsigned>(r) > 16 || k < 1 || k > 16 || static_cast<unsigned>(maxr) > 16 || maxr < r ||
      framelen <= 0) {
    AVQOS_LOG(kDecoderLogLevel, "ERR:WFecDecoder::SetFECParam stmid[%u],invalid param,k[%d] r[%d] maxr[%d] framelen[%d].",
              m_stmid, k, r, maxr, framelen);
    return false;
  }
  // r is not compared: the code is built for maxr, so a change of r within it keeps the window and
  // the pending requests.
  if (m_code != nullptr && framelen == m_framelen && k == m_k && maxr == m_maxr) return true;
  Reset();
  m_code = wfec_new(k, k + maxr);
  if (m_code == nullptr) {
    AVQOS_LOG(kDecoderLogLevel, "ERR:WFecDecoder::SetFECParam stmid[%u],wfec_new failed,k[%d] r[%d].", m_stmid, k, r);
    return false;
  }
  // The next packet decides where the window starts. m_handedOn is left as it is, which lets Write
  // tell a change of shape from a fresh start.
  m_lastPushed = -1;
  m_arrived = false;
  m_pushedSinceSetup = false;
  m_expected = 0;
  m_lost = 0;
  m_k = k;
  m_n = k + maxr;
  m_maxr = maxr;
  m_framelen = framelen;
  AVQOS_LOG(kDecoderLogLevel, "INF:WFecDecoder::SetFECParam stmid[%u] k[%d] r[%d] maxr[%d] framelen[%d].", m_stmid, k,
            r, maxr, framelen);
  return true;
}

void WFecDecoder::SetNackParam(bool enabled, uint32_t extraDelayMs) {
  m_nackEnabled = enabled;
  m_extraDelay = extraDelayMs;
}

// True for a packet of a group with a pending request, even if its own bit was cleared before.
// Clearing the bit here is what makes later resends leave this packet out.
bool WFecDecoder::IsNackAnswer(int group, int index) {
  if (m_lastPushed < 0) return false;
  // Distance on the number circle: the group may be up to 127 ahead of or behind the last retired
  // one.
  const int ahead = GroupAfter(group, -m_lastPushed);
  if (ahead > 127 && kGroupNumbers - ahead > 127) return false;
  // Entries are record index plus one, so that 0 can mean no request.
  const uint32_t entry = m_nacks[group];
  if (entry == 0) return false;
  if (index < kNackMaskBits) m_records[entry - 1].mask &= static_cast<uint16_t>(~(1u << index));
  return true;
}

// The record starts without holders. The caller has to add one for each place that keeps the
// index, or Release would miscount.
uint32_t WFecDecoder::NewRecord(uint16_t group, uint16_t mask) {
  uint32_t record = 0;
  if (!m_freeRecords.empty()) {
    record = m_freeRecords.back();
    m_freeRecords.pop_back();
  } else {
    record = static_cast<uint32_t>(m_records.size());
    m_records.emplace_back();
  }
  m_records[record] = NackRecord{group, mask, 0};
  return record;
}

void WFecDecoder::Release(uint32_t record) {
  // The index is reused once the last holder lets go, so a caller must drop its own copy along
  // with this call.
  if (--m_records[record].holders == 0) m_freeRecords.push_back(record);
}

// The retry of this request may still hold the record; CheckNackRetry drops it when it finds the
// m_nacks entry at 0.
void WFecDecoder::ForgetNack(uint16_t group) {
  const uint32_t entry = m_nacks[group];
  if (entry == 0) return;
  m_nacks[group] = 0;
  Release(entry - 1);
}

// First position whose key is not below the given one: either the entry with that key or the place
// to insert it. It relies on m_retries staying sorted by key.
size_t WFecDecoder::RetryAt(uint32_t key) const {
  const auto it = std::lower_bound(m_retries.begin(), m_retries.end(), key,
                                   [](const Retry& retry, uint32_t k) { return retry.key < k; });
  return static_cast<size_t>(it - m_retries.begin());
}

bool WFecDecoder::IsValidFrame(int group, int index) const {
  if (index >= m_n) {
    AVQOS_LOG(kDecoderLogLevel, "ERR:WFecDecoder::IsValidFrame stmid[%u] Invalid subseqnum[%d>%d].", m_stmid, index,
              m_n);
    return false;
  }
  const int last = m_lastPushed;
  if (last < 0) return true;
  // Refuses the last retired group and those shortly behind it, also across the wrap of the
  // numbers. Larger distances count as a move ahead.
  if (group > last) return group - last < kGroupNumbers - 1 - kWindowGroups;
  return group < last && last - group > kWindowGroups;
}

void WFecDecoder::EmptyGroup(Group& group, int number) {
  group.number = number;
  group.count = 0;
  group.nextIndex = 0;
  std::fill(group.received.begin(), group.received.end(), 0);
  group.nacked = false;
  group.time = 0;
  group.timed = false;
}

// The number is used only when the slot is created; an existing slot already carries the one
// PushGroup or Write gave it.
WFecDecoder::Group* WFecDecoder::SlotAt(int slot, int number) {
  if (!m_slots[slot]) {
    auto group = std::make_unique<Group>();
    group->storage = std::make_unique<uint8_t[]>(static_cast<size_t>(m_k) * m_framelen);
    group->indices.assign(m_k, 0);
    group->received.assign(m_k, 0);
    for (int j = 0; j < m_k; ++j) group->buffers.push_back(group->storage.get() + static_cast<size_t>(j) * m_framelen);
    EmptyGroup(*group, number);
    m_slots[slot] = std::move(group);
  }
  return m_slots[slot].get();
}

// Returns false, changing nothing, when the group already holds k packets or this index. The slot
// must exist.
bool WFecDecoder::InsertGroup(int slot, const uint8_t* payload, int index, uint32_t now) {
  Group& group = *m_slots[slot];
  if (group.count >= m_k) return false;
  for (int p = 0; p < group.count; ++p) {
    if (group.indices[p] == index) return false;
  }
  // The buffer past the stored ones is free; the sorted insert carries it to its place.
  uint8_t* buffer = group.buffers[group.count];
  std::memcpy(buffer, payload, m_framelen);
  int p = group.count;
  // Only indices and pointers move, not payloads. With 0, 2, 3 held, index 1 shifts 3 and 2 up by
  // one and takes the second place.
  for (; p > 0 && group.indices[p - 1] > index; --p) {
    group.indices[p] = group.indices[p - 1];
    group.buffers[p] = group.buffers[p - 1];
  }
  group.indices[p] = index;
  group.buffers[p] = buffer;
  if (index < m_k) group.received[index] = 1;
  const bool first = group.count == 0;
  ++group.count;
  // Refreshed by each accepted packet, so the give-up time runs from the latest one, not from the
  // first.
  group.time = now;
  group.timed = true;
  if (!first) return true;
  // Wholly lost groups ahead of this one time out from now on.
  for (int j = 0; j < slot; ++j) {
    Group* earlier = SlotAt(j, GroupAfter(m_lastPushed, j + 1));
    if (!earlier->timed) {
      earlier->time = now;
      earlier->timed = true;
    }
  }
  return true;
}

void WFecDecoder::Write(const uint8_t* packet, int length, uint32_t now) {
  if (packet == nullptr || m_code == nullptr || length != m_framelen + 2) {
    AVQOS_LOG(kDecoderLogLevel, "INF:WFecDecoder::Write stmid[%u] args[%p %d %d] error!", m_stmid,
              static_cast<const void*>(packet), length, m_framelen);
    return;
  }
  const uint16_t word = static_cast<uint16_t>(packet[0] | (packet[1] << 8));
  const int g = word & 0x03FF;
  const int i = word >> 11;
  const uint8_t* payload = packet + 2;
  // Asked before the validity test so that a late resend still clears its bit. Repair packets do
  // not count as answers, since requests cover data only.
  const bool answer = m_nackEnabled && i < m_k && IsNackAnswer(g, i);
  if (!IsValidFrame(g, i)) return;

  int slot = -1;
  for (int j = 0; j < kWindowGroups; ++j) {
    if (m_slots[j] && m_slots[j]->number == g) {
      slot = j;
      break;
    }
  }
  bool flush = false;
  if (slot >= 0) {
    if (!InsertGroup(slot, payload, i, now)) return;
  } else if (answer) {
    // Its group has left the window, and taking it for a jump ahead would move the window wrongly.
    return;
  } else if (m_lastPushed < 0) {
    // A stream taken as it comes, joined at a repair packet: its group's data went
    // before, and waiting for it would hold everything after for 600 ms.
    if (!m_firstGroupWaits && !m_handedOn && i >= m_k) return;
    m_lastPushed = GroupAfter(g, -1);
    SlotAt(0, g);
    if (!InsertGroup(0, payload, i, now)) return;
    // After a change of shape the stream goes on where it was: what came before the new
    // first packet was handed on under the old shape. The first group the decoder ever
    // gets waits like any other, so a lost first packet is rebuilt by the repairs,
    // unless the owner wants the stream at once.
    flush = m_handedOn || !m_firstGroupWaits;
  } else {
    int d = GroupAfter(g, -m_lastPushed - 1);
    // A group number in the half behind the window is a late packet (a resend answered
    // after its group was retired) while the stream is live, not a jump ahead: re-basing
    // on it would hand the groups after it on again.
    if (d >= kGroupNumbers / 2 - 1 && m_arrived && now - m_lastArrival < kGiveUpMs) return;
    // A short jump: just enough groups are retired for g to fit in the last slot. If d equals
    // kWindowGroups, one push is enough.
    if (d >= kWindowGroups && d <= 126) {
      for (int t = 0; t < d - (kWindowGroups - 1); ++t) PushGroup();
      d = kWindowGroups - 1;
    } else if (d >= 127) {
      // A long jump: the whole window is retired and renumbered so that g becomes slot 0.
      for (int t = 0; t < kWindowGroups; ++t) PushGroup();
      for (int j = 0; j < kWindowGroups; ++j) {
        if (m_slots[j]) EmptyGroup(*m_slots[j], GroupAfter(g, j));
      }
      if (m_lastPushed != GroupAfter(g, -1)) {
        // Groups that passed without any slot. With last 12 and g = 20 there are 7, so k = 4 adds
        // 28 expected packets.
        const int skipped = GroupAfter(g, -1 - m_lastPushed);
        m_expected += static_cast<uint32_t>(m_k * skipped);
        if (m_pushedSinceSetup) m_lost += static_cast<uint32_t>(m_k * skipped);
        m_pushedGroups += static_cast<uint32_t>(skipped);
        m_lastPushed = GroupAfter(g, -1);
      }
      d = 0;
    }
    SlotAt(d, g);
    if (!InsertGroup(d, payload, i, now)) return;
    for (int j = 0; j < d; ++j) SlotAt(j, GroupAfter(m_lastPushed, j + 1));
    slot = d;
  }
  m_lastArrival = now;
  m_arrived = true;
  TryPushGroups(flush, now);

  if (!m_nackEnabled || answer || m_rtt > kNackMaxRtt) return;
  // Looked up again because TryPushGroups may have shifted the window or retired this group.
  slot = -1;
  for (int j = 0; j < kWindowGroups; ++j) {
    if (m_slots[j] && m_slots[j]->number == g) {
      slot = j;
      break;
    }
  }
  if (slot < 0) return;
  // The first two packets of a group may have overtaken the end of the previous one, so older
  // groups can be given more time. With a delay of 2 and the packet in slot 3, index 0 requests
  // slots 0 and 1, while index 2 requests slots 0 to 2.
  const int delay = (i < 2 && m_nackGroupDelay > 1) ? m_nackGroupDelay : 1;
  for (int j = 0; j <= slot - delay; ++j) {
    if (m_slots[j] && !m_slots[j]->nacked) MakeNack(j, now);
  }
}

// With all set, gaps are skipped; otherwise it stops at the first one. Starting at nextIndex keeps
// frames that were already handed on from going out twice.
void WFecDecoder::HandOnFrom(Group& group, bool all) {
  // Data indices from the next one up, in order, whatever order the positions are in.
  for (int x = group.nextIndex; x < m_k; ++x) {
    int p = 0;
    while (p < group.count && group.indices[p] != x) ++p;
    if (p == group.count) {
      if (!all) return;
      continue;
    }
    // The pointer leads into the group's storage, which a later group reuses, so the callback must
    // not keep it.
    if (m_callback) m_callback->OnFecFrame(group.buffers[p], m_framelen, group.number, x);
    m_handedOn = true;
    group.nextIndex = x + 1;
  }
}

// Works on slot 0 until it is missing or has to wait. With k = 4 and 0, 1, 3 held, frames 0 and 1
// go out at once and 3 waits. Repair 4 then allows a decode, and PushGroup hands on 2 and 3.
void WFecDecoder::TryPushGroups(bool flush, uint32_t now) {
  while (m_slots[0]) {
    Group& group = *m_slots[0];
    for (int p = 0; p < group.count; ++p) {
      const int x = group.indices[p];
      // Relies on the sorted positions: one pass hands on an unbroken run. A flush also jumps over
      // gaps, which gives up the frames missing there.
      if (x == group.nextIndex || (flush && x < m_k)) {
        if (m_callback) m_callback->OnFecFrame(group.buffers[p], m_framelen, group.number, x);
        m_handedOn = true;
        group.nextIndex = x + 1;
      }
    }
    if (group.nextIndex < m_k) {
      // Nothing has arrived for this group or for a later one, so there is no time to measure from
      // yet.
      if (!group.timed) return;
      if (group.count < m_k && now - group.time < kGiveUpMs) return;
      if (group.count >= m_k) {
        if (wfec_decode(m_code, group.buffers.data(), group.indices.data(), m_framelen) == 0) {
          for (int p = 0; p < group.count; ++p) {
            if (group.indices[p] != p) {
              // Position p now holds data frame p. HandOnFrom looks frames up by index and
              // PushGroup counts data indices, so without this the rebuilt frames would be neither
              // delivered nor taken as present.
              group.indices[p] = p;
              ++m_rebuilt;
            }
            group.received[p] = 1;
          }
        } else {
          // The code could not run (out of memory): what arrived still goes on.
          AVQOS_LOG(kDecoderLogLevel, "ERR:WFecDecoder::TryPushGroups stmid[%u] decode group[%d] failed.", m_stmid,
                    group.number);
        }
      }
    }
    // Reached when the group is complete, decoded or given up; in the last case PushGroup hands on
    // what there is and counts the rest as lost.
    PushGroup();
  }
}

void WFecDecoder::PushGroup() {
  m_expected += static_cast<uint32_t>(m_k);
  std::unique_ptr<Group> retired = std::move(m_slots[0]);
  if (retired) {
    // Must come before EmptyGroup, which resets the count and nextIndex that it reads.
    HandOnFrom(*retired, true);
    int present = 0;
    for (int p = 0; p < retired->count; ++p) present += retired->indices[p] < m_k ? 1 : 0;
    if (present < m_k && m_pushedSinceSetup) m_lost += static_cast<uint32_t>(m_k - present);
  } else if (m_pushedSinceSetup) {
    AVQOS_LOG(kDecoderLogLevel, "ERR:WFecDecoder::PushGroup stmid[%u] group lost!", m_stmid);
    m_lost += static_cast<uint32_t>(m_k);
  }
  ++m_pushedGroups;
  // Set after the loss count, so the first group retired under a new shape adds no loss.
  m_pushedSinceSetup = true;
  for (int j = 0; j + 1 < kWindowGroups; ++j) m_slots[j] = std::move(m_slots[j + 1]);
  // The emptied group becomes the newest slot, numbered one window length further on.
  if (retired) EmptyGroup(*retired, GroupAfter(retired->number, kWindowGroups));
  m_slots[kWindowGroups - 1] = std::move(retired);
  m_lastPushed = GroupAfter(m_lastPushed, 1);
  // m_lastPushed now names the retired group; dropping its request ends the resends, as its frames
  // can no longer be delivered.
  if (m_nackEnabled) ForgetNack(static_cast<uint16_t>(m_lastPushed));
}

void WFecDecoder::MakeNack(int slot, uint32_t now) {
  Group& group = *m_slots[slot];
  uint16_t mask = 0;
  if (m_pushedSinceSetup) {
    for (int i = 0; i < std::min(m_k, kNackMaskBits); ++i) {
      if (!group.received[i]) mask |= static_cast<uint16_t>(1u << i);
    }
  }
  // Returning before nacked is set lets a later packet try again when the list was full. The mask
  // is also 0 until a group has been retired since setup, so the first one is not requested.
  if (mask == 0 || m_nackCount >= kNackListMax) return;
  const auto number = static_cast<uint16_t>(group.number);
  m_nackList[m_nackCount++] = (static_cast<uint32_t>(mask) << 16) | number;
  while (!m_nackAges.empty() && now - m_nackAges.front().time >= kGiveUpMs) {
    ForgetNack(m_nackAges.front().group);
    m_nackAges.pop_front();
  }
  const uint32_t record = NewRecord(number, mask);
  // An existing entry for the group stays in place; the new record is then held by its retry
  // alone.
  if (m_nacks[number] == 0) {
    m_nacks[number] = record + 1;
    ++m_records[record].holders;
  }
  m_nackAges.push_back({number, now});
  // A millisecond inside the run of taken keys finds its first free key past the run:
  // at a high NACK rate the keys run ahead of the clock, and walking the run again for
  // every request cost more than the rest of the receive path.
  const bool inRun = m_retryProbeValid && now - m_retryProbeNow < m_retryProbeNext - m_retryProbeNow;
  // If the run began at 1000 and its next free key is 1004, a request at 1002 starts looking at
  // 1004 and not at its own time.
  uint32_t key = inRun ? m_retryProbeNext : now;
  size_t at = RetryAt(key);
  while (at < m_retries.size() && m_retries[at].key == key) {
    at = RetryAt(++key);
  }
  ++m_records[record].holders;
  m_retries.insert(m_retries.begin() + static_cast<std::ptrdiff_t>(at), Retry{key, 1, now, record});
  if (!inRun) m_retryProbeNow = now;
  m_retryProbeValid = true;
  m_retryProbeNext = key + 1;
  group.nacked = true;
}

bool WFecDecoder::GetNackList(uint32_t* entries, int* count) {
  // When there is nothing to report, count is left untouched, so the return value has to be
  // checked.
  if (entries == nullptr || count == nullptr || m_nackCount == 0) return false;
  std::memcpy(entries, m_nackList, sizeof(uint32_t) * m_nackCount);
  *count = m_nackCount;
  m_nackCount = 0;
  return true;
}

void WFecDecoder::CheckNackRetry(uint32_t rtt) {
  // Compared with the times passed to Write, so those must come from the same clock.
  const uint32_t now = WBASELIB::WGetTickCount();
  // The erasing below frees keys inside the remembered run, so the next request has to search from
  // its own time again.
  m_retryProbeValid = false;
  std::erase_if(m_retries, [&](const Retry& retry) {
    // Keys can run ahead of the clock, so the age is compared as a signed value; otherwise a key
    // in the future would look very old.
    if (static_cast<int32_t>(now - retry.key) <= static_cast<int32_t>(kGiveUpMs)) return false;
    Release(retry.record);
    return true;
  });
  for (auto it = m_retries.begin(); it != m_retries.end();) {
    if (static_cast<int32_t>(now - it->key) < static_cast<int32_t>(rtt * 3 / 2)) break;
    Retry& retry = *it;
    const NackRecord& record = m_records[retry.record];
    // Nothing is left to ask for: the group was retired or its request forgotten, or all requested
    // packets have arrived.
    if (m_nacks[record.group] == 0 || record.mask == 0) {
      Release(retry.record);
      it = m_retries.erase(it);
      continue;
    }
    // Waits more than one round trip plus the extra delay since the last send. A full list only
    // postpones the resend, because the entry stays.
    if (rtt + m_extraDelay < now - retry.lastSend && retry.sends < kNackMaxSends && m_nackCount < kNackListMax) {
      m_nackList[m_nackCount++] = (static_cast<uint32_t>(record.mask) << 16) | record.group;
      retry.lastSend = now;
      ++retry.sends;
    }
    ++it;
  }
}

void WFecDecoder::GetStatistic(uint32_t* lost, uint32_t* beforeFec, uint32_t* afterFec) {
  const uint32_t expected = m_expected;
  m_expected = 0;
  uint32_t l = 0, before = 0, after = 0;
  // With nothing expected, the loss and rebuild counters are kept for the next call instead of
  // being dropped.
  if (expected != 0) {
    l = m_lost;
    // Percentages are rounded up. With 200 expected, 3 lost and 5 rebuilt, the loss after repair
    // is 499 / 200 = 2 and the loss before it 999 / 200 = 4.
    after = static_cast<uint32_t>((static_cast<uint64_t>(m_lost) * 100 + expected - 1) / expected);
    before = static_cast<uint32_t>((static_cast<uint64_t>(m_rebuilt + m_lost) * 100 + expected - 1) / expected);
    m_lost = 0;
    m_rebuilt = 0;
  }
  if (lost) *lost = l;
  if (beforeFec) *beforeFec = before;
  if (afterFec) *afterFec = after;
}

}  // namespace avqos_transfer
