// Redirects that the download does not follow through: the reason named, not the redirect's
// status.
#include "certificate/DescargaPorPartes.h"
#include "entorno_red.h"
#include "servicios_prueba.h"

#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>

#include <atomic>

#include <dlfcn.h>
#include <netdb.h>

using pruebas::Respuesta;

namespace {
std::atomic<int> gBusquedasInvalidas{0};  // names under "invalid" handed to the resolver
}  // namespace

// Every name lookup of this program passes here on its way to the C library's: the ones that
// must never go out are counted.
extern "C" int getaddrinfo(const char* nombre, const char* servicio, const addrinfo* pistas, addrinfo** res) {
    using Real = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getaddrinfo"));
    if (nombre && plataforma::NombreInvalido(QString::fromUtf8(nombre))) ++gBusquedasInvalidas;
    return real(nombre, servicio, pistas, res);
}

namespace {
// HTTPS on 127.0.0.1 that answers every request with `respuesta` and closes.
class ServidorTls {
public:
    ServidorTls(const QSslConfiguration& tls, QByteArray respuesta) : respuesta_(std::move(respuesta)) {
        servidor_.setSslConfiguration(tls);
        servidor_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&servidor_, &QTcpServer::pendingConnectionAvailable, &servidor_, [this] {
            while (QTcpSocket* s = servidor_.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // The head may come in pieces: it is whole once its blank line is in.
                    const QByteArray leido = s->property("leido").toByteArray() + s->readAll();
                    s->setProperty("leido", leido);
                    if (!leido.contains("\r\n\r\n") || s->property("respondido").toBool()) return;
                    s->setProperty("respondido", true);
                    s->write(respuesta_);
                    s->disconnectFromHost();
                });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString url(const QString& camino) const {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(servidor_.serverPort()).arg(camino);
    }

private:
    QSslServer servidor_;
    QByteArray respuesta_;
};
}  // namespace

class Redireccion : public EntornoRed {};

TEST_F(Redireccion, RechazadaDicePorQue) {
    pruebas::AutoridadPrueba autoridad(ruta("ac"), QStringLiteral("AC de prueba"));
    const QSslConfiguration tlsServidor = autoridad.TlsServidor();
    // The client trusts the test authority, as it would a public one.
    const QSslConfiguration antes = QSslConfiguration::defaultConfiguration();
    pruebas::Restaura confianza([antes] { QSslConfiguration::setDefaultConfiguration(antes); });
    QSslConfiguration confiable = antes;
    confiable.addCaCertificates(autoridad.certificado());
    QSslConfiguration::setDefaultConfiguration(confiable);

    const QByteArray nuevo(1500, 'n');
    servidor->fija("/real", Respuesta{200, nuevo});
    const QString plano = servidor->base() + QStringLiteral("/real");
    // An https site that sends the download to plain http.
    ServidorTls seguro(tlsServidor, "HTTP/1.1 302 Found\r\nLocation: " + plano.toUtf8() +
                                        "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    // A host whose certificate no one trusts (the test authority is not the client's here: its
    // own server with a certificate signed by another one).
    pruebas::AutoridadPrueba otra(ruta("otra"), QStringLiteral("AC desconocida"));
    ServidorTls desconocido(otra.TlsServidor(), "HTTP/1.1 200 OK\r\nContent-Length: 1500\r\n\r\n" + nuevo);
    servidor->fija("/a-desconocido", Respuesta{302, "movido", {{"Location", desconocido.url("/x").toUtf8()}}});
    ServidorTls valido(tlsServidor, "HTTP/1.1 200 OK\r\nContent-Length: 1500\r\n\r\n" + nuevo);
    servidor->fija("/a-valido", Respuesta{302, "movido", {{"Location", valido.url("/x").toUtf8()}}});
    // Plain http to that https site: its own redirect is judged from https.
    servidor->fija("/a-seguro", Respuesta{302, "movido", {{"Location", seguro.url("/x").toUtf8()}}});

    // Redirects to where nothing answers: a closed port, a name under .invalid, another scheme.
    int puertoCerrado = 0;
    {
        QTcpServer s;
        ASSERT_TRUE(s.listen(QHostAddress::LocalHost, 0));
        puertoCerrado = s.serverPort();
    }
    const QString cerrado = QStringLiteral("http://127.0.0.1:%1/x").arg(puertoCerrado);
    servidor->fija("/a-cerrado", Respuesta{302, "movido", {{"Location", cerrado.toUtf8()}}});
    servidor->fija("/a-invalido", Respuesta{302, "movido", {{"Location", "http://modulo.invalid/x"}}});
    servidor->fija("/a-archivo", Respuesta{302, "movido", {{"Location", "file:///etc/hostname"}}});
    servidor->fija("/bucle", Respuesta{302, "movido", {{"Location", "/bucle"}}});
    servidor->fija("/c1", Respuesta{302, "movido", {{"Location", "/c2"}}});
    servidor->fija("/c2", Respuesta{302, "movido", {{"Location", "/c3"}}});
    servidor->fija("/c3", Respuesta{302, "movido", {{"Location", "/real"}}});
    const QString noSeSiguio =
        QStringLiteral("No se pudo descargar el archivo: no se pudo seguir la redirección a %1 (");

    const QString destino = ruta("tmp/instalador");
    const struct {
        const char* nombre;
        QString url;
        QString error;  // start of it; empty: installs
    } casos[] = {
        {"a una direccion no segura", seguro.url("/x"),
         QStringLiteral("No se pudo descargar el archivo: no se siguió la redirección a la dirección no segura %1.")
             .arg(plano)},
        {"a una direccion no segura tras una segura", servidor->base() + QStringLiteral("/a-seguro"),
         QStringLiteral("No se pudo descargar el archivo: no se siguió la redirección a la dirección no segura %1.")
             .arg(plano)},
        {"a un certificado no valido", servidor->base() + QStringLiteral("/a-desconocido"),
         QStringLiteral("No se pudo descargar el archivo: no se aceptó el certificado del servidor 127.0.0.1 (")},
        {"a un puerto cerrado", servidor->base() + QStringLiteral("/a-cerrado"), noSeSiguio.arg(cerrado)},
        {"a un nombre que no existe", servidor->base() + QStringLiteral("/a-invalido"),
         noSeSiguio.arg(QStringLiteral("http://modulo.invalid/x"))},
        {"a un archivo local", servidor->base() + QStringLiteral("/a-archivo"),
         noSeSiguio.arg(QStringLiteral("file:///etc/hostname"))},
        {"en bucle", servidor->base() + QStringLiteral("/bucle"),
         QStringLiteral("No se pudo descargar el archivo: el servidor redirigió la descarga demasiadas veces.")},
        {"en cadena", servidor->base() + QStringLiteral("/c1"), {}},
        {"a un servidor seguro valido", servidor->base() + QStringLiteral("/a-valido"), {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        ASSERT_TRUE(pruebas::EscribeBytes(destino, "viejo"));
        DescargaPorPartes dp;
        QSignalSpy fin(&dp, &DescargaPorPartes::terminado);
        ASSERT_TRUE(dp.iniciar(QUrl(c.url), destino, true));
        ASSERT_TRUE(fin.wait(20000));
        const QString error = fin[0][1].toString();
        if (c.error.isEmpty()) {
            EXPECT_TRUE(fin[0][0].toBool()) << error.toStdString();
            EXPECT_EQ(pruebas::LeeBytes(destino), nuevo);
            continue;
        }
        EXPECT_FALSE(fin[0][0].toBool());
        EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
        EXPECT_FALSE(error.contains(QStringLiteral("302"))) << error.toStdString();
        EXPECT_EQ(pruebas::LeeBytes(destino), QByteArray("viejo"));
    }
}

// A redirect to a name under "invalid" is refused before its target is looked up, on both
// download roads, and the refusal names the redirect.
TEST_F(Redireccion, NombreInvalidoNoSeBusca) {
    const QString destino = ruta("tmp/instalador");
    const QString url = servidor->base() + QStringLiteral("/a-invalido");
    const struct {
        const char* nombre;
        QString host;  // each its own: a name already looked up could come from a cache
        std::function<QString(const QString& url)> descarga;  // the error
        QString prefijo;
    } casos[] = {
        {"por partes", QStringLiteral("partes.invalid"),
         [&](const QString& url) {
             DescargaPorPartes dp;
             QSignalSpy fin(&dp, &DescargaPorPartes::terminado);
             EXPECT_TRUE(dp.iniciar(QUrl(url), destino, true));
             EXPECT_TRUE(fin.wait(20000));
             return fin.isEmpty() ? QString() : fin[0][1].toString();
         },
         QStringLiteral("No se pudo descargar el archivo: ")},
        {"de una vez", QStringLiteral("entera.invalid"),
         [&](const QString& url) { return plataforma::DescargaArchivo(QUrl(url), destino).error; },
         QStringLiteral("No se pudo descargar %1: ").arg(url)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        ASSERT_TRUE(pruebas::EscribeBytes(destino, "viejo"));
        const QString hacia = QStringLiteral("http://%1/x").arg(c.host);
        servidor->fija("/a-invalido", Respuesta{302, "movido", {{"Location", hacia.toUtf8()}}});
        gBusquedasInvalidas = 0;
        const QString error = c.descarga(url);
        EXPECT_EQ(error, c.prefijo + QStringLiteral("no se pudo seguir la redirección a %1 (no se encontró "
                                                    "el servidor %2).")
                                         .arg(hacia, c.host));
        EXPECT_EQ(gBusquedasInvalidas, 0);
        EXPECT_EQ(pruebas::LeeBytes(destino), QByteArray("viejo"));
    }
}
