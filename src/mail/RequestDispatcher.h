#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <condition_variable>
#include <functional>
#include <mutex>

class DispatchSource;
struct TUserSendOutcome;
struct PhysicianRequest;
struct TMailConfig;

// Mails every pending order of every physician, one physician after the
// other, and has his orders marked sent as soon as the mail carrying them is
// accepted, before his next mail goes. The SMTP sessions run on a worker
// thread; the source is only touched on the thread that owns the dispatcher,
// so the window stays responsive. A physician whose address the server
// refuses is skipped, a document whose file is missing is left out, and a
// physician another dispatcher holds is tried once more at the end and then
// left to it, all staying pending; any other failure stops the walk.
class RequestDispatcher final : public QObject
{
    Q_OBJECT

public:
    // The configuration file is read afresh for every physician.
    RequestDispatcher(DispatchSource& source, QString confIniFileName, QString programFolder,
                      QObject* parent = nullptr);
    ~RequestDispatcher() override;

    // The longest wait for one server reply (60 s unless set).
    void setResponseTimeout(int milliseconds) { m_responseTimeoutMs = milliseconds; }
    // Extra trust for the server's certificate, in place of the system's store.
    void setCaFile(const QString& caFile) { m_caFile = caFile; }

    bool isRunning() const { return m_running; }
    // After the walk: each physician skipped, "name: the server's refusal".
    const QStringList& skippedPhysicians() const { return m_skipped; }
    // After the walk: the address of each physician skipped, in that order.
    const QStringList& skippedAddresses() const { return m_skippedAddresses; }
    // After the walk: the document files that were not found.
    const QStringList& missingDocuments() const { return m_missing; }
    // After the walk: the addresses of the physicians left pending to
    // another dispatcher.
    const QStringList& heldPhysicians() const { return m_held; }
    // After the walk: "Envíos pendientes enviados", with what stays pending
    // and why, one item a line.
    QString summary() const;
    bool sentEverything() const
    {
        return m_skipped.isEmpty() && m_missing.isEmpty() && m_held.isEmpty();
    }
    // Starts the walk; progress, then finished or failed, follow.
    void start();
    // Starts the walk and waits for its end while handling events. Throws
    // CorvanaError with the failure's text.
    void run();

signals:
    // Before the physician at position current (from 1) of total is handled.
    void progress(int current, int total);
    void finished();
    void failed(const QString& message);

private:
    void next();
    void sendInWorker(const PhysicianRequest& request, const TMailConfig& config);
    void sessionEnded(bool sent, const QString& error, const QString& name, const QString& email,
                      const TUserSendOutcome& outcome);
    void sent(const QString& name, const QString& email, const TUserSendOutcome& outcome);
    // Ends the current physician's claim; a failure is only logged, as the
    // claim runs out by itself.
    void release();
    bool markSent(const QList<qint64>& orderIds);
    bool confirmClaim();
    void stop(const QString& error, bool hasFailed);
    // From the worker: runs work on the owner's thread and waits for its
    // answer (false when the dispatcher goes away meanwhile).
    bool askOwner(const std::function<bool()>& work);

    DispatchSource& m_source;
    QString m_confIniFileName;
    QString m_programFolder;
    int m_responseTimeoutMs = 60000;
    QString m_caFile;
    QThread m_thread;
    QObject* m_worker = nullptr;
    bool m_running = false;
    QString m_markError; // the first failure to mark orders sent or to keep a claim
    bool m_claimLost = false;
    QStringList m_skipped;
    QStringList m_skippedAddresses;
    QStringList m_missing;
    QStringList m_held;
    // Physicians to visit by index: all in order, then those held elsewhere
    // once more.
    QList<int> m_queue;
    int m_position = 0;
    int m_total = 0;
    std::mutex m_answerMutex;
    std::condition_variable m_answered;
    bool m_abandoned = false;
};
