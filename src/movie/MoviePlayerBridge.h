#pragma once

#include <QObject>
#include <QString>

// The object a movie page reaches through the web channel.
class MoviePlayerBridge final : public QObject
{
    Q_OBJECT

public:
    explicit MoviePlayerBridge(QObject* parent)
        : QObject(parent)
    {}

public slots:
    void fscommand(const QString& command, const QString& args) { emit called(command, args); }
    void drawn() { emit pageDrawn(); }

signals:
    void called(const QString& command, const QString& args);
    // The loaded page has made its first frame.
    void pageDrawn();
};
