#pragma once

#include "host/file_system.h"

namespace tolmar::host {

// The one table from Windows error codes (GetLastError) to portable faults.
FileFault faultFromWindowsError(unsigned long errorCode);

}  // namespace tolmar::host
