// A preload library that makes chosen system calls fail, for running real programs into the
// failures a full disk, a broken device or a refusal would give them. Set
//
//   LD_PRELOAD=libfault_injection.so
//   GONGJV_FAULTS=CALL:ERRNO[:AFTER[:TIMES]][,CALL:ERRNO...]
//
// CALL is write, read, fsync, fdatasync, rename, renameat, renameat2, open (also open64),
// openat (also openat64), mkdir, mkdirat, linkat, pthread_create or new (operator new, which
// fails by throwing std::bad_alloc whatever ERRNO says). The first AFTER calls of it (default 0)
// go through, whatever they give; the next TIMES calls (default: all) fail with ERRNO, a name
// such as ENOSPC or a number, and do nothing. Calls the C library makes inside itself
// (stdio's writes, for one) are not seen. new counts from main on: the static objects made
// before it always get their memory, since nothing could catch their failure.
//
//   GONGJV_SWAP_AT_OPEN=NAME
//
// makes the first openat of NAME exchange it with NAME.swap in the same folder just before it
// opens, as another process could between a program's look at a name and its opening of it.
//
//   GONGJV_MAKE_AT_MKDIR=PATH
//
// makes the folder PATH, named as the program names it to mkdir, just before the program's
// first mkdir of it, as another process making the same folder at the same moment would: the
// program's own mkdir then finds it there.
//
//   GONGJV_KILL_AT=CALL[:AFTER]
//
// ends the program with SIGKILL when it makes CALL after its first AFTER calls of it (default 0),
// before the call is made: a kill -9 landing exactly there.
//
//   GONGJV_RESIZE_AT_READ=NAME:SIZE[:AFTER]
//
// cuts the file named NAME (in whichever folder) to SIZE bytes, or grows it with zeros, just
// before the read of it that follows its first AFTER reads (default 0), as another process
// could while a program reads it.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

enum call_id {
  write_call,
  read_call,
  fsync_call,
  fdatasync_call,
  rename_call,
  renameat_call,
  renameat2_call,
  open_call,
  openat_call,
  mkdir_call,
  mkdirat_call,
  linkat_call,
  pthread_create_call,
  new_call,
  call_count
};

constexpr const char* call_names[call_count] = {
    "write", "read",   "fsync", "fdatasync", "rename", "renameat",       "renameat2",
    "open",  "openat", "mkdir", "mkdirat",   "linkat", "pthread_create", "new"};

struct error_name {
  const char* name;
  int value;
};
constexpr error_name error_names[] = {
    {"ENOSPC", ENOSPC}, {"EDQUOT", EDQUOT}, {"EIO", EIO},       {"EACCES", EACCES},
    {"EPERM", EPERM},   {"EROFS", EROFS},   {"EXDEV", EXDEV},   {"EINTR", EINTR},
    {"ENOENT", ENOENT}, {"EMLINK", EMLINK}, {"EFBIG", EFBIG},   {"ENOMEM", ENOMEM},
    {"EBADF", EBADF},   {"EINVAL", EINVAL}, {"EEXIST", EEXIST}, {"EOPNOTSUPP", EOPNOTSUPP},
    {"EISDIR", EISDIR}, {"EMFILE", EMFILE}, {"EAGAIN", EAGAIN}, {"ENAMETOOLONG", ENAMETOOLONG}};

struct fault {
  bool armed = false;
  int error = 0;
  long after = 0;
  long times = -1;  // -1: every later call
  std::atomic<long> calls{0};
};

fault faults[call_count];
int killing_call = -1;
long kill_after = 0;
std::atomic<long> calls_before_kill{0};

int error_from(const char* text) {
  for (const auto& known : error_names) {
    if (std::strcmp(known.name, text) == 0) return known.value;
  }
  return std::atoi(text);
}

// Reads GONGJV_KILL_AT and GONGJV_FAULTS once, before main.
__attribute__((constructor)) void read_faults() {
  if (const char* killing = std::getenv("GONGJV_KILL_AT")) {
    const char* colon = std::strchr(killing, ':');
    const std::size_t length =
        colon ? static_cast<std::size_t>(colon - killing) : std::strlen(killing);
    for (int id = 0; id < call_count; ++id) {
      if (std::strlen(call_names[id]) == length &&
          std::strncmp(killing, call_names[id], length) == 0) {
        killing_call = id;
      }
    }
    if (colon) kill_after = std::atol(colon + 1);
  }
  const char* wanted = std::getenv("GONGJV_FAULTS");
  if (!wanted) return;
  char copy[1024];
  std::strncpy(copy, wanted, sizeof copy - 1);
  copy[sizeof copy - 1] = '\0';
  char* entry_state = nullptr;
  for (char* entry = strtok_r(copy, ",", &entry_state); entry;
       entry = strtok_r(nullptr, ",", &entry_state)) {
    char* field_state = nullptr;
    const char* name = strtok_r(entry, ":", &field_state);
    const char* error = strtok_r(nullptr, ":", &field_state);
    const char* after = strtok_r(nullptr, ":", &field_state);
    const char* times = strtok_r(nullptr, ":", &field_state);
    for (int id = 0; id < call_count; ++id) {
      if (!name || !error || std::strcmp(name, call_names[id]) != 0) continue;
      faults[id].armed = true;
      faults[id].error = error_from(error);
      faults[id].after = after ? std::atol(after) : 0;
      faults[id].times = times ? std::atol(times) : -1;
    }
  }
}

// True when this call is to fail; errno is then set.
bool failing(call_id id) {
  if (id == killing_call && calls_before_kill.fetch_add(1) >= kill_after) kill(getpid(), SIGKILL);
  fault& f = faults[id];
  if (!f.armed) return false;
  const long number = f.calls.fetch_add(1);
  if (number < f.after || (f.times >= 0 && number >= f.after + f.times)) return false;
  errno = f.error;
  return true;
}

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

std::atomic<bool> swapped{false};

void swap_before_opening(int folder, const char* path) {
  const char* name = std::getenv("GONGJV_SWAP_AT_OPEN");
  if (!name || std::strcmp(name, path) != 0 || swapped.exchange(true)) return;
  char other[256];
  std::snprintf(other, sizeof other, "%s.swap", name);
  static auto exchange = next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  exchange(folder, path, folder, other, RENAME_EXCHANGE);
}

std::atomic<bool> made_first{false};

void make_before_making(const char* path, int (*make)(const char*, mode_t)) {
  const char* wanted = std::getenv("GONGJV_MAKE_AT_MKDIR");
  if (!wanted || std::strcmp(wanted, path) != 0 || made_first.exchange(true)) return;
  make(path, 0777);
}

std::atomic<long> reads_of_resized{0};

void resize_before_reading(int fd) {
  const char* wanted = std::getenv("GONGJV_RESIZE_AT_READ");
  if (!wanted) return;
  char name[256];
  long size = 0, after = 0;
  if (std::sscanf(wanted, "%255[^:]:%ld:%ld", name, &size, &after) < 2) return;
  char link[64], target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = readlink(link, target, sizeof target - 1);
  if (length < 0) return;
  target[length] = '\0';
  const char* base = std::strrchr(target, '/');
  if (std::strcmp(base ? base + 1 : target, name) != 0) return;
  if (reads_of_resized.fetch_add(1) == after) truncate(target, size);
}

// open's mode comes only with O_CREAT or O_TMPFILE.
mode_t mode_from(int flags, va_list arguments) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* bytes, size_t count) {
  static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
  return failing(write_call) ? -1 : real(fd, bytes, count);
}

ssize_t read(int fd, void* bytes, size_t count) {
  static auto real = next<ssize_t (*)(int, void*, size_t)>("read");
  resize_before_reading(fd);
  return failing(read_call) ? -1 : real(fd, bytes, count);
}

int fsync(int fd) {
  static auto real = next<int (*)(int)>("fsync");
  return failing(fsync_call) ? -1 : real(fd);
}

int fdatasync(int fd) {
  static auto real = next<int (*)(int)>("fdatasync");
  return failing(fdatasync_call) ? -1 : real(fd);
}

int rename(const char* from, const char* to) {
  static auto real = next<int (*)(const char*, const char*)>("rename");
  return failing(rename_call) ? -1 : real(from, to);
}

int renameat(int from_folder, const char* from, int to_folder, const char* to) {
  static auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
  return failing(renameat_call) ? -1 : real(from_folder, from, to_folder, to);
}

int renameat2(int from_folder, const char* from, int to_folder, const char* to, unsigned flags) {
  static auto real = next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  return failing(renameat2_call) ? -1 : real(from_folder, from, to_folder, to, flags);
}

int open(const char* path, int flags, ...) {
  static auto real = next<int (*)(const char*, int, ...)>("open");
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_from(flags, arguments);
  va_end(arguments);
  return failing(open_call) ? -1 : real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  static auto real = next<int (*)(const char*, int, ...)>("open64");
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_from(flags, arguments);
  va_end(arguments);
  return failing(open_call) ? -1 : real(path, flags, mode);
}

// What fortified callers call when the flags are not known at compile time.
int __open_2(const char* path, int flags) {
  static auto real = next<int (*)(const char*, int)>("__open_2");
  return failing(open_call) ? -1 : real(path, flags);
}

int __openat_2(int folder, const char* path, int flags) {
  static auto real = next<int (*)(int, const char*, int)>("__openat_2");
  return failing(openat_call) ? -1 : real(folder, path, flags);
}

int openat(int folder, const char* path, int flags, ...) {
  static auto real = next<int (*)(int, const char*, int, ...)>("openat");
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_from(flags, arguments);
  va_end(arguments);
  swap_before_opening(folder, path);
  return failing(openat_call) ? -1 : real(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
  static auto real = next<int (*)(int, const char*, int, ...)>("openat64");
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_from(flags, arguments);
  va_end(arguments);
  swap_before_opening(folder, path);
  return failing(openat_call) ? -1 : real(folder, path, flags, mode);
}

int mkdir(const char* path, mode_t mode) {
  static auto real = next<int (*)(const char*, mode_t)>("mkdir");
  make_before_making(path, real);
  return failing(mkdir_call) ? -1 : real(path, mode);
}

int mkdirat(int folder, const char* path, mode_t mode) {
  static auto real = next<int (*)(int, const char*, mode_t)>("mkdirat");
  return failing(mkdirat_call) ? -1 : real(folder, path, mode);
}

int linkat(int from_folder, const char* from, int to_folder, const char* to, int flags) {
  static auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
  return failing(linkat_call) ? -1 : real(from_folder, from, to_folder, to, flags);
}

// Returns its error rather than setting errno.
int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                   void* argument) {
  static auto real =
      next<int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)>("pthread_create");
  return failing(pthread_create_call) ? errno : real(thread, attributes, start, argument);
}

}  // extern "C"

namespace {

using main_function = int (*)(int, char**, char**);
main_function program_main = nullptr;
std::atomic<bool> in_main{false};

int counted_main(int count, char** arguments, char** environment) {
  in_main = true;
  return program_main(count, arguments, environment);
}

}  // namespace

extern "C" int __libc_start_main(main_function main, int count, char** arguments, void (*init)(),
                                 void (*fini)(), void (*rtld_fini)(), void* stack_end) {
  static auto real =
      next<int (*)(main_function, int, char**, void (*)(), void (*)(), void (*)(), void*)>(
          "__libc_start_main");
  program_main = main;
  return real(counted_main, count, arguments, init, fini, rtld_fini, stack_end);
}

void* operator new(std::size_t size) {
  static auto real = next<void* (*)(std::size_t)>("_Znwm");
  if (in_main && failing(new_call)) throw std::bad_alloc();
  return real(size);
}
