/*
 * Keeps one process-wide check function and a count of the calls, including those made while no
 * check is installed.
 */
#include "ui/bridges/window/MediaAuthorization.h"

namespace {

// Created on first use and never destroyed.
MediaAuthorization::Check& AudioCheck() {
  static MediaAuthorization::Check* check = new MediaAuthorization::Check;
  return *check;
}

uint64_t g_audioChecks = 0;

}  // namespace

void MediaAuthorization::setAudioCheck(Check check) { AudioCheck() = std::move(check); }

bool MediaAuthorization::audioAuthorizationCheck() {
  ++g_audioChecks;
  return AudioCheck() ? AudioCheck()() : true;
}

uint64_t MediaAuthorization::audioAuthorizationCheckCount() { return g_audioChecks; }
