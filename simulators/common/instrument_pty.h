#pragma once
// The instrument's end of a pseudo-terminal pair. The program opens
// devicePath() as it would a USB serial adapter; the simulator or the test
// peer reads and writes raw bytes here. The terminal side is also held open
// by us, so that this end stays readable while the program has the line
// closed (before it opens it, between two runs); nobody reads from it.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

class QSocketNotifier;

class InstrumentPty : public QObject {
    Q_OBJECT
  public:
    explicit InstrumentPty(QObject* parent = nullptr);
    ~InstrumentPty() override;

    bool isValid() const { return master_ >= 0; }
    const QString& devicePath() const { return path_; }

    // Everything the program has sent that has not been read yet.
    QByteArray readAvailable();
    // Writes all of `bytes`. A program that stops reading while the
    // terminal's buffer is full is waited for a second at most; the rest is
    // then dropped, as a line with nobody listening drops it.
    void write(const QByteArray& bytes);
    // Closes both ends: the program's reads and writes fail from now on, as
    // when the adapter is pulled out.
    void close();

  signals:
    // Bytes from the program are waiting (readAvailable takes them).
    void readable();

  private:
    int master_ = -1;
    int keeper_ = -1;
    QString path_;
    std::unique_ptr<QSocketNotifier> notifier_;
};
