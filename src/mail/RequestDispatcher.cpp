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

TRequestDispatcher::TRequestDispatcher(TDispatchSource& source, QString confIniFileName,
                                       QString programFolder, QObject* parent)
    : QObject(parent)
    , m_source(source)
    , m_confIniFileName(std::move(confIniFileName))
    , m_programFolder(std::move(programFolder))
    , m_worker(new QObject)
{
    m_thread.setObjectName(QStringLiteral("corvana-mail"));
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

TRequestDispatcher::~TRequestDispatcher()
{
    // Waits for a session in progress; what it reports back is dropped.
    m_thread.quit();
    m_thread.wait();
}

void TRequestDispatcher::start()
{
    if (m_running)
        return;
    m_running = true;
    m_index = 0;
    m_total = 0;
    m_markError.clear();
    m_skipped.clear();
    m_missing.clear();
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_total = m_source.PhysicianCount();
            next();
        },
        Qt::QueuedConnection);
}

void TRequestDispatcher::run()
{
    QEventLoop loop;
    QString error;
    bool hasFailed = false;
    const auto onFinished = connect(this, &TRequestDispatcher::finished, &loop, &QEventLoop::quit);
    const auto onFailed =
        connect(this, &TRequestDispatcher::failed, &loop, [&](const QString& message) {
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

void TRequestDispatcher::next()
{
    try {
        // A physician another dispatcher holds is left to it.
        std::optional<TPhysicianRequest> request;
        for (; m_index < m_total; ++m_index) {
            emit progress(m_index + 1, m_total);
            request = m_source.SelectPhysician(m_index);
            if (request)
                break;
        }
        if (!request) {
            stop(QString(), false);
            return;
        }
        TMailConfig config = TMailConfig::read(m_confIniFileName);
        config.smtp.responseTimeoutMs = m_responseTimeoutMs;
        config.smtp.caFile = m_caFile;
        sendInWorker(*request, config);
    } catch (const CorvanaError& error) {
        release();
        stop(error.message(), true);
    } catch (const std::exception& error) {
        release();
        stop(QString::fromLocal8Bit(error.what()), true);
    }
}

QString TRequestDispatcher::release()
{
    try {
        m_source.ReleasePhysician();
    } catch (const CorvanaError& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    }
    return QString();
}

void TRequestDispatcher::sendInWorker(const TPhysicianRequest& request, const TMailConfig& config)
{
    QMetaObject::invokeMethod(
        m_worker,
        [this, request, config] {
            QString error;
            bool sent = false;
            TUserSendOutcome outcome;
            try {
                outcome = TUserRequestSender::SendUserRequests(
                    request, config, m_programFolder, [this](const QList<qint64>& orderIds) {
                        QMetaObject::invokeMethod(
                            this, [this, orderIds] { markSent(orderIds); }, Qt::QueuedConnection);
                    });
                sent = true;
            } catch (const CorvanaError& e) {
                error = e.message();
            } catch (const std::exception& e) {
                error = QString::fromLocal8Bit(e.what());
            }
            QMetaObject::invokeMethod(
                this,
                [this, sent, error, outcome, request] {
                    // The marks are kept (committed) whatever happened.
                    const QString releaseError = release();
                    if (m_markError.isEmpty())
                        m_markError = releaseError;
                    // A mail sent but not marked stops the walk too.
                    if (!m_markError.isEmpty() || !sent) {
                        stop(m_markError.isEmpty() ? error : m_markError, true);
                        return;
                    }
                    this->sent(request, outcome);
                    ++m_index;
                    next();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void TRequestDispatcher::sent(const TPhysicianRequest& request, const TUserSendOutcome& outcome)
{
    for (const QString& file : outcome.missingDocuments) {
        if (!m_missing.contains(file))
            m_missing.append(file);
    }
    if (outcome.refusal.isEmpty())
        return;
    qCWarning(lcMail).noquote() << "Physician" << m_index + 1
                                << "skipped:" << PersonalData::forLog(outcome.refusal, lcMail());
    m_skipped.append(request.fullName() + QStringLiteral(": ") + outcome.refusal);
    m_skippedAddresses.append(request.email);
}

QString TRequestDispatcher::summary() const
{
    QString text = QStringLiteral("Envíos pendientes enviados");
    if (sentEverything())
        return text;
    text += QStringLiteral(", salvo lo siguiente, que queda pendiente:");
    for (const QString& skipped : m_skipped)
        text += QStringLiteral("\n- ") + skipped;
    for (const QString& file : m_missing)
        text += QStringLiteral("\n- Falta el archivo %1").arg(file);
    return text;
}

void TRequestDispatcher::markSent(const QList<qint64>& orderIds)
{
    try {
        m_source.MarkSent(orderIds, QDateTime::currentDateTime());
    } catch (const CorvanaError& error) {
        // The session goes on; its end reports the first failure.
        qCWarning(lcMail).noquote() << "Orders could not be marked sent:"
                                    << PersonalData::forLog(error.message(), lcMail());
        if (m_markError.isEmpty())
            m_markError = error.message();
    } catch (const std::exception& error) {
        qCWarning(lcMail).noquote()
            << "Orders could not be marked sent:"
            << PersonalData::forLog(QString::fromLocal8Bit(error.what()), lcMail());
        if (m_markError.isEmpty())
            m_markError = QString::fromLocal8Bit(error.what());
    }
}

void TRequestDispatcher::stop(const QString& error, bool hasFailed)
{
    m_running = false;
    if (hasFailed) {
        qCWarning(lcMail).noquote() << "Dispatch stopped:" << PersonalData::forLog(error, lcMail());
        emit failed(error);
    } else {
        qCInfo(lcMail) << "Dispatch finished," << m_total << "physicians";
        emit finished();
    }
}
