// What the program writes itself: the dialogue to standard output, every piece flushed and
// checked, and its own messages to standard error, with its name in front.
#pragma once

#include <string>
#include <string_view>

// Writes text to standard output and flushes it. False when that failed, now or at an earlier
// piece; the failure is told on standard error once, with the system's reason.
bool say(std::string_view text);

// One line on standard error: "wenjian: " and the message.
void complain(const std::string& message);
