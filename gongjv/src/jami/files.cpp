// Whole-file encryption. A file of N bytes lives in one buffer of N + 6 bytes: read in at
// offset 1, sealed or opened in place, written out from the same buffer. A regular output file
// is replaced whole once the new content is complete, so a failure at any point leaves it as it
// was; a stream, a device or a pipe takes the bytes as they come.
#include "platform/files.h"

#include <cstdint>
#include <exception>
#include <gongjv>
#include <new>
#include <string_view>
#include <system_error>
#include <utility>

#include "jami/command_files.h"
#include "jami/envelope.h"
#include "jami/file_verification.h"
#include "jami/text_memory.h"
#include "messages.h"
#include "platform/memory.h"
#include "translation.h"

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

constexpr std::size_t envelope_overhead = jami::envelope_overhead;
static_assert(detail::envelope_size(1) == 1 + envelope_overhead);

// A file's content at buffer[lead, lead + size), with room for the envelope behind it.
struct file_content {
  detail::text_memory buffer;
  std::size_t size = 0;
};

enum class read_outcome { read, cannot_open, cannot_read, changed, too_large };
struct read_result {
  read_outcome outcome = read_outcome::read;
  std::error_code error;
  std::string limit;  // too_large: the limit passed, or empty when the system had no more
};

// What a message says of an input whose size changed under the read.
constexpr const char* changed_while_read = detail::tr_mark("changed while it was read");

std::size_t buffer_size_for(std::uint64_t content_size) {
  return content_size > SIZE_MAX - envelope_overhead
             ? SIZE_MAX
             : static_cast<std::size_t>(content_size) + envelope_overhead;
}

read_result too_large(const detail::text_memory& buffer) {
  const auto bound = buffer.past_bound();
  return {read_outcome::too_large, std::make_error_code(std::errc::not_enough_memory),
          bound ? detail::memory_bound_text(*bound) : std::string()};
}

// Reads a file for exactly the size it told when opened, and then finds its end there, so that
// the content is the file as it was, never a mix of before and after a change; an input that
// tells no size (a pipe, a device) is read to its end.
read_result read_whole(const std::string& path, std::size_t lead, file_content& content) {
  auto opened = platform::open_input(path);
  if (opened.error) return {read_outcome::cannot_open, opened.error, {}};
  open_file input(opened.f, opened.held);
  constexpr std::uint64_t first_guess_for_unknown_size = 1 << 16;
  const std::uint64_t told = opened.size;
  detail::text_memory& buffer = content.buffer;
  if (!buffer.make_room(buffer_size_for(told ? told : first_guess_for_unknown_size))) {
    return too_large(buffer);
  }
  platform::prepare_for_filling(buffer.data(), buffer.size());
  std::size_t size = 0;
  while (!told || size < told) {
    if (lead + size == buffer.size() && !buffer.make_room(buffer_size_for(buffer.size() + 1))) {
      return too_large(buffer);
    }
    std::size_t room = buffer.size() - lead - size;
    if (told && told - size < room) room = static_cast<std::size_t>(told - size);
    auto got = platform::read_some(input.get(), buffer.data() + lead + size, room);
    if (got.error) return {read_outcome::cannot_read, got.error, {}};
    if (got.count == 0 && told) return {read_outcome::changed, {}, {}};
    if (got.count == 0) break;
    size += got.count;
  }
  if (told) {
    std::error_code error;
    if (!platform::ended_as_opened(opened, error)) {
      return {error ? read_outcome::cannot_read : read_outcome::changed, error, {}};
    }
  }
  if (auto error = input.close()) return {read_outcome::cannot_read, error, {}};
  if (!buffer.make_room(buffer_size_for(size))) return too_large(buffer);
  content.size = size;
  return {};
}

// Why a file function failed: its code, and the parts of its one line of message.
struct failure {
  file_error code{};
  std::string_view text;  // the message's own words
  std::string detail;     // the path, or what the exception said
  std::error_code system;
  // Said by the printing forms even when nothing failed: what the output did not keep.
  std::string notice{};
  // Only where the jami command asks (see for_terminal): it says so in its own words.
  bool kept_off_terminal = false;

  explicit operator bool() const { return code != file_error{} || kept_off_terminal; }
};

// What may go to an output that is a terminal: anything, as the file functions write, or for
// the jami command text without controls, or nothing.
enum class for_terminal { anything, text, nothing };

bool kept_off(platform::file f, for_terminal allowed, const unsigned char* bytes,
              std::size_t count) {
  if (allowed == for_terminal::anything || !platform::is_terminal(f)) return false;
  return allowed == for_terminal::nothing || detail::holds_terminal_controls(bytes, count);
}

failure kept_off_terminal() {
  failure refused;
  refused.kept_off_terminal = true;
  return refused;
}

// One line: the text, then the detail and the system's reason when there are any.
void report(const failure& failed) {
  std::string line(failed.text);
  line.append(failed.detail);
  // The exception's words already say that memory ran out.
  if (failed.system && failed.code != file_error::out_of_memory) {
    line.append(": ").append(detail::tr_reason(failed.system.message()));
  }
  line.push_back('\n');
  detail::emit_message(line);
}

// The words of a failure of memory: what the input passed, or that the system had no more.
std::string memory_failure(const std::string& limit) {
  return limit.empty() ? std::string("std::bad_alloc")
                       : detail::fill(detail::tr("the input does not fit in the memory this "
                                                 "process may use, %s"),
                                      {limit});
}

// Reads the input of encryptFile or decryptFile, or says why it cannot; a failure of memory
// starts with in_trouble.
failure read_input(const std::string& path, std::size_t lead, file_content& content,
                   std::string_view in_trouble) {
  auto result = read_whole(path, lead, content);
  switch (result.outcome) {
    case read_outcome::too_large:
      return {file_error::out_of_memory, in_trouble, memory_failure(result.limit), result.error};
    case read_outcome::cannot_open:
      return {file_error::cannot_open_input, "无法打开输入文件: ", path, result.error};
    case read_outcome::cannot_read:
      return {file_error::cannot_read_input, "无法读取输入文件: ", path, result.error};
    case read_outcome::changed:
      return {file_error::input_changed,
              "无法读取输入文件: ",
              path + ": " + detail::tr(changed_while_read),
              {}};
    case read_outcome::read:
      break;
  }
  if (content.size == 0) return {file_error::input_empty, "输入文件为空", {}, {}};
  return {};
}

constexpr std::string_view cannot_open_output = "无法打开输出文件: ";
constexpr std::string_view encrypting = "加密文件时出错: ";
constexpr const char* no_room_in_folder = detail::tr_mark(
    "its folder cannot take the new file that replaces it (an output is replaced "
    "whole, never written in place)");
constexpr std::string_view decrypting = "解密文件时出错: ";
constexpr std::string_view cannot_write_output = "无法写入输出文件: ";

failure write_output(const std::string& path, const unsigned char* bytes, std::size_t count,
                     for_terminal allowed) {
  auto target = platform::open_output(path);
  if (target.error) return {file_error::cannot_open_output, cannot_open_output, path, target.error};
  if (target.f != platform::no_file) {
    open_file output(target.f, target.held);
    if (kept_off(output.get(), allowed, bytes, count)) return kept_off_terminal();
    auto error = platform::write_all(output.get(), bytes, count);
    if (!error) error = output.close();
    if (error) return {file_error::cannot_write_output, cannot_write_output, path, error};
    return {};
  }
  auto replaced = platform::replace_file(target.replaced_path, bytes, count);
  switch (replaced.failed) {
    case platform::replacement::step::none:
      if (replaced.attribute_not_kept.empty()) return {};
      return {{},
              {},
              {},
              {},
              "无法保留输出文件的扩展属性: " + path + ": " + replaced.attribute_not_kept + "\n"};
    case platform::replacement::step::create:
      // The file could be written; what fails is the new file that takes its place.
      return {file_error::cannot_open_output, cannot_open_output,
              target.replacing ? path + ": " + detail::tr(no_room_in_folder) : path,
              replaced.error};
    case platform::replacement::step::write:
      return {file_error::cannot_write_output, cannot_write_output, path, replaced.error};
    case platform::replacement::step::sync_folder:
      return {file_error::cannot_write_output,
              "输出文件已换成新内容，但无法同步其所在的文件夹，系统崩溃后新内容可能丢失: ", path,
              replaced.error};
  }
  return {file_error::cannot_write_output, cannot_write_output, path, replaced.error};
}

// Anything thrown on the way is memory running out: every other failure comes back by value.
failure out_of_memory(std::string_view text, const std::exception& error) {
  return {file_error::out_of_memory, text, error.what(),
          std::make_error_code(std::errc::not_enough_memory)};
}

failure encrypt_whole_file(const std::string& input_path, const std::string& output_path,
                           for_terminal allowed = for_terminal::anything) noexcept {
  try {
    if (allowed == for_terminal::nothing && platform::stream_descriptor(output_path)) {
      // Held by the process, never closed: looking opens nothing.
      const auto stream = platform::open_output(output_path);
      if (!stream.error && platform::is_terminal(stream.f)) return kept_off_terminal();
    }
    file_content content;
    if (auto failed = read_input(input_path, 1, content, encrypting)) return failed;
    detail::seal_in_place(content.buffer.data(), content.size);
    return write_output(output_path, content.buffer.data(), detail::envelope_size(content.size),
                        allowed);
  } catch (const std::exception& error) {
    return out_of_memory(encrypting, error);
  }
}

failure decrypt_whole_file(const std::string& input_path, const std::string& output_path,
                           for_terminal allowed = for_terminal::anything) noexcept {
  try {
    file_content content;
    if (auto failed = read_input(input_path, 0, content, decrypting)) return failed;
    std::size_t plain_size = detail::open_in_place(content.buffer.data(), content.size);
    if (plain_size == 0) {
      return {file_error::not_an_envelope, "文件可能已被篡改或不是有效的加密文件", {}, {}};
    }
    return write_output(output_path, content.buffer.data() + 1, plain_size, allowed);
  } catch (const std::exception& error) {
    return out_of_memory(decrypting, error);
  }
}

bool reported(const failure& failed) {
  if (failed) report(failed);
  if (!failed.notice.empty()) detail::emit_message(failed.notice);
  return !failed;
}

detail::file_command_outcome command_outcome(const failure& failed) {
  if (failed.kept_off_terminal) return detail::file_command_outcome::kept_off_terminal;
  return reported(failed) ? detail::file_command_outcome::done
                          : detail::file_command_outcome::failed;
}

bool handed_back(const failure& failed, std::error_code& error, std::error_code& system_error) {
  error = failed ? make_error_code(failed.code) : std::error_code();
  system_error = failed.system;
  return !failed;
}

class file_error_category_type final : public std::error_category {
 public:
  const char* name() const noexcept override { return "gongjv file"; }
  std::string message(int code) const override {
    switch (static_cast<file_error>(code)) {
      case file_error::cannot_open_input:
        return detail::tr("cannot open the input file");
      case file_error::cannot_read_input:
        return detail::tr("cannot read the input file");
      case file_error::input_empty:
        return detail::tr("the input file is empty");
      case file_error::not_an_envelope:
        return detail::tr("the input is damaged or not an encrypted file");
      case file_error::cannot_open_output:
        return detail::tr("cannot open the output file");
      case file_error::cannot_write_output:
        return detail::tr("cannot write the output file");
      case file_error::out_of_memory:
        return detail::tr("out of memory");
      case file_error::input_changed:
        return detail::tr("the input file changed while it was read");
    }
    return detail::tr("unknown gongjv file error");
  }
};

}  // namespace

const std::error_category& file_error_category() noexcept {
  static const file_error_category_type category;
  return category;
}

bool jami::encryptFile(const std::string& input_path, const std::string& output_path) {
  return reported(encrypt_whole_file(input_path, output_path));
}

bool jami::decryptFile(const std::string& input_path, const std::string& output_path) {
  return reported(decrypt_whole_file(input_path, output_path));
}

bool jami::encryptFile(const std::string& input_path, const std::string& output_path,
                       std::error_code& error, std::error_code& system_error) noexcept {
  return handed_back(encrypt_whole_file(input_path, output_path), error, system_error);
}

bool jami::decryptFile(const std::string& input_path, const std::string& output_path,
                       std::error_code& error, std::error_code& system_error) noexcept {
  return handed_back(decrypt_whole_file(input_path, output_path), error, system_error);
}

bool jami::encryptFile(const std::string& input_path, const std::string& output_path,
                       std::error_code& error) noexcept {
  std::error_code system_error;
  return encryptFile(input_path, output_path, error, system_error);
}

bool jami::decryptFile(const std::string& input_path, const std::string& output_path,
                       std::error_code& error) noexcept {
  std::error_code system_error;
  return decryptFile(input_path, output_path, error, system_error);
}

detail::file_command_outcome detail::encrypt_file_for_command(const std::string& input_path,
                                                              const std::string& output_path,
                                                              bool force) {
  return command_outcome(encrypt_whole_file(
      input_path, output_path, force ? for_terminal::anything : for_terminal::nothing));
}

detail::file_command_outcome detail::decrypt_file_for_command(const std::string& input_path,
                                                              const std::string& output_path,
                                                              bool force) {
  return command_outcome(decrypt_whole_file(input_path, output_path,
                                            force ? for_terminal::anything : for_terminal::text));
}

bool jami::isEncryptedFileValid(const std::string& path) noexcept {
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
    if (result.outcome == read_outcome::too_large) {
      return {file_verdict::unreadable, memory_failure(result.limit)};
    }
    if (result.outcome == read_outcome::changed) {
      return {file_verdict::unreadable, detail::tr(changed_while_read)};
    }
    if (result.outcome != read_outcome::read) {
      return {file_verdict::unreadable, detail::tr_reason(result.error.message())};
    }
    const bool intact =
        content.size > 0 && detail::open_in_place(content.buffer.data(), content.size) > 0;
    return {intact ? file_verdict::intact : file_verdict::not_intact, {}};
  } catch (const std::bad_alloc&) {
    return {file_verdict::unreadable,
            detail::tr_reason(std::make_error_code(std::errc::not_enough_memory).message())};
  }
}

void secure_standard_streams() {
  platform::secure_standard_streams();
}

}  // namespace gongjv
