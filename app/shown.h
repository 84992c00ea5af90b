// How answers, paths and counts appear in the program's messages: on one short line that does
// nothing to the terminal showing it.
#pragma once

#include <string>
#include <string_view>

#include "tree.h"

// text with its control characters, and bytes that start no character of the system's text,
// escaped (\n, \t, \r, \x1b), its characters in the texts' encoding (see texts::printable_at);
// when that is longer than about 60 bytes, its middle gives way to "...".
std::string shown(std::string_view text);
// The same, never cut: for a path that is what a report is about.
std::string shown_whole(std::string_view text);

// The count in decimal, or "more than 18446744073709551615" when it passes that.
std::string shown(folder_count count);

// A number of bytes for a person: "512 bytes", "4.0 KiB", "3.8 GiB" (powers of 1024).
std::string amount_of_bytes(unsigned long long bytes);

// Why a tree is refused before anything is made: it needs needed folders (the location's missing
// ones too; with_files: folders and files), more than room of them new, and the file system has
// room for room more.
std::string room_refusal(folder_count needed, unsigned long long room, bool with_files = false);

// Why a tree is refused for its bytes: its files need needed more bytes than the room free.
std::string byte_refusal(folder_count needed, unsigned long long room);

// What a walk could not do with the folder at path, and why: "cannot make t/w1/: Permission
// denied", "t/w1/ is a symbolic link, not a folder".
std::string tree_fault_message(const gongjv::tree_fault& fault);

// That fewer threads made the tree than were asked for, and why: "4 of 16 threads ran: a thread
// could not be started: Resource temporarily unavailable".
std::string fewer_threads_message(const gongjv::tree_threads_short& fewer);
