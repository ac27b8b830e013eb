#pragma once

#include <string>
#include <vector>

/// Checks of the set-up that keep a run from destroying its own files: the output folder must
/// take new files, and no result file may be an input of the run or another result file.
namespace SetupChecks {

/// A file of the run and what it is, for messages: "the <role> <path> <note>", such as "the
/// picture file out/pic_10_00.txt of time 10 (named in pictures.txt)".
struct RunFile {
  std::string role;
  std::string path;
  std::string note = "";
};

/// Stops the run unless the folder of the result files takes a new file: a probe file is
/// created under `folderText` (put in front of its name as the result files get it, without a
/// separator) and removed again. `dataFileName` is named in the message.
void checkOutputFolder(const std::string& folderText, const std::string& dataFileName);

/// Stops the run, naming both files, when a result file is the same file as an input or as
/// another result file (utils::sameFile). Called before any result file is created.
void checkResultFiles(const std::vector<RunFile>& inputs, const std::vector<RunFile>& results);

} // namespace SetupChecks
