// The assistant on a small screen: never larger than the screen's free area, "Aceptar" in view,
// every text whole or reached by scrolling. Each screen is a run of its own (the platform reads
// it at start), named in PANTALLA_ESPERADA as its free area in the window's pixels.
#include "certificate/FrmCertificado.h"
#include "tests/support/textos_caben.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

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

}  // namespace
