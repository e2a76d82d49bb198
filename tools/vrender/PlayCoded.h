#pragma once
// vrender play in.h264 [--jitter MS] [--audio-clock OFFSET_MS] [--raw-out out.yuv]
// Cuts an H.264 Annex B file into coded frames with the frame parser, stamps them 33 ms
// apart and writes them with WriteData from a sender thread that delays each by up to
// MS (seeded), through a coded-video render of the render proxy manager. With
// --audio-clock the render follows an audio clock that runs OFFSET_MS ahead of the first
// frame. Decoded pictures go to out.yuv (I420). Prints the frames written and pictures
// decoded.

// True when the arguments after "play" name a coded file (the first ends in .h264 or .264).
bool IsCodedPlay(int argc, char** argv);
int PlayCoded(int argc, char** argv);
