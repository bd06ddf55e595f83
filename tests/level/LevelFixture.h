#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "data/DataHelper.h"
#include "gameplay/GameCore.h"
#include "gameplay/SpectrumHelper.h"
#include "platform/audio/AudioClip.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"

namespace leveltest {

// A game scene holding what the builder reads: the controller, the song player and
// the content helper. Debug mode is off again after every test.
class LevelFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    tovo::GameCore::IsDebug = false;
    engine::Random::InitState(1);
    core = engine.scene().Create("GameCore")->AddComponent<tovo::GameCore>();
    spectrum = engine.scene().Create("SpectrumHelper")->AddComponent<tovo::SpectrumHelper>();
    engine.scene().Create("DataHelper")->AddComponent<tovo::DataHelper>();
  }
  void TearDown() override {
    tovo::GameCore::IsDebug = false;
    engine::Log::SetSink({});
  }

  // The builder reads only the song's length, so silence at a low rate will do.
  void SetSongLength(double seconds) {
    spectrum->SetClip(engine::AudioClip::Create("song", std::llround(seconds * 1000), 1, 1000));
  }

  std::vector<float> Tempo(int bpm) {
    float minNote = 0.0f;
    return tovo::DataHelper::BpmToList(bpm, minNote);
  }

  engine::Engine engine;
  tovo::GameCore* core = nullptr;
  tovo::SpectrumHelper* spectrum = nullptr;
};

// Times 0, gap, 2 × gap, ... : n of them.
inline std::vector<float> EvenTimeline(int n, float gap) {
  std::vector<float> t;
  for (int i = 0; i < n; ++i) t.push_back(static_cast<float>(i) * gap);
  return t;
}

// Collects the log lines written while it lives.
class LogLines {
 public:
  LogLines() {
    engine::Log::SetSink([this](std::string_view line) { lines.emplace_back(line); });
  }
  ~LogLines() { engine::Log::SetSink({}); }
  std::vector<std::string> lines;
};

}  // namespace leveltest
