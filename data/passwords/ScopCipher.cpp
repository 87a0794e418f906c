#include "data/passwords/ScopCipher.h"

#include <QtEndian>

#include <algorithm>

namespace {
// The polynomial generator that expands the key into the table: 32
// coefficient bytes (8 rows of 4) followed by the state words X, kept as the
// one byte array the set-up reads its coefficients from.
class TScopGenerator
{
public:
    explicit TScopGenerator(const QByteArray& key)
    {
        const int size = std::clamp(int(key.size()), 1, TScopCipher::MaxKeySize);
        for (int i = 0; i < size && i < key.size(); ++i)
            FState[size_t(i)] = uint8_t(key[i]);
        // The key repeats itself as running pair sums up to 48 bytes.
        for (int i = size; i < StateSize; ++i)
            FState[size_t(i)] = uint8_t(FState[size_t(i - size)] + FState[size_t(i - size + 1)]);
        // No coefficient may be zero: zeros become 1, 2, 3, ... in order.
        uint8_t counter = 1;
        for (int i = 0; i < CoefficientBytes; ++i)
            if (FState[size_t(i)] == 0)
                FState[size_t(i)] = counter++;
    }

    // Four output words; the state words X move on.
    std::array<uint32_t, 4> Step()
    {
        std::array<uint32_t, 4> out{};
        std::array<uint32_t, 4> carried{};
        for (int n = 0; n < 4; ++n) {
            const int row = 2 * n;
            const uint32_t x = X(n);
            const uint32_t high = Polynomial(x >> 16, Coef(row, 0), Coef(row, 1), Coef(row, 2), Coef(row, 3));
            const uint32_t low =
                Polynomial(x & 0xFFFFu, Coef(row + 1, 0), Coef(row + 2, 1), Coef(row + 3, 2), Coef(row + 4, 3));
            out[size_t(n)] = (high << 16) | (low & 0xFFFFu);
            carried[size_t(n)] = (high & 0xFFFF0000u) | (low >> 16);
        }
        SetX(0, (carried[0] >> 16) | (carried[3] << 16));
        SetX(1, (carried[0] << 16) | (carried[1] >> 16));
        SetX(2, (carried[1] << 16) | (carried[2] >> 16));
        SetX(3, (carried[2] << 16) | (carried[3] >> 16));
        return out;
    }

private:
    static constexpr int StateSize = 48;
    static constexpr int CoefficientBytes = 32;

    std::array<uint8_t, StateSize> FState{};

    // Rows 8 to 10 are the bytes of X: the low-half diagonal reaches them.
    uint32_t Coef(int row, int column) const { return FState[size_t(row * 4 + column)]; }
    uint32_t X(int n) const { return qFromLittleEndian<uint32_t>(FState.data() + CoefficientBytes + 4 * n); }
    void SetX(int n, uint32_t value) { qToLittleEndian<uint32_t>(value, FState.data() + CoefficientBytes + 4 * n); }

    // c4 a^4 + c3 a^3 + c2 a^2 + c1 a + 1 over 32-bit words.
    static uint32_t Polynomial(uint32_t a, uint32_t c4, uint32_t c3, uint32_t c2, uint32_t c1)
    {
        const uint32_t a2 = a * a, a3 = a2 * a, a4 = a3 * a;
        return c4 * a4 + c3 * a3 + c2 * a2 + c1 * a + 1u;
    }
};
} // namespace

TScopCipher::TScopCipher(const QByteArray& key)
{
    BuildTable(key);
}

void TScopCipher::BuildTable(const QByteArray& key)
{
    TScopGenerator generator(key);
    for (int i = 0; i < 8; ++i)
        generator.Step();
    size_t next = 0;
    for (int round = 0; round < 12; ++round) {
        for (int i = 0; i < 8; ++i)
            for (uint32_t word : generator.Step())
                FTable[next++] = word;
        generator.Step();
    }
    const uint32_t last = generator.Step()[3];
    // One odd word keeps the keystream from degenerating.
    FTable[last & 0x7Fu] |= 1u;
    FStartI = uint8_t(last >> 24);
    FStartJ = uint8_t(last >> 16);
}

template <typename Combine>
void TScopCipher::CodeBlock(uint8_t* data, Combine combine)
{
    uint8_t i = FStartI;
    uint8_t j = FStartJ;
    uint32_t sum = FTable[0];
    for (int offset = 0; offset < BlockSize; offset += 4) {
        const uint32_t t1 = FTable[size_t(ChangingHalf + j)];
        j = uint8_t(j + sum);
        const uint32_t fixed = FTable[size_t(1 + i)];
        const uint32_t t2 = FTable[size_t(ChangingHalf + j)];
        ++i;
        sum = t2 + fixed;
        FTable[size_t(ChangingHalf + j)] = sum;
        j = uint8_t(j + t2);
        qToLittleEndian<uint32_t>(combine(qFromLittleEndian<uint32_t>(data + offset), t1 + t2), data + offset);
    }
}

void TScopCipher::EncodeBlock(uint8_t* data)
{
    CodeBlock(data, [](uint32_t word, uint32_t key) { return word + key; });
}

void TScopCipher::DecodeBlock(uint8_t* data)
{
    CodeBlock(data, [](uint32_t word, uint32_t key) { return word - key; });
}
