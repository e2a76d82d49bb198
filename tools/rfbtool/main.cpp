// rfbtool serve: see serve.cpp.
// rfbtool codec --encoding raw|rre|hextile|zrle|tight --pf <format> [--wire <file>] in.ppm out.ppm
//
// Encodes a binary PPM picture as one FramebufferUpdate in the client pixel format
// given (rgb888, rgb888be, rgb565, rgb555, bgr233, cmap8), as the server sends it from
// a 32-bpp frame buffer, decodes it back as a viewer would, and writes the decoded
// picture. Prints the bytes sent; --wire keeps them.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "rdr/FdInStream.h"
#include "rdr/FdOutStream.h"
#include "rdr/QueueInStream.h"
#include "rfb/CConnection.h"
#include "rfb/CMsgWriter.h"
#include "rfb/ClientCursor.h"
#include "rfb/CSecurity.h"
#include "LoopbackNet.h"
#include <memory>
#include "rdr/MemOutStream.h"
#include "rfb/CMsgHandler.h"
#include "rfb/CMsgReader.h"
#include "rfb/ConnectionParams.h"
#include "rfb/PixelBuffer.h"
#include "rfb/SMsgWriterV3.h"
#include "rfb/TransImageGetter.h"
#include "rfb/VideoDecoder.h"
#include "rfb/encodings.h"

namespace {

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
};

// Skips white space and '#' comments between PPM header fields.
bool ReadPpmNumber(std::istream& in, int* value) {
  for (;;) {
    const int c = in.peek();
    if (c == '#') {
      std::string comment;
      std::getline(in, comment);
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      in.get();
    } else {
      break;
    }
  }
  return static_cast<bool>(in >> *value);
}

bool ReadPpm(const char* path, Picture* pic) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  if (!(in >> magic) || magic != "P6" || !ReadPpmNumber(in, &pic->width) || !ReadPpmNumber(in, &pic->height) ||
      !ReadPpmNumber(in, &maxval)) {
    std::cerr << "rfbtool: " << path << " is not a binary PPM\n";
    return false;
  }
  if (maxval != 255 || pic->width <= 0 || pic->height <= 0 || pic->width > 65535 || pic->height > 65535) {
    std::cerr << "rfbtool: " << path << ": need 1..65535 pixels a side and maxval 255\n";
    return false;
  }
  in.get();
  // The header's size is checked against the file before anything is allocated for it.
  const size_t need = size_t(pic->width) * size_t(pic->height) * 3;
  const std::streampos start = in.tellg();
  in.seekg(0, std::ios::end);
  const std::streamoff left = in.tellg() - start;
  in.seekg(start);
  if (start < 0 || left < std::streamoff(need)) {
    std::cerr << "rfbtool: " << path << " is shorter than its header says\n";
    return false;
  }
  pic->rgb.resize(need);
  if (!in.read(reinterpret_cast<char*>(pic->rgb.data()), std::streamsize(pic->rgb.size()))) {
    std::cerr << "rfbtool: " << path << " is shorter than its header says\n";
    return false;
  }
  return true;
}

bool WritePpm(const char* path, const Picture& pic) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << pic.width << " " << pic.height << "\n255\n";
  out.write(reinterpret_cast<const char*>(pic.rgb.data()), std::streamsize(pic.rgb.size()));
  return static_cast<bool>(out);
}

bool FormatByName(const std::string& name, rfb::PixelFormat* pf) {
  if (name == "rgb888") *pf = rfb::PixelFormat(32, 24, false, true, 255, 255, 255, 16, 8, 0);
  else if (name == "rgb888be") *pf = rfb::PixelFormat(32, 24, true, true, 255, 255, 255, 16, 8, 0);
  else if (name == "rgb565") *pf = rfb::PixelFormat(16, 16, false, true, 31, 63, 31, 11, 5, 0);
  else if (name == "rgb555") *pf = rfb::PixelFormat(16, 15, false, true, 31, 31, 31, 10, 5, 0);
  else if (name == "bgr233") *pf = rfb::PixelFormat(8, 8, false, true, 7, 7, 3, 0, 3, 6);
  else if (name == "cmap8") *pf = rfb::PixelFormat(8, 8, false, false, 0, 0, 0, 0, 0, 0);
  else return false;
  return true;
}

bool EncodingByName(const std::string& name, int* encoding) {
  if (name == "raw") *encoding = rfb::encodingRaw;
  else if (name == "rre") *encoding = rfb::encodingRRE;
  else if (name == "hextile") *encoding = rfb::encodingHextile;
  else if (name == "zrle") *encoding = rfb::encodingZRLE;
  else if (name == "tight") *encoding = rfb::encodingTight;
  else if (name == "video") *encoding = rfb::encodingVideo;
  else return false;
  return true;
}

// The viewer: draws into a frame buffer of the client's format and keeps the colour map.
class Viewer : public rfb::CMsgHandler {
 public:
  Viewer(const rfb::PixelFormat& pf, int w, int h) : fb(pf, w, h), colours(256 * 3) {
    cp.setPF(pf);
    cp.width = w;
    cp.height = h;
  }
  void fillRect(const rfb::Rect& r, rdr::U32 pix) override { fb.fillRect(r, pix); }
  void imageRect(const rfb::Rect& r, void* pixels, const rfb::ImageRectInfo&) override { fb.imageRect(r, pixels); }
  void setColourMapEntries(int first, int count, rdr::U16* rgbs) override {
    for (int i = 0; i < count && first + i < 256; ++i)
      for (int c = 0; c < 3; ++c) colours[size_t(first + i) * 3 + size_t(c)] = rgbs[size_t(i) * 3 + size_t(c)];
  }

  // The decoded picture as 8-bit RGB.
  Picture rgb() {
    const rfb::PixelFormat& pf = cp.pixelFormat;
    Picture pic;
    pic.width = fb.width();
    pic.height = fb.height();
    pic.rgb.resize(size_t(pic.width) * size_t(pic.height) * 3);
    int stride = 0;
    const unsigned char* p = fb.getPixelsR(fb.getRect(), &stride);
    const int bytes = pf.bpp / 8;
    for (size_t i = 0; i < size_t(pic.width) * size_t(pic.height); ++i) {
      const unsigned char* q = p + i * size_t(bytes);
      rdr::U32 v = 0;
      for (int b = 0; b < bytes; ++b) v |= rdr::U32(q[pf.bigEndian ? bytes - 1 - b : b]) << (8 * b);
      unsigned char* out = &pic.rgb[i * 3];
      if (!pf.trueColour) {
        for (int c = 0; c < 3; ++c) out[c] = static_cast<unsigned char>(colours[v * 3 + rdr::U32(c)] >> 8);
        continue;
      }
      auto scale = [](rdr::U32 c, int max) { return static_cast<unsigned char>((c * 255 + rdr::U32(max) / 2) / rdr::U32(max)); };
      out[0] = scale((v >> pf.redShift) & rdr::U32(pf.redMax), pf.redMax);
      out[1] = scale((v >> pf.greenShift) & rdr::U32(pf.greenMax), pf.greenMax);
      out[2] = scale((v >> pf.blueShift) & rdr::U32(pf.blueMax), pf.blueMax);
    }
    return pic;
  }

  rfb::ManagedPixelBuffer fb;

 private:
  std::vector<rdr::U16> colours;
};

int Usage() {
  std::cerr << "usage: rfbtool codec --encoding raw|rre|hextile|zrle|tight --pf rgb888|rgb888be|rgb565|rgb555|bgr233|cmap8"
               " [--wire file] in.ppm out.ppm\n"
               "       rfbtool snapshot --addr 127.0.0.1:P [--password W] [--encoding E] [--quality 0-9] [--pf F]"
               " [--dump-h264 out.h264] [--cursor-wait MS] --out screen.ppm\n"
               "       rfbtool serve --port P [--password-file F | --security none]"
               " [--pattern moving|static | --image F.ppm] [--encoding video]"
               " [--max-clients N] [--remap-keys MAP]\n";
  return 2;
}

// rfbtool snapshot: our client takes one full update from a server on loopback.
class SnapClient : public rfb::CConnection {
 public:
  SnapClient(std::string pw, const rfb::PixelFormat& pf_, int enc, int quality_)
      : password(std::move(pw)), pf(pf_), encoding(enc), quality(quality_) {
    AddSecType(2);
    AddSecType(1);
    shared = true;
  }
  rfb::CSecurity* CreateSecurity(int secType) override {
    if (secType == 2) return new rfb::CSecurityVncAuth(password.c_str());
    return new rfb::CSecurityNone();
  }
  void serverInit() override {
    rfb::CConnection::serverInit();
    // The size comes from the server: a hostile one could ask for gigabytes.
    if (size_t(cp.width) * size_t(cp.height) > kMaxPixels) throw rdr::Exception("frame buffer too large");
    view = std::make_unique<Viewer>(pf, cp.width, cp.height);
    getWriter()->writeSetPixelFormat(pf);
    rfb::CConnection::SetPixelFormat(pf);
    // A JPEG quality level lets a Tight server send lossy pictures.
    std::vector<rdr::S32> encs{encoding};
    if (quality >= 0) encs.push_back(kQualityLevel0 + quality);
    // The pointer comes apart from the picture: its shape and where the server has it.
    if (wantCursor) {
      encs.push_back(rfb::pseudoEncodingCursor);
      encs.push_back(rfb::pseudoEncodingPointerPos);
    }
    getWriter()->writeSetEncodings(int(encs.size()), encs.data());
    getWriter()->writeFramebufferUpdateRequest(rfb::Rect(0, 0, cp.width, cp.height), false);
  }
  void fillRect(const rfb::Rect& r, rdr::U32 pix) override { view->fillRect(r, pix); }
  void imageRect(const rfb::Rect& r, void* pixels, const rfb::ImageRectInfo& info) override {
    view->imageRect(r, pixels, info);
  }
  void setColourMapEntries(int first, int count, rdr::U16* rgbs) override {
    if (view) view->setColourMapEntries(first, count, rgbs);
  }
  void SetCursor(int w, int h, const rfb::Point& hotspot, void* data, void* mask) override {
    cursor.SetShape(w, h, hotspot, data, mask, cp.pixelFormat.bpp / 8);
  }
  void SetCursorPos(const rfb::Point& pos) override { cursor.SetPosition(pos); }
  void FramebufferUpdateEnd() override {
    if (!view) return;
    // With the pointer asked for, updates go on for the wait: the last shape and place win.
    if (wantCursor && std::chrono::steady_clock::now() < cursorDeadline) {
      getWriter()->writeFramebufferUpdateRequest(rfb::Rect(0, 0, cp.width, cp.height), true);
      return;
    }
    done = true;
  }
  // Keeps each Video payload as it arrives, once its whole body is in.
  bool BeginRect(const rfb::Rect&, int enc) override {
    if (enc != rfb::encodingVideo || !dump) return true;
    rdr::InStream* in = getInStream();
    in->awaitBytes(4);
    if (in->end - in->ptr < 4) return true;
    const rdr::U32 n = rdr::U32(in->ptr[0]) << 24 | rdr::U32(in->ptr[1]) << 16 | rdr::U32(in->ptr[2]) << 8 | in->ptr[3];
    // The decoder refuses a longer body; it is not waited for here either.
    if (n > rfb::VideoDecoder::maxBodyLength) return true;
    in->awaitBytes(size_t(n) + 4);
    if (n < 2 || size_t(in->end - in->ptr) < size_t(n) + 4) return true;
    dump->write(reinterpret_cast<const char*>(in->ptr + 5), std::streamsize(n - 1));
    return true;
  }
  std::ofstream* dump = nullptr;
  static constexpr size_t kMaxPixels = size_t(1) << 26;
  std::string password;
  rfb::PixelFormat pf;
  int encoding;
  int quality;
  static constexpr rdr::S32 kQualityLevel0 = -32;
  std::unique_ptr<Viewer> view;
  bool done = false;
  bool wantCursor = false;
  std::chrono::steady_clock::time_point cursorDeadline;
  rfb::ClientCursor cursor;
};

int Snapshot(int argc, char** argv) {
  std::string addr, password, out, pfName = "rgb888", encName = "raw", qualityText = "-1", dumpPath, cursorWaitText;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string opt = argv[i];
    if (opt == "--addr") addr = argv[i + 1];
    else if (opt == "--password") password = argv[i + 1];
    else if (opt == "--encoding") encName = argv[i + 1];
    else if (opt == "--pf") pfName = argv[i + 1];
    else if (opt == "--quality") qualityText = argv[i + 1];
    else if (opt == "--out") out = argv[i + 1];
    else if (opt == "--dump-h264") dumpPath = argv[i + 1];
    else if (opt == "--cursor-wait") cursorWaitText = argv[i + 1];
    else return Usage();
  }
  rfb::PixelFormat pf;
  int encoding = 0;
  const size_t colon = addr.rfind(':');
  if ((argc % 2) != 0 || out.empty() || colon == std::string::npos || !FormatByName(pfName, &pf) ||
      !EncodingByName(encName, &encoding))
    return Usage();
  const int quality = std::atoi(qualityText.c_str());
  if (quality < -1 || quality > 9 || (quality == 0 && qualityText != "0")) return Usage();
  const int fd = ConnectLoopback(addr.substr(0, colon).c_str(), std::atoi(addr.c_str() + colon + 1));
  if (fd < 0) {
    std::cerr << "rfbtool snapshot: cannot connect to " << addr << "\n";
    return 1;
  }
  rdr::QueueInStream in;
  rdr::FdOutStream os(fd, 10000);
  SnapClient client(password, pf, encoding, quality);
  if (!cursorWaitText.empty()) {
    const long ms = std::strtol(cursorWaitText.c_str(), nullptr, 10);
    if (ms < 0 || ms > 9000) return Usage();
    client.wantCursor = true;
    client.cursorDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  }
  // Video only between our own ends: asked for and read when named.
  client.cp.videoOptIn = encoding == rfb::encodingVideo;
  std::ofstream dump;
  if (!dumpPath.empty()) {
    dump.open(dumpPath, std::ios::binary);
    if (!dump) {
      std::cerr << "rfbtool snapshot: cannot write " << dumpPath << "\n";
      CloseFd(fd);
      return 1;
    }
    client.dump = &dump;
  }
  client.SetStreams(&in, &os);
  client.InitialiseProtocol();
  std::string failure;
  while (!client.done && failure.empty()) {
    std::vector<unsigned char> buf(65536);
    int waitMs = 10000;
    if (client.wantCursor && client.view) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(client.cursorDeadline -
                                                                             std::chrono::steady_clock::now());
      waitMs = int(std::max<long long>(1, std::min<long long>(waitMs, left.count())));
    }
    const long n = ReceiveWithTimeout(fd, buf.data(), buf.size(), waitMs);
    if (n < 0 && client.wantCursor && client.view) {
      // The picture is in; the wait for the pointer is over.
      client.done = true;
      break;
    }
    if (n <= 0) {
      failure = n == 0 ? "connection closed" : "timed out";
      break;
    }
    in.append(buf.data(), size_t(n));
    // A message cut short is read again only once the rest of what it waits for is in.
    while (in.avail() > 0 && !client.done && in.readyToRetry()) {
      in.mark();
      try {
        client.processMsg();
      } catch (rdr::EndOfStream&) {
        in.rewind();
        break;
      } catch (rdr::Exception& e) {
        failure = e.str();
        break;
      }
    }
  }
  CloseFd(fd);
  if (!client.done) {
    std::cerr << "rfbtool snapshot: " << failure << "\n";
    return 1;
  }
  if (client.wantCursor) {
    if (!client.cursor.HasShape() || !client.cursor.HasPosition()) {
      std::cerr << "rfbtool snapshot: no pointer shape and position from the server\n";
      return 1;
    }
    client.cursor.Draw(&client.view->fb);
    std::cout << "pointer " << client.cursor.Position().x << " " << client.cursor.Position().y << "\n";
  }
  return WritePpm(out.c_str(), client.view->rgb()) ? 0 : 1;
}

int Codec(int argc, char** argv) {
  std::string encodingName, pfName, wirePath;
  std::vector<const char*> files;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--encoding" || arg == "--pf" || arg == "--wire") && i + 1 < argc) {
      (arg == "--encoding" ? encodingName : arg == "--pf" ? pfName : wirePath) = argv[++i];
    } else if (arg.rfind("--", 0) == 0) {
      return Usage();
    } else {
      files.push_back(argv[i]);
    }
  }
  int encoding = 0;
  rfb::PixelFormat clientPF;
  if (files.size() != 2 || !EncodingByName(encodingName, &encoding) || !FormatByName(pfName, &clientPF))
    return Usage();
  Picture in;
  if (!ReadPpm(files[0], &in)) return 1;

  // The server's frame buffer: 32 bpp, depth 24, shifts 16/8/0, this machine's order.
  rfb::PixelFormat serverPF(32, 24, false, true, 255, 255, 255, 16, 8, 0);
  rfb::ManagedPixelBuffer frame(serverPF, in.width, in.height);
  int stride = 0;
  rdr::U8* pixels = frame.getPixelsRW(frame.getRect(), &stride);
  for (size_t i = 0; i < size_t(in.width) * size_t(in.height); ++i) {
    const rdr::U32 v = rdr::U32(in.rgb[i * 3]) << 16 | rdr::U32(in.rgb[i * 3 + 1]) << 8 | in.rgb[i * 3 + 2];
    std::memcpy(pixels + i * 4, &v, 4);
  }

  try {
    rdr::MemOutStream wire;
    {
      rfb::ConnectionParams cp;
      cp.width = in.width;
      cp.height = in.height;
      cp.setPF(clientPF);
      rfb::SMsgWriterV3 writer(&cp, &wire);
      rfb::TransImageGetter getter;
      getter.init(&frame, clientPF, &writer);
      // Counted at the end: Tight and a cut ZRLE rectangle send more than one.
      writer.writeFramebufferUpdateStart();
      rfb::Rect left = frame.getRect(), actual;
      while (!writer.writeRect(left, encoding, &getter, &actual) && actual.br.y > left.tl.y) left.tl.y = actual.br.y;
      writer.writeFramebufferUpdateEnd();
    }
    std::cout << "bytes sent: " << wire.length() << " (" << rfb::encodingName(encoding) << ", " << pfName << ", "
              << in.width << "x" << in.height << ")\n";
    if (!wirePath.empty()) {
      std::ofstream w(wirePath, std::ios::binary);
      w.write(static_cast<const char*>(wire.data()), std::streamsize(wire.length()));
    }

    Viewer viewer(clientPF, in.width, in.height);
    rdr::FdInStream is(-1, -1, 1 << 20);
    is.setBlock(wire.data(), wire.length());
    rfb::CMsgReaderV3 reader(&viewer, &is);
    while (is.ptr != is.end) reader.readMsg();
    if (!WritePpm(files[1], viewer.rgb())) {
      std::cerr << "rfbtool: cannot write " << files[1] << "\n";
      return 1;
    }
  } catch (const rdr::Exception& e) {
    std::cerr << "rfbtool: " << e.str() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int ServeMain(int argc, char** argv);

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "serve") == 0) return ServeMain(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "snapshot") == 0) return Snapshot(argc, argv);
  if (argc < 2 || std::strcmp(argv[1], "codec") != 0) return Usage();
  return Codec(argc - 2, argv + 2);
}
