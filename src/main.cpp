#include "failure/run_program.h"

int main() {
    return tolmar::failure::runProgram();
}
