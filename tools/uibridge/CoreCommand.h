#pragma once
// uibridge core --config FILE --data DIR [--record SECONDS]
//   starts the meeting core's container through the data-container adaptor, with FILE
//   (named config.xml) as the bundle's configuration and DIR as the data folder, and
//   prints "initDataContainer YES|NO", "app step N", the client configuration, then the
//   video-parameter stamp and the six camera sets before and after initVideoParam.
//   With --record the recorder clock runs SECONDS seconds on the container's recorder
//   (its screen recorder the fake component kit's), printing "clock HH:MM:SS" on each
//   tick, "start N" and "screen recorders N". Exit 0, 1 when the container does not
//   start, 2 for a usage error.
int CoreCommand(int argc, char** argv);
