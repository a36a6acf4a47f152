#include "realtime/safe_file.h"

#include <QSaveFile>

#include "shell/failure.h"

void WriteFileSafely(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw RuntimeFailure("Unable to write " + path + ": " + file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw RuntimeFailure("Unable to write " + path + ": " + reason);
    }
    if (!file.commit()) throw RuntimeFailure("Unable to write " + path + ": " + file.errorString());
}
