// vconv: converts one raw picture through the engine's converter.
//   vconv --in FOURCC[:BITS] WxH in.raw --out FOURCC[:BITS] out.raw [--vflip]
// One side must be I420 ("I420", "IYUV" or "YV12"). Uncompressed RGB is "0:BITS" and
// counts as bottom-up, as in the engine: --vflip keeps its rows in file order.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Sonvix/WVideo/ImageConvert.h"
#include "tools/vconv/RawPicture.h"
#include "tools/vpipe/FileBytes.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: vconv --in FOURCC[:BITS] WxH in.raw --out FOURCC[:BITS] out.raw [--vflip]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  BITMAPINFOHEADER in{};
  BITMAPINFOHEADER out{};
  int width = 0;
  int height = 0;
  std::string inPath;
  std::string outPath;
  bool vflip = false;
  bool haveIn = false;
  bool haveOut = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--in" && i + 3 < args.size()) {
      if (!vconv::ParseFormat(args[i + 1], &in) || !vconv::ParseSize(args[i + 2], &width, &height)) return Usage();
      inPath = args[i + 3];
      haveIn = true;
      i += 3;
    } else if (args[i] == "--out" && i + 2 < args.size()) {
      if (!vconv::ParseFormat(args[i + 1], &out)) return Usage();
      outPath = args[i + 2];
      haveOut = true;
      i += 2;
    } else if (args[i] == "--vflip") {
      vflip = true;
    } else {
      return Usage();
    }
  }
  if (!haveIn || !haveOut) return Usage();

  // The picture in one read into a buffer sized once.
  std::vector<uint8_t> src;
  if (!vpipe::ReadFileBytes(inPath, &src)) {
    std::fprintf(stderr, "vconv: cannot read %s\n", inPath.c_str());
    return 1;
  }

  for (BITMAPINFOHEADER* format : {&in, &out}) {
    format->biWidth = width;
    format->biHeight = height;
    format->biSizeImage = uint32_t(vconv::PictureLayout(format->biCompression, format->biBitCount, width, height).bytes);
  }
  const vconv::Layout inLayout = vconv::PictureLayout(in.biCompression, in.biBitCount, width, height);
  const vconv::Layout outLayout = vconv::PictureLayout(out.biCompression, out.biBitCount, width, height);
  std::vector<uint8_t> dst(size_t(outLayout.bytes));

  void* converter = TImage_Convert_Create();
  int result = -1;
  if (TImage_Convert_SetFormat(converter, &in, &out, vflip)) {
    result = TImage_Convert_Process(converter, src.data(), uint32_t(src.size()), inLayout.stride, dst.data(),
                                    outLayout.stride);
  }
  TImage_Convert_Destroy(&converter);
  if (result != 0) {
    std::fprintf(stderr, "vconv: conversion refused (%d)\n", result);
    return 1;
  }
  std::ofstream written(outPath, std::ios::binary);
  written.write(reinterpret_cast<const char*>(dst.data()), std::streamsize(dst.size()));
  if (!written) {
    std::fprintf(stderr, "vconv: cannot write %s\n", outPath.c_str());
    return 1;
  }
  return 0;
}
