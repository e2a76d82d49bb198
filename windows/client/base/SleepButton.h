#pragma once
// The terminal's power policy: the sleep key sleeps (flag true) or does nothing (flag
// false), and the display never blanks. True when both are in place. Main thread only.
bool SetSleepButtonAction(bool sleepKeySleeps);
