#pragma once
// audiotool capture --backend virtual --in SPEECH.wav --out PACKETS.pkt [--vad] [--bitrate B]
// The audio device component, made through the framework over the real audio engine,
// captures the file as the virtual microphone hears it (after a silent 1.2 s lead-in,
// which the engine mutes after a start) on the virtual clock, and OUT receives every
// packet its capture sink gets, as `audiotool encode` writes them: 4-byte little-endian
// length, then the packet. Prints "captured N packets".

// argv[0] is "capture"; 2 means a usage error.
int RunCapture(int argc, char** argv);
