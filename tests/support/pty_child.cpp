#include "support/pty_child.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

namespace gongjv::testing {
namespace {

constexpr char ready_message = 'r', stopped_message = 's', ended_message = 'x';
constexpr auto patience = std::chrono::seconds(10);

// A terminal passes what is written to it on to the emulator's side a little later, while a
// pipe is at once. So a message through the pipe comes with this mark through the terminal, and
// the test waits for both: with the mark, everything written to the terminal before it has come.
constexpr std::string_view mark = "\x1b_gongjv-test-mark\x1b\\";

void write_bytes(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void write_byte(int fd, char byte) {
  write_bytes(fd, {&byte, 1});
}

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what);
}

// The shell's part: puts the job in the foreground, reports its stops, and ends as it ended.
[[noreturn]] void lead(pid_t job, int terminal, int messages) {
  setpgid(job, job);
  tcsetpgrp(terminal, job);
  for (;;) {
    int status = 0;
    if (waitpid(job, &status, WUNTRACED) < 0) _exit(127);
    if (WIFSTOPPED(status)) {
      write_bytes(terminal, mark);
      write_byte(messages, stopped_message);
    } else {
      write_byte(messages, ended_message);
      _exit(WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status));
    }
  }
}

}  // namespace

void child_link::ready() {
  write_bytes(STDIN_FILENO, mark);  // the terminal, also when standard output is not
  write_byte(to_test_, ready_message);
}

void child_link::wait_go() {
  char byte = 0;
  while (::read(from_test_, &byte, 1) < 0 && errno == EINTR) {
  }
}

pty_child::pty_child(int rows, int columns, std::function<void(child_link&)> body,
                     bool output_on_terminal)
    : output_on_terminal_(output_on_terminal) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  int job_terminal = -1;
  if (openpty(&terminal_, &job_terminal, nullptr, nullptr, &size) != 0) fail("openpty");
  int messages[2], go[2], output[2];
  if (pipe(messages) != 0 || pipe(go) != 0 || pipe(output) != 0) fail("pipe");
  std::cout.flush();
  std::fflush(nullptr);
  leader_ = fork();
  if (leader_ < 0) fail("fork");
  if (leader_ == 0) {
    close(terminal_);
    setsid();
    ioctl(job_terminal, TIOCSCTTY, 0);
    const pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      // The terminal the test stands for is an xterm, as libvterm emulates one.
      setenv("TERM", "xterm-256color", 1);
      // Not the multiplexer the tests may run in.
      unsetenv("TMUX");
      unsetenv("STY");
      dup2(job_terminal, STDIN_FILENO);
      dup2(output_on_terminal ? job_terminal : output[1], STDOUT_FILENO);
      for (int fd : {job_terminal, messages[0], go[1], output[0], output[1]}) close(fd);
      // Wait to be in front, as a job started by a shell is before it runs.
      while (tcgetpgrp(STDIN_FILENO) != getpgrp()) usleep(1000);
      child_link link(messages[1], go[0]);
      body(link);
      std::exit(0);
    }
    for (int fd : {messages[0], go[0], go[1], output[0], output[1]}) close(fd);
    lead(job, job_terminal, messages[1]);
  }
  close(job_terminal);
  close(messages[1]);
  close(go[0]);
  close(output[1]);
  messages_ = messages[0];
  go_ = go[1];
  output_pipe_ = output[0];
  fcntl(terminal_, F_SETFL, O_NONBLOCK);
  fcntl(output_pipe_, F_SETFL, O_NONBLOCK);
}

pty_child::~pty_child() {
  if (leader_ > 0) {
    kill(leader_, SIGKILL);
    waitpid(leader_, nullptr, 0);
  }
  for (int fd : {terminal_, output_pipe_, messages_, go_}) close(fd);
}

// Collects output until a message comes from the child and gives it; 0 when the message pipe
// has ended, which happens once the child and its leader are gone.
char pty_child::wait_message() {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  char buffer[4096];
  for (;;) {
    pollfd watched[] = {{messages_, POLLIN, 0}, {terminal_, POLLIN, 0}, {output_pipe_, POLLIN, 0}};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) fail("the child did not answer in time");
    if (poll(watched, 3, static_cast<int>(left.count())) < 0 && errno != EINTR) fail("poll");
    for (int i : {1, 2}) {
      if (watched[i].revents & POLLIN) {
        const ssize_t count = ::read(watched[i].fd, buffer, sizeof buffer);
        if (count > 0) collected(watched[i].fd).append(buffer, static_cast<std::size_t>(count));
      }
    }
    if (watched[0].revents & (POLLIN | POLLHUP)) {
      char message = 0;
      return ::read(messages_, &message, 1) == 1 ? message : 0;
    }
  }
}

// Collects what the terminal sends until the mark, which it takes out.
void pty_child::wait_mark() {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  char buffer[4096];
  for (;;) {
    const auto at = terminal_output_.find(mark);
    if (at != std::string::npos) {
      terminal_output_.erase(at, mark.size());
      return;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) fail("the terminal did not pass everything on in time");
    pollfd terminal{terminal_, POLLIN, 0};
    if (poll(&terminal, 1, static_cast<int>(left.count())) > 0) {
      const ssize_t count = ::read(terminal_, buffer, sizeof buffer);
      if (count > 0) terminal_output_.append(buffer, static_cast<std::size_t>(count));
    }
  }
}

void pty_child::wait_output(std::string_view text) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  char buffer[4096];
  while (terminal_output_.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) fail("the terminal did not show what was awaited in time");
    pollfd terminal{terminal_, POLLIN, 0};
    if (poll(&terminal, 1, static_cast<int>(left.count())) > 0) {
      const ssize_t count = ::read(terminal_, buffer, sizeof buffer);
      if (count > 0) terminal_output_.append(buffer, static_cast<std::size_t>(count));
    }
  }
}

std::string& pty_child::collected(int fd) {
  return fd == terminal_ ? terminal_output_ : pipe_output_;
}

void pty_child::type(std::string_view bytes) {
  if (::write(terminal_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    fail("typing into the terminal");
  }
}

void pty_child::wait_ready() {
  if (wait_message() != ready_message) fail("the child ended before it was ready");
  wait_mark();
}

void pty_child::go() {
  write_byte(go_, 'g');
}

void pty_child::signal_foreground(int signal) {
  kill(-tcgetpgrp(terminal_), signal);
}

void pty_child::wait_stop() {
  if (wait_message() != stopped_message) fail("the child did not stop");
  wait_mark();
}

termios pty_child::input_mode() const {
  termios mode{};
  if (tcgetattr(terminal_, &mode) != 0) fail("tcgetattr");
  return mode;
}

int pty_child::wait_exit() {
  for (char message = wait_message(); message != ended_message && message != 0;) {
    message = wait_message();
  }
  int status = 0;
  waitpid(leader_, &status, 0);
  leader_ = -1;
  // Drain what is left: the terminal reads EIO and the pipe its end once nothing more can come.
  char buffer[4096];
  for (int fd : {terminal_, output_pipe_}) {
    fcntl(fd, F_SETFL, 0);
    for (ssize_t count; (count = ::read(fd, buffer, sizeof buffer)) > 0;) {
      collected(fd).append(buffer, static_cast<std::size_t>(count));
    }
  }
  for (auto at = terminal_output_.find(mark); at != std::string::npos;
       at = terminal_output_.find(mark)) {
    terminal_output_.erase(at, mark.size());
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace gongjv::testing
