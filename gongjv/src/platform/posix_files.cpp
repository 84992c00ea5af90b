/*
 * Files and memory pages over plain POSIX calls, with failure told by the result: no_file, false,
 * a negative count or null. A file from create_new can be filled with write_all, made durable with
 * sync_file and moved by replace_file onto the replaced_path that inspect_output found.
 * Descriptors are opened close-on-exec, so a program started by exec does not inherit them.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <memory>

#include "platform/platform.h"

namespace gongjv::platform {
namespace {

// Linux moves at most this much in one read or write call.
constexpr std::size_t largest_transfer = 0x7FFFF000;

int descriptor(file f) {
  return static_cast<int>(f);
}

std::string folder_of(const std::string& path) {
  // "a/b" gives "a" and a bare "b" gives "."; "/b" gives "/", since the part before its slash is
  // empty.
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A folder whose entries changed is synced so that the change survives a crash. File systems
// that cannot sync a folder say EINVAL; there is nothing more to make durable there.
bool sync_folder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool synced = ::fsync(fd) == 0 || errno == EINVAL;
  return ::close(fd) == 0 && synced;
}

}  // namespace

file open_to_read(const std::string& path, std::uint64_t& size) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return no_file;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    ::close(fd);
    return no_file;
  }
  // A pipe or device has no length to tell, so 0 does not mean that there is nothing to read.
  size = S_ISREG(status.st_mode) ? static_cast<std::uint64_t>(status.st_size) : 0;
  return fd;
}

// May give fewer bytes than asked; 0 is the end of the input, negative a failure.
long long read_some(file f, unsigned char* into, std::size_t count) {
  ssize_t got;
  do {
    got = ::read(descriptor(f), into, count < largest_transfer ? count : largest_transfer);
  } while (got < 0 && errno == EINTR);
  return got;
}

bool write_all(file f, const unsigned char* from, std::size_t count) {
  while (count > 0) {
    ssize_t put = ::write(descriptor(f), from, count < largest_transfer ? count : largest_transfer);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    // One call may take only part: of 10 bytes with 4 taken, the next starts at the fifth with 6
    // left.
    from += put;
    count -= static_cast<std::size_t>(put);
  }
  return true;
}

bool sync_file(file f) {
  return ::fsync(descriptor(f)) == 0 || errno == EINVAL;
}

bool close_file(file f) {
  return ::close(descriptor(f)) == 0;
}

output_path inspect_output(const std::string& path) {
  output_path output;
  output.replaced_path = path;
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return output;
  output.exists = true;
  output.regular = S_ISREG(status.st_mode);
  if (!output.regular) return output;
  // AT_EACCESS checks the effective user and group, as opening the file does.
  output.writable = ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
  struct stat link {};
  // A rename onto a link would replace the link itself, so the path becomes that of its target.
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    std::unique_ptr<char, decltype(&std::free)> target(::realpath(path.c_str(), nullptr),
                                                       &std::free);
    if (target) output.replaced_path = target.get();
  }
  return output;
}

file open_to_write(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  return fd < 0 ? no_file : fd;
}

file create_new(const std::string& path, const std::string& permissions_of, bool& taken) {
  // 0666 less the umask, as any new file gets.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  // Tells a name already in use from other failures; errno must be read before another call
  // changes it.
  taken = fd < 0 && errno == EEXIST;
  if (fd < 0) return no_file;
  struct stat model {};
  // When the model cannot be examined, the umask's permissions stay; when they cannot be set, the
  // new file is removed.
  if (!permissions_of.empty() && ::stat(permissions_of.c_str(), &model) == 0 &&
      ::fchmod(fd, model.st_mode & 07777) != 0) {
    ::close(fd);
    ::unlink(path.c_str());
    return no_file;
  }
  return fd;
}

bool replace_file(const std::string& from, const std::string& to) {
  // False can also mean that the rename took place but the folder was not synced.
  return ::rename(from.c_str(), to.c_str()) == 0 && sync_folder(folder_of(to));
}

bool remove_file(const std::string& path) {
  return ::unlink(path.c_str()) == 0;
}

unsigned char* allocate_pages(std::size_t size) {
  void* pages = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) return nullptr;
  prepare_for_filling(pages, size);
  return static_cast<unsigned char*>(pages);
}

// Needs the same size as allocate_pages was given.
void release_pages(unsigned char* pages, std::size_t size) {
  ::munmap(pages, size);
}

}  // namespace gongjv::platform
