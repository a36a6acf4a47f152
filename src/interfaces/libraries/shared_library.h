#pragma once
// A vendor library loaded from a shared library file (dlopen) that exports
// the library's calls by name through the C interface of
// docs/vendor-libraries.md. Every call is looked up when the library is
// loaded, so a missing one is named at start, never met in the middle of a
// run.
//
//   auto lib = SharedLibrary::load(path, error);
//   SymbolTable symbols(*lib);
//   symbols.bind("DCC20AX_Open", open_);  // open_ is decltype(&DCC20AX_Open)
//   ...
//   if (!symbols.missing().isEmpty()) ... name them

#include <QString>
#include <QStringList>
#include <memory>

class SharedLibrary {
  public:
    // Loads the file at `path` (never searched for: a path without a folder
    // is the caller's to make absolute). Null with `error` set on failure.
    static std::shared_ptr<SharedLibrary> load(const QString& path, QString& error);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // The address the library exports under `name`, or null.
    void* symbol(const char* name) const;
    const QString& path() const { return path_; }

  private:
    SharedLibrary(void* handle, QString path) : handle_(handle), path_(std::move(path)) {}
    void* handle_;
    QString path_;
};

// Looks up a library's calls by name and keeps the names it did not find.
class SymbolTable {
  public:
    explicit SymbolTable(const SharedLibrary& library) : library_(library) {}

    template <class Function>
    void bind(const char* name, Function*& function) {
        function = reinterpret_cast<Function*>(library_.symbol(name));
        if (!function) missing_ << QString::fromLatin1(name);
    }
    const QStringList& missing() const { return missing_; }

  private:
    const SharedLibrary& library_;
    QStringList missing_;
};

// An adapter of a library's calls (a class over `library` with a
// bind(missing) that looks its calls up) as the library's C++ interface;
// null with `missing` naming the absent calls.
template <class Adapter, class Interface>
std::unique_ptr<Interface> BoundLibrary(std::shared_ptr<SharedLibrary> library,
                                        QStringList& missing) {
    auto adapter = std::make_unique<Adapter>(std::move(library));
    if (!adapter->bind(missing)) return nullptr;
    return adapter;
}
