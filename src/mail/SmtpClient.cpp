/*
 * Sends mails over SMTP with libcurl. One easy handle and its open connection are kept across
 * connectToHost and the sends that follow, until disconnectFromHost. setUp configures the handle
 * once from the settings, and each transfer goes through perform, which clears the reply state
 * before libcurl runs. libcurl's callbacks land in SmtpCallbacks, which streams m_upload, discards
 * any body and routes the dialogue to sentCommand and receivedReply. Those record the last command
 * and the last error reply, so fail can turn a libcurl code into a Spanish message naming the
 * server, with the server's own words appended, and throw it.
 */
#include "mail/SmtpClient.h"

#include "core/CorvanaError.h"
#include "core/Logging.h"
#include "core/PersonalData.h"
#include "mail/MimeBuilder.h"
#include "mail/MimeEncoding.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

struct SmtpCallbacks
{
    // Serves the prepared message in pieces of at most size times count bytes from m_uploadPos;
    // once all is served it returns 0, which libcurl takes as the end of the upload. Example: 1000
    // bytes through a 640-byte buffer give 640, then 360, then 0.
    static size_t read(char* buffer, size_t size, size_t count, void* userData)
    {
        auto* client = static_cast<SmtpClient*>(userData);
        const qsizetype left = client->m_upload.size() - client->m_uploadPos;
        const qsizetype n = std::min<qsizetype>(left, static_cast<qsizetype>(size * count));
        std::memcpy(buffer, client->m_upload.constData() + client->m_uploadPos, n);
        client->m_uploadPos += n;
        return static_cast<size_t>(n);
    }

    // Reports all delivered data as consumed and keeps none of it.
    static size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

    static int debug(CURL*, curl_infotype type, char* data, size_t size, void* userData)
    {
        auto* client = static_cast<SmtpClient*>(userData);
        const QByteArray text(data, static_cast<qsizetype>(size));
        // Incoming header data are the server's replies and outgoing header data the client's
        // commands; libcurl's informational text is only logged.
        if (type == CURLINFO_HEADER_IN)
            client->receivedReply(text);
        else if (type == CURLINFO_HEADER_OUT)
            client->sentCommand(text);
        else if (type == CURLINFO_TEXT)
            qCDebug(lcMail).noquote() << "*" << text.trimmed();
        // libcurl expects 0 from a debug callback.
        return 0;
    }
};

namespace {

void initCurlOnce()
{
    static std::once_flag once;
    // call_once limits the process-wide init to a single run, however many clients are built and
    // on whichever thread.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CURL* handle(void* curl)
{
    return static_cast<CURL*>(curl);
}

// Groups the TLS error codes so fail can give them one message when no more specific case matches.
bool isTlsFailure(CURLcode code)
{
    switch (code) {
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
        return true;
    default:
        return false;
    }
}

} // namespace

SmtpClient::SmtpClient(SmtpSettings settings)
    : m_settings(std::move(settings))
{
    initCurlOnce();
}

SmtpClient::~SmtpClient()
{
    disconnectFromHost();
}

QString SmtpClient::url() const
{
    QString host = m_settings.host.trimmed();
    if (host.contains(u':') && !host.startsWith(u'['))
        host = u'[' + host + u']';
    const QString scheme =
        m_settings.tls == SmtpTls::Implicit ? QStringLiteral("smtps") : QStringLiteral("smtp");
    return scheme + QStringLiteral("://") + host + u':' + QString::number(m_settings.port);
}

QStringList SmtpClient::envelopeRecipients(const MailMessage& message)
{
    QStringList out;
    for (const QList<MailAddress>* list : {&message.to, &message.cc}) {
        for (const MailAddress& entry : *list) {
            const QString address = MimeEncoding::cleanAddress(entry.address);
            // Addresses are cleaned, empty ones dropped and duplicates removed ignoring case, To
            // before Cc: A@x in To and a@x in Cc leave only A@x.
            if (!address.isEmpty() && !out.contains(address, Qt::CaseInsensitive))
                out.append(address);
        }
    }
    return out;
}

void SmtpClient::setUp()
{
    // The handle is built once and reused for every transfer until disconnectFromHost.
    if (m_curl)
        return;
    if (m_settings.host.trimmed().isEmpty())
        throw CorvanaError(QStringLiteral("No se ha indicado el servidor de correo (HOST)."));
    CURL* curl = curl_easy_init();
    if (!curl)
        throw CorvanaError(QStringLiteral("No se pudo preparar el envío de correo."));
    m_curl = curl;
    // libcurl copies string options, so the temporary UTF-8 buffers may go at the end of each
    // statement.
    curl_easy_setopt(curl, CURLOPT_URL, url().toUtf8().constData());
    // libcurl then uses no signals for its time-outs, as needed when it runs off the main thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, m_errorBuffer);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(m_settings.connectTimeoutMs));
    // libcurl 7.88 counts this time-out in whole seconds.
    const long responseSeconds = std::max(1L, (m_settings.responseTimeoutMs + 999L) / 1000L);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, responseSeconds);
    switch (m_settings.tls) {
    case SmtpTls::Never:
        if (!m_settings.userName.isEmpty())
            qCWarning(lcMail) << "TLS=no: the user name and password go to" << url()
                              << "unencrypted";
        curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_NONE));
        break;
    // Without a login, TLS is tried and plain text is accepted if the server offers none; with a
    // login, TLS is required.
    case SmtpTls::Try:
        // Someone on the network could strip STARTTLS: a login goes only
        // inside TLS.
        curl_easy_setopt(
            curl, CURLOPT_USE_SSL,
            static_cast<long>(m_settings.userName.isEmpty() ? CURLUSESSL_TRY : CURLUSESSL_ALL));
        break;
    case SmtpTls::Required:
    // The Implicit scheme is already set in url(); both cases require TLS for the whole session.
    case SmtpTls::Implicit:
        curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        break;
    }
    // Peer and host checks stay on in every mode; a CA file changes which authority is trusted,
    // not whether checking happens.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!m_settings.caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, m_settings.caFile.toLocal8Bit().constData());
    if (!m_settings.userName.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, m_settings.userName.toUtf8().constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, m_settings.password.toUtf8().constData());
        // Forces the LOGIN mechanism for authentication.
        curl_easy_setopt(curl, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &SmtpCallbacks::read);
    curl_easy_setopt(curl, CURLOPT_READDATA, this);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &SmtpCallbacks::discard);
    // The dialogue is watched to report the server's own words on failure.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &SmtpCallbacks::debug);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, this);
}

void SmtpClient::connectToHost()
{
    setUp();
    // A NOOP makes libcurl greet, secure and log in now; the connection then
    // stays open in the handle for the mails that follow.
    CURL* curl = handle(m_curl);
    // Upload and recipients are cleared so the NOOP is a bare command with nothing to send.
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, static_cast<curl_slist*>(nullptr));
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "NOOP");
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    perform(Stage::Connect);
    qCInfo(lcMail) << "Connected to" << url();
}

void SmtpClient::send(const MailMessage& message)
{
    MimeBuilder::Options options;
    options.mailAgent = m_settings.mailAgent;
    // The envelope sender is the From address, and the envelope recipients come from To and Cc
    // only.
    sendData(message.from.address, envelopeRecipients(message),
             MimeBuilder::build(message, options));
}

void SmtpClient::sendData(const QString& envelopeFrom, const QStringList& recipients,
                          const QByteArray& data)
{
    // Checked before setUp, so an empty list fails without touching the connection.
    if (recipients.isEmpty())
        throw CorvanaError(QStringLiteral("El mensaje no tiene ningún destinatario."));
    setUp();
    CURL* curl = handle(m_curl);
    curl_slist* list = nullptr;
    for (const QString& recipient : recipients)
        list = curl_slist_append(list, MimeEncoding::cleanAddress(recipient).toUtf8().constData());
    // The message is built by us and uploaded as it is, so its headers,
    // encodings and line endings are ours; libcurl's MIME API would add
    // headers of its own and cannot encode header words.
    m_upload = data;
    m_uploadPos = 0;
    // Clears the NOOP left by connectToHost, so libcurl runs its normal mail transfer.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, static_cast<char*>(nullptr));
    curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM,
                     MimeEncoding::cleanAddress(envelopeFrom).toUtf8().constData());
    // With CURLOPT_MAIL_RCPT_ALLOWFAILS left off, one refused recipient
    // aborts the mail: it never reaches only some of its recipients.
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, list);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(m_upload.size()));
    auto cleanUp = [&] {
        // The list is unhooked from the handle before it is freed, and uploading is turned off, so
        // the handle never holds the freed list and a later NOOP uploads nothing.
        curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, static_cast<curl_slist*>(nullptr));
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
        curl_slist_free_all(list);
        m_upload.clear();
    };
    // cleanUp runs on both paths, and the exception is rethrown unchanged.
    try {
        perform(Stage::Send);
    } catch (...) {
        cleanUp();
        throw;
    }
    cleanUp();
    // m_lastReply holds the server's answer to the end of the data.
    qCInfo(lcMail).noquote() << "Mail accepted:"
                             << PersonalData::forLog(QString::fromUtf8(m_lastReply).trimmed(),
                                                     lcMail());
}

void SmtpClient::disconnectFromHost()
{
    if (!m_curl)
        return;
    // Cleaning up the handle sends QUIT on its open connection.
    curl_easy_cleanup(handle(m_curl));
    // Reset so a second call, the destructor or the next setUp finds no handle; setUp then builds
    // a new one.
    m_curl = nullptr;
}

void SmtpClient::perform(Stage stage)
{
    // Resets everything the callbacks fill, so fail judges only this transfer's dialogue; emptying
    // the error buffer keeps an old message from being reported.
    m_lastReply.clear();
    m_replyComplete = false;
    m_errorReply.clear();
    m_anyReply = false;
    m_inAuth = false;
    m_errorCommand.clear();
    m_recipientRefused = false;
    m_errorBuffer[0] = '\0';
    const CURLcode code = curl_easy_perform(handle(m_curl));
    if (code != CURLE_OK)
        fail(stage, code);
}

void SmtpClient::sentCommand(const QByteArray& text)
{
    // Each command starts a new reply.
    m_lastReply.clear();
    m_replyComplete = false;
    const QByteArray command = text.trimmed();
    // The verb is the command's first word in capitals: "RCPT TO:<a@x>" gives RCPT, which fail
    // uses to spot a refused recipient; a command without a blank, such as DATA, is kept whole.
    m_command = command.left(command.indexOf(' ')).toUpper();
    // For AUTH only its first ten characters are logged, and the lines after it stay hidden while
    // the exchange lasts, as they carry credentials.
    if (command.toUpper().startsWith("AUTH")) {
        m_inAuth = true;
        qCDebug(lcMail).noquote() << ">" << command.left(10);
    } else if (m_inAuth) {
        qCDebug(lcMail) << "> (credentials)";
    } else {
        qCDebug(lcMail).noquote() << ">" << command;
    }
}

void SmtpClient::receivedReply(const QByteArray& text)
{
    // A chunk after a finished reply belongs to a new reply.
    if (m_replyComplete) {
        m_lastReply.clear();
        m_replyComplete = false;
    }
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        qCDebug(lcMail).noquote() << "<" << trimmed;
        if (!m_lastReply.isEmpty())
            m_lastReply.append(' ');
        // "250-" continues a reply, "250 " ends it.
        const bool last = trimmed.size() < 4 || trimmed.at(3) != '-';
        // Continuation lines drop their code and separator before they are joined with blanks; the
        // final line is kept whole.
        m_lastReply.append(trimmed.size() > 4 && !last ? trimmed.mid(4) : trimmed);
        m_anyReply = true;
        if (last) {
            m_replyComplete = true;
            // A 4xx or 5xx reply is remembered with the command that drew it; a later success in
            // the same transfer does not clear it.
            if (m_lastReply.startsWith('4') || m_lastReply.startsWith('5')) {
                m_errorReply = m_lastReply;
                m_errorCommand = m_command;
            }
            // Only a 334 challenge keeps the exchange in authentication; any other final reply
            // ends it.
            if (!trimmed.startsWith("334"))
                m_inAuth = false;
        }
    }
}

void SmtpClient::fail(Stage stage, int rawCode)
{
    const auto code = static_cast<CURLcode>(rawCode);
    QString detail;
    // The server's error reply comes first, then libcurl's error buffer, then the generic text for
    // the code.
    if (!m_errorReply.isEmpty())
        detail = QString::fromUtf8(m_errorReply).trimmed();
    else if (m_errorBuffer[0] != '\0')
        detail = QString::fromUtf8(m_errorBuffer).trimmed();
    else
        detail = QString::fromUtf8(curl_easy_strerror(code));
    const QString server = m_settings.host.trimmed();
    QString text;
    switch (code) {
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        text = QStringLiteral("No se pudo conectar con el servidor de correo %1.");
        break;
    case CURLE_OPERATION_TIMEDOUT:
        // A time-out during Connect before any reply means the server was never reached.
        text = stage == Stage::Connect && !m_anyReply
                   ? QStringLiteral("No se pudo conectar con el servidor de correo %1.")
                   : QStringLiteral("El servidor de correo %1 no respondió a tiempo.");
        break;
    case CURLE_LOGIN_DENIED:
        text = QStringLiteral("El servidor de correo %1 no aceptó el usuario o la contraseña.");
        break;
    case CURLE_USE_SSL_FAILED:
        // The wording depends on whether a password would have been sent.
        text = m_settings.userName.isEmpty()
                   ? QStringLiteral(
                         "El servidor de correo %1 no ofrece una conexión cifrada (STARTTLS), "
                         "que TLS=si exige. Use un servidor que la admita (o el puerto 465) o, "
                         "si es un servidor interno de confianza, escriba TLS=no en la sección "
                         "[MAIL] de DAT\\CONF.INI.")
                   : QStringLiteral(
                         "El servidor de correo %1 no ofrece una conexión cifrada (STARTTLS); "
                         "la contraseña no se envía sin cifrar. Use un servidor que la admita "
                         "(o el puerto 465) o, solo si es un servidor interno de confianza, "
                         "escriba TLS=no en la sección [MAIL] de DAT\\CONF.INI.");
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
        text = QStringLiteral(
            "No se pudo comprobar el certificado del servidor de correo %1. Instale en este "
            "equipo el certificado de la autoridad que lo emitió o, si es un servidor interno de "
            "confianza, escriba TLS=no en la sección [MAIL] de DAT\\CONF.INI.");
        break;
    default:
        // The remaining codes are sorted as TLS failures first, then anything during Connect, then
        // a refusal at RCPT, and otherwise the message as a whole.
        if (isTlsFailure(code))
            text = QStringLiteral("No se pudo establecer una conexión segura con el servidor de "
                                  "correo %1.");
        else if (stage == Stage::Connect)
            text = QStringLiteral("El servidor de correo %1 rechazó la conexión.");
        else if (m_errorCommand == "RCPT")
            text = QStringLiteral("El servidor de correo %1 rechazó la dirección de un "
                                  "destinatario.");
        else
            text = QStringLiteral("El servidor de correo %1 no aceptó el mensaje.");
        break;
    }
    // Set only for a recipient refused while sending.
    m_recipientRefused = stage == Stage::Send && m_errorCommand == "RCPT";
    // Example: a refused recipient on server mail.local gives the RCPT sentence naming mail.local,
    // a blank, then the server's reply.
    text = text.arg(server) + u' ' + detail;
    qCWarning(lcMail).noquote() << PersonalData::forLog(text, lcMail())
                                << QStringLiteral("(libcurl %1)").arg(rawCode);
    throw CorvanaError(text);
}
