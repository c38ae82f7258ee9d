#pragma once

#include "host/file_system.h"

namespace tolmar::host {

// The one table from errno values to portable faults.
FileFault faultFromErrno(int errorCode);

}  // namespace tolmar::host
