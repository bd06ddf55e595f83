#pragma once

#include <string>

namespace tovo {

// What became of a content request, as its done callback reports it.
enum class WWWStatus : int {
  None = -1,  // no answer yet (callers' own starting value)
  Connecting = 0,
  Success = 1,
  NoInternet = 401,
  TimeOut = 402,
  Unauthorized = 403,
  FileNotFound = 404,
  PasserError = 405,  // downloaded into the cache, not opened yet
  UrlNotExit = 406,
  UnknowError = 407,
  BadFileName = 408,  // the cache file name cannot name a file of the data folder
};

// The phase a progress callback reports.
enum class ProcessStatus : int {
  None = 0,
  Download = 1,
  Open = 2,
};

// The enumerator's name, or the number itself when it has none (for log lines).
inline std::string WWWStatusName(int status) {
  switch (static_cast<WWWStatus>(status)) {
    case WWWStatus::None: return "None";
    case WWWStatus::Connecting: return "Connecting";
    case WWWStatus::Success: return "Success";
    case WWWStatus::NoInternet: return "NoInternet";
    case WWWStatus::TimeOut: return "TimeOut";
    case WWWStatus::Unauthorized: return "Unauthorized";
    case WWWStatus::FileNotFound: return "FileNotFound";
    case WWWStatus::PasserError: return "PasserError";
    case WWWStatus::UrlNotExit: return "UrlNotExit";
    case WWWStatus::UnknowError: return "UnknowError";
    case WWWStatus::BadFileName: return "BadFileName";
  }
  return std::to_string(status);
}

}  // namespace tovo
