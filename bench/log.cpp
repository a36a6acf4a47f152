// The log flush: 500 pending characters into a full log window, trim included.

#include "shell/log.h"

#include <benchmark/benchmark.h>

#include <QPlainTextEdit>

namespace {

// A window holding about `size` characters in lines of 80, over its buffer size so
// that every flush also cuts the first 4000 characters.
void FlushIntoFullWindow(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    QPlainTextEdit window;
    window.resize(800, 400);
    AttachLogWindow(&window);
    Log = LogState{};
    Log.LogWindowBufferSize = size - 4000;
    const QString line = QString(78, 'x') + "\n";
    QString text;
    text.reserve(size + 100);
    while (text.size() < size) text += line;
    window.setPlainText(text);
    const QString pending = QString(48, 'p') + "\r\n";
    for (auto _ : state) {
        state.PauseTiming();
        Log.PendingLogText.clear();
        for (int i = 0; i < 10; ++i) Log.PendingLogText += pending;  // 500 characters
        state.ResumeTiming();
        IODumpLog();
        // keep the window at its size: add back what the cut removed
        state.PauseTiming();
        if (window.document()->characterCount() < size) {
            QTextCursor end(window.document());
            end.movePosition(QTextCursor::End);
            for (int i = 0; i < 45; ++i) end.insertText(line);
        }
        state.ResumeTiming();
    }
    AttachLogWindow(nullptr);
}

}  // namespace

BENCHMARK(FlushIntoFullWindow)->Arg(512000)->Arg(10000000)->Unit(benchmark::kMicrosecond);
