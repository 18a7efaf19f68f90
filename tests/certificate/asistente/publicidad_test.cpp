// The window with the advertising pictures served by a loopback site.
#include "../descargas/servidor_prueba.h"
#include "apoyo_asistente.h"

#include "certificate/ModDescargaIMG.h"
#include "configuracion.h"
#include "platform/red.h"
#include "platform/rutas.h"
#include "tests/support/apoyo.h"

#include <QLabel>

namespace {

using Publicidad = PruebaAsistente;

TEST_F(Publicidad, RotaLasImagenesDelSitioYAbreSuEnlace) {
    pruebas::ServidorPrueba sitio;
    const QByteArray base = "/imgpublicidad/" + plataforma::NombreEjecutable().toUtf8() + '/';
    sitio.fija(base + "lista.txt", {200, "PB_uno.jpg\r\nPB_dos.jpg\r\n"});
    sitio.fija(base + "PB_uno.jpg", {200, pruebas::Jpeg(30, Qt::red)});
    sitio.fija(base + "PB_dos.jpg", {200, pruebas::Jpeg(20, Qt::blue)});
    plataforma::FijaSitioWeb(sitio.base());
    auto v = Abre();
    auto* pub = Control<QLabel>(*v, "PicPublicidad");
    EXPECT_FALSE(pub->isHidden());
    EXPECT_TRUE(Control<QLabel>(*v, "PicAux")->isHidden());
    // In name order: "dos" first, then "uno", then "dos" again.
    const int anchos[] = {20, 30, 20};
    const char* enlaces[] = {"dos", "uno", "dos"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        if (i > 0) v->Timer1_Timer();
        EXPECT_EQ(pub->pixmap().width(), anchos[i]);
        Clic(*v, "PicPublicidad");
        EXPECT_EQ(abiertos.last(), QStringLiteral(CFG_ACORTADOR) + QString::fromLatin1(enlaces[i]));
    }
    EXPECT_TRUE(mensajes->lista().isEmpty());
}

// The link is one path segment of the short address: blanks, "#" and "%" go encoded.
TEST_F(Publicidad, EnlaceConSignosVaCodificado) {
    pruebas::ServidorPrueba sitio;
    const QByteArray base = "/imgpublicidad/" + plataforma::NombreEjecutable().toUtf8() + '/';
    sitio.fija(base + "lista.txt", {200, "PB_oferta #1 50%.jpg\r\n"});
    sitio.fija(base + "PB_oferta%20%231%2050%25.jpg", {200, pruebas::Jpeg(25)});
    plataforma::FijaSitioWeb(sitio.base());
    auto v = Abre();
    ASSERT_EQ(Control<QLabel>(*v, "PicPublicidad")->pixmap().width(), 25);
    Clic(*v, "PicPublicidad");
    EXPECT_EQ(abiertos, QStringList(QStringLiteral(CFG_ACORTADOR "oferta%20%231%2050%25")));
}

// Once the fixed picture is on show the timer leaves the box alone, even when pictures appear.
TEST_F(Publicidad, ConLaImagenFijaElRelojNoCambiaNada) {
    auto v = Abre();  // no site
    auto* pub = Control<QLabel>(*v, "PicPublicidad");
    ASSERT_FALSE(Control<QLabel>(*v, "PicAux")->isHidden());
    const QString carpeta = Carpeta(QStringLiteral("temp/imagenes/")) + plataforma::NombreEjecutable();
    ASSERT_TRUE(pruebas::EscribeBytes(carpeta + QStringLiteral("/PB_tarde.jpg"), pruebas::Jpeg(40)));
    v->Timer1_Timer();
    EXPECT_TRUE(pub->pixmap().isNull());
    EXPECT_TRUE(pub->isHidden());
    EXPECT_TRUE(LinkPublicidad().isEmpty());
}

// A picture folder that cannot be made: the fixed picture at once, the site is not asked.
TEST_F(Publicidad, SinCarpetaDeImagenesNiSeLlamaAlSitio) {
    pruebas::ServidorPrueba sitio;
    const QByteArray base = "/imgpublicidad/" + plataforma::NombreEjecutable().toUtf8() + '/';
    sitio.fija(base + "lista.txt", {200, "PB_uno.jpg\r\n"});
    sitio.fija(base + "PB_uno.jpg", {200, pruebas::Jpeg(30)});
    plataforma::FijaSitioWeb(sitio.base());
    ASSERT_TRUE(pruebas::EscribeBytes(Carpeta(QStringLiteral("temp/imagenes")), "x"));
    auto v = Abre();
    EXPECT_FALSE(Control<QLabel>(*v, "PicAux")->isHidden());
    EXPECT_TRUE(Control<QLabel>(*v, "PicPublicidad")->isHidden());
    EXPECT_EQ(sitio.cuenta(base + "lista.txt"), 0);
    EXPECT_TRUE(mensajes->lista().isEmpty());
}

}  // namespace
