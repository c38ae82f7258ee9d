#pragma once

// A keyboard fed with a list of keys. A pause in the list stands for the
// typist stopping: keyWaiting() is false there, so typed-ahead characters
// before it enter the answer as one group.

#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "host/keyboard_interface.h"

namespace tolmar::testing {

struct TypedKey {
    bool pause = false;
    host::Key key;
};

using KeyList = std::vector<TypedKey>;

// Bytes below 32 as control keys, the others as characters.
KeyList typed(std::string_view text);
KeyList keys(std::initializer_list<host::KeyCode> codes);
KeyList operator+(KeyList a, const KeyList& b);
inline const KeyList typistPause{TypedKey{true, {}}};
inline const KeyList enterKey{TypedKey{false, {host::KeyCode::control, 13}}};

class FakeKeyboard final : public host::Keyboard {
public:
    explicit FakeKeyboard(KeyList list = {}) : keys_(list.begin(), list.end()) {}
    void feed(const KeyList& list) { keys_.insert(keys_.end(), list.begin(), list.end()); }

    std::optional<host::Key> readKey() override;
    bool keyWaiting() override { return !keys_.empty() && !keys_.front().pause; }
    void discardKeys() override;
    void pause() override { ++pauses; }

    int keysRead = 0;
    int discards = 0;
    int pauses = 0;
    std::size_t discarded = 0;

private:
    std::deque<TypedKey> keys_;
};

}  // namespace tolmar::testing
