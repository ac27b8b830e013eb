#pragma once

#include "solver/PhysicalModel.hpp"

#include <string>
#include <vector>

/// Pictures of the whole flow state at requested times.
///
/// Picture times file (whitespace-separated tokens): the count, then that many times in
/// seconds, used in file order. A negative count and a missing or unreadable time stop the
/// set-up naming the file and the record (times counted from 0).
///
/// The picture of a time is written by the model's printPicture into the file named by
/// PictureName: the output folder text, "pic_", the time in fixed notation with six decimals
/// with "_" in place of the decimal point and cut (not rounded) two digits after it, ".txt".
/// 3600 gives pic_3600_00.txt, 12.349 pic_12_34.txt, 2.9999999 pic_3_00.txt (the six-decimal
/// form rounds first) and -5.5 pic_-5_50.txt. Two times with the same name share one file,
/// which the later picture replaces.
class CPicture {
public:
  std::vector<std::string> pictureNames; ///< file name of each picture, in file order
  int pictureCount = 0;
  int nextPicture = 0;              ///< index of the next picture to write
  std::vector<double> pictureTimes; ///< the times as read, in file order

  /// Reads the picture times file and builds the file names under Globals::g_outputPath.
  explicit CPicture(std::string timesFile);

  /// The file name of the picture of `time` under the output folder text `folder` (put in front
  /// as it stands, no separator added).
  static std::string PictureName(const std::string& folder, double time);

  /// The next picture is due when there is one left and t >= its time - tolerance. The time
  /// loop asks again after each launch, so that one pass writes every picture that is due.
  bool CheckTime(double t, double tolerance) const;

  /// Launches the next picture on the solver thread: joins the previous picture writer, sets
  /// Thread::state_picture to 1, takes Mutex::picture, takes the next name and starts the
  /// model's printPicture with it on Thread::picture. printPicture copies the cell states,
  /// releases Mutex::picture, writes the file and sets Thread::state_picture to 0.
  void WriteMeasure(PhysicalModel* model);
};
