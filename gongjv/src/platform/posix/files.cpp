#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/paths.h"
#include "platform/posix/descriptors.h"

namespace gongjv::platform {
namespace {

using posix::largest_transfer;

// A chain of symbolic links longer than this is a loop, as the system itself counts.
constexpr int most_links = 40;

int descriptor(file f) {
  return static_cast<int>(f);
}

std::error_code last_error() {
  return {errno, std::system_category()};
}

std::error_code error_of(std::errc error) {
  return std::make_error_code(error);
}

std::string folder_of(const std::string& path) {
  const std::size_t length = folder_length(path);
  return length == 0 ? "." : path.substr(0, length);
}

std::string name_of(const std::string& path) {
  return path.substr(folder_length(path));
}

class descriptor_owner {
 public:
  explicit descriptor_owner(int fd = -1) : fd_(fd) {}
  descriptor_owner(const descriptor_owner&) = delete;
  descriptor_owner& operator=(const descriptor_owner&) = delete;
  ~descriptor_owner() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// A descriptor this process holds, when it is open in the direction wanted.
std::error_code check_held(int fd, bool for_writing) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return last_error();
  const int unusable = for_writing ? O_RDONLY : O_WRONLY;
  return (flags & O_ACCMODE) == unusable ? error_of(std::errc::bad_file_descriptor)
                                         : std::error_code();
}

// A whole decimal number, as descriptor and process numbers are written in /proc.
std::optional<long> number_in(std::string_view text) {
  long number = -1;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || number < 0) return std::nullopt;
  return number;
}

// The process whose descriptors the folder lists (/proc/PID/fd, /proc/PID/task/TID/fd): such a
// folder's entries lead to open files, not to names that may be replaced.
std::optional<long> descriptor_folder_owner(const std::string& folder) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(folder.c_str(), nullptr), &std::free);
  if (!real) return std::nullopt;
  std::string_view rest = real.get();
  if (!rest.starts_with("/proc/") || !rest.ends_with("/fd")) return std::nullopt;
  rest = rest.substr(6, rest.size() - 9);
  if (const auto task = rest.find("/task/"); task != std::string_view::npos) {
    if (!number_in(rest.substr(task + 6))) return std::nullopt;
    rest = rest.substr(0, task);
  }
  return number_in(rest);
}

output_target held_output(int fd) {
  output_target output;
  output.error = check_held(fd, true);
  if (!output.error) {
    output.f = fd;
    output.held = true;
  }
  return output;
}

// Appended to, never truncated: a device or a pipe ignores it, and a file another process holds
// keeps what it has.
output_target direct_output(const std::string& path) {
  output_target output;
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    output.error = last_error();
  } else {
    output.f = fd;
  }
  return output;
}

// ---------------------------------------------------------------------------------------------
// Temporary files with a name, removed when SIGINT, SIGTERM or SIGHUP ends the process.

constexpr int removing_signals[] = {SIGINT, SIGTERM, SIGHUP};

// The three signals held back while a temporary file gets or loses its name: a named file is
// listed before any handler can miss it, and an unnamed file's name lasts only from its link to
// its rename, which no catchable signal can then interrupt.
class signals_held {
 public:
  signals_held() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : removing_signals) sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &before_);
  }
  ~signals_held() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  signals_held(const signals_held&) = delete;
  signals_held& operator=(const signals_held&) = delete;

 private:
  sigset_t before_;
};

// The names a handler removes: each slot is free, or names a file by its folder's descriptor
// and its name there, so that a path of any length fits and no memory is freed under a handler.
struct named_slot {
  std::atomic<bool> taken{false};
  std::atomic<bool> named{false};
  int folder = -1;
  char name[32] = {};
};
// More named temporary files at once than this are still made, but not removed on a signal.
constexpr int slot_count = 64;
named_slot slots[slot_count];
struct sigaction previous_actions[std::size(removing_signals)];

// Async-signal-safe.
void remove_named_files() {
  for (auto& slot : slots) {
    if (slot.named.load()) ::unlinkat(slot.folder, slot.name, 0);
  }
}

// Async-signal-safe. Removes the files, then hands the signal on: to the handler that was there
// before, or to the default action, which ends the process.
void on_removing_signal(int signal, siginfo_t* information, void* context) {
  const int saved_errno = errno;
  remove_named_files();
  std::size_t index = 0;
  while (removing_signals[index] != signal) ++index;
  const struct sigaction& previous = previous_actions[index];
  if (previous.sa_flags & SA_SIGINFO) {
    previous.sa_sigaction(signal, information, context);
  } else if (previous.sa_handler != SIG_DFL) {
    previous.sa_handler(signal);
  } else {
    // The signal is blocked while this runs; it takes its default course once this returns.
    ::sigaction(signal, &previous, nullptr);
    ::raise(signal);
  }
  errno = saved_errno;
}

// A signal the program ignores stays ignored.
void install_removing_handlers() {
  for (std::size_t index = 0; index < std::size(removing_signals); ++index) {
    struct sigaction current {};
    ::sigaction(removing_signals[index], nullptr, &current);
    if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) continue;
    previous_actions[index] = current;
    struct sigaction action {};
    action.sa_sigaction = on_removing_signal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(removing_signals[index], &action, nullptr);
  }
}

named_slot* claim_slot() {
  static std::once_flag installed;
  std::call_once(installed, install_removing_handlers);
  for (auto& slot : slots) {
    if (!slot.taken.exchange(true)) return &slot;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------

// The new content of a file, in its folder. On Linux it has no name until complete; where the
// file system cannot do that, it has one from the start and is listed for the signal handlers.
// It is locked for as long as its process lives, so that a name left by a process killed with
// SIGKILL can be told from one in use (see remove_leftovers).
class temporary_file {
 public:
  temporary_file(int folder, int fd) : folder_(folder), fd_(fd) {
    // Where the file system has no locks, the file is never taken for a leftover either.
    ::flock(fd, LOCK_EX);
  }
  temporary_file(const temporary_file&) = delete;
  temporary_file& operator=(const temporary_file&) = delete;
  ~temporary_file() {
    if (name_.empty()) return;
    signals_held held;
    ::unlinkat(folder_, name_.c_str(), 0);
    forget_name();
  }

  // Creates it, with the owner, group and permission bits of the file it is to replace.
  static std::unique_ptr<temporary_file> create(int folder, const std::string& replaced,
                                                std::error_code& error) {
    std::unique_ptr<temporary_file> made = create_unnamed(folder, error);
    if (!made && !error) made = create_named(folder, error);
    if (made && (error = made->take_attributes_of(replaced))) made.reset();
    return made;
  }

  int get() const { return fd_.get(); }

  // Gives the complete file the name replaced, in place of what was there.
  std::error_code replace(const std::string& replaced) {
    signals_held held;
    if (name_.empty()) {
      if (auto error = give_name()) return error;
    }
    if (::renameat(folder_, name_.c_str(), folder_, replaced.c_str()) != 0) return last_error();
    name_.clear();
    forget_name();
    return {};
  }

 private:
  static std::unique_ptr<temporary_file> create_unnamed([[maybe_unused]] int folder,
                                                        [[maybe_unused]] std::error_code& error) {
#ifdef O_TMPFILE
    // Naming it at the end goes through /proc; without that, a named file is the way.
    if (::access("/proc/self/fd", X_OK) != 0) return nullptr;
    const int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) return std::make_unique<temporary_file>(folder, fd);
    // What file systems and kernels without unnamed files say.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) error = last_error();
#endif
    return nullptr;
  }

  static std::unique_ptr<temporary_file> create_named(int folder, std::error_code& error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      signals_held held;
      std::string name = temporary_name();
      const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0 && errno == EEXIST) continue;
      if (fd < 0) {
        error = last_error();
        return nullptr;
      }
      auto made = std::make_unique<temporary_file>(folder, fd);
      made->name_ = std::move(name);
      made->list_name();
      return made;
    }
    error = error_of(std::errc::file_exists);
    return nullptr;
  }

  // Setting the owner clears setuid and setgid, and the bits set after it leave them out.
  std::error_code take_attributes_of(const std::string& replaced) {
    struct stat old {};
    if (::fstatat(folder_, replaced.c_str(), &old, 0) != 0) return {};
    if (::fchown(fd_.get(), old.st_uid, old.st_gid) != 0 &&
        ::fchown(fd_.get(), static_cast<uid_t>(-1), old.st_gid) != 0) {
      // Giving a file away takes privilege, and a group only its members may give: the new
      // file then stays the process's own, as any file it creates.
    }
    if (::fchmod(fd_.get(), old.st_mode & 01777) != 0) return last_error();
    return {};
  }

  // A link to the unnamed file from its descriptor's entry in /proc. Called with the signals
  // held, and renamed before they are let go, so no handler needs to know the name.
  std::error_code give_name() {
    const std::string entry = "/proc/self/fd/" + std::to_string(fd_.get());
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = temporary_name();
      if (::linkat(AT_FDCWD, entry.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        name_ = std::move(name);
        return {};
      }
      if (errno != EEXIST) return last_error();
    }
    return error_of(std::errc::file_exists);
  }

  void list_name() {
    slot_ = claim_slot();
    if (!slot_) return;
    slot_->folder = folder_;
    slot_->name[name_.copy(slot_->name, sizeof slot_->name - 1)] = '\0';
    slot_->named.store(true);
  }

  void forget_name() {
    if (!slot_) return;
    slot_->named.store(false);
    slot_->taken.store(false);
    slot_ = nullptr;
  }

  int folder_;
  descriptor_owner fd_;
  std::string name_;  // empty while unnamed
  named_slot* slot_ = nullptr;
};

// Whether name has the form temporary_name gives.
bool is_temporary_name(std::string_view name) {
  constexpr std::string_view start = ".jami-", end = ".tmp";
  if (name.size() != start.size() + 16 + end.size() || !name.starts_with(start) ||
      !name.ends_with(end)) {
    return false;
  }
  const auto digits = name.substr(start.size(), 16);
  return digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Removes the file name in folder when it is what a process killed between naming its
// temporary file and renaming it left: a regular file of this user with that one name, not
// empty (a finished temporary file never is, and an empty one may be a live run's just made,
// not yet locked), and locked by no process, so no live run's file is ever taken.
void remove_if_left(int folder, const char* name) {
  struct stat seen {};
  const auto left = [&seen] {
    return S_ISREG(seen.st_mode) && seen.st_uid == ::geteuid() && seen.st_nlink == 1 &&
           seen.st_size > 0;
  };
  if (::fstatat(folder, name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !left()) return;
  descriptor_owner file(
      ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0 || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0) return;
  struct stat opened {};
  if (::fstat(file.get(), &opened) != 0 ||
      ::fstatat(folder, name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !left() ||
      opened.st_ino != seen.st_ino || opened.st_dev != seen.st_dev) {
    return;
  }
  ::unlinkat(folder, name, 0);
}

// The temporary files that runs killed with SIGKILL left in folder. A folder that cannot be
// listed keeps what it has.
void remove_leftovers(int folder) {
  const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return;
  DIR* entries = ::fdopendir(listed);
  if (!entries) {
    ::close(listed);
    return;
  }
  while (const dirent* entry = ::readdir(entries)) {
    if (is_temporary_name(entry->d_name)) remove_if_left(folder, entry->d_name);
  }
  ::closedir(entries);
}

// A folder whose entries changed is synced so that the change survives a crash. File systems
// that cannot sync a folder say EINVAL; there is nothing more to make durable there.
std::error_code sync_folder(int folder) {
  descriptor_owner readable(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (readable.get() < 0) return last_error();
  if (::fsync(readable.get()) != 0 && errno != EINVAL) return last_error();
  if (::close(readable.release()) != 0) return last_error();
  return {};
}

// The extended attributes of the file at path that cp -a keeps (the user's, the security
// modules', and the access ACL, which the system keeps as one) given to the file open as to. The
// first that cannot be given, named with the reason; empty when all were, or there are none.
std::string copy_extended_attributes([[maybe_unused]] const std::string& path,
                                     [[maybe_unused]] int to) {
#ifdef __linux__
  std::string names(4096, '\0');
  ssize_t size;
  while ((size = ::llistxattr(path.c_str(), names.data(), names.size())) < 0 && errno == ERANGE) {
    names.resize(names.size() * 4);
  }
  // A new file, or a file system that has none.
  if (size <= 0) return {};
  names.resize(static_cast<std::size_t>(size));
  for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
    const std::string name = names.c_str() + at;
    if (!name.starts_with("user.") && !name.starts_with("security.") &&
        name != "system.posix_acl_access") {
      continue;
    }
    std::string value(::lgetxattr(path.c_str(), name.c_str(), nullptr, 0) + 1, '\0');
    const ssize_t length = ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
    if (length < 0 ||
        ::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(length), 0) != 0) {
      return name + ": " + std::strerror(errno);
    }
  }
#endif
  return {};
}

#ifdef O_PATH
// Enough to create, link and rename in a folder, which needs no permission to list it.
constexpr int folder_access = O_PATH;
#else
constexpr int folder_access = O_RDONLY;
#endif

}  // namespace

void secure_standard_streams() {
  for (int fd = 0; fd < 3; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The direction that fails: reading standard input, or writing the other two, fails with
    // EBADF exactly as on the closed descriptor. Without a null device the slot stays closed.
    const int opened = ::open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY) | O_NOCTTY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

input_file open_input(const std::string& path) {
  input_file input;
  const auto held = stream_descriptor(path);
  descriptor_owner opened(held ? -1 : ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
  const int fd = held ? *held : opened.get();
  if (held) {
    input.error = check_held(fd, false);
  } else if (fd < 0) {
    input.error = last_error();
  }
  if (input.error) return input;
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    input.error = last_error();
    return input;
  }
  if (S_ISDIR(status.st_mode)) {
    input.error = error_of(std::errc::is_a_directory);
    return input;
  }
  input.f = held ? fd : opened.release();
  input.held = held.has_value();
  if (S_ISREG(status.st_mode)) {
    // A stream held may stand anywhere in its file.
    const off_t at = held ? ::lseek(fd, 0, SEEK_CUR) : 0;
    if (at >= 0 && status.st_size > at)
      input.size = static_cast<std::uint64_t>(status.st_size - at);
    input.whole_size = static_cast<std::uint64_t>(status.st_size);
  }
  return input;
}

bool ended_as_opened(const input_file& input, std::error_code& error) {
  unsigned char beyond;
  const auto probe = read_some(input.f, &beyond, 1);
  if ((error = probe.error)) return false;
  struct stat status {};
  if (::fstat(descriptor(input.f), &status) != 0) {
    error = last_error();
    return false;
  }
  return probe.count == 0 && static_cast<std::uint64_t>(status.st_size) == input.whole_size;
}

transfer read_some(file f, unsigned char* into, std::size_t count) {
  ssize_t got;
  do {
    got = ::read(descriptor(f), into, count < largest_transfer ? count : largest_transfer);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return {0, last_error()};
  return {static_cast<std::size_t>(got), {}};
}

std::error_code write_all(file f, const unsigned char* from, std::size_t count) {
  const int error = posix::write_whole(descriptor(f), from, count);
  return error ? std::error_code(error, std::system_category()) : std::error_code();
}

std::error_code close_file(file f) {
  return ::close(descriptor(f)) == 0 ? std::error_code() : last_error();
}

bool is_terminal(file f) {
  return ::isatty(descriptor(f)) == 1;
}

output_target open_output(const std::string& path) {
  std::string current = path;
  for (int links = 0;; ++links) {
    if (auto fd = stream_descriptor(current)) return held_output(*fd);
    if (auto owner = descriptor_folder_owner(folder_of(current))) {
      if (*owner != ::getpid()) return direct_output(current);
      const auto fd = number_in(name_of(current));
      if (fd && *fd <= INT_MAX) return held_output(static_cast<int>(*fd));
      return {no_file, false, {}, error_of(std::errc::bad_file_descriptor)};
    }
    struct stat link {};
    if (::lstat(current.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) break;
    if (links == most_links)
      return {no_file, false, {}, error_of(std::errc::too_many_symbolic_link_levels)};
    std::string target(static_cast<std::size_t>(link.st_size) + 1, '\0');
    const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
    if (length < 0) return {no_file, false, {}, last_error()};
    target.resize(static_cast<std::size_t>(length));
    current = target.starts_with('/') ? target : current.substr(0, folder_length(current)) + target;
  }

  output_target output;
  struct stat status {};
  if (::stat(current.c_str(), &status) != 0) {
    // Nothing there yet is a new file; a missing folder shows when it is created.
    if (errno != ENOENT) output.error = last_error();
    output.replaced_path = current;
    return output;
  }
  if (S_ISDIR(status.st_mode)) {
    output.error = error_of(std::errc::is_a_directory);
    return output;
  }
  if (!S_ISREG(status.st_mode)) return direct_output(current);
  // Moving a new file over a read-only one would get round the protection its owner chose.
  if (::faccessat(AT_FDCWD, current.c_str(), W_OK, AT_EACCESS) != 0) {
    output.error = last_error();
    return output;
  }
  output.replaced_path = current;
  output.replacing = true;
  return output;
}

replacement replace_file(const std::string& path,
                         const std::function<std::error_code(file)>& write_content) {
  using step = replacement::step;
  descriptor_owner folder(::open(folder_of(path).c_str(), folder_access | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return {step::create, last_error(), {}};
  const std::string name = name_of(path);
  std::error_code error;
  auto temporary = temporary_file::create(folder.get(), name, error);
  if (!temporary) return {step::create, error, {}};
  remove_leftovers(folder.get());
  const int fd = temporary->get();
  if ((error = write_content(fd))) return {step::write, error, {}};
  // After the content: writing would take a file capability (security.capability) away.
  std::string not_kept = copy_extended_attributes(path, fd);
  if (::fsync(fd) != 0 && errno != EINVAL) return {step::write, last_error(), {}};
  if ((error = temporary->replace(name))) return {step::write, error, {}};
  if ((error = sync_folder(folder.get()))) return {step::sync_folder, error, {}};
  return {step::none, {}, std::move(not_kept)};
}

std::error_code check_replaceable(const std::string& path) {
  descriptor_owner folder(::open(folder_of(path).c_str(), folder_access | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return last_error();
  std::error_code error;
  temporary_file::create(folder.get(), name_of(path), error);
  return error;
}

}  // namespace gongjv::platform
