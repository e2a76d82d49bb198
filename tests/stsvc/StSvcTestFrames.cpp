/*
 * Runs ffmpeg and ffprobe through the shell to make and inspect test video, and counts this
 * process's entries under /proc.
 */
#include "tests/stsvc/StSvcTestFrames.h"

#include <dirent.h>

namespace stsvctest {

std::vector<uint8_t> TestPictures(const testsupport::TempDir& dir, int width, int height, int count) {
  const std::string path = dir / "pictures.yuv";
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  testsupport::Shell("timeout 60 ffmpeg -v error -y -f lavfi -i testsrc2=size=" + size + ":rate=30 -frames:v " +
                     std::to_string(count) + " -pix_fmt yuv420p -f rawvideo " + path);
  // A 4:2:0 frame takes width * height * 3 / 2 bytes at even sizes, so two 64x48 frames give 9216.
  const std::string bytes = testsupport::ReadFile(path);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::string ProbeSize(const std::string& path) {
  // With x as the separator, a 64x48 clip of 30 frames reads 64x48x30.
  std::string out = testsupport::ShellOutput(
      "timeout 60 ffprobe -v error -count_frames -select_streams v:0 -show_entries "
      "stream=width,height,nb_read_frames -of csv=p=0:s=x " + path);
  while (!out.empty() && (out.back() == '\n' || out.back() == 'x')) out.pop_back();
  return out;
}

int OpenDescriptors() {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  while (dir && readdir(dir)) ++count;
  if (dir) closedir(dir);
  return count;
}

}  // namespace stsvctest
