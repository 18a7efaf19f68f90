// The window with the advertising pictures served by a loopback site.
#include "../descargas/servidor_prueba.h"
#include "apoyo_asistente.h"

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

}  // namespace
