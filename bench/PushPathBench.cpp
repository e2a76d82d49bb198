// Kelpdesk's push path (tools/rtmppush: the converter, the AAC encoder and one RTMP
// pusher) pushing 720p25 H.264 and 16 kHz PCM to nginx in real time, beside ffmpeg
// pushing the same media (-re, copy) and ffmpeg converting and encoding the same PCM.
// CPU seconds of each by GNU time, the pusher's mean cache depth, and both ratios.
// Usage: PushPathBench [seconds, default 60]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/RtmpServer.h"
#include "tests/support/TempDir.h"

namespace {

// CPU seconds (user + system) of the command, measured by GNU time.
double CpuSeconds(const std::string& command, const std::string& timesFile, const std::string& output) {
  std::system(("/usr/bin/time -f '%U %S' -o " + timesFile + " " + command + " >" + output + " 2>&1").c_str());
  std::ifstream in(timesFile);
  double user = 0, system = 0;
  in >> user >> system;
  return user + system;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  testsupport::TempDir dir;
  const std::string video = dir / "in.h264", wav = dir / "tone.wav", raw = dir / "tone.raw", flv = dir / "same.flv";
  const std::string t = std::to_string(seconds);
  const std::string make =
      "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=1280x720:r=25 -t " + t +
      " -c:v libx264 -preset ultrafast -bf 0 -g 50 " + video + " && ffmpeg -nostdin -v error -y -f lavfi -i "
      "sine=frequency=1000:sample_rate=16000 -t " + t + " -ac 1 " + wav + " && ffmpeg -nostdin -v error -y -i " + wav +
      " -f s16le " + raw + " && ffmpeg -nostdin -v error -y -r 25 -i " + video + " -i " + wav +
      " -c:v copy -c:a aac -b:a 128k -ar 48000 -ac 2 -f flv " + flv;
  if (std::system(make.c_str()) != 0) return 1;
  testsupport::RtmpServer server;
  if (!server.Start()) {
    std::fprintf(stderr, "nginx did not start: %s\n", server.ErrorLog().c_str());
    return 1;
  }
  const double ours = CpuSeconds(std::string(RTMPPUSH_PATH) + " --url " + server.Url("ours") + " --video " + video +
                                     " --fps 25 --audio " + wav + " --seconds " + t,
                                 dir / "ours.time", dir / "ours.out");
  const std::string out = testsupport::ReadFile(dir / "ours.out");
  const size_t at = out.find("mean-cache ");
  const double depth = at == std::string::npos ? -1 : std::atof(out.c_str() + at + 11);
  const double push = CpuSeconds("ffmpeg -nostdin -v error -re -i " + flv + " -c copy -f flv " + server.Url("peer"),
                                 dir / "push.time", dir / "push.out");
  const double encode = CpuSeconds("ffmpeg -nostdin -v error -f s16le -ar 16000 -ac 1 -i " + raw +
                                       " -ar 48000 -ac 2 -c:a aac -b:a 128k -f null -",
                                   dir / "encode.time", dir / "encode.out");
  std::printf("%d s of 720p25 H.264 and 16 kHz PCM to nginx\n", seconds);
  std::printf("rtmppush (convert, encode, push): %.2f CPU s, mean cache depth %.2f items\n", ours, depth);
  std::printf("ffmpeg -re copy push: %.2f CPU s; ffmpeg s16le 16k mono -> aac 48k stereo: %.2f CPU s\n", push, encode);
  std::printf("ratio ours / push-only peer: %.2f\n", push > 0 ? ours / push : 0.0);
  std::printf("ratio ours / conversion-and-encoding peer: %.2f\n", encode > 0 ? ours / encode : 0.0);
  std::printf("ratio ours / both peers together: %.2f\n", push + encode > 0 ? ours / (push + encode) : 0.0);
  return 0;
}
