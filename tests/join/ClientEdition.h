#pragma once
// The client configuration the edition is read from, loaded from a config.xml naming
// it, in place of the core's for the life of the object. Main thread only.
#include <fstream>
#include <memory>

#include "clientcommon/meetingcore/ConfConfig.h"
#include "tests/support/TempDir.h"
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"

namespace jointest {

class ClientEdition final {
 public:
  explicit ClientEdition(int edition) : m_saved(ConfDataContainerAdaptor::getInstance()->config) {
    std::ofstream(m_dir / "config.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<ClientEdition>"
                                        << edition << "</ClientEdition>\n</root>\n";
    m_config.SetConfigPath((m_dir / "config.xml").c_str(), m_dir.path().c_str());
    m_loaded = m_config.LoadConfigXml();
    ConfDataContainerAdaptor::getInstance()->config = std::make_shared<ConfConfigAdaptor>(&m_config);
  }
  ~ClientEdition() { ConfDataContainerAdaptor::getInstance()->config = m_saved; }
  ClientEdition(const ClientEdition&) = delete;
  ClientEdition& operator=(const ClientEdition&) = delete;
  bool loaded() const { return m_loaded; }

 private:
  std::shared_ptr<ConfConfigAdaptor> m_saved;
  testsupport::TempDir m_dir;
  CConfConfig m_config;
  bool m_loaded = false;
};

}  // namespace jointest
