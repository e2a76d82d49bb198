#pragma once
// One random edit of a client's boards, as a user makes them: objects of every type
// added (now and then a stroke too long for one frame), changed and deleted, page,
// zoom, rotation, background, scroll, pointer, the active board, boards opened and
// closed. Edits go out through the boards' own operations.
#include <iterator>
#include <memory>
#include <random>
#include <string>

#include "tests/multiwhiteboard/WBTestClient.h"

namespace wbtest {

inline void RandomWBEdit(WBBoardSet& me, std::mt19937& rng, int op) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  if (me.boards.empty() || pick(40) == 0) {
    me.OpenBoard("board " + std::to_string(op), 3);
    return;
  }
  auto it = me.boards.begin();
  std::advance(it, pick(static_cast<int>(me.boards.size())));
  WBContainer* board = it->second.get();
  const int32_t page = 1 + pick(3);
  WB_PAGE* p = board->MutableData().Page(page);
  switch (pick(12)) {
    case 0:
    case 1: {
      const uint32_t type = 1 + static_cast<uint32_t>(pick(9));
      std::unique_ptr<WBGraphicsObj> obj(CreateWBGraphicsObj(type));
      auto* pts = static_cast<WBPointGraphics*>(obj.get());
      if (auto* plane = dynamic_cast<WBPlaneGraphics*>(obj.get())) {
        plane->SetRect(pick(1000), pick(1000), pick(1000), pick(1000));
      } else {
        const int n = type == WB_OBJ_HAND ? 1 : (pick(50) == 0 ? 4000 : 2 + pick(30));
        for (int k = 0; k < n; ++k) pts->m_point.push_back({pick(100000) - 50000, pick(100000) - 50000});
      }
      if (auto* t = dynamic_cast<WBTextGraphics*>(obj.get())) t->m_text = "t" + std::to_string(op);
      if (auto* pic = dynamic_cast<WBPictureGraphics*>(obj.get())) pic->m_file_name = "p" + std::to_string(op) + ".png";
      board->OnLocalAddObject(page, std::move(obj));
      break;
    }
    case 2:
      if (p != nullptr && !p->m_graphicsobj_list.empty()) {
        const auto& victim = p->m_graphicsobj_list[static_cast<size_t>(pick(static_cast<int>(p->m_graphicsobj_list.size())))];
        board->OnLocalDelObject(page, victim->m_id);
      }
      break;
    case 3:
      if (p != nullptr && !p->m_graphicsobj_list.empty()) {
        const WBGraphicsObj* target = p->m_graphicsobj_list[static_cast<size_t>(pick(static_cast<int>(p->m_graphicsobj_list.size())))].get();
        std::unique_ptr<WBGraphicsObj> changed(CreateWBGraphicsObj(target->m_obj_type));
        CopyWBGraphicsObj(changed.get(), target);
        auto* pts = static_cast<WBPointGraphics*>(changed.get());
        pts->m_point_color = static_cast<uint32_t>(rng());
        if (!pts->m_point.empty()) pts->m_point[0].x += 1;
        board->OnLocalModifyObject(page, changed.get());
      }
      break;
    case 4: board->SetCurPage(page); break;
    case 5: board->SetCurZoom(pick(400)); break;
    case 6: board->Rotate(pick(2)); break;
    case 7: board->SetBkColorIndex(pick(6)); break;
    case 8: board->SetScroll({pick(100), pick(100)}); break;
    case 9: board->SetIndicator({pick(100), pick(100)}); break;
    case 10: board->SetActive(true); break;
    case 11:
      if (pick(10) == 0) {
        const uint32_t id = board->Id();
        board->OnLocalClose();
        board->Release();
        me.boards.erase(id);
      }
      break;
  }
}

}  // namespace wbtest
