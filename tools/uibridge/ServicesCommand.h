#pragma once
// uibridge sound get [--input]
//   prints "volume V mute M" of the default output (input) device through the sound
//   helpers: V 0.00 to 1.00, M 1, 0 or -1 when unreadable.
// uibridge sound set V [--input] | sound mute 0|1 [--input]
//   sets that volume (clamped; below 0.005 mutes) or mute, then prints as get does.
// uibridge devreport --url URL [--ca FILE] [--key KEY] [--version V] [--partner N]
//   posts the device report of entering a room to URL through the feature model, with
//   the analytics agent's identifier, trusting FILE beside the system's CAs, and prints
//   the logged outcome.
//   Without --url the settings' address is used; with none, "no address" and exit 1.
int SoundCommand(int argc, char** argv);
int DevReportCommand(int argc, char** argv);
