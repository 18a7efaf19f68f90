// Every window shows its texts whole at the font sizes desktops use, in the old arrangement.
#include "certificate/FrmCertificado.h"
#include "certificate/FrmDescargaOpenSSL.h"
#include "foundation/common/progreso.h"
#include "foundation/data/frmacceso.h"
#include "tests/support/textos_caben.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using VentanaAbierta = std::shared_ptr<QWidget>;

// The assistant with everything that can show at once: all help steps and both help links.
VentanaAbierta Asistente() {
    auto v = std::make_shared<FrmCertificado>();
    // Steps 0 to 3 are called in turn so all four help panels are up together.
    for (int paso = 0; paso < 4; ++paso) v->MostrarAyuda(paso, false);
    v->findChild<QLabel*>(QStringLiteral("LblCerrarAyuda"))->show();
    return v;
}

VentanaAbierta DescargaOpenSSL() {
    auto v = std::make_shared<FrmDescargaOpenSSL>();
    // The status line gets a long text before the first check, so it is measured with that text
    // rather than its initial one.
    v->findChild<QLabel*>(QStringLiteral("LblProceso"))->setText(QStringLiteral("Descargando... Espere por favor..."));
    return v;
}

// The progress window belongs to its module: closed, not deleted, when the test is done.
// Its lines change while it shows: it grows with them.
VentanaAbierta Progreso() {
    // The first update has one line and the second has three, including a long path, so the window
    // has already grown for them when it is measured.
    gTarnel2Progreso().IniciaProgreso(QStringLiteral("Cargando"), 0);
    gTarnel2Progreso().ActualizaProgreso(0, QStringLiteral("Cargando"));
    gTarnel2Progreso().ActualizaProgreso(0, QStringLiteral("Generando certificados."),
                                         QStringLiteral("No se pudo ejecutar /home/usuario/.local/share/certificado/"
                                                        "OpenSSL/GeneraCSR.cmd"),
                                         QStringLiteral("Espere por favor..."));
    // The module owns the progress window, so it is found among the top-level widgets by its
    // object name. The shared pointer's deleter closes it instead of deleting it. If no widget
    // matches, the empty pointer makes the callers' ASSERT_TRUE fail.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("Tarnel2Progreso"))
            return {w, [](QWidget*) { gTarnel2Progreso().CierraProgreso(); }};
    return {};
}

// The OpenSSL dialog's status line while it downloads and runs the installer.
void EstadosDeLaDescarga(QWidget& v) {
    auto* l = v.findChild<QLabel*>(QStringLiteral("LblProceso"));
    // The installer text is set last, so it is the one the label keeps.
    l->setText(QStringLiteral("Descargando... Espere por favor..."));
    l->setText(QStringLiteral("Ejecutando instalador..."));
}

// Each entry has a name used in the trace messages, a factory that opens the window, and an
// optional callback that changes its texts while it shows.
struct Ventana {
    const char* nombre;
    std::function<VentanaAbierta()> abre;
    // Texts the window gets while it shows.
    std::function<void(QWidget&)> mientrasSeMuestra = {};
};
const Ventana kVentanas[] = {
    {"FrmCertificado", Asistente},
    {"FrmDescargaOpenSSL", DescargaOpenSSL, EstadosDeLaDescarga},
    {"frmAcceso", [] { return VentanaAbierta(std::make_shared<frmAcceso>()); }},
    {"Tarnel2Progreso", Progreso},
};

// The check itself sees each way a text is cut, and only those.
TEST(Ventanas, LaRevisionVeCadaTextoCortado) {
    // A 400 by 300 window holds one label per case: one that fits, one too narrow, one wrapped but
    // only one line tall, one clipped by its parent, one covered by a sibling, and one hidden.
    QWidget ventana;
    ventana.resize(400, 300);
    // Passing QSize() gives an invalid size of width -1, so the width test falls to the label's
    // size hint. Any positive width keeps the given rectangle as it is.
    auto etiqueta = [&](QWidget* padre, const char* nombre, const QRect& r, bool envuelve = false) {
        auto* l = new QLabel(QStringLiteral("Un texto de prueba bastante largo"), padre);
        l->setObjectName(QString::fromLatin1(nombre));
        l->setWordWrap(envuelve);
        // No size given: the one the text asks for.
        l->setGeometry(r.width() > 0 ? r : QRect(r.topLeft(), l->sizeHint()));
        return l;
    };
    // This is the height of a single line of text, so "angosta" and "envuelta_baja" get exactly
    // one line of room.
    const int alto = QLabel(QStringLiteral("x")).sizeHint().height();
    etiqueta(&ventana, "entera", QRect(QPoint(10, 10), QSize()));
    etiqueta(&ventana, "angosta", QRect(10, 40, 30, alto));
    // Word wrap splits the text over several lines at 80 pixels, but the label is only one line
    // tall, so the lower lines do not fit.
    etiqueta(&ventana, "envuelta_baja", QRect(10, 70, 80, alto), true);
    // The 60 by 40 frame is narrower than the label's own size hint, so the label inside it is
    // clipped by its parent.
    auto* marco = new QWidget(&ventana);
    marco->setGeometry(10, 100, 60, 40);
    etiqueta(marco, "recortada", QRect(QPoint(0, 0), QSize()));
    etiqueta(&ventana, "tapada", QRect(QPoint(10, 160), QSize()));
    // The cover is a sibling created after the label, so it is stacked above it and hides part of
    // it from x 20 to 40.
    auto* tapa = new QWidget(&ventana);
    tapa->setObjectName(QStringLiteral("tapa"));
    tapa->setGeometry(20, 160, 20, 10);
    // This label is as narrow as "angosta" but hidden. The expected result leaves it out, so
    // hidden widgets are not reported.
    etiqueta(&ventana, "oculta", QRect(10, 200, 30, alto))->hide();

    QStringList cortadas;
    const QStringList problemas = pruebas::TextosQueNoCaben(ventana);
    // Each report starts with the widget's object name followed by a space. Sorting makes the
    // comparison independent of the order in which reports come.
    for (const QString& p : problemas) cortadas << p.section(u' ', 0, 0);
    cortadas.sort();
    EXPECT_EQ(cortadas.join(u' ').toStdString(), "angosta envuelta_baja recortada tapada")
        << problemas.join(u'\n').toStdString();
}

// Texts set while the window shows are checked as the window has them then: a window that does
// not grow for a longer text is seen.
TEST(Ventanas, LaRevisionVeLosTextosQueLleganMientrasSeMuestra) {
    const QString largo = QStringLiteral(
        "Se ha encontrado /home/usuario/una/carpeta/bastante/larga/ como la ruta que "
        "se buscaba.\nSi no es correcta, indiquela manualmente.");
    // The same text goes in twice. Set beforehand, the layout sizes the window for it. Set only
    // through the callback, the window keeps the size it had with an empty label.
    for (const bool antes : {true, false}) {
        SCOPED_TRACE(antes ? "puesto antes de mostrarse" : "puesto mientras se muestra");
        QWidget ventana;
        auto* caja = new QVBoxLayout(&ventana);
        auto* titulo = new QLabel(QStringLiteral("Ruta de Instalación del Sistema"), &ventana);
        auto* info = new QLabel(&ventana);
        info->setObjectName(QStringLiteral("info"));
        info->setWordWrap(true);
        caja->addWidget(titulo);
        caja->addWidget(info);
        if (antes) info->setText(largo);
        // When `antes` is true the callback sets the text the label already has, so nothing
        // changes while the window shows.
        const QStringList problemas = pruebas::TextosQueNoCaben(ventana, [&] { info->setText(largo); });
        if (antes) {
            EXPECT_EQ(problemas.join(u'\n').toStdString(), "");
        } else {
            // Only "info" may be reported here. The title keeps its room either way.
            ASSERT_EQ(problemas.size(), 1) << problemas.join(u'\n').toStdString();
            EXPECT_TRUE(problemas[0].startsWith(QStringLiteral("info "))) << problemas[0].toStdString();
        }
    }
}

TEST(Ventanas, TextosCabenACadaTamano) {
    // Each pass holds one desktop font size for its whole body. The font object goes out of scope
    // before the next size starts.
    for (const qreal puntos : {9.0, 10.0, 11.0, 12.0}) {
        const pruebas::FuenteDeEscritorio fuente(puntos);
        for (const Ventana& v : kVentanas) {
            SCOPED_TRACE(QStringLiteral("%1 a %2 pt").arg(QString::fromLatin1(v.nombre)).arg(puntos).toStdString());
            // Each window is opened fresh inside the pass, so it is built under the current font
            // size.
            const VentanaAbierta ventana = v.abre();
            ASSERT_TRUE(ventana);
            EXPECT_EQ(pruebas::TextosQueNoCaben(*ventana).join(u'\n').toStdString(), "");
            // Windows with no `mientrasSeMuestra` skip the second check.
            if (!v.mientrasSeMuestra) continue;
            EXPECT_EQ(
                pruebas::TextosQueNoCaben(*ventana, [&] { v.mientrasSeMuestra(*ventana); }).join(u'\n').toStdString(),
                "");
        }
    }
}

// The desktop's font grows while the window shows: the window grows with it.
TEST(Ventanas, CrecenConLaFuenteDelEscritorio) {
    for (const Ventana& v : kVentanas) {
        SCOPED_TRACE(v.nombre);
        // The 9 pt font stays in effect while the window opens, shows and processes its events.
        // The 12 pt font then replaces it while the window is still open, and it is released first
        // at the end of the iteration.
        const pruebas::FuenteDeEscritorio chica(9);
        const VentanaAbierta ventana = v.abre();
        ASSERT_TRUE(ventana);
        ventana->show();
        QCoreApplication::processEvents();
        const pruebas::FuenteDeEscritorio grande(12);
        EXPECT_EQ(pruebas::TextosQueNoCaben(*ventana).join(u'\n').toStdString(), "");
    }
}

// The layout keeps the old arrangement: what sits beside, above, below and over what.
TEST(Ventanas, ElAsistenteConservaLaDisposicion) {
    const auto v = Asistente();
    v->show();
    QCoreApplication::processEvents();
    // Each rectangle is mapped into the window's own coordinates, so widgets under different
    // parents can be compared. A missing name fails the test and yields an empty rectangle.
    auto rect = [&](const char* nombre) {
        const auto* w = v->findChild<QWidget*>(QString::fromLatin1(nombre));
        EXPECT_NE(w, nullptr) << nombre;
        return w ? QRect(w->mapTo(v.get(), QPoint(0, 0)), w->size()) : QRect();
    };
    enum Relacion { Izquierda, Arriba, Sobre };
    const struct {
        const char* a;
        Relacion r;
        const char* b;
    } casos[] = {
        {"Label4", Arriba, "Label3"},
        {"Label3", Arriba, "PicAyuda_0"},
        {"ChkModo_0", Izquierda, "ChkModo_1"},
        {"ChkModo_1", Izquierda, "LblPicAyuda_0"},
        {"ChkModo_0", Sobre, "PicAyuda_0"},
        {"ChkModo_1", Sobre, "PicAyuda_0"},
        {"PicAyuda_0", Arriba, "PicAyuda_1"},
        {"Label8", Izquierda, "TxtCUIT"},
        {"Label9", Izquierda, "TxtPDV"},
        {"TxtCUIT", Arriba, "TxtPDV"},
        {"TxtCUIT", Sobre, "PicAyuda_1"},
        {"TxtPDV", Sobre, "PicAyuda_1"},
        {"TxtCUIT", Izquierda, "LblPicAyuda_1"},
        {"LblPicAyuda_1", Izquierda, "LblListo"},
        {"PicAyuda_1", Arriba, "TxtRutaKey"},
        {"Label5", Izquierda, "TxtRutaKey"},
        {"TxtRutaKey", Izquierda, "CmdBuscarCRT_0"},
        {"TxtRutaKey", Arriba, "TxtRutaCsr"},
        {"TxtRutaCsr", Arriba, "TxtRutaCrt"},
        {"TxtRutaCrt", Izquierda, "CmdBuscarCRT_1"},
        {"TxtRutaCrt", Arriba, "TxtWSAA"},
        {"Label2", Izquierda, "TxtWSAA"},
        {"TxtWSAA", Arriba, "TxtWSFE"},
        {"Label1", Izquierda, "TxtWSFE"},
        {"TxtWSFE", Arriba, "PicAyuda_2"},
        {"LblPicAyuda_2", Izquierda, "LblObtenerKey"},
        {"PicAyuda_2", Arriba, "LblProbarCRT"},
        {"LblProbarCRT", Arriba, "PicAyuda_3"},
        {"LblPicAyuda_3", Izquierda, "LblAyuda"},
        {"PicAyuda_3", Arriba, "LblCerrarAyuda"},
        {"TxtWSFE", Izquierda, "PicPublicidad"},
        {"PicPublicidad", Arriba, "CmdAceptar"},
        {"LblCerrarAyuda", Izquierda, "CmdAceptar"},
        {"CmdAceptar", Arriba, "Label10"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        const QRect a = rect(c.a), b = rect(c.b);
        // QRect right() is left plus width minus one. A box 10 wide at x 0 has right 9, so a box
        // starting at x 10 counts as to its right. Touching boxes pass, overlapping ones do not.
        switch (c.r) {
        case Izquierda: EXPECT_LT(a.right(), b.left()); break;
        case Arriba: EXPECT_LT(a.bottom(), b.top()); break;
        case Sobre: EXPECT_TRUE(b.contains(a)); break;
        }
    }
    // The boxes over a shown panel stay in front of it.
    const QObjectList& orden = v->findChild<QWidget*>(QStringLiteral("PicAyuda_1"))->parentWidget()->children();
    for (const char* n : {"TxtCUIT", "TxtPDV"})
        EXPECT_GT(orden.indexOf(v->findChild<QWidget*>(QString::fromLatin1(n))),
                  orden.indexOf(v->findChild<QWidget*>(QStringLiteral("PicAyuda_1"))))
            << n;
    EXPECT_EQ(rect("PicPublicidad"), rect("PicAux"));

    // A large advertising picture is cut to its box, and laying out again changes nothing:
    // the window keeps its size.
    const QSize antes = v->size();
    // The 1200 by 900 pixmap is far larger than its box. Three rounds of invalidating and
    // activating the layout must leave the window exactly the size it had before.
    v->findChild<QLabel*>(QStringLiteral("PicPublicidad"))->setPixmap(QPixmap(1200, 900));
    for (int vez = 0; vez < 3; ++vez) {
        v->layout()->invalidate();
        v->layout()->activate();
        QCoreApplication::processEvents();
        EXPECT_EQ(v->size(), antes) << vez;
    }
}

}  // namespace
