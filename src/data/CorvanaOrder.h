#pragma once

#include "core/XmlItem.h"
#include "core/XmlReader.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <set>

// One line of the reference list: its text and whether it was chosen.
struct ReferenceLine
{
    QString text;
    bool chosen = false;
};

// The current request: the reference catalogue of the menu section the
// physician is in, and the reference numbers he has chosen there.
class TCorvanaOrder final : public QObject
{
    Q_OBJECT

public:
    explicit TCorvanaOrder(QObject* owner = nullptr);
    ~TCorvanaOrder() override;

    // The chosen numbers, sorted ignoring case, without duplicates.
    const QStringList& pedido() const;

    // Adds the numbers of a comma-separated list.
    void AddReferences(const QString& text);
    // Forgets the chosen numbers; the catalogue stays.
    void ClearReferences();
    // Loads a catalogue file, then forgets the numbers chosen before. A file
    // that cannot be read or parsed throws CorvanaError and changes nothing.
    void LoadCatalogue(const QString& fileName);
    // One line per reference from number 1 up to the first missing number.
    void ListReferences(QList<ReferenceLine>& list) const;
    XmlItem FindReference(const QString& elementName, const QString& number) const;

    const XmlReader& catalogo() const { return *m_catalogo; }

    // Scratch place of the sending screen for its selection band's colour.
    QString banda;

private:
    QString referenceText(const XmlItem& item) const;

    std::unique_ptr<XmlReader> m_catalogo;
    struct LessIgnoringCase
    {
        bool operator()(const QString& a, const QString& b) const
        {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        }
    };
    // Each number is put in its place as it comes, so that the thousandth
    // choice costs what the first did; the list is made when asked for.
    std::set<QString, LessIgnoringCase> m_chosen;
    mutable QStringList m_pedido;
    mutable bool m_pedidoStale = false;
    // The file was read as Windows-1252, yet its CDATA texts are UTF-8.
    bool m_cdataNeedsUtf8 = false;
};
