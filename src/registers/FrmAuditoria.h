#pragma once
// "Auditoria da Ordem Cronológica": the payments of the chosen exigibilidades made out of the
// chronological order without a justification published beforehand, each with the earliest-due
// document it jumped. From a row the user opens the payment-document window on that document;
// the list prints through the printer layer.
#include "audit/Auditoria.h"

#include <QDialog>
#include <QPair>
#include <QVector>

class ListaRelatorio;
class QLabel;
class QPushButton;

class FrmAuditoria : public QDialog {
    Q_OBJECT
public:
    // Exigibilidades as (NumeroLancamento, CodigoOrgao).
    using Chaves = QVector<QPair<qint64, qint64>>;

    // Audits the exigibilidades: shows the window when a payment broke the order, or a message
    // that the order was kept.
    static void audita(const Chaves &exigibilidades, QWidget *dono);

    explicit FrmAuditoria(Chaves exigibilidades, QWidget *parent = nullptr);
    int quebras() const { return int(achados_.size()); }

    QLabel *lblOrgao, *lblTotal;
    ListaRelatorio *lvwAuditoria;
    QPushButton *cmdAbrir, *cmdImprimir, *cmdSair;

private:
    void carrega();
    void abreDocumento();
    void imprime();

    Chaves exigibilidades_;
    QVector<auditoria::Achado> achados_;   // what the list shows, as last read
    QString nomeOrgao_;
};

// The message shown when no payment of the audited exigibilidades broke the order.
QString mensagemOrdemRespeitada(int exigibilidades);
