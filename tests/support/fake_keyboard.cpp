/*
 * Builds lists of keys and plays them back from the front of a queue; when the queue is empty,
 * reading gives no key instead of waiting.
 */
#include "support/fake_keyboard.h"

namespace tolmar::testing {

KeyList typed(std::string_view text) {
    KeyList list;
    for (char c : text) {
        // Without the cast, bytes above 127 could be negative and pass for control keys.
        const auto byte = static_cast<std::uint8_t>(c);
        list.push_back({false, {byte < 32 ? host::KeyCode::control : host::KeyCode::character, byte}});
    }
    return list;
}

KeyList keys(std::initializer_list<host::KeyCode> codes) {
    KeyList list;
    for (host::KeyCode code : codes) list.push_back({false, {code, 0}});
    return list;
}

KeyList operator+(KeyList a, const KeyList& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Drops pauses at the front, which is how a reader gets past the point where keyWaiting() is
// false.
std::optional<host::Key> FakeKeyboard::readKey() {
    while (!keys_.empty() && keys_.front().pause) keys_.pop_front();
    if (keys_.empty()) return std::nullopt;
    const host::Key key = keys_.front().key;
    keys_.pop_front();
    ++keysRead;
    return key;
}

void FakeKeyboard::discardKeys() {
    ++discards;
    // Pauses are removed as well but not counted as keys.
    for (const TypedKey& k : keys_) discarded += k.pause ? 0 : 1;
    keys_.clear();
}

}  // namespace tolmar::testing
