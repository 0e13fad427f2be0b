/*
 * Expands a Compressed Data body with zlib or libbz2, handing over the whole input at once and
 * draining output in 16384-octet chunks. Each library stream sits in a small holder that starts it
 * in the constructor and ends it in the destructor, so every throw inside the loops still ends the
 * stream. Before each chunk is appended, its size is checked against the room left under
 * maxOutput, so the output never grows past that limit.
 */
#include "data/openpgp/OpenPgpDecompressor.h"

#include <cstdint>

#include <bzlib.h>
#include <zlib.h>

#include "data/openpgp/OpenPgpError.h"

namespace brelunt {

namespace {

// The algorithm numbers carried in the first octet of a Compressed Data body.
constexpr int kUncompressed = 0;
constexpr int kZip = 1;
constexpr int kZlib = 2;
constexpr int kBzip2 = 3;

// One zlib inflate stream, ended when it goes away.
class InflateStream {
public:
  // A failed start throws here, so the destructor only ever runs for a stream that was started.
  explicit InflateStream(int windowBits) {
    if (inflateInit2(&stream_, windowBits) != Z_OK) throw OpenPgpError("The decompressor cannot start");
  }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;
  ~InflateStream() { inflateEnd(&stream_); }
  z_stream& get() { return stream_; }

private:
  z_stream stream_{};
};

// One libbz2 decompression stream, ended when it goes away.
class Bzip2Stream {
public:
  Bzip2Stream() {
    if (BZ2_bzDecompressInit(&stream_, 0, 0) != BZ_OK) throw OpenPgpError("The decompressor cannot start");
  }
  Bzip2Stream(const Bzip2Stream&) = delete;
  Bzip2Stream& operator=(const Bzip2Stream&) = delete;
  ~Bzip2Stream() { BZ2_bzDecompressEnd(&stream_); }
  bz_stream& get() { return stream_; }

private:
  bz_stream stream_{};
};

std::string expandBzip2(std::string_view compressed, std::size_t maxOutput) {
  Bzip2Stream decompressor;
  bz_stream& stream = decompressor.get();
  stream.next_in = const_cast<char*>(compressed.data());
  stream.avail_in = static_cast<unsigned>(compressed.size());

  std::string out;
  char chunk[16384];
  for (;;) {
    stream.next_out = chunk;
    stream.avail_out = sizeof chunk;
    const int result = BZ2_bzDecompress(&stream);
    const std::size_t produced = sizeof chunk - stream.avail_out;
    // out never exceeds maxOutput, so the subtraction cannot wrap. With a limit of 1 MiB and 100
    // octets of room left, a full 16384-octet chunk throws.
    if (produced > maxOutput - out.size()) throw OpenPgpError("The compressed data expand beyond the allowed size");
    out.append(chunk, produced);
    if (result == BZ_STREAM_END) return out;
    if (result != BZ_OK) throw OpenPgpError("The compressed data are damaged");
    // BZ_OK with no input left and nothing produced means the stream cannot progress to its end
    // marker.
    if (stream.avail_in == 0 && produced == 0) throw OpenPgpError("The compressed data are cut short");
  }
}

}  // namespace

std::string OpenPgpDecompressor::expand(int algorithm, std::string_view compressed, std::size_t maxOutput) {
  if (algorithm == kUncompressed) {
    // Uncompressed data are copied as they are, under the same size limit.
    if (compressed.size() > maxOutput) throw OpenPgpError("The compressed data expand beyond the allowed size");
    return std::string(compressed);
  }
  if (algorithm != kZip && algorithm != kZlib && algorithm != kBzip2) {
    throw OpenPgpError("The message uses the unsupported compression algorithm " + std::to_string(algorithm));
  }
  // avail_in in both libraries is an unsigned int, so a larger input could not be handed over in
  // one piece.
  if (compressed.size() > UINT32_MAX) throw OpenPgpError("The compressed data are too large");
  if (algorithm == kBzip2) return expandBzip2(compressed, maxOutput);
  // Negative window bits make zlib read raw deflate with no header, the ZIP form; positive bits
  // expect the zlib header and checksum.
  InflateStream inflater(algorithm == kZip ? -MAX_WBITS : MAX_WBITS);
  z_stream& stream = inflater.get();
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());

  std::string out;
  char chunk[16384];
  for (;;) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk);
    stream.avail_out = sizeof chunk;
    const int result = inflate(&stream, Z_NO_FLUSH);
    const std::size_t produced = sizeof chunk - stream.avail_out;
    if (produced > maxOutput - out.size()) throw OpenPgpError("The compressed data expand beyond the allowed size");
    out.append(chunk, produced);
    if (result == Z_STREAM_END) return out;
    // Z_BUF_ERROR with all input consumed means the stream stopped before its end marker. With
    // input still left, the same result falls through and counts as damage.
    if (result == Z_BUF_ERROR && stream.avail_in == 0) throw OpenPgpError("The compressed data are cut short");
    if (result != Z_OK) throw OpenPgpError("The compressed data are damaged");
  }
}

}  // namespace brelunt
