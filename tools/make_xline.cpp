// Writes the x-ray line-energy file XLINE.DAT of the demo program folder from
// xraylib's line energies.
//
// The file holds fixed 188-byte records; the record of element Z (1..94) is
// record Z + 2 (counted from 1). Its first 24 bytes are six little-endian
// 32-bit floats, the energies in eV of Kα1, Kβ1, Lα1, Lβ1, Mα1 and Mβ; 0 where
// xraylib has no such line. Records 1 and 2 and the rest of each record are
// zeros.
//
// Usage: make_xline OUTPUT

#include <xraylib.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr int kRecordLength = 188;
constexpr int kFirstElement = 1;
constexpr int kLastElement = 94;
constexpr int kRecords = kLastElement + 2;

constexpr std::array<int, 6> kLines = {KA1_LINE, KB1_LINE, LA1_LINE, LB1_LINE, MA1_LINE, MB_LINE};

// The energy of `line` of element `z` in eV, 0 when xraylib has none.
float LineEnergyEv(int z, int line) {
    xrl_error* error = nullptr;
    const double keV = LineEnergy(z, line, &error);
    if (error != nullptr) {
        xrl_error_free(error);
        return 0.0f;
    }
    return keV > 0.0 ? static_cast<float>(keV * 1000.0) : 0.0f;
}

void PutLittleEndian(std::vector<unsigned char>& bytes, std::size_t at, float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(bits >> (8 * i));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_xline OUTPUT\n");
        return 2;
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(kRecords) * kRecordLength, 0);
    for (int z = kFirstElement; z <= kLastElement; ++z) {
        const std::size_t record = static_cast<std::size_t>(z + 1) * kRecordLength;
        for (std::size_t i = 0; i < kLines.size(); ++i)
            PutLittleEndian(bytes, record + 4 * i, LineEnergyEv(z, kLines[i]));
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_xline: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
