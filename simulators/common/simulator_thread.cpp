#include "simulator_thread.h"

#include <QEventLoop>
#include <QSemaphore>

SimulatorThread::SimulatorThread(std::function<SimulatorEndpoint(QObject* owner)> start) {
    QSemaphore ready;
    thread_.reset(QThread::create([this, &ready, start = std::move(start)] {
        {
            QObject owner;
            endpoint_ = start(&owner);
            ready.release();
            QEventLoop loop;  // QThread::quit() ends it, also before it has begun
            loop.exec();
        }  // the simulator goes with its owner, on its own thread
    }));
    thread_->start();
    ready.acquire();
}

SimulatorThread::~SimulatorThread() {
    thread_->quit();
    thread_->wait();
}
