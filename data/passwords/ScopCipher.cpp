#include "data/passwords/ScopCipher.h"

#include <QtEndian>

#include <algorithm>

namespace {
// a^4 c0 + a^3 c1 + a^2 c2 + a c3 + 1 over 32-bit words.
uint32_t Polynomial(const std::array<uint8_t, 4>& c, uint32_t a)
{
    const uint32_t a2 = a * a, a3 = a2 * a, a4 = a3 * a;
    return c[0] * a4 + c[1] * a3 + c[2] * a2 + c[3] * a + 1u;
}
} // namespace

void TScopCipher::Generator::Step(uint32_t* out)
{
    std::array<uint32_t, 4> next{};
    for (int n = 0; n < 4; ++n) {
        const uint32_t high = Polynomial(Coef[size_t(2 * n)], X[size_t(n)] >> 16);
        const uint32_t low = Polynomial(Coef[size_t(2 * n + 1)], X[size_t(n)] & 0xFFFFu);
        out[n] = (high << 16) | (low & 0xFFFFu);
        next[size_t(n)] = (high & 0xFFFF0000u) | (low >> 16);
    }
    X[0] = (next[0] >> 16) | (next[3] << 16);
    X[1] = (next[0] << 16) | (next[1] >> 16);
    X[2] = (next[1] << 16) | (next[2] >> 16);
    X[3] = (next[2] << 16) | (next[3] >> 16);
}

TScopCipher::TScopCipher(const QByteArray& key)
{
    // The 48 bytes of generator state: 32 coefficients, then 4 words of X.
    std::array<uint8_t, 48> state{};
    const int size = std::clamp(int(key.size()), 1, MaxKeySize);
    for (int i = 0; i < size; ++i)
        state[size_t(i)] = i < key.size() ? uint8_t(key[i]) : 0;
    for (int i = size; i < 48; ++i)
        state[size_t(i)] = uint8_t(state[size_t(i - size)] + state[size_t(i - size + 1)]);
    // No coefficient may be zero.
    uint8_t counter = 1;
    for (int i = 0; i < 32; ++i)
        if (state[size_t(i)] == 0)
            state[size_t(i)] = counter++;

    Generator gen;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j)
            gen.Coef[size_t(i)][size_t(j)] = state[size_t(i * 4 + j)];
    for (int n = 0; n < 4; ++n)
        gen.X[size_t(n)] = qFromLittleEndian<uint32_t>(state.data() + 32 + 4 * n);

    std::array<uint32_t, 4> scratch{};
    for (int i = 0; i < 8; ++i)
        gen.Step(scratch.data());
    for (int i = 0; i < 12; ++i) {
        for (int j = 0; j < 8; ++j)
            gen.Step(FTable.data() + i * 32 + j * 4);
        gen.Step(scratch.data());
    }
    gen.Step(scratch.data());
    const uint32_t last = scratch[3];
    FI = uint8_t(last >> 24);
    FJ = uint8_t(last >> 16);
    FT3 = uint8_t(last >> 8);
    FTable[last & 0x7Fu] |= 1u;
}

uint32_t TScopCipher::NextWord()
{
    const uint32_t t1 = FTable[128u + FJ];
    FJ = uint8_t(FJ + FT3);
    const uint32_t t = FTable[FI];
    const uint32_t t2 = FTable[128u + FJ];
    ++FI;
    FT3 = t2 + t;
    FTable[128u + FJ] = FT3;
    FJ = uint8_t(FJ + t2);
    return t1 + t2;
}

void TScopCipher::Encode(uint8_t* data, int size)
{
    for (int i = 0; i + 4 <= size; i += 4)
        qToLittleEndian<uint32_t>(qFromLittleEndian<uint32_t>(data + i) + NextWord(), data + i);
}

void TScopCipher::Decode(uint8_t* data, int size)
{
    for (int i = 0; i + 4 <= size; i += 4)
        qToLittleEndian<uint32_t>(qFromLittleEndian<uint32_t>(data + i) - NextWord(), data + i);
}
