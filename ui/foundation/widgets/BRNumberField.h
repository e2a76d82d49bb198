#pragma once
// The port field of the meeting preferences: a text input that takes only a whole
// number from 0 to max. Its formatter checks every edit, shortening ones too: the new
// text must be empty, or decimal digits whose number is not above max. The field keeps
// the formatter it was made with and refuses another.
// The field records that it takes Roman input sources only; no input method here
// consults that, so it has no effect.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/foundation/widgets/KQTextField.h"

class BRNumberFormatter : public NSFormatter {
 public:
  static constexpr uint64_t kDefaultMax = 9223372036854775807ull;
  uint64_t max() const { return m_max; }
  void setMax(uint64_t max) { m_max = max; }
  bool isPartialStringValid(const NSString& partial, NSRange proposedSelection, const NSString& original,
                            NSRange originalSelection) override;

 private:
  uint64_t m_max = kDefaultMax;
};

class BRNumberField : public KQTextField {
 public:
  static std::shared_ptr<BRNumberField> make(NSRect frame = {});
  explicit BRNumberField(NSRect frame = {});
  // Logs "Can't change formatter" and keeps its own.
  void setFormatter(NSFormatterRef formatter) override;
  uint64_t max() const;
  void setMax(uint64_t max);
  const std::vector<std::string>& allowedInputSourceLocales() const { return m_inputSources; }

 private:
  std::vector<std::string> m_inputSources{"NSAllRomanInputSourcesLocaleIdentifier"};
};
