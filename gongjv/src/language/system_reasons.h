// The system's reasons that the library's results and messages carry, in the words of glibc's
// strerror, which the library reads in the C locale's English: marked here so that the catalogs
// translate them and a message is in one language, its reason included. A reason missing here
// stays in the system's words.
#pragma once

#include <cerrno>

#include "translation.h"

namespace gongjv::detail {

struct marked_system_reason {
  int number;  // errno
  const char* english;
};

inline constexpr marked_system_reason system_reasons[] = {
    {EPERM, tr_mark("Operation not permitted")},
    {ENOENT, tr_mark("No such file or directory")},
    {EINTR, tr_mark("Interrupted system call")},
    {EIO, tr_mark("Input/output error")},
    {ENXIO, tr_mark("No such device or address")},
    {EAGAIN, tr_mark("Resource temporarily unavailable")},
    {ENOMEM, tr_mark("Cannot allocate memory")},
    {EACCES, tr_mark("Permission denied")},
    {EBUSY, tr_mark("Device or resource busy")},
    {EEXIST, tr_mark("File exists")},
    {EXDEV, tr_mark("Invalid cross-device link")},
    {ENODEV, tr_mark("No such device")},
    {ENOTDIR, tr_mark("Not a directory")},
    {EISDIR, tr_mark("Is a directory")},
    {EINVAL, tr_mark("Invalid argument")},
    {ENFILE, tr_mark("Too many open files in system")},
    {EMFILE, tr_mark("Too many open files")},
    {ETXTBSY, tr_mark("Text file busy")},
    {EFBIG, tr_mark("File too large")},
    {ENOSPC, tr_mark("No space left on device")},
    {EROFS, tr_mark("Read-only file system")},
    {EMLINK, tr_mark("Too many links")},
    {EPIPE, tr_mark("Broken pipe")},
    {ENAMETOOLONG, tr_mark("File name too long")},
    {ENOSYS, tr_mark("Function not implemented")},
    {ENOTEMPTY, tr_mark("Directory not empty")},
    {ELOOP, tr_mark("Too many levels of symbolic links")},
    {EOVERFLOW, tr_mark("Value too large for defined data type")},
    {ENOTSUP, tr_mark("Operation not supported")},
    {ETIMEDOUT, tr_mark("Connection timed out")},
    {ESTALE, tr_mark("Stale file handle")},
    {EDQUOT, tr_mark("Disk quota exceeded")},
#ifdef ENOTCONN
    {ENOTCONN, tr_mark("Transport endpoint is not connected")},
#endif
};

}  // namespace gongjv::detail
