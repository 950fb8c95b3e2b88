// A PNG writer of our own for screenshots: 8-bit RGB, no filter, the image data in
// stored (uncompressed) deflate blocks. Larger than a compressed file, but it needs no
// compression library, and every viewer reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace screencap {

// Top-down rows of 3 bytes a pixel (red, green, blue), no padding.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// The checksums of the PNG chunks (CRC-32 of ISO 3309) and of the zlib stream.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0);
uint32_t Adler32(const uint8_t* data, size_t size, uint32_t adler = 1);

// The whole file; empty for an image without pixels or with fewer bytes than its size needs.
std::vector<uint8_t> EncodePng(const Image& image);
// Writes the file through a temporary name, so no reader sees half a picture.
bool WritePng(const std::wstring& path, const Image& image);

}  // namespace screencap
