/*
 * Runs a program as a child with its three standard streams redirected, feeds it the input and
 * gathers what it prints along with its exit status. The Windows and POSIX branches follow one
 * order: make the pipes, start the child, close the parent's copies of the child's ends, then
 * write the input and read both outputs. End of input and end of output are signalled only by
 * closed pipe ends, so that order matters.
 */
#include "run_program.h"

#include <stdexcept>
#include <thread>

#ifdef _WIN32
#include "support/windows_pipes.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace gongjv::testing {

#ifdef _WIN32

program_run run_program(const std::string& program, const std::string& folder,
                        const std::string& input, const output_to& output) {
  if (output.closed || !output.path.empty()) {
    throw std::runtime_error("standard output other than a pipe is not offered here");
  }
  auto in = make_pipe(false), out = make_pipe(true), err = make_pipe(true);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in.child;
  startup.hStdOutput = out.child;
  startup.hStdError = err.child;
  std::string command = '"' + program + '"';
  PROCESS_INFORMATION process{};
  const bool started = CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, folder.c_str(), &startup, &process);
  // While the parent still held these write ends, read_all would wait for more output even after
  // the child had ended.
  CloseHandle(in.child);
  CloseHandle(out.child);
  CloseHandle(err.child);
  if (!started) throw std::runtime_error("cannot start " + program);

  program_run run;
  std::thread error_reader([&] { run.err = read_all(err.ours); });
  DWORD written = 0;
  WriteFile(in.ours, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
  CloseHandle(in.ours);
  run.out = read_all(out.ours);
  error_reader.join();
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  run.status = static_cast<int>(status);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return run;
}

#else

namespace {

// Takes over the descriptor and closes it; a read error ends the text just as end of file does.
std::string read_all(int from) {
  std::string text;
  char buffer[4096];
  ssize_t count;
  while ((count = ::read(from, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(from);
  return text;
}

}  // namespace

program_run run_program(const std::string& program, const std::string& folder,
                        const std::string& input, const output_to& output) {
  // A program that stops reading early must not end this one.
  ::signal(SIGPIPE, SIG_IGN);
  int in[2], out[2], err[2];
  // Close-on-exec keeps the original descriptors out of the child, which gets only the copies made
  // by dup2. Otherwise it would hold the write end of its own input and never see that input end.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe2");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  if (output.closed) {
    posix_spawn_file_actions_addclose(&actions, 1);
  } else if (!output.path.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, output.path.c_str(), output.flags, 0644);
  } else {
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  }
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // Actions run in the order added, so a relative output.path is opened from the parent's folder,
  // before this change.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  // Under the emulator the tests run under, if any.
  std::string emulator = GONGJV_EMULATOR;
  char* argv[] = {emulator.data(), const_cast<char*>(program.c_str()), nullptr};
  // Without an emulator the array is entered one element later, making the program itself argv[0].
  char** const command = emulator.empty() ? argv + 1 : argv;
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, command[0], &actions, nullptr, command, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (spawned != 0) throw std::runtime_error("cannot start " + program);

  program_run run;
  // Standard error is drained alongside standard output, since a child blocked on one full pipe
  // would never finish the other.
  std::thread error_reader([&] { run.err = read_all(err[0]); });
  for (std::size_t sent = 0; sent < input.size();) {
    const ssize_t count = ::write(in[1], input.data() + sent, input.size() - sent);
    if (count <= 0) break;
    sent += static_cast<std::size_t>(count);
  }
  ::close(in[1]);
  // Empty when output is closed or goes to a path, as nothing then holds the pipe's write end.
  run.out = read_all(out[0]);
  error_reader.join();
  int status = 0;
  ::waitpid(pid, &status, 0);
  // An exit with 1 gives 1; an end by signal 9 gives 137.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

#endif

}  // namespace gongjv::testing
