/*
 * Holds single constraints and the builder that installs them on views. The caller's block fills a
 * ConstraintMaker with items; Run then turns each item into a constraint, or in update mode into
 * new values for one already there. The list of what was installed stays on the view as an
 * associated object, and remake and update work from that list alone, so constraints added by
 * other means are left as they are. No layout is solved here.
 */
#include "platform/appkit/NSLayoutConstraint.h"

#include <cstdio>

#include "platform/appkit/NSView.h"

namespace {
// The constraints the helper installed for a view, kept on the view.
const char kInstalledKey = 0;
using Installed = std::vector<std::shared_ptr<NSLayoutConstraint>>;
}  // namespace

NSLayoutConstraint::NSLayoutConstraint(const std::shared_ptr<NSView>& first, NSLayoutAttribute firstAttribute,
                                       NSLayoutRelation relation, const std::shared_ptr<NSView>& second,
                                       NSLayoutAttribute secondAttribute, double multiplier, double constant_)
    : constant(constant_),
      m_first(first),
      m_second(second),
      m_secondKey(second.get()),
      m_firstAttribute(firstAttribute),
      m_secondAttribute(secondAttribute),
      m_relation(relation),
      m_multiplier(multiplier) {}

// The second view is compared by its stored address, so the answer holds even once that view is
// gone and secondItem() gives nil. The null check keeps a constraint without a second view from
// matching a null argument.
bool NSLayoutConstraint::involves(const NSView* view) const {
  return firstItem().get() == view || (m_secondKey && m_secondKey == view);
}

std::string NSLayoutConstraint::description() const {
  // Indexed by the attribute's value, so the order must follow NSLayoutAttribute.
  static const char* const kNames[] = {"none", "left", "right", "top", "bottom", "width", "height", "centerX", "centerY"};
  auto side = [](const std::shared_ptr<NSView>& view, NSLayoutAttribute a) {
    return (view ? view->description() : std::string("nil")) + "." + kNames[int(a)];
  };
  // One buffer serves every piece; each is copied into text before the next is printed.
  char number[64];
  std::snprintf(number, sizeof number, "<NSLayoutConstraint: %p> ", static_cast<const void*>(this));
  std::string text = number + side(firstItem(), m_firstAttribute);
  text += m_relation == NSLayoutRelation::kEqual ? " == " : m_relation == NSLayoutRelation::kLessThanOrEqual ? " <= " : " >= ";
  // A second view that no longer exists reads as none here, and the text falls back to the bare
  // constant.
  if (auto second = secondItem()) {
    text += side(second, m_secondAttribute);
    if (m_multiplier != 1) std::snprintf(number, sizeof number, " * %g", m_multiplier), text += number;
    if (constant != 0) std::snprintf(number, sizeof number, " + %g", constant), text += number;
  } else {
    std::snprintf(number, sizeof number, "%g", constant);
    text += number;
  }
  std::snprintf(number, sizeof number, " (priority %g)", double(priority));
  return text + number;
}

using Item = ConstraintMaker::Item;

// An attribute left at kNone is filled in by Run with the item's own.
Item& Item::equalTo(const std::shared_ptr<NSView>& view, NSLayoutAttribute a) {
  relation = NSLayoutRelation::kEqual;
  other = view;
  otherAttribute = a;
  return *this;
}
Item& Item::greaterThanOrEqualTo(const std::shared_ptr<NSView>& view, NSLayoutAttribute a) {
  // equalTo sets the relation to kEqual, so the real one has to be set after it.
  equalTo(view, a);
  relation = NSLayoutRelation::kGreaterThanOrEqual;
  return *this;
}
Item& Item::lessThanOrEqualTo(const std::shared_ptr<NSView>& view, NSLayoutAttribute a) {
  equalTo(view, a);
  relation = NSLayoutRelation::kLessThanOrEqual;
  return *this;
}
// Writes the same field as offset(), so the later of the two calls wins; a view set earlier by
// equalTo stays.
Item& Item::equalToConstant(double value) {
  relation = NSLayoutRelation::kEqual;
  constant = value;
  return *this;
}
Item& Item::greaterThanOrEqualToConstant(double value) {
  equalToConstant(value);
  relation = NSLayoutRelation::kGreaterThanOrEqual;
  return *this;
}
Item& Item::lessThanOrEqualToConstant(double value) {
  equalToConstant(value);
  relation = NSLayoutRelation::kLessThanOrEqual;
  return *this;
}
Item& Item::offset(double value) {
  constant = value;
  return *this;
}
Item& Item::multipliedBy(double value) {
  multiplier = value;
  return *this;
}
// Clamped to 1..1000: 0 becomes 1, 1200 becomes 1000.
Item& Item::priority(float value) {
  priorityValue = value < 1 ? 1 : value > 1000 ? 1000 : value;
  return *this;
}

// Items are held by pointer so that the reference handed to the caller stays valid while the
// vector grows.
Item& ConstraintMaker::Add(NSLayoutAttribute attribute) {
  m_items.push_back(std::make_unique<Item>());
  m_items.back()->attribute = attribute;
  return *m_items.back();
}

std::vector<std::shared_ptr<NSLayoutConstraint>> ConstraintMaker::make(const std::shared_ptr<NSView>& view, const Block& block) {
  return Run(view, block, Mode::kMake);
}
std::vector<std::shared_ptr<NSLayoutConstraint>> ConstraintMaker::remake(const std::shared_ptr<NSView>& view,
                                                                         const Block& block) {
  return Run(view, block, Mode::kRemake);
}
std::vector<std::shared_ptr<NSLayoutConstraint>> ConstraintMaker::update(const std::shared_ptr<NSView>& view,
                                                                         const Block& block) {
  return Run(view, block, Mode::kUpdate);
}

std::vector<std::shared_ptr<NSLayoutConstraint>> ConstraintMaker::Run(const std::shared_ptr<NSView>& view,
                                                                      const Block& block, Mode mode) {
  if (!view) return {};
  // Done even when the block describes nothing.
  view->setTranslatesAutoresizingMaskIntoConstraints(false);
  auto installed = view->associatedAs<Installed>(&kInstalledKey);
  if (!installed) {
    installed = std::make_shared<Installed>();
    view->setAssociated(&kInstalledKey, installed);
  }
  // A constraint to another view goes on the superview; one with a constant alone, such as width
  // == 100, goes on the view itself. Without a superview the view holds both kinds.
  auto holderOf = [&view](const std::shared_ptr<NSLayoutConstraint>& c) {
    auto parent = view->superview();
    return c->secondItem() || !parent ? (parent ? parent : view) : view;
  };
  // A constraint may sit on the view or on its superview, depending on what holderOf found when it
  // was made, so both are asked to drop it.
  if (mode == Mode::kRemake) {
    for (const auto& c : *installed) {
      view->removeConstraint(c.get());
      if (auto parent = view->superview()) parent->removeConstraint(c.get());
    }
    installed->clear();
  }
  ConstraintMaker maker;
  // The block only records items; they are installed after it returns, in the order they were
  // described.
  block(maker);
  std::vector<std::shared_ptr<NSLayoutConstraint>> made;
  for (const auto& item : maker.m_items) {
    NSLayoutAttribute otherAttribute = item->otherAttribute;
    // width().equalTo(v) means v's width.
    if (item->other && otherAttribute == NSLayoutAttribute::kNone) otherAttribute = item->attribute;
    // Everything except the constant and the priority must be equal for a match. An item with
    // another multiplier, say 0.5 in place of 1, matches nothing and is installed beside the old
    // constraint. Each match is changed and returned, not just the first.
    if (mode == Mode::kUpdate) {
      bool updated = false;
      for (const auto& c : *installed)
        if (c->firstAttribute() == item->attribute && c->relation() == item->relation &&
            c->secondItem() == item->other && c->secondAttribute() == otherAttribute &&
            c->multiplier() == item->multiplier) {
          c->constant = item->constant;
          c->priority = item->priorityValue;
          made.push_back(c);
          updated = true;
        }
      if (updated) continue;
    }
    auto c = std::make_shared<NSLayoutConstraint>(view, item->attribute, item->relation, item->other, otherAttribute,
                                                  item->multiplier, item->constant);
    c->priority = item->priorityValue;
    holderOf(c)->addConstraint(c);
    installed->push_back(c);
    made.push_back(c);
  }
  return made;
}
