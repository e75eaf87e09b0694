// The checksum of a saved image: CRC-32's check value, and the same sum
// whether the bytes come in one piece or several.
#include <gtest/gtest.h>

#include <cstring>

#include "turnkey/image_checksum.h"

namespace {

using kalvo::checksum_start;
using kalvo::checksum_update;

TEST(ImageChecksum, IsCrc32InPieces) {
    const char text[] = "123456789";
    EXPECT_EQ(checksum_update(checksum_start, text, 9), 0xCBF43926u);
    uint32_t pieces = checksum_start;
    for (int i = 0; i < 9; i += 2) pieces = checksum_update(pieces, text + i, i + 2 <= 9 ? 2 : 1);
    EXPECT_EQ(pieces, 0xCBF43926u);
    EXPECT_EQ(checksum_update(checksum_start, text, 0), 0u);
    // Every single bit flipped changes it.
    char copy[9];
    for (int bit = 0; bit < 72; ++bit) {
        std::memcpy(copy, text, 9);
        copy[bit / 8] = char(copy[bit / 8] ^ (1 << (bit % 8)));
        EXPECT_NE(checksum_update(checksum_start, copy, 9), 0xCBF43926u) << bit;
    }
}

}  // namespace
