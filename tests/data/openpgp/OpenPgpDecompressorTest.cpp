/*
 * Tests OpenPgpDecompressor::expand, which takes an OpenPGP compression algorithm number (0 none,
 * 1 ZIP as raw deflate, 2 ZLIB, 3 BZip2), the compressed octets and a cap on the output size.
 * Local helpers compress with zlib and libbzip2 in one call each. The tests check that every
 * algorithm round-trips, that output past the cap throws OpenPgpError while output of exactly the
 * cap passes, and that cut, mislabelled, corrupted or unknown input also throws.
 */
#include "data/openpgp/OpenPgpDecompressor.h"

#include <gtest/gtest.h>

#include <bzlib.h>
#include <zlib.h>

#include <string>

#include "data/openpgp/OpenPgpError.h"

namespace brelunt {
namespace {

// A one MiB cap is used throughout; the bombs below expand to 64 times this.
constexpr std::size_t kCap = 1 << 20;

// deflate with the given window bits: negative for raw deflate (ZIP), positive for ZLIB.
std::string compress(const std::string& data, int windowBits) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound gives the largest possible output, so the single Z_FINISH call below must end the
  // stream.
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string bzip2(const std::string& data) {
  // One percent plus 600 octets of headroom over the input lets the one-shot call finish in one
  // buffer; length comes back as the number of octets written.
  std::string out(data.size() + data.size() / 100 + 600, '\0');
  auto length = static_cast<unsigned>(out.size());
  EXPECT_EQ(BZ2_bzBuffToBuffCompress(out.data(), &length, const_cast<char*>(data.data()),
                                     static_cast<unsigned>(data.size()), 9, 0, 0),
            BZ_OK);
  out.resize(length);
  return out;
}

TEST(OpenPgpDecompressor, ExpandsEveryAlgorithm) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += static_cast<char>(i * i % 251);
  EXPECT_EQ(OpenPgpDecompressor::expand(0, text, kCap), text);
  EXPECT_EQ(OpenPgpDecompressor::expand(1, compress(text, -15), kCap), text);
  EXPECT_EQ(OpenPgpDecompressor::expand(2, compress(text, 15), kCap), text);
  EXPECT_EQ(OpenPgpDecompressor::expand(3, bzip2(text), kCap), text);
  // Empty input still gives a valid stream, which must expand to nothing rather than be taken for
  // a damaged one.
  EXPECT_EQ(OpenPgpDecompressor::expand(1, compress("", -15), kCap), "");
  EXPECT_EQ(OpenPgpDecompressor::expand(3, bzip2(""), kCap), "");
}

TEST(OpenPgpDecompressor, StopsAtTheCap) {
  const std::string bomb = compress(std::string(64 << 20, '\0'), -15);  // 64 MiB in about 64 KiB
  EXPECT_LT(bomb.size(), 100'000u);
  EXPECT_THROW(OpenPgpDecompressor::expand(1, bomb, kCap), OpenPgpError);
  // Exactly kCap octets is accepted for every algorithm and one more is not, so the cap is
  // inclusive.
  const std::string exact(kCap, 'x');
  EXPECT_EQ(OpenPgpDecompressor::expand(2, compress(exact, 15), kCap).size(), kCap);
  EXPECT_THROW(OpenPgpDecompressor::expand(2, compress(exact + "x", 15), kCap), OpenPgpError);
  // Algorithm 0 copies its input, so the cap applies to uncompressed data as well.
  EXPECT_THROW(OpenPgpDecompressor::expand(0, exact + "x", kCap), OpenPgpError);
  const std::string bzip2Bomb = bzip2(std::string(64 << 20, '\0'));  // 64 MiB in well under 1 KiB
  EXPECT_LT(bzip2Bomb.size(), 1000u);
  EXPECT_THROW(OpenPgpDecompressor::expand(3, bzip2Bomb, kCap), OpenPgpError);
  EXPECT_EQ(OpenPgpDecompressor::expand(3, bzip2(exact), kCap).size(), kCap);
  EXPECT_THROW(OpenPgpDecompressor::expand(3, bzip2(exact + "x"), kCap), OpenPgpError);
}

TEST(OpenPgpDecompressor, RefusesDamagedStreams) {
  const std::string zip = compress(std::string(3000, 'a') + "hasło", -15);
  const std::string zlib = compress("hasło", 15);
  // Dropping the last three octets leaves the deflate stream without its end.
  EXPECT_THROW(OpenPgpDecompressor::expand(1, zip.substr(0, zip.size() - 3), kCap), OpenPgpError) << "cut";
  EXPECT_THROW(OpenPgpDecompressor::expand(1, "", kCap), OpenPgpError) << "empty";
  EXPECT_THROW(OpenPgpDecompressor::expand(2, zip, kCap), OpenPgpError) << "raw deflate as ZLIB";
  std::string badCheck = zlib;
  // The last ZLIB octet belongs to the Adler-32 checksum, so flipping one bit there leaves the
  // deflate data intact and only the check can fail.
  badCheck.back() = static_cast<char>(badCheck.back() ^ 1);
  EXPECT_THROW(OpenPgpDecompressor::expand(2, badCheck, kCap), OpenPgpError) << "ZLIB checksum";
  EXPECT_THROW(OpenPgpDecompressor::expand(1, std::string("\xFF\xFF\xFF\xFF", 4), kCap), OpenPgpError) << "garbage";
  const std::string bz = bzip2(std::string(3000, 'a') + "hasło");
  EXPECT_THROW(OpenPgpDecompressor::expand(3, bz.substr(0, bz.size() - 3), kCap), OpenPgpError) << "BZip2 cut";
  EXPECT_THROW(OpenPgpDecompressor::expand(3, "", kCap), OpenPgpError) << "BZip2 empty";
  EXPECT_THROW(OpenPgpDecompressor::expand(3, zip, kCap), OpenPgpError) << "raw deflate as BZip2";
  std::string badBz = bz;
  // Flipping one bit in the middle of the BZip2 stream must be caught.
  badBz[bz.size() / 2] = static_cast<char>(badBz[bz.size() / 2] ^ 0x10);
  EXPECT_THROW(OpenPgpDecompressor::expand(3, badBz, kCap), OpenPgpError) << "BZip2 damaged";
  EXPECT_THROW(OpenPgpDecompressor::expand(110, zip, kCap), OpenPgpError) << "unknown algorithm";
}

}  // namespace
}  // namespace brelunt
