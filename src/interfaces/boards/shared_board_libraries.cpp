/*
 * Adapts a loaded shared library's exported C functions to the CounterTimerLibrary and PhaLibrary
 * interfaces. Each adapter shares ownership of the SharedLibrary. Its bind resolves every expected
 * symbol by name through SymbolTable into a typed function pointer and reports the names it could
 * not find. The factory functions pass the adapter type, the library and the missing list on to
 * BoundLibrary. Each override forwards its arguments unchanged, except that QString device names
 * are passed as UTF-8, as the C interface expects.
 */
#include "interfaces/boards/shared_board_libraries.h"

#include "interfaces/boards/dcc20_c_api.h"
#include "interfaces/boards/pha_c_api.h"
#include "interfaces/libraries/shared_library.h"

namespace {

class SharedCounterTimer : public CounterTimerLibrary {
  public:
    // Shared ownership keeps the SharedLibrary object alive for as long as this adapter, which may
    // be longer than the loader that created it.
    explicit SharedCounterTimer(std::shared_ptr<SharedLibrary> library)
        : library_(std::move(library)) {}

    // All eight names are bound even after one fails, so missing lists every absent symbol at
    // once. The result is true only when the list is empty.
    bool bind(QStringList& missing) {
        SymbolTable symbols(*library_);
        symbols.bind("DCC20AX_Open", open_);
        symbols.bind("DCC20AX_MasterReset", masterReset_);
        symbols.bind("DCC20AX_LoadStart", loadStart_);
        symbols.bind("DCC20AX_Status", status_);
        symbols.bind("DCC20AX_ReadElapsedTime", readElapsedTime_);
        symbols.bind("DCC20AX_ReadCount", readCount_);
        symbols.bind("DCC20AX_StopCounter", stopCounter_);
        symbols.bind("DCC20AX_Close", close_);
        missing = symbols.missing();
        return missing.isEmpty();
    }

    int32_t DCC20AX_Open(const QString& deviceName, int16_t chipsPerBoard) override {
        // The temporary QByteArray from toUtf8 lives until the end of this full expression. That
        // matches the C interface rule that strings are valid during the call only.
        return open_(deviceName.toUtf8().constData(), chipsPerBoard);
    }
    int32_t DCC20AX_MasterReset(int32_t handle) override { return masterReset_(handle); }
    int32_t DCC20AX_LoadStart(int32_t handle, int16_t counter, float countTime) override {
        return loadStart_(handle, counter, countTime);
    }
    int32_t DCC20AX_Status(int32_t handle, int16_t counter) override {
        return status_(handle, counter);
    }
    double DCC20AX_ReadElapsedTime(int32_t handle, int16_t counter) override {
        return readElapsedTime_(handle, counter);
    }
    int32_t DCC20AX_ReadCount(int32_t handle, int16_t counter) override {
        return readCount_(handle, counter);
    }
    int32_t DCC20AX_StopCounter(int32_t handle, int16_t counter) override {
        return stopCounter_(handle, counter);
    }
    int32_t DCC20AX_Close(int32_t handle) override { return close_(handle); }

  private:
    std::shared_ptr<SharedLibrary> library_;
    // decltype of the C declarations gives each pointer exactly the exported signature. The
    // pointers stay nullptr until bind sets them.
    decltype(&::DCC20AX_Open) open_ = nullptr;
    decltype(&::DCC20AX_MasterReset) masterReset_ = nullptr;
    decltype(&::DCC20AX_LoadStart) loadStart_ = nullptr;
    decltype(&::DCC20AX_Status) status_ = nullptr;
    decltype(&::DCC20AX_ReadElapsedTime) readElapsedTime_ = nullptr;
    decltype(&::DCC20AX_ReadCount) readCount_ = nullptr;
    decltype(&::DCC20AX_StopCounter) stopCounter_ = nullptr;
    decltype(&::DCC20AX_Close) close_ = nullptr;
};

class SharedPha : public PhaLibrary {
  public:
    explicit SharedPha(std::shared_ptr<SharedLibrary> library) : library_(std::move(library)) {}

    // As in the counter-timer adapter, all three names are bound before the missing list is read.
    bool bind(QStringList& missing) {
        SymbolTable symbols(*library_);
        symbols.bind("PHA_Open", open_);
        symbols.bind("PHA_Output", output_);
        symbols.bind("PHA_Close", close_);
        missing = symbols.missing();
        return missing.isEmpty();
    }

    int32_t PHA_Open(const QString& deviceName, int16_t boards, int16_t channels) override {
        // The UTF-8 buffer lasts only for this call, as PHA_Open's C contract allows.
        return open_(deviceName.toUtf8().constData(), boards, channels);
    }
    int32_t PHA_Output(int32_t handle, int16_t scaler, float factor1, float value1, float factor2,
                       float value2) override {
        return output_(handle, scaler, factor1, value1, factor2, value2);
    }
    int32_t PHA_Close(int32_t handle) override { return close_(handle); }

  private:
    std::shared_ptr<SharedLibrary> library_;
    decltype(&::PHA_Open) open_ = nullptr;
    decltype(&::PHA_Output) output_ = nullptr;
    decltype(&::PHA_Close) close_ = nullptr;
};

}  // namespace

std::unique_ptr<CounterTimerLibrary> SharedCounterTimerLibrary(
    std::shared_ptr<SharedLibrary> library, QStringList& missing) {
    // The concrete adapter type and the interface it is returned as are given to BoundLibrary,
    // together with the library and the caller's missing list.
    return BoundLibrary<SharedCounterTimer, CounterTimerLibrary>(std::move(library), missing);
}

std::unique_ptr<PhaLibrary> SharedPhaLibrary(std::shared_ptr<SharedLibrary> library,
                                             QStringList& missing) {
    return BoundLibrary<SharedPha, PhaLibrary>(std::move(library), missing);
}
