/*
 * Wraps dlopen, dlsym and dlclose: load opens the file with its symbols bound at once and kept
 * local, symbol looks up a name, and the destructor closes the handle.
 */
#include "interfaces/libraries/shared_library.h"

#include <dlfcn.h>

#include <QFile>

std::shared_ptr<SharedLibrary> SharedLibrary::load(const QString& path, QString& error) {
    // RTLD_NOW: a call the library itself cannot resolve fails here, at start
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = ::dlerror();
        error = reason ? QString::fromLocal8Bit(reason) : QStringLiteral("unknown reason");
        return nullptr;
    }
    return std::shared_ptr<SharedLibrary>(new SharedLibrary(handle, path));
}

SharedLibrary::~SharedLibrary() {
    if (handle_) ::dlclose(handle_);
}

void* SharedLibrary::symbol(const char* name) const {
    ::dlerror();
    return ::dlsym(handle_, name);
}
