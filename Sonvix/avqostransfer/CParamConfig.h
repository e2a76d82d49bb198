#pragma once
// The QoS parameter files in the user's Documents folder. "QosCfg.xml" holds the start
// values of the V0 FEC adjustment and gets back what it learned; "qos.data" holds the
// auto-adjustment thresholds, read and logged only. Both keep their values in
// process-wide storage behind a lock of their own, so any thread may call anything.
// The files are outside input: a value whose text is not a finite number in full
// keeps what was there before.
#include <string>

namespace avqos_transfer {

struct QosParamRecord {
  int ALostDuration = 80;
  int VLostDuration = 80;
  double ARScale = 0.75;
  double VRScale = 0.25;
};

class CParamConfig {
 public:
  // Sets the defaults, then reads QosCfg.xml when it exists.
  static void LoadParam();
  // Replaces out-of-range values by their defaults and writes the file whole
  // (temporary file, then rename); false when it could not be written.
  static bool SaveParam();
  static QosParamRecord GetParam();
  static void SetParam(const QosParamRecord& record);
  static std::string FilePath();

  // Makes the next saves stop half-way through the temporary file, as a crash would.
  static void SetInterruptSaveForTest(bool interrupt);
};

// One medium's block of qos.data.
struct AutoAdjustParam {
  int autoadjust = 1;
  int fecplr = 0;
  int plr = 10;
  int goodBovr = 0;
  int bfecplr = 2;
  int bplr = 15;
  int goodcount = 5;
  int cpu = 100;
  double upscale = 1.0;
  int badBovr = 25;
  int badcount = 2;
  double downscale = 1.0;
};

class CAVAutoAdjustParam {
 public:
  // Sets the defaults once per process; later calls do nothing.
  static void InitParam();
  // Reads qos.data when it exists.
  static void LoadParam();
  static AutoAdjustParam Audio();
  static AutoAdjustParam Video();
  static std::string FilePath();

  // Forgets InitParam so that the next one sets the defaults again.
  static void ResetForTest();
};

}  // namespace avqos_transfer
