#pragma once
// A pseudo-terminal pair for the serial link tests: the program opens the
// terminal side (devicePath(), as it would open /dev/ttyUSB0) and this peer
// plays the instrument on the other side, by script.

#include "instrument_pty.h"
#include "scripted_peer.h"

class PtyPeer : public ScriptedPeer {
    Q_OBJECT

  public:
    explicit PtyPeer(QObject* parent = nullptr);
    ~PtyPeer() override;

    bool isValid() const { return pty_.isValid(); }
    // The terminal side the program opens ("/dev/pts/7").
    const QString& devicePath() const { return pty_.devicePath(); }
    // Closes the instrument's side: the program's reads then fail.
    void closeNow() override;

  protected:
    void writeRaw(const QByteArray& bytes) override;

  private:
    InstrumentPty pty_;
};
