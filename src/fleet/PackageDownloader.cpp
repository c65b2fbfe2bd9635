/*
 * fetch first hashes whatever an earlier attempt left in the target file, then asks libcurl for
 * only the missing bytes. The write callback appends those bytes, feeds the same running SHA-256
 * and records in a Transfer why it stopped. Afterwards the length and hash are compared with the
 * manifest's, and the file is flushed and passed to SyncFileToDisk before fetch returns.
 */
#include "fleet/PackageDownloader.h"

#include "core/CorvanaError.h"
#include "fleet/FleetLogging.h"
#include "system/FileSync.h"

#include <QCryptographicHash>
#include <QFile>

#include <curl/curl.h>

#include <memory>

namespace {

// State shared between fetch and the write callback. The three flags let fetch tell the callback's
// own refusals from libcurl's errors.
struct Transfer
{
    CURL* curl = nullptr;
    QFile* file = nullptr;
    QCryptographicHash* hash = nullptr;
    qint64 offset = 0;  // bytes held when the request went
    qint64 written = 0; // bytes held now
    qint64 size = 0;
    bool checkedAnswer = false;
    bool tooLong = false;
    bool writeFailed = false;
};

// libcurl's write callback. Its element size is always 1, so count is the byte count. Returning
// anything other than count makes libcurl abort the transfer.
size_t receive(char* data, size_t, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    if (!transfer->checkedAnswer) {
        transfer->checkedAnswer = true;
        long code = 0;
        curl_easy_getinfo(transfer->curl, CURLINFO_RESPONSE_CODE, &code);
        // A server that ignored the range sends the whole file: start over.
        if (transfer->offset > 0 && code != 206) {
            if (!transfer->file->resize(0) || !transfer->file->seek(0)) {
                transfer->writeFailed = true;
                return 0;
            }
            transfer->hash->reset();
            transfer->written = 0;
        }
    }
    const auto length = static_cast<qint64>(count);
    // With size 1000 and 990 written, a 16-byte block is refused before any of it is written.
    if (transfer->written + length > transfer->size) {
        transfer->tooLong = true;
        return 0;
    }
    if (transfer->file->write(data, length) != length) {
        transfer->writeFailed = true;
        return 0;
    }
    transfer->hash->addData(QByteArrayView(data, length));
    transfer->written += length;
    return count;
}

[[noreturn]] void wrongFile(QFile& file, const QString& url, const QString& why)
{
    // Removing the file makes the next attempt start from nothing instead of resuming wrong bytes.
    file.close();
    file.remove();
    throw CorvanaError(QStringLiteral("El archivo %1 no es el del paquete: %2.").arg(url, why));
}

} // namespace

PackageDownloader::PackageDownloader(int stallSeconds)
    : m_stallSeconds(stallSeconds)
{
    // Sets up libcurl's global state before any easy handle is made.
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

void PackageDownloader::fetch(const QString& url, const QString& path, qint64 size,
                              const QByteArray& sha256)
{
    QFile file(path);
    // Unbuffered: a write that fails (a full disk) is known at once.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        throw CorvanaError(QStringLiteral("No se puede escribir «%1».").arg(path));
    // Opened without truncation so earlier bytes stay. A file longer than expected cannot be a
    // prefix, so it is emptied.
    if (file.size() > size && !file.resize(0))
        throw CorvanaError(QStringLiteral("No se puede escribir «%1».").arg(path));

    // What a cut attempt left is hashed again before the rest is asked for.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray block(1 << 16, Qt::Uninitialized);
    for (;;) {
        // The loop ends at end of file, which is where the callback's writes then append.
        const qint64 read = file.read(block.data(), block.size());
        if (read < 0)
            throw CorvanaError(QStringLiteral("No se puede leer «%1».").arg(path));
        if (read == 0)
            break;
        hash.addData(QByteArrayView(block.constData(), read));
    }

    Transfer transfer;
    transfer.file = &file;
    transfer.hash = &hash;
    transfer.offset = file.size();
    transfer.written = file.size();
    transfer.size = size;
    // A file already at full length skips the request and goes straight to the hash test.
    if (transfer.written < size) {
        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(),
                                                                 &curl_easy_cleanup);
        if (!curl)
            throw CorvanaError(QStringLiteral("No se puede iniciar la descarga."));
        transfer.curl = curl.get();
        const QByteArray address = url.toUtf8();
        char error[CURL_ERROR_SIZE] = {};
        curl_easy_setopt(curl.get(), CURLOPT_URL, address.constData());
        // NOSIGNAL keeps libcurl from using signals for its timeouts on this worker thread.
        // FAILONERROR makes an HTTP error status fail the transfer rather than write the error
        // page into the file.
        curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, static_cast<long>(m_stallSeconds));
        // A transfer that stalls is given up; what came stays for the next try.
        curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, static_cast<long>(m_stallSeconds));
        curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error);
        curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &receive);
        curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &transfer);
        if (transfer.offset > 0)
            curl_easy_setopt(curl.get(), CURLOPT_RESUME_FROM_LARGE,
                             static_cast<curl_off_t>(transfer.offset));
        const CURLcode result = curl_easy_perform(curl.get());
        file.flush();
        // Tested before result, since the callback's refusals also make perform fail and would
        // otherwise give only libcurl's generic message.
        if (transfer.tooLong)
            wrongFile(file, url, QStringLiteral("es más largo de lo que dice el manifiesto"));
        if (transfer.writeFailed)
            throw CorvanaError(
                QStringLiteral("No se puede escribir «%1» (¿disco lleno?).").arg(path));
        if (result != CURLE_OK)
            throw CorvanaError(
                QStringLiteral("No se ha podido descargar %1: %2")
                    .arg(url, QString::fromUtf8(error[0] ? error : curl_easy_strerror(result))));
    }
    // A short file is kept, so the next fetch resumes from its length.
    if (transfer.written != size)
        throw CorvanaError(QStringLiteral("La descarga de %1 se cortó (%2 de %3 bytes).")
                               .arg(url)
                               .arg(transfer.written)
                               .arg(size));
    if (hash.result().toHex() != sha256)
        wrongFile(file, url, QStringLiteral("su SHA-256 no coincide"));
    if (!file.flush() || !SyncFileToDisk(file.handle()))
        throw CorvanaError(QStringLiteral("No se puede escribir «%1» (¿disco lleno?).").arg(path));
}
