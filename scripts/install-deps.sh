#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need.
# Only what is missing is installed; the package lists are refreshed once, when needed.
set -euo pipefail

packages=(
  # build
  g++ cmake ninja-build ccache pkg-config
  # libraries
  libtinyxml-dev rapidjson-dev zlib1g-dev libcurl4-openssl-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libspdlog-dev
  # test peers and tools
  iproute2 socat ncat openssl curl python3
  # independent gzip peers of the file transfer's compression tests and benchmark
  gzip pigz
  # the OAuth token endpoints of the front-server stand-in (tests/support)
  python3-oauthlib
  # the FTP server the diagnostics stand-in uploads to in its tests
  python3-pyftpdlib
  # peers of the benchmarks (iperf3) and packet loss inside a namespace (nft)
  iperf3 nftables
  # DNS server for the DNS client and resolver tests, and the DHCP server of the
  # share-dongle access point's stand-in, whose station takes its lease with udhcpc
  dnsmasq-base udhcpc
  # proxies for the proxy handshake tests (winbind brings Samba's ntlm_auth for squid)
  dante-server tinyproxy squid winbind
  # readers and inflaters the conference command tests check against (xmllint,
  # xmlstarlet, zlib-flate from qpdf), GLib's main loop beside the message bus and
  # libxml2 beside the reader of a room's user list
  libxml2-utils xmlstarlet qpdf libglib2.0-dev libxml2-dev
  # an independent decoder of transport-wide feedback reports (tshark, with text2pcap
  # from wireshark-common)
  tshark wireshark-common
  # an independent GF(2^8) erasure-code library the FEC code is checked and measured against
  libisal-dev
  # the web request tests' HTTP and HTTPS server and the load tool beside it, and the
  # JSON reader the reply tests check against
  nginx-light wrk jq
  # SQLite beside the member list's sort
  libsqlite3-dev
  # the command-line SQLite the start-up tests read the settings store with
  sqlite3
  # the crash filter's core writer (gdb -batch -ex gcore), and the reader its tests
  # open the core with
  gdb
  # the layered (SVC) video source of the V1 media tests, and the decoder that checks
  # what they deliver
  libopenh264-dev ffmpeg
  # the video engine's picture converter, and libswscale beside it in its benchmark
  libyuv-dev libswscale-dev
  # the FFmpeg decoders and the encoder-by-name wrapper of the codec wrappers
  libavcodec-dev libavutil-dev
  # the software H.264 encoder of the codec wrappers, and the x264 program its benchmark
  # measures against
  libx264-dev x264
  # audio: sample-rate conversion (libswresample), the voice activity detector of
  # webrtc-audio-processing, and the speech and reference conversions of the audio tests
  libswresample-dev libwebrtc-audio-processing-dev sox espeak-ng
  # the designer of the echo canceller's resampler tables (scipy), and libsoxr beside
  # those resamplers in their tests
  python3-scipy libsoxr-dev
  # audio codecs (Opus, AMR-WB decoding) and the pitch shifter of the send side; an
  # AMR-WB encoder of another origin, the Ogg muxer, opusenc and aubiopitch as peers
  libopus-dev libopencore-amrwb-dev libsoundtouch-dev libvo-amrwbenc-dev libavformat-dev opus-tools aubio-tools
  # remembered passwords in the Secret Service, and the keyring and lookup tool their
  # tests read them back with
  libsecret-1-dev libsecret-tools gnome-keyring
  # the audio platform layer's ALSA backend, and the sound server its real-time tests
  # reach through ALSA's pulse plugin (a null sink, recorded from its monitor)
  libasound2-dev pulseaudio pulseaudio-utils libasound2-plugins
  # the Windows client's device watchers: default-device changes through the Pulse
  # protocol (PipeWire's Pulse server too) and new device classes through udev
  libpulse-dev libudev-dev
  # arecord, which reports the period ALSA grants it, beside the backend's own
  alsa-utils
  # an independent FFT the echo canceller's transforms are checked and measured against
  libfftw3-dev
  # speexdsp's echo canceller, measured beside the linear echo path in its tests and benchmark
  libspeexdsp-dev
  # the UI stand-in: strings over ICU, text through fontconfig and Pango drawn with
  # Cairo, live windows through Xlib; the fonts it maps the system and named fonts to
  libicu-dev libpango1.0-dev libcairo2-dev libfontconfig-dev libx11-dev
  fonts-dejavu-core fonts-liberation fonts-noto-cjk
  # the UI's named pictures: SVG artwork rendered into images
  librsvg2-dev
  # GTK's text buffer, the peer the chat transcript's inserts are measured beside
  libgtk-3-dev
  # the UI tests' display server, pointer driver, window dump and picture reader
  xvfb xdotool x11-apps imagemagick
  # the whiteboard's fallback text face, its scenes' SVG renderer and a PNG checker
  fonts-arphic-ukai librsvg2-bin pngcheck
  # the whiteboard eraser's benchmark peer: GEOS's segment distance (C API)
  libgeos-dev
  # a system tray on the test display, which docks the client's status item
  trayer
  # pages of a PDF as pictures (pdftoppm), as a room's server stores a document for its boards
  poppler-utils
  # opening a web address in the browser; the contact sort's pinyin oracle (the
  # zh_CN.UTF-8 locale, generated below); the screen's size and resolution (xdpyinfo)
  xdg-utils locales x11-utils
  # the clipboard of the live text tests: fills and reads the X11 CLIPBOARD selection
  xclip
  # the login item's peers: the autostart entry's checker and runner, and a window
  # manager that answers the launcher's activation requests; GLib's launcher reads an
  # entry as GNOME's session does
  desktop-file-utils dex openbox libglib2.0-bin
  # gettext's msgfmt and dgettext beside the string look-up benchmark
  gettext
  # Kiwi's Cassowary solver beside the layout solver in the toolbar frame benchmark
  python3-kiwisolver
  # the local recorder's screen grab (Xlib with MIT-SHM; the X server and ImageMagick
  # above draw the animated picture its tests record)
  libxext-dev
  # the main screen's size for the meeting recording (XRandR's primary output)
  libxrandr-dev
  # the video view surface: X11 windows drawn through GLX (Mesa's software rasteriser under
  # Xvfb) or XShm, screen-saver events; xset drives the screen saver in its tests and mpv is
  # the player its benchmark runs beside
  libgl-dev libgl1-mesa-dri libxss-dev x11-xserver-utils mpv
  # the shared desktop: damage areas (XDamage) and injected keys and pointer (XTest); its
  # tests' screen that changes size (Xephyr on the test's Xvfb, resized through RandR)
  libxdamage-dev libxtst-dev xserver-xephyr
  # GNU time: the CPU seconds of the screen recorder's benchmark and its ffmpeg peer
  time
  # the AddressSanitizer build and fuzzing (clang with libFuzzer)
  clang libclang-rt-14-dev
  # the RFB region algebra's oracle and benchmark peer (pixman), and a zlib stream of
  # another origin for the RFB inflating stream (pigz -z)
  libpixman-1-dev pigz
  # the RFB Tight encoding's JPEG pictures, and cjpeg/djpeg at the same quality beside them
  libjpeg62-turbo-dev libjpeg-turbo-progs
  # independent RFB peers of the plain server and client tests: libvncclient (a harness
  # against our server), x11vnc (a server our client reads from, and its -storepasswd
  # password files) and gtk-vnc's viewer
  libvncserver-dev x11vnc gvncviewer
  # the text input benchmark's peer: a GtkEntry driven through its key-press handler
  libgtk-3-dev
  # the embedded web view's live backend (WebKitGTK 4.1, its pages drawn offscreen)
  libwebkit2gtk-4.1-dev
  # linking (lld: a third of the default linker's CPU time per program)
  lld
  # the sleep key held through logind over sd-bus, and the logind stand-in (dbusmock's
  # template) on a private system bus its tests start
  libsystemd-dev python3-dbusmock dbus
  # the live push's RTMP client (librtmp), and nginx's RTMP module as the server its
  # tests publish to
  librtmp-dev libnginx-mod-rtmp
  # GStreamer's shmsink/shmsrc, with appsrc/appsink to carry the benchmark's own frames:
  # the peer of the media channels' benchmark
  gstreamer1.0-plugins-bad gstreamer1.0-tools libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  # crash reports: zip archives (minizip), symbols of the crashed frames (libdw), the FTP
  # server their upload tests and benchmark reach, zip/unzip beside the archives
  libminizip-dev libdw-dev vsftpd zip unzip
  # the live file picker of the stand-in's open panel
  zenity
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done

# The locale the contact sort's tests and benchmark compare the pinyin order with
# (sort(1)). What needs it skips without it, so not having it is reported, never fatal.
has_zh_locale() { locale -a 2>/dev/null | grep -i '^zh_CN\.utf-\?8$' >/dev/null; }
ensure_locales() {
  has_zh_locale && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: locale zh_CN.UTF-8 missing; run as root to generate it (its tests skip meanwhile)" >&2
    return 0
  fi
  # Listed in locale.gen as well, so that the locales package's own locale-gen keeps it.
  if [ -f /etc/locale.gen ] && ! grep -q '^zh_CN\.UTF-8 UTF-8' /etc/locale.gen; then
    sed -i 's/^# *\(zh_CN\.UTF-8 UTF-8\)$/\1/' /etc/locale.gen
    grep -q '^zh_CN\.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' >>/etc/locale.gen
  fi
  # localedef answers 1 for warnings even when it wrote the locale: judge by the result.
  localedef -i zh_CN -c -f UTF-8 zh_CN.UTF-8 || true
  has_zh_locale || echo "install-deps: could not generate locale zh_CN.UTF-8 (its tests skip)" >&2
  return 0
}

if [ ${#missing[@]} -eq 0 ]; then
  ensure_locales
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages: ${missing[*]} (run as root to install them)" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
ensure_locales
