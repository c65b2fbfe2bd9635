#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;
class QWidget;

// Keeps one running copy of the program per program file name and user. The
// first copy listens; a later copy asks it to come to the front and should
// then end before anything else starts. The lock and the socket lie in the
// user's runtime folder (XDG_RUNTIME_DIR).
class SingleInstance final : public QObject
{
    Q_OBJECT

public:
    // The exit status of a later copy: neither the exit question's
    // (T_principal::kExitAnswered) nor a failed start's
    // (MessageBoxes::kStartFailed), so a kiosk session can tell.
    static constexpr int kExitAlreadyRunning = 3;

    // The key defaults to one made of the program file's name and the user.
    explicit SingleInstance(QString key = defaultKey(), QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString defaultKey();

    // True for the first copy, which now listens. For a later copy, asks the
    // first to come to the front and gives false.
    bool claim();
    bool isPrimary() const { return m_primary; }
    const QString& key() const { return m_key; }

    // Shows, raises and activates a window; the first copy's main window
    // calls it when activationRequested arrives.
    static void bringToFront(QWidget* window);

signals:
    // Another copy was started and asks this one to come to the front.
    void activationRequested();

private:
    void acceptConnections();
    bool notifyPrimary() const;

    QString m_key;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    bool m_primary = false;
};
