// The shared files in folders the user may not change: a program folder
// locked down by its administrator, and files that belong to someone else.

#include "realtime/safe_file.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "shell/failure.h"
#include "test_support.h"

namespace {

constexpr uid_t kNobody = 65534;

// What a check in another process found; 0 is success.
enum Finding { kFine = 0, kThrew, kWrongContent, kWrongOwner, kWrongMode, kNoUserChange };

struct stat StatOf(const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info;
}

// Writes `bytes` and reports what became of the file, as a Finding.
int WriteAndCheck(const QString& path, const QByteArray& bytes, uid_t owner, mode_t mode) {
    try {
        WriteFileSafely(path, bytes);
    } catch (const RuntimeFailure&) {
        return kThrew;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.readAll() != bytes) return kWrongContent;
    const struct stat info = StatOf(path);
    if (info.st_uid != owner) return kWrongOwner;
    if ((info.st_mode & 07777) != mode) return kWrongMode;
    return kFine;
}

// Runs `check` in a child process as the user nobody and returns its Finding.
int AsNobody(const std::function<int()>& check) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(kNoUserChange);
        ::_exit(check());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

void SetMode(const QString& path, mode_t mode) {
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}
void SetOwner(const QString& path, uid_t owner) {
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), owner, static_cast<gid_t>(-1)), 0);
}

}  // namespace

TEST(SafeFile, ReplacesTheFileWholeAndKeepsItsPermissions) {
    QTemporaryDir dir;
    const QString path = dir.filePath("PROCESS.DAT");
    const mode_t mask = ::umask(022);
    WriteFileSafely(path, "new\r\n");
    ::umask(mask);
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0644u) << "a new file gets the rights of new files";

    SetMode(path, 0660);
    const ino_t before = StatOf(path).st_ino;
    EXPECT_EQ(WriteAndCheck(path, "0\r\n1\r\n", ::geteuid(), 0660), kFine);
    EXPECT_NE(StatOf(path).st_ino, before) << "in our own folder the file is replaced";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"PROCESS.DAT"})
        << "no copy is left beside it";
}

// A program folder that takes no new files, with shared files the user may
// write: the files are written in place. Root may create files anywhere, so
// as root the check runs as another user.
TEST(SafeFile, AFolderThatTakesNoNewFilesIsWrittenInPlace) {
    QTemporaryDir dir;
    const QString path = dir.filePath("TARNIVEX.COR");
    WriteFile(path, "an older and longer text\r\nof two lines\r\n");
    SetMode(path, 0640);
    SetMode(dir.path(), 0555);
    const bool root = ::geteuid() == 0;
    const uid_t owner = root ? kNobody : ::geteuid();
    if (root) SetOwner(path, kNobody);
    const ino_t before = StatOf(path).st_ino;

    auto check = [&]() -> int {
        const int found = WriteAndCheck(path, "short\r\n", owner, 0640);
        if (found != kFine) return found;
        // a missing file cannot be made there: that stays a failure, named
        try {
            WriteFileSafely(QDir(dir.path()).filePath("TARNIVEX.ELM"), "x");
        } catch (const RuntimeFailure& failure) {
            return QString(failure.what()).endsWith("TARNIVEX.ELM: Permission denied")
                       ? kFine
                       : kWrongContent;
        }
        return kThrew;
    };
    EXPECT_EQ(root ? AsNobody(check) : check(), kFine);
    EXPECT_EQ(StatOf(path).st_ino, before);
    EXPECT_EQ(ReadFile(path), "short\r\n") << "the longer old text is cut to the new one";
    SetMode(dir.path(), 0700);
}

// A file that belongs to someone else keeps its owner, also where the folder
// would take a renamed copy: the copy would be ours, and the sibling program
// running as the file's owner could be locked out of it.
TEST(SafeFile, AFileOfAnotherUserKeepsItsOwner) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to run as root: only root can write as another user here";
    QTemporaryDir dir;
    const QString path = dir.filePath("PROCESS.DAT");
    WriteFile(path, "0\r\n0\r\n");
    SetMode(path, 0666);
    SetMode(dir.path(), 0777);  // the folder takes new files from anyone

    EXPECT_EQ(AsNobody([&] { return WriteAndCheck(path, "1\r\n0\r\n", 0, 0666); }), kFine);
    EXPECT_EQ(StatOf(path).st_uid, 0u);
    EXPECT_EQ(ReadFile(path), "1\r\n0\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"PROCESS.DAT"});

    // a file the other user may not write is refused, and stays as it was
    SetMode(path, 0644);
    EXPECT_EQ(AsNobody([&] { return WriteAndCheck(path, "2\r\n", 0, 0644); }), kThrew);
    EXPECT_EQ(ReadFile(path), "1\r\n0\r\n");
    SetMode(dir.path(), 0700);
}
