#pragma once
// The SCOP stream cipher (Maltchev and Antonov, 1997) in the block form that
// stored report files use. Texts stored there can only
// be read back if every detail below is reproduced, including those in which
// that form differs from the published cipher:
//
// - Key set-up: the 48-byte generator state (32 coefficient bytes, then four
//   little-endian 32-bit words X) is filled from the key as published, but
//   the polynomial of each word's low half takes its four coefficients along
//   a diagonal (row r+1 column 0, row r+2 column 1, row r+3 column 2, row
//   r+4 column 3) instead of from row r+1. For the later rows the diagonal
//   runs past the 32 coefficient bytes into the current bytes of X.
// - The keystream is made a block of 32 words at a time. Every block starts
//   from the same position (two bytes of the set-up's last word) and takes
//   the first table word as its running sum; only the table carries over
//   from block to block.
// - The table has one spare word beyond its 384 words, zero at first, that
//   the changing half can reach.
//
// Data words are little-endian; coding adds the keystream, decoding
// subtracts it.

#include <QByteArray>

#include <array>
#include <cstdint>

class TScopCipher
{
public:
    static constexpr int MaxKeySize = 48;
    static constexpr int BlockSize = 128; // bytes: 32 keystream words

    // Key of 1 to 48 bytes; longer keys are cut to 48.
    explicit TScopCipher(const QByteArray& key);

    // Add (Encode) or subtract (Decode) one block's keystream to the
    // BlockSize bytes at Data.
    void EncodeBlock(uint8_t* data);
    void DecodeBlock(uint8_t* data);

private:
    static constexpr int TableWords = 384;
    // The half of the table the keystream rewrites begins here.
    static constexpr int ChangingHalf = 129;

    std::array<uint32_t, TableWords + 1> FTable{};
    uint8_t FStartI = 0;
    uint8_t FStartJ = 0;

    void BuildTable(const QByteArray& key);
    template <typename Combine>
    void CodeBlock(uint8_t* data, Combine combine);
};
