#pragma once

// Asking the terminal which cursor form it shows, so that the run can give
// that form back at its end.

#include <optional>
#include <string>
#include <string_view>

namespace tolmar::host {

// The request: the cursor form (DECRQSS), then the device attributes (DA),
// which every terminal of the VT kind answers, and answers last.
std::string_view cursorFormQuery();

// Takes the terminal's replies to the request out of the bytes read from it
// (keys typed meanwhile stay, in their order). Sets form to the DECSCUSR
// number where the terminal told it. Returns true once the reply to the
// device attributes has come: nothing more is to be waited for.
bool takeCursorFormReplies(std::string& bytes, std::optional<int>& form);

}  // namespace tolmar::host
