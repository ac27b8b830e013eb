#include "solver/Globals.hpp"

#include "common/utils.hpp"
#include "solver/RunLog.hpp"
#include "solver/outputs/COutput.hpp"

#include <iostream>

namespace Globals {
double t = 0.0;
double dt = 0.0;
bool displayMessage = true;
} // namespace Globals

namespace Globals_Sed {
double g_d50 = 0.0;
double g_sedimentsDensity = 0.0;
double g_sedimentsManning = 0.0;
double g_sedimentsPorosity = 0.0;
} // namespace Globals_Sed

namespace Thread {
std::atomic<int> state_gauge{-1};
std::atomic<int> state_picture{-1};
std::atomic<int> state_monitorSection{-1};
std::atomic<int> state_Umax{-1};
std::atomic<int> state_conservation{-1};
} // namespace Thread

// Objects with constructors, in their order of construction (destroyed in reverse order).
namespace Globals {
std::string g_outputPath;
COutput myOutput;
std::ofstream spyFile;
} // namespace Globals

namespace Thread {
std::thread gauge;
std::thread picture;
std::thread monitorSection;
std::thread Umax;
std::thread conservation;
} // namespace Thread

namespace Mutex {
std::binary_semaphore gauge{1};
std::binary_semaphore picture{1};
std::binary_semaphore monitorSection{1};
std::binary_semaphore Umax{1};
std::binary_semaphore conservation{1};
} // namespace Mutex

std::string dataFile;

namespace Globals {

void joinWriters() {
  for (std::thread* writer : {&Thread::gauge, &Thread::picture, &Thread::monitorSection,
                              &Thread::Umax, &Thread::conservation}) {
    if (!writer->joinable()) {
      continue;
    }
    if (writer->get_id() == std::this_thread::get_id()) {
      writer->detach();
    } else {
      writer->join();
    }
  }
}

} // namespace Globals

namespace {

// Every stop of the solver: let the running writers finish their rows and files, then make
// sure everything logged so far is in "log.txt" (unless that file is an input of the run).
void onStop() {
  Globals::joinWriters();
  std::cout.flush();
  RunLog::close();
}

[[maybe_unused]] const bool kStopHookSet = (utils::setStopHook(&onStop), true);

} // namespace
