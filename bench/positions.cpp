// The position database as the position window uses it: the list of 2,000
// samples, one sample with 500 positions shown in the grid, and Update's
// shift of those 500 positions (with their digitized points and beam centre)
// in its one transaction. Each should stay well under 100 ms.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "config/settings.h"
#include "positions/database_file.h"
#include "positions/form_position.h"
#include "positions/position_file_writer.h"
#include "positions/position_schema.h"
#include "shell/shell_state.h"

namespace {

constexpr int16_t kSamples = 2000;
constexpr int16_t kBigSample = 1000;
constexpr int16_t kPositions = 500;

// A position file of 2,000 samples (standards, unknowns and wavescans) with
// three positions each, and sample 1000 with 500.
struct PositionFile {
    PositionFile() {
        Shell = ShellState{};
        Settings = ConfigSettings{};
        Settings.ApplicationDirectory = folder.path() + "/";
        Settings.PositionDatabaseFile = folder.filePath("POSITION.MDB");
        PositionWriteFileOfVersion(Settings.PositionDatabaseFile, ProgramVersion);
        PositionFileWriter writer(Settings.PositionDatabaseFile);
        for (int16_t row = 1; row <= kSamples; ++row) {
            PositionSampleRecord s;
            s.row = row;
            s.type = static_cast<int16_t>(1 + row % 3);
            s.number = row;
            s.name = "Sample " + QString::number(row);
            s.kiloVolts = 15;
            s.beamCenter = {50, 50, 5, 1};
            writer.addSample(s);
            const int16_t positions = row == kBigSample ? kPositions : 3;
            for (int16_t order = 1; order <= positions; ++order)
                writer.addPosition(row, {order, 10.0f + order * 0.01f, 20.0f, 5.0f, 1.0f, 0, 0});
            if (row == kBigSample)
                for (int16_t order = 1; order <= 50; ++order)
                    writer.addDigitize(row, order, 10.0f, 20.0f, 5.0f, 1.0f);
        }
        writer.commit();
    }
    QTemporaryDir folder;
};

PositionFile& File() {
    static PositionFile file;
    return file;
}

void BM_LoadListOf2000Samples(benchmark::State& state) {
    File();
    FormPOSITION form;
    for (auto _ : state) {
        PositionLoadList(0, form);
        benchmark::DoNotOptimize(form.ListDigitize);
    }
    if (Shell.ErrorFlag) state.SkipWithError("the list did not load");
}
BENCHMARK(BM_LoadListOf2000Samples)->Unit(benchmark::kMillisecond);

void BM_ShowSampleWith500Positions(benchmark::State& state) {
    File();
    FormPOSITION form;
    for (auto _ : state) PositionGetSampleData(kBigSample, form);
    if (Shell.ErrorFlag) state.SkipWithError("the sample did not show");
}
BENCHMARK(BM_ShowSampleWith500Positions)->Unit(benchmark::kMillisecond);

void BM_UpdateOf500Positions(benchmark::State& state) {
    File();
    float sign = 1.0f;
    for (auto _ : state) {
        PositionShiftPositions(kBigSample, {0.5f * sign, 0.25f * sign, 0.0f, 0.0f});
        sign = -sign;
    }
    if (Shell.ErrorFlag) state.SkipWithError("the update failed");
}
BENCHMARK(BM_UpdateOf500Positions)->Unit(benchmark::kMillisecond);

}  // namespace
