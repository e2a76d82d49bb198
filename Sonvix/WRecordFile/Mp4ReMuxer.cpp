#include "Sonvix/WRecordFile/Mp4ReMuxer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

#include "Sonvix/WRecordFile/Mp4EditList.h"
#include "Sonvix/WRecordFile/RecordLog.h"

#define REMUX_LOG(...) ::wrecordfile::RecordLog("Sonvix/WRecordFile/Mp4ReMuxer", __LINE__, __VA_ARGS__)

namespace wrecordfile {

std::mutex CMp4ReMuxer::s_liveLock;
std::condition_variable CMp4ReMuxer::s_liveChanged;
int CMp4ReMuxer::s_live = 0;
std::atomic<int> CMp4ReMuxer::s_writeFault{-1};

namespace {

// The first packets are enough to learn where each stream starts.
constexpr int kPlanPackets = 10000;

// Renames `from` to `to` unless `to` exists; errno EEXIST then.
bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: look first (a race with another writer is left).
  if (access(to.c_str(), F_OK) == 0) {
    errno = EEXIST;
    return false;
  }
  return std::rename(from.c_str(), to.c_str()) == 0;
}

// Moves the finished file into place without replacing a file with content already there
// (a user's, or an earlier recording of the same name): "name (1).mp4" and on. `*output` becomes
// the name used.
bool MoveIntoPlace(const std::string& temp, std::string* output) {
  const std::string wanted = *output;
  const size_t dot = wanted.find_last_of('.');
  const size_t slash = wanted.find_last_of('/');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string stem = hasExtension ? wanted.substr(0, dot) : wanted;
  const std::string extension = hasExtension ? wanted.substr(dot) : "";
  for (int n = 0; n < 1000; ++n) {
    const std::string name = n == 0 ? wanted : stem + " (" + std::to_string(n) + ")" + extension;
    if (RenameWithoutReplacing(temp, name)) {
      *output = name;
      return true;
    }
    if (errno != EEXIST) return false;
    // An empty file holds nothing to lose: the name reserved for this recording when it
    // started.
    struct stat there {};
    if (n == 0 && lstat(name.c_str(), &there) == 0 && S_ISREG(there.st_mode) && there.st_size == 0) {
      if (std::rename(temp.c_str(), name.c_str()) != 0) return false;
      *output = name;
      return true;
    }
  }
  return false;
}

}  // namespace

CMp4ReMuxer::CMp4ReMuxer(const char* inputName, uint32_t audioPriming)
    : m_inputName(inputName ? inputName : ""), m_audioPriming(audioPriming) {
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

// The fragmented copy starts every track at 0: the first packet of a track that began
// late only lasts longer. The audio's true start is its second packet less one frame;
// its written samples begin `priming` later. When they begin no later than every other
// track they become time 0, and the muxer skips the priming through a negative start.
// Otherwise the muxer writes an empty edit and a media edit from 0, and the times move
// so that edit is not empty (an edit list cannot both wait and skip otherwise).
CMp4ReMuxer::AudioTrim CMp4ReMuxer::PlanAudioTrim() const {
  AudioTrim trim;
  if (m_audioPriming == 0) return trim;
  AVFormatContext* input = nullptr;
  if (avformat_open_input(&input, m_inputName.c_str(), nullptr, nullptr) < 0) return trim;
  AVPacket* packet = av_packet_alloc();
  const int audio = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (avformat_find_stream_info(input, nullptr) >= 0 && audio >= 0 && packet &&
      input->streams[audio]->codecpar->sample_rate > 0) {
    const AVStream* a = input->streams[audio];
    std::vector<int64_t> first(input->nb_streams, AV_NOPTS_VALUE);
    int64_t second = AV_NOPTS_VALUE;
    for (int read = 0; read < kPlanPackets && av_read_frame(input, packet) >= 0; ++read) {
      const int index = packet->stream_index;
      const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
      av_packet_unref(packet);
      if (first[index] == AV_NOPTS_VALUE) {
        first[index] = pts;
      } else if (index == audio && second == AV_NOPTS_VALUE) {
        second = pts;
      }
      if (second != AV_NOPTS_VALUE &&
          std::none_of(first.begin(), first.end(), [](int64_t t) { return t == AV_NOPTS_VALUE; })) {
        break;
      }
    }
    if (first[audio] != AV_NOPTS_VALUE) {
      const AVRational samples{1, a->codecpar->sample_rate};
      trim.stream = audio;
      trim.sampleRate = a->codecpar->sample_rate;
      const int frame = a->codecpar->frame_size > 0 ? a->codecpar->frame_size : 1024;
      trim.firstPts = second != AV_NOPTS_VALUE ? second - av_rescale_q(frame, samples, a->time_base) : first[audio];
      const int64_t priming = av_rescale_q(m_audioPriming, samples, a->time_base);
      const int64_t written = trim.firstPts + priming;
      int64_t others = INT64_MAX;
      for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (static_cast<int>(i) == audio || first[i] == AV_NOPTS_VALUE) continue;
        others = std::min(others, av_rescale_q(first[i], input->streams[i]->time_base, a->time_base));
      }
      if (written <= others) {
        trim.zero = written;
      } else {
        // The empty edit must last at least one tick of the movie's millisecond scale.
        const int64_t margin = av_rescale_q_rnd(2, AVRational{1, 1000}, a->time_base, AV_ROUND_UP);
        trim.zero = std::min(others, trim.firstPts - margin);
        trim.patchEdits = true;
      }
    }
  }
  av_packet_free(&packet);
  avformat_close_input(&input);
  return trim;
}

bool CMp4ReMuxer::Remux() {
  const AudioTrim trim = PlanAudioTrim();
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
    bool firstAudio = true;
    while (av_read_frame(input, packet) >= 0) {
      AVStream* in = input->streams[packet->stream_index];
      AVStream* out = output->streams[packet->stream_index];
      const auto rounding = static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX);
      if (trim.stream >= 0) {
        if (packet->stream_index == trim.stream && firstAudio) {
          firstAudio = false;
          packet->duration += packet->pts - trim.firstPts;
          packet->pts = packet->dts = trim.firstPts;
        }
        const AVRational base = input->streams[trim.stream]->time_base;
        const int64_t shift = av_rescale_q_rnd(trim.zero, base, in->time_base, AV_ROUND_NEAR_INF);
        if (packet->pts != AV_NOPTS_VALUE) packet->pts -= shift;
        if (packet->dts != AV_NOPTS_VALUE) packet->dts -= shift;
      }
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
  if (ok && trim.patchEdits &&
      !TrimTrackStartInFile(m_tempName, static_cast<uint32_t>(trim.stream) + 1, m_audioPriming,
                            static_cast<uint32_t>(trim.sampleRate))) {
    // The file plays as it is, with the priming's silence at the audio's start.
    REMUX_LOG("Could not trim the audio priming of '%s'\n", m_tempName.c_str());
  }
  if (ok && !MoveIntoPlace(m_tempName, &m_outputName)) {
    REMUX_LOG("Could not rename '%s' into place\n", m_tempName.c_str());
    ok = false;
  }
  if (!ok && (fileOpen || headerWritten)) std::remove(m_tempName.c_str());
  return ok;
}

}  // namespace wrecordfile
