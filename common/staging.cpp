#include "common/staging.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pthread.h>
#include <random>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace staging {

namespace {

// The table of temporaries in being. A signal handler reads it, so it lives in static storage,
// is initialised before any code runs and is never destroyed, and is used only through atomic
// states that need no lock. A slot's name is written only while the slot is Filling, by the one
// thread that claimed it; the handler reads only Live names, after taking the slot.
constexpr int kSlots = 64;
constexpr std::size_t kNameSize = 4096; // the longest path the system opens, with its end mark

enum SlotState : int {
  kFree = 0,    // unused
  kFilling = 1, // claimed; its name is being chosen and is not a file of ours
  kLive = 2,    // its name is, or is about to be, a temporary file of ours
  kTaken = 3,   // the signal handler has removed its file; the program is ending
};

struct Slot {
  std::atomic<int> state;
  std::atomic<std::uint64_t> key; // hash of the name, to find a slot without reading others
  char name[kNameSize];
};

static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

constinit Slot table[kSlots]{};
constinit std::atomic<int> ending{0};     // set once the handler has begun removing
constinit std::atomic<int> beingMade{0};  // temporaries whose files are being made (makeHeld)
constinit std::atomic<int> holds{0};      // sets of renames under way (moveAll)
constinit std::atomic<int> heldSignal{0}; // the last signal received

std::uint64_t hashOf(const char* name) {
  std::uint64_t h = 14695981039346656037ULL;
  for (; *name != '\0'; ++name) {
    h = (h ^ static_cast<unsigned char>(*name)) * 1099511628211ULL;
  }
  return h;
}

int claim() {
  for (int k = 0; k < kSlots; ++k) {
    int expected = kFree;
    if (table[k].state.compare_exchange_strong(expected, kFilling)) {
      return k;
    }
  }
  return -1;
}

// Gives a slot back; one that the handler has taken stays taken.
void release(int k, int from) { table[k].state.compare_exchange_strong(from, kFree); }

// `path` is no temporary any more (it has been renamed or removed).
void forget(const std::string& path) {
  const std::uint64_t key = hashOf(path.c_str());
  for (Slot& slot : table) {
    if (slot.state.load() == kLive && slot.key.load() == key && path == slot.name) {
      int expected = kLive;
      slot.state.compare_exchange_strong(expected, kFree);
      return;
    }
  }
}

// Async-signal-safe: removes the file of every live slot, once. The other threads run on until
// the program ends, a moment after this returns: a file that one of them is making meanwhile is
// waited for, so that it is removed with the others, and none is begun once `ending` is set
// (sched_yield is a bare system call).
void removeLive() {
  ending.store(1);
  while (beingMade.load() != 0) {
    ::sched_yield();
  }
  for (Slot& slot : table) {
    int expected = kLive;
    if (slot.state.compare_exchange_strong(expected, kTaken)) {
      ::unlink(slot.name);
    }
  }
}

// Async-signal-safe: removes the temporaries and ends the program by `sig`. Inside the handler
// the signal is blocked until the handler returns, and the program ends then.
void endBy(int sig) {
  removeLive();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void onSignal(int sig) {
  const int saved = errno;
  heldSignal.store(sig);
  if (holds.load() == 0) {
    endBy(sig);
  }
  errno = saved;
}

// A thread that finds the program ending after it made a file waits for the end, which the
// signal being handled brings at once.
[[noreturn]] void waitForTheEnd() {
  for (;;) {
    ::pause();
  }
}

// Defers SIGINT, SIGTERM and SIGHUP to its end, so that a set of renames is never cut in two.
class SignalHold {
public:
  SignalHold() { holds.fetch_add(1); }
  ~SignalHold() {
    if (holds.fetch_sub(1) == 1) {
      const int sig = heldSignal.load();
      if (sig != 0) {
        endBy(sig);
      }
    }
  }
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;
};

// The making of the file of one temporary, which removeLive waits for. SIGINT, SIGTERM and
// SIGHUP wait in this thread meanwhile, so that their handler never waits for the thread it runs
// on.
class Making {
public:
  Making() {
    sigset_t signals;
    ::sigemptyset(&signals);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
      ::sigaddset(&signals, sig);
    }
    ::pthread_sigmask(SIG_BLOCK, &signals, &former);
    beingMade.fetch_add(1);
  }
  ~Making() {
    beingMade.fetch_sub(1);
    ::pthread_sigmask(SIG_SETMASK, &former, nullptr);
  }
  Making(const Making&) = delete;
  Making& operator=(const Making&) = delete;

private:
  sigset_t former{};
};

// Makes the file of the held slot with `create`, unless the signal handler has begun removing
// the temporaries (the thread then waits for the end). Returns whether the file was made, with
// errno set when not.
template <typename Create> bool makeHeld(Slot& slot, Create create) {
  bool ended = false;
  bool made = false;
  int error = 0;
  {
    const Making making;
    ended = ending.load() != 0;
    if (!ended) {
      slot.state.store(kLive);
      made = create(slot.name);
      error = errno;
    }
  }
  if (ended) {
    waitForTheEnd();
  }
  errno = error;
  return made;
}

std::uint64_t seed() {
  std::uint64_t s = static_cast<std::uint64_t>(::getpid()) << 32;
  s ^= static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  try {
    std::random_device device;
    s ^= (static_cast<std::uint64_t>(device()) << 16) ^ device();
  } catch (...) {
    // The clock and the process id alone.
  }
  return s;
}

// Six letters and digits, different at every call of the process and from process to process.
std::string randomSuffix() {
  static std::atomic<std::uint64_t> state{seed()};
  constexpr std::uint64_t step = 0x9e3779b97f4a7c15ULL;
  std::uint64_t z = state.fetch_add(step) + step;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  z ^= z >> 31;
  static const char symbols[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix(6, ' ');
  for (char& c : suffix) {
    c = symbols[z % 62];
    z /= 62;
  }
  return suffix;
}

// The hidden name of a temporary of `target` without its random part: the folder part of
// `target` (up to its last '/'), a point, a stem taken from the rest and a point; long stems are
// shortened so that the name stays within the length the file system allows for one name.
std::string hiddenPrefix(const std::string& target) {
  const auto slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  std::string stem = target.substr(folder.size(), 200);
  if (stem.empty()) {
    stem = "output";
  }
  return folder + "." + stem + ".";
}

// Chooses a fresh name beside `target` that none of `reserved` names, holds it as a temporary
// and lets `create` make the file under it; the name is held before the file exists, so that no
// moment leaves a file of ours unknown to the handler. Returns the slot, or -1 with errno set.
template <typename Create>
int createHeld(const std::string& target, const std::vector<std::string>& reserved, Create create) {
  const std::string prefix = hiddenPrefix(target);
  if (prefix.size() + 6 >= kNameSize) {
    errno = ENAMETOOLONG;
    return -1;
  }
  const int k = claim();
  if (k < 0) {
    errno = EMFILE;
    return -1;
  }
  Slot& slot = table[k];
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = prefix + randomSuffix();
    struct stat status {};
    // A name already taken is passed over before it is held, so that the handler never removes
    // a file that is not ours.
    if (std::find(reserved.begin(), reserved.end(), name) != reserved.end() ||
        ::lstat(name.c_str(), &status) == 0) {
      continue;
    }
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
    slot.key.store(hashOf(slot.name));
    if (makeHeld(slot, create)) {
      return k;
    }
    const int error = errno;
    int expected = kLive;
    if (!slot.state.compare_exchange_strong(expected, kFilling)) {
      waitForTheEnd();
    }
    if (error != EEXIST) {
      release(k, kFilling);
      errno = error;
      return -1;
    }
  }
  release(k, kFilling);
  errno = EEXIST;
  return -1;
}

// The permissions of a newly created file: read and write for all, less the process's mask.
mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666) & ~mask;
}

// A second name for the file `path`, held as a temporary until the set of renames is complete;
// "" when the file system cannot give one (no hard links).
std::string keepLink(const std::string& path, const std::vector<std::string>& reserved) {
  const int k = createHeld(path, reserved,
                           [&path](const char* name) { return ::link(path.c_str(), name) == 0; });
  return k < 0 ? "" : std::string(table[k].name);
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
  int fd = -1;
  const int k = createHeld(target, reserved, [&fd](const char* name) {
    fd = ::open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    return fd >= 0;
  });
  if (k < 0) {
    return "";
  }
  const std::string name = table[k].name;
  struct stat status {};
  const mode_t mode = ::stat(target.c_str(), &status) == 0 && S_ISREG(status.st_mode)
                          ? status.st_mode & static_cast<mode_t>(07777)
                          : newFileMode();
  ::fchmod(fd, mode);
  if (::close(fd) != 0) {
    const int error = errno;
    discard({name});
    errno = error;
    return "";
  }
  return name;
}

bool openTemporary(std::ofstream& out, const std::string& path) {
  // Input and output together open an existing file only; it is empty, as createBeside made it.
  out.open(path, std::ios::in | std::ios::out);
  if (!out.is_open() && ending.load() != 0) {
    waitForTheEnd();
  }
  return out.is_open();
}

bool place(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    if (ending.load() != 0) {
      waitForTheEnd();
    }
    return false;
  }
  forget(from);
  return true;
}

int moveAll(const std::vector<Move>& moves) {
  const SignalHold hold;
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
    for (const Move& move : moves) {
      forget(move.from);
    }
    return -1;
  }
  const int failed = static_cast<int>(done);
  discard({backups[done]});
  while (done > 0) {
    --done;
    std::rename(moves[done].to.c_str(), moves[done].from.c_str());
    if (!backups[done].empty()) {
      // Back under its name, or, should that fail, kept: it may be the only copy of the file.
      std::rename(backups[done].c_str(), moves[done].to.c_str());
      forget(backups[done]);
    }
  }
  errno = error;
  return failed;
}

void discard(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    if (!path.empty()) {
      ::unlink(path.c_str());
      forget(path);
    }
  }
}

std::string reason(int error) { return std::strerror(error); }

void removeTemporariesOnSignal() {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    if (::sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    ::sigemptyset(&action.sa_mask);
    ::sigaddset(&action.sa_mask, SIGINT);
    ::sigaddset(&action.sa_mask, SIGTERM);
    ::sigaddset(&action.sa_mask, SIGHUP);
    // No SA_RESTART: a read blocked at a prompt returns, so that a run under a tool that holds
    // signals back until a call returns (a sanitizer) still ends.
    action.sa_flags = 0;
    ::sigaction(sig, &action, nullptr);
  }
}

} // namespace staging
