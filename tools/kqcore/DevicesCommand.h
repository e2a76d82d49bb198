#pragma once
// kqcore devices [--fake SCRIPT.json]: the microphones, speakers and cameras with their
// indexes (cameras with their ids) as the application's AV devices find them, then the
// current ones. With --fake the devices are the fake component kit's, made from the
// script; without it, the device module built into the program.
//
// kqcore audiotest record --seconds S out.wav: records S seconds of the current
// microphone through the audio test into out.wav.
// kqcore audiotest delay sound.wav: runs the delay test with the sound and prints the
// delay states the device reports (at most ten seconds).
int RunDevices(int argc, char** argv);
int RunAudioTest(int argc, char** argv);
