#pragma once

// A tiny file system for the tests of full disks: a tmpfs of 64 KiB mounted on a folder while the
// object lives. Mounting needs root and the right to mount (a container may refuse it); a test
// that cannot have one skips with the reason.

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

class SmallFilesystem {
public:
  /// Mounts the file system on `folder`, which is created. When that cannot be done, mounted()
  /// is false and whyNot() says why.
  explicit SmallFilesystem(const std::filesystem::path& folder) : dir(folder) {
    std::filesystem::create_directories(dir);
    if (::geteuid() != 0) {
      reason = "mounting a small tmpfs needs root";
      return;
    }
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0) {
      reason = std::string("mount -t tmpfs -o size=64k failed: ") + std::strerror(errno);
      return;
    }
    isMounted = true;
  }
  ~SmallFilesystem() {
    if (isMounted) {
      ::umount2(dir.c_str(), MNT_DETACH);
    }
  }
  SmallFilesystem(const SmallFilesystem&) = delete;
  SmallFilesystem& operator=(const SmallFilesystem&) = delete;

  bool mounted() const { return isMounted; }
  const std::string& whyNot() const { return reason; }

  /// Fills the free room with the file "filler" until a write fails: afterwards a new file can
  /// still be created, but not written.
  void fill() const {
    const std::string path = (dir / "filler").string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
      return;
    }
    const std::vector<char> block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    // The last block may have gone in part: the rest of the room, one byte at a time.
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
  }

private:
  std::filesystem::path dir;
  bool isMounted = false;
  std::string reason;
};

} // namespace testsupport
