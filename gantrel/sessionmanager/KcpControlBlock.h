#pragma once
// One KCP channel: ordered, acknowledged, retransmitted messages over datagrams that
// its owner carries (each output datagram of at most 1400 bytes holds whole segments
// of a 24-byte little-endian header and payload). Besides the classic control block it
// refuses sends while 2048 segments wait in the send queue and counts the payload bytes
// sent but not yet acknowledged.
//
// Not thread-safe: the owner makes every call (and so every output callback, which runs
// inside Send, Update and Flush on the calling thread) under one lock of its own.
// Times are the 32-bit millisecond tick; comparisons are wrap-around differences.
//
// Receiving: loop while PeekSize() >= 0, receive each message into a buffer of that
// size (at most kKcpMaxRecvMessageLen), and stop on a negative answer. An empty message
// is a message of size 0, not the end of the queue.
#include <cstdint>
#include <list>
#include <memory>
#include <utility>
#include <vector>

inline constexpr uint32_t kKcpConv = 0x11223344;
inline constexpr uint32_t kKcpHeadLen = 24;
inline constexpr uint32_t kKcpMtu = 1400;
inline constexpr uint32_t kKcpMss = kKcpMtu - kKcpHeadLen;
inline constexpr uint32_t kKcpMaxFragments = 255;
// The largest message Send accepts.
inline constexpr uint32_t kKcpMaxMessageLen = kKcpMaxFragments * kKcpMss;
// The largest message a peer can make us assemble (a fragment count byte of 255 means
// 256 fragments; longer segments are refused on input).
inline constexpr uint32_t kKcpMaxRecvMessageLen = (kKcpMaxFragments + 1) * kKcpMss;
// Send refuses while this many segments wait in the send queue.
inline constexpr uint32_t kKcpSendQueueLimit = 2048;

enum : uint8_t { KCP_CMD_PUSH = 81, KCP_CMD_ACK = 82, KCP_CMD_WASK = 83, KCP_CMD_WINS = 84 };

// Log mask bits: which lines reach the log callback.
enum : uint32_t {
  KCP_LOG_OUTPUT = 1,
  KCP_LOG_INPUT = 2,
  KCP_LOG_SEND = 4,
  KCP_LOG_RECV = 8,
  KCP_LOG_IN_DATA = 16,
  KCP_LOG_IN_ACK = 32,
  KCP_LOG_IN_PROBE = 64,
  KCP_LOG_IN_WINS = 128,
};

class KcpControlBlock {
 public:
  // Gets every datagram to send; its result is ignored.
  typedef int (*OutputFn)(const char* data, int len, KcpControlBlock* kcp, void* user);
  typedef void (*LogFn)(const char* line, KcpControlBlock* kcp, void* user);

  // Null when memory runs out.
  static std::unique_ptr<KcpControlBlock> Create(uint32_t conv, void* user);
  ~KcpControlBlock();
  KcpControlBlock(const KcpControlBlock&) = delete;
  KcpControlBlock& operator=(const KcpControlBlock&) = delete;

  // Drops every queued segment and the acknowledgement list; pending bytes become 0.
  // The block stays usable only for reading counters.
  void Release();

  void SetOutput(OutputFn output) { m_output = output; }
  void SetLog(LogFn log, uint32_t mask) {
    m_log = log;
    m_logMask = mask;
  }

  // 0 queued; -1 negative length or a full send queue; -2 more than 255 fragments or
  // no memory. Nothing is queued on failure.
  int Send(const uint8_t* data, int len);
  // Copies the next whole message out and returns its length (0 for an empty one);
  // -1 none queued, -2 the next one is not complete, -3 it is longer than `len` (it
  // stays queued). A negative `len` peeks: copies up to -len bytes, removes nothing.
  int Recv(uint8_t* buffer, int len);
  // Length of the next whole message; -1 when none is complete.
  int PeekSize() const;
  // Parses the segments of one datagram: 0; -1 shorter than a header or another
  // conversation; -2 a segment longer than the bytes left; -3 an unknown command.
  // Segments before a refused one stay applied.
  int Input(const uint8_t* data, uint32_t size);
  // Flushes when the flush time has come.
  void Update(uint32_t current);
  // When Update is next needed.
  uint32_t Check(uint32_t current) const;
  // Sends acknowledgements, probes and every segment that is due, now.
  void Flush();

  // Each argument below 0 leaves its setting. The interval is clamped to 10 .. 5000.
  int NoDelay(int nodelay, int interval, int resend, int nc);
  // Values of 0 or below leave the window.
  int WindowSize(int sndwnd, int rcvwnd);
  void SetMinRto(uint32_t ms) { m_rxMinRto = ms; }
  void SetFastResend(uint32_t skipped) { m_fastResend = skipped; }
  void SetStreamMode(bool on) { m_stream = on; }

  // Payload bytes accepted by Send and not yet acknowledged.
  uint32_t PendingBytes() const { return m_pendingBytes; }
  // Segments in the send queue and the send buffer.
  uint32_t WaitSnd() const { return uint32_t(m_sndQueue.size() + m_sndBuf.size()); }
  // A segment was sent 20 times (the dead-link limit).
  bool IsDeadLink() const { return m_state != 0; }
  uint32_t Conv() const { return m_conv; }

 private:
  struct Segment;

  KcpControlBlock(uint32_t conv, void* user, std::unique_ptr<uint8_t[]> outBuffer);

  void Log(uint32_t mask, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
  bool Logs(uint32_t mask) const { return m_log != nullptr && (m_logMask & mask) != 0; }
  void Output(const uint8_t* data, uint32_t len);
  // Starts a new datagram when `need` more bytes would not fit.
  uint8_t* Reserve(uint8_t* pos, uint32_t need);

  void UpdateRtt(int32_t rtt);
  void ShrinkSendBuffer();
  void AckedBySn(uint32_t sn);
  void AckedByUna(uint32_t una);
  void CountSkippedAck(uint32_t sn);
  void PushAck(uint32_t sn, uint32_t ts);
  void StoreData(Segment&& seg);
  void MoveReadyToRecvQueue();
  uint32_t RecvQueueCapacity() const;
  uint32_t WindowUnused() const;

  uint32_t m_conv;
  uint32_t m_mtu = kKcpMtu;
  uint32_t m_mss = kKcpMss;
  uint32_t m_state = 0;

  uint32_t m_sndUna = 0;
  uint32_t m_sndNxt = 0;
  uint32_t m_rcvNxt = 0;

  uint32_t m_ssthresh = 2;
  int32_t m_rxRttVal = 0;
  int32_t m_rxSrtt = 0;
  int32_t m_rxRto = 200;
  uint32_t m_rxMinRto = 100;

  uint32_t m_sndWnd = 32;
  uint32_t m_rcvWnd = 32;
  uint32_t m_rmtWnd = 32;
  uint32_t m_cwnd = 0;
  uint32_t m_incr = 0;
  uint32_t m_probe = 0;

  uint32_t m_current = 0;
  uint32_t m_interval = 100;
  uint32_t m_tsFlush = 100;
  bool m_updated = false;
  uint32_t m_tsProbe = 0;
  uint32_t m_probeWait = 0;
  uint32_t m_deadLink = 20;

  bool m_nodelay = false;
  uint32_t m_fastResend = 0;
  bool m_noCwnd = false;
  bool m_stream = false;

  uint32_t m_pendingBytes = 0;

  std::list<Segment> m_sndQueue;
  std::list<Segment> m_sndBuf;
  std::list<Segment> m_rcvBuf;
  std::list<Segment> m_rcvQueue;
  std::vector<std::pair<uint32_t, uint32_t>> m_acks;  // sn, ts

  std::unique_ptr<uint8_t[]> m_outBuffer;  // (mtu + header) * 3
  void* m_user;
  OutputFn m_output = nullptr;
  LogFn m_log = nullptr;
  uint32_t m_logMask = 0;
};
