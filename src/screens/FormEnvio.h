#pragma once

#include "screens/ScreenForm.h"

class HtmlCheckList;
class MessageDialog;
class TGlimButton;
class Visit;

// The request sending screen: the product monograph and the references of
// the current section in a ticked list, the ones the physician asked for
// already ticked. Sending stores one order per ticked line for his user row.
class TformEnvio final : public ScreenForm
{
    Q_OBJECT

public:
    // The first line of the list, always offered and ticked.
    static const QString kMonograph;

    TformEnvio(MessageDialog& dlgMensaje, Visit& visit, QWidget* parent = nullptr);

    TGlimButton* btnMenu() const { return m_btnMenu; }
    TGlimButton* btnEnviar() const { return m_btnEnviar; }
    HtmlCheckList* lstchkPedido() const { return m_lstchkPedido; }

    void FillRequestList();
    void btnEnviarClick();
    void btnMenuClick();
    void lstchkPedidoDblClick();

    static QString StripTags(const QString& text);

protected:
    void PrepareScreen() override;
    void StartScreen() override;

private:
    Visit& m_visit;
    TGlimButton* m_btnMenu;
    TGlimButton* m_btnEnviar;
    HtmlCheckList* m_lstchkPedido;
};
