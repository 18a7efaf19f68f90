// The blocking download: kept only when complete, the old file untouched otherwise.
#include "entorno_red.h"
#include "tests/support/apoyo.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>

using pruebas::Respuesta;

class Red : public EntornoRed {};

TEST_F(Red, DescargaBloqueanteSoloGuardaLoCompleto) {
    const QByteArray cuerpo(3000, 'c');
    struct Caso {
        const char* nombre;
        Respuesta r;
        bool ok;
    };
    Respuesta ok{200, cuerpo, {}, false, -1, {1024, 1024}};
    Respuesta noEncontrado{404, "pagina de error", {}, false, -1, {}};
    Respuesta corto{200, QByteArray(10, 'x'), {}, false, 100, {}};
    Respuesta sinLargo{200, cuerpo, {}, true, -1, {}};
    Respuesta error500{500, "fallo", {}, false, -1, {}};
    const QList<Caso> casos = {
        {"completo", ok, true},
        {"404", noEncontrado, false},
        {"cortado", corto, false},
        // Without a declared length the closed connection ends the body.
        {"sin Content-Length", sinLargo, true},
        {"500", error500, false},
        // Any answer outside 2xx that is not followed is a page about the file, not the file.
        {"300", Respuesta{300, "elija", {}, false, -1, {}}, false},
        // The site may answer with a redirect to the file.
        {"redireccion", Respuesta{302, "movido", {{"Location", (servidor->base() + "/d/completo").toUtf8()}}}, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const QByteArray camino = QByteArray("/d/") + c.nombre;
        servidor->fija(QUrl::toPercentEncoding(QString::fromUtf8(camino), "/"), c.r);
        const QString destino = ruta("programa/destino.bin");
        ASSERT_TRUE(pruebas::EscribeBytes(destino, QByteArray(5000, 'v')));  // older and longer
        const auto r = plataforma::DescargaArchivo(QUrl(servidor->base() + QString::fromUtf8(camino)), destino);
        EXPECT_EQ(r.ok, c.ok) << r.error.toStdString();
        EXPECT_EQ(pruebas::LeeBytes(destino), c.ok ? cuerpo : QByteArray(5000, 'v'));
        if (!c.ok) {
            EXPECT_FALSE(r.error.isEmpty());
        }
    }
    // Nothing left behind in the temporary folder.
    EXPECT_TRUE(QDir(ruta("tmp")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    for (const pruebas::Pedido& p : servidor->pedidos()) EXPECT_EQ(p.cabeceras.value("accept-encoding"), "identity");
}

TEST_F(Red, SitioCaidoFallaSinEsperar) {
    QTcpServer cerrado;
    ASSERT_TRUE(cerrado.listen(QHostAddress::LocalHost, 0));
    const quint16 puerto = cerrado.serverPort();
    cerrado.close();
    const QString destino = ruta("programa/x");
    const auto r = plataforma::DescargaArchivo(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(puerto)), destino);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(QFile::exists(destino));
}

TEST_F(Red, SitioNormalizado) {
    struct Caso {
        const char* dado;
        const char* sitio;
    };
    for (const Caso& c : {Caso{"http://WWW.Sitio.example/", "http://www.sitio.example"},
                          Caso{"https://h.example:443", "https://h.example"},
                          Caso{"http://127.0.0.1:8080//", "http://127.0.0.1:8080"}}) {
        plataforma::FijaSitioWeb(QString::fromUtf8(c.dado));
        EXPECT_EQ(plataforma::SitioWeb(), QString::fromUtf8(c.sitio));
    }
}

// A name that does not resolve fails before any request is made (offline start); an address
// needs no lookup; "invalid" names never reach the resolver.
TEST_F(Red, NombreQueNoResuelveFallaSinPedido) {
    QStringList consultados;
    bool resuelve = false;
    plataforma::FijaGanchoResuelve([&](const QString& host) {
        consultados << host;
        return resuelve;
    });
    int pedidos = 0;
    QObject contexto;
    QObject::connect(&plataforma::RedCompartida(), &QNetworkAccessManager::finished, &contexto, [&] { ++pedidos; });
    const QString destino = ruta("programa/lista.txt");
    ASSERT_TRUE(pruebas::EscribeBytes(destino, "vieja"));
    struct Caso {
        const char* url;
        const char* consultado;  // "" = the resolver is not asked
    };
    for (const Caso& c : {Caso{"https://sitio.ejemplo.test/lista.txt", "sitio.ejemplo.test"},
                          Caso{"https://sitio.invalid/lista.txt", ""}, Caso{"http://SITIO.INVALID:8080/x", ""}}) {
        SCOPED_TRACE(c.url);
        consultados.clear();
        const auto r = plataforma::DescargaArchivo(QUrl(QString::fromUtf8(c.url)), destino);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.estado, 0);
        EXPECT_TRUE(r.error.contains(QUrl(QString::fromUtf8(c.url)).host())) << r.error.toStdString();
        EXPECT_EQ(consultados, *c.consultado ? QStringList(QString::fromUtf8(c.consultado)) : QStringList());
        EXPECT_EQ(pruebas::LeeBytes(destino), QByteArray("vieja"));
    }
    EXPECT_EQ(pedidos, 0);

    // The loopback site is an address: it downloads without asking the resolver.
    consultados.clear();
    servidor->fija("/d/bien", pruebas::Respuesta{200, "nueva", {}, false, -1, {}});
    const auto r = plataforma::DescargaArchivo(QUrl(servidor->base() + QStringLiteral("/d/bien")), destino);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(pruebas::LeeBytes(destino), QByteArray("nueva"));
    EXPECT_TRUE(consultados.isEmpty());
    EXPECT_EQ(pedidos, 1);
}

// A size limit admits a file of exactly that size; one byte more is refused and the old file
// stays.
TEST_F(Red, LimiteDeTamanoJusto) {
    const QByteArray cuerpo(2500, 'n');
    servidor->fija("/d/limite", Respuesta{200, cuerpo, {}, false, -1, {1000, 1000, 500}});
    const QUrl url(servidor->base() + QStringLiteral("/d/limite"));
    const QString destino = ruta("programa/limite.bin");
    const struct {
        qint64 maximo;
        bool ok;
    } casos[] = {{2500, true}, {2499, false}, {-1, true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.maximo);
        ASSERT_TRUE(pruebas::EscribeBytes(destino, "vieja"));
        const auto r = plataforma::DescargaArchivo(url, destino, plataforma::kLimiteDescargaMs, c.maximo);
        EXPECT_EQ(r.ok, c.ok) << r.error.toStdString();
        EXPECT_EQ(pruebas::LeeBytes(destino), c.ok ? cuerpo : QByteArray("vieja"));
        if (!c.ok) {
            EXPECT_EQ(r.error,
                      QStringLiteral("No se pudo descargar %1: supera los 2499 bytes admitidos.").arg(url.toString()));
        }
    }
}
