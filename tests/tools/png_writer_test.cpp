// The shared PNG writer and reader: round trips, the pixel expansion, and refusal of damaged files.
#include "tools/formats/png_writer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
std::vector<uint8_t> picture(int w, int h) {
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  // The mix makes neighbouring bytes differ. For example, i = 32 gives (1184 & 255) ^ 1 = 160 ^ 1
  // = 161.
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>((i * 37) ^ (i >> 5));
  return rgb;
}

TEST(PngWriter, RoundTripsPicturesOfAnySize) {
  // The sizes include 1x1 and odd widths such as 3 and 17, whose rows are 9 and 51 bytes long.
  const std::pair<int, int> sizes[] = {{1, 1}, {3, 2}, {640, 480}, {17, 300}};
  for (const auto& [w, h] : sizes) {
    const std::vector<uint8_t> rgb = picture(w, h);
    const std::vector<uint8_t> png = kv_formats::encodePngRgb(w, h, rgb.data());
    int rw = 0, rh = 0;
    std::vector<uint8_t> back;
    ASSERT_TRUE(kv_formats::decodePngRgb(png.data(), png.size(), &rw, &rh, &back)) << w << "x" << h;
    EXPECT_EQ(rw, w);
    EXPECT_EQ(rh, h);
    EXPECT_EQ(back, rgb);
  }
}

TEST(PngWriter, FileStartsWithTheSignatureAndHeader) {
  const std::vector<uint8_t> rgb = picture(2, 2);
  const std::vector<uint8_t> png = kv_formats::encodePngRgb(2, 2, rgb.data());
  // The 8-byte PNG signature comes first. Then the IHDR chunk has length 13, width and height 2 in
  // four big-endian bytes each, bit depth 8 and colour type 2 for RGB.
  const uint8_t head[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 2, 0, 0, 0, 2, 8, 2};
  ASSERT_GE(png.size(), sizeof head);
  EXPECT_EQ(std::memcmp(png.data(), head, sizeof head), 0);
  // The CRC of "IEND" with no data is a well-known constant.
  const uint8_t tail[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
  EXPECT_EQ(std::memcmp(png.data() + png.size() - 12, tail, 12), 0);
}

TEST(PngWriter, DamagedFilesAreRefused) {
  const std::vector<uint8_t> rgb = picture(8, 8);
  const std::vector<uint8_t> png = kv_formats::encodePngRgb(8, 8, rgb.data());
  int w, h;
  std::vector<uint8_t> out;
  // The cuts fall at nothing, inside the 8-byte signature, inside IHDR, at the middle, and one
  // byte short of the end.
  for (size_t cut : {size_t{0}, size_t{7}, size_t{20}, png.size() / 2, png.size() - 1})
    EXPECT_FALSE(kv_formats::decodePngRgb(png.data(), cut, &w, &h, &out)) << cut;
  // Byte 3 is in the signature and byte 18 in IHDR's width. Byte 40 lies past IHDR's end at byte
  // 33, and size - 14 falls just before the 12-byte IEND chunk.
  for (size_t at : {size_t{3}, size_t{18}, size_t{40}, png.size() - 14}) {
    std::vector<uint8_t> bad = png;
    bad[at] ^= 0x40;
    EXPECT_FALSE(kv_formats::decodePngRgb(bad.data(), bad.size(), &w, &h, &out)) << at;
  }
}

TEST(PngWriter, SixteenBitPixelsExpandToFullBytes) {
  const uint16_t px565[] = {0xffff, 0x0000, 0xf800, 0x07e0, 0x001f, 0x8410};
  // The expected values equal each field with its top bits repeated below. For 0x8410, red 16
  // gives (16 << 3) | (16 >> 2) = 132, and green 32 gives (32 << 2) | (32 >> 4) = 130.
  const std::vector<uint8_t> a = kv_formats::rgbFromPixels16(px565, 6, 1, 6, 0xf800, 0x07e0, 0x001f);
  const uint8_t want565[] = {255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 132, 130, 132};
  EXPECT_EQ(a, std::vector<uint8_t>(want565, want565 + 18));
  const uint16_t px555[] = {0x7fff, 0x03e0};
  // With 5-5-5 masks, a full field of 31 reaches 255 just as in 5-6-5.
  const std::vector<uint8_t> b = kv_formats::rgbFromPixels16(px555, 2, 1, 2, 0x7c00, 0x03e0, 0x001f);
  const uint8_t want555[] = {255, 255, 255, 0, 255, 0};
  EXPECT_EQ(b, std::vector<uint8_t>(want555, want555 + 6));
}
}  // namespace
