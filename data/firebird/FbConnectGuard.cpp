#include "data/firebird/FbConnectGuard.h"

#include <dirent.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace brelunt {

namespace {

// How often a guard that gave up looks for a socket opened since.
constexpr std::chrono::milliseconds kLookAgain{100};

// The descriptors of the process that are sockets, with their inode numbers: a descriptor number
// may be reused, the inode of an open socket is its own.
std::vector<std::pair<int, unsigned long>> socketDescriptors() {
  std::vector<std::pair<int, unsigned long>> sockets;
  DIR* folder = ::opendir("/proc/self/fd");
  if (!folder) return sockets;
  const int own = ::dirfd(folder);
  while (const dirent* entry = ::readdir(folder)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || fd == own) continue;
    char link[64];
    const std::string path = std::string("/proc/self/fd/") + entry->d_name;
    const ssize_t length = ::readlink(path.c_str(), link, sizeof link - 1);
    if (length <= 0) continue;
    link[length] = '\0';
    unsigned long inode = 0;
    if (std::sscanf(link, "socket:[%lu]", &inode) == 1) sockets.emplace_back(static_cast<int>(fd), inode);
  }
  ::closedir(folder);
  return sockets;
}

}  // namespace

std::set<unsigned long> FbConnectGuard::openSockets() {
  std::set<unsigned long> inodes;
  for (const auto& [fd, inode] : socketDescriptors()) inodes.insert(inode);
  return inodes;
}

FbConnectGuard::FbConnectGuard(Duration limit) : limit_(limit), before_(openSockets()) {
  thread_ = std::thread([this] { run(); });
}

FbConnectGuard::~FbConnectGuard() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
  }
  ended_.notify_all();
  thread_.join();
}

bool FbConnectGuard::gaveUp() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return gaveUp_;
}

void FbConnectGuard::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (ended_.wait_for(lock, limit_, [this] { return done_; })) return;
  gaveUp_ = true;
  do {
    for (const auto& [fd, inode] : socketDescriptors()) {
      if (before_.count(inode) == 0) ::shutdown(fd, SHUT_RDWR);
    }
  } while (!ended_.wait_for(lock, kLookAgain, [this] { return done_; }));
}

}  // namespace brelunt
