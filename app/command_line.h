// The program run from its arguments: no questions, only the results a script needs.
#pragma once

// Runs wenjian [options] LAYERS FOLDERS LOCATION, given the arguments after the program's name
// (see help_text() in arguments.h). The exit status: 0 when every folder of the tree (or of the
// run's part) exists, 1 on failure, 2 on wrong usage.
int run_command_line(int count, const char* const* arguments);
