// A small program on the console alone, for the end-to-end tests: it clears
// the screen, shows a line, asks "Datei " and shows the answer. After an
// interruption it waits for a key as the program's ending does.

#include <string>

#include "common/run_error.h"
#include "console/console.h"
#include "host/terminal_host.h"

int main() {
    using namespace tolmar;
    host::TerminalHost terminalHost = host::openTerminalHost();
    console::Console console(terminalHost.terminal.get(), terminalHost.keyboard.get(), *terminalHost.streams);
    int status = 0;
    try {
        console.clearScreen();
        console.showLine("Demo");
        const TextLine answer = console.promptAnswer("Datei ");
        console.showLine("Antwort: [" + answer + "]");
    } catch (const Interruption&) {
        if (console.inputIsConsole() && console.outputIsConsole()) {
            console.writeOutput("\r\nTaste?");
            console.pause();
            console.discardKeys();
            console.waitForKey();
            console.discardKeys();
            console.writeOutput("\r\n");
        }
        status = 3;
    } catch (const RunError& error) {
        console.writeOutput("\r\nFehler " + std::to_string(error.number()) + "\r\n");
        status = 255;
    }
    console.restoreConsole();
    return status;
}
