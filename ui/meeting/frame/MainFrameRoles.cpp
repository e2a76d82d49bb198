// Role requests: the chair-password sheet's buttons. The requests themselves come with
// the roles feature; until then the sheet only closes.
#include "ui/meeting/KQWndMainFrameCtrl.h"

void KQWndMainFrameCtrl::onChairPsdOK() { onChairPsdCancel(); }

void KQWndMainFrameCtrl::onChairPsdCancel() {
  if (!wnd_ChairPsd) return;
  if (auto parent = wnd_ChairPsd->sheetParent()) parent->endSheet(wnd_ChairPsd);
}
