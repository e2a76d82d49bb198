#pragma once
// Auto-layout constraints between view anchors: item.attribute (=, >=, <=)
// other.attribute * multiplier + constant, with a priority from 1 to 1000 (1000:
// required). Values are in the superview's layout space, y growing downwards as the
// platform's layout engine has it, whatever the flipping of the views.
// ConstraintMaker is the make / remake / update helper the widgets use.
// Leaves out: baselines, margins, layout guides, content hugging and compression tuning.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSObject.h"

class NSView;

enum class NSLayoutAttribute { kNone = 0, kLeft, kRight, kTop, kBottom, kWidth, kHeight, kCenterX, kCenterY };
enum class NSLayoutRelation { kLessThanOrEqual = -1, kEqual = 0, kGreaterThanOrEqual = 1 };

constexpr float NSLayoutPriorityRequired = 1000;
constexpr float NSLayoutPriorityDefaultHigh = 750;
constexpr float NSLayoutPriorityDefaultLow = 250;

class NSLayoutConstraint final : public NSObject {
 public:
  NSLayoutConstraint(const std::shared_ptr<NSView>& first, NSLayoutAttribute firstAttribute, NSLayoutRelation relation,
                     const std::shared_ptr<NSView>& second, NSLayoutAttribute secondAttribute, double multiplier,
                     double constant);
  std::shared_ptr<NSView> firstItem() const { return m_first.lock(); }
  std::shared_ptr<NSView> secondItem() const { return m_second.lock(); }
  NSLayoutAttribute firstAttribute() const { return m_firstAttribute; }
  NSLayoutAttribute secondAttribute() const { return m_secondAttribute; }
  NSLayoutRelation relation() const { return m_relation; }
  double multiplier() const { return m_multiplier; }
  double constant = 0;
  float priority = NSLayoutPriorityRequired;
  bool involves(const NSView* view) const;
  // "<NSLayoutConstraint: 0x…> <first>.width >= <second>.width * 0.5 + 10 (priority 750)"
  std::string description() const override;

 private:
  std::weak_ptr<NSView> m_first, m_second;
  const NSView* m_secondKey;
  NSLayoutAttribute m_firstAttribute, m_secondAttribute;
  NSLayoutRelation m_relation;
  double m_multiplier;
};

// The make / remake / update helper: describe constraints of one view, then install
// them on the view's superview (or on the view for sizes alone).
class ConstraintMaker {
 public:
  class Item {
   public:
    Item& equalTo(const std::shared_ptr<NSView>& view, NSLayoutAttribute attribute = NSLayoutAttribute::kNone);
    Item& greaterThanOrEqualTo(const std::shared_ptr<NSView>& view, NSLayoutAttribute attribute = NSLayoutAttribute::kNone);
    Item& lessThanOrEqualTo(const std::shared_ptr<NSView>& view, NSLayoutAttribute attribute = NSLayoutAttribute::kNone);
    Item& equalToConstant(double value);
    Item& greaterThanOrEqualToConstant(double value);
    Item& lessThanOrEqualToConstant(double value);
    Item& offset(double value);
    Item& multipliedBy(double value);
    Item& priority(float value);

   private:
    friend class ConstraintMaker;
    NSLayoutAttribute attribute = NSLayoutAttribute::kNone;
    NSLayoutRelation relation = NSLayoutRelation::kEqual;
    std::shared_ptr<NSView> other;
    NSLayoutAttribute otherAttribute = NSLayoutAttribute::kNone;
    double multiplier = 1, constant = 0;
    float priorityValue = NSLayoutPriorityRequired;
  };

  Item& left() { return Add(NSLayoutAttribute::kLeft); }
  Item& right() { return Add(NSLayoutAttribute::kRight); }
  Item& top() { return Add(NSLayoutAttribute::kTop); }
  Item& bottom() { return Add(NSLayoutAttribute::kBottom); }
  Item& width() { return Add(NSLayoutAttribute::kWidth); }
  Item& height() { return Add(NSLayoutAttribute::kHeight); }
  Item& centerX() { return Add(NSLayoutAttribute::kCenterX); }
  Item& centerY() { return Add(NSLayoutAttribute::kCenterY); }

  using Block = std::function<void(ConstraintMaker& make)>;
  static std::vector<std::shared_ptr<NSLayoutConstraint>> make(const std::shared_ptr<NSView>& view, const Block& block);
  // Removes the constraints this helper installed for the view, then makes.
  static std::vector<std::shared_ptr<NSLayoutConstraint>> remake(const std::shared_ptr<NSView>& view, const Block& block);
  // Changes the constants of matching installed constraints; installs the others.
  static std::vector<std::shared_ptr<NSLayoutConstraint>> update(const std::shared_ptr<NSView>& view, const Block& block);

 private:
  enum class Mode { kMake, kRemake, kUpdate };
  static std::vector<std::shared_ptr<NSLayoutConstraint>> Run(const std::shared_ptr<NSView>& view, const Block& block,
                                                              Mode mode);
  Item& Add(NSLayoutAttribute attribute);
  std::vector<std::unique_ptr<Item>> m_items;
};
