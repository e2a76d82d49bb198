/*
 * Answers whether a named or numbered function is enabled and how it is rendered, from one map
 * that WriteProductFunctionsData fills and Release empties. The by-number queries turn the number
 * into a name through a static table and then take the same path as the by-name ones. They need
 * Init to have bound a container first; the by-name queries do not, and IsFunctionEnabled gives
 * the default while the map is empty.
 */
#include "windows/client/meetingcore/ProductFunctionsEngine.h"

#include <unordered_set>
#include <vector>

#include "windows/client/base/LogStatement.h"

namespace meetingcore {

namespace {

// The position is the function number: 0 is Audio, 3 is Video, 38 is PrivateMeetingSupport.
// Reordering changes what a caller's number means, and a name appended at the end needs
// kFunctionCount raised too, or the by-number queries refuse it.
const std::vector<std::wstring>& FunctionNames() {
  static const std::vector<std::wstring> names = {
      L"Audio", L"VoicePrivateChat", L"ConfigOthersAudio", L"Video", L"ConfigOthersVideo",
      L"ConfigOthersPtzCamera", L"Appshare", L"CreateAppshare", L"Whiteboard", L"CreateWhiteboard",
      L"MarkWhiteboard", L"SaveWhiteboard", L"ConfigOwnWhiteboardPage", L"Mediashare", L"CreateMediashare",
      L"DocShare", L"SoftwareShare", L"Chat", L"OperatePrivateChat", L"ConfigChatCheck",
      L"CheckChat", L"CreateMeetingMute", L"ConfigWaterMark", L"KickUser", L"LockMeeting",
      L"MeetPremessionMgm", L"FileManager", L"FileShare", L"UploadFile", L"OperateOthersFile",
      L"CreateLocalVideoPolling", L"OperateBroadcastVideoPolling", L"OperateVoiceMotivation", L"GroupMeeting",
      L"ConfigQuicklyRollcall", L"CreateManualRollcall", L"LocalMonitor", L"Voteshare",
      L"PrivateMeetingSupport",
  };
  return names;
}

constexpr size_t kInitialBuckets = 8;

}  // namespace

ProductFunctionsEngine::ProductFunctionsEngine(uint8_t defaultEnabled, int defaultRenderMode, int loaded)
    : m_defaultEnabled(defaultEnabled), m_defaultRenderMode(defaultRenderMode), m_loaded(loaded) {
  ResetMap();
}

ProductFunctionsEngine::~ProductFunctionsEngine() { Release(); }

const std::wstring& ProductFunctionsEngine::FunctionName(uint32_t index) {
  static const std::wstring none;
  const std::vector<std::wstring>& names = FunctionNames();
  return index < names.size() ? names[index] : none;
}

// Frees the entries, which ends the life of attribute map pointers that GetFunctionAttributes
// handed out from them.
void ProductFunctionsEngine::ResetMap() {
  m_functions = ProductFunctionMap(kInitialBuckets);
  m_functions.max_load_factor(1.0f);
}

bool ProductFunctionsEngine::Init(IMeetingDataContainer* container) {
  KQ_LOG("%s()", "meetingcore::ProductFunctionsEngine::Init");
  if (!container) return false;
  static_assert(kFunctionCount == 39);
  FunctionNames();
  m_container = container;
  return true;
}

void ProductFunctionsEngine::Release() {
  KQ_LOG("%s()", "meetingcore::ProductFunctionsEngine::Release");
  ResetMap();
  m_loaded = 0;
}

bool ProductFunctionsEngine::WriteProductFunctionsData(const ProductFunctionMap& functions, int value) {
  if (m_loaded != 0) {
    ResetMap();
    KQ_LOG("%s(), clean data.", "meetingcore::ProductFunctionsEngine::WriteProductFunctionsData");
  }
  // insert leaves a held name alone, so the first value wins in a merge: after a write with value
  // 0, a second write only adds new names, and a third replaces everything if the second passed 1.
  for (const auto& entry : functions) m_functions.insert(entry);
  m_loaded = value;
  return true;
}

bool ProductFunctionsEngine::IsFunctionEnabled(const std::wstring& name) {
  // Walked rather than recursed, with the names passed: data merged from two messages
  // can make a parent chain return to itself.
  std::unordered_set<std::wstring> passed;
  const std::wstring* current = &name;
  for (int depth = 0; depth <= kMaxFunctionDepth; ++depth) {
    const auto found = m_functions.find(*current);
    // With A under B and B without a parent, A is looked up, then B, whose empty parent ends the
    // walk as enabled. If the data lacks B, the default decides, even though A itself is enabled.
    if (found == m_functions.end()) return m_defaultEnabled != 0;
    if (found->second.nEnabled == 0) return false;
    if (found->second.strParent.empty()) return true;
    if (!passed.insert(*current).second) return false;
    current = &found->second.strParent;
  }
  return false;
}

void ProductFunctionsEngine::GetParentFunction(std::wstring* parent, const std::wstring& name) {
  if (!parent) return;
  const auto found = m_functions.find(name);
  *parent = found == m_functions.end() ? std::wstring() : found->second.strParent;
}

const FunctionAttributeMap* ProductFunctionsEngine::GetFunctionAttributes(const std::wstring& name) {
  static const FunctionAttributeMap empty;
  const auto found = m_functions.find(name);
  return found == m_functions.end() ? &empty : &found->second.mapAttribute;
}

bool ProductFunctionsEngine::IsFunctionEnabledByIndex(uint32_t index) {
  if (!m_container || index >= kFunctionCount) return false;
  return IsFunctionEnabled(FunctionName(index));
}

int ProductFunctionsEngine::GetFunctionRenderMode(uint32_t index) {
  if (!m_container || index >= kFunctionCount) return 1;
  const FunctionAttributeMap* attributes = GetFunctionAttributes(FunctionName(index));
  const auto found = attributes->find(L"Renders");
  if (found == attributes->end()) return m_defaultRenderMode;
  // The match is exact, so another spelling such as "Hide" falls through to the default.
  if (found->second == L"set_ash") return 4;
  if (found->second == L"hide") return 2;
  if (found->second == L"highlight") return 8;
  return m_defaultRenderMode;
}

}  // namespace meetingcore
