// A tree's manifest: each file's SHA-256 and path, in the lines GNU sha256sum writes and checks.
#pragma once

#include <array>
#include <functional>
#include <gongjv>
#include <string>
#include <string_view>
#include <system_error>

namespace gongjv::folders {

// The line sha256sum writes for a file: the hex digest, two spaces and the path, and a line end.
// A path holding a backslash, a line end or a carriage return is written as sha256sum writes it:
// those escaped (\\, \n, \r) and a backslash before the line.
std::string manifest_line(const std::array<unsigned char, 32>& digest, std::string_view path);

// Hands write the manifest of the part's files in pieces, in the order of a walk on one thread,
// the files hashed by up to threads threads (fewer when no more can be started); memory stays
// within a few thousand lines whatever the tree. Stops at write's first error and gives it.
std::error_code write_manifest(const tree_shape& shape, const tree_part& part, unsigned threads,
                               const std::function<std::error_code(std::string_view)>& write);

}  // namespace gongjv::folders
