// Files for the jami file functions and the jami command: real on every build, tests included
// (files.cpp in posix/ and win32/, and file_names.cpp). Paths are handed to the system up to
// their first NUL byte: as they are on POSIX, converted from the program's code page for the
// wide calls on Windows. A failure comes back as the system's error, whose message() is the
// system's own words. Standard input typed at a Windows console is read as typed text
// (console_input.h in win32/), in the program's code page, with its line ends CR LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace gongjv::platform {

using file = std::intptr_t;  // a descriptor or a HANDLE
inline constexpr file no_file = -1;

// See gongjv::secure_standard_streams.
void secure_standard_streams();

// The descriptor a stream name stands for: /dev/stdin, /dev/stdout and /dev/stderr are 0, 1
// and 2; /dev/fd/N and /proc/self/fd/N are N. Nothing for any other path.
std::optional<int> stream_descriptor(std::string_view path);
// A fresh hidden name for a temporary file, ".jami-" and 16 random hex digits ".tmp". Safe to
// call from any thread.
std::string temporary_name();

// An input opened for reading. A stream name gives the file the process holds (held), read
// from where it stands and never closed: "/dev/stdin" is standard input, with nothing of the C
// library buffering between, so one end-of-input typed at a terminal ends the reading. A folder
// is refused. size is what is left to read when it is a regular file, and 0 otherwise (a pipe,
// a device, or a file that tells no size, as those in /proc): then read to the end. A file that
// told a size is read for exactly that many bytes, then ended_as_opened says whether it still
// ends there.
struct input_file {
  file f = no_file;
  bool held = false;
  std::uint64_t size = 0;
  std::uint64_t whole_size = 0;  // of the whole file, where it stood included
  std::error_code error;
};
input_file open_input(const std::string& path);

// After input.size bytes of input were read: true when the file ends there, as it did when
// opened (one more read finds nothing, and the file's size is still input.whole_size); false
// when it was cut short or grew meanwhile, or error when it cannot be asked.
bool ended_as_opened(const input_file& input, std::error_code& error);

struct transfer {
  std::size_t count = 0;  // 0 at the end
  std::error_code error;
};
transfer read_some(file f, unsigned char* into, std::size_t count);
std::error_code write_all(file f, const unsigned char* from, std::size_t count);
std::error_code close_file(file f);
// Whether f is a terminal (on Windows a console), which shows text and acts on control bytes.
bool is_terminal(file f);

// Where the bytes for an output path go. A stream name, or a symbolic link that leads to one or
// into a folder of a process's descriptors, is written through: the process's own descriptor
// as it stands (held, never closed), another process's opened to append. A device or a pipe is
// opened as it is. Only a regular file, or a path where nothing is yet, is replaced whole: then
// f is no_file and replaced_path is where the bytes go after following symbolic links, resolved
// against each link's folder. A folder, a read-only file and a descriptor that is not open for
// writing give error.
struct output_target {
  file f = no_file;
  bool held = false;
  std::string replaced_path;
  std::error_code error;
  bool replacing = false;  // a file is at replaced_path already
};
output_target open_output(const std::string& path);

// Replaces the regular file at path, or creates it, with count bytes. The new content is
// complete and synced before it takes the name; until then it is unnamed where the system
// offers that, and otherwise removed when the process is interrupted, so no temporary file
// survives. A file replaced keeps its owner and group where the process may set them and its
// permission bits, never setuid or setgid, and its extended attributes of the user and security
// namespaces and its access ACL, as cp -a keeps them. failed tells the step that failed:
// creating the new file, writing and naming it (the old content stays), or syncing the folder
// after the new content took the name.
struct replacement {
  enum class step { none, create, write, sync_folder } failed = step::none;
  std::error_code error;
  // An extended attribute the new file could not be given, with the reason; no failure.
  std::string attribute_not_kept;
};
replacement replace_file(const std::string& path,
                         const std::function<std::error_code(file)>& write_content);
inline replacement replace_file(const std::string& path, const unsigned char* bytes,
                                std::size_t count) {
  return replace_file(path, [&](file f) { return write_all(f, bytes, count); });
}

// Whether replace_file could make its new file beside path (the folder is there, and a file may
// be created in it), said without leaving anything there; path itself is not looked at.
std::error_code check_replaceable(const std::string& path);

}  // namespace gongjv::platform
