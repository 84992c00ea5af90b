// The text is read into one buffer, sized from the file when standard input is one and grown
// without copying otherwise; it is sealed or opened in place and written out a piece at a time,
// so its hex form never exists whole.
#include "jami/command_streams.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#include "jami/command_files.h"
#include "jami/envelope.h"
#include "jami/hex_form.h"
#include "jami/text_memory.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "translation.h"

namespace gongjv::detail {
namespace {

// The hex text handled at a time: read and turned into bytes, or made from bytes and written.
constexpr std::size_t hex_piece = std::size_t{1} << 20;

// The process's own streams, as the file functions name them: held, never closed.
constexpr const char* standard_input = "/dev/stdin";
constexpr const char* standard_output = "/dev/stdout";

// What a pipe holds: the least room worth a read when standard input does not tell its size.
constexpr std::size_t read_step = std::size_t{1} << 16;

// outcome, with the system's reason for it in reason.
stream_outcome failed(stream_outcome outcome, const std::error_code& error, std::string& reason) {
  reason = tr_reason(error.message());
  return outcome;
}

// count + extra bytes as a size; SIZE_MAX, which no memory holds, when they do not fit one.
std::size_t room_for(std::uint64_t count, std::size_t extra) {
  return count <= SIZE_MAX - extra ? static_cast<std::size_t>(count) + extra : SIZE_MAX;
}

// A file that told its size is read for exactly that many bytes and must end there, so that
// the text is the file as it was; what changed under the read is refused with reason saying so.
stream_outcome changed(std::string& reason) {
  reason = tr("changed while it was read");
  return stream_outcome::cannot_read;
}

// After the size input told has been read: done when the file still ends there.
stream_outcome confirm_end(const platform::input_file& input, std::string& reason) {
  std::error_code error;
  if (platform::ended_as_opened(input, error)) return stream_outcome::done;
  return error ? failed(stream_outcome::cannot_read, error, reason) : changed(reason);
}

// Reads standard input into memory at [lead, lead + size), with trail bytes free behind it.
stream_outcome read_whole_input(text_memory& memory, std::size_t lead, std::size_t trail,
                                std::size_t& size, std::string& reason) {
  const auto opened = platform::open_input(standard_input);
  if (opened.error) return failed(stream_outcome::cannot_read, opened.error, reason);
  const platform::file input = opened.f;
  const std::uint64_t told = opened.size;
  if (told) {
    if (!memory.make_room(room_for(told, lead + trail))) return stream_outcome::out_of_memory;
    // The file is read in whole at once.
    platform::prepare_for_filling(memory.data(), memory.size());
  } else if (!memory.make_room(lead + read_step + trail)) {
    return stream_outcome::out_of_memory;
  }
  size = 0;
  while (!told || size < told) {
    if (lead + size + trail == memory.size() && !memory.make_room(memory.size() + read_step)) {
      return stream_outcome::out_of_memory;
    }
    std::size_t room = memory.size() - lead - size - trail;
    if (told && told - size < room) room = static_cast<std::size_t>(told - size);
    const auto got = platform::read_some(input, memory.data() + lead + size, room);
    if (got.error) return failed(stream_outcome::cannot_read, got.error, reason);
    if (got.count == 0) return told ? changed(reason) : stream_outcome::done;
    size += got.count;
  }
  return confirm_end(opened, reason);
}

// The hex form of bytes[0, size) and a line end on standard output.
stream_outcome write_hex_line(const unsigned char* bytes, std::size_t size, std::string& reason) {
  const auto output = platform::open_output(standard_output);
  if (output.error) return failed(stream_outcome::cannot_write, output.error, reason);
  const auto text = std::make_unique_for_overwrite<char[]>(hex_piece + 1);
  for (std::size_t done = 0; done < size;) {
    const std::size_t n = std::min(hex_piece / 2, size - done);
    write_hex(bytes + done, n, text.get());
    done += n;
    std::size_t length = 2 * n;
    if (done == size) text[length++] = '\n';
    if (auto error = platform::write_all(
            output.f, reinterpret_cast<const unsigned char*>(text.get()), length)) {
      return failed(stream_outcome::cannot_write, error, reason);
    }
  }
  return stream_outcome::done;
}

// Reads the hex form on standard input into the bytes it spells, at memory[0, size).
stream_outcome read_hex_input(text_memory& memory, std::size_t& size, std::string& reason) {
  const auto opened = platform::open_input(standard_input);
  if (opened.error) return failed(stream_outcome::cannot_read, opened.error, reason);
  const platform::file input = opened.f;
  // A file says how much room its bytes need; the room is not mapped ahead, so that a text that
  // is no hex form fails at its first bad piece, having cost no more than that.
  if (opened.size && !memory.make_room(room_for(opened.size / 2, 1))) {
    return stream_outcome::out_of_memory;
  }
  const auto text = std::make_unique_for_overwrite<char[]>(hex_piece);
  const std::uint64_t told = opened.size;
  hex_reader reader;
  size = 0;
  for (std::uint64_t read = 0; !told || read < told;) {
    const std::size_t wanted =
        told && told - read < hex_piece ? static_cast<std::size_t>(told - read) : hex_piece;
    const auto got =
        platform::read_some(input, reinterpret_cast<unsigned char*>(text.get()), wanted);
    if (got.error) return failed(stream_outcome::cannot_read, got.error, reason);
    if (got.count == 0 && told) return changed(reason);
    if (got.count == 0) break;
    const std::size_t piece = got.count;
    read += piece;
    if (!memory.make_room(size + (piece + 1) / 2)) return stream_outcome::out_of_memory;
    size += reader.take(text.get(), piece, memory.data() + size);
    if (!reader.intact()) return stream_outcome::not_hex_form;
  }
  if (told) {
    if (const auto end = confirm_end(opened, reason); end != stream_outcome::done) return end;
  }
  return reader.complete() ? stream_outcome::done : stream_outcome::not_hex_form;
}

// Says which limit the text passed, when one did.
stream_outcome memory_outcome(const text_memory& memory, stream_outcome outcome,
                              std::string& detail) {
  if (const auto bound = memory.past_bound(); outcome == stream_outcome::out_of_memory && bound) {
    detail = memory_bound_text(*bound);
  }
  return outcome;
}

stream_outcome encode_text(text_memory& envelope, std::string& reason) {
  std::size_t plain_size = 0;
  // The plain text goes where the envelope will hold it: behind the marker, with room for the
  // rounds' checksums after it.
  constexpr std::size_t lead = 1, trail = envelope_size(1) - lead - 1;
  const stream_outcome read = read_whole_input(envelope, lead, trail, plain_size, reason);
  if (read != stream_outcome::done) return read;
  if (plain_size == 0) return stream_outcome::empty_input;
  seal_in_place(envelope.data(), plain_size);
  return write_hex_line(envelope.data(), envelope_size(plain_size), reason);
}

stream_outcome decode_text(text_memory& envelope, std::string& reason, bool force) {
  std::size_t size = 0;
  const stream_outcome read = read_hex_input(envelope, size, reason);
  if (read != stream_outcome::done) return read;
  const std::size_t plain_size = open_in_place(envelope.data(), size);
  if (plain_size == 0) return stream_outcome::not_hex_form;
  const auto output = platform::open_output(standard_output);
  if (output.error) return failed(stream_outcome::cannot_write, output.error, reason);
  if (!force && platform::is_terminal(output.f) &&
      holds_terminal_controls(envelope.data() + 1, plain_size)) {
    return stream_outcome::kept_off_terminal;
  }
  if (auto error = platform::write_all(output.f, envelope.data() + 1, plain_size)) {
    return failed(stream_outcome::cannot_write, error, reason);
  }
  return stream_outcome::done;
}

}  // namespace

stream_outcome encode_standard_input(std::string& detail) noexcept try {
  text_memory envelope;
  return memory_outcome(envelope, encode_text(envelope, detail), detail);
} catch (const std::bad_alloc&) {
  return stream_outcome::out_of_memory;
}

stream_outcome decode_standard_input(std::string& detail, bool force) noexcept try {
  text_memory envelope;
  return memory_outcome(envelope, decode_text(envelope, detail, force), detail);
} catch (const std::bad_alloc&) {
  return stream_outcome::out_of_memory;
}

}  // namespace gongjv::detail
