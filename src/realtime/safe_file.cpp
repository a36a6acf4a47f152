#include "realtime/safe_file.h"

#include <QSaveFile>

#include "shell/failure.h"

void WriteFileSafely(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    auto fail = [&](const QString& reason) {
        file.cancelWriting();
        throw RuntimeFailure("Unable to write " + path + ": " + reason);
    };
    if (!file.open(QIODevice::WriteOnly)) fail(file.errorString());
    if (file.write(bytes) != bytes.size()) fail(file.errorString());
    // the bytes may still sit in the device's buffer, and a failure to write them
    // out there would not stop the commit: flush first and look
    if (!file.flush()) fail(file.errorString());
    if (!file.commit()) throw RuntimeFailure("Unable to write " + path + ": " + file.errorString());
}
