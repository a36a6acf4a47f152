// The number formats and the free-format reader run for every log line, label
// and table row; each should manage at least 5 million values a second.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <cmath>
#include <random>
#include <vector>

#include "shell/free_format_reader.h"
#include "shell/number_format.h"

namespace {

// The fixed seed gives the same 4096 values on every run. Each is a mantissa in [-1, 1) times 10
// to a power from -4 to 7, so magnitudes run from tiny fractions to millions with both signs; a
// mantissa of 0.5 with power 3 gives 500.
std::vector<float> MixedValues() {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
    std::uniform_int_distribution<int> decade(-4, 7);
    std::vector<float> values(4096);
    for (float& v : values) v = mantissa(random) * std::pow(10.0f, decade(random));
    return values;
}

// Rows as in MOTORS.DAT: `columns` numbers and a quoted comment on each line.
QByteArray TableRows(int rows, int columns) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> value(-90000.0, 90000.0);
    QByteArray bytes;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // Each value has three decimals and is padded to 12 characters: -90000.000 is 10
            // characters, so every field gets leading spaces. Commas go between columns and a
            // space goes after the last one.
            bytes += QByteArray::number(value(random), 'f', 3).rightJustified(12, ' ');
            bytes += c + 1 < columns ? "," : " ";
        }
        bytes += "   \"Row comment\"\r\n";
    }
    return bytes;
}

QByteArray IntegerRows(int rows, int columns) {
    std::mt19937 random(13);
    // The values span the whole signed 16-bit range, so readInt16 meets both of its ends.
    std::uniform_int_distribution<int> value(-32768, 32767);
    QByteArray bytes;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) bytes += QByteArray::number(value(random)) + " ";
        bytes += "\"Row comment\"\r\n";
    }
    return bytes;
}

void BM_MiscAutoFormat(benchmark::State& state) {
    const std::vector<float> values = MixedValues();
    for (auto _ : state) {
        for (float v : values) benchmark::DoNotOptimize(MiscAutoFormat(v));
    }
    // Items are iterations times 4096 values, so the rate column reads in values per second, to
    // set against the 5 million target.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}
BENCHMARK(BM_MiscAutoFormat);

void BM_MiscAutoFormatM(benchmark::State& state) {
    const std::vector<float> values = MixedValues();
    for (auto _ : state) {
        for (float v : values) benchmark::DoNotOptimize(MiscAutoFormatM(v));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}
BENCHMARK(BM_MiscAutoFormatM);

void BM_NumberTextFloat(benchmark::State& state) {
    const std::vector<float> values = MixedValues();
    for (auto _ : state) {
        for (float v : values) benchmark::DoNotOptimize(NumberText(v));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}
BENCHMARK(BM_NumberTextFloat);

void BM_FreeFormatReaderFloats(benchmark::State& state) {
    constexpr int kRows = 2000, kColumns = 10;
    const QByteArray bytes = TableRows(kRows, kColumns);
    for (auto _ : state) {
        // The reader is made inside the loop, so each iteration reads the whole table from its
        // start and the construction counts in the time.
        FreeFormatReader reader(bytes, "bench");
        float sum = 0;
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c) sum += reader.readFloat();
            benchmark::DoNotOptimize(reader.readComment());
        }
        benchmark::DoNotOptimize(sum);
    }
    // Only the numbers count as items; the comment read on each row does not.
    state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}
BENCHMARK(BM_FreeFormatReaderFloats);

void BM_FreeFormatReaderInt16(benchmark::State& state) {
    constexpr int kRows = 2000, kColumns = 10;
    const QByteArray bytes = IntegerRows(kRows, kColumns);
    for (auto _ : state) {
        FreeFormatReader reader(bytes, "bench");
        int sum = 0;
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c) sum += reader.readInt16();
            benchmark::DoNotOptimize(reader.readComment());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}
BENCHMARK(BM_FreeFormatReaderInt16);

void BM_FreeFormatReaderQuotedTexts(benchmark::State& state) {
    constexpr int kItems = 20000;
    QByteArray bytes;
    // Every tenth item ends a line: items 0 to 8 are "PET" with a comma, and item 9 is "LIF" with
    // CRLF.
    for (int i = 0; i < kItems; ++i) bytes += i % 10 == 9 ? "\"LIF\"\r\n" : "\"PET\", ";
    for (auto _ : state) {
        FreeFormatReader reader(bytes, "bench");
        for (int i = 0; i < kItems; ++i) benchmark::DoNotOptimize(reader.readText());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_FreeFormatReaderQuotedTexts);

}  // namespace
