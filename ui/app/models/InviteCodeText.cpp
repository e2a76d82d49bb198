#include "ui/app/models/InviteCodeText.h"

const std::shared_ptr<NSMutableString>& KeptInviteCodeText(std::shared_ptr<NSMutableString>& kept,
                                                           const std::shared_ptr<NSMutableString>& inviteCode) {
  if (kept) return kept;
  std::u16string code = inviteCode ? inviteCode->utf16() : std::u16string();
  if (code.size() == 9) {
    code.insert(3, u"-");
    code.insert(7, u"-");
  }
  kept = std::make_shared<NSMutableString>(std::move(code));
  return kept;
}
