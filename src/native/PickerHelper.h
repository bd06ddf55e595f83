#pragma once

#include <string>
#include <string_view>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Event.h"
#include "platform/plugin/MessageReceiver.h"
#include "platform/plugin/PluginClassHandle.h"

namespace tovo {

// Lets the player choose a music file through the picker helper and hands the result to
// whoever listens. Placed on the scene object "PickerHelper", where the helper's
// messages arrive.
class PickerHelper : public engine::Behaviour, public engine::MessageReceiver {
 public:
  static constexpr const char* TAG = "[PickerHelper] ";
  static constexpr const char* javaClass = "com.tarvik.helper.Picker";
  static PickerHelper* instance;

  // The path of a picked file (of its copy, when copied).
  static engine::Event<const std::string&> OnPickCompleted;
  // The helper's failure or cancel text.
  static engine::Event<const std::string&> OnPickFailed;

  static const engine::PluginClassHandle& Ajc();
  // False when no chooser could be asked (no helper layer); then no event follows.
  static bool PickFile(const std::string& title, const std::string& fileType, bool copyToLocal,
                       const std::string& fileNameCopyToLocal);

  void OnPickerComplete(const std::string& data);
  void OnPickerFailure(const std::string& data);
  void SetListener();

  // The file name of a path without its last extension; empty when the last piece has
  // no ".". Only "/" separates.
  static std::string TrimNameFromPath(std::string_view pathFile);

  // The helper's messages, also under the names the registration uses.
  void ReceiveMessage(std::string_view method, const std::string& data) override;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  static engine::PluginClassHandle ajc;
};

}  // namespace tovo
