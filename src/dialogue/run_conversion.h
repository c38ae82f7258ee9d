#pragma once

namespace tolmar::console {
class Console;
}
namespace tolmar::textfile {
class FileTable;
}

namespace tolmar::dialogue {

// The whole interactive run: banner, question for the source name, one pass
// over the source into OUTPUT.SCA, closing screen. Failures leave it as
// RunError or Interruption.
void runConversion(console::Console& console, textfile::FileTable& files);

}  // namespace tolmar::dialogue
