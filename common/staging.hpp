#pragma once

#include <string>
#include <vector>

/// Output files written all or nothing. Each output is first written to a temporary file in the
/// folder of its target; only when every output of the set is complete are the temporaries moved
/// onto their targets, each by one rename, so that a target is never seen half written and a
/// failure leaves the former files in place.
namespace staging {

/// The file that writing to `path` changes: the file that `path` finally points to when it is a
/// symbolic link to an existing file, `path` itself otherwise. Outputs are staged beside and
/// renamed onto that file, so that a link keeps pointing to the new content.
std::string resolve(const std::string& path);

/// Creates a new, empty file in the folder of `target`, under a name that neither an existing
/// file nor any of `reserved` has, with the permissions that `target` has when it exists and
/// those of a newly created file otherwise. Returns its path, or "" with errno set when the file
/// cannot be created (missing folder, no permission, full disk).
std::string createBeside(const std::string& target, const std::vector<std::string>& reserved);

/// One rename of the set.
struct Move {
  std::string from;
  std::string to;
};

/// Performs the renames in order. When one of them fails, those already done are undone in
/// reverse order: each file goes back to its former name, and a destination that existed before
/// gets its former file back (a hard link to it is kept beside it until the set is complete).
/// Returns the index of the rename that failed, with errno set, or -1 when all succeeded.
int moveAll(const std::vector<Move>& moves);

/// Removes the files that exist among `paths`; errors are ignored.
void discard(const std::vector<std::string>& paths);

/// The system's text for the error code `error`.
std::string reason(int error);

} // namespace staging
