#include "program/command_line.h"
#include "program/run_on_host.h"

int main(int argc, char* argv[]) {
    if (const auto status = tolmar::program::answerCommandLine(argc, argv)) {
        return *status;
    }
    return tolmar::program::runOnTheHost();
}
