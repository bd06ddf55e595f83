#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "data/GameData.h"
#include "data/WWWStatus.h"
#include "platform/audio/AudioClip.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Coroutine.h"

namespace tovo {

// Content helper of the game scene: fetches the song catalog and the songs' audio (kept
// in a file cache in the cache folder), opens the player's own files, and builds the two
// kinds of beat timeline (times in seconds from the start of the song).
//
// The loaders are step sequences that do nothing until started; their results come back
// through callbacks, and a sequence stopped midway calls back nothing. The request each
// one holds is released whenever the sequence ends, stopped or not.
class DataHelper : public engine::Behaviour {
 public:
  static DataHelper* instance;

  // The catalog on the content server; its file name is always dravel.json.
  static constexpr const char* kDefaultDataUrl = "http://127.0.0.1:8765/dravel.json";
  std::string data_url = kDefaultDataUrl;
  // The largest catalog accepted from the server; audio has its own, larger limit
  // (engine::HttpRequest::MaxBodyBytes()). A catalog of 20,000 songs with three minutes
  // of beat ticks each (about 400) is some 55 MB of text; a body past the limit is
  // refused as it comes, without being held.
  static constexpr int64_t kMaxCatalogBytes = int64_t{64} * 1024 * 1024;
  int64_t maxCatalogBytes = kMaxCatalogBytes;
  // The catalog document shipped with the game; the scene sets it.
  std::optional<std::string> dataDefault;

  // What a content request is asked to deliver. Only audio clips can be opened; asking
  // for anything else ends in UnknowError once the file has been read.
  enum class ContentType { AudioClip, Other };

  // status is a WWWStatus value; content is present only with Success.
  template <typename T>
  using ContentDone = std::function<void(int status, std::shared_ptr<T> content)>;
  using AudioDone = ContentDone<engine::AudioClip>;
  // How much of a phase is done: bytes received while downloading (total -1 while the
  // server has not said), encoded bytes decoded while opening.
  struct ContentAmount {
    int64_t done = 0;
    int64_t total = -1;
  };
  // phase is a ProcessStatus value; fraction runs from 0 to 1 within the phase (0 while
  // the total is unknown).
  using ContentProgress = std::function<void(int phase, float fraction, ContentAmount amount)>;
  using CatalogDone = std::function<void(std::optional<GameData> data)>;

  // Whether any network can be reached.
  static bool IsConnected();

  // Fetches data_url; calls back exactly once, with none on any failure. No time-out:
  // the caller watches the time and stops the sequence.
  static engine::Coroutine LoadingDataFromServer(CatalogDone actionOnDone);
  // Sends the catalog request before the scene exists, so that the network works while
  // the window opens and the profile is read. The next LoadingDataFromServer takes it over
  // when it asks for the same address with the same limit, finished or not; any other
  // start drops it and asks afresh. Sends nothing offline; a second call replaces the
  // first request.
  static void RequestCatalogAhead(const std::string& url, int64_t maxBytes = kMaxCatalogBytes);
  // Releases a request sent ahead that no loader took, aborting it if it still runs. Called
  // before the game ends: the request must not outlive the HTTP worker.
  static void DropCatalogAhead();
  // Reads dataDefault; without one it logs and never calls back.
  static engine::Coroutine LoadingDataFromLocal(CatalogDone actionOnDone);

  // Deletes the cache file `fileName` (a name directly in the cache folder) so the next
  // fetch downloads afresh: the catalog gave its song other audio. False when the name
  // is refused or the file could not be removed; a missing file is fine.
  static bool ForgetCachedFile(const std::string& fileName);

  // Two single attempts, one second apart: the first downloads into the cache (and
  // reports only a success), the second opens the cached file (and reports anything).
  template <typename T = engine::AudioClip>
  static engine::Coroutine DoGetContent(std::string url, std::string fileName,
                                        std::type_identity_t<ContentDone<T>> actionOnDone,
                                        ContentProgress actionOnProcess) {
    return GetContentRetrying(TypeOf<T>(), std::move(url), std::move(fileName),
                              AsAudioDone<T>(std::move(actionOnDone)), std::move(actionOnProcess));
  }
  // One attempt: opens the cache file `fileName` when it exists (or url is empty),
  // otherwise downloads into it and reports PasserError without opening it. Gives up
  // with TimeOut after `timeOut` seconds in which no byte arrived. Only http and https
  // addresses are downloaded; a file name that cannot be a file of the cache folder is
  // refused with BadFileName.
  template <typename T = engine::AudioClip>
  static engine::Coroutine DoGetContent(std::string url, std::string fileName, float timeOut,
                                        std::type_identity_t<ContentDone<T>> actionOnDone,
                                        ContentProgress actionOnProcess) {
    return GetContentOnce(TypeOf<T>(), std::move(url), std::move(fileName), timeOut,
                          AsAudioDone<T>(std::move(actionOnDone)), std::move(actionOnProcess));
  }
  // Opens the file at the absolute `path`, decoding it off the main thread. A file that
  // does not decode is deleted when it is a cache file of the cache folder, and never
  // anywhere else. Gives up with TimeOut after 3 seconds in which the decode did not move.
  template <typename T = engine::AudioClip>
  static engine::Coroutine DoLoadFile(std::string path, std::type_identity_t<ContentDone<T>> actionOnDone,
                                      ContentProgress actionOnProcess) {
    return LoadFile(TypeOf<T>(), std::move(path), AsAudioDone<T>(std::move(actionOnDone)),
                    std::move(actionOnProcess));
  }

  // From a tempo, laid over the current song clip's length. `minNote` receives the
  // beat period used (infinite for tempo 0).
  static std::vector<float> BpmToList(int bpm, float& minNote);
  // From beat ticks in milliseconds, counted from `start`; a tick closer than 0.2 s to
  // the one accepted before it (or to the start) is dropped.
  static std::vector<float> LongsToList(int64_t start, const std::vector<int64_t>& list);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  template <typename T>
  static constexpr ContentType TypeOf() {
    return std::is_same_v<T, engine::AudioClip> ? ContentType::AudioClip : ContentType::Other;
  }
  // Content of any other type is never delivered, so its callback only hears statuses.
  template <typename T>
  static AudioDone AsAudioDone(ContentDone<T> done) {
    if constexpr (std::is_same_v<T, engine::AudioClip>) {
      return done;
    } else {
      if (!done) return {};
      return [done = std::move(done)](int status, std::shared_ptr<engine::AudioClip>) { done(status, nullptr); };
    }
  }

  static engine::Coroutine GetContentRetrying(ContentType type, std::string url, std::string fileName,
                                              AudioDone actionOnDone, ContentProgress actionOnProcess);
  static engine::Coroutine GetContentOnce(ContentType type, std::string url, std::string fileName, float timeOut,
                                          AudioDone actionOnDone, ContentProgress actionOnProcess);
  static engine::Coroutine LoadFile(ContentType type, std::string path, AudioDone actionOnDone,
                                    ContentProgress actionOnProcess);
};

}  // namespace tovo
