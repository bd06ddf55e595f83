#include "platform/audio/SdlAudioDevice.h"

#include <SDL.h>

#include "platform/audio/AudioMixer.h"
#include "platform/engine/Log.h"

namespace engine {

SdlAudioDevice::~SdlAudioDevice() { Close(); }

void SdlAudioDevice::Callback(void* user, uint8_t* stream, int length) {
  auto* self = static_cast<SdlAudioDevice*>(user);
  const int frames = length / static_cast<int>(2 * sizeof(float));
  // Only this thread mixes, so the count read here is where this buffer starts.
  const int64_t first = self->mixer_->framesMixed();
  self->mixer_->Mix(reinterpret_cast<float*>(stream), frames);
  self->playHead_.OnPull(first, frames);
}

bool SdlAudioDevice::TryOpen(AudioMixer& mixer, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = kRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = kWantedFrames;
  want.callback = &SdlAudioDevice::Callback;
  mixer_ = &mixer;
  want.userdata = this;
  SDL_AudioSpec have{};
  // Only the buffer size may differ: SDL converts rate and format for us.
  const SDL_AudioDeviceID id =
      SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (id == 0) {
    error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  device_ = id;
  rate_ = have.freq;
  frames_ = have.samples;
  playHead_.Reset(rate_, mixer.framesMixed());
  mixer.SetDevice(this);
  const char* driver = SDL_GetCurrentAudioDriver();
  driver_ = driver ? driver : "unknown";
  return true;
}

bool SdlAudioDevice::Open(AudioMixer& mixer) {
  Close();
  mixer.SetSampleRate(kRate);
  std::string error;
  if (!TryOpen(mixer, error)) {
    const char* wanted = SDL_GetHint(SDL_HINT_AUDIODRIVER);
    const std::string tried = wanted ? wanted : "default";
    if (tried == "dummy") {
      Log::Format("Audio: cannot open the dummy driver: {}", error);
      return false;
    }
    Log::Format("Audio: {} audio driver failed ({}); falling back to the dummy driver", tried,
                error);
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    // Someone else still holds the audio subsystem up: switch its driver in place.
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0) SDL_AudioInit("dummy");
    const bool opened = TryOpen(mixer, error);
    // The driver is chosen for good once the subsystem is up; later opens try the real one again.
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (!opened) {
      Log::Format("Audio: cannot open the dummy driver either: {}", error);
      return false;
    }
  }
  Log::Format("Audio: {} driver open at {} Hz, buffer of {} frames ({:.1f} ms)", driver_, rate_,
              frames_, 1000.0 * frames_ / rate_);
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

// SDL keeps an error text per thread, freed only for threads of its own making.
void SdlAudioDevice::LeavingOpenerThread() { SDL_TLSCleanup(); }

void SdlAudioDevice::Close() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  if (mixer_) mixer_->SetDevice(nullptr, this);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  device_ = 0;
  frames_ = 0;
}

}  // namespace engine
