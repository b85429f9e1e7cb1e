// The codec: libdeflate with compressors (per level) and decompressors kept
// for reuse (allocating one costs more than compressing a small file), or
// zlib's one-shot calls.
#include "engine/codec.h"

#include <zlib.h>

#include <atomic>
#include <mutex>
#include <vector>

#ifdef ZORBEX_WITH_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace engine {

namespace {

#ifdef ZORBEX_WITH_LIBDEFLATE
std::atomic<CodecBackend> backend{CodecBackend::Libdeflate};

int LibdeflateLevel(CodecLevel level) {
  switch (level) {
    case CodecLevel::Fastest: return 1;
    case CodecLevel::Best: return 12;
    case CodecLevel::Stored: return 0;
    case CodecLevel::Default: break;
  }
  return 6;
}

// Compressors (one kind per level) and decompressors are kept for reuse in
// free lists shared by every thread: a call borrows one and gives it back
// when it is done, so there are never more of a kind than calls that ran at
// the same time (the workers), and they are freed when the program ends.
// No per-thread storage with a destructor is involved: some hosts' thread
// runtimes cannot run such destructors safely when a worker thread ends.
template <typename Codec>
class CodecPool {
 public:
  using Allocate = Codec* (*)(int);
  using Free = void (*)(Codec*);
  CodecPool(Allocate allocate, Free release) : allocate_(allocate), release_(release) {}
  ~CodecPool() {
    for (auto& list : spare_)
      for (Codec* codec : list) release_(codec);
  }
  CodecPool(const CodecPool&) = delete;
  CodecPool& operator=(const CodecPool&) = delete;

  // A codec of the kind, or nullptr when none can be allocated.
  Codec* Borrow(int kind) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto& list = spare_[kind];
      if (!list.empty()) {
        Codec* codec = list.back();
        list.pop_back();
        return codec;
      }
    }
    return allocate_(kind);
  }
  void GiveBack(int kind, Codec* codec) {
    if (codec == nullptr) return;
    std::lock_guard<std::mutex> lock(mutex_);
    spare_[kind].push_back(codec);
  }

 private:
  Allocate allocate_;
  Free release_;
  std::mutex mutex_;
  std::vector<Codec*> spare_[4];
};

// Kinds are the levels' indexes (CodecLevel); a decompressor has one kind.
CodecPool<libdeflate_compressor>& Compressors() {
  static CodecPool<libdeflate_compressor> pool(
      [](int kind) { return libdeflate_alloc_compressor(LibdeflateLevel(static_cast<CodecLevel>(kind))); },
      libdeflate_free_compressor);
  return pool;
}

CodecPool<libdeflate_decompressor>& Decompressors() {
  static CodecPool<libdeflate_decompressor> pool([](int) { return libdeflate_alloc_decompressor(); },
                                                 libdeflate_free_decompressor);
  return pool;
}

// Holds a borrowed codec for one call.
template <typename Codec>
class Borrowed {
 public:
  Borrowed(CodecPool<Codec>& pool, int kind) : pool_(pool), kind_(kind), codec_(pool.Borrow(kind)) {}
  ~Borrowed() { pool_.GiveBack(kind_, codec_); }
  Borrowed(const Borrowed&) = delete;
  Borrowed& operator=(const Borrowed&) = delete;
  Codec* get() const { return codec_; }

 private:
  CodecPool<Codec>& pool_;
  int kind_;
  Codec* codec_;
};
#else
std::atomic<CodecBackend> backend{CodecBackend::Zlib};
#endif

int ZlibLevel(CodecLevel level) {
  switch (level) {
    case CodecLevel::Fastest: return 1;
    case CodecLevel::Best: return 9;
    case CodecLevel::Stored: return 0;
    case CodecLevel::Default: break;
  }
  return Z_DEFAULT_COMPRESSION;
}

// Data deflate cannot shrink (compressed media, random bytes) costs about as
// much to try as text and gains nothing.  A large input is first tried on
// a few samples at the fastest level; when none of them shrinks by 2%, the
// input goes into the stream's own stored blocks at once.  Only a choice of
// speed: the stream is an ordinary zlib stream either way, and a rare
// input whose samples mislead is merely stored rather than deflated.
constexpr size_t kProbeThreshold = size_t(1) << 20;  // inputs below are always deflated
constexpr size_t kProbeSample = size_t(64) << 10;

// Whether a sample deflates into 98% of its length.
bool SampleShrinks(const uint8_t* sample) {
  std::vector<uint8_t> room(kProbeSample * 98 / 100);
#ifdef ZORBEX_WITH_LIBDEFLATE
  if (backend == CodecBackend::Libdeflate) {
    const Borrowed<libdeflate_compressor> borrowed(Compressors(), static_cast<int>(CodecLevel::Fastest));
    if (borrowed.get() == nullptr) return true;
    return libdeflate_deflate_compress(borrowed.get(), sample, kProbeSample, room.data(), room.size()) != 0;
  }
#endif
  uLongf written = uLongf(room.size());
  return compress2(room.data(), &written, sample, uLong(kProbeSample), ZlibLevel(CodecLevel::Fastest)) == Z_OK;
}

bool LooksIncompressible(const uint8_t* source, size_t length) {
  if (length < kProbeThreshold) return false;
  const size_t last = length - kProbeSample;
  for (const size_t at : {size_t(0), last / 2, last})
    if (SampleShrinks(source + at)) return false;
  return true;
}

}  // namespace

void SetCodecBackend(CodecBackend wanted) {
#ifdef ZORBEX_WITH_LIBDEFLATE
  backend = wanted;
#else
  (void)wanted;  // zlib is the only codec of this build
#endif
}

uint8_t CodecCompress(const uint8_t* source, size_t length, CodecLevel level, TArrayOfByte& output) {
  // The codecs want a valid pointer even for an empty source.
  static const uint8_t kEmpty = 0;
  if (source == nullptr) source = &kEmpty;
  output.clear();
  if (level != CodecLevel::Stored && LooksIncompressible(source, length)) level = CodecLevel::Stored;
#ifdef ZORBEX_WITH_LIBDEFLATE
  if (backend == CodecBackend::Libdeflate) {
    const Borrowed<libdeflate_compressor> borrowed(Compressors(), static_cast<int>(level));
    libdeflate_compressor* compressor = borrowed.get();
    if (compressor == nullptr) return brCodecNoMemory;
    if (!TryResize(output, libdeflate_zlib_compress_bound(compressor, length))) return brNoMemory;
    const size_t written = libdeflate_zlib_compress(compressor, source, length, output.data(), output.size());
    if (written == 0) return brNoRoom;
    output.resize(written);
    return 0;
  }
#endif
  if (length > uLong(-1)) return brNoMemory;
  uLongf written = compressBound(uLong(length));
  if (!TryResize(output, written)) return brNoMemory;
  switch (compress2(output.data(), &written, source, uLong(length), ZlibLevel(level))) {
    case Z_OK: break;
    case Z_BUF_ERROR: return brNoRoom;
    case Z_MEM_ERROR: return brCodecNoMemory;
    case Z_STREAM_ERROR: return brDamaged;
    default: return brOther;
  }
  output.resize(written);
  return 0;
}

uint8_t CodecDecompress(const uint8_t* source, size_t length, uint8_t* output, size_t capacity, size_t& produced) {
  produced = 0;
  static uint8_t spare = 0;
  if (output == nullptr) output = &spare;  // an empty output still needs a pointer
#ifdef ZORBEX_WITH_LIBDEFLATE
  if (backend == CodecBackend::Libdeflate) {
    const Borrowed<libdeflate_decompressor> borrowed(Decompressors(), 0);
    libdeflate_decompressor* decompressor = borrowed.get();
    if (decompressor == nullptr) return brCodecNoMemory;
    switch (libdeflate_zlib_decompress(decompressor, source, length, output, capacity, &produced)) {
      case LIBDEFLATE_SUCCESS: return 0;
      case LIBDEFLATE_INSUFFICIENT_SPACE: return brNoRoom;
      default: return brDamaged;
    }
  }
#endif
  uLongf written = uLongf(capacity);
  const int result = uncompress(output, &written, source, uLong(length));
  produced = written;
  switch (result) {
    case Z_OK: return 0;
    case Z_BUF_ERROR: return brNoRoom;
    case Z_MEM_ERROR: return brCodecNoMemory;
    case Z_DATA_ERROR: return brDamaged;
    default: return brOther;
  }
}

uint8_t CodecDecompressPrefix(const uint8_t* source, size_t length, uint8_t* output, size_t capacity, size_t& produced,
                              size_t& consumed) {
  produced = 0;
  consumed = 0;
  static uint8_t spare = 0;
  if (output == nullptr) output = &spare;
#ifdef ZORBEX_WITH_LIBDEFLATE
  if (backend == CodecBackend::Libdeflate) {
    const Borrowed<libdeflate_decompressor> borrowed(Decompressors(), 0);
    libdeflate_decompressor* decompressor = borrowed.get();
    if (decompressor == nullptr) return brCodecNoMemory;
    switch (libdeflate_zlib_decompress_ex(decompressor, source, length, output, capacity, &consumed, &produced)) {
      case LIBDEFLATE_SUCCESS: return 0;
      case LIBDEFLATE_INSUFFICIENT_SPACE: return brNoRoom;
      default: return brDamaged;
    }
  }
#endif
  if (length > uLong(-1) || capacity > uLong(-1)) return brNoRoom;
  uLongf written = uLongf(capacity);
  uLong used = uLong(length);
  const int result = uncompress2(output, &written, source, &used);
  produced = written;
  consumed = used;
  switch (result) {
    case Z_OK: return 0;
    case Z_BUF_ERROR: return brNoRoom;
    case Z_MEM_ERROR: return brCodecNoMemory;
    default: return brDamaged;
  }
}

uint32_t CodecCrc32(const uint8_t* data, size_t length) {
#ifdef ZORBEX_WITH_LIBDEFLATE
  if (backend == CodecBackend::Libdeflate) return libdeflate_crc32(0, data, length);
#endif
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes at most 4 GiB - 1 bytes a call.
  while (length > 0) {
    const uInt piece = length > 0x40000000u ? 0x40000000u : uInt(length);
    crc = crc32(crc, data, piece);
    data += piece;
    length -= piece;
  }
  return uint32_t(crc);
}

}  // namespace engine
