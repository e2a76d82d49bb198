#pragma once
// The media statistics records the monitor's texts fill, one kind per "title". Plain
// values: the monitoring data hands out copies of them.
#include <cstdint>
#include <string>

namespace meetingcore {

struct MonitorStreamHead {
  std::string duid;     // "duid"
  std::string gid;      // "gid"
  std::string sid;      // "sid"
  std::string mediaId;  // "mID"
  int32_t mediaType;    // "mt"

  explicit MonitorStreamHead(int32_t type) : mediaType(type) {}
};

// "aci": the microphone's capture state.
struct AudioCaptureStat : MonitorStreamHead {
  AudioCaptureStat() : MonitorStreamHead(1) {}
  int32_t srs = 0;
  int32_t srr = 0;
};

// "vei": one local video stream's encoder.
struct VideoEncodeStat : MonitorStreamHead {
  VideoEncodeStat() : MonitorStreamHead(2) {}
  int32_t frmr = -1;
  int32_t br = -1;
  int32_t vw = -1;
  int32_t vh = -1;
  bool svc = false;
  int32_t codecID = -1;
};

// "sqos": the send quality of one stream.
struct SendQosStat : MonitorStreamHead {
  SendQosStat() : MonitorStreamHead(-1) {}
  int32_t pktlr = -1;
  int32_t rtt = -1;
  int32_t jitter = -1;
};

// "rqos": the receive quality of one user's stream.
struct RecvQosStat : MonitorStreamHead {
  RecvQosStat() : MonitorStreamHead(-1) {}
  std::string suid;
  int32_t frmr = -1;
  int32_t br = -1;
  int32_t pktlr = -1;
  int32_t rtt = -1;
  int32_t jitter = -1;
};

// "acrst" (audio, type 1) and "vcrst" (video, type 2): a capture restart.
struct CaptureRestartStat : MonitorStreamHead {
  explicit CaptureRestartStat(int32_t type) : MonitorStreamHead(type) {}
};

// "nbr": the overall bitrates; no head.
struct NetBitrateStat {
  float usb = 0;
  float tsb = 0;
  float totsb = 0;
  float urb = 0;
  float trb = 0;
  float totrb = 0;
};

}  // namespace meetingcore
