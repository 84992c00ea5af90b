// Whole-file encryption. A file of N bytes lives in one buffer of N + 6 bytes: read in at
// offset 1, sealed or opened in place, written out from the same buffer. The output is written
// to a new file beside it and moved over it only when complete, so a failure at any point
// leaves the output path as it was.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>
#include <gongjv>
#include <iostream>
#include <new>
#include <random>
#include <string_view>
#include <utility>

#include "envelope.h"
#include "platform/platform.h"

namespace gongjv {
namespace {

// Pages from the platform, released on every path.
class page_buffer {
 public:
  page_buffer() = default;
  explicit page_buffer(std::size_t size) : pages_(platform::allocate_pages(size)), size_(size) {
    if (!pages_) throw std::bad_alloc();
  }
  page_buffer(page_buffer&& other) noexcept
      : pages_(std::exchange(other.pages_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  page_buffer& operator=(page_buffer other) noexcept {
    std::swap(pages_, other.pages_);
    std::swap(size_, other.size_);
    return *this;
  }
  ~page_buffer() {
    if (pages_) platform::release_pages(pages_, size_);
  }

  unsigned char* data() const { return pages_; }
  std::size_t size() const { return size_; }

 private:
  unsigned char* pages_ = nullptr;
  std::size_t size_ = 0;
};

// An open file, closed on every path that does not close it by hand.
class open_file {
 public:
  explicit open_file(platform::file f) : file_(f) {}
  open_file(const open_file&) = delete;
  open_file& operator=(const open_file&) = delete;
  ~open_file() {
    if (is_open()) platform::close_file(file_);
  }

  bool is_open() const { return file_ != platform::no_file; }
  platform::file get() const { return file_; }
  bool close() { return platform::close_file(std::exchange(file_, platform::no_file)); }

 private:
  platform::file file_;
};

constexpr std::size_t envelope_overhead = detail::envelope_size(1) - 1;

// A file's content at buffer[lead, lead + size), with room for the envelope behind it.
struct file_content {
  page_buffer buffer;
  std::size_t size = 0;
};

enum class read_outcome { read, cannot_open, cannot_read };

std::size_t buffer_size_for(std::uint64_t content_size) {
  if (content_size > SIZE_MAX - envelope_overhead) throw std::bad_alloc();
  return static_cast<std::size_t>(content_size) + envelope_overhead;
}

// Reads to the end, whatever the size said: a pipe has none, and a file may grow meanwhile.
read_outcome read_whole(const std::string& path, std::size_t lead, file_content& content) {
  std::uint64_t expected = 0;
  open_file input(platform::open_to_read(path, expected));
  if (!input.is_open()) return read_outcome::cannot_open;
  constexpr std::uint64_t first_guess_for_unknown_size = 1 << 16;
  page_buffer buffer(buffer_size_for(expected ? expected : first_guess_for_unknown_size));
  std::size_t size = 0;
  for (;;) {
    if (lead + size == buffer.size()) {
      page_buffer larger(buffer_size_for(std::uint64_t{buffer.size()} * 2));
      std::memcpy(larger.data(), buffer.data(), buffer.size());
      buffer = std::move(larger);
    }
    long long got =
        platform::read_some(input.get(), buffer.data() + lead + size, buffer.size() - lead - size);
    if (got < 0) return read_outcome::cannot_read;
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  if (!input.close()) return read_outcome::cannot_read;
  if (buffer.size() < buffer_size_for(size)) {
    page_buffer larger(buffer_size_for(size));
    std::memcpy(larger.data(), buffer.data(), lead + size);
    buffer = std::move(larger);
  }
  content = {std::move(buffer), size};
  return read_outcome::read;
}

void report(std::string_view text, std::string_view detail = {}) {
  std::string line;
  line.reserve(text.size() + detail.size() + 1);
  line.append(text).append(detail).push_back('\n');
  std::cerr.write(line.data(), static_cast<std::streamsize>(line.size()));
  std::cerr.flush();
}

// Reads the input of encryptFile or decryptFile, reporting why it cannot.
bool read_input(const std::string& path, std::size_t lead, file_content& content) {
  switch (read_whole(path, lead, content)) {
    case read_outcome::cannot_open:
      report("无法打开输入文件: ", path);
      return false;
    case read_outcome::cannot_read:
      report("无法读取输入文件: ", path);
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

void report_cannot_open_output(const std::string& path) {
  report("无法打开输出文件: ", path);
}
void report_cannot_write_output(const std::string& path) {
  report("无法写入输出文件: ", path);
}

std::string folder_prefix(const std::string& path) {
#ifdef _WIN32
  auto end = path.find_last_of("\\/:");
#else
  auto end = path.find_last_of('/');
#endif
  return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

// A new file in the folder of target, so that moving it over target never copies.
platform::file create_beside(const std::string& target, bool keep_permissions,
                             std::string& temporary_path) {
  static std::mt19937_64 names(
      std::random_device{}() ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  static constexpr char digits[] = "0123456789abcdef";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = ".jami-";
    for (auto bits = names(); name.size() < 22; bits >>= 4) name += digits[bits & 15];
    temporary_path = folder_prefix(target) + name + ".tmp";
    bool taken = false;
    auto created =
        platform::create_new(temporary_path, keep_permissions ? target : std::string(), taken);
    if (!taken) return created;
  }
  return platform::no_file;
}

// A device or a pipe takes the bytes as they come; there is nothing to replace.
bool write_directly(const std::string& path, const unsigned char* bytes, std::size_t count) {
  open_file output(platform::open_to_write(path));
  if (!output.is_open()) {
    report_cannot_open_output(path);
    return false;
  }
  if (!platform::write_all(output.get(), bytes, count) || !output.close()) {
    report_cannot_write_output(path);
    return false;
  }
  return true;
}

bool write_output(const std::string& path, const unsigned char* bytes, std::size_t count) {
  auto target = platform::inspect_output(path);
  if (target.exists && !target.regular) return write_directly(path, bytes, count);
  // Moving a new file over a read-only one would get round the protection its owner chose.
  if (target.exists && !target.writable) {
    report_cannot_open_output(path);
    return false;
  }
  std::string temporary_path;
  open_file output(create_beside(target.replaced_path, target.exists, temporary_path));
  if (!output.is_open()) {
    report_cannot_open_output(path);
    return false;
  }
  bool complete = platform::write_all(output.get(), bytes, count) &&
                  platform::sync_file(output.get()) && output.close() &&
                  platform::replace_file(temporary_path, target.replaced_path);
  if (!complete) {
    if (output.is_open()) output.close();
    platform::remove_file(temporary_path);
    report_cannot_write_output(path);
  }
  return complete;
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
    file_content content;
    return read_whole(path, 0, content) == read_outcome::read && content.size > 0 &&
           detail::open_in_place(content.buffer.data(), content.size) > 0;
  } catch (...) {
    return false;
  }
}

}  // namespace gongjv
