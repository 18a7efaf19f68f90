// The installer wizard on a small screen with a host folder whose path is 240 characters long,
// names without blanks in it: the window and its folder picker never grow past the screen's free
// area, their buttons stay in view and every text shows whole.
#include "installer/FrmDir.h"
#include "installer/FrmInstaladorExe.h"
#include "installer/busqueda_raices.h"
#include "tests/support/apoyo.h"
#include "tests/support/textos_caben.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString Medida(const QSize& s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()); }

// The window, its texts and these buttons wholly on the screen's free area.
void EnPantalla(const QWidget& ventana, const QStringList& botones) {
    EXPECT_EQ(pruebas::TextosFueraDePantalla(ventana).join(u'\n').toStdString(), "");
    for (const QString& nombre : botones) {
        const auto* b = ventana.findChild<QPushButton*>(nombre);
        ASSERT_NE(b, nullptr) << nombre.toStdString();
        EXPECT_TRUE(b->isVisible()) << nombre.toStdString();
        EXPECT_EQ(b->visibleRegion(), QRegion(b->rect())) << nombre.toStdString();
    }
}

TEST(Pantalla, ElInstaladorConUnaRutaLargaNoPasaLaPantalla) {
    ASSERT_EQ(Medida(QGuiApplication::primaryScreen()->availableGeometry().size()),
              qEnvironmentVariable("PANTALLA_ESPERADA"));
    QTemporaryDir raiz;
    ASSERT_TRUE(raiz.isValid());
    // A name that fills the rest, as a copied folder's name may: no blank or separator in it.
    QString host = raiz.path() + QStringLiteral("/Sistemas/");
    while (host.size() < 240)
        host += QStringLiteral("Distribuidora_del_Norte_Sociedad_Anonima_Comercial_").left(240 - host.size());
    ASSERT_EQ(host.size(), 240);
    ASSERT_TRUE(QDir().mkpath(host));
    for (const char* n : {"KX555RT.exe", "bases.TXT", "MODVENTAS01.EXE"})
        ASSERT_TRUE(pruebas::EscribeBytes(host + u'/' + QLatin1String(n), "x"));
    // A file where the backup folder goes: the backup fails and the reason names the path.
    ASSERT_TRUE(pruebas::EscribeBytes(host + QStringLiteral("/BCK_ACTUALIZACIONES"), "x"));
    const pruebas::Restaura raices(instalador::FijaRaicesBusqueda);
    instalador::FijaRaicesBusqueda({raiz.path()});
    const pruebas::Restaura termina(FrmInstaladorExe::FijaGanchoTermina);
    FrmInstaladorExe::FijaGanchoTermina([] {});

    for (const qreal puntos : {9.0, 10.0, 11.0, 12.0}) {
        SCOPED_TRACE(QStringLiteral("%1 pt").arg(puntos).toStdString());
        const pruebas::FuenteDeEscritorio fuente(puntos);
        const pruebas::MensajesGrabados mensajes;
        FrmInstaladorExe asistente;
        asistente.NombreExe = QStringLiteral("MODVENTAS01.EXE");
        asistente.Form_Load();
        asistente.findChild<QPushButton*>(QStringLiteral("CmdSiguiente_0"))->click();

        // Found by the search: the path in the field and in the line under it.
        EXPECT_EQ(pruebas::TextosQueNoCaben(asistente, [&] { asistente.CmdUbicar_Click(); }).join(u'\n').toStdString(),
                  "");
        ASSERT_TRUE(asistente.findChild<QLabel*>(QStringLiteral("LblInfo"))->text().contains(host));
        EnPantalla(asistente, {QStringLiteral("CmdSiguiente_1"), QStringLiteral("CmdCancelar_1")});

        // Siguiente: the backup fails, its reason stays on the download page.
        EXPECT_EQ(pruebas::TextosQueNoCaben(
                      asistente, [&] { asistente.findChild<QPushButton*>(QStringLiteral("CmdSiguiente_1"))->click(); })
                      .join(u'\n')
                      .toStdString(),
                  "");
        ASSERT_EQ(asistente.findChild<QStackedWidget*>(QStringLiteral("SSTab1"))->currentIndex(), 2);
        ASSERT_TRUE(asistente.findChild<QLabel*>(QStringLiteral("LblDescarga"))->text().contains(host));
        EnPantalla(asistente, {QStringLiteral("CmdSiguiente_2")});

        // The folder picker ("Indicar Ruta") open at that folder.
        FrmDir selector;
        EXPECT_EQ(
            pruebas::TextosQueNoCaben(
                selector,
                [&] { ASSERT_TRUE(selector.findChild<DirList*>(QStringLiteral("Dir1"))->setPath(host, raiz.path())); })
                .join(u'\n')
                .toStdString(),
            "");
        EXPECT_EQ(selector.findChild<QLabel*>(QStringLiteral("LblDir"))->text(), host);
        EnPantalla(selector, {QStringLiteral("CmdAceptar"), QStringLiteral("CmdCancelar")});
    }
}

}  // namespace
