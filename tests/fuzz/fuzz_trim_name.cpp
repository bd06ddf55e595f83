// The song name taken from a picked file's path: any path gives a name that is a
// prefix of the path's last piece, holds no "/" and never runs past the input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "native/PickerHelper.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::SilenceLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  const std::string name = tovo::PickerHelper::TrimNameFromPath(path);
  if (name.empty()) return 0;
  const size_t slash = path.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  fuzzsupport::Check(name.find('/') == std::string::npos, "a trimmed name holds a '/'", std::string(path));
  fuzzsupport::Check(last.substr(0, name.size()) == name, "a trimmed name is not the start of the file name",
                     std::string(path));
  fuzzsupport::Check(name.size() < last.size() && last[name.size()] == '.' &&
                         last.find('.', name.size() + 1) == std::string_view::npos,
                     "a trimmed name does not stop at the last '.'", std::string(path));
  return 0;
}
