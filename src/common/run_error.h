#pragma once

#include <cstdint>

namespace tolmar {

// Where a failure arose. The value is printed as the second group of the
// failure report's location ("0000:XXXX"), so each operation that can fail
// keeps its own fixed number from one release to the next.
enum class Site : std::uint16_t {
    unknown = 0x0000,
    startUp = 0x0100,
    normaliseFileName = 0x0110,
    openForReading = 0x0120,
    openForWriting = 0x0130,
    readLine = 0x0140,
    atEndOfData = 0x0150,
    writeLine = 0x0160,
    closeAll = 0x0170,
    convertLine = 0x0210,
    promptAnswer = 0x0310,
    keyboard = 0x0320,
};

// A run-time error: it always ends the program with its report.
class RunError {
public:
    explicit RunError(int number, Site site = Site::unknown) : number_(number), site_(site) {}
    int number() const { return number_; }
    Site site() const { return site_; }

private:
    int number_;
    Site site_;
};

// Ctrl-C or Ctrl-Break at the prompt; "*Unterbrochen*" has already been written.
struct Interruption {};

}  // namespace tolmar
