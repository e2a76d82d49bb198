#pragma once
// Simultaneous interpretation as the user interface reads and changes it: one call of
// the room's translation engine per operation, with the records converted to and from
// the interface's objects. Without an engine questions answer NO or nil (the language
// list an empty array, with a log line) and changes do nothing; the receive language is
// sent to the room in every case.
//
// The engine belongs to the container, which makes it with the room's first
// announcement and deletes or swaps it on release and on group-room moves: the adaptor
// never keeps it, it asks its source for the current engine at each call. Main thread
// only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/NSValue.h"

class ITranslateEngine;
class IConfMsgWriter;
class UserMgrAdaptor;
class RoomUserInfoObj;
class TranslateInfoObj;
class TranslateAudioInfoObj;

class TranslateEngineAdaptor final : public NSObject {
 public:
  // The current engine, or null while there is none.
  using EngineSource = std::function<ITranslateEngine*()>;

  static std::shared_ptr<TranslateEngineAdaptor> shared();
  // engine: read at each call (the container's GetTranslateEngine); an empty source is
  // no engine. users: the participant table of the data container adaptor, not kept
  // alive: a new start of the container replaces it, and the one that went is no longer
  // used. writer: the room's command writer, not owned.
  TranslateEngineAdaptor(EngineSource engine, const std::shared_ptr<UserMgrAdaptor>& users, IConfMsgWriter* writer)
      : m_engine(std::move(engine)), m_users(users), m_writer(writer) {}

  ITranslateEngine* translateEngine() const { return m_engine ? m_engine() : nullptr; }

  bool isTranslateEngineeCompleted();
  bool writeTranslateMap(const NSDictionary* map, bool completed);
  std::shared_ptr<NSMutableDictionary> getTranslateMap();
  std::shared_ptr<NSMutableArray> getTranslateLanguageList();
  bool isTranslateUser(uint64_t userId);
  std::shared_ptr<TranslateInfoObj> getTranslateInfoWithUserID(uint64_t userId);
  // User id -> TranslateAudioInfoObj of the participants whose interpreter audio is open.
  std::shared_ptr<NSMutableDictionary> getTranslateAudioMap();
  void updateAudioWithRoomUserInfo(const RoomUserInfoObj* user);
  bool isHaveTranslateUserAudio();
  void addAudio(const TranslateAudioInfoObj* audio);
  void removeAudio(uint64_t userId);
  void modifyAudioPauseStateWithUserID(uint64_t userId, uint8_t pause);
  // The local participant's language becomes it (when userId is the local user), and the
  // room is told (command 6540), with or without an engine.
  void writeSetReceiveLanguageWithUserID(uint64_t userId, const std::string& language);

 private:
  EngineSource m_engine;
  std::weak_ptr<UserMgrAdaptor> m_users;
  IConfMsgWriter* m_writer;
};
