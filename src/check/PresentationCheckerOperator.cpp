/*
 * Checks the operator code stored in DAT/CONF.INI. A missing code is a warning, because the
 * request manager and the doctor picker then open for anyone. A stored value that
 * OperatorCode::isHash rejects is an error, because no code will then be accepted.
 */
#include "check/PresentationChecker.h"

#include "operator/OperatorCode.h"

void PresentationChecker::checkOperatorCode()
{
    // The relative path names the file in each finding and is appended to m_folder with no
    // separator added, so m_folder is expected to end in one.
    const QString conf = QStringLiteral("DAT/CONF.INI");
    const QString stored = OperatorCode::read(m_folder + conf);
    const QString howTo = QStringLiteral("póngalo con «corvana-datos codigo»");
    if (stored.isEmpty())
        add(CheckSeverity::Warning, conf, 0, OperatorCode::kSection,
            QStringLiteral("no hay «%1»").arg(OperatorCode::kKey),
            QStringLiteral("el gestor de solicitudes y el selector de médicos se abrirán sin "
                           "código, para cualquier visitante y cualquier película; ") +
                howTo);
    else if (!OperatorCode::isHash(stored))
        add(CheckSeverity::Error, conf, 0, OperatorCode::kSection,
            QStringLiteral("«%1» no es un código guardado por corvana-datos")
                .arg(OperatorCode::kKey),
            QStringLiteral("no se aceptará ningún código: nadie podrá abrir el gestor de "
                           "solicitudes ni el selector de médicos; ") +
                howTo);
}
