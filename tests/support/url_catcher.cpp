/*
 * While alive, it is the handler for its scheme; each address handed over is appended to urls.
 */
#include "url_catcher.h"

#include <QDesktopServices>

UrlCatcher::UrlCatcher(const QString& scheme) : scheme_(scheme) {
    QDesktopServices::setUrlHandler(scheme_, this, "openUrl");
}

UrlCatcher::~UrlCatcher() { QDesktopServices::unsetUrlHandler(scheme_); }

void UrlCatcher::openUrl(const QUrl& url) { urls.append(url); }
