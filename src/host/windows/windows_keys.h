#pragma once

// Console key events as keys of the key table. A pure function of the event,
// so that every key and modifier state can be tested.

#include <windows.h>

#include <optional>

#include "host/keyboard_interface.h"

namespace tolmar::host {

// The key an event stands for; nullopt for events that are no key of their
// own (key releases, Shift, Ctrl, Alt, the lock keys, a dead key whose
// character comes with the next key). A repeat count above one means the
// same key that many times; the caller repeats it.
std::optional<Key> keyFromEvent(const KEY_EVENT_RECORD& event);

// The key record that stands for a Ctrl-C (or Ctrl-Break) event in the
// console input; keyFromEvent reads it as that key.
INPUT_RECORD ctrlKeyRecord(bool ctrlBreak);

}  // namespace tolmar::host
