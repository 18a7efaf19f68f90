/*
 * Builds the modal dialog that either takes an OpenSSL folder typed by the user or downloads the
 * OpenSSL installer and starts it. The constructor lays out the widgets and connects the buttons
 * and the downloader's progress and finish signals. A download runs in three steps:
 * CmdDescargar_Click picks the destination with RutaInstalador, disables the buttons and starts
 * the transfer; alTerminarDescarga then makes the file executable, launches it and enables the
 * buttons again. oRutaSSL is shared between these steps: it holds the installer path during a
 * download, and CmdAceptar_Click replaces it with the typed folder.
 */
#include "certificate/FrmDescargaOpenSSL.h"

#include "certificate/DescargaPorPartes.h"
#include "configuracion.h"
#include "foundation/common/utilidades.h"
#include "platform/escritorio.h"
#include "platform/mensajes.h"
#include "platform/proceso.h"
#include "platform/red.h"
#include "platform/rutas.h"
#include "platform/vbcompat.h"

#include <QBoxLayout>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

using namespace plataforma;

namespace {
constexpr auto kTextoLabel2 =
    u"No se encuentra OpenSSL instalado. Si lo instaló, indique la ruta aqui debajo y luego presione \"Aceptar\". "
    u"Si no lo instalo presione el boton \"Descargar\". O \"Cancelar\" para anular el proceso.";
}

FrmDescargaOpenSSL::FrmDescargaOpenSSL(QWidget* padre) : QDialog(padre) {
    setObjectName(QStringLiteral("FrmDescargaOpenSSL"));
    setWindowTitle(QStringLiteral("No se encuentra OpenSSL"));
    setModal(true);

    // The desktop's font: the old face (Calibri) is not on Linux machines.
    Label2_ = new QLabel(QString::fromUtf16(kTextoLabel2), this);
    Label2_->setObjectName(QStringLiteral("Label2"));
    Label2_->setWordWrap(true);
    // About the old width: the text in three or four lines, whatever the font's size.
    Label2_->setMinimumWidth(Label2_->fontMetrics().averageCharWidth() * 75);

    TxtRUta_ = new QLineEdit(this);
    TxtRUta_->setObjectName(QStringLiteral("TxtRUta"));
    CmdExaminar_ = new QPushButton(QStringLiteral("..."), this);
    CmdExaminar_->setObjectName(QStringLiteral("CmdExaminar"));
    // With the other buttons not auto-default, Enter presses Aceptar whichever of them has focus.
    CmdExaminar_->setAutoDefault(false);

    LblProceso_ = new QLabel(QStringLiteral("..."), this);
    LblProceso_->setObjectName(QStringLiteral("LblProceso"));
    ProgressBar1_ = new QProgressBar(this);
    ProgressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1_->setRange(0, 100);
    ProgressBar1_->setValue(0);
    ProgressBar1_->setTextVisible(false);

    CmdAceptar_ = new QPushButton(QStringLiteral("&Aceptar"), this);
    CmdAceptar_->setObjectName(QStringLiteral("CmdAceptar"));
    CmdDescargar_ = new QPushButton(QStringLiteral("&Descargar"), this);
    CmdDescargar_->setObjectName(QStringLiteral("CmdDescargar"));
    CmdDescargar_->setAutoDefault(false);
    CmdCancelar_ = new QPushButton(QStringLiteral("&Cancelar"), this);
    CmdCancelar_->setObjectName(QStringLiteral("CmdCancelar"));
    CmdCancelar_->setAutoDefault(false);

    // Top to bottom: the text, the folder with its browse button, the progress, the three buttons.
    auto* ruta = new QHBoxLayout;
    ruta->addWidget(TxtRUta_, 1);
    ruta->addWidget(CmdExaminar_);
    auto* botones = new QHBoxLayout;
    for (QPushButton* b : {CmdAceptar_, CmdDescargar_, CmdCancelar_}) botones->addWidget(b, 1);
    auto* raiz = new QVBoxLayout(this);
    // Sized by its contents, as the old fixed dialog but for the desktop's font.
    raiz->setSizeConstraint(QLayout::SetFixedSize);
    raiz->addWidget(Label2_);
    raiz->addLayout(ruta);
    raiz->addWidget(LblProceso_);
    raiz->addWidget(ProgressBar1_);
    raiz->addSpacing(8);
    raiz->addLayout(botones);

    Inet1_ = new DescargaPorPartes(this);
    Inet1_->setObjectName(QStringLiteral("Inet1"));

    connect(CmdAceptar_, &QPushButton::clicked, this, &FrmDescargaOpenSSL::CmdAceptar_Click);
    connect(CmdCancelar_, &QPushButton::clicked, this, &FrmDescargaOpenSSL::CmdCancelar_Click);
    connect(CmdExaminar_, &QPushButton::clicked, this, &FrmDescargaOpenSSL::CmdExaminar_Click);
    connect(CmdDescargar_, &QPushButton::clicked, this, &FrmDescargaOpenSSL::CmdDescargar_Click);
    // Each progress signal passes the byte counts with the bar to MuestraProgreso.
    connect(Inet1_, &DescargaPorPartes::progreso, this,
            [this](qint64 recibidos, qint64 total) { MuestraProgreso(*ProgressBar1_, recibidos, total); });
    connect(Inet1_, &DescargaPorPartes::terminado, this, &FrmDescargaOpenSSL::alTerminarDescarga);
}

FrmDescargaOpenSSL::~FrmDescargaOpenSSL() = default;

int FrmDescargaOpenSSL::exec() {
    // The dialog lives on between showings, so without this reset an Aceptar from an earlier
    // showing would still read as accepted.
    oAceptar = false;
    return QDialog::exec();
}

QString FrmDescargaOpenSSL::RutaInstalador(QString* error) {
    QString carpeta = Entorno(QStringLiteral("TEMP"));
    // Only a folder of ours: a program saved there is not swapped before it runs.
    if (TrimBlancos(carpeta).isEmpty() || !CarpetaPropia(carpeta)) carpeta = gTarnel2Sistema().CarpetaTemporal(error);
    // The fallback gave no folder, so no path is built and the caller gets the empty string.
    if (carpeta.isEmpty()) return {};
    return Ruta(carpeta, QStringLiteral(CFG_INSTALADOR_OPENSSL));
}

void FrmDescargaOpenSSL::CmdAceptar_Click() {
    oAceptar = true;
    // May be empty when the box was never filled or a browse was cancelled.
    oRutaSSL = TrimBlancos(TxtRUta_->text());
    QDialog::accept();
}

void FrmDescargaOpenSSL::CmdCancelar_Click() {
    // Cancelling mid-download stops the transfer and restores the buttons, label and bar, so the
    // next showing starts clean.
    if (Inet1_->enCurso()) {
        Inet1_->cancelar();
        habilitaBotones(true);
        LblProceso_->setText(QStringLiteral("..."));
        ProgressBar1_->setValue(0);
    }
    oAceptar = false;
    QDialog::reject();
}

// CmdCancelar_Click ends with the base QDialog::reject, not this override, so the two never call
// each other in a loop.
void FrmDescargaOpenSSL::reject() { CmdCancelar_Click(); }

void FrmDescargaOpenSSL::CmdExaminar_Click() {
    // A cancelled browser gives an empty path, which empties the box.
    TxtRUta_->setText(EligeCarpeta(this, QStringLiteral("/")));
}

void FrmDescargaOpenSSL::CmdDescargar_Click() {
    // Ignores a second request while one is in progress.
    if (Inet1_->enCurso()) return;
    MsgBox(QStringLiteral("Este proceso descargara el instalador de OpenSSL y luego lo ejecutara para instalarlo."),
           vbInformation, QStringLiteral("Aviso"));
    QString motivo;
    // `motivo` is filled only when the private temporary folder could not be made.
    const QString destino = RutaInstalador(&motivo);
    if (destino.isEmpty()) {
        MsgBox(QStringLiteral("No se puede descargar el instalador de OpenSSL.\r\n") + motivo, vbCritical,
               QStringLiteral("Aviso al Operador"));
        return;
    }
    habilitaBotones(false);
    LblProceso_->setText(QStringLiteral("Descargando... Espere por favor..."));
    // Paints the label at once rather than at the next event loop pass.
    LblProceso_->repaint();
    // Kept so alTerminarDescarga knows which file to make executable and run.
    oRutaSSL = destino;
    ProgressBar1_->setValue(0);
    Inet1_->iniciar(QUrl(SitioWeb() + QStringLiteral(CFG_DESCARGA_OPENSSL)), oRutaSSL);
}

void FrmDescargaOpenSSL::alTerminarDescarga(bool ok, const QString& descripcion) {
    // An empty `error` means the installer was started. It begins as the downloader's description,
    // and a failed launch replaces it.
    QString error = descripcion;
    if (ok) {
        // Only a complete download is ever run.
        QFile::setPermissions(oRutaSSL, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The installer runs with its own folder as the working folder.
        if (!IniciaPrograma(oRutaSSL, {}, QFileInfo(oRutaSSL).absolutePath()))
            error = QStringLiteral("No se pudo ejecutar el instalador %1.").arg(oRutaSSL);
    }
    if (error.isEmpty()) {
        LblProceso_->setText(QStringLiteral("Ejecutando instalador..."));
        LblProceso_->repaint();
        // The buttons come back so the user can press Aceptar once installation ends.
        habilitaBotones(true);
        MsgBox(QStringLiteral("Una vez que termine de instalarse, presione el boton aceptar."), vbInformation,
               QStringLiteral("Aviso al Operador"));
    } else {
        MsgBox(error, vbCritical);
        habilitaBotones(true);
        LblProceso_->setText(QStringLiteral("..."));
    }
    // The bar is cleared on both outcomes.
    ProgressBar1_->setValue(0);
}

// Only the three bottom buttons are toggled; the path box and its browse button stay usable during
// a download.
void FrmDescargaOpenSSL::habilitaBotones(bool si) {
    CmdAceptar_->setEnabled(si);
    CmdCancelar_->setEnabled(si);
    CmdDescargar_->setEnabled(si);
}
