#pragma once

#include <filesystem>
#include <string>

#include "platform/plugin/PluginClass.h"

namespace engine {

// com.tarvik.helper.Picker in the browser: Show opens the page's file input, the chosen
// file is written into the page's file system and then goes the desktop's way (checked
// for audio by its bytes, copied into the data folder's music/ folder). A file dropped on
// the page goes the same way.
class WebPicker : public PluginClass {
 public:
  static constexpr const char* kClassName = "com.tarvik.helper.Picker";
  static constexpr const char* kMusicFolder = "music";
  WebPicker();
  ~WebPicker() override;
  bool TakeDroppedFile(const std::string& path) override;

  // From the page: a file was chosen (its copy in the page's file system), or none.
  void Chosen(const std::string& path);
  void Cancelled();
  static WebPicker* Current() { return current_; }

 private:
  struct Callbacks {
    std::string object = "PickerHelper";
    std::string success = "OnPickerComplete";
    std::string failure = "OnPickerFailure";
  };
  PluginCallResult Show(const std::string& fileType, bool copyToLocal, const std::string& copyName);
  void Deliver(const std::string& path, bool copyToLocal, const std::string& copyName);

  Callbacks callbacks_;
  bool busy_ = false;
  bool copyToLocal_ = true;
  std::string copyName_;
  static WebPicker* current_;
};

}  // namespace engine
