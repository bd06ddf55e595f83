#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Log.h"
#include "support/LogCapture.h"
#include "platform/plugin/PluginClass.h"
#include "platform/plugin/PluginHost.h"

namespace nativetest {

using testsupport::LogCapture;

// One call a stand-in helper received, its arguments as text.
struct HelperCall {
  std::string method;
  std::vector<std::string> args;
};

// A helper class that accepts any call to the methods it is told of, keeps a journal
// of them, and answers from a table. Validate answers `validateAnswer`.
class RecordingHelper : public engine::PluginClass {
 public:
  RecordingHelper(std::string className, std::vector<std::pair<std::string, std::vector<engine::PluginType>>> methods)
      : PluginClass(std::move(className)) {
    Define("Validate", {}, [this](const engine::PluginArgs&) {
      ++validations;
      return validateAnswer;
    });
    for (auto& [name, signature] : methods) {
      std::string n = name;
      Define(name, signature, [this, n](const engine::PluginArgs& a) {
        HelperCall c{n, {}};
        for (const auto& v : a) c.args.push_back(Text(v));
        calls.push_back(c);
        auto it = answers.find(n + (c.args.size() > 1 ? ":" + c.args[1] : std::string()));
        if (it != answers.end()) return engine::PluginCallResult::Text(it->second);
        return engine::PluginCallResult::Nothing();
      });
    }
  }
  static std::string Text(const engine::PluginValue& v) {
    switch (engine::TypeOf(v)) {
      case engine::PluginType::Activity: return "<activity>";
      case engine::PluginType::Int: return std::to_string(std::get<int>(v));
      case engine::PluginType::Bool: return std::get<bool>(v) ? "true" : "false";
      case engine::PluginType::String: return std::get<std::string>(v);
    }
    return {};
  }
  std::vector<HelperCall> Named(const std::string& method) const {
    std::vector<HelperCall> out;
    for (const auto& c : calls) {
      if (c.method == method) out.push_back(c);
    }
    return out;
  }

  engine::PluginCallResult validateAnswer = engine::PluginCallResult::Text("ok");
  int validations = 0;
  std::vector<HelperCall> calls;
  // "Method:secondArgument" → the text to answer.
  std::map<std::string, std::string> answers;
};

}  // namespace nativetest
