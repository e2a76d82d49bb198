#pragma once
// The keys of every text the front service's login and join roads answer with, in one
// table: each needs a text in every interface language (tests walk the table).
#include <array>

namespace front_text {

inline constexpr const char* kLoginFailed = "LoginFailed";
inline constexpr const char* kUserNoLogin = "UserNoLogin";
inline constexpr const char* kVerificationCodeIncorrect = "VerificationCodeIncorrect";
inline constexpr const char* kWrongPassword = "Protocol_Error_8449";
inline constexpr const char* kServiceConnectError = "ServiceConnectError";
inline constexpr const char* kNetworkFeatureFailed = "GetNetworkFeatureFailed";
inline constexpr const char* kGatewayFeatureError = "JWPFeatureConfigError";
inline constexpr const char* kNetworkDisconnect = "NetworkDisconnect";
inline constexpr const char* kPaasLoginFailed = "LoginPaasFailed";
inline constexpr const char* kCascadeJoinFailed = "CascadeServerJoinMeetingFailed";
// The room server's session closed during the start-up, or could not be made.
inline constexpr const char* kRoomServerLost = "RoomServerConnectionLost";
inline constexpr const char* kRoomServerUnreachable = "RoomServerUnreachable";

inline constexpr std::array kAll = {kLoginFailed,          kUserNoLogin,          kVerificationCodeIncorrect,
                                    kWrongPassword,        kServiceConnectError,  kNetworkFeatureFailed,
                                    kGatewayFeatureError,  kNetworkDisconnect,    kPaasLoginFailed,
                                    kCascadeJoinFailed,    kRoomServerLost,       kRoomServerUnreachable};

// The join codes whose text is the error text of the code itself (the join completion's
// code 6: the network features could not be fetched).
inline constexpr std::array kJoinErrorCodes = {6};

}  // namespace front_text
