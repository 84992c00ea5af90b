// The one way out for the library's messages: every line it would print goes to the sink that
// gongjv::set_message_sink set, standard error by default.
#pragma once

#include <string_view>

namespace gongjv::detail {

// line is one whole line, its line end included.
void emit_message(std::string_view line);

}  // namespace gongjv::detail
