/*
 * Puts a FIFO or a bound UNIX socket at a path in a test's folder and throws when that fails.
 */
#include "NotAFile.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

std::string MakeFifoIn(const TempFolder& folder, const std::string& name) {
  const std::string path = folder.File(name);
  if (mkfifo(path.c_str(), 0666) != 0) throw std::runtime_error("mkfifo failed: " + path);
  return path;
}

std::string BindSocketIn(const TempFolder& folder, const std::string& name) {
  const std::string path = folder.File(name);
  sockaddr_un address{};
  // sun_path must also hold the terminating zero, so a path exactly as long as the array is
  // refused; the copy below takes size() + 1 bytes.
  if (path.size() >= sizeof address.sun_path) throw std::runtime_error("path too long: " + path);
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  const bool bound =
      fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) close(fd);
  if (!bound) throw std::runtime_error("bind failed: " + path);
  return path;
}
