/*
 * Turns a package manifest into the compact JSON that is signed, and reads one back from untrusted
 * bytes. parse checks the size first, then each field through text, whole and day, which throw
 * CorvanaError through refuse at the first problem. files must be a non-empty array of objects,
 * each with a path that PackagePath accepts and that is unique without regard to case, a whole
 * size of 0 or more, and a lowercase SHA-256 hex. toJson writes the same keys that parse reads.
 */
#include "fleet/FleetManifest.h"

#include "core/CorvanaError.h"
#include "fleet/FileHash.h"
#include "fleet/PackagePath.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

const QString kName = QStringLiteral("nombre");
const QString kVersion = QStringLiteral("version");
const QString kApproval = QStringLiteral("aprobacion");
const QString kFirst = QStringLiteral("desde");
const QString kLast = QStringLiteral("hasta");
const QString kFiles = QStringLiteral("archivos");
const QString kPath = QStringLiteral("ruta");
const QString kSize = QStringLiteral("tamano");
const QString kHash = QStringLiteral("sha256");

// Whole numbers that a JSON double holds exactly.
constexpr double kMaxWhole = 9007199254740992.0;

[[noreturn]] void refuse(const QString& why)
{
    throw CorvanaError(QStringLiteral("El manifiesto del paquete no es válido: %1.").arg(why));
}

// Requires a JSON string that is not blank once trimmed and is at most maxLength UTF-16 units
// long. The value is returned untrimmed.
QString text(const QJsonObject& object, const QString& key, qsizetype maxLength)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        refuse(QStringLiteral("falta «%1»").arg(key));
    const QString result = value.toString();
    if (result.trimmed().isEmpty() || result.size() > maxLength)
        refuse(QStringLiteral("«%1» está vacío o es demasiado largo").arg(key));
    return result;
}

qint64 whole(const QJsonObject& object, const QString& key, double minimum)
{
    const QJsonValue value = object.value(key);
    const double number = value.toDouble(-1);
    if (!value.isDouble() || number < minimum || number > kMaxWhole ||
        number != static_cast<double>(static_cast<qint64>(number)))
        refuse(QStringLiteral("«%1» no es un número entero válido").arg(key));
    return static_cast<qint64>(number);
}

QDate day(const QJsonObject& object, const QString& key)
{
    // The text is limited to 10 characters, the length of AAAA-MM-DD. A well-formed string naming
    // a February 30th passes that limit but gives an invalid date and is refused.
    const QDate date = QDate::fromString(text(object, key, 10), Qt::ISODate);
    if (!date.isValid())
        refuse(QStringLiteral("«%1» no es una fecha AAAA-MM-DD").arg(key));
    return date;
}

} // namespace

// QJsonObject keeps its keys sorted, so the compact text lists them alphabetically and the same
// fields always give the same signed bytes. Sizes and the version go out as doubles, which whole()
// reads back.
QByteArray FleetManifest::toJson() const
{
    QJsonArray list;
    for (const ManifestFile& file : files)
        list.append(QJsonObject{{kPath, file.path},
                                {kSize, static_cast<double>(file.size)},
                                {kHash, QString::fromLatin1(file.sha256)}});
    const QJsonObject root{{kName, name},
                           {kVersion, static_cast<double>(version)},
                           {kApproval, approval},
                           {kFirst, firstDay.toString(Qt::ISODate)},
                           {kLast, lastDay.toString(Qt::ISODate)},
                           {kFiles, list}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

FleetManifest FleetManifest::parse(const QByteArray& json)
{
    // The size is checked before parsing, so oversized input never reaches the JSON parser.
    if (json.size() > kMaxBytes)
        refuse(QStringLiteral("es demasiado grande"));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        refuse(QStringLiteral("no es un objeto JSON"));
    const QJsonObject root = document.object();

    FleetManifest manifest;
    manifest.name = text(root, kName, 200);
    // The version must be 1 or more; a file's size below may be 0.
    manifest.version = whole(root, kVersion, 1);
    manifest.approval = text(root, kApproval, 200);
    manifest.firstDay = day(root, kFirst);
    manifest.lastDay = day(root, kLast);
    // Equal days are allowed: a package valid for a single day.
    if (manifest.lastDay < manifest.firstDay)
        refuse(QStringLiteral("el último día es anterior al primero"));

    const QJsonValue files = root.value(kFiles);
    if (!files.isArray() || files.toArray().isEmpty() || files.toArray().size() > kMaxFiles)
        refuse(QStringLiteral("la lista de archivos falta, está vacía o es demasiado larga"));
    QSet<QString> seen;
    for (const QJsonValue& entry : files.toArray()) {
        if (!entry.isObject())
            refuse(QStringLiteral("un archivo no es un objeto"));
        const QJsonObject object = entry.toObject();
        ManifestFile file;
        // The path's length is capped by PackagePath::kMaxLength in text() before isSafe judges
        // it.
        file.path = text(object, kPath, PackagePath::kMaxLength);
        if (!PackagePath::isSafe(file.path))
            refuse(QStringLiteral("la ruta «%1» no es segura").arg(file.path));
        // The program finds files without regard to case: two paths that
        // differ only so would be one file.
        if (seen.contains(file.path.toLower()))
            refuse(QStringLiteral("la ruta «%1» está repetida").arg(file.path));
        // The lowercased form is what is stored, so "Data/A.png" followed by "data/a.png" is
        // caught as a repeat.
        seen.insert(file.path.toLower());
        file.size = whole(object, kSize, 0);
        // At most 64 characters are read, and then exactly 64 lowercase hex digits are required.
        // An uppercase hash is refused, which matches what FileHash::sha256 produces.
        file.sha256 = text(object, kHash, 64).toLatin1();
        if (!FileHash::isSha256Hex(file.sha256))
            refuse(QStringLiteral("el SHA-256 de «%1» no es válido").arg(file.path));
        manifest.files.append(file);
    }
    return manifest;
}

// Adds each file's declared size from the manifest, not a size measured on disk.
qint64 FleetManifest::totalSize() const
{
    qint64 total = 0;
    for (const ManifestFile& file : files)
        total += file.size;
    return total;
}
