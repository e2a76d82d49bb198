#include "Sonvix/WRecordFile/Mp4ReMuxer.h"

#include <cstdio>
#include <chrono>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

#include "Sonvix/WRecordFile/RecordLog.h"

#define REMUX_LOG(...) ::wrecordfile::RecordLog("Sonvix/WRecordFile/Mp4ReMuxer", __LINE__, __VA_ARGS__)

namespace wrecordfile {

std::mutex CMp4ReMuxer::s_liveLock;
std::condition_variable CMp4ReMuxer::s_liveChanged;
int CMp4ReMuxer::s_live = 0;
std::atomic<int> CMp4ReMuxer::s_writeFault{-1};

CMp4ReMuxer::CMp4ReMuxer(const char* inputName) : m_inputName(inputName ? inputName : "") {
  const size_t cut = m_inputName.find_last_of('_');
  m_outputName = (cut == std::string::npos ? m_inputName : m_inputName.substr(0, cut)) + ".mp4";
  m_tempName = m_outputName + ".remux";
  std::lock_guard<std::mutex> guard(s_liveLock);
  ++s_live;
}

CMp4ReMuxer::~CMp4ReMuxer() {
  if (IsRunning() && !pthread_equal(pthread_self(), GetThreadHandle())) StopThread();
  std::lock_guard<std::mutex> guard(s_liveLock);
  if (m_counted) {
    --s_live;
    s_liveChanged.notify_all();
  }
}

int CMp4ReMuxer::LiveCount() {
  std::lock_guard<std::mutex> guard(s_liveLock);
  return s_live;
}

bool CMp4ReMuxer::WaitIdle(uint32_t milliseconds) {
  std::unique_lock<std::mutex> guard(s_liveLock);
  return s_liveChanged.wait_for(guard, std::chrono::milliseconds(milliseconds), [] { return s_live == 0; });
}

void CMp4ReMuxer::SetWriteFaultForTest(int packets) { s_writeFault = packets; }

int CMp4ReMuxer::ThreadProcEx() {
  REMUX_LOG("CMp4Remuxer Start.\n");
  if (Remux()) {
    // Only after the final file is in place.
    std::remove(m_inputName.c_str());
    REMUX_LOG("CMp4Remuxer Success.\n");
  }
  // The body is over: waiters may go on while this object deletes itself.
  std::lock_guard<std::mutex> guard(s_liveLock);
  m_counted = false;
  --s_live;
  s_liveChanged.notify_all();
  return 0;
}

bool CMp4ReMuxer::Remux() {
  AVFormatContext* input = nullptr;
  AVFormatContext* output = nullptr;
  bool ok = false;
  bool fileOpen = false;
  bool headerWritten = false;
  int written = 0;
  AVPacket* packet = nullptr;
  do {
    if (avformat_open_input(&input, m_inputName.c_str(), nullptr, nullptr) < 0) {
      REMUX_LOG("Could not open input FMP4 file.\n");
      input = nullptr;
      break;
    }
    if (avformat_find_stream_info(input, nullptr) < 0) {
      REMUX_LOG("Failed to retrieve input stream information\n");
      break;
    }
    // The format comes from the final name; the bytes go to the temporary one (the
    // muxer reopens that name to move the index to the front).
    const AVOutputFormat* format = av_guess_format(nullptr, m_outputName.c_str(), nullptr);
    if (!format || avformat_alloc_output_context2(&output, format, nullptr, m_tempName.c_str()) < 0 || !output) {
      REMUX_LOG("Could not create output MP4 context\n");
      output = nullptr;
      break;
    }
    bool streamsOk = true;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
      AVStream* in = input->streams[i];
      AVStream* out = avformat_new_stream(output, nullptr);
      if (!out) {
        REMUX_LOG("Failed allocating output stream\n");
        streamsOk = false;
        break;
      }
      if (avcodec_parameters_copy(out->codecpar, in->codecpar) < 0) {
        REMUX_LOG("Failed to copy context from input to output stream codec context\n");
        streamsOk = false;
        break;
      }
      out->codecpar->codec_tag = 0;
      out->time_base = in->time_base;
      out->avg_frame_rate = in->avg_frame_rate;
    }
    if (!streamsOk) break;
    if (!(output->oformat->flags & AVFMT_NOFILE)) {
      if (avio_open(&output->pb, m_tempName.c_str(), AVIO_FLAG_WRITE) < 0) {
        REMUX_LOG("Could not open output file '%s'", m_tempName.c_str());
        break;
      }
      fileOpen = true;
    }
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "faststart", 0);
    const int header = avformat_write_header(output, &options);
    av_dict_free(&options);
    if (header < 0) {
      REMUX_LOG("Error occurred when opening output file\n");
      break;
    }
    headerWritten = true;
    packet = av_packet_alloc();
    if (!packet) break;
    bool muxed = true;
    while (av_read_frame(input, packet) >= 0) {
      AVStream* in = input->streams[packet->stream_index];
      AVStream* out = output->streams[packet->stream_index];
      const auto rounding = static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX);
      packet->pts = av_rescale_q_rnd(packet->pts, in->time_base, out->time_base, rounding);
      packet->dts = av_rescale_q_rnd(packet->dts, in->time_base, out->time_base, rounding);
      packet->duration = av_rescale_q(packet->duration, in->time_base, out->time_base);
      packet->pos = -1;
      const int fault = s_writeFault.load();
      const int result = fault >= 0 && written >= fault ? AVERROR(EIO) : av_interleaved_write_frame(output, packet);
      av_packet_unref(packet);
      if (result < 0) {
        REMUX_LOG("Error muxing packet\n");
        muxed = false;
        break;
      }
      ++written;
    }
    const int trailer = av_write_trailer(output);
    ok = muxed && trailer >= 0;
  } while (false);

  av_packet_free(&packet);
  if (input) avformat_close_input(&input);
  if (output) {
    if (fileOpen) avio_closep(&output->pb);
    avformat_free_context(output);
  }
  if (ok && std::rename(m_tempName.c_str(), m_outputName.c_str()) != 0) {
    REMUX_LOG("Could not rename '%s' into place\n", m_tempName.c_str());
    ok = false;
  }
  if (!ok && (fileOpen || headerWritten)) std::remove(m_tempName.c_str());
  return ok;
}

}  // namespace wrecordfile
