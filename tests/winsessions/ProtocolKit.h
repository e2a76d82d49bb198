#pragma once
// Shared by the protocol tests: a known product information for the writers (restored
// afterwards), parsing a reply text, and the print of a written element.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>

#include "base/WXmlParser.h"
#include "clientcommon/meetingcore/XmlMsgPacker.h"
#include "windows/client/meetingcore/KQApplication.h"

namespace sessiontest {

// The product information every writer test sees.
class KnownProduct {
 public:
  KnownProduct() {
    meetingcore::AppConfig& config = meetingcore::KQApplication::GetInstance()->Config();
    m_saved = *config.GetProductInfoRef();
    meetingcore::ProductInfo info = m_saved;
    info.nClientType = 1;
    info.nTerminalType = 31;
    info.nFrontSrvAppID = 20;
    info.nEntranceSrvAppID = 8;
    info.strVersion = L"6.2.0.1";
    info.strProductName = L"KQDesktop";
    info.strDeviceID = L"dev-7";
    info.nClientMode = 5;
    info.nDownloadBitrate = 2048;
    config.SetProductInfo(info);
  }
  ~KnownProduct() { meetingcore::KQApplication::GetInstance()->Config().SetProductInfo(m_saved); }
  KnownProduct(const KnownProduct&) = delete;
  KnownProduct& operator=(const KnownProduct&) = delete;

  // Changes the product information for this test only.
  template <class Change>
  void Set(Change&& change) {
    meetingcore::AppConfig& config = meetingcore::KQApplication::GetInstance()->Config();
    meetingcore::ProductInfo info = *config.GetProductInfoRef();
    change(&info);
    config.SetProductInfo(info);
  }

 private:
  meetingcore::ProductInfo m_saved;
};

struct Reply {
  explicit Reply(const std::string& text) : cmd("cmd") {
    ok = WXmlParser_LoadCommand(&cmd, text.c_str(), int(text.size())) != nullptr;
    EXPECT_TRUE(ok) << text;
  }
  TiXmlElement cmd;
  bool ok = false;
};

inline std::string Printed(const TiXmlElement& cmd) { return XmlMsgPacker::Print(&cmd); }

}  // namespace sessiontest
