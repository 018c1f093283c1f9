// Text handling at the bridge boundary.
#pragma once

#include <string>
#include <string_view>

namespace zelvora::softphone {

// A bridge buffer up to its terminating zero, read as UTF-8 (ill-formed bytes become U+FFFD);
// an absent text is empty.
std::string buffer_text(const char* text);

// `text` without leading and trailing white space.
std::string trimmed(std::string_view text);

// True when the text can go to the bridge as a zero-terminated text (holds no zero character).
bool fits_c_text(std::string_view text);

}  // namespace zelvora::softphone
