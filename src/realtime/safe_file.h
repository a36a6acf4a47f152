#pragma once
// Writing a shared file so that it is never seen half written: the bytes go
// to a new file in the same folder, which then replaces the old one in one
// rename. A failure leaves the previous file as it was.

#include <QByteArray>
#include <QString>

// Throws RuntimeFailure naming the file when the file cannot be written.
void WriteFileSafely(const QString& path, const QByteArray& bytes);
