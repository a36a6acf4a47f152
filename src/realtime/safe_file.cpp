#include "realtime/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "shell/failure.h"

namespace {

// Closes the descriptor when it goes out of scope.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    int release() {
        const int kept = fd;
        fd = -1;
        return kept;
    }
};

QString ErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

[[noreturn]] void Fail(const QString& path, int error) {
    throw RuntimeFailure("Unable to write " + path + ": " + ErrorText(error));
}

// Writes all of `bytes` at the descriptor's position; a short write is
// continued, so a signal or a pipe-sized chunk never cuts the content.
bool WriteAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

void WriteInPlace(const QString& path, const QByteArray& native, const QByteArray& bytes) {
    Descriptor file{::open(native.constData(), O_WRONLY | O_CLOEXEC)};
    if (file.fd < 0) Fail(path, errno);
    // over the old text and then cut, so that the file is never empty for a reader
    if (!WriteAll(file.fd, bytes) || ::ftruncate(file.fd, bytes.size()) != 0 ||
        ::fsync(file.fd) != 0)
        Fail(path, errno);
    if (::close(file.release()) != 0) Fail(path, errno);
}

// Errors that say the folder takes no new file from us, not that the disk failed.
bool FolderRefuses(int error) { return error == EACCES || error == EPERM || error == EROFS; }

}  // namespace

void WriteFileSafely(const QString& path, const QByteArray& bytes) {
    const QByteArray native = QFile::encodeName(path);
    struct stat old {};
    const bool exists = ::stat(native.constData(), &old) == 0;
    if (!exists && errno != ENOENT) Fail(path, errno);
    if (exists && !S_ISREG(old.st_mode)) Fail(path, EISDIR);

    if (exists && old.st_uid != ::geteuid()) return WriteInPlace(path, native, bytes);

    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    Descriptor temp;
    QByteArray tempName;
    for (int attempt = 0; temp.fd < 0; ++attempt) {
        tempName = folder + "/." + QFile::encodeName(QFileInfo(path).fileName()) + '.' +
                   QByteArray::number(::getpid()) + '.' + QByteArray::number(attempt);
        // 0666 under the umask: a new file gets the rights every new file gets
        temp.fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (temp.fd >= 0) break;
        const int error = errno;
        if (error == EEXIST && attempt < 100) continue;  // a copy left by a crash
        if (exists && FolderRefuses(error)) return WriteInPlace(path, native, bytes);
        Fail(path, error);
    }
    auto discard = [&] {
        ::close(temp.release());
        ::unlink(tempName.constData());
    };
    auto failTemp = [&](int error) {
        discard();
        Fail(path, error);
    };

    // the new file gets what the old one had
    if (exists) {
        if (old.st_gid != ::getegid() &&
            ::fchown(temp.fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
            // the copy cannot keep the file's group: its members would lose the file
            discard();
            return WriteInPlace(path, native, bytes);
        }
        if (::fchmod(temp.fd, old.st_mode & 07777) != 0) failTemp(errno);
    }
    if (!WriteAll(temp.fd, bytes) || ::fsync(temp.fd) != 0) failTemp(errno);
    if (::close(temp.release()) != 0) {
        const int error = errno;
        ::unlink(tempName.constData());
        Fail(path, error);
    }
    if (::rename(tempName.constData(), native.constData()) != 0) {
        const int error = errno;
        ::unlink(tempName.constData());
        if (exists && FolderRefuses(error)) return WriteInPlace(path, native, bytes);
        Fail(path, error);
    }
    // the rename itself must reach the disk too, or a power cut could bring back the old file
    Descriptor directory{::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (directory.fd >= 0) ::fsync(directory.fd);
}
