// The assistant on a small screen: never larger than the screen's free area, "Aceptar" in view,
// every text whole or reached by scrolling. Each screen is a run of its own (the platform reads
// it at start), named in PANTALLA_ESPERADA as its free area in the window's pixels.
#include "certificate/FrmCertificado.h"
#include "tests/support/textos_caben.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

#include <utility>

namespace {

// Lets the window system's answers and what they queue run.
void Asienta() {
    for (int pasada = 0; pasada < 3; ++pasada) QCoreApplication::processEvents();
}

QString Medida(const QSize& s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()); }
QString Medida(const QRect& r) { return QStringLiteral("%1+%2+%3").arg(Medida(r.size())).arg(r.x()).arg(r.y()); }

TEST(Pantalla, ElAsistenteCabeConAceptarALaVista) {
    const QRect libre = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(Medida(libre.size()), qEnvironmentVariable("PANTALLA_ESPERADA"));
    for (const qreal puntos : {9.0, 10.0, 11.0, 12.0}) {
        SCOPED_TRACE(QStringLiteral("%1 pt").arg(puntos).toStdString());
        const pruebas::FuenteDeEscritorio fuente(puntos);
        // Everything that can show at once: all help steps and both help links.
        FrmCertificado v;
        for (int paso = 0; paso < 4; ++paso) v.MostrarAyuda(paso, false);
        v.findChild<QLabel*>(QStringLiteral("LblCerrarAyuda"))->show();
        EXPECT_EQ(pruebas::TextosQueNoCaben(v).join(u'\n').toStdString(), "");
        EXPECT_TRUE(libre.contains(v.frameGeometry()))
            << Medida(v.frameGeometry()).toStdString() << " en " << Medida(libre).toStdString();
        const auto* aceptar = v.findChild<QPushButton*>(QStringLiteral("CmdAceptar"));
        ASSERT_NE(aceptar, nullptr);
        const QRect boton(aceptar->mapToGlobal(QPoint(0, 0)), aceptar->size());
        EXPECT_TRUE(aceptar->isVisible());
        EXPECT_TRUE(libre.contains(boton)) << Medida(boton).toStdString();
        EXPECT_EQ(aceptar->visibleRegion(), QRegion(aceptar->rect()));
    }
}

// Moved to another screen, the window fits that screen; maximized, it is left to the window
// system. Run with a large screen and a 640x480 one beside it.
TEST(Pantalla, OtraPantallaVuelveAAjustar) {
    const QList<QScreen*> pantallas = QGuiApplication::screens();
    ASSERT_EQ(pantallas.size(), 2);
    QScreen* grande = pantallas[0];
    QScreen* chica = pantallas[1];
    if (grande->geometry().width() < chica->geometry().width()) std::swap(grande, chica);
    ASSERT_EQ(Medida(chica->availableGeometry()).toStdString(), "640x480+1920+0");
    FrmCertificado v;
    for (int paso = 0; paso < 4; ++paso) v.MostrarAyuda(paso, false);
    v.move(grande->availableGeometry().topLeft() + QPoint(20, 20));
    v.show();
    Asienta();
    ASSERT_EQ(v.screen(), grande);
    const QSize enGrande = v.size();
    ASSERT_GT(enGrande.width(), 640);
    v.move(chica->availableGeometry().topLeft() + QPoint(20, 20));
    Asienta();
    ASSERT_EQ(v.screen(), chica);
    EXPECT_TRUE(chica->availableGeometry().contains(v.frameGeometry())) << Medida(v.frameGeometry()).toStdString();
    // Back on the large screen it fits its contents again.
    v.move(grande->availableGeometry().topLeft() + QPoint(20, 20));
    Asienta();
    EXPECT_EQ(Medida(v.size()), Medida(enGrande));
    // Maximized, the window system places it on the screen it goes to; it is not fitted there.
    v.showMaximized();
    Asienta();
    ASSERT_TRUE(v.isMaximized());
    const QSize maximizada = v.size();
    emit v.windowHandle()->screenChanged(grande);
    Asienta();
    EXPECT_TRUE(v.isMaximized());
    EXPECT_EQ(Medida(v.size()), Medida(maximizada));
}

}  // namespace
