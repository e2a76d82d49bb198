#pragma once
// The user-data checker: a supplier of five items of user data (IUserDataChecker) and the
// framework service that forwards to it (IUserDataCheckerAgent).
#include <cstdint>

#include "gantrel/framework/frameunknown.h"

// E7827DDA-17A4-4004-9F8A-58179685D1CB
inline constexpr IID IID_IUserDataCheckerAgent = {
    0xE7827DDA, 0x17A4, 0x4004, {0x9F, 0x8A, 0x58, 0x17, 0x96, 0x85, 0xD1, 0xCB}};

// Field widths in characters, terminating zero included. The last text of each record is
// as wide as the supplier and its callers agree; this one is ours.
constexpr int kUserDataShortText = 16;
constexpr int kUserDataMediumText = 32;
constexpr int kUserDataLongText = 64;

struct UserDataTextPair {
  char first[kUserDataShortText];
  char second[kUserDataLongText];
};

struct UserDataValuePair {
  int32_t first;
  int32_t second;
};

struct UserDataTextTriple1 {
  char first[kUserDataShortText];
  char second[kUserDataMediumText];
  char third[kUserDataLongText];
};

struct UserDataTextTriple2 {
  char first[kUserDataShortText];
  char second[kUserDataShortText];
  char third[kUserDataLongText];
};

// The supplier. Each call fills the caller's record and answers a 32-bit result.
class IUserDataChecker {
 public:
  virtual int32_t GetTextPair1(UserDataTextPair* out) = 0;
  virtual int32_t GetTextPair2(UserDataTextPair* out) = 0;
  virtual int32_t GetValuePair(UserDataValuePair* out) = 0;
  virtual int32_t GetTextTriple1(UserDataTextTriple1* out) = 0;
  virtual int32_t GetTextTriple2(UserDataTextTriple2* out) = 0;

 protected:
  ~IUserDataChecker() = default;
};

// Forwards each getter to the registered checker; without one, texts read "N/A", numbers
// 0 and every result is 0.
class IUserDataCheckerAgent : public IUnknown {
 public:
  virtual int32_t GetTextPair1(UserDataTextPair* out) = 0;
  virtual int32_t GetTextPair2(UserDataTextPair* out) = 0;
  virtual int32_t GetValuePair(UserDataValuePair* out) = 0;
  virtual int32_t GetTextTriple1(UserDataTextTriple1* out) = 0;
  virtual int32_t GetTextTriple2(UserDataTextTriple2* out) = 0;
  // Null removes the checker. No reference is taken: it must outlive its registration.
  virtual void SetChecker(IUserDataChecker* checker) = 0;
  virtual bool HasChecker() = 0;

 protected:
  ~IUserDataCheckerAgent() = default;
};
