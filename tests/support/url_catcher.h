#pragma once
// Catches the addresses the program hands to the desktop services
// (QDesktopServices::openUrl) for a scheme, instead of starting the
// desktop's browser.

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    explicit UrlCatcher(const QString& scheme = QStringLiteral("file"));
    ~UrlCatcher() override;

    QList<QUrl> urls;

  public slots:
    void openUrl(const QUrl& url);

  private:
    QString scheme_;
};
