// Whole-file encryption. A file of N bytes lives in one buffer of N + 6 bytes: read in at
// offset 1, sealed or opened in place, written out from the same buffer. A regular output file
// is replaced whole once the new content is complete, so a failure at any point leaves it as it
// was; a stream, a device or a pipe takes the bytes as they come.
#include "platform/files.h"

#include <cstdint>
#include <exception>
#include <gongjv>
#include <iostream>
#include <new>
#include <string_view>
#include <system_error>
#include <utility>

#include "jami/envelope.h"
#include "jami/file_verification.h"
#include "jami/text_memory.h"
#include "platform/memory.h"

namespace gongjv {
namespace {

// An open file, closed on every path that does not close it by hand. A file the process held
// before (a standard stream) is never closed.
class open_file {
 public:
  open_file(platform::file f, bool held) : file_(f), held_(held) {}
  open_file(const open_file&) = delete;
  open_file& operator=(const open_file&) = delete;
  ~open_file() {
    if (file_ != platform::no_file && !held_) platform::close_file(file_);
  }

  platform::file get() const { return file_; }
  std::error_code close() {
    auto f = std::exchange(file_, platform::no_file);
    return held_ ? std::error_code() : platform::close_file(f);
  }

 private:
  platform::file file_;
  bool held_;
};

constexpr std::size_t envelope_overhead = detail::envelope_size(1) - 1;

// A file's content at buffer[lead, lead + size), with room for the envelope behind it.
struct file_content {
  detail::text_memory buffer;
  std::size_t size = 0;
};

enum class read_outcome { read, cannot_open, cannot_read };
struct read_result {
  read_outcome outcome = read_outcome::read;
  std::error_code error;
};

std::size_t buffer_size_for(std::uint64_t content_size) {
  if (content_size > SIZE_MAX - envelope_overhead) throw std::bad_alloc();
  return static_cast<std::size_t>(content_size) + envelope_overhead;
}

// Room for at least size bytes; the content stays.
void make_room(detail::text_memory& buffer, std::size_t size) {
  if (!buffer.make_room(size)) throw std::bad_alloc();
}

// Reads to the end, whatever the size said: a pipe has none, and a file may grow meanwhile.
read_result read_whole(const std::string& path, std::size_t lead, file_content& content) {
  auto opened = platform::open_input(path);
  if (opened.error) return {read_outcome::cannot_open, opened.error};
  open_file input(opened.f, opened.held);
  constexpr std::uint64_t first_guess_for_unknown_size = 1 << 16;
  detail::text_memory& buffer = content.buffer;
  make_room(buffer, buffer_size_for(opened.size ? opened.size : first_guess_for_unknown_size));
  platform::prepare_for_filling(buffer.data(), buffer.size());
  std::size_t size = 0;
  for (;;) {
    if (lead + size == buffer.size()) make_room(buffer, buffer_size_for(buffer.size() + 1));
    auto got =
        platform::read_some(input.get(), buffer.data() + lead + size, buffer.size() - lead - size);
    if (got.error) return {read_outcome::cannot_read, got.error};
    if (got.count == 0) break;
    size += got.count;
  }
  if (auto error = input.close()) return {read_outcome::cannot_read, error};
  make_room(buffer, buffer_size_for(size));
  content.size = size;
  return {};
}

// One line: the text, then the path and the system's reason when there are any.
void report(std::string_view text, std::string_view path = {}, std::error_code error = {}) {
  std::string line(text);
  line.append(path);
  if (error) line.append(": ").append(error.message());
  line.push_back('\n');
  std::cerr.write(line.data(), static_cast<std::streamsize>(line.size()));
  std::cerr.flush();
}

// Reads the input of encryptFile or decryptFile, reporting why it cannot.
bool read_input(const std::string& path, std::size_t lead, file_content& content) {
  auto result = read_whole(path, lead, content);
  switch (result.outcome) {
    case read_outcome::cannot_open:
      report("无法打开输入文件: ", path, result.error);
      return false;
    case read_outcome::cannot_read:
      report("无法读取输入文件: ", path, result.error);
      return false;
    case read_outcome::read:
      break;
  }
  if (content.size == 0) {
    report("输入文件为空");
    return false;
  }
  return true;
}

constexpr std::string_view cannot_open_output = "无法打开输出文件: ";
constexpr std::string_view cannot_write_output = "无法写入输出文件: ";

bool write_output(const std::string& path, const unsigned char* bytes, std::size_t count) {
  auto target = platform::open_output(path);
  if (target.error) {
    report(cannot_open_output, path, target.error);
    return false;
  }
  if (target.f != platform::no_file) {
    open_file output(target.f, target.held);
    auto error = platform::write_all(output.get(), bytes, count);
    if (!error) error = output.close();
    if (error) report(cannot_write_output, path, error);
    return !error;
  }
  auto replaced = platform::replace_file(target.replaced_path, bytes, count);
  switch (replaced.failed) {
    case platform::replacement::step::none:
      return true;
    case platform::replacement::step::create:
      report(cannot_open_output, path, replaced.error);
      return false;
    case platform::replacement::step::write:
      report(cannot_write_output, path, replaced.error);
      return false;
    case platform::replacement::step::sync_folder:
      report("输出文件已换成新内容，但无法同步其所在的文件夹，系统崩溃后新内容可能丢失: ", path,
             replaced.error);
      return false;
  }
  return false;
}

}  // namespace

bool jami::encryptFile(const std::string& input_path, const std::string& output_path) {
  try {
    file_content content;
    if (!read_input(input_path, 1, content)) return false;
    detail::seal_in_place(content.buffer.data(), content.size);
    return write_output(output_path, content.buffer.data(), detail::envelope_size(content.size));
  } catch (const std::exception& error) {
    report("加密文件时出错: ", error.what());
    return false;
  }
}

bool jami::decryptFile(const std::string& input_path, const std::string& output_path) {
  try {
    file_content content;
    if (!read_input(input_path, 0, content)) return false;
    std::size_t plain_size = detail::open_in_place(content.buffer.data(), content.size);
    if (plain_size == 0) {
      report("文件可能已被篡改或不是有效的加密文件");
      return false;
    }
    return write_output(output_path, content.buffer.data() + 1, plain_size);
  } catch (const std::exception& error) {
    report("解密文件时出错: ", error.what());
    return false;
  }
}

bool jami::isEncryptedFileValid(const std::string& path) {
  try {
    return detail::verify_encrypted_file(path).verdict == detail::file_verdict::intact;
  } catch (...) {
    return false;
  }
}

detail::file_verification detail::verify_encrypted_file(const std::string& path) {
  try {
    file_content content;
    auto result = read_whole(path, 0, content);
    if (result.outcome != read_outcome::read) {
      return {file_verdict::unreadable, result.error.message()};
    }
    const bool intact =
        content.size > 0 && detail::open_in_place(content.buffer.data(), content.size) > 0;
    return {intact ? file_verdict::intact : file_verdict::not_intact, {}};
  } catch (const std::bad_alloc&) {
    return {file_verdict::unreadable, std::make_error_code(std::errc::not_enough_memory).message()};
  }
}

void secure_standard_streams() {
  platform::secure_standard_streams();
}

}  // namespace gongjv
