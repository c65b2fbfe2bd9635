/*
 * Opens a requested document only after MovieFileRule has resolved the name inside its limit and
 * opened the file itself, then chooses how to show it by its kind. A refusal, whether from
 * resolving, from the rule's open, or from the kind and kiosk checks, is logged and returns false.
 * A PDF is shown in a modal PdfViewer over m_parent. Other kinds go to OpenCheckedDocument with
 * the opened file and its real path.
 */
#include "documents/DocumentOpener.h"

#include "core/Logging.h"
#include "documents/PdfViewer.h"
#include "system/GlimUtilsSystem.h"
#include "system/MovieFileRule.h"

#include <QFileInfo>
#include <QPointer>

DocumentOpener::DocumentOpener(QWidget* parent, bool kioskSession)
    : m_parent(parent)
    , m_kiosk(kioskSession)
{}

bool DocumentOpener::open(const QString& folder, const QString& name, const QString& boundary) const
{
    // An empty boundary makes the folder itself the limit.
    const QString limit = boundary.isEmpty() ? folder : boundary;
    const MovieFileRule rule(limit);
    const QString resolved = rule.resolve(folder, name);
    MovieFileRule::Opened opened;
    if (resolved.isEmpty())
        opened.refusal = QStringLiteral("not inside ") + limit;
    else
        opened = rule.open(resolved, MovieFileRule::Use::Document);
    if (opened.file && opened.kind == ContentKind::Page)
        opened.refusal = QStringLiteral("a page opens no browser");
    else if (opened.file && opened.kind != ContentKind::Pdf && m_kiosk)
        opened.refusal = QStringLiteral("no outside program opens under the kiosk session");
    if (!opened.file || !opened.refusal.isEmpty()) {
        // The name is cut to 300 characters in the log.
        qCWarning(lcSystem).noquote() << "refused to open" << name.left(300) << "from" << folder
                                      << "(" + opened.refusal + ")";
        return false;
    }
    if (opened.kind != ContentKind::Pdf)
        return OpenCheckedDocument(*opened.file, opened.realPath);
    // The dialog may go with its screen (a visit left alone) while it runs.
    const QPointer<PdfViewer> viewer = new PdfViewer(
        std::move(opened.file), QFileInfo(opened.realPath).completeBaseName(), m_parent);
    // With delete-on-close off, the dialog still exists after exec returns. The QPointer turns
    // null if a parent destroys the dialog first, and deleting null does nothing.
    viewer->setAttribute(Qt::WA_DeleteOnClose, false);
    viewer->exec();
    delete viewer.data();
    return true;
}
