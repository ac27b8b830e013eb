#pragma once

#include <optional>
#include <string>
#include <vector>

/// Checks of the set-up that keep a run from destroying its own files (the output folder must
/// take new files, and no result file may be an input of the run or another result file) or from
/// computing with numbers that cannot be held (the constants of the sediment formulas).
namespace SetupChecks {

/// A file of the run and what it is, for messages: "the <role> <path> <note>", such as "the
/// picture file out/pic_10_00.txt of time 10 (named in pictures.txt)".
struct RunFile {
  std::string role;
  std::string path;
  std::string note = "";
};

/// "the <role> <path> <note>", as messages name a file of the run.
std::string describe(const RunFile& file);

/// The first of `files` that is the same file as `path` (utils::sameFile), or null. Files
/// without a name are passed over.
const RunFile* sameFileAs(const std::vector<RunFile>& files, const std::string& path);

/// Stops the run unless the folder of the result files takes a new file: a probe file is
/// created under `folderText` (put in front of its name as the result files get it, without a
/// separator) and removed again. `dataFileName` is named in the message.
void checkOutputFolder(const std::string& folderText, const std::string& dataFileName);

/// Stops the run, naming both files, when a result file is the same file as an input or as
/// another result file (utils::sameFile), and naming the result file when the last part of its
/// name is longer than its folder takes (pathconf _PC_NAME_MAX), which would lose it only when it
/// is written. Called before any result file is created.
void checkResultFiles(const std::vector<RunFile>& inputs, const std::vector<RunFile>& results);

/// A constant that the bed-load formula (CellSWE_Exner::compute_qs_MPM) or the sediment-layer
/// fluxes derive from the sediment parameters and cannot compute with.
struct SedimentFault {
  std::vector<std::string> keys; ///< the data-file keys whose values give it, in key order
  std::string constant;          ///< as the formula groups it, such as "(s - 1) d"
  double value;                  ///< what it comes to
  std::string user;              ///< "the bed-load formula" or "the sediment-layer fluxes"
};

/// The first constant derived from the mean grain diameter d, the relative density s and the
/// porosity p that is not a normal double (0, infinite, or below the smallest normal double):
/// d^3, (s - 1) 9.81, 1 - p, then those of two parameters, (s - 1) d and (s - 1) 9.81 d^3. The
/// formula divides by (s - 1) d and 1 - p, whose reciprocal must be finite, and
/// multiplies a Shields number that can overflow by sqrt((s - 1) 9.81 d^3), which must not be 0
/// (0 times infinity gives NaN). Null when d > 0, s > 1 and 0 <= p < 1 give none of them.
std::optional<SedimentFault> sedimentFault(double d, double s, double p);

} // namespace SetupChecks
