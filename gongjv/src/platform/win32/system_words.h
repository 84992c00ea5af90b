// Windows' own words for an error number, as strerror words them (no full stop, no line end),
// in the language of the messages (see platform::ask_system_reasons_in), else the user's.
#pragma once

#include <string>

namespace gongjv::platform {

// In code_page; "error N" when Windows has no words for it.
std::string system_words(unsigned long error, unsigned code_page);

}  // namespace gongjv::platform
