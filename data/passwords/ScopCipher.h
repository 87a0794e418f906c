#pragma once
// The SCOP stream cipher (Maltchev and Antonov, 1997): a key-dependent table
// of 384 words, half of which changes while the keystream of 32-bit words is
// produced. Data is coded word by word, little-endian, by adding the
// keystream (decoding subtracts it).

#include <QByteArray>

#include <array>
#include <cstdint>

class TScopCipher
{
public:
    // Key of 1 to 48 bytes; longer keys are cut to 48.
    explicit TScopCipher(const QByteArray& key);

    // The next keystream word.
    uint32_t NextWord();
    // Adds (Encode) or subtracts (Decode) the keystream to Data, whose size
    // is a multiple of 4.
    void Encode(uint8_t* data, int size);
    void Decode(uint8_t* data, int size);

    static constexpr int MaxKeySize = 48;

private:
    // The polynomial generator that expands the key into the table.
    struct Generator
    {
        std::array<std::array<uint8_t, 4>, 8> Coef{};
        std::array<uint32_t, 4> X{};
        void Step(uint32_t* out);
    };

    std::array<uint32_t, 384> FTable{};
    uint8_t FI = 0;
    uint8_t FJ = 0;
    uint32_t FT3 = 0;
};
