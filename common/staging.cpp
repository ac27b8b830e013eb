#include "common/staging.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace staging {

namespace {

// A name made of the folder part of `target` (up to its last '/'), a stem taken from the rest and
// six random characters; long stems are shortened so that the name stays within the length the
// file system allows for one name.
std::string pattern(const std::string& target) {
  const auto slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  std::string stem = target.substr(folder.size(), 200);
  if (stem.empty()) {
    stem = "output";
  }
  return folder + stem + ".XXXXXX";
}

// Creates a new file of unique name beside `target` that none of `reserved` names; returns its
// descriptor and sets `name`, or returns -1 with errno set.
int createUnique(const std::string& target, const std::vector<std::string>& reserved,
                 std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string text = pattern(target);
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    const int fd = ::mkstemp(buffer.data());
    if (fd < 0) {
      return -1;
    }
    name.assign(buffer.data());
    if (std::find(reserved.begin(), reserved.end(), name) == reserved.end()) {
      return fd;
    }
    ::close(fd);
    ::unlink(name.c_str());
  }
  errno = EEXIST;
  return -1;
}

// The permissions of a newly created file: read and write for all, less the process's mask.
mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666) & ~mask;
}

// A second name for the file `path`, kept until the set of renames is complete; "" when the file
// system cannot give one (no hard links).
std::string keepLink(const std::string& path, const std::vector<std::string>& reserved) {
  std::string name;
  const int fd = createUnique(path, reserved, name);
  if (fd < 0) {
    return "";
  }
  ::close(fd);
  ::unlink(name.c_str());
  if (::link(path.c_str(), name.c_str()) != 0) {
    return "";
  }
  return name;
}

} // namespace

std::string resolve(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
    return path;
  }
  std::error_code error;
  const std::filesystem::path file = std::filesystem::canonical(path, error);
  return error ? path : file.string();
}

std::string createBeside(const std::string& target, const std::vector<std::string>& reserved) {
  std::string name;
  const int fd = createUnique(target, reserved, name);
  if (fd < 0) {
    return "";
  }
  struct stat status {};
  const mode_t mode = ::stat(target.c_str(), &status) == 0 && S_ISREG(status.st_mode)
                          ? status.st_mode & static_cast<mode_t>(07777)
                          : newFileMode();
  ::fchmod(fd, mode);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(name.c_str());
    errno = error;
    return "";
  }
  return name;
}

int moveAll(const std::vector<Move>& moves) {
  std::vector<std::string> reserved;
  for (const Move& move : moves) {
    reserved.push_back(move.to);
  }
  std::vector<std::string> backups(moves.size());
  std::size_t done = 0;
  int error = 0;
  for (; done < moves.size(); ++done) {
    const Move& move = moves[done];
    struct stat status {};
    if (::lstat(move.to.c_str(), &status) == 0 && !S_ISDIR(status.st_mode)) {
      backups[done] = keepLink(move.to, reserved);
    }
    if (std::rename(move.from.c_str(), move.to.c_str()) != 0) {
      error = errno;
      break;
    }
  }
  if (done == moves.size()) {
    discard(backups);
    return -1;
  }
  const int failed = static_cast<int>(done);
  discard({backups[done]});
  while (done > 0) {
    --done;
    std::rename(moves[done].to.c_str(), moves[done].from.c_str());
    if (!backups[done].empty()) {
      std::rename(backups[done].c_str(), moves[done].to.c_str());
    }
  }
  errno = error;
  return failed;
}

void discard(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    if (!path.empty()) {
      ::unlink(path.c_str());
    }
  }
}

std::string reason(int error) { return std::strerror(error); }

} // namespace staging
