// Pipes to a child's standard streams on Windows, and reading this process's end to the end;
// the build's programs to start.
#pragma once

#include <windows.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace gongjv::testing {

// A program of the build by its path below the build's folder ("app/wenjian.exe"), found from
// this test program's own, which lies in tests/.
inline std::string built(const std::string& relative) {
  char own[MAX_PATH];
  GetModuleFileNameA(nullptr, own, MAX_PATH);
  return (std::filesystem::path(own).parent_path().parent_path() / relative).string();
}

// The child's end, inheritable, and the other end for this process.
struct pipe_ends {
  HANDLE ours = nullptr, child = nullptr;
};

inline pipe_ends make_pipe(bool child_writes) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, &inherit, 1 << 20)) throw std::runtime_error("CreatePipe");
  const pipe_ends ends = child_writes ? pipe_ends{read, write} : pipe_ends{write, read};
  SetHandleInformation(ends.ours, HANDLE_FLAG_INHERIT, 0);
  return ends;
}

// Reads until the writers are gone, then closes the handle.
inline std::string read_all(HANDLE from) {
  std::string text;
  char buffer[4096];
  DWORD count = 0;
  while (ReadFile(from, buffer, sizeof buffer, &count, nullptr) && count > 0) {
    text.append(buffer, count);
  }
  CloseHandle(from);
  return text;
}

}  // namespace gongjv::testing
