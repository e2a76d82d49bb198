// opusogg: carries Opus frames between the send side's packet records and Ogg, through
// libavformat, so that decoders not of our making can read what we encode and we can
// read what others encode.
//   opusogg mux IN.pkt OUT.ogg     each frame of each packet becomes one Ogg packet
//   opusogg demux IN.ogg OUT.pkt   each Ogg packet becomes one 20 ms packet record
extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Sonvix/waudiofilter/AudioPacketHeader.h"

namespace {

// Also the stream's time base in Mux, so one timestamp tick is one sample.
constexpr int kRate = 48000;
// The samples in one 20 ms frame: 48000 * 0.02 = 960.
constexpr int kSamplesPerFrame = 960;

std::vector<uint8_t> ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Walks the records, each a 4-byte length followed by that many bytes of header and frames, and
// wraps the frames for libavformat without decoding them. The result becomes the exit status: 1
// when a length runs past the end of the input or libavformat refuses a step, else 0.
int Mux(const char* in, const char* out) {
  const std::vector<uint8_t> bytes = ReadAll(in);
  AVFormatContext* context = nullptr;
  if (avformat_alloc_output_context2(&context, nullptr, "ogg", out) < 0) return 1;
  AVStream* stream = avformat_new_stream(context, nullptr);
  stream->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
  stream->codecpar->codec_id = AV_CODEC_ID_OPUS;
  stream->codecpar->sample_rate = kRate;
  av_channel_layout_default(&stream->codecpar->ch_layout, 1);
  // OpusHead: version 1, one channel, no pre-skip, 48 kHz, gain 0, mapping family 0.
  static const uint8_t kHead[19] = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, 1, 0, 0, 0x80, 0xBB, 0, 0, 0, 0, 0};
  // Must come from libavutil's allocator, since avformat_free_context releases it together with
  // the stream. The zeroed padding behind the 19 bytes is what FFmpeg requires of extradata, and
  // it is not counted in extradata_size.
  stream->codecpar->extradata = static_cast<uint8_t*>(av_mallocz(sizeof kHead + AV_INPUT_BUFFER_PADDING_SIZE));
  std::memcpy(stream->codecpar->extradata, kHead, sizeof kHead);
  stream->codecpar->extradata_size = sizeof kHead;
  stream->time_base = AVRational{1, kRate};
  if (avio_open(&context->pb, out, AVIO_FLAG_WRITE) < 0 || avformat_write_header(context, nullptr) < 0) return 1;
  int64_t pts = 0;
  for (size_t at = 0; at + 4 <= bytes.size();) {
    uint32_t length;
    std::memcpy(&length, bytes.data() + at, 4);
    at += 4;
    // Compared with the bytes left, not by adding to `at`: `at` is at most the size here, so the
    // subtraction cannot wrap however large the length is.
    if (length > bytes.size() - at) return 1;
    const uint8_t* packet = bytes.data() + at;
    // Moved on before the header is looked at, so each `continue` below lands on the next record.
    at += length;
    audio_filter::AudioPacketHeader header;
    uint32_t offset = 0;
    if (!audio_filter::ParseAudioPacketHeader(packet, length, &header, &offset)) continue;
    // The duration gives the number of frames: 40 ms makes 2, and anything under 20 ms makes 0 and
    // is skipped, which also keeps the remainder below from dividing by zero.
    const uint32_t frames = audio_filter::AudioDurationOfCode(header.durationCode) / 20;
    // The frames of a packet carry no sizes of their own, so they must be equally long. A 166-byte
    // packet with its payload at offset 6 holds 160 bytes, or two frames of 80; a payload that
    // does not divide evenly is skipped.
    if (frames == 0 || (length - offset) % frames != 0) continue;
    const uint32_t frameBytes = (length - offset) / frames;
    for (uint32_t k = 0; k < frames; ++k) {
      AVPacket* avPacket = av_packet_alloc();
      if (av_new_packet(avPacket, int(frameBytes)) < 0) return 1;
      std::memcpy(avPacket->data, packet + offset + k * frameBytes, frameBytes);
      avPacket->pts = avPacket->dts = pts;
      avPacket->duration = kSamplesPerFrame;
      avPacket->stream_index = 0;
      pts += kSamplesPerFrame;
      // Takes over the reference to the data, also on failure, and leaves the packet blank.
      // Freeing it next therefore releases just the struct, and is done before the result is
      // checked so that both outcomes pass through it.
      const int written = av_interleaved_write_frame(context, avPacket);
      av_packet_free(&avPacket);
      if (written < 0) return 1;
    }
  }
  // Writes out packets still held for interleaving and finishes the last Ogg page, so it has to
  // run while the output is open. The output is then closed separately, because freeing the
  // context does not close it.
  av_write_trailer(context);
  avio_closep(&context->pb);
  avformat_free_context(context);
  return 0;
}

// Appends the length prefix of a record, lowest byte first: 166 becomes A6 00 00 00.
void PutLe(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(char((value >> (8 * i)) & 0xFF));
}

// Collects the records in memory and writes them in one go after the input is closed. The 20 ms in
// each header is fixed, not read from the Opus packet, so the input must hold 20 ms packets, as
// opusenc makes with --framesize 20.
int Demux(const char* in, const char* out) {
  AVFormatContext* context = nullptr;
  if (avformat_open_input(&context, in, nullptr, nullptr) < 0) return 1;
  if (avformat_find_stream_info(context, nullptr) < 0) return 1;
  std::string records;
  AVPacket* packet = av_packet_alloc();
  while (av_read_frame(context, packet) >= 0) {
    // Packets of other streams in the container, and empty ones, give no record.
    if (context->streams[packet->stream_index]->codecpar->codec_id == AV_CODEC_ID_OPUS && packet->size > 0) {
      audio_filter::AudioPacketHeader header;
      header.codecId = 1;
      header.levelMode = 1;
      header.rateCode = audio_filter::AudioRateCode(kRate);
      header.durationCode = audio_filter::AudioDurationCode(20);
      uint8_t bytes[audio_filter::kAudioPacketHeaderBytes];
      audio_filter::WriteAudioPacketHeader(header, bytes);
      // The length counts the header and the payload but not its own four bytes, matching how Mux
      // steps through a file.
      PutLe(records, uint32_t(sizeof bytes + size_t(packet->size)));
      records.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
      records.append(reinterpret_cast<const char*>(packet->data), size_t(packet->size));
    }
    // Each successful read hands over a new reference, so it is dropped on every pass, for skipped
    // packets too.
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avformat_close_input(&context);
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  file << records;
  return file ? 0 : 1;
}

}  // namespace

// Exit status 2 means wrong arguments, as distinct from 1 for a conversion that failed.
int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "mux") return Mux(argv[2], argv[3]);
  if (argc == 4 && std::string(argv[1]) == "demux") return Demux(argv[2], argv[3]);
  std::fprintf(stderr, "usage: opusogg mux IN.pkt OUT.ogg | demux IN.ogg OUT.pkt\n");
  return 2;
}
