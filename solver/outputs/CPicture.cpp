/*
 * Reads the picture times, builds every file name up front and then launches the pictures one by
 * one, in file order, on a writer thread. The time loop calls CheckTime with the current time and,
 * while it is true, WriteMeasure, which joins the previous writer, takes Mutex::picture and hands
 * the next name to the model's printPicture. nextPicture is the cursor over both vectors and moves
 * only when a picture is launched.
 */
#include "solver/outputs/CPicture.hpp"

#include "common/utils.hpp"
#include "solver/Globals.hpp"
#include "solver/utils.hpp"

#include <fstream>
#include <iomanip>
#include <sstream>
#include <thread>

namespace {} // namespace

CPicture::CPicture(std::string timesFile) {
  std::ifstream in(timesFile);
  if (!in.is_open() || utils::isDirectory(timesFile)) {
    utils::stopRun("The file " + timesFile + " couldn't be opened!\n");
  }
  pictureCount = utils::readNonNegative(in, timesFile, "header", "the picture count");
  utils::checkCountFits(in, timesFile + ", header", "the picture count", pictureCount, 1);
  pictureTimes.reserve(utils::firstRoom(in, pictureCount));
  pictureNames.reserve(utils::firstRoom(in, pictureCount));
  for (int i = 0; i < pictureCount; ++i) {
    const double time = utils::readToken<double>(in, timesFile, "time " + std::to_string(i),
                                                 "a picture time", " (times are counted from 0)");
    pictureTimes.push_back(time);
    pictureNames.push_back(PictureName(Globals::g_outputPath, time));
  }
  nextPicture = 0;
}

std::string CPicture::PictureName(const std::string& folder, double time) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(6) << time;
  std::string stamp = text.str();
  const auto point = stamp.find('.');
  if (point != std::string::npos) {
    stamp[point] = '_';
    // Cut, not rounded: two digits are kept after the separator.
    stamp.resize(point + 3);
  }
  return folder + "pic_" + stamp + ".txt";
}

bool CPicture::CheckTime(double t, double tolerance) const {
  // The tolerance lets a picture due just after t go now: time 10, tolerance 0.001 and t 9.9995
  // give true.
  return nextPicture < pictureCount &&
         t >= pictureTimes[static_cast<std::size_t>(nextPicture)] - tolerance;
}

void CPicture::WriteMeasure(PhysicalModel* model) {
  // Assigning a new std::thread over one still joinable would call std::terminate, so the previous
  // writer is joined first.
  if (Thread::state_picture.load() != -1 && Thread::picture.joinable()) {
    Thread::picture.join();
  }
  Thread::state_picture.store(1);
  // Held from here until printPicture has copied the cell states.
  Mutex::picture.acquire();
  std::string name = pictureNames[static_cast<std::size_t>(nextPicture)];
  ++nextPicture;
  Thread::picture = std::thread(&PhysicalModel::printPicture, model, std::move(name));
}
