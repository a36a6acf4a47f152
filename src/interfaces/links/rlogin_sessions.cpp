/*
 * Builds the six sessions as children of this object. It routes only their error events, to
 * RemoteCmdJeolError.
 */
#include "interfaces/links/rlogin_sessions.h"

#include <QCoreApplication>

#include "shell/comm_events.h"

RloginSessions::RloginSessions(QObject* parent) : QObject(parent) {
    for (int i = 0; i < RloginSessionCount; ++i) {
        sessions_[i] = new RloginClient(i, this);
        connect(sessions_[i], &RloginClient::sessionError, this,
                [](int index, int code, const QString& text) {
                    RemoteCmdJeolError(index, code, text);
                });
    }
}

void RloginSessions::abortAll() {
    for (RloginClient* session : sessions_) session->abort();
}

RloginSessions& RemoteCmdJeol() {
    // Created on the first call and parented to the application object, which deletes it along
    // with itself.
    static RloginSessions* sessions = new RloginSessions(QCoreApplication::instance());
    return *sessions;
}
