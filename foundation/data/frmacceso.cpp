#include "foundation/data/frmacceso.h"

#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {
// Positions and sizes were laid out in twips: 15 to a pixel at 96 dpi.
constexpr int Px(int twips) { return (twips + 7) / 15; }
}  // namespace

frmAcceso::frmAcceso(QWidget* padre) : QDialog(padre) {
    setObjectName(QStringLiteral("frmAcceso"));
    setWindowTitle(QStringLiteral("Control de Acceso"));
    setFixedSize(Px(5805), Px(2865));

    framAcceso = new QGroupBox(this);
    framAcceso->setObjectName(QStringLiteral("framAcceso"));
    framAcceso->setGeometry(Px(120), Px(60), Px(5565), Px(2160));

    QFont courier(QStringLiteral("Courier"));
    courier.setStyleHint(QFont::Monospace);
    courier.setPointSizeF(9.75);
    courier.setBold(false);

    const auto campo = [&](const char* nombre, QLabel*& etiqueta, const char* nombreEtiqueta, const QString& texto,
                           int fila) {
        auto* t = new QLineEdit(framAcceso);
        t->setObjectName(QString::fromLatin1(nombre));
        t->setGeometry(Px(1920), Px(240 + fila * 450), Px(3405), Px(315));
        etiqueta = new QLabel(texto, framAcceso);
        etiqueta->setObjectName(QString::fromLatin1(nombreEtiqueta));
        etiqueta->setFont(courier);
        etiqueta->setGeometry(Px(240), Px(270 + fila * 450), Px(1620), Px(255));
        etiqueta->setBuddy(t);
        return t;
    };
    TxtUserId = campo("TxtUserId", lbUsuario, "lbUsuario", QStringLiteral("&Usuario"), 0);
    TxtUserPassword = campo("TxtUserPassword", lbcontrasena, "lbcontrasena", QStringLiteral("&Contraseña"), 1);
    TxtUserPassword->setEchoMode(QLineEdit::Password);
    TxtUserPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    TxtDbName = campo("TxtDbName", Label1, "Label1", QStringLiteral("&Base de Datos"), 2);
    TxtServidor = campo("TxtServidor", Label2, "Label2", QStringLiteral("&Servidor"), 3);

    CboPlataformaDB = new QComboBox(framAcceso);
    CboPlataformaDB->setObjectName(QStringLiteral("CboPlataformaDB"));
    CboPlataformaDB->setEditable(false);
    CboPlataformaDB->addItems({QStringLiteral("SQL Server"), QStringLiteral("ORACLE")});
    CboPlataformaDB->setGeometry(Px(1920), Px(1740), Px(3405), Px(315));

    bcAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    bcAceptar->setObjectName(QStringLiteral("bcAceptar"));
    bcAceptar->setGeometry(Px(1440), Px(2340), Px(1335), Px(375));
    bcCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    bcCancelar->setObjectName(QStringLiteral("bcCancelar"));
    bcCancelar->setGeometry(Px(3000), Px(2340), Px(1335), Px(375));
    // No default button: Enter does not accept, as before.
    bcAceptar->setAutoDefault(false);
    bcCancelar->setAutoDefault(false);

    setTabOrder(TxtUserId, TxtUserPassword);
    setTabOrder(TxtUserPassword, TxtDbName);
    setTabOrder(TxtDbName, TxtServidor);
    setTabOrder(TxtServidor, CboPlataformaDB);
    setTabOrder(CboPlataformaDB, bcAceptar);
    setTabOrder(bcAceptar, bcCancelar);

    connect(bcAceptar, &QPushButton::clicked, this, &frmAcceso::bcAceptar_Click);
    connect(bcCancelar, &QPushButton::clicked, this, &frmAcceso::bcCancelar_Click);
}

void frmAcceso::showEvent(QShowEvent* e) {
    if (const QScreen* pantalla = QGuiApplication::primaryScreen()) {
        const QRect r = pantalla->geometry();
        move(r.x() + r.width() / 2 - width() / 2, r.y() + r.height() / 2 - height() / 2);
    }
    QDialog::showEvent(e);
}

void frmAcceso::bcAceptar_Click() {
    Aceptar = true;
    hide();
}

void frmAcceso::bcCancelar_Click() {
    Aceptar = false;
    hide();
}

void frmAcceso::reject() {
    Aceptar = false;
    QDialog::reject();
}
