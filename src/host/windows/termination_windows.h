#pragma once

// The console's Ctrl events, as the Windows backend shares them: Ctrl-C and
// Ctrl-Break that come as events rather than key records become keys, and
// closing the console window (or logging off, or shutting down) is a
// termination that the main thread carries out.

#include <windows.h>

#include <optional>

#include "host/keyboard_interface.h"

namespace tolmar::host {

// Signalled when a Ctrl key or a termination is waiting; key waits wait on
// it beside the console input.
HANDLE ctrlEventWake();

// The console input that Ctrl-C and Ctrl-Break events are put into as key
// records, behind the keys typed before them, so that they are read in the
// order typed; null: they are kept apart, for takeCtrlKey.
void queueCtrlKeysIn(HANDLE input);

// The next Ctrl-C or Ctrl-Break that came as an event and could not be put
// into the console input, in order.
std::optional<Key> takeCtrlKey();
void discardCtrlKeys();

// The Ctrl handler of the run, installed once; from then on Ctrl-C and
// Ctrl-Break end nothing. Removing it gives the process its own handling back.
void installCtrlHandler();
void removeCtrlHandler();

// The handler itself, as the console calls it, on a thread of its own.
BOOL WINAPI handleCtrlEvent(DWORD event);

}  // namespace tolmar::host
