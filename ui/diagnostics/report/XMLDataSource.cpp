#include "ui/diagnostics/report/XMLDataSource.h"

#include <sys/utsname.h>

#include <mutex>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"

namespace {

std::mutex g_rememberedMutex;
std::string g_rememberedProductId, g_rememberedVersion;  // guarded by g_rememberedMutex

// A user-defaults value as the document writes it: "(null)" when missing.
std::string DefaultText(const char* key) {
  const auto value = NSUserDefaults::standardUserDefaults().objectForKey(key);
  if (!value) return "(null)";
  return value->description();
}

}  // namespace

XMLDataSource::Facts XMLDataSource::ReadFacts() {
  Facts facts;
  struct utsname name {};
  if (uname(&name) == 0) facts.osName = name.sysname;
  if (NSRunLoop::isMainThread()) {
    ConfDataContainerAdaptor* container = ConfDataContainerAdaptor::getInstance();
    if (container && container->config) {
      auto config = std::make_shared<ClientConfigObj>();
      container->config->ReadClientConfig(config.get());
      std::lock_guard<std::mutex> lock(g_rememberedMutex);
      g_rememberedProductId = config->strProductID->utf8();
      g_rememberedVersion = config->strClientVersion->utf8();
    }
  }
  std::lock_guard<std::mutex> lock(g_rememberedMutex);
  facts.productId = g_rememberedProductId;
  facts.version = g_rememberedVersion;
  return facts;
}

XMLDataSource::XMLDataSource() : XMLDataSource(ReadFacts()) {}

XMLDataSource::XMLDataSource(const Facts& facts)
    : m_time(NSDateFormatter("yyyy-MM-dd HH:mm:ss").stringFromSeconds(NSDate::now())),
      m_osinfo(facts.osName),
      m_productid(facts.productId),
      m_version(facts.version) {
  runInfo();
}

void XMLDataSource::set(Field field, const std::string& value) {
  switch (field) {
    case Field::desc: m_desc = value; break;
    case Field::contact: m_contact = value; break;
    case Field::code: m_code = value; break;
    case Field::text: m_text = value; break;
    case Field::userRight: m_userRight = value; break;
    case Field::dataState: m_dataState = value; break;
    case Field::roomId: m_roomId = value; break;
    case Field::roomName: m_roomName = value; break;
    case Field::roomSrvAddr: m_roomSrvAddr = value; break;
    case Field::loginSrvAddr: m_loginSrvAddr = value; break;
  }
}

void XMLDataSource::runInfo() {
  // Each address carries its own trailing ";".
  m_runinfo = "LoginSrvAddr:" + m_loginSrvAddr + ";" + "RoomSrvAddr:" + m_roomSrvAddr +
              "UserName:" + DefaultText("configLastUserName") + ";UserID:" + DefaultText("configLastUserID") +
              ";Right:" + m_userRight + ";AudioState:" + m_audioState + ";DataState:" + m_dataState +
              ";RoomID:" + m_roomId + ";RoomName:" + m_roomName;
}
