// The codec: libdeflate with a compressor and a decompressor kept per thread
// and per level (allocating one costs more than compressing a small file),
// or zlib's one-shot calls.
#include "engine/codec.h"

#include <zlib.h>

#include <atomic>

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

// One compressor per level and one decompressor, per thread, freed when the
// thread ends.
struct ThreadCodecs {
  libdeflate_compressor* compressors[4] = {};
  libdeflate_decompressor* decompressor = nullptr;
  ~ThreadCodecs() {
    for (libdeflate_compressor* c : compressors)
      if (c != nullptr) libdeflate_free_compressor(c);
    if (decompressor != nullptr) libdeflate_free_decompressor(decompressor);
  }
};
thread_local ThreadCodecs codecs;

libdeflate_compressor* Compressor(CodecLevel level) {
  libdeflate_compressor*& c = codecs.compressors[static_cast<int>(level)];
  if (c == nullptr) c = libdeflate_alloc_compressor(LibdeflateLevel(level));
  return c;
}

libdeflate_decompressor* Decompressor() {
  if (codecs.decompressor == nullptr) codecs.decompressor = libdeflate_alloc_decompressor();
  return codecs.decompressor;
}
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
#ifdef ZORBEX_WITH_LIBDEFLATE
  if (backend == CodecBackend::Libdeflate) {
    libdeflate_compressor* compressor = Compressor(level);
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
    libdeflate_decompressor* decompressor = Decompressor();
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
