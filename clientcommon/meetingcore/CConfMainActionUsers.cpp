// The meeting room's participants: entering, leaving, devices, private talks, group
// states, and whose audio the client receives, per participant or by language.
#include <cstring>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/CConfMainAction.h"
#include "clientcommon/meetingcore/CConfMsgProcessor.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/IConfDataContainer.h"
#include "clientcommon/meetingcore/IUserManager.h"
#include "clientcommon/meetingcore/RoomDevices.h"
#include "clientcommon/meetingcore/TranslateEngine.h"

namespace {

// Notices about participants update the user table, start or stop the reception of their audio,
// and are then reported to m_notify. Without multi-language, reception is switched directly
// through the container; with it, OnHandleTranslateAudio enters the speaker in the translate
// engine and OnUpdateReceiveAudio resumes or pauses entries by language. While the local
// participant's private talk is done, RecevieUserAudio stores states but leaves reception alone.
// User records are copies: a change holds only after ModifyUser, and a caller must read again to
// see what a called method stored.
constexpr uint8_t kStateDone = 2;
constexpr uint8_t kAudioMediaType = 1;
// A local participant with this language receives the speakers who are not interpreters, whatever
// language those have.
const char kOriginalSound[] = "original_sound";

IConfDataContainer* UsersContainer() { return IConfDataContainer::GetInstance(); }

}  // namespace

// Null when there is no container or the container has no table. A non-null result therefore also
// shows that the container exists, and several handlers test nothing else.
IUserManager* CConfMainAction::Users() const {
  IConfDataContainer* container = UsersContainer();
  return container ? container->GetUserManager() : nullptr;
}

// In mix mode StartOpenAudio, RecevieUserAudio and the private talk handling leave the streams of
// single participants alone.
bool CConfMainAction::IsMixMode() const {
  IConfDataContainer* container = UsersContainer();
  if (!container) return false;
  ClientConfig config;
  container->GetClientConfig(&config);
  // Setting the lowest bit accepts modes 2 and 3 in one test: 2 and 3 both give 3, while 0 and 1
  // give 1.
  return (config.nClientMode | 1) == 3;
}

// False also when there is no user table, so it does not prove that the participant is a remote
// one.
bool CConfMainAction::IsLocalUser(uint32_t userId) const {
  IUserManager* users = Users();
  return users && users->GetLocalUserID() == userId;
}

bool CConfMainAction::MultiLanguage() const {
  IConfDataContainer* container = UsersContainer();
  if (!container) return false;
  RoomInfo room;
  container->GetRoomInfo(&room);
  return room.bEnableMultiLanguage != 0;
}

// modifyState is false when OnTranslateAudioState pauses or resumes a stream. State 0 then stops
// reception but leaves the stored bState, so a paused speaker still counts as speaking in the
// table. With modifyState true the state is stored as given.
void CConfMainAction::RecevieUserAudio(uint32_t userId, uint8_t mediaId, uint8_t state, bool modifyState) {
  IConfDataContainer* container = UsersContainer();
  IUserManager* users = Users();
  RoomUserInfo user;
  if (!users || !users->GetUser(userId, &user)) return;
  meetingcore::CoreLog("RecevieUserAudio,UserID = %d,HasAudio = %d,MediaID = %d,State = %d, bModifyState = %d.\n",
                       userId, user.audioChannel.bHasAudio, mediaId, state, modifyState ? 1 : 0);
  // Taken before the overwrite, because the stops below need to know whether the stream was open.
  // Going from 2 to 0 stops it; a second 0 finds 0 and stops nothing.
  const uint8_t oldState = user.audioChannel.bState;
  RoomUserInfo local;
  users->GetLocalUser(&local);
  if (modifyState || state != 0) user.audioChannel.bState = state;
  users->ModifyUser(userId, user);
  meetingcore::CoreLog("RecevieUserAudio,after ModifyUser, bState = %d \n", user.audioChannel.bState);
  // A private talk under way decides reception itself.
  if (local.bPrivateTalkState == kStateDone) return;
  meetingcore::CoreLog("RecevieUserAudio,UserID = %d,bPrivateTalkState is not Done.\n", userId);

  // No reception is started for the local participant; the state drives the energy measurement and
  // the recorder instead. The recorder's stream is closed only if the audio was done before, while
  // the other two calls repeat harmlessly named states for each notice that is not done.
  if (IsLocalUser(userId)) {
    AudioEnergy* energy = container->GetAudioEnergy();
    IConfRecorder* recorder = container->GetConfRecorder();
    if (state == kStateDone) {
      if (energy) energy->AddUser(user);
      if (recorder) {
        recorder->SetLocalAudioState(true);
        recorder->UpdateRecordStream(userId, kAudioMediaType, 0, true, 0);
      }
    } else {
      if (energy) energy->RemoveUser(userId);
      if (recorder) {
        recorder->SetLocalAudioState(false);
        if (oldState == kStateDone) recorder->UpdateRecordStream(userId, kAudioMediaType, 0, false, 0);
      }
    }
    return;
  }
  if (IsMixMode()) return;
  meetingcore::CoreLog("RecevieUserAudio,!bMixMode.\n");
  if (state == kStateDone) {
    meetingcore::CoreLog("RecevieUserAudio,bAudioState == STATE_DONE.\n");
    container->StartRecvUserAudio(userId);
  } else if (oldState == kStateDone) {
    meetingcore::CoreLog("RecevieUserAudio,bAudioState != STATE_DONE.\n");
    container->StopRecvUserAudio(userId);
    meetingcore::CoreLog("RecevieUserAudio,after StopRecvUserAudio, bState = %d \n", user.audioChannel.bState);
  }
}

// Opens the audio of a participant whose stored state is already done when it is listed. The
// translate path may change the table but not the caller's copy, so the callers read the record
// again afterwards.
void CConfMainAction::StartOpenAudio(uint32_t userId, const RoomUserInfo& user) {
  IConfDataContainer* container = UsersContainer();
  if (user.audioChannel.bState != kStateDone || !container->HasMediaProcessor() || IsMixMode() || IsLocalUser(userId))
    return;
  if (MultiLanguage())
    OnHandleTranslateAudio(userId, kStateDone);
  else
    container->StartRecvUserAudio(userId);
}

// Participants already in the table are reported as if they had just entered, after their audio
// has been opened.
void CConfMainAction::ReportPresentUsers() {
  IUserManager* users = Users();
  if (!users) return;
  std::vector<RoomUserInfo> present;
  users->GetUserList(&present, 2);  // online, in group rooms too, without the local participant
  meetingcore::CoreLog("CConfMainAction::ReportPresentUsers: %u.\n", uint32_t(present.size()));
  for (RoomUserInfo& user : present) {
    StartOpenAudio(user.dwUserID, user);
    users->GetUser(user.dwUserID, &user);
    if (m_notify) m_notify->OnUserEnter(&user);
  }
}

void CConfMainAction::OnUserEnter(const std::vector<RoomUserInfo>& entering) {
  IUserManager* users = Users();
  if (!users) return;
  meetingcore::CoreLog("OnUserEnter: enterCount=%u, roomCount=%u.\n", uint32_t(entering.size()), users->GetUserCount());
  for (const RoomUserInfo& record : entering) {
    RoomUserInfo user = record;
    const uint32_t userId = user.dwUserID;
    RoomUserInfo held;
    // Asked before the store, since afterwards the participant would be known in either case. A
    // known one is updated and reported as online, a new one is added and reported as entering.
    const bool known = users->GetUser(userId, &held);
    if (known)
      users->ModifyUser(userId, user);
    else
      users->AddUser(user);
    // Must follow the store: the translate path looks the participant up by id and gives up if it
    // is not in the table.
    StartOpenAudio(userId, user);
    users->GetUser(userId, &user);
    if (known) {
      if (m_notify) m_notify->OnUserOnline(&user);
      continue;
    }
    if (m_notify) m_notify->OnUserEnter(&user);
    // The alias's data state follows its enter report. OnUserDataState may turn it to the local
    // participant, whose access then changes. Known participants do not get here because of the
    // continue above.
    if (userId == users->GetLocalAliasUserID()) OnUserDataState(userId, user.bDataState);
  }
}

void CConfMainAction::OnUserLeave(uint32_t userId) {
  IConfDataContainer* container = UsersContainer();
  IUserManager* users = Users();
  if (!users) return;
  meetingcore::CoreLog("OnUserLeave: user=%u, roomCount=%u.\n", userId, users->GetUserCount());
  RoomUserInfo user;
  // The copy is taken before the record goes offline, because the audio state and the user type
  // are still needed.
  const bool known = users->GetUser(userId, &user);
  if (known) {
    if (user.audioChannel.bState == kStateDone && container->HasMediaProcessor()) {
      // The translate path also updates the engine's entry. It looks the participant up in the
      // table, so it has to run before the record is marked offline or removed.
      if (MultiLanguage() && !IsLocalUser(userId))
        OnHandleTranslateAudio(userId, 0);
      else
        container->StopRecvUserAudio(userId);
    }
    users->ModifyUserOffline(userId);
  }
  // Reported before the removal, so that a listener is called while the record has not yet been
  // removed. Participants of user type 1 stay in the table, marked offline.
  if (m_notify) m_notify->OnUserLeave(userId);
  if (known && user.bUserType != 1) users->RemoveUser(userId);
  // Drops the flag that OnVideoParamReq stored for this participant, whether or not the
  // participant was in the table.
  container->RemoveVideoSupportFlag(userId);
}

// 6606 names the remover (KickID) and the removed user (UserID). The local user's removal
// ends the meeting whether or not the remover is listed here; a notice about another
// participant changes nothing (its leave notice follows).
void CConfMainAction::OnUserKicked(uint32_t kickId, uint32_t userId) {
  IConfDataContainer* container = UsersContainer();
  if (!container || !IsLocalUser(userId)) return;
  // Both sessions are closed before the report, so m_notify is called with the closing already
  // requested.
  container->CloseMainSession();
  container->CloseLoginSession();
  if (m_notify) m_notify->OnUserKicked(kickId);
}

void CConfMainAction::OnCloseRoom(int32_t reason) {
  // The first reason wins and later ones are dropped. The flag is set before the report, so a call
  // that comes back from m_notify returns here.
  if (m_roomClosed) return;
  m_roomClosed = true;
  if (m_notify) m_notify->OnCloseRoom(reason);
}

void CConfMainAction::OnUserAVInfoState(uint32_t userId, bool hasAudio, bool hasVideo, bool hasDefVideo,
                                        const AudioChannel& audio, int32_t defVideoDevId,
                                        const VideoChannelMap& videos) {
  IConfDataContainer* container = UsersContainer();
  IUserManager* users = Users();
  RoomUserInfo user;
  if (!users || !users->GetUser(userId, &user)) return;
  if (hasAudio) {
    meetingcore::CoreLog("CConfMainAction::OnUserAVInfoState,UserID = %d,HasAudio = %d,Operation = %d,MediaID = %d.\n",
                         userId, audio.bHasAudio, audio.nOperation, audio.bID);
    const bool local = IsLocalUser(userId);
    const bool open = user.audioChannel.bState == kStateDone;
    // Operations 1 and 3 replace or remove the audio device, so an open stream is stopped before
    // the record changes. Operation 2 changes the name and id and lets the stream run on.
    if (!local && open && (audio.nOperation == 1 || audio.nOperation == 3)) container->StopRecvUserAudio(userId);
    switch (audio.nOperation) {
      case 3:
        user.audioChannel.bHasAudio = 0;
        break;
      case 2:
        user.audioChannel.strName = audio.strName;
        user.audioChannel.nOperation = audio.nOperation;
        user.audioChannel.bID = audio.bID;
        break;
      case 1:
        // Sent with the stored bID, the one being replaced; further down bID already holds the new
        // device.
        if (!local && open) container->GetConfMsgProcessor()->WriteUserAudioState(userId, user.audioChannel.bID, 0);
        // The local participant's own notice comes back from the room: its device index
        // and state are the local ones, which the notice does not know.
        if (!local) {
          user.audioChannel.nCapDevIndex = audio.nCapDevIndex;
          user.audioChannel.bState = audio.bState;
        }
        user.audioChannel.nOperation = audio.nOperation;
        user.audioChannel.bID = audio.bID;
        user.audioChannel.bHasAudio = audio.bHasAudio;
        user.audioChannel.strName = audio.strName;
        break;
      default:
        break;
    }
  }
  if (hasVideo) {
    for (const auto& [mediaId, notice] : videos) {
      VideoChannel channel = notice;
      switch (channel.nOperation) {
        case 1:
          // A new channel starts as not received, whatever the notice carries.
          channel.bRecvVideo = 0;
          user.vclMgr.AddChannel(channel);
          break;
        case 2:
          // If the same notice also sets the default video device, the channel stays unchanged and
          // only the default id is taken.
          if (!hasDefVideo) user.vclMgr.ModifyChannel(channel.bID, channel);
          break;
        case 3:
          user.vclMgr.RmvChannel(channel.bID);
          break;
        default:
          break;
      }
    }
  }
  if (hasDefVideo) user.nDefVideoDevID = defVideoDevId;
  // The steps above changed just the local copy; this one write stores audio, video and default
  // device together, before m_notify is told.
  users->ModifyUser(userId, user);
  if (m_notify) m_notify->OnUserAVInfoState(userId);
}

void CConfMainAction::OnUserAudioState(uint32_t userId, uint8_t mediaId, uint8_t state) {
  IUserManager* users = Users();
  RoomUserInfo user;
  if (!users || !users->GetUser(userId, &user)) return;
  meetingcore::CoreLog("OnUserAudioState,UserID = %d,HasAudio = %d,MediaID = %d,State = %d.\n", userId,
                       user.audioChannel.bHasAudio, mediaId, state);
  // Translation covers channel 0 of remote participants. State 1 goes the direct way because
  // OnHandleTranslateAudio accepts 0 and 2 alone and would leave it unstored.
  if (MultiLanguage() && state != 1 && mediaId == 0 && !IsLocalUser(userId)) {
    meetingcore::CoreLog("OnUserAudioState,Start calling function OnHandleTranslateAudio.\n");
    OnHandleTranslateAudio(userId, state);
  } else {
    meetingcore::CoreLog("OnUserAudioState,Start calling function RecevieUserAudio.\n");
    RecevieUserAudio(userId, mediaId, state, true);
  }
  if (m_notify) m_notify->OnUserAudioState(userId, mediaId, state);
}

void CConfMainAction::OnUserVideoState(uint32_t userId, const VideoChannelMap& videos) {
  IUserManager* users = Users();
  RoomUserInfo user;
  if (!users || !users->GetUser(userId, &user)) return;
  for (const auto& [mediaId, channel] : videos) user.vclMgr.SetChannelState(mediaId, channel.bState);
  // All channel states are stored before the first report, so a listener that reads the record
  // finds the whole notice applied.
  users->ModifyUser(userId, user);
  if (!m_notify) return;
  for (const auto& [mediaId, channel] : videos) m_notify->OnUserVideoState(userId, channel.bState, uint8_t(mediaId));
}

void CConfMainAction::OnUserPrivateTalkState(uint32_t optUserId, uint32_t userId, uint32_t dstUserId, uint8_t state) {
  const PrivatetalkInfo info{optUserId, userId, dstUserId, state};
  // Reported at once, even if the handling below has to wait in the queue.
  if (m_notify) m_notify->OnProprcessUserPrivateTalkState(&info);
  // A notice raised while one is handled waits for the loop below that runs already.
  const bool draining = !m_privateTalks.empty();
  // The entry being handled stays at the front until it is finished, so a queue that is not empty
  // means the loop is running. If B arrives while A is handled, the queue is A, B: the inner call
  // returns and the outer loop takes B after A.
  m_privateTalks.push_back(info);
  if (draining) return;
  while (!m_privateTalks.empty()) {
    // A copy, because handling it can change or empty the queue and a reference to the front could
    // dangle.
    const PrivatetalkInfo front = m_privateTalks.front();
    ProcessUserPrivateTalkState(front.dwOptUserID, front.dwStateUserID, front.dwDstUserID, front.bPrivateTalkState);
    // Done may have emptied the queue meanwhile.
    if (!m_privateTalks.empty()) m_privateTalks.pop_front();
  }
}

void CConfMainAction::ProcessUserPrivateTalkState(uint32_t optUserId, uint32_t userId, uint32_t dstUserId,
                                                  uint8_t state) {
  IConfDataContainer* container = UsersContainer();
  IUserManager* users = Users();
  RoomUserInfo user;
  if (!users || !users->GetUser(userId, &user)) return;
  const bool local = IsLocalUser(userId);
  // The old state and partner are read before being overwritten. They tell whether a talk was
  // under way and whose audio to stop, which the notice that ends it need not name.
  const uint8_t oldState = user.bPrivateTalkState;
  const uint32_t oldPartner = local ? user.dwPrivateTalkDstUserID : 0;
  user.bPrivateTalkState = state;
  user.dwPrivateTalkDstUserID = dstUserId;
  users->ModifyUser(userId, user);

  // State 1 of the local participant is mirrored on the partner's record, with the two ids
  // exchanged. Other states change the named participant's record alone.
  if (state == 1 && local) {
    RoomUserInfo partner;
    if (users->GetUser(dstUserId, &partner)) {
      partner.bPrivateTalkState = 1;
      partner.dwPrivateTalkDstUserID = userId;
      users->ModifyUser(dstUserId, partner);
    }
  }
  if (local && !IsMixMode()) {
    std::vector<RoomUserInfo> everyone;
    if (state == kStateDone) {
      // The open streams are stopped before the partner's is started; the partner may be among
      // them and would otherwise be silenced again.
      users->GetUserList(&everyone, 4);
      for (const RoomUserInfo& other : everyone)
        if (other.audioChannel.bState == kStateDone) container->StopRecvUserAudio(other.dwUserID);
      container->StartRecvUserAudio(dstUserId);
    } else if (state == 0 && oldState == kStateDone) {
      // Only a talk that had reached done is undone. The partner is stopped first, since the loop
      // may start it again as an ordinary speaker. RecevieUserAudio kept storing states during the
      // talk, so someone who began to speak meanwhile is started as well.
      container->StopRecvUserAudio(oldPartner);
      users->GetUserList(&everyone, 4);
      for (const RoomUserInfo& other : everyone)
        if (other.audioChannel.bState == kStateDone) container->StartRecvUserAudio(other.dwUserID);
    }
  }
  if (m_notify) m_notify->OnUserPrivateTalkState(optUserId, userId, dstUserId, state, oldState);
}

void CConfMainAction::OnUserGroupState(uint32_t userId, uint8_t state) {
  IConfDataContainer* container = UsersContainer();
  IUserManager* users = Users();
  RoomUserInfo user;
  if (users && users->GetUser(userId, &user)) {
    // State 2 stops an open remote stream but leaves its bState as stored; the local participant
    // has no stream to stop here.
    if (state == 2 && !IsLocalUser(userId) && user.audioChannel.bState == kStateDone && container->HasMediaProcessor())
      container->StopRecvUserAudio(userId);
    user.bGroupState = state;
    users->ModifyUser(userId, user);
  }
  // Reported even if the participant is not in the table, unlike the audio and video states.
  if (m_notify) m_notify->OnUserGroupStateMsg(userId, state);
}

void CConfMainAction::OnDeptListRep(const std::vector<DeptNodeInfo>& depts, bool end) {
  if (IUserManager* users = Users()) users->AddDeptList(depts, end);
}

// Interpretation.

void CConfMainAction::OnReceiveLanguage(uint32_t srcUserId, uint32_t userId, const char* language) {
  const char* text = language ? language : "";
  meetingcore::CoreLog("CConfMainAction::OnReceiveLanguage dwSrcUserID: %d, dwUserID: %d, language:%s.\n", srcUserId,
                       userId, text);
  IUserManager* users = Users();
  RoomUserInfo user;
  if (!users || !users->GetUser(userId, &user)) return;
  user.strLanguage = text;
  users->ModifyUser(userId, user);
  // The new language must be in the table first, because the pass compares the stored ones. It
  // covers all entries, since a change of the local language can affect each of them.
  OnUpdateReceiveAudio();
  if (m_notify) m_notify->OnReceiveLanguage(srcUserId, userId, text);
}

void CConfMainAction::OnHandleTranslateAudio(uint32_t userId, uint8_t state) {
  meetingcore::CoreLog("OnHandleTranslateAudio,Start to check pRoomInfo->bEnableMultiLanguage.\n");
  if (!MultiLanguage()) return;
  meetingcore::CoreLog("OnHandleTranslateAudio,Start to find local user.\n");
  IUserManager* users = Users();
  RoomUserInfo local;
  if (!users || !users->GetLocalUser(&local)) return;
  meetingcore::CoreLog("OnHandleTranslateAudio,Start to check if the user is a local user.\n");
  if (local.dwUserID == userId) return;
  meetingcore::CoreLog("OnHandleTranslateAudio,Start to find user by id.\n");
  RoomUserInfo user;
  if (!users->GetUser(userId, &user)) return;
  meetingcore::CoreLog("OnHandleTranslateAudio,Start to audio state.\n");
  // Other states end here, before the table or the engine is touched.
  if (state != 0 && state != kStateDone) return;
  meetingcore::CoreLog("OnHandleTranslateAudio,Before processing, state = %d.\n", state);
  if (state == kStateDone) {
    // Opening just records the state; reception starts in OnUpdateReceiveAudio if the language
    // allows it. Closing goes through RecevieUserAudio, which stores 0 and stops a stream that was
    // open.
    user.audioChannel.bState = kStateDone;
    users->ModifyUser(userId, user);
  } else {
    RecevieUserAudio(userId, user.audioChannel.bID, 0, true);
    // RecevieUserAudio changed the table, not this copy, and the engine is given this copy below.
    user.audioChannel.bState = 0;
  }
  ITranslateEngine* engine = UsersContainer()->GetTranslateEngine();
  if (!engine) {
    meetingcore::CoreLog("OnHandleTranslateAudio,get translate engine failed.\n");
    return;
  }
  meetingcore::CoreLog("OnHandleTranslateAudio,Start to UpdateAudio. %d\n", state);
  // A new entry starts paused; the pass below resumes it where the language allows.
  engine->UpdateTranslateAudio(user);
  OnUpdateReceiveAudio();
}

// Decides for each entry whether it should be paused, 1, or received, 0, and acts where that
// differs from the engine's pause flag. It runs after changes of a speaker's state and of a
// language.
void CConfMainAction::OnUpdateReceiveAudio() {
  if (!MultiLanguage()) return;
  meetingcore::CoreLog("OnUpdateReceiveAudio,Start calling GetTranslateEngine.\n");
  ITranslateEngine* engine = UsersContainer()->GetTranslateEngine();
  if (!engine) return;
  meetingcore::CoreLog("OnUpdateReceiveAudio,Start calling GetLocalUser.\n");
  IUserManager* users = Users();
  RoomUserInfo local;
  if (!users || !users->GetLocalUser(&local)) return;
  meetingcore::CoreLog("OnUpdateReceiveAudio,Start calling IsTranslateUser.\n");
  const bool localInterpreter = engine->IsTranslateUser(local.dwUserID);
  // A copy, since the loop sets pause flags in the engine while it goes through the entries.
  const TranslateAudioMap entries = engine->GetTranslateAudioMap();
  for (const auto& [userId, entry] : entries) {
    uint8_t wanted = 1;
    if (localInterpreter) meetingcore::CoreLog("OnUpdateReceiveAudio,Processing local translator.\n");
    if (entry.is_translate_user) {
      if (localInterpreter) {
        meetingcore::CoreLog("OnUpdateReceiveAudio,The other party is a translator.\n");
        // An interpreter does not receive the other interpreters.
        wanted = 1;
      } else {
        const TranslateInfo* info = engine->GetTranslateInfo(userId);
        // A listener receives the interpreter whose target language is the listener's own. With
        // local "en", a target of "en" gives 0 and "fr" gives 1; an interpreter without
        // information stays paused.
        wanted = info && local.strLanguage == info->dst_lan.lan_code ? 0 : 1;
      }
    } else {
      if (localInterpreter) meetingcore::CoreLog("OnUpdateReceiveAudio,Start calling GetUser.\n");
      RoomUserInfo speaker;
      // A speaker missing from the table ends the pass; later entries wait for the next.
      if (!users->GetUser(userId, &speaker)) return;
      if (local.strLanguage == kOriginalSound) {
        wanted = 0;
      } else {
        if (localInterpreter) meetingcore::CoreLog("OnUpdateReceiveAudio,check language channel.\n");
        // Without the original sound setting, speakers are received only in the local language:
        // "en" and "en" give 0, "en" and "fr" give 1.
        wanted = local.strLanguage == speaker.strLanguage ? 0 : 1;
      }
    }
    meetingcore::CoreLog("OnUpdateReceiveAudio,The PauseUserAudio is being called,%d : %d.\n", wanted, entry.pause);
    // Only differences lead to a call, so repeated passes do not restart streams that already run.
    if (wanted != entry.pause) OnTranslateAudioState(userId, entry.audio_channel, wanted);
  }
}

void CConfMainAction::OnTranslateAudioState(uint32_t userId, uint8_t mediaId, uint8_t pause) {
  ITranslateEngine* engine = UsersContainer() ? UsersContainer()->GetTranslateEngine() : nullptr;
  if (!engine) return;
  // Pause 1 becomes state 0 and pause 0 becomes state 2. The stored bState is not cleared by a
  // pause, and it is what lets RecevieUserAudio see an open stream to stop. The engine's flag
  // follows, for the next pass to compare with.
  RecevieUserAudio(userId, mediaId, pause ? 0 : kStateDone, false);
  engine->SetTranslateAudioPause(userId, pause);
}
