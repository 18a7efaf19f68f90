// The wizard's pages: the location checks, leaving, the automatic search and the folder picker.
#include "apoyo_instalador.h"
#include "configuracion.h"
#include "installer/FrmDir.h"
#include "installer/busqueda_raices.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using pruebas::Mensaje;

using Asistente = EntornoInstalador;

// The presentation page's banner names the support telephone, the e-mail address and the site.
TEST_F(Asistente, BannerDeSoporte) {
    const QString banner = hijo<QLabel>(QStringLiteral("Label6"))->text();
    for (const QString& parte :
         {QStringLiteral(CFG_TELEFONO_SOPORTE), QStringLiteral(CFG_CORREO_SOPORTE), servidor->base()})
        EXPECT_TRUE(banner.contains(parte)) << banner.toStdString() << " / " << parte.toStdString();
}

TEST_F(Asistente, ComprobacionDeLaUbicacion) {
    const QString completo =
        CreaHost(QStringLiteral("completo"), QStringLiteral("kx555rt.EXE"), QStringLiteral("BASES.txt"));
    const QString soloExe = CreaHost(QStringLiteral("soloexe"), QStringLiteral("kx555rt.EXE"), QString());
    const QString soloBases = CreaHost(QStringLiteral("solobases"), QString(), QStringLiteral("bases.txt"));
    const QString vacio = QStringLiteral("Debe especificar la ruta del sistema para continuar.");
    const QString noExiste = QStringLiteral("No existe el sistema en la ruta especificada.");
    struct Caso {
        const char* nombre;
        QString carpeta;
        QString exe;
        QString mensaje;  // empty: the download starts
        QString titulo;
    };
    const QList<Caso> casos = {
        {"vacio", QString(), "MODVENTAS01.EXE", vacio, "Instalación"},
        {"blancos", "   ", "MODVENTAS01.EXE", noExiste, "Aviso al Operador"},
        {"solo el ejecutable", soloExe, "MODVENTAS01.EXE", noExiste, "Aviso al Operador"},
        {"solo la lista", soloBases, "MODVENTAS01.EXE", noExiste, "Aviso al Operador"},
        {"nombre de modulo con carpeta", completo, "../MODVENTAS01.EXE",
         "El nombre del módulo a instalar no es válido: \"../MODVENTAS01.EXE\".", "Aviso al Operador"},
        {"ambos en otras mayusculas", completo + u'/', "MODVENTAS01.EXE", QString(), QString()},
    };
    servidor->fija("/zd/descarga/2655/", pruebas::Respuesta{200, "nuevo"});
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        ventana = std::make_unique<FrmInstaladorExe>();
        ventana->NombreExe = c.exe;
        ventana->Form_Load();
        ventana->show();
        EXPECT_EQ(pagina(), 0);
        auto* m = mensajes.get();
        const qsizetype antes = m->lista().size();
        const int pedidos = servidor->pedidos().size();
        IrADescarga(c.carpeta);
        if (!c.mensaje.isEmpty()) {
            ASSERT_EQ(m->lista().size(), antes + 1);
            EXPECT_EQ(m->lista().last().texto, c.mensaje);
            EXPECT_EQ(m->lista().last().titulo, c.titulo);
            EXPECT_EQ(m->lista().last().estilo, 16);
            EXPECT_EQ(pagina(), 1);
            EXPECT_EQ(servidor->pedidos().size(), pedidos);
        } else {
            EXPECT_EQ(pagina(), 2);
            EXPECT_FALSE(hijo<QPushButton>(QStringLiteral("CmdSiguiente_2"))->isEnabled());
            EXPECT_EQ(ventana->RutaSistema(), completo + u'/');  // as typed
            ASSERT_TRUE(QTest::qWaitFor([&] { return pagina() == 3; }, 10000));
            EXPECT_EQ(servidor->pedidos().size(), pedidos + 1);
            EXPECT_EQ(m->lista().size(), antes);
            EXPECT_EQ(pruebas::LeeBytes(completo + QStringLiteral("/MODVENTAS01.EXE")), "nuevo");
        }
    }
}

TEST_F(Asistente, CancelarPreguntaYFinalizarTermina) {
    for (const QString& boton : {QStringLiteral("CmdCancelar_0"), QStringLiteral("CmdCancelar_1")}) {
        SCOPED_TRACE(boton.toStdString());
        mensajes->Responde({7, 6});
        hijo<QLineEdit>(QStringLiteral("TxtRuta"))->setText(QStringLiteral("escrito"));
        const int paginaAntes = pagina();
        clic(boton);
        EXPECT_EQ(terminado, 0);  // No: everything as it was
        EXPECT_EQ(pagina(), paginaAntes);
        EXPECT_EQ(hijo<QLineEdit>(QStringLiteral("TxtRuta"))->text(), QStringLiteral("escrito"));
        clic(boton);
        EXPECT_EQ(terminado, 1);
        terminado = 0;
        ASSERT_EQ(mensajes->lista().size(), 2);
        for (const Mensaje& m : mensajes->lista()) {
            EXPECT_EQ(m.texto, QStringLiteral("¿Realmente desea salir de la instalación?"));
            EXPECT_EQ(m.titulo, QStringLiteral("Instalación"));
            EXPECT_EQ(m.estilo, 4 + 16);
        }
        mensajes.reset();  // first: the old one restores the real boxes when it goes
        mensajes = std::make_unique<pruebas::MensajesGrabados>();
        clic(QStringLiteral("CmdSiguiente_0"));
    }
    clic(QStringLiteral("CmdFin"));
    EXPECT_EQ(terminado, 1);
    EXPECT_TRUE(mensajes->lista().isEmpty());
}

TEST_F(Asistente, UbicarAutomaticamenteRecorreLasRaicesEnOrden) {
    // Root A: the file only behind a link (never followed) and in a deeper folder after a
    // shallower one; root B: the file too. A's shallower folder wins.
    QDir(ruta("B/sistema")).mkpath(".");
    pruebas::EscribeBytes(ruta("B/sistema/KX555RT.exe"), "b");
    QDir(ruta("A/b/c")).mkpath(".");
    QDir(ruta("A/z/Host")).mkpath(".");
    ASSERT_TRUE(QFile::link(ruta("B/sistema"), ruta("A/a")));
    pruebas::EscribeBytes(ruta("A/b/c/Kx555Rt.EXE"), "a profundo");
    pruebas::EscribeBytes(ruta("A/z/Host/kx555rt.exe"), "a");
    pruebas::EscribeBytes(ruta("A/kx555rt.exe.bak"), "no");
    instalador::FijaRaicesBusqueda({ruta("A"), ruta("B")});
    clic(QStringLiteral("CmdSiguiente_0"));
    auto* txt = hijo<QLineEdit>(QStringLiteral("TxtRuta"));
    auto* info = hijo<QLabel>(QStringLiteral("LblInfo"));
    auto* buscando = hijo<QLabel>(QStringLiteral("LblBuscando"));
    txt->setText(QStringLiteral("otra"));

    clic(QStringLiteral("CmdUbicar"));
    const QString carpeta = ruta("A/b/c/");
    EXPECT_EQ(txt->text(), carpeta);
    EXPECT_EQ(
        info->text(),
        QStringLiteral("Se ha encontrado ") + carpeta +
            QStringLiteral(" como ruta de instalación de Voruridevuv.\nSi no es correcta, indiquela manualmente."));
    EXPECT_EQ(buscando->text(), QStringLiteral("..."));
    EXPECT_TRUE(mensajes->lista().isEmpty());
    EXPECT_EQ(ventana->BuscarArchivo(QStringLiteral("KX555RT.EXE")), ruta("A/b/c/Kx555Rt.EXE"));

    // Only B holds it once A's copies are gone.
    QFile::remove(ruta("A/b/c/Kx555Rt.EXE"));
    QFile::remove(ruta("A/z/Host/kx555rt.exe"));
    clic(QStringLiteral("CmdUbicar"));
    EXPECT_EQ(txt->text(), ruta("B/sistema/"));

    // None: the message, and the box emptied.
    QFile::remove(ruta("B/sistema/KX555RT.exe"));
    clic(QStringLiteral("CmdUbicar"));
    EXPECT_EQ(ventana->BuscarArchivo(QStringLiteral("KX555rt.exe")), QStringLiteral("No encontrado"));
    EXPECT_EQ(txt->text(), QString());
    ASSERT_EQ(mensajes->lista().size(), 1);
    EXPECT_EQ(mensajes->lista()[0].texto,
              QStringLiteral("No se pudo ubicar la carpeta de intalación. Indiquela manualmente."));
    EXPECT_EQ(mensajes->lista()[0].titulo, QStringLiteral("Instalación"));
    EXPECT_EQ(mensajes->lista()[0].estilo, 64);
    EXPECT_EQ(buscando->text(), QStringLiteral("..."));
    EXPECT_TRUE(txt->isEnabled());
    EXPECT_FALSE(QApplication::overrideCursor());
}

// A copy of the executable without the database list beside it does not end the search: the
// first folder that holds both is proposed, on any root; when none does, the first copy.
TEST_F(Asistente, UbicarAutomaticamentePrefiereLaCarpetaConLaListaDeBases) {
    const QString sinLista = CreaHost(QStringLiteral("A/a/viejo"), QStringLiteral("KX555RT.exe"), QString());
    const QString conLista =
        CreaHost(QStringLiteral("A/b/sistema"), QStringLiteral("kx555rt.EXE"), QStringLiteral("BASES.txt"));
    const QString otraRaiz = CreaHost(QStringLiteral("B/sistema"));
    instalador::FijaRaicesBusqueda({ruta("A"), ruta("B")});
    clic(QStringLiteral("CmdSiguiente_0"));
    auto* txt = hijo<QLineEdit>(QStringLiteral("TxtRuta"));
    const struct {
        const char* caso;
        QString quita;  // the database list removed before the search
        QString propuesta;
    } casos[] = {
        {"la primera con ambos", QString(), conLista + u'/'},
        {"en otra raiz", conLista + QStringLiteral("/BASES.txt"), otraRaiz + u'/'},
        {"ninguna con ambos: la primera", otraRaiz + QStringLiteral("/bases.TXT"), sinLista + u'/'},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        if (!c.quita.isEmpty()) {
            ASSERT_TRUE(QFile::remove(c.quita));
        }
        txt->clear();
        clic(QStringLiteral("CmdUbicar"));
        EXPECT_EQ(txt->text(), c.propuesta);
        EXPECT_TRUE(hijo<QLabel>(QStringLiteral("LblInfo"))->text().contains(c.propuesta));
    }
    EXPECT_TRUE(mensajes->lista().isEmpty());
    // The folder proposed passes Siguiente's check.
    QFile::remove(sinLista + QStringLiteral("/KX555RT.exe"));
    pruebas::EscribeBytes(otraRaiz + QStringLiteral("/bases.TXT"), "x");
    clic(QStringLiteral("CmdUbicar"));
    EXPECT_EQ(txt->text(), otraRaiz + u'/');
    servidor->fija("/zd/descarga/2655/", pruebas::Respuesta{200, "nuevo"});
    clic(QStringLiteral("CmdSiguiente_1"));
    EXPECT_TRUE(mensajes->lista().isEmpty());
    ASSERT_EQ(pagina(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pagina() == 3; }, 10000));
}

// A box the wizard gives no title of its own (a failed download) carries the wizard's caption,
// not the executable's name.
TEST_F(Asistente, ElAvisoSinTituloLlevaElDelAsistente) {
    mensajes.reset();
    pruebas::CuadrosReales reales;  // the real box's title is what is tested
    servidor->fija("/zd/descarga/2655/", pruebas::Respuesta{404, "no"});
    QStringList titulos;
    QTimer mira;
    QObject::connect(&mira, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            titulos << box->windowTitle();
            box->buttons().first()->click();
        }
    });
    mira.start(10);
    IrADescarga(CreaHost(QStringLiteral("host")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !titulos.isEmpty(); }, 10000));
    EXPECT_EQ(titulos, QStringList{QStringLiteral("Instalación Orvo Módulos")});
    EXPECT_EQ(ventana->windowTitle(), QStringLiteral("Instalación Orvo Módulos"));
}

TEST_F(Asistente, BusquedaFueraDelHiloDeLaVentana) {
    // A wide tree: while it is walked the window's own loop keeps running.
    for (int i = 0; i < 300; ++i) QDir(ruta(QStringLiteral("R/d%1/e").arg(i, 3, 10, QChar(u'0')))).mkpath(".");
    pruebas::EscribeBytes(ruta("R/d299/e/kx555rt.exe"), "x");
    instalador::FijaRaicesBusqueda({ruta("R")});
    int vueltas = 0;
    QTimer reloj;
    QObject::connect(&reloj, &QTimer::timeout, [&] { ++vueltas; });
    reloj.start(0);
    EXPECT_EQ(ventana->BuscarArchivo(QStringLiteral("KX555RT.exe")), ruta("R/d299/e/kx555rt.exe"));
    EXPECT_GT(vueltas, 0);
}

// Closing the window while the search runs stops it: nothing is said about a folder not found
// afterwards, over a window that is gone. The copy sits at the end of a wide tree, so a search
// that ends before the window closes finds it and says nothing either.
TEST_F(Asistente, CerrarDuranteLaBusquedaNoAvisaNada) {
    for (int i = 0; i < 3000; ++i) QDir(ruta(QStringLiteral("R/d%1/e").arg(i, 4, 10, QChar(u'0')))).mkpath(".");
    CreaHost(QStringLiteral("R/d2999/e"));
    instalador::FijaRaicesBusqueda({ruta("R")});
    clic(QStringLiteral("CmdSiguiente_0"));
    QTimer::singleShot(0, ventana.get(), [this] { ventana->close(); });
    clic(QStringLiteral("CmdUbicar"));
    EXPECT_TRUE(mensajes->lista().isEmpty()) << mensajes->textos().join(" / ").toStdString();
    EXPECT_FALSE(QApplication::overrideCursor());
}

TEST_F(Asistente, IndicarRutaConElSelectorDeCarpetas) {
    QDir(ruta("A/uno/dos")).mkpath(".");
    instalador::FijaRaicesBusqueda({ruta("A")});
    clic(QStringLiteral("CmdSiguiente_0"));
    auto* txt = hijo<QLineEdit>(QStringLiteral("TxtRuta"));
    auto* info = hijo<QLabel>(QStringLiteral("LblInfo"));
    txt->setText(QStringLiteral("antes"));
    info->setText(QStringLiteral("info"));

    // Cancelar leaves both as they were.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<FrmDir*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->findChild<QPushButton*>(QStringLiteral("CmdCancelar"))->click();
    });
    clic(QStringLiteral("CmdIndicarMan"));
    EXPECT_EQ(txt->text(), QStringLiteral("antes"));
    EXPECT_EQ(info->text(), QStringLiteral("info"));
    EXPECT_TRUE(ventana->findChildren<FrmDir*>().isEmpty());  // unloaded after each use

    // A folder opened in the list and accepted replaces the text and empties the information.
    QTimer::singleShot(0, [this] {
        auto* d = qobject_cast<FrmDir*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        auto* lista = d->findChild<DirList*>(QStringLiteral("Dir1"));
        EXPECT_EQ(lista->path(), ruta("A"));
        auto filas = lista->findItems(QStringLiteral("uno"), Qt::MatchEndsWith);
        ASSERT_EQ(filas.size(), 1);
        Q_EMIT lista->itemActivated(filas[0]);
        d->findChild<QPushButton*>(QStringLiteral("CmdAceptar"))->click();
    });
    clic(QStringLiteral("CmdIndicarMan"));
    EXPECT_EQ(txt->text(), ruta("A/uno"));
    EXPECT_EQ(info->text(), QString());
    EXPECT_TRUE(mensajes->lista().isEmpty());
}
