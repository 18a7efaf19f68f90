#include "installer/FrmInstaladorExe.h"

#include "certificate/DescargaPorPartes.h"
#include "configuracion.h"
#include "foundation/common/archivos.h"
#include "foundation/common/utilidades.h"
#include "installer/FrmDir.h"
#include "installer/busqueda_raices.h"
#include "installer/etiqueta_partible.h"
#include "installer/respaldo_modulo.h"
#include "platform/mensajes.h"
#include "platform/ocupado.h"
#include "platform/red.h"
#include "platform/rutas.h"
#include "platform/vbcompat.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace plataforma;

namespace {

std::function<void()> gTermina;

enum Pagina { kPresentacion = 0, kUbicacion = 1, kDescarga = 2, kFin = 3 };

// The host system's main executable and database list in its folder.
const QString kEjecutableHost = QStringLiteral("KX555RT.exe");
const QString kListaBases = QStringLiteral("bases.TXT");
// The module comes from the same address of the maker's site as the OpenSSL installer.
constexpr auto kDescargaModulo = CFG_DESCARGA_OPENSSL;

const QString kTextoError = QStringLiteral("Ocurrio un error al descargar el archivo.");
// Nothing was downloaded: the page says what did fail.
const QString kTextoErrorInstalar = QStringLiteral("No se pudo instalar el módulo.");
const QString kTextoErrorRespaldo =
    QStringLiteral("No se pudo realizar el respaldo del módulo instalado. La instalación no continuará.");

QLabel* Etiqueta(const QString& nombre, const QString& texto, QWidget* padre, bool negrita = false) {
    // A path in the text (a host folder, a failure's reason) breaks anywhere, never widening the
    // window past the screen.
    auto* l = new instalador::EtiquetaPartible(texto, padre);
    l->setObjectName(nombre);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    if (negrita) {
        QFont f = l->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.3);
        l->setFont(f);
    }
    return l;
}

QPushButton* Boton(const QString& nombre, const QString& texto, QWidget* padre) {
    auto* b = new QPushButton(texto, padre);
    b->setObjectName(nombre);
    b->setAutoDefault(false);
    return b;
}

QLabel* Dibujo(QWidget* padre, QStyle::StandardPixmap icono) {
    auto* l = new QLabel(padre);
    l->setPixmap(padre->style()->standardIcon(icono).pixmap(48, 48));
    l->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    return l;
}

// A page: a picture on the left, the contents beside it, its buttons at the bottom right.
QWidget* Pagina(QStackedWidget* pila, QStyle::StandardPixmap icono, QLayout* contenido,
                const QList<QPushButton*>& botones) {
    auto* p = new QWidget(pila);
    auto* arriba = new QHBoxLayout;
    arriba->addWidget(Dibujo(pila, icono));
    arriba->addLayout(contenido, 1);
    auto* abajo = new QHBoxLayout;
    abajo->addStretch(1);
    for (QPushButton* b : botones) abajo->addWidget(b);
    auto* todo = new QVBoxLayout(p);
    todo->addLayout(arriba, 1);
    todo->addLayout(abajo);
    pila->addWidget(p);
    return p;
}

// True for a bare file name: no folder part, nothing that leaves the host folder.
bool NombreSimple(const QString& n) {
    return !n.isEmpty() && !n.contains(u'/') && !n.contains(u'\\') && !n.contains(QChar(0)) &&
           n != QLatin1String(".") && n != QLatin1String("..");
}

}  // namespace

void FrmInstaladorExe::FijaGanchoTermina(std::function<void()> g) { gTermina = std::move(g); }

FrmInstaladorExe::FrmInstaladorExe(QWidget* padre) : QWidget(padre) {
    setObjectName(QStringLiteral("FrmInstaladorExe"));
    setWindowTitle(QStringLiteral("Instalación Orvo Módulos"));

    SSTab1_ = new QStackedWidget(this);
    SSTab1_->setObjectName(QStringLiteral("SSTab1"));
    auto* todo = new QVBoxLayout(this);
    todo->addWidget(SSTab1_);

    for (int i = 0; i < 3; ++i) {
        CmdSiguiente_[i] = Boton(QStringLiteral("CmdSiguiente_%1").arg(i), QStringLiteral("Siguiente >"), this);
        connect(CmdSiguiente_[i], &QPushButton::clicked, this, [this, i] { CmdSiguiente_Click(i); });
    }
    for (int i = 0; i < 2; ++i) {
        CmdCancelar_[i] = Boton(QStringLiteral("CmdCancelar_%1").arg(i), QStringLiteral("Cancelar"), this);
        connect(CmdCancelar_[i], &QPushButton::clicked, this, [this, i] { CmdCancelar_Click(i); });
    }

    // Presentation.
    auto* p0 = new QVBoxLayout;
    p0->addWidget(Etiqueta(QStringLiteral("Label3"),
                           QStringLiteral("Bienvenido a la instalación de Módulos de Orvo Dravik"), this, true));
    p0->addWidget(
        Etiqueta(QStringLiteral("Label5"),
                 QStringLiteral("Este proceso lo guiara en la instalación de los módulos individuales de Orvo "
                                "Gestión.  Presiones Siguiente para continuar."),
                 this));
    p0->addStretch(1);
    p0->addWidget(Etiqueta(QStringLiteral("Label6"),
                           QStringLiteral(CFG_SOPORTE "  -  " CFG_CORREO_SOPORTE "  -  ") + SitioWeb(), this));
    Pagina(SSTab1_, QStyle::SP_ComputerIcon, p0, {CmdSiguiente_[0], CmdCancelar_[0]});

    // Location.
    TxtRuta_ = new QLineEdit(this);
    TxtRuta_->setObjectName(QStringLiteral("TxtRuta"));
    CmdUbicar_ = Boton(QStringLiteral("CmdUbicar"), QStringLiteral("Ubicar Automáticamente"), this);
    CmdIndicarMan_ = Boton(QStringLiteral("CmdIndicarMan"), QStringLiteral("Indicar Ruta"), this);
    LblBuscando_ = Etiqueta(QStringLiteral("LblBuscando"), QStringLiteral("..."), this);
    LblInfo_ = Etiqueta(QStringLiteral("LblInfo"), QString(), this);
    auto* p1 = new QVBoxLayout;
    p1->addWidget(Etiqueta(QStringLiteral("Label1"), QStringLiteral("Ruta de Instalación del Sistema"), this, true));
    p1->addWidget(TxtRuta_);
    auto* buscar = new QHBoxLayout;
    buscar->addWidget(CmdUbicar_);
    buscar->addWidget(CmdIndicarMan_);
    buscar->addStretch(1);
    p1->addLayout(buscar);
    p1->addWidget(LblBuscando_);
    p1->addWidget(LblInfo_);
    p1->addStretch(1);
    Pagina(SSTab1_, QStyle::SP_DirOpenIcon, p1, {CmdSiguiente_[1], CmdCancelar_[1]});

    // Download.
    LblDescarga_ = Etiqueta(QStringLiteral("LblDescarga"), QStringLiteral("..."), this);
    LblDescarga_->setWordWrap(false);  // redrawn many times a second: no re-wrapping
    ProgressBar1_ = new QProgressBar(this);
    ProgressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1_->setRange(0, 100);
    ProgressBar1_->setValue(0);
    ProgressBar1_->setTextVisible(false);
    auto* p2 = new QVBoxLayout;
    p2->addWidget(Etiqueta(QStringLiteral("Label7"), QStringLiteral("Descargando Módulo"), this, true));
    p2->addWidget(Etiqueta(QStringLiteral("Label4"),
                           QStringLiteral("Esto puede tardar unos minutos, dependiendo de su conexión a internet."),
                           this));
    p2->addWidget(LblDescarga_);
    p2->addWidget(ProgressBar1_);
    p2->addStretch(1);
    Pagina(SSTab1_, QStyle::SP_ArrowDown, p2, {CmdSiguiente_[2]});

    // End.
    CmdFin_ = Boton(QStringLiteral("CmdFin"), QStringLiteral("Finalizar"), this);
    LblEstadoDesc_ = Etiqueta(QStringLiteral("LblEstadoDesc"),
                              QStringLiteral("El Archivo se descargo e instalo correctamente."), this);
    auto* p3 = new QVBoxLayout;
    p3->addWidget(Etiqueta(QStringLiteral("Label8"), QStringLiteral("Descarga Correcta"), this, true));
    p3->addWidget(LblEstadoDesc_);
    p3->addStretch(1);
    Pagina(SSTab1_, QStyle::SP_DialogApplyButton, p3, {CmdFin_});

    Inet1_ = new DescargaPorPartes(this);
    Inet1_->setObjectName(QStringLiteral("Inet1"));
    connect(Inet1_, &DescargaPorPartes::progreso, this, &FrmInstaladorExe::alProgresar);
    pinta_.setSingleShot(true);
    connect(&pinta_, &QTimer::timeout, this, &FrmInstaladorExe::pintaProgreso);
    connect(Inet1_, &DescargaPorPartes::terminado, this, &FrmInstaladorExe::alTerminar);
    connect(CmdFin_, &QPushButton::clicked, this, &FrmInstaladorExe::CmdFin_Click);
    connect(CmdUbicar_, &QPushButton::clicked, this, &FrmInstaladorExe::CmdUbicar_Click);
    connect(CmdIndicarMan_, &QPushButton::clicked, this, &FrmInstaladorExe::CmdIndicarMan_Click);
}

FrmInstaladorExe::~FrmInstaladorExe() = default;

void FrmInstaladorExe::Form_Load() { SSTab1_->setCurrentIndex(kPresentacion); }

void FrmInstaladorExe::CmdSiguiente_Click(int Index) {
    if (buscando_) return;
    if (Index == kPresentacion) {
        SSTab1_->setCurrentIndex(kUbicacion);
        return;
    }
    if (Index != kUbicacion) return;  // the download page's button stays disabled
    RutaSistema_ = TxtRuta_->text();
    if (RutaSistema_.isEmpty()) {
        MsgBox(QStringLiteral("Debe especificar la ruta del sistema para continuar."), vbCritical,
               QStringLiteral("Instalación"));
        return;
    }
    if (!ExisteArchivo(Ruta(RutaSistema_, kEjecutableHost)) || !ExisteArchivo(Ruta(RutaSistema_, kListaBases))) {
        MsgBox(QStringLiteral("No existe el sistema en la ruta especificada."), vbCritical,
               QStringLiteral("Aviso al Operador"));
        return;
    }
    // The name goes into paths in the host folder: only a bare file name is installed.
    if (!NombreSimple(NombreExe)) {
        MsgBox(QStringLiteral("El nombre del módulo a instalar no es válido: \"%1\".").arg(NombreExe), vbCritical,
               QStringLiteral("Aviso al Operador"));
        return;
    }
    SSTab1_->setCurrentIndex(kDescarga);
    DescargarModulo();
}

void FrmInstaladorExe::CmdCancelar_Click(int) {
    if (buscando_) return;
    if (MsgBox(QStringLiteral("¿Realmente desea salir de la instalación?"), vbYesNo + vbCritical,
               QStringLiteral("Instalación")) == vbYes)
        CmdFin_Click();
}

void FrmInstaladorExe::CmdFin_Click() {
    if (gTermina)
        gTermina();
    else
        QCoreApplication::exit(0);
}

void FrmInstaladorExe::habilitaUbicacion(bool si) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{TxtRuta_, CmdUbicar_, CmdIndicarMan_, CmdSiguiente_[1], CmdCancelar_[1]})
        w->setEnabled(si);
}

void FrmInstaladorExe::CmdUbicar_Click() {
    if (buscando_) return;
    LblBuscando_->setText(QStringLiteral("Buscando..."));
    LblBuscando_->repaint();
    // A copy without the database list beside it would be refused by Siguiente: the search goes
    // on for one with it.
    const QString hallado = BuscarArchivo(QStringLiteral("KX555rt.exe"), kListaBases);
    // Stopped by the window's closing: nothing to say, and no one to say it to.
    if (detenerBusqueda_) {
        LblBuscando_->setText(QStringLiteral("..."));
        return;
    }
    if (!ContieneCI(hallado, QStringLiteral("kx555rt.exe"))) {
        MsgBox(QStringLiteral("No se pudo ubicar la carpeta de intalación. Indiquela manualmente."), vbInformation,
               QStringLiteral("Instalación"));
        TxtRuta_->clear();
    } else {
        // The found file's folder, with its trailing separator.
        const QString carpeta = AgregaBarra(QFileInfo(hallado).path());
        TxtRuta_->setText(carpeta);
        LblInfo_->setText(
            QStringLiteral("Se ha encontrado ") + carpeta +
            QStringLiteral(" como ruta de instalación de Voruridevuv.\nSi no es correcta, indiquela manualmente."));
    }
    LblBuscando_->setText(QStringLiteral("..."));
}

QString FrmInstaladorExe::BuscarArchivo(const QString& ArchivoBuscado, const QString& Acompanante) {
    const plataforma::Ocupado ocupado(buscando_);
    if (!ocupado.libre()) return QStringLiteral("No encontrado");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    habilitaUbicacion(false);
    const auto fin = qScopeGuard([this] { habilitaUbicacion(true); });
    detenerBusqueda_ = false;
    const QStringList raices = instalador::RaicesBusqueda();
    QString hallado, primero;
    std::function<bool(const QString&)> acepta;
    if (!Acompanante.isEmpty())
        acepta = [&](const QString& r) { return ExisteArchivo(Ruta(QFileInfo(r).path(), Acompanante)); };
    // The roots in order, the first hit wins; the window keeps painting in the loop below.
    std::unique_ptr<QThread> hilo(QThread::create([&] {
        for (const QString& r : raices) {
            hallado = instalador::BuscaBajo(r, ArchivoBuscado, &detenerBusqueda_, acepta, &primero);
            if (!hallado.isEmpty() || detenerBusqueda_) break;
        }
        if (!detenerBusqueda_ && hallado.isEmpty()) hallado = primero;
    }));
    QEventLoop espera;
    connect(hilo.get(), &QThread::finished, &espera, &QEventLoop::quit);
    hilo->start();
    espera.exec();  // `finished` reaches the loop queued, even when the walk ended at once
    hilo->wait();
    return hallado.isEmpty() ? QStringLiteral("No encontrado") : hallado;
}

void FrmInstaladorExe::CmdIndicarMan_Click() {
    if (buscando_) return;
    FrmDir dir(this);
    dir.exec();
    if (!TrimBlancos(dir.SelPath).isEmpty()) {
        TxtRuta_->setText(dir.SelPath);
        LblInfo_->clear();
    }
}

void FrmInstaladorExe::DescargarModulo() {
    CmdSiguiente_[kDescarga]->setEnabled(false);

    // A name that someone else holds in a shared folder cannot take the new module: said before
    // the backup replaces the last one with a copy of their file.
    const QString destino = RutaParaEscribir(Ruta(RutaSistema_, NombreExe));
    QString respaldo, motivo;
    if (!PuedeReemplazar(destino, &motivo)) {
        MsgBox(motivo, vbCritical, QStringLiteral("Aviso al Operador"));
        quedaConError(kTextoErrorInstalar, motivo);
        return;
    }

    // Another user's file there lends the new module none of its bits: said at the end.
    struct stat st {};
    anteriorAjeno_ =
        ::lstat(QFile::encodeName(destino).constData(), &st) == 0 && S_ISREG(st.st_mode) && !ArchivoDeConfianza(st);

    // Backup first, and only a backup that was made lets the install go on: the installed
    // module is never deleted, the new one replaces it only once it has arrived whole.
    if (instalador::RespaldaModulo(RutaSistema_, NombreExe, &respaldo, &motivo) == instalador::Respaldo::Fallido) {
        MsgBox(QStringLiteral("No se pudo realizar la copia de seguridad del módulo instalado (%1). "
                              "La instalación no continuará.\n%2")
                   .arg(respaldo, motivo),
               vbCritical, QStringLiteral("Aviso al Operador"));
        quedaConError(kTextoErrorRespaldo, motivo);
        return;
    }

    // The body goes straight into a new file beside the installed module, renamed over it
    // (under its existing spelling) only once whole.
    LblDescarga_->setText(QStringLiteral("Preparando Descarga.. Espere por favor..."));
    ProgressBar1_->setValue(0);
    Inet1_->iniciar(QUrl(SitioWeb() + QLatin1String(kDescargaModulo)), destino, true);
}

void FrmInstaladorExe::alProgresar(qint64 recibidos, qint64 total) {
    recibidos_ = recibidos;
    total_ = total;
    // Not one repaint per arrival: a fast transfer brings hundreds a second, and laying the
    // label out for each held the transfer back. The latest figures show within kPintaMs.
    if (pintaPendiente_) return;
    pintaPendiente_ = true;
    const qint64 pasado = pintado_.isValid() ? pintado_.elapsed() : kPintaMs;
    pinta_.start(int(std::max<qint64>(0, kPintaMs - pasado)));
}

void FrmInstaladorExe::pintaProgreso() {
    if (!pintaPendiente_) return;
    pintaPendiente_ = false;
    pinta_.stop();
    pintado_.start();
    const qint64 recibidos = recibidos_, total = total_;
    LblDescarga_->setText(QStringLiteral("Descargado %1 kb de %2 kb").arg(recibidos / 1024).arg(total / 1024));
    MuestraProgreso(*ProgressBar1_, recibidos, total);
}

void FrmInstaladorExe::alTerminar(bool ok, const QString& descripcion) {
    pintaProgreso();
    if (!ok) {
        // The partial file is already gone and the installed module untouched.
        MsgBox(descripcion, vbCritical);
        quedaConError(kTextoError, descripcion);
        return;
    }
    SSTab1_->setCurrentIndex(kFin);
    QString texto = QStringLiteral("El Archivo se descargo e instalo correctamente.");
    if (anteriorAjeno_)
        texto += QStringLiteral(
            "\nEl archivo que estaba en su lugar pertenecía a otro usuario: se guardó una copia en el respaldo y "
            "el módulo nuevo tiene los permisos predeterminados, no los de ese archivo.");
    LblEstadoDesc_->setText(texto);
}

void FrmInstaladorExe::quedaConError(const QString& encabezado, const QString& motivo) {
    pintaPendiente_ = false;
    pinta_.stop();
    // The download page stays with Siguiente disabled: the window can only be closed.
    ProgressBar1_->setValue(0);
    LblDescarga_->setWordWrap(true);  // no more progress: the reason may take lines
    LblDescarga_->setText(encabezado + u'\n' + motivo);
}

bool FrmInstaladorExe::event(QEvent* e) {
    const bool r = QWidget::event(e);
    // A text set while the window shows (the folder found, a failure) may need more lines than
    // the window has: Qt keeps only the minimum size, which ignores wrapped lines, so it grows
    // here.
    if (e->type() == QEvent::LayoutRequest && layout() && layout()->hasHeightForWidth()) {
        const int alto = layout()->totalHeightForWidth(width());
        if (alto > height()) resize(width(), alto);
    }
    return r;
}

void FrmInstaladorExe::closeEvent(QCloseEvent* e) {
    // A download or search under way stops; nothing partial is kept.
    detenerBusqueda_ = true;
    Inet1_->cancelar();
    QWidget::closeEvent(e);
}
