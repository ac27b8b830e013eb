#include "common/InputParser.hpp"
#include "solver/StartUp.hpp"

int main(int argc, char** argv) {
  InputParser parser(argc, argv);
  parseInputs(parser);
  openRunLog();
  writeBanner();
  // The run set-up and the time loop are started here once the Domain exists.
  return 0;
}
