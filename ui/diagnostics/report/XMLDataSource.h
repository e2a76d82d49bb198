#pragma once
// One report document's values (Report.xml): when, which system, product and version,
// and the run information of the last sign-in and room, with the placeholders ";" and
// "0" for empty fields. JwXmlCreate fills the run fields and prints the document.
//
// Threads: an instance belongs to one thread. The client configuration is main-thread
// only: made there, a source reads it and remembers product id and version; made on
// another thread (the crash upload's task), it takes what was last remembered.
#include <optional>
#include <string>
#include <vector>

#include "ui/foundation/support/DiagnosticsServices.h"

class XMLDataSource final : public IReportDataSource {
 public:
  // What the document takes from outside the user defaults.
  struct Facts {
    std::string osName;     // uname's system name
    std::string productId;  // the client configuration's strProductID
    std::string version;    // the client configuration's strClientVersion
  };
  static Facts ReadFacts();

  XMLDataSource();
  explicit XMLDataSource(const Facts& facts);

  void set(Field field, const std::string& value) override;
  std::string time() override { return m_time; }
  std::string osinfo() override { return m_osinfo; }
  std::string productid() override { return m_productid; }
  std::string product() override { return m_product; }
  std::string version() override { return m_version; }
  std::string runinfo() override { return m_runinfo; }
  std::vector<std::string> device() override { return m_device; }
  void runInfo() override;

  std::string code() const { return m_code; }
  std::string text() const { return m_text; }
  const std::optional<std::string>& desc() const { return m_desc; }
  const std::optional<std::string>& contact() const { return m_contact; }

 private:
  std::string m_root = "root";
  std::string m_time;
  std::string m_osinfo;
  std::string m_cpuinfo, m_meminfo;
  std::string m_productid;
  std::string m_product = "Corvalink";
  std::string m_version;
  std::string m_runinfo;
  std::string m_code = "2001";
  std::string m_text = "crash";
  std::optional<std::string> m_desc, m_contact;
  std::vector<std::string> m_device = {"麦克风", "扬声器", "USB 视频设备"};
  std::string m_userRight = "0";
  std::string m_dataState = "0";
  std::string m_roomId = "0";
  std::string m_roomName = ";";
  std::string m_loginSrvAddr = ";";
  std::string m_audioState = "0";
  std::string m_roomSrvAddr = ";";
};
