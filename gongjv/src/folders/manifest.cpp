/*
 * Writes a manifest of the content a tree's files are meant to have, generated from seed and path
 * and not read from disk. each_tree_file lists the paths into manifest_writer, whose ring passes
 * them to worker threads and takes the digests back in the same order. The calling thread alone
 * composes lines, gathers them in out_ and hands them to write, so write needs no locking. finish
 * must follow the last path, or the lines still held are lost. The public functions below choose
 * the part, the threads and the output.
 */
#include "folders/manifest.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "folders/content.h"
#include "folders/files_of_tree.h"
#include "platform/files.h"
#include "platform/sha256.h"

namespace gongjv::folders {

namespace {

constexpr std::size_t chunk_size = 64 << 10;

// Belongs to one thread at a time, as chunk_ and hash_ are overwritten by each file. The same
// hash_ serves file after file, so finish has to leave it ready for the next.
class file_hasher {
 public:
  explicit file_hasher(const tree_files& files) : files_(files), chunk_(chunk_size) {}

  std::array<unsigned char, 32> digest(std::string_view path) {
    const file_key key = key_of_file(files_.seed, path);
    const std::uint64_t size = size_of_file(key, files_.smallest, files_.largest);
    // A file of 150000 bytes goes through as 65536, 65536 and 18928. An empty one skips the loop
    // and gets the digest of no bytes.
    for (std::uint64_t at = 0; at < size;) {
      const std::size_t count =
          static_cast<std::size_t>(std::min<std::uint64_t>(chunk_size, size - at));
      fill_content(key, at, chunk_.data(), count);
      hash_.update(chunk_.data(), count);
      at += count;
    }
    return hash_.finish();
  }

 private:
  const tree_files& files_;
  std::vector<char> chunk_;
  platform::sha256 hash_;
};

// Lines are composed in the tree's order while threads hash the files ahead of them, in a
// ring of paths that bounds the memory; the calling thread lists the files and writes the
// lines, and hashes itself when no thread could be started.
class manifest_writer {
 public:
  manifest_writer(const tree_files& files, unsigned threads,
                  const std::function<std::error_code(std::string_view)>& write)
      : files_(files), write_(write), own_hasher_(files) {
    // The calling thread counts as one: threads of 4 starts 3 workers, and 1 starts none, which
    // makes add hash by itself. The members declared after workers_ are already built here, so a
    // worker can use them at once.
    for (unsigned started = 1; started < threads; ++started) {
      try {
        workers_.emplace_back([this] { hash_in_turn(); });
      } catch (const std::exception&) {  // no thread to be had, or no memory for it
        break;
      }
    }
  }
  manifest_writer(const manifest_writer&) = delete;
  manifest_writer& operator=(const manifest_writer&) = delete;
  ~manifest_writer() { stop_workers(); }

  void add(std::string_view path) {
    // The walk cannot be stopped from here, so paths after a failed write are dropped.
    if (error_) return;
    if (workers_.empty()) {
      out_ += manifest_line(own_hasher_.digest(path), path);
      flush_when_full();
      return;
    }
    // A slot is reused only once its line is written: path 5000 goes to slot 904, which path 904
    // must have left first. After queueing, lines already finished at the front are written
    // without waiting.
    std::unique_lock lock(mutex_);
    while (filled_ - written_ == ring_size) write_oldest(lock);
    entry& slot = ring_[filled_ % ring_size];
    slot.path.assign(path);
    slot.done = false;
    ++filled_;
    hashing_.notify_one();
    while (written_ < filled_ && ring_[written_ % ring_size].done) write_oldest(lock);
  }

  std::error_code finish() {
    {
      std::unique_lock lock(mutex_);
      while (written_ < filled_ && !error_) write_oldest(lock);
    }
    stop_workers();
    // What is left is the last piece, smaller than chunk_size. An empty manifest never calls
    // write.
    if (!error_ && !out_.empty()) error_ = write_(out_);
    return error_;
  }

 private:
  static constexpr std::uint64_t ring_size = 4096;
  struct entry {
    std::string path;
    std::array<unsigned char, 32> digest{};
    bool done = false;
  };

  void hash_in_turn() {
    file_hasher hasher(files_);
    std::unique_lock lock(mutex_);
    for (;;) {
      hashing_.wait(lock, [this] { return taken_ < filled_ || ending_; });
      // Ending does not drop queued paths: a worker leaves only when none is left to take.
      if (taken_ == filled_) return;
      entry& slot = ring_[taken_++ % ring_size];
      // Hashing runs unlocked. The slot stays this worker's until done is set, since add refills
      // it only after write_oldest has passed it.
      lock.unlock();
      try {
        slot.digest = hasher.digest(slot.path);
      } catch (...) {
        lock.lock();
        if (!failure_) failure_ = std::current_exception();
        // Set on failure too, or write_oldest would wait for this slot forever.
        slot.done = true;
        done_.notify_all();
        continue;
      }
      lock.lock();
      slot.done = true;
      done_.notify_all();
    }
  }

  // With the lock held: waits for the oldest line's hash and writes the line.
  void write_oldest(std::unique_lock<std::mutex>& lock) {
    entry& slot = ring_[written_ % ring_size];
    done_.wait(lock, [&] { return slot.done; });
    // The failure may come from a later file than this slot's. The lock is released first because
    // stop_workers takes the mutex itself; once the workers are joined, nothing else touches
    // failure_.
    if (failure_) {
      lock.unlock();
      stop_workers();
      std::rethrow_exception(failure_);
    }
    out_ += manifest_line(slot.digest, slot.path);
    ++written_;
    // Workers go on hashing during a slow write. The lock is held again on return, as the callers'
    // loops read the counters.
    lock.unlock();
    flush_when_full();
    lock.lock();
  }

  void flush_when_full() {
    if (out_.size() < chunk_size || error_) return;
    error_ = write_(out_);
    out_.clear();
  }

  void stop_workers() {
    {
      // Set under the lock, so that a worker between its check and its sleep cannot miss it. The
      // destructor may call this again after finish: workers_ is then empty and nothing is joined
      // twice.
      std::lock_guard lock(mutex_);
      ending_ = true;
    }
    hashing_.notify_all();
    for (auto& worker : workers_) worker.join();
    workers_.clear();
  }

  const tree_files& files_;
  const std::function<std::error_code(std::string_view)>& write_;
  file_hasher own_hasher_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable hashing_, done_;
  // Never resized, so references to slots stay good while the lock is released.
  std::vector<entry> ring_ = std::vector<entry>(ring_size);
  std::uint64_t filled_ = 0, taken_ = 0, written_ = 0;
  bool ending_ = false;
  std::exception_ptr failure_;
  std::string out_;
  std::error_code error_;
};

}  // namespace

std::string manifest_line(const std::array<unsigned char, 32>& digest, std::string_view path) {
  static const char digits[] = "0123456789abcdef";
  const bool escaped = path.find_first_of("\\\n\r") != std::string_view::npos;
  std::string line;
  // Exact for a plain path: backslash room, 64 hex digits, two spaces, path and line end. Escapes
  // may make the string grow once more.
  line.reserve(1 + 64 + 2 + path.size() + 1);
  if (escaped) line += '\\';
  for (const unsigned char byte : digest) {
    line += digits[byte >> 4];
    line += digits[byte & 15];
  }
  line += "  ";
  for (const char c : path) {
    if (!escaped) {
      line += c;
    } else if (c == '\\') {
      line += "\\\\";
    } else if (c == '\n') {
      line += "\\n";
    } else if (c == '\r') {
      line += "\\r";
    } else {
      line += c;
    }
  }
  line += '\n';
  return line;
}

std::error_code write_manifest(const tree_shape& shape, const tree_part& part, unsigned threads,
                               const std::function<std::error_code(std::string_view)>& write) {
  // An exception from hashing leaves through add or finish, and the writer's destructor still
  // joins the workers.
  manifest_writer writer(shape.files, threads, write);
  each_tree_file(shape, part, [&](std::string_view path) { writer.add(path); });
  return writer.finish();
}

}  // namespace gongjv::folders

namespace gongjv {

namespace {

// "-" is standard output, written through as the stream names are.
std::string output_path(const std::string& path) {
  return path == "-" ? "/dev/stdout" : path;
}

}  // namespace

std::error_code write_tree_manifest(const tree_shape& shape, const std::string& path,
                                    const tree_options& options) {
  if (shape.layers < 0 || shape.per_folder < 0 || options.jobs > tree_options::most_jobs ||
      options.share.count == 0 || options.share.index >= options.share.count) {
    return std::make_error_code(std::errc::invalid_argument);
  }
  const tree_part part = part_of_tree(shape.layers, shape.per_folder, options.share);
  // hardware_concurrency may give 0 when the number is unknown, hence at least 1.
  const unsigned jobs =
      options.jobs > 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
  const unsigned threads = std::min(jobs, most_tree_threads);
  const auto write_to = [&](platform::file f) {
    return folders::write_manifest(shape, part, threads, [f](std::string_view text) {
      return platform::write_all(f, reinterpret_cast<const unsigned char*>(text.data()),
                                 text.size());
    });
  };
  const platform::output_target target = platform::open_output(output_path(path));
  if (target.error) return target.error;
  // No file here means that the manifest goes through replace_file, which calls write_to with a
  // file of its own.
  if (target.f == platform::no_file)
    return platform::replace_file(target.replaced_path, write_to).error;
  std::error_code error = write_to(target.f);
  if (!target.held) {
    // An error from closing is reported too, but does not hide an earlier one from writing.
    const std::error_code closed = platform::close_file(target.f);
    if (!error) error = closed;
  }
  return error;
}

// Takes the same branches as write_tree_manifest but writes no lines, so a bad path shows before
// any hashing.
std::error_code manifest_writable(const std::string& path) {
  const platform::output_target target = platform::open_output(output_path(path));
  if (target.error) return target.error;
  if (target.f == platform::no_file) return platform::check_replaceable(target.replaced_path);
  if (!target.held) platform::close_file(target.f);
  return {};
}

}  // namespace gongjv
