// Waits that the program's quitting ends from outside never count as complete.
#include "platform/proceso.h"
#include "platform/red.h"
#include "platform/rutas.h"
#include "tests/support/apoyo.h"
#include "tests/support/servidor_mudo.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plataforma;

TEST(SalidaDelPrograma, EsperaDeProgramaNoCuentaComoTerminada) {
    ResultadoProceso r;
    r.codigo = 0;
    pruebas::EjecutaYSalDespues(300, [&] { r = EjecutaYEspera(QStringLiteral("/bin/sleep"), {QStringLiteral("30")}); });
    EXPECT_TRUE(r.iniciado);
    EXPECT_FALSE(r.exito());
}

TEST(SalidaDelPrograma, DescargaSinLargoNoSeGuarda) {
    QTemporaryDir d;
    FijaCarpetaTemporal(d.path() + QStringLiteral("/tmp"));
    const QString destino = d.path() + QStringLiteral("/lista.txt");
    ASSERT_TRUE(pruebas::EscribeBytes(destino, "vieja"));
    pruebas::ServidorMudo servidor("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nparte");
    ResultadoDescarga r;
    pruebas::EjecutaYSalDespues(500, [&] { r = DescargaArchivo(QUrl(servidor.url(QStringLiteral("/lista.txt"))), destino); });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(pruebas::LeeBytes(destino), QByteArray("vieja"));
    FijaCarpetaTemporal({});
}
