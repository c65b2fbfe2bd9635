#pragma once

#include "mail/MailMessage.h"
#include "mail/SmtpSettings.h"

#include <QByteArray>
#include <QString>

// An SMTP session on libcurl. connectToHost() greets the server, secures the
// connection and logs in; every send() then reuses that one connection, so a
// session logs in once however many mails it carries. Failures throw
// CorvanaError with the server's reply. Blocking; use it from one thread.
class SmtpClient final
{
public:
    explicit SmtpClient(SmtpSettings settings);
    ~SmtpClient();
    SmtpClient(const SmtpClient&) = delete;
    SmtpClient& operator=(const SmtpClient&) = delete;

    const SmtpSettings& settings() const { return m_settings; }
    void connectToHost();
    // Sends the mail built by MimeBuilder with the mail agent name.
    void send(const MailMessage& message);
    // Sends prepared message data to the given envelope.
    void sendData(const QString& envelopeFrom, const QStringList& recipients,
                  const QByteArray& data);
    // Says goodbye (QUIT) and closes the connection.
    void disconnectFromHost();
    // The last failure was the server refusing a recipient's address: the
    // mail went nowhere, and the server itself answers.
    bool recipientRefused() const { return m_recipientRefused; }

    // The envelope of a mail: its From address, then every To and Cc address
    // once (compared without regard to case), empty ones left out.
    static QStringList envelopeRecipients(const MailMessage& message);
    QString url() const;

private:
    enum class Stage
    {
        Connect,
        Send
    };

    void setUp();
    void perform(Stage stage);
    [[noreturn]] void fail(Stage stage, int code);
    void receivedReply(const QByteArray& text);
    void sentCommand(const QByteArray& text);
    friend struct SmtpCallbacks;

    SmtpSettings m_settings;
    void* m_curl = nullptr;
    QByteArray m_upload;
    qsizetype m_uploadPos = 0;
    QByteArray m_lastReply; // the reply to the last command, all its lines
    bool m_replyComplete = false;
    QByteArray m_errorReply;   // the last 4xx or 5xx reply of this transfer
    bool m_anyReply = false;   // the server said something in this transfer
    bool m_inAuth = false;     // the lines after AUTH carry credentials
    QByteArray m_command;      // the verb of the last command sent
    QByteArray m_errorCommand; // the verb whose reply was m_errorReply
    bool m_recipientRefused = false;
    char m_errorBuffer[256] = {};
};
