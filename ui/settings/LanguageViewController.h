#pragma once
// The content of the interpretation-language sheet: a picture, a title and a detail
// text, a pop-up of the room's interpretation languages (the translation engine's list,
// in its order) and OK. OK sends one receive-language command, for the entry picked by
// its position in the list, then ends the sheet on the window it is attached to. With
// an empty list OK sends nothing and still ends the sheet.
//
// Threads: main thread only.
#include <memory>

#include "platform/appkit/NSImageView.h"
#include "platform/appkit/NSPopUpButton.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/KQXImageButton.h"
#include "ui/foundation/windows/BLViewController.h"

class NSMutableArray;
class TranslateEngineAdaptor;

class LanguageViewController : public BLViewController {
 public:
  static std::shared_ptr<LanguageViewController> init();

  static constexpr double kWidth = 360;
  static constexpr double kHeight = 200;

  // Set before the view loads; the process's shared adaptor when nil.
  std::shared_ptr<TranslateEngineAdaptor> translateEngine;
  std::shared_ptr<NSPopUpButton> languagePopBtn;
  std::shared_ptr<NSImageView> infoImage;
  std::shared_ptr<KQLabel> titleLabel, detailLabel;
  std::shared_ptr<KQXImageButton> confirmBtn;

  void setupUI() override;
  void didChangeLanguage(const Id& sender);
  void confirmBtnAction(const Id& sender);
  bool performAction(const std::string& action, const Id& sender) override;

 protected:
  void loadView() override;

 private:
  std::shared_ptr<TranslateEngineAdaptor> engine();
  // The list the pop-up shows, kept so that OK sends the entry the user saw.
  std::shared_ptr<NSMutableArray> m_languages;
};
