/*
 * Checks the gate between game code and the native plugins: a plugin class must validate before a
 * bridge calls it, and one switch turns the whole layer off. ShareText serves as the sample
 * bridge, with a recording double counting its validations and calls. Both the plugin host and the
 * switch are static state, so the fixture puts them back before and after each test.
 */
#include "native/PluginHelper.h"

#include <gtest/gtest.h>

#include <memory>

#include "NativeTestSupport.h"
#include "native/AndroidPluginUtils.h"
#include "platform/plugin/DesktopHelpers.h"
#include "platform/plugin/PluginHost.h"

namespace {

using engine::PluginCallResult;
using engine::PluginHost;
using engine::PluginType;
using nativetest::LogCapture;
using nativetest::RecordingHelper;
using tovo::AndroidPluginUtils;
using tovo::PluginHelper;

class PluginHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PluginHost::Reset();
    // Bridges stay silent while the switch is off, so a value left over from another test would
    // make these checks fail for no visible reason.
    PluginHelper::SetNativeDisabled(false);
    utils = std::make_shared<RecordingHelper>(
        "com.tarvik.helper.Utils",
        std::vector<std::pair<std::string, std::vector<PluginType>>>{
            {"ShareText", {PluginType::Activity, PluginType::String, PluginType::String, PluginType::String}}});
    PluginHost::Register(utils);
  }
  void TearDown() override {
    PluginHost::Reset();
    PluginHelper::SetNativeDisabled(false);
  }
  std::shared_ptr<RecordingHelper> utils;
};

TEST_F(PluginHelperTest, ValidateAsksTheClassAndLogsWhyNot) {
  EXPECT_TRUE(PluginHelper::Validate("com.tarvik.helper.Utils"));
  EXPECT_TRUE(PluginHelper::Activity());
  EXPECT_FALSE(PluginHelper::bundle().empty());

  LogCapture log;
  EXPECT_FALSE(PluginHelper::Validate("com.tarvik.helper.Missing"));
  EXPECT_TRUE(log.Contains("[PluginHelper] Validate class not found: com.tarvik.helper.Missing"));

  // An empty text is a refusal with no reason given, so the logged line is just the prefix. An
  // answer of nothing at all is refused as well.
  utils->validateAnswer = PluginCallResult::Text("");
  EXPECT_FALSE(PluginHelper::Validate("com.tarvik.helper.Utils"));
  EXPECT_EQ(log.lines.back(), "[PluginHelper] ");
  utils->validateAnswer = PluginCallResult::Nothing();
  EXPECT_FALSE(PluginHelper::Validate("com.tarvik.helper.Utils"));
}

TEST_F(PluginHelperTest, TheBridgeCachesItsHandleAndValidatesAgainAfterAFailure) {
  // Two refused calls validate twice and never reach the plugin. The third call validates once
  // more and succeeds, and the fourth uses the kept handle, so the count ends at 3 with two calls
  // recorded.
  utils->validateAnswer = PluginCallResult::Text("");
  AndroidPluginUtils::ShareText("n", "t", "m");
  AndroidPluginUtils::ShareText("n", "t", "m");
  EXPECT_EQ(utils->validations, 2) << "a failed validation is not cached";
  EXPECT_TRUE(utils->calls.empty());

  utils->validateAnswer = PluginCallResult::Text("ok");
  AndroidPluginUtils::ShareText("name", "title", "message");
  AndroidPluginUtils::ShareText("name", "title", "message 2");
  EXPECT_EQ(utils->validations, 3) << "a good handle is kept";
  ASSERT_EQ(utils->calls.size(), 2u);
  EXPECT_EQ(utils->calls[0].args, (std::vector<std::string>{"<activity>", "name", "title", "message"}));
}

TEST_F(PluginHelperTest, WithTheNativeLayerOffEveryBridgeDoesNothingSilently) {
  // This call fills the bridge's cached handle, so the test shows that switching off also drops a
  // handle that was already good.
  AndroidPluginUtils::ShareText("n", "t", "before");
  ASSERT_EQ(utils->calls.size(), 1u);

  PluginHelper::SetNativeDisabled(true);
  LogCapture log;
  EXPECT_FALSE(PluginHelper::IsNativePlatform());
  EXPECT_FALSE(PluginHelper::Activity());
  EXPECT_FALSE(PluginHelper::Validate("com.tarvik.helper.Utils"));
  EXPECT_FALSE(AndroidPluginUtils::Ajc()) << "the cached handle is given up";
  AndroidPluginUtils::ShareText("n", "t", "after");
  EXPECT_EQ(utils->calls.size(), 1u);
  // Being switched off is a normal state and not an error, so unlike a missing class it leaves no
  // line in the log.
  EXPECT_TRUE(log.lines.empty());

  PluginHelper::SetNativeDisabled(false);
  // The bridge has to obtain its handle again here, which shows that switching off is not
  // permanent.
  AndroidPluginUtils::ShareText("n", "t", "again");
  EXPECT_EQ(utils->calls.size(), 2u);
}

TEST_F(PluginHelperTest, TheDesktopHelpersAreAllUsable) {
  // Removes the recording double, so the classes checked below come from the desktop installation.
  PluginHost::Reset();
  engine::DesktopHelpers::Install();
  for (const char* name : {"com.tarvik.helper.Utils", "com.tarvik.helper.Notifer", "com.tarvik.helper.Picker"}) {
    EXPECT_TRUE(PluginHelper::Validate(name)) << name;
  }
  LogCapture log;
  AndroidPluginUtils::ShareText("score", "My score", "I scored 42!");
  EXPECT_TRUE(log.Contains("I scored 42!")) << "without a window the text goes to the log";
}

}  // namespace
