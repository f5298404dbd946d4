/*
 * Decides which file, if any, a request path may be answered with. ResolveServedPath refuses any
 * ".." segment, resolves both the root and root-plus-path with realpath, and accepts the result
 * only if it lies under the resolved root and is a regular file.
 */
#include "webfiles.h"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>

namespace {

bool HasDotDotSegment(const std::string& path) {
  size_t start = 0;
  // Using <= also checks the last segment, the one after the final slash; for "a/.." it is found
  // at the end.
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    // Only a whole segment equal to ".." matches, so "..x" or "a.." pass.
    if (path.compare(start, slash - start, "..") == 0) return true;
    start = slash + 1;
  }
  return false;
}

std::string RealPath(const std::string& path) {
  // realpath with a null buffer allocates the result, and unique_ptr frees it; failure, such as a
  // missing file, gives empty.
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

}  // namespace

bool does_file_exist(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string ResolveServedPath(const std::string& root, const std::string& requestPath) {
  if (root.empty() || HasDotDotSegment(requestPath)) return std::string();
  const std::string realRoot = RealPath(root);
  if (realRoot.empty()) return std::string();
  const std::string file = RealPath(root + (requestPath == "/" ? "/index.html" : requestPath));
  // The trailing slash keeps root "/srv/www" from accepting "/srv/www2/x".
  const std::string prefix = realRoot == "/" ? realRoot : realRoot + "/";
  if (file.compare(0, prefix.size(), prefix) != 0 || !does_file_exist(file)) return std::string();
  return file;
}
