// The five-round envelope over a caller's buffer, in place: the one fast path under
// jami::encryptFiveTimes, jami::decryptFiveTimes and the file functions, so that a file of
// N bytes needs one buffer of N + 6 bytes and no copies.
#pragma once

#include <cstddef>
#include <string>

namespace gongjv::detail {

// Size of the envelope of a plain text of plain_size bytes (1 for the empty text).
constexpr std::size_t envelope_size(std::size_t plain_size) {
  return plain_size == 0 ? 1 : plain_size + 6;
}

// buffer holds envelope_size(plain_size) bytes, with the plain text at buffer[1, 1 + plain_size).
// Afterwards the whole buffer is the envelope.
void seal_in_place(unsigned char* buffer, std::size_t plain_size);

// buffer[0, size) holds an envelope. On success the plain text is buffer[1, 1 + result) and the
// result is its length; 0 means the envelope does not decrypt (or decrypts to the empty text).
// On failure the buffer's content is unspecified. Never throws.
std::size_t open_in_place(unsigned char* buffer, std::size_t size) noexcept;

// The same two between separate buffers, for callers that copy anyway: the copy is part of the
// first round, which saves two passes. envelope has room for envelope_size(plain_size) bytes;
// plain has room for size bytes and receives the plain text at plain[0, result).
void seal_copy(const unsigned char* plain, std::size_t plain_size, unsigned char* envelope);
std::size_t open_copy(const unsigned char* envelope, std::size_t size,
                      unsigned char* plain) noexcept;

// An empty string with room for size bytes, readied for filling (huge pages, mapped at once):
// the one allocation of an envelope or a hex form.
std::string large_buffer(std::size_t size);

// open_in_place, but leaves the plain text back to front at buffer[1, 1 + result): a caller
// that moves the text anyway reverses it on the way and saves a pass.
std::size_t open_in_place_reversed(unsigned char* buffer, std::size_t size) noexcept;

}  // namespace gongjv::detail
