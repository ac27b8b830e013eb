#pragma once

#include <fstream>
#include <string>
#include <vector>

/// Output files written all or nothing. Each output is first written to a temporary file in the
/// folder of its target; only when every output of the set is complete are the temporaries moved
/// onto their targets, each by one rename, so that a target is never seen half written and a
/// failure leaves the former files in place.
///
/// Every temporary file has a hidden name beside its target, ".<name>.XXXXXX" (six random
/// letters and digits). From just before it is created until it is renamed onto its target or
/// removed, its name is held in a fixed table of static storage, so that a program ended by
/// SIGINT, SIGTERM or SIGHUP removes the temporaries it is writing at that moment (see
/// removeTemporariesOnSignal). The table holds 64 temporaries at a time.
namespace staging {

/// The file that writing to `path` changes: the file that `path` finally points to when it is a
/// symbolic link to an existing file, `path` itself otherwise. Outputs are staged beside and
/// renamed onto that file, so that a link keeps pointing to the new content.
std::string resolve(const std::string& path);

/// Creates a new, empty temporary file in the folder of `target`, under a hidden name that
/// neither an existing file nor any of `reserved` has, with the permissions that `target` has
/// when it exists and those of a newly created file otherwise. Returns its path, or "" with
/// errno set when the file cannot be created (missing folder, no permission, full disk, a name
/// too long, 64 temporaries already in being).
std::string createBeside(const std::string& target, const std::vector<std::string>& reserved);

/// Opens the temporary `path`, made by createBeside, for writing without creating it anew, so that
/// a temporary that a signal has removed while its program ends stays removed (another thread may
/// still run for a moment then); a thread that finds it removed so waits for the end. Returns
/// whether `out` is open.
bool openTemporary(std::ofstream& out, const std::string& path);

/// Renames the temporary `from` onto `to`, which it replaces; it is then no temporary any more.
/// Returns false with errno set when the rename fails; `from` then stays a temporary. A thread
/// whose temporary a signal has removed waits for the end of the program.
bool place(const std::string& from, const std::string& to);

/// One rename of the set.
struct Move {
  std::string from;
  std::string to;
};

/// Performs the renames in order. When one of them fails, those already done are undone in
/// reverse order: each file goes back to its former name, and a destination that existed before
/// gets its former file back (a hard link to it is kept beside it, as a hidden temporary, until
/// the set is complete). Returns the index of the rename that failed, with errno set, or -1 when
/// all succeeded; the temporaries moved are then no temporaries any more. The set is not cut in
/// two by a signal: SIGINT, SIGTERM or SIGHUP arriving meanwhile takes effect once the set is
/// complete or undone.
int moveAll(const std::vector<Move>& moves);

/// Removes the files that exist among `paths`; errors are ignored.
void discard(const std::vector<std::string>& paths);

/// The system's text for the error code `error`.
std::string reason(int error);

/// Installs, for SIGINT, SIGTERM and SIGHUP, a handler that removes every temporary file in
/// being and then ends the program by the same signal with its default action, so that the
/// shell sees the signal's usual status (130, 143, 129). A signal that the program was started
/// with ignored stays ignored (a run under nohup outlives its terminal). The handler only
/// unlinks the names in the table and raises the signal again: no allocation, no lock, no
/// stream. A temporary that another thread is creating at that moment is waited for and removed
/// too, and no thread creates one afterwards; a thread holds these three signals back while it
/// creates a temporary. Called once, at the start of a program.
void removeTemporariesOnSignal();

} // namespace staging
