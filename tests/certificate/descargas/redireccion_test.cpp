// Redirects that the download does not follow through: the reason named, not the redirect's
// status.
#include "certificate/DescargaPorPartes.h"
#include "entorno_red.h"
#include "servicios_prueba.h"

#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>

using pruebas::Respuesta;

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
                    if (!s->readAll().contains("\r\n\r\n") || s->property("respondido").toBool()) return;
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
        {"a un certificado no valido", servidor->base() + QStringLiteral("/a-desconocido"),
         QStringLiteral("No se pudo descargar el archivo: no se aceptó el certificado del servidor 127.0.0.1 (")},
        {"a un puerto cerrado", servidor->base() + QStringLiteral("/a-cerrado"), noSeSiguio.arg(cerrado)},
        {"a un nombre que no existe", servidor->base() + QStringLiteral("/a-invalido"),
         noSeSiguio.arg(QStringLiteral("http://modulo.invalid/x"))},
        {"a un archivo local", servidor->base() + QStringLiteral("/a-archivo"),
         noSeSiguio.arg(QStringLiteral("file:///etc/hostname"))},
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
