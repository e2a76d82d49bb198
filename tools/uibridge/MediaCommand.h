#pragma once
// uibridge media --fake SCRIPT.json
//   the room's audio device from the fake component kit, through the audio device
//   adaptor: its microphones and speakers, then the capture energies and the energies of
//   one playout source the script gives, one a line. With "render" the H.264 Annex B file
//   it names (beside the script when relative) plays through a render of the real
//   "VideoRenderManager" in an X window of its size (on $DISPLAY), through the render
//   adaptor: each render event as it reaches the main thread, then the render's state.
//   The script is the kit's (FakeComponents.h) with these members besides:
//     {"captureEnergies": [12, 80], "sourceEnergies": [40], "render": "clip.h264"}
//   Exit code 0 when everything asked for was shown, 1 when the render did not play
//   (no display, no frame in the file, no render event), 2 for a bad script.
int MediaCommand(int argc, char** argv);
