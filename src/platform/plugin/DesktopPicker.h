#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "platform/plugin/ChildProcess.h"
#include "platform/plugin/FileChooserCommand.h"
#include "platform/plugin/PluginClass.h"
#include "platform/plugin/TaskThread.h"

namespace engine {

// com.tarvik.helper.Picker on the desktop: Show opens the desktop's file chooser (the
// desktop portal's dialog, else zenity or kdialog; waited for off the main thread),
// optionally copies the chosen file into
// the data folder's music/ folder, and reports the path (or why not) as a message. A
// second Show while a dialog is open brings that one forward, or says it is open. A
// file dropped on the window goes the same way, copied.
class DesktopPicker : public PluginClass {
 public:
  static constexpr const char* kClassName = "com.tarvik.helper.Picker";
  static constexpr const char* kMusicFolder = "music";

  struct Options {
    // The chooser program to run when the desktop portal cannot serve; zenity or
    // kdialog when empty. Tests give a stand-in, which also leaves the portal out.
    FileChooserCommand chooser;
    // The bus of the desktop portal to ask first; the session bus when empty. Tests
    // give a private bus.
    std::string portalBus;
    // The data folder; DataFolder::Get() when empty.
    std::function<std::filesystem::path()> dataFolder;
  };

  explicit DesktopPicker(Options options = {});
  ~DesktopPicker() override;

  bool TakeDroppedFile(const std::string& path) override;
  // Waits for the pick in progress to report; for tests.
  bool WaitIdle(std::chrono::milliseconds timeout) { return worker_.WaitIdle(timeout); }

 private:
  struct Callbacks {
    std::string object = "PickerHelper";
    std::string success = "OnPickerComplete";
    std::string failure = "OnPickerFailure";
  };
  PluginCallResult Show(const std::string& title, const std::string& fileType, bool copyToLocal,
                        const std::string& copyName);
  static void Deliver(const Callbacks& to, const std::string& path, bool copyToLocal, const std::string& copyName,
                      const std::filesystem::path& musicDir);
  std::filesystem::path MusicFolder() const;

  Options options_;
  Callbacks callbacks_;
  std::atomic<bool> busy_{false};
  std::string openTitle_;  // the title of the dialog last opened; main thread
  std::atomic<bool> stopping_{false};
  ChildProcess chooser_;
  // Last member: it stops first, while everything its tasks touch still exists.
  TaskThread worker_{"Picker"};
};

}  // namespace engine
