#pragma once

#include <string>
#include <string_view>

namespace engine {

// A behaviour that takes messages from the native helpers. The helper host finds the
// scene object by name and hands each receiver on it the method name and one text.
class MessageReceiver {
 public:
  virtual void ReceiveMessage(std::string_view method, const std::string& data) = 0;

 protected:
  ~MessageReceiver() = default;
};

}  // namespace engine
