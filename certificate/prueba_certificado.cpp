#include "certificate/FrmCertificado.h"

#include "platform/mensajes.h"
#include "platform/vbcompat.h"

#include <QLineEdit>

void FrmCertificado::LblProbarCRT_Click() {
    using plataforma::MsgBox;
    using plataforma::TrimBlancos;
    const QString aviso = QStringLiteral("Aviso al Operador");
    if (TrimBlancos(TxtPDV->text()).isEmpty()) {
        MsgBox(QStringLiteral("Debe informar el Punto de Venta dado de alta."), plataforma::vbCritical, aviso);
        return;
    }
    QString cuit = TxtCUIT->text();
    cuit.remove(u'-');
    if (TrimBlancos(cuit).isEmpty()) {
        MsgBox(QStringLiteral("Debe informar el número de CUIT."), plataforma::vbCritical, aviso);
        return;
    }
    if (TrimBlancos(TxtRutaCrt->text()).isEmpty()) {
        MsgBox(QStringLiteral("Debe informar la ruta del Certificado CRT obtenido."), plataforma::vbCritical, aviso);
        return;
    }
}

bool FrmCertificado::CRTValido(int32_t, double, const QString&, const QString&, QString& msg) {
    msg.clear();
    return false;
}
