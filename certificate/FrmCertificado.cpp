#include "certificate/FrmCertificado.h"

#include "certificate/configuracion_archivo.h"
#include "certificate/etiqueta_clic.h"
#include "certificate/generacion.h"
#include "certificate/rejilla_paneles.h"
#include "certificate/FrmDescargaOpenSSL.h"
#include "certificate/ModDescargaIMG.h"
#include "certificate/filesearch/cFindFiles.h"
#include "configuracion.h"
#include "foundation/common/archivos.h"
#include "foundation/common/progreso.h"
#include "foundation/common/utilidades.h"
#include "platform/errores.h"
#include "platform/escritorio.h"
#include "platform/mensajes.h"
#include "platform/proceso.h"
#include "platform/red.h"
#include "platform/reloj.h"
#include "platform/rutas.h"
#include "platform/texto.h"
#include "platform/vbcompat.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>

using plataforma::MsgBox;
using plataforma::Ruta;
using plataforma::TrimBlancos;
using plataforma::vbCritical;
using plataforma::vbInformation;
using plataforma::vbYes;
using plataforma::vbYesNo;

namespace {

const QString kAviso = QStringLiteral("Aviso al Operador");
const QColor kBlanco(0xFF, 0xFF, 0xFF);
const QColor kAmarillo(0xFF, 0xFF, 0xC0);  // &HC0FFFF in the old BGR order
constexpr int kPasosAyuda = 4;

const QString kHints[kPasosAyuda] = {
    QStringLiteral("Primero seleccione el Modo"),
    QStringLiteral("Ahora ingrese el CUIT y el Punto de Venta y presione Listo."),
    QStringLiteral("Presione Aquí >>"),
    QStringLiteral("Listo! Ahora debe generar el Certificado CRT siguiendo el siguiente instructivo >>"),
};

void PintaFondo(QWidget* w, const QColor& c) {
    // Buttons fill with their Button role, panels with Window.
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    p.setColor(w->backgroundRole(), c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// Scrolls the window's contents when the screen is too small for them. It asks for their whole
// size: a plain scroll area asks for a few lines of text at most.
class AreaDesplazable : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override {
        const int f = 2 * frameWidth();
        return widget() ? widget()->sizeHint() + QSize(f, f) : QScrollArea::sizeHint();
    }
};

// Web pages open with the desktop's program; the answer is not read.
void AbreDireccion(const QString& direccion) {
    gTarnel2Sistema().AbreDocumento(0, QString(), direccion, QString(), QString(), 6);
}

// A picture that cannot be shown must not end the program.
void MuestraPublicidad(QLabel* caja, const QString& carpeta) {
    try {
        MostrarImagenPublicidad(caja, carpeta);
    } catch (const std::exception&) {}
}

// Runs `paso`; on failure closes the progress window and asks the error box.
// 4 repeats, 5 goes on, anything else leaves (returns false).
bool PasoConTrampa(const std::function<bool()>& paso, const QString& descripcion, const QString& rutina) {
    for (;;) {
        if (paso()) return true;
        gTarnel2Progreso().CierraProgreso();
        const int r = gTarnel2Utilidades().MuestraError(plataforma::ErrorRegistro{75, descripcion, rutina});
        if (r == plataforma::vbRetry) continue;
        return r == plataforma::vbIgnore;
    }
}

}  // namespace

FrmCertificado::FrmCertificado(QWidget* padre) : QWidget(padre) {
    setObjectName(QStringLiteral("FrmCertificado"));
    setWindowTitle(QStringLiteral("Asistente para Generar el Certificado Digital"));
    ConstruyeControles();
}

FrmCertificado::~FrmCertificado() = default;

void FrmCertificado::ConstruyeControles() {
    PintaFondo(this, kBlanco);

    auto etiqueta = [](QWidget* padre, const char* nombre, const QString& texto) {
        auto* l = new QLabel(texto, padre);
        l->setObjectName(QString::fromLatin1(nombre));
        return l;
    };
    auto enlace = [](QWidget* padre, const char* nombre, const QString& texto) {
        auto* l = new EtiquetaClic(padre);
        l->setObjectName(QString::fromLatin1(nombre));
        l->setText(texto);
        l->ComoEnlace();
        return l;
    };
    auto caja = [this](const char* nombre) {
        auto* t = new QLineEdit(this);
        t->setObjectName(QString::fromLatin1(nombre));
        return t;
    };

    // Top to bottom: title, explanation, the two parts side by side, "Cerrar Ayuda" and
    // "Aceptar" on one row, the banner. The layouts are joined before any control goes in: joining
    // them later would move the panels' controls out of their panels.
    // Sized by its contents when it first shows, as the old fixed window but for the desktop's
    // font, and never larger than the screen (AjustaAPantalla): what does not fit there, or in the
    // size the user gives it, scrolls, while the row with "Aceptar" and the banner stay in view.
    auto* raiz = new QVBoxLayout(this);
    area_ = new AreaDesplazable(this);
    area_->setObjectName(QStringLiteral("AreaContenido"));
    area_->setFrameShape(QFrame::NoFrame);
    area_->setWidgetResizable(true);
    contenido_ = new QWidget;
    contenido_->setObjectName(QStringLiteral("Contenido"));
    area_->setWidget(contenido_);
    contenido_->installEventFilter(this);
    auto* dentro = new QVBoxLayout(contenido_);
    // Room for the help panels' borders, which stand out of the cells they frame.
    dentro->setContentsMargins(ItemPanel::kBorde, ItemPanel::kBorde, ItemPanel::kBorde, ItemPanel::kBorde);
    auto* cuerpo = new QHBoxLayout;
    cuerpo->setSpacing(16);
    auto* rejilla = new QGridLayout;
    auto* imagenes = new QGridLayout;
    auto* pie = new QHBoxLayout;
    cuerpo->addLayout(rejilla, 1);
    cuerpo->addLayout(imagenes);
    dentro->addLayout(cuerpo);
    raiz->addWidget(area_, 1);
    raiz->addSpacing(4);
    raiz->addLayout(pie);

    // Left part: one grid. Columns: 0 captions, 1 short boxes, 2 hints, 3 "Listo!" and the
    // browse buttons. The help panels lie behind their rows and are placed first, so the
    // controls placed after them (inside or over them) follow their place.
    rejilla->setVerticalSpacing(8);
    rejilla->setHorizontalSpacing(8);
    rejilla->setColumnStretch(1, 1);
    rejilla->setColumnStretch(2, 1);
    rejilla->setRowStretch(11, 1);  // the picture may be taller than the rows: the room goes below them
    const int filaPanel[kPasosAyuda] = {0, 1, 8, 10};
    const int filasPanel[kPasosAyuda] = {1, 2, 1, 1};
    ItemPanel* panel[kPasosAyuda] = {};
    for (int i = 0; i < kPasosAyuda; ++i) {
        PicAyuda[i] = new QFrame(contenido_);
        PicAyuda[i]->setObjectName(QStringLiteral("PicAyuda_%1").arg(i));
        PicAyuda[i]->setFrameShape(QFrame::NoFrame);
        PintaFondo(PicAyuda[i], kBlanco);
        LblPicAyuda[i] = new QLabel(kHints[i], PicAyuda[i]);
        LblPicAyuda[i]->setObjectName(QStringLiteral("LblPicAyuda_%1").arg(i));
        LblPicAyuda[i]->setWordWrap(true);
        QPalette pal = LblPicAyuda[i]->palette();
        pal.setColor(QPalette::WindowText, QColor(0xA0, 0, 0));
        LblPicAyuda[i]->setPalette(pal);
        QFont negrita = LblPicAyuda[i]->font();
        negrita.setBold(true);
        LblPicAyuda[i]->setFont(negrita);
        LblPicAyuda[i]->hide();
        panel[i] = new ItemPanel(PicAyuda[i]);
        rejilla->addItem(panel[i], filaPanel[i], 0, filasPanel[i], 4);
    }
    auto enPanel = [&](QWidget* w, int fila, int columna, int filas, int columnas, Qt::Alignment a = {}) {
        const int paso = static_cast<int>(std::find(PicAyuda, PicAyuda + kPasosAyuda, w->parentWidget()) - PicAyuda);
        rejilla->addItem(new ItemEnPanel(w, panel[paso]), fila, columna, filas, columnas, a);
    };

    Label4 = etiqueta(this, "Label4", QStringLiteral("Asistente para Generar el Certificado Digital"));
    QFont titulo = Label4->font();
    titulo.setPointSize(14);
    titulo.setBold(true);
    Label4->setFont(titulo);
    Label3 = etiqueta(this, "Label3",
                      QStringLiteral("Este proceso le ayudara en la obtención de los archivos .key y .csr, que son "
                                     "necesarios para obtener el certificado.crt para la facturación electrónica."));
    Label3->setWordWrap(true);
    dentro->insertWidget(0, Label4);
    dentro->insertWidget(1, Label3);
    dentro->insertSpacing(2, 4);

    // Step 0: the two modes over the panel, its hint inside it on the right.
    const char* modos[2] = {"Producción", "Homologación"};
    for (int i = 0; i < 2; ++i) {
        ChkModo[i] = new QCheckBox(QString::fromUtf8(modos[i]), this);
        ChkModo[i]->setObjectName(QStringLiteral("ChkModo_%1").arg(i));
        PintaFondo(ChkModo[i], kBlanco);
        connect(ChkModo[i], &QCheckBox::toggled, this, [this, i] { ChkModo_Click(i); });
        rejilla->addWidget(ChkModo[i], 0, i);
    }
    enPanel(LblPicAyuda[0], 0, 2, 1, 2, Qt::AlignVCenter);

    // Step 1: captions and hint inside the panel, the two boxes over it, "Listo!" at its end.
    Label8 = etiqueta(PicAyuda[1], "Label8", QStringLiteral("CUIT"));
    Label9 = etiqueta(PicAyuda[1], "Label9", QStringLiteral("Punto de Venta"));
    LblListo = enlace(PicAyuda[1], "LblListo", QStringLiteral("Listo!"));
    LblListo->hide();
    TxtCUIT = caja("TxtCUIT");
    TxtPDV = caja("TxtPDV");
    enPanel(Label8, 1, 0, 1, 1);
    enPanel(Label9, 2, 0, 1, 1);
    rejilla->addWidget(TxtCUIT, 1, 1);
    rejilla->addWidget(TxtPDV, 2, 1);
    enPanel(LblPicAyuda[1], 1, 2, 2, 1, Qt::AlignVCenter);
    enPanel(LblListo, 1, 3, 2, 1, Qt::AlignCenter);

    Label5 = etiqueta(this, "Label5", QStringLiteral("Ruta .KEY"));
    TxtRutaKey = caja("TxtRutaKey");
    Label6 = etiqueta(this, "Label6", QStringLiteral("Ruta .CSR"));
    TxtRutaCsr = caja("TxtRutaCsr");
    Label7 = etiqueta(this, "Label7", QStringLiteral("Ruta .CRT"));
    TxtRutaCrt = caja("TxtRutaCrt");
    for (int i = 0; i < 2; ++i) {
        CmdBuscarCRT[i] = new QPushButton(QStringLiteral("..."), this);
        CmdBuscarCRT[i]->setObjectName(QStringLiteral("CmdBuscarCRT_%1").arg(i));
        connect(CmdBuscarCRT[i], &QPushButton::clicked, this, [this, i] { CmdBuscarCRT_Click(i); });
    }
    Label2 = etiqueta(this, "Label2", QStringLiteral("URL WSAA"));
    TxtWSAA = caja("TxtWSAA");
    TxtWSAA->setText(QStringLiteral(CFG_WSAA_PRODUCCION));
    Label1 = etiqueta(this, "Label1", QStringLiteral("URL WSFE"));
    TxtWSFE = caja("TxtWSFE");
    TxtWSFE->setText(QStringLiteral(CFG_WSFE_PRODUCCION));
    const struct {
        QLabel* titulo;
        QLineEdit* caja;
        QPushButton* boton;
    } rutas[] = {{Label5, TxtRutaKey, CmdBuscarCRT[0]},
                 {Label6, TxtRutaCsr, nullptr},
                 {Label7, TxtRutaCrt, CmdBuscarCRT[1]},
                 {Label2, TxtWSAA, nullptr},
                 {Label1, TxtWSFE, nullptr}};
    for (int i = 0; i < 5; ++i) {
        const int fila = 3 + i;
        rejilla->addWidget(rutas[i].titulo, fila, 0);
        // The addresses run to the end of the row; the paths leave room for the browse button.
        rejilla->addWidget(rutas[i].caja, fila, 1, 1, i < 3 ? 2 : 3);
        if (rutas[i].boton) rejilla->addWidget(rutas[i].boton, fila, 3, Qt::AlignLeft);
    }

    // Steps 2 and 3: hint on the left, link on the right; the test link between them.
    LblObtenerKey = enlace(PicAyuda[2], "LblObtenerKey", QStringLiteral("Obtener privada.key y clave.csr"));
    LblProbarCRT = enlace(this, "LblProbarCRT", QStringLiteral("Probar Certificado CRT"));
    LblAyuda =
        enlace(PicAyuda[3], "LblAyuda", QStringLiteral("Ayuda en Linea. Guia para generar el certificado digital..."));
    LblAyuda->setWordWrap(true);
    enPanel(LblPicAyuda[2], 8, 0, 1, 2, Qt::AlignVCenter);
    enPanel(LblObtenerKey, 8, 2, 1, 2, Qt::AlignVCenter);
    rejilla->addWidget(LblProbarCRT, 9, 2, 1, 2);
    enPanel(LblPicAyuda[3], 10, 0, 1, 2, Qt::AlignVCenter);
    enPanel(LblAyuda, 10, 2, 1, 2, Qt::AlignVCenter);
    LblCerrarAyuda = enlace(this, "LblCerrarAyuda", QStringLiteral("Cerrar Ayuda"));
    LblCerrarAyuda->hide();
    connect(LblObtenerKey, &EtiquetaClic::clicked, this, &FrmCertificado::LblObtenerKey_Click);
    connect(LblProbarCRT, &EtiquetaClic::clicked, this, &FrmCertificado::LblProbarCRT_Click);
    connect(LblAyuda, &EtiquetaClic::clicked, this, &FrmCertificado::LblAyuda_Click);
    connect(LblListo, &EtiquetaClic::clicked, this, &FrmCertificado::LblListo_Click);
    connect(LblCerrarAyuda, &EtiquetaClic::clicked, this, &FrmCertificado::LblCerrarAyuda_Click);

    // Right part: the advertising picture, and the fixed one in the same place.
    // The site's pictures are drawn in pixels as they come: a larger one is cut, as in a picture
    // box, and never stretches the window. On a small screen they shrink with it.
    PicPublicidad = new ImagenClic(QSize(244, 368), this);
    PicPublicidad->setObjectName(QStringLiteral("PicPublicidad"));
    PicAux = new ImagenClic(QSize(244, 368), this);
    PicAux->setObjectName(QStringLiteral("PicAux"));
    PicAux->setPixmap(ModDescargaIMG::ImagenAuxiliar());
    PicAux->hide();
    for (EtiquetaClic* p : {PicPublicidad, PicAux}) {
        // Either may be hidden; both keep the one place.
        QSizePolicy politica = p->sizePolicy();
        politica.setRetainSizeWhenHidden(true);
        p->setSizePolicy(politica);
        p->setCursor(Qt::PointingHandCursor);
        imagenes->addWidget(p, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    }
    imagenes->setRowStretch(1, 1);
    connect(PicPublicidad, &EtiquetaClic::clicked, this, &FrmCertificado::PicPublicidad_Click);
    connect(PicAux, &EtiquetaClic::clicked, this, &FrmCertificado::PicAux_Click);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, &FrmCertificado::Timer1_Timer);

    CmdAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    CmdAceptar->setObjectName(QStringLiteral("CmdAceptar"));
    connect(CmdAceptar, &QPushButton::clicked, this, &FrmCertificado::CmdAceptar_Click);
    pie->addWidget(LblCerrarAyuda);
    pie->addStretch(1);
    pie->addWidget(CmdAceptar);

    Label10 = etiqueta(this, "Label10", QStringLiteral(CFG_SOPORTE "  -  " CFG_SITIO_WEB));
    Label10->setAlignment(Qt::AlignCenter);
    // On a narrow screen the line breaks rather than widen the window past it.
    Label10->setWordWrap(true);
    raiz->addWidget(Label10);
}

// ---- Size on the screen ----

bool FrmCertificado::eventFilter(QObject* objeto, QEvent* e) {
    // The contents ask for another size (a font changed, a help step showed): the scroll area's
    // hint follows, for the next fit.
    if (objeto == contenido_ && e->type() == QEvent::LayoutRequest) area_->updateGeometry();
    return QWidget::eventFilter(objeto, e);
}

void FrmCertificado::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    // The window system tells the frame's size only once the window shows: fit again with it,
    // unless the user has already sized the window.
    if (isVisible() && !marco_.isValid() && frameGeometry().height() > height() && !UsuarioDioTamano())
        AjustaAPantalla();
}

void FrmCertificado::showEvent(QShowEvent* e) {
    // Fitted to its contents once; afterwards the user's size and maximized state stay, and
    // contents that grow scroll.
    if (!ajustada_) {
        ajustada_ = true;
        AjustaAPantalla();
        // Queued: the screen is told before the move that brought the window there is done.
        if (QWindow* ventana = windowHandle())
            connect(
                ventana, &QWindow::screenChanged, this,
                [this] {
                    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) AjustaAPantalla();
                },
                Qt::QueuedConnection);
    }
    QWidget::showEvent(e);
}

bool FrmCertificado::UsuarioDioTamano() const {
    return (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) || size() != tamanoAjustado_;
}

void FrmCertificado::AjustaAPantalla() {
    const QScreen* pantalla = screen();
    if (!pantalla || !layout()) return;
    const QRect libre = pantalla->availableGeometry();
    // What the window system puts around the window: known once it shows, else about a title bar
    // and its borders.
    QSize marco = frameGeometry().size() - size();
    if (marco.height() <= 0) {
        const int borde = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
        marco = QSize(2 * borde, style()->pixelMetric(QStyle::PM_TitleBarHeight) + 2 * borde);
    } else {
        marco_ = marco;
    }
    const QSize maximo = (libre.size() - marco).expandedTo(layout()->totalMinimumSize());
    QSize deseado = layout()->totalSizeHint();
    // Contents cut in height scroll: their bar takes its width from them.
    if (deseado.height() > maximo.height()) deseado.rwidth() += area_->verticalScrollBar()->sizeHint().width();
    const QSize tamano = deseado.boundedTo(maximo);
    tamanoAjustado_ = tamano;
    if (size() != tamano) resize(tamano);
    if (!isVisible()) return;
    // Whole within the free area, frame included.
    const QSize fuera = tamano + marco;
    const QPoint esquina = frameGeometry().topLeft();
    const QPoint dentro(
        std::clamp(esquina.x(), libre.left(), std::max(libre.left(), libre.right() + 1 - fuera.width())),
        std::clamp(esquina.y(), libre.top(), std::max(libre.top(), libre.bottom() + 1 - fuera.height())));
    if (dentro != esquina) move(dentro);
}

// ---- Start, pictures and timer ----

QString FrmCertificado::CarpetaImagenes() const {
    QString base = plataforma::Entorno(QStringLiteral("TEMP"));
    if (TrimBlancos(base).isEmpty()) base = gTarnel2Sistema().CarpetaTemporal();
    if (TrimBlancos(base).isEmpty()) return {};
    QString carpeta = base;
    for (const QString& parte : {QStringLiteral("imagenes"), plataforma::NombreEjecutable()}) {
        carpeta = Ruta(carpeta, parte);
        if (!QFileInfo::exists(carpeta)) QDir().mkdir(carpeta);
        if (!QFileInfo(carpeta).isDir()) return {};
    }
    return carpeta;
}

void FrmCertificado::MuestraImagenAuxiliar() {
    PicPublicidad->hide();
    PicAux->show();
}

void FrmCertificado::Form_Load() {
    const QString carpeta = CarpetaImagenes();
    if (carpeta.isEmpty()) {
        MuestraImagenAuxiliar();
    } else {
        LeerArhcivoWeb(carpeta);
        MuestraPublicidad(PicPublicidad, carpeta);
    }
    Timer1->setInterval(10000);
    Timer1->start();

    RutaConfiguracion_ = Ruta(plataforma::CarpetaPrograma(), certificado::kArchivoConfiguracion);
    QStringList lineas;
    if (!ExisteArchivo(RutaConfiguracion_) || !certificado::LeeConfiguracion(RutaConfiguracion_, &lineas)) return;
    if (lineas.size() > 0) TxtCUIT->setText(lineas[0]);
    if (lineas.size() > 1) TxtPDV->setText(lineas[1]);
    if (lineas.size() > 2) TxtRutaKey->setText(lineas[2]);
    // Ticking acts as the user's tick: it fills the address boxes.
    if (lineas.size() > 3) ChkModo[certificado::EsHomologacion(lineas[3]) ? 1 : 0]->setChecked(true);
    if (lineas.size() > 4) TxtRutaCsr->setText(lineas[4]);
    ModoAyuda_ = true;
    MostrarAyuda(0, false);
    LblCerrarAyuda->show();
}

void FrmCertificado::LeerArhcivoWeb(const QString& carpeta) {
    bool falla = false;
    gTarnel2Progreso().IniciaProgreso(QStringLiteral("Cargando"), 0);
    gTarnel2Progreso().ActualizaProgreso(0, QStringLiteral("Cargando"), QStringLiteral("Verificando configuración"),
                                         QStringLiteral("Espere por favor..."));
    DescargarImagenesWeb(carpeta, falla);
    gTarnel2Progreso().CierraProgreso();
    if (falla) MuestraImagenAuxiliar();
}

void FrmCertificado::Timer1_Timer() {
    if (!PicAux->isHidden()) return;
    const QString carpeta = CarpetaImagenes();
    if (!carpeta.isEmpty()) MuestraPublicidad(PicPublicidad, carpeta);
}

// ---- Modes and guided help ----

void FrmCertificado::ChkModo_Click(int indice) {
    const bool marcado = ChkModo[indice]->isChecked();
    if (indice == 1 && marcado) {
        TxtWSFE->setText(QStringLiteral(CFG_WSFE_HOMOLOGACION));
        TxtWSAA->setText(QStringLiteral(CFG_WSAA_HOMOLOGACION));
        ChkModo[0]->setChecked(false);
    } else if (indice == 0 && marcado) {
        TxtWSFE->setText(QStringLiteral(CFG_WSFE_PRODUCCION));
        TxtWSAA->setText(QStringLiteral(CFG_WSAA_PRODUCCION));
        ChkModo[1]->setChecked(false);
    }
    if (marcado && ModoAyuda_) {
        MostrarAyuda(0, true);
        MostrarAyuda(1, false);
    }
}

void FrmCertificado::MostrarAyuda(int paso, bool ocultar) {
    if (paso < 0 || paso >= kPasosAyuda) return;
    const QColor fondo = ocultar ? kBlanco : kAmarillo;
    PintaFondo(PicAyuda[paso], fondo);
    PicAyuda[paso]->setFrameShape(ocultar ? QFrame::NoFrame : QFrame::Box);
    LblPicAyuda[paso]->setVisible(!ocultar);
    if (!ocultar) PicAyuda[paso]->raise();
    if (paso == 0) {
        for (QCheckBox* c : ChkModo) PintaFondo(c, fondo);
        PicAyuda[0]->setVisible(!ocultar);
        ChkModo[0]->raise();
        ChkModo[1]->raise();
    } else if (paso == 1) {
        if (ocultar) {
            LblListo->hide();
        } else {
            TxtCUIT->raise();
            TxtPDV->raise();
            LblListo->show();
        }
    }
    // In a window smaller than its contents the step may lie out of view: it is scrolled to.
    if (!ocultar && area_ && contenido_ && contenido_->layout()) {
        contenido_->layout()->activate();
        area_->ensureWidgetVisible(PicAyuda[paso], 0, 0);
    }
}

void FrmCertificado::OcultaTodaLaAyuda() {
    for (int i = 0; i < kPasosAyuda; ++i) MostrarAyuda(i, true);
}

void FrmCertificado::LblListo_Click() {
    OcultaTodaLaAyuda();
    MostrarAyuda(2, false);
}

void FrmCertificado::LblCerrarAyuda_Click() {
    OcultaTodaLaAyuda();
    ModoAyuda_ = false;
    LblCerrarAyuda->hide();
}

// ---- Browse, web pages, saving ----

QString FrmCertificado::PExaminar(const QString& filtro) {
    return plataforma::EligeArchivo(this, QStringLiteral("Seleccionar la Base de Datos"), filtro);
}

void FrmCertificado::CmdBuscarCRT_Click(int indice) {
    if (indice == 1) {
        const QString r = PExaminar(QStringLiteral("CERTIFICADOS (*.CRT)|*.CRT"));
        if (!r.isEmpty()) TxtRutaCrt->setText(r);
    } else {
        const QString r = PExaminar(QStringLiteral("CLAVE PRIVADA (*.KEY)|*.KEY"));
        if (!r.isEmpty()) TxtRutaKey->setText(r);
    }
}

void FrmCertificado::LblAyuda_Click() { AbreDireccion(plataforma::SitioWeb() + QStringLiteral(CFG_PAGINA_AYUDA)); }

void FrmCertificado::PicAux_Click() { AbreDireccion(plataforma::SitioWeb()); }

void FrmCertificado::PicPublicidad_Click() {
    // The link is one path segment of the short address.
    AbreDireccion(QStringLiteral(CFG_ACORTADOR) + QString::fromLatin1(QUrl::toPercentEncoding(LinkPublicidad())));
}

bool FrmCertificado::GrabarDatos() {
    if (RutaConfiguracion_.isEmpty())
        RutaConfiguracion_ = Ruta(plataforma::CarpetaPrograma(), certificado::kArchivoConfiguracion);
    certificado::DatosConfiguracion d;
    d.cuit = TxtCUIT->text();
    d.pdv = TxtPDV->text();
    d.rutaKey = TxtRutaKey->text();
    d.homologacion = ChkModo[1]->isChecked();
    d.rutaCsr = TxtRutaCsr->text();
    // Whole or not at all; a file found with other letter case keeps its spelling.
    if (plataforma::EscribeArchivoEntero(RutaConfiguracion_, certificado::TextoConfiguracion(d))) return true;
    MsgBox(QStringLiteral("No se pudo grabar la configuración en ") + RutaConfiguracion_, vbCritical, kAviso);
    return false;
}

void FrmCertificado::CmdAceptar_Click() {
    if (GrabarDatos()) close();
}

// ---- Key and request generation ----

void FrmCertificado::LblObtenerKey_Click() {
    // The waits below run the event loop: a second click must not start another run.
    if (ocupado_) return;
    ocupado_ = true;
    struct Libera {
        bool& b;
        ~Libera() { b = false; }
    } libera{ocupado_};
    QString msg, rutaKey, rutaCsr;
    const bool ok = GenerarClave(msg, rutaKey, rutaCsr);
    if (ok) {
        const int r = MsgBox(QStringLiteral("Se han generado los archivos CLAVE.CSR Y PRIVADA.KEY\r\n"
                                            "¿Desea ver el instructivo para obtener el Certificado CRT?"),
                             vbYesNo + vbInformation, QStringLiteral("Aviso al operador"));
        if (r == vbYes) LblAyuda_Click();
        TxtRutaKey->setText(rutaKey);
        TxtRutaCsr->setText(rutaCsr);
    } else if (!msg.isEmpty()) {
        // An empty message means GenerarClave already showed its own box.
        MsgBox(msg, vbCritical, kAviso);
    }
    if (ModoAyuda_) {
        if (ok) OcultaTodaLaAyuda();
        MostrarAyuda(3, false);
    }
}

bool FrmCertificado::ExisteOpenssl(QString& ruta) {
    QString encontrado;
    BuscadorArchivos = std::make_unique<cFindFiles>();
    BuscadorArchivos->setSearchSubDirs(true);
    try {
        BuscadorArchivos->Find(certificado::CarpetaInicioOpenssl(), QString(), QStringLiteral("openssl"), 1,
                               encontrado);
    } catch (const plataforma::ErrorApp& e) {
        gTarnel2Utilidades().MuestraError(e.registro());
        return false;
    }
    // The first entry listed may be anything: it counts only when it holds openssl.
    if (encontrado.isEmpty() || !certificado::TieneOpenssl(certificado::CarpetaDeResultado(encontrado))) return false;
    ruta = encontrado;
    return true;
}

bool FrmCertificado::EjecutaArchivoComandos(const QString& carpetaTrabajo, const QString& carpetaOpenssl,
                                            const QString& nombre, const QByteArray& texto, bool& salir) {
    const QString archivo = Ruta(carpetaTrabajo, nombre);
    const QString rutina = QStringLiteral("GenerarClave");
    if (!PasoConTrampa([&] { return plataforma::EscribeArchivoPrivado(archivo, texto); },
                       QStringLiteral("Error de acceso a la ruta o el archivo: ") + archivo, rutina)) {
        salir = true;
        return false;
    }
    plataforma::ResultadoProceso r;
    plataforma::OpcionesProceso op;
    op.carpeta = carpetaTrabajo;
    op.antesEnPath = carpetaOpenssl;
    op.limiteMs = certificado::LimiteOpensslMs();
    if (!PasoConTrampa(
            [&] {
                r = plataforma::EjecutaYEspera(QStringLiteral("/bin/sh"), {archivo}, op);
                return r.iniciado;
            },
            QStringLiteral("No se pudo ejecutar ") + archivo, rutina)) {
        salir = true;
        return false;
    }
    return r.exito();
}

bool FrmCertificado::GenerarClave(QString& msg, QString& rutaKey, QString& rutaCsr) {
    auto falla = [&](const QString& m) {
        gTarnel2Progreso().CierraProgreso();
        msg = m;
        return false;
    };
    gTarnel2Progreso().IniciaProgreso(QStringLiteral("Cargando"), 0);
    QString cuit = TxtCUIT->text();
    cuit.remove(u'-');
    gTarnel2Progreso().ActualizaProgreso(0, QStringLiteral("Verificando datos..."), QStringLiteral("Procesando"),
                                         QString());
    cuit = TrimBlancos(cuit);
    if (cuit.isEmpty()) return falla(QStringLiteral("Debe informar el CUIT"));
    if (!ValidaCuit(cuit)) return falla(QStringLiteral("Debe informar el CUIT o CUIT Incorrecto"));
    const QString digitos = certificado::DigitosCuit(cuit);
    if (TrimBlancos(TxtWSAA->text()).isEmpty()) return falla(QStringLiteral("Debe informar la URL WSAA"));
    if (TrimBlancos(TxtWSFE->text()).isEmpty()) return falla(QStringLiteral("Debe informar la URL WSFE"));

    QString carpetaOpenssl;
    for (;;) {
        gTarnel2Progreso().IniciaProgreso(QStringLiteral("Cargando.."), 0);
        QString encontrado;
        if (ExisteOpenssl(encontrado)) {
            carpetaOpenssl = certificado::CarpetaDeResultado(encontrado);
            break;
        }
        gTarnel2Progreso().CierraProgreso();
        if (!DescargaOpenSSL_) DescargaOpenSSL_ = new FrmDescargaOpenSSL(this);
        DescargaOpenSSL_->exec();
        const QString f = DescargaOpenSSL_->oRutaSSL;
        if (!DescargaOpenSSL_->oAceptar) {
            msg = QStringLiteral("Proceso Cancelado.");
            return false;
        }
        if (f.isEmpty()) continue;  // search again: OpenSSL may have been installed meanwhile
        if (certificado::TieneOpenssl(f)) {
            carpetaOpenssl = f;
        } else if (certificado::TieneOpenssl(Ruta(f, QStringLiteral("bin")))) {
            carpetaOpenssl = Ruta(f, QStringLiteral("bin"));
        } else {
            MsgBox(QStringLiteral("El archivo no existe en el directorio seleccionado. Se cancelara el proceso."),
                   vbCritical, kAviso);
            return false;
        }
        gTarnel2Progreso().IniciaProgreso(QStringLiteral("Cargando.."), 0);
        break;
    }
    if (TrimBlancos(carpetaOpenssl).isEmpty()) {
        gTarnel2Progreso().CierraProgreso();
        MsgBox(QStringLiteral("No se indico la ruta del OpenSSL. Se cancelara el proceso."), vbCritical, kAviso);
        return false;
    }

    QString motivo;
    const QString trabajo = certificado::CarpetaTrabajoOpenssl(&motivo);
    const QString sinClave = QStringLiteral("No se genero el certificado privada.key");
    if (trabajo.isEmpty()) return falla(sinClave + QStringLiteral("\r\n") + motivo);
    bool salir = false;
    gTarnel2Progreso().ActualizaProgreso(0, QStringLiteral("Generando certificados."), certificado::kArchivoClave,
                                         QString());
    const QString clave = Ruta(trabajo, certificado::kArchivoClave);
    const QString pedido = Ruta(trabajo, certificado::kArchivoPedido);
    // A certificate may already have been issued for the old key: it is kept aside, and the
    // new one is written into a fresh file.
    const QDateTime momento = plataforma::Ahora();
    for (const QString& anterior : {clave, pedido})
        if (!certificado::ApartaArchivoAnterior(anterior, momento, nullptr, &motivo))
            return falla(sinClave + QStringLiteral("\r\n") + motivo);
    const bool okClave = EjecutaArchivoComandos(trabajo, carpetaOpenssl, certificado::kArchivoGeneraKey,
                                                certificado::TextoGeneraKey(trabajo), salir);
    if (salir) return false;
    // A key that cannot be made owner-only is no key.
    if (!okClave || !certificado::CierraClave(clave)) return falla(sinClave);
    rutaKey = clave;

    gTarnel2Progreso().ActualizaProgreso(0, QStringLiteral("Generando certificados."), certificado::kArchivoPedido,
                                         QString());
    // Whatever stands at the request's name now was not made for the new key.
    const bool okPedido = plataforma::LiberaNombre(pedido) &&
                          EjecutaArchivoComandos(trabajo, carpetaOpenssl, certificado::kArchivoGeneraCsr,
                                                 certificado::TextoGeneraCsr(trabajo, digitos), salir);
    if (salir) return false;
    const QFileInfo fiPedido(pedido);
    if (!okPedido || fiPedido.isSymLink() || !fiPedido.isFile())
        return falla(QStringLiteral("No se genero el certificado clave.csr"));
    rutaCsr = pedido;
    gTarnel2Progreso().CierraProgreso();
    return true;
}
