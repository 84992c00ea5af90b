// The location's own folders as the build makes them.
#pragma once

#include <gongjv>
#include <string>

namespace gongjv::folders {

// make_folders, adding to made each folder that this process's own calls made: another
// process making the same location at the same moment (a part of the same tree) makes some of
// them, and those it finds there.
folder_outcome make_folders(const std::string& path, unsigned long long& made);

}  // namespace gongjv::folders
