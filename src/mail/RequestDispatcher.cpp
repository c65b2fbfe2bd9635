/*
 * Runs the mail walk over the source's physicians on the owner's thread and hands each physician's
 * SMTP session to a worker QObject on its own thread. A walk goes start, then next for each
 * physician, then sendInWorker. sendInWorker posts the session to the worker and posts
 * sessionEnded back, which advances the position and calls next again. When the queue is
 * exhausted, stop emits finished or failed. During a session the worker reaches the source only
 * through askOwner, which queues markSent or confirmClaim on the owner's thread and blocks on a
 * condition variable for the answer; the destructor's abandon flag, under the same mutex, lets a
 * blocked worker go.
 */
#include "mail/RequestDispatcher.h"

#include "core/CorvanaError.h"
#include "core/Logging.h"
#include "core/PersonalData.h"
#include "mail/DispatchSource.h"
#include "mail/MailConfig.h"
#include "mail/PhysicianRequest.h"
#include "mail/UserRequestSender.h"

#include <QDateTime>
#include <QEventLoop>

#include <memory>

namespace {

// Takes the CorvanaError text, which is already a QString; any other exception's what() is read in
// the local 8-bit encoding.
QString messageOf(const std::exception& error)
{
    if (const auto* corvana = dynamic_cast<const CorvanaError*>(&error))
        return corvana->message();
    return QString::fromLocal8Bit(error.what());
}

} // namespace

RequestDispatcher::RequestDispatcher(DispatchSource& source, QString confIniFileName,
                                     QString programFolder, QObject* parent)
    : QObject(parent)
    , m_source(source)
    , m_confIniFileName(std::move(confIniFileName))
    , m_programFolder(std::move(programFolder))
    , m_worker(new QObject)
{
    m_thread.setObjectName(QStringLiteral("corvana-mail"));
    // The worker has no parent, so it can move to the thread; its deletion is tied to the thread's
    // finished signal, which the destructor brings about by quitting and waiting.
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

RequestDispatcher::~RequestDispatcher()
{
    // Waits for a session in progress; what it reports back is dropped, and
    // a question it asks gets "no".
    {
        const std::lock_guard lock(m_answerMutex);
        // Set under the mutex that askOwner waits with, so a worker blocked there wakes with false
        // rather than waiting on the owner's thread.
        m_abandoned = true;
    }
    m_answered.notify_all();
    m_thread.quit();
    // Joins the thread, so a session in progress returns before the members it reaches through
    // this are destroyed.
    m_thread.wait();
}

void RequestDispatcher::start()
{
    // A second start during a walk is ignored; run() then still waits for that walk's end.
    if (m_running)
        return;
    m_running = true;
    m_queue.clear();
    m_position = 0;
    m_total = 0;
    m_markError.clear();
    m_skipped.clear();
    m_missing.clear();
    m_held.clear();
    // The count and the first physician come from a queued call, so start returns at once and
    // progress, finished or failed are emitted only once control is back in the event loop.
    QMetaObject::invokeMethod(
        this,
        [this] {
            try {
                m_total = m_source.PhysicianCount();
            } catch (const std::exception& error) {
                stop(messageOf(error), true);
                return;
            }
            // The first m_total entries are the first pass; next appends retries after them.
            // Example: with 3 physicians the queue starts as 0, 1, 2.
            for (int i = 0; i < m_total; ++i)
                m_queue.append(i);
            next();
        },
        Qt::QueuedConnection);
}

void RequestDispatcher::run()
{
    QEventLoop loop;
    QString error;
    bool hasFailed = false;
    // Both connections are removed after the loop ends, so a later walk's signals do not reach
    // this finished local loop.
    const auto onFinished = connect(this, &RequestDispatcher::finished, &loop, &QEventLoop::quit);
    const auto onFailed =
        connect(this, &RequestDispatcher::failed, &loop, [&](const QString& message) {
            error = message;
            hasFailed = true;
            loop.quit();
        });
    start();
    loop.exec();
    disconnect(onFinished);
    disconnect(onFailed);
    if (hasFailed)
        throw CorvanaError(error);
}

void RequestDispatcher::next()
{
    try {
        std::optional<PhysicianRequest> request;
        // On a hit the break skips the increment, so m_position stays on the physician found and
        // sessionEnded advances it after his session.
        for (; m_position < m_queue.size(); ++m_position) {
            const int index = m_queue[m_position];
            // Positions past m_total are retries. Example: 3 physicians with index 1 held grow the
            // queue to 0, 1, 2, 1; position 3 is the retry, which reports no progress and, if he
            // is still held, puts his address in m_held.
            const bool firstVisit = m_position < m_total;
            if (firstVisit)
                emit progress(index + 1, m_total);
            // An empty result means another dispatcher holds him.
            request = m_source.SelectPhysician(index);
            if (request)
                break;
            // Held by another dispatcher: perhaps done with him by the end.
            if (firstVisit)
                m_queue.append(index);
            else
                m_held.append(m_source.PhysicianEmail(index));
        }
        if (!request) {
            stop(QString(), false);
            return;
        }
        // Read for each physician, so a change to the file between physicians takes effect; the
        // dispatcher's own time-out and CA file then override what it says.
        TMailConfig config = TMailConfig::read(m_confIniFileName);
        config.smtp.responseTimeoutMs = m_responseTimeoutMs;
        config.smtp.caFile = m_caFile;
        // Reset for each physician, as confirmClaim sets it during his session.
        m_claimLost = false;
        sendInWorker(*request, config);
    } catch (const std::exception& error) {
        // Ends the claim in case one was taken before the failure, then stops the walk as failed.
        release();
        stop(messageOf(error), true);
    }
}

void RequestDispatcher::release()
{
    try {
        m_source.ReleasePhysician();
    } catch (const std::exception& error) {
        qCWarning(lcMail).noquote() << "A physician's claim was not ended (it runs out):"
                                    << PersonalData::forLog(messageOf(error), lcMail());
    }
}

bool RequestDispatcher::askOwner(const std::function<bool()>& work)
{
    struct Answer
    {
        bool given = false;
        bool value = false;
    };
    // Shared, so the queued call can still write its answer after askOwner has already returned on
    // abandonment.
    const auto answer = std::make_shared<Answer>();
    QMetaObject::invokeMethod(
        this,
        [this, answer, work] {
            const bool value = work();
            {
                const std::lock_guard lock(m_answerMutex);
                answer->given = true;
                answer->value = value;
            }
            m_answered.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(m_answerMutex);
    // Blocks the worker thread until the owner's thread has run work or the destructor abandons
    // the dispatcher; an abandoned wait returns false.
    m_answered.wait(lock, [&] { return answer->given || m_abandoned; });
    return answer->given && answer->value;
}

void RequestDispatcher::sendInWorker(const PhysicianRequest& request, const TMailConfig& config)
{
    // request and config are copied into the lambda, so the session does not depend on the
    // caller's objects.
    QMetaObject::invokeMethod(
        m_worker,
        [this, request, config] {
            QString error;
            bool sent = false;
            TUserSendOutcome outcome;
            try {
                outcome = UserRequestSender::SendUserRequests(
                    request, config, m_programFolder,
                    [this](const QList<qint64>& orderIds) {
                        // Each callback blocks the session until the owner's thread has run the
                        // marking or the claim check, and hands its boolean answer back to
                        // SendUserRequests.
                        return askOwner([this, orderIds] { return markSent(orderIds); });
                    },
                    [this] { return askOwner([this] { return confirmClaim(); }); });
                sent = true;
            } catch (const std::exception& e) {
                error = messageOf(e);
            }
            // The result goes back by a queued call, so sessionEnded, release and next run on the
            // owner's thread with the source.
            QMetaObject::invokeMethod(
                this,
                [this, sent, error, outcome, name = request.fullName(), email = request.email] {
                    sessionEnded(sent, error, name, email, outcome);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void RequestDispatcher::sessionEnded(bool sent, const QString& error, const QString& name,
                                     const QString& email, const TUserSendOutcome& outcome)
{
    // Every mail accepted was marked before the next went (or its failure
    // stopped his mails).
    if (m_claimLost)
        m_held.append(email);
    // The claim is ended whatever the session's result, before the walk stops or moves on.
    release();
    // A mail sent but not marked stops the walk too.
    if (!m_markError.isEmpty() || !sent) {
        // A marking or claim error outranks the session's own error.
        stop(m_markError.isEmpty() ? error : m_markError, true);
        return;
    }
    this->sent(name, email, outcome);
    // Moves past the physician next stopped on.
    ++m_position;
    next();
}

void RequestDispatcher::sent(const QString& name, const QString& email,
                             const TUserSendOutcome& outcome)
{
    for (const QString& file : outcome.missingDocuments) {
        if (!m_missing.contains(file))
            m_missing.append(file);
    }
    if (outcome.refusal.isEmpty())
        return;
    // The log names the physician by his 1-based position only.
    qCWarning(lcMail).noquote() << "Physician" << m_queue[m_position] + 1
                                << "skipped:" << PersonalData::forLog(outcome.refusal, lcMail());
    m_skipped.append(name + QStringLiteral(": ") + outcome.refusal);
    m_skippedAddresses.append(email);
}

QString RequestDispatcher::summary() const
{
    QString text = QStringLiteral("Envíos pendientes enviados");
    if (sentEverything())
        return text;
    text += QStringLiteral(", salvo lo siguiente, que queda pendiente:");
    for (const QString& skipped : m_skipped)
        text += QStringLiteral("\n- ") + skipped;
    for (const QString& file : m_missing)
        text += QStringLiteral("\n- Falta el archivo %1").arg(file);
    if (!m_held.isEmpty()) {
        QStringList addresses;
        for (const QString& email : m_held)
            addresses.append(PersonalData::maskAddress(email));
        // Example: two held addresses give the plural line with 2, followed by both masked
        // addresses joined by a comma.
        text += (m_held.size() == 1
                     ? QStringLiteral("\n- %1 médico que estaba enviando otro despachador: %2")
                     : QStringLiteral("\n- %1 médicos que estaba enviando otro despachador: %2"))
                    .arg(m_held.size())
                    .arg(addresses.join(QStringLiteral(", ")));
    }
    return text;
}

bool RequestDispatcher::markSent(const QList<qint64>& orderIds)
{
    try {
        // Runs on the owner's thread through askOwner; the orders are stamped with the current
        // time.
        m_source.MarkSent(orderIds, QDateTime::currentDateTime());
        return true;
    } catch (const std::exception& error) {
        // His other mails wait; the walk stops with the first failure.
        qCWarning(lcMail).noquote() << "Orders could not be marked sent:"
                                    << PersonalData::forLog(messageOf(error), lcMail());
        // Only the first error is kept; sessionEnded stops the walk with it.
        if (m_markError.isEmpty())
            m_markError = messageOf(error);
        return false;
    }
}

bool RequestDispatcher::confirmClaim()
{
    try {
        if (m_source.ConfirmClaim())
            return true;
        // A plain false means the claim went elsewhere; sessionEnded then counts the physician as
        // held rather than failed.
        m_claimLost = true;
    } catch (const std::exception& error) {
        if (m_markError.isEmpty())
            m_markError = messageOf(error);
    }
    return false;
}

void RequestDispatcher::stop(const QString& error, bool hasFailed)
{
    // Cleared before the signal, so a slot may call start again.
    m_running = false;
    if (hasFailed) {
        qCWarning(lcMail).noquote() << "Dispatch stopped:" << PersonalData::forLog(error, lcMail());
        emit failed(error);
    } else {
        qCInfo(lcMail) << "Dispatch finished," << m_total << "physicians," << m_held.size()
                       << "held by another dispatcher";
        emit finished();
    }
}
