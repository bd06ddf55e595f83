/*
 * Gives record tests a clean start: SetUp opens and empties an in-memory store and routes log
 * lines into `lines`, which the two search helpers scan. TearDown undoes this in turn.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/store/PlayerPrefs.h"

namespace tovo {

// A fresh in-memory preference store and the log lines written during the test.
class RecordsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::PlayerPrefs::OpenInMemory();
    engine::PlayerPrefs::DeleteAll();
    engine::Log::SetEcho(false);
    engine::Log::SetSink([this](std::string_view line) { lines.emplace_back(line); });
  }

  void TearDown() override {
    // The sink captures `this`, so it has to go before the fixture is destroyed.
    engine::Log::SetSink({});
    engine::Log::SetEcho(true);
    engine::PlayerPrefs::Close();
  }

  bool Logged(std::string_view line) const {
    for (const auto& l : lines) {
      if (l == line) return true;
    }
    return false;
  }

  bool LoggedStartingWith(std::string_view prefix) const {
    for (const auto& l : lines) {
      if (l.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }

  std::vector<std::string> lines;
};

}  // namespace tovo
