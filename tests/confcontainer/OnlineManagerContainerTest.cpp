// The container's online manager over the kit's fake access connections: a refused
// connection leaves no manager behind, a working one lives until Release.
#include <gtest/gtest.h>

#include "clientcommon/onlinemanager/IOnlineManager.h"
#include "clientcommon/onlinemanager/IPaasOnline.h"
#include "tests/confcontainer/ContainerFixture.h"
#include "tests/support/FakeComponents.h"

namespace containertest {

class ContainerOnlineManager : public ContainerFixture {
 protected:
  testsupport::FakeComponents kit;
};

TEST_F(ContainerOnlineManager, ARefusedGatewayConnectionIsTornDownAndInitStillSucceeds) {
  kit.FailCreation("JwpConnection#1");
  Start();
  EXPECT_EQ(m_container->m_pOnlineManager, nullptr);
  ASSERT_EQ(kit.JwpConnections().size(), 1u);
  testsupport::FakeJwpConnection* online = kit.JwpConnections()[0];
  // Destroy unbound the PaaS object and logged it out; the release let the connection go.
  EXPECT_EQ(kit.Trace().CallsOf("JwpConnection#0."),
            (std::vector<std::string>{"JwpConnection#0.AddListener()", "JwpConnection#0.AddListener()",
                                      "JwpConnection#0.QueryBusiness()", "JwpConnection#0.RemoveListener()",
                                      "JwpConnection#0.RemoveListener()", "JwpConnection#0.Logout()"}));
  EXPECT_TRUE(kit.Trace().CallsOf("Kit.Create(JwpConnection#1)").size() == 1);
  EXPECT_EQ(online->ListenerCount(), 0u);
  EXPECT_EQ(online->RefCount(), 1u) << "only the kit's own reference is left";
}

TEST_F(ContainerOnlineManager, AWorkingManagerLivesUntilRelease) {
  Start();
  ASSERT_NE(m_container->m_pOnlineManager, nullptr);
  onlinemanager::IPaasOnline* paas = nullptr;
  EXPECT_EQ(m_container->m_pOnlineManager->GetPaasOnline(&paas), 0);
  EXPECT_NE(paas, nullptr);
  const auto connections = kit.JwpConnections();
  ASSERT_EQ(connections.size(), 2u);
  EXPECT_EQ(connections[0]->ListenerCount(), 2u);
  EXPECT_EQ(connections[1]->ListenerCount(), 1u);

  m_container->Release();
  EXPECT_EQ(m_container->m_pOnlineManager, nullptr);
  for (auto* connection : connections) {
    EXPECT_EQ(connection->ListenerCount(), 0u) << connection->Tag();
    EXPECT_EQ(connection->RefCount(), 1u) << connection->Tag();
  }
}

}  // namespace containertest
