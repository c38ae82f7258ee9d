/*
 * Answers help, version and usage errors from the command line alone; any other request runs on
 * the host.
 */
#include "program/command_line.h"
#include "program/run_on_host.h"

int main(int argc, char* argv[]) {
    const tolmar::program::CommandLine commandLine = tolmar::program::readCommandLine(argc, argv);
    if (const auto status = tolmar::program::answerCommandLine(commandLine)) {
        return *status;
    }
    return tolmar::program::runOnTheHost(commandLine);
}
