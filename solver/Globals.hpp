#pragma once

#include <atomic>
#include <fstream>
#include <semaphore>
#include <string>
#include <thread>

class COutput;

/// Process-wide state of a run.
namespace Globals {
extern double t;                 ///< simulated time (s), written only by the time loop
extern double dt;                ///< current time step (s), written only by the time loop
extern bool displayMessage;      ///< console copy of logged texts (false with -nodisplay)
extern std::string g_outputPath; ///< output folder text, put in front of result file names
extern std::ofstream spyFile;    ///< the run log "log.txt"
extern COutput myOutput;         ///< formats the gauge rows
} // namespace Globals

/// Sediment parameters of the shallow-water/Exner model (0 unless the model is "Brennock").
namespace Globals_Sed {
extern double g_d50;
extern double g_sedimentsDensity;
extern double g_sedimentsManning;
extern double g_sedimentsPorosity;
} // namespace Globals_Sed

/// One writer thread and one writer state per output kind. States: -1 never launched,
/// 1 launched (copy pending), 2 the solver has passed the hand-off, 0 finished.
namespace Thread {
extern std::thread gauge;
extern std::thread picture;
extern std::thread monitorSection;
extern std::thread Umax;
extern std::thread conservation;
extern std::atomic<int> state_gauge;
extern std::atomic<int> state_picture;
extern std::atomic<int> state_monitorSection;
extern std::atomic<int> state_Umax;
extern std::atomic<int> state_conservation;
} // namespace Thread

/// One two-state semaphore per output kind: the solver takes it at a launch, the writer
/// releases it once it holds its copy of the cell values.
namespace Mutex {
extern std::binary_semaphore gauge;
extern std::binary_semaphore picture;
extern std::binary_semaphore monitorSection;
extern std::binary_semaphore Umax;
extern std::binary_semaphore conservation;
} // namespace Mutex

/// The data file name given with -f or typed at the prompt.
extern std::string dataFile;

namespace Globals {
/// Joins every writer thread that is joinable, except the calling one; used after the time
/// loop's joins and by every stop, so that no joinable thread is left at process exit.
void joinWriters();
} // namespace Globals
