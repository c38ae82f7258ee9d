/*
 * Returns the status the command line settles, if any, else runs the program.
 */
#include "failure/command_line.h"
#include "failure/run_program.h"

int main(int argc, char* argv[]) {
    if (const auto status = tolmar::failure::answerCommandLine(argc, argv)) {
        return *status;
    }
    return tolmar::failure::runProgram();
}
